#pragma once
// The figure most constraint tests work on: "body", rooted at pelvis.root, with an arm and two
// legs, each joint one rotation about z and every segment 10 long along x:
//   pelvis -spine- torso -shoulder- upper -elbow- lower -wrist- hand (site tip at its end)
//   pelvis -lhip- lthigh (site knee), pelvis -rhip- rthigh (site knee)
// The tree is built, so chains and depths are current.
#include <gtest/gtest.h>

#include "support/SceneBuilders.h"
#include "support/StartUp.h"
#include "tnConstraint.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnTree.h"

class BodyFigureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        body = new tnFigureImp("body");
        pelvis = new tnSegmentImp("pelvis", body);
        tnSiteImp* root = site("root", pelvis);
        body->setRootSite(root);
        body->setBeingRead(0);
        torso = new tnSegmentImp("torso", body);
        upper = new tnSegmentImp("upper", body);
        lower = new tnSegmentImp("lower", body);
        hand = new tnSegmentImp("hand", body);
        lthigh = new tnSegmentImp("lthigh", body);
        rthigh = new tnSegmentImp("rthigh", body);
        spine = link("spine", pelvis, torso);
        shoulder = link("shoulder", torso, upper);
        elbow = link("elbow", upper, lower);
        wrist = link("wrist", lower, hand);
        tip = site("tip", hand, translation(10, 0, 0));
        lhip = joint("lhip", body, site("lhip", pelvis, translation(0, -5, 0)),
                     site("hip", lthigh));
        rhip = joint("rhip", body, site("rhip", pelvis, translation(0, 5, 0)),
                     site("hip", rthigh));
        lknee = site("knee", lthigh, translation(10, 0, 0));
        rknee = site("knee", rthigh, translation(10, 0, 0));
        MkTamselTree();
    }

    // A joint from the end of from (10 along x) to the start of to.
    tnJointImp* link(const char* name, tnSegmentImp* from, tnSegmentImp* to)
    {
        return joint(name, body, site(name, from, translation(10, 0, 0)), site(name, to));
    }

    // A constraint from the end effector to a fixed goal, registered, its chain from start.
    tnConstraint* reach(const char* name, tnSite* end, tnJoint* start, int priority = 0)
    {
        auto* c = new tnConstraint(name);
        c->setEndEffectorSite(end);
        gMatrix goal;
        c->setGoalTransform(&goal);
        c->setPriority(priority);
        c->addToList();
        c->setStartJoint(start);
        return c;
    }

    tnFigureImp* body = nullptr;
    tnSegmentImp *pelvis = nullptr, *torso = nullptr, *upper = nullptr, *lower = nullptr,
                 *hand = nullptr, *lthigh = nullptr, *rthigh = nullptr;
    tnJointImp *spine = nullptr, *shoulder = nullptr, *elbow = nullptr, *wrist = nullptr,
               *lhip = nullptr, *rhip = nullptr;
    tnSiteImp *tip = nullptr, *lknee = nullptr, *rknee = nullptr;
};
