#pragma once
// The scene most joint tests start from: figure "fig" with segment a (sites "root", "s") and segment
// b (site "base"), a joint "knee" from a.s to b.base without DOFs, and the figure rooted at a.root.
#include <gtest/gtest.h>

#include "support/StartUp.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"

class KneeFigureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        fig = new tnFigureImp("fig");
        a = new tnSegmentImp("a", fig);
        aRoot = new tnSiteImp("root", a);
        aS = new tnSiteImp("s", a);
        b = new tnSegmentImp("b", fig);
        bBase = new tnSiteImp("base", b);
        fig->setRootSite(aRoot);
        fig->setBeingRead(0);
        knee = tnJointImp::create("knee", fig);
        knee->assignConnectivity(aS, bBase);
    }

    tnFigureImp* fig = nullptr;
    tnSegmentImp* a = nullptr;
    tnSegmentImp* b = nullptr;
    tnSiteImp* aRoot = nullptr;
    tnSiteImp* aS = nullptr;
    tnSiteImp* bBase = nullptr;
    tnJointImp* knee = nullptr;
};
