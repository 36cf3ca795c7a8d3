#pragma once
// The test human: tests/data/human/human.fig read as the figure "human", as a scene would read it.
// Its parts are found by name; variants that lack a part remove it in the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TamselText.h"
#include "tnFigureImp.h"
#include "tnGlobal.h"
#include "tnHumanFunctions.h"
#include "tnHumanImp.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"

class TestHumanTest : public TamselTest {
protected:
    void SetUp() override
    {
        TamselTest::SetUp();
        figure = tnFigureImp::readFromFile(humanFile().c_str(), "human");
        ASSERT_NE(nullptr, figure) << "the test human did not read";
    }

    static std::string humanFile() { return std::string(TARN_TEST_DATA) + "/human/human.fig"; }

    tnJointImp* joint(const char* name)
    {
        return static_cast<tnJointImp*>(figure->findJoint(name));
    }
    tnSegmentImp* segment(const char* name)
    {
        return static_cast<tnSegmentImp*>(figure->findSegment(name));
    }
    // A site by its "segment.site" name on the human.
    tnSiteImp* site(const std::string& name)
    {
        return static_cast<tnSiteImp*>(figure->findSite((figure->getName() + ("." + name)).c_str()));
    }
    // The site's world position.
    gVector where(const std::string& name)
    {
        gMatrix m;
        site(name)->getGlobal(m);
        return gVector(m.m[3][0], m.m[3][1], m.m[3][2]);
    }

    // Puts the figure's centre-of-mass site over the point (x and z), moving only the site on its
    // segment.
    void comAt(const gVector& p)
    {
        tnSite* com = figure->getCOMSite();
        gMatrix global, location;
        com->getGlobal(global);
        com->getLocation(&location);
        const float delta[3] = {p[0] - global.m[3][0], 0.0f, p[2] - global.m[3][2]};
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k)
                location.m[3][c] += delta[k] * global.m[c][k];  // the rotation's transpose
        com->setLocation(&location);
    }

    tnFigureImp* figure = nullptr;
};

// The test human made a human with its behaviour constraints, solved nowhere: its posture stays as
// read, seated with balance released.
class MadeHumanTest : public TestHumanTest {
protected:
    void SetUp() override
    {
        TestHumanTest::SetUp();
        tn.simulationMode = 0;
        human = static_cast<tnHumanImp*>(InitHumanFigureConstraints(figure));
        ASSERT_NE(nullptr, human);
    }

    // The joint's values, chain order.
    std::vector<float> angles(tnJoint* j)
    {
        float v[6] = {};
        const int n = j->getAngles(v, 0);
        return std::vector<float>(v, v + (n > 0 ? n : 0));
    }

    tnHumanImp* human = nullptr;
};
