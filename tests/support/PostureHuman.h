#pragma once
// The made test human carrying the anatomical sites that posture queries read, each put directly at
// a world frame so that a test builds exactly the pose it measures. The limb segments take the
// anatomical names; the human keeps its parts by pointer, so renaming them changes nothing else.
// The upright pose faces +z with the figure's left at +x and y up. The figure stands at the world
// origin with every joint at zero, so each segment's frame is a whole-number translation and a site
// lands exactly where it is put: the exact-equality cases of the queries can be built.
#include <string>

#include "gList.h"
#include "support/SceneBuilders.h"
#include "support/TestHuman.h"
#include "tnNames.h"

class PostureHumanTest : public MadeHumanTest {
protected:
    void SetUp() override
    {
        MadeHumanTest::SetUp();
        for (const char* side : {"left", "right"}) {
            const std::string s = side;
            RenameSegment(segment((s + "_upperarm").c_str()), (s + "_upper_arm").c_str());
            RenameSegment(segment((s + "_forearm").c_str()), (s + "_lower_arm").c_str());
            RenameSegment(segment((s + "_thigh").c_str()), (s + "_upper_leg").c_str());
            RenameSegment(segment((s + "_shank").c_str()), (s + "_lower_leg").c_str());
        }
        figure->setLocation(gMatrix());
        const float zeros[6] = {};
        gList* joints = figure->getJoints();
        for (gList* n = gList::iterator(joints, nullptr); n; n = gList::iterator(joints, n))
            static_cast<tnJoint*>(n->getData())->setAngles(zeros, 0);
        standUpright();
    }

    // Puts the site "segment.name" at the world frame, making the site when it is missing.
    void place(const std::string& name, const gMatrix& world)
    {
        tnSite* s = site(name);
        if (!s) {
            const std::string::size_type dot = name.find('.');
            tnSegmentImp* seg = segment(name.substr(0, dot).c_str());
            ASSERT_NE(nullptr, seg) << name;
            s = NewSite(name.substr(dot + 1).c_str(), seg);
        }
        gMatrix location = product(world, inverse(globalOf(s->getSegment())));
        s->setLocation(&location);
    }
    void place(const std::string& name, const gVector& p)
    {
        place(name, translation(p[0], p[1], p[2]));
    }
    // The site of a side: "%s" in the name stands for "left" or "right".
    void placeSide(int side, const std::string& name, const gVector& p)
    {
        place(sided(side, name), p);
    }
    static std::string sided(int side, std::string name)
    {
        name.replace(name.find("%s"), 2, side == tnHuman::LEFT ? "left" : "right");
        return name;
    }

    // A frame from its X and Y axes (Z completes it) and its origin.
    static gMatrix frame(const gVector& x, const gVector& y, const gVector& origin)
    {
        gMatrix m;
        gVector z = x;
        z.cross(y);
        for (int c = 0; c < 3; ++c) {
            m.m[0][c] = x[c];
            m.m[1][c] = y[c];
            m.m[2][c] = z[c];
            m.m[3][c] = origin[c];
        }
        return m;
    }

    // Mirrors x for the right side.
    static gVector side(int s, float x, float y, float z)
    {
        return gVector(s == tnHuman::LEFT ? x : -x, y, z);
    }

    // Standing straight, arms hanging, palms facing the thighs, looking ahead.
    void standUpright()
    {
        for (int s : {tnHuman::LEFT, tnHuman::RIGHT}) {
            placeSide(s, "%s_clavicle.acromion", side(s, 18, 150, 0));
            placeSide(s, "%s_clavicle.lateral", side(s, 20, 148, 0));
            arm(s, side(s, 20, 118, 0), side(s, 20, 93, 0));
            placeSide(s, "%s_palm.f22", side(s, 20, 85, 0));
            placeSide(s, "%s_palm.f11", side(s, 20, 87, 2));
            placeSide(s, "%s_palm.f44", side(s, 20, 87, -2));
            place(std::string("lower_torso.") + (s == tnHuman::LEFT ? "l" : "r") + "hip_lateral",
                  side(s, 10, 100, 0));
            leg(s, side(s, 10, 55, 0), side(s, 10, 10, 0));
            place(sided(s, "%s_foot.normal"),
                  frame(gVector(1, 0, 0), gVector(0, 0, 1), side(s, 10, 2, 5)));
            placeSide(s, "%s_toes.toetip", side(s, 10, 2, 18));
        }
        place("lower_torso.h_point", translation(0, 100, 0));
        head(gVector(0, 0, 1), gVector(0, 1, 0));
    }

    // The elbow's frame keeps its X axis (the elbow reference) along world x.
    void arm(int s, const gVector& elbow, const gVector& wrist)
    {
        place(sided(s, "%s_upper_arm.distal"), translation(elbow[0], elbow[1], elbow[2]));
        placeSide(s, "%s_lower_arm.distal", wrist);
    }
    void leg(int s, const gVector& knee, const gVector& ankle)
    {
        place(sided(s, "%s_upper_leg.distal"), translation(knee[0], knee[1], knee[2]));
        placeSide(s, "%s_lower_leg.distal", ankle);
    }
    // The sight site looking along gaze with its Y axis up.
    void head(const gVector& gaze, const gVector& up)
    {
        const gVector x = cross(gaze, up);  // Z, the negated gaze, completes the frame
        place("bottom_head.sight", frame(x, up, gVector(0, 165, 5)));
    }
    static gVector cross(gVector a, const gVector& b)
    {
        a.cross(b);
        return a;
    }

    float query(tnHuman::postureQueryType type, int side = tnHuman::NO_SIDE, int offset = 0)
    {
        return human->queryPosture(type, static_cast<tnHuman::sides>(side),
                                   static_cast<tnHuman::postureQueryOffsetType>(offset));
    }
};
