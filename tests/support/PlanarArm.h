#pragma once
// The planar arm of tests/data/solver/planar_arm.env read into the scene (upper arm 30 cm, forearm
// 25 cm, both turning about z within limits, bent 5 degrees at each joint), its hand reaching for a
// point through the constraint "reach".
#include <string>

#include "gMatrix.h"
#include "gVector.h"
#include "tnConstraint.h"
#include "tnFigureImp.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnScene.h"
#include "tnSiteImp.h"

struct PlanarArm {
    static constexpr float BENT = 5.0f * 3.14159265f / 180.0f;  // both joints as read

    tnJointImp* shoulder = nullptr;
    tnJointImp* elbow = nullptr;
    tnSiteImp* hand = nullptr;
    tnConstraint* reach = nullptr;

    // Reads the file into the scene; ready() tells whether the arm and its constraint are there.
    explicit PlanarArm(const std::string& file)
    {
        if (env->load(file.c_str()) != 1)
            return;
        tnFigureImp* arm = tnFigureImp::find(env->getFigures(), "arm");
        reach = static_cast<tnConstraint*>(tnObject::find(env->getConstraints(), "reach"));
        if (!arm)
            return;
        shoulder = static_cast<tnJointImp*>(arm->findJoint("shoulder"));
        elbow = static_cast<tnJointImp*>(arm->findJoint("elbow"));
        hand = static_cast<tnSiteImp*>(arm->findSite("arm.lower.hand"));
    }

    bool ready() const { return shoulder && elbow && hand && reach; }

    // Both joints at the angles, in radians.
    void pose(float shoulderAngle, float elbowAngle)
    {
        SetJointAngles(shoulder, &shoulderAngle, 0);
        SetJointAngles(elbow, &elbowAngle, 0);
    }

    gVector handAt()
    {
        gMatrix m;
        hand->getGlobal(m);
        return m.getTranslation();
    }

    void aimAt(const gVector& goal)
    {
        gMatrix m;
        m.setTranslation(goal);
        reach->setGoalTransform(&m);
    }
};
