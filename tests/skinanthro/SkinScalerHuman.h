/*
 * Reads a figure, gives it the chosen rig, makes it a human and keeps the figure, human and skin
 * for the test bodies. SetUp works in a fixed order: start-up and search paths come before the
 * reading, and the rig is set before the human is made. The fixture makes no scaler itself; a test
 * constructs SkinScalerUnderTest on the human.
 */
#pragma once
// The skinned test human (tests/data/skin/skin_human.fig) made a human with its skin, and a skin
// scaler of the tests' own that opens the scaler's protected parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gList.h"
#include "support/MessageCapture.h"
#include "support/ScriptFileFinding.h"
#include "support/StartUp.h"
#include "tnFigureImp.h"
#include "tnFindfile.h"
#include "tnHuman.h"
#include "tnMeshGeometry.h"
#include "tnSegment.h"
#include "tnSite.h"
#include "tnSmoothSkin.h"
#include "tnSmoothSkinAnthroImp.h"

struct SkinScalerUnderTest : public tnSmoothSkinAnthroImp {
    SkinScalerUnderTest(tnHuman* human, const char* name) : tnSmoothSkinAnthroImp(human, name) {}
    using tnSmoothSkinAnthroImp::_convertCMtoAnthroDistUnits_;
    using tnSmoothSkinAnthroImp::_convertGtoAnthroWtUnits_;
    using tnSmoothSkinAnthroImp::_getMeasurement_;
    using tnSmoothSkinAnthroImp::_synchroniseSeams_;
    using tnSmoothSkinAnthroImp::anchorSite;
    using tnSmoothSkinAnthroImp::anchorSiteGlobal;
    using tnSmoothSkinAnthroImp::humanType;
    using tnSmoothSkinAnthroImp::lockedMeasurements;
    using tnSmoothSkinAnthroImp::mocapSensorDims;
    using tnSmoothSkinAnthroImp::mocapTargetDims;
    using tnSmoothSkinAnthroImp::originalLandmarkTPoses;
    using tnSmoothSkinAnthroImp::originalNodeCoords;
    using tnSmoothSkinAnthroImp::originalSegmentCOMs;
    using tnSmoothSkinAnthroImp::originalSegmentMasses;
    using tnSmoothSkinAnthroImp::originalSiteLocations;
    using tnSmoothSkinAnthroImp::scaledNodeCheck;
    using tnSmoothSkinAnthroImp::scalingDimensions;
    using tnSmoothSkinAnthroImp::smoothSkin;
};

class SkinScalerHuman : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        // A failed ASSERT leaves SetUp at once, and GoogleTest then skips the test body, so tests
        // can use the pointers without checking them again.
        ASSERT_TRUE(files.started());
        const std::string data = std::string(TARN_TEST_DATA) + "/skin";
        ASSERT_NE(setinstallationpaths(data.c_str(), sourceRoot()), 0);
        figure = tnFigureImp::readFromFile((data + "/skin_human.fig").c_str(), "human");
        ASSERT_NE(nullptr, figure);
        // A derived fixture picks another rig by overriding rigConfiguration(); a null result
        // skips this call.
        if (const char* rig = rigConfiguration())
            figure->setMesh((data + "/" + rig).c_str());
        // Starting from 0 makes the check below fail also when initHuman leaves ok unwritten.
        int ok = 0;
        human = tnHuman::initHuman(figure, &ok);
        ASSERT_EQ(1, ok);
        ASSERT_NE(nullptr, human);
        // The cast gives null both for a missing skin and for one of another class.
        skin = dynamic_cast<tnSmoothSkinImpl*>(human->getSmoothSkin());
        ASSERT_NE(nullptr, skin) << "the skinned test human built no skin";
    }

    // The rig the skin is built from, a file of the test data; null for the skin the figure file
    // names itself.
    virtual const char* rigConfiguration() { return "rig.cfg"; }

    // "segment.site" on the human.
    tnSite* site(const std::string& name) { return figure->findSite(("human." + name).c_str()); }
    // The site is used unchecked, so pass one that exists.
    gMatrix global(tnSite* s)
    {
        gMatrix m;
        s->getGlobal(m);
        return m;
    }
    // Returned by value, so a position taken before a scaling stays as it was for comparison
    // afterwards. The index runs from 0 to getNumNodes() - 1.
    gVector vertex(tnMeshGeometry* mesh, int v)
    {
        gVector p;
        mesh->getNodeCoords(v, p);
        return p;
    }

    // Constructed with the fixture, before SetUp reads any file, and destroyed after the test.
    ScriptFileFinding files;
    tnFigureImp* figure = nullptr;
    tnHuman* human = nullptr;
    tnSmoothSkinImpl* skin = nullptr;
};
