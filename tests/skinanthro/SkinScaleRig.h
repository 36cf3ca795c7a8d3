#pragma once
// The skin-scaling test human (tests/data/skinscale, written by make_skinscale.py) read and made a
// human with its smooth skin, as a scene makes it, and the values the rig was designed to give:
// the 49 body dimensions (skinscale_dims.txt, by dimension name) and the 26 standard measurements
// (skinscale_measurements.txt, by measurement number as text).
//
// The figure "human" is a 175 cm man of 72.5 kg ("gender" "male", "weight" "72.5"). Its zero pose
// is its rig posture TPose (arms held out sideways, palms down); in the skin's mesh state
// (initializeToMeshState) it stands at its rig root, where world coordinates are the rig's body
// coordinates: x to the figure's left, y up from the floor, z to the front. Made a human, it bends
// its knees by 10 and its elbows by 5 degrees, as every human does.
//
// Frames at the zero pose, in those body axes: "lower_torso" and its sites, "l5.proximal",
// "t1.distal", "upper_torso", "neck" and "bottom_head": x front, y left, z up; "lower_torso.h_point"
// and the spine segments l5 ... t1: x left, y up, z front; legs, feet and toes: x front, y right, z
// down the limb ("foot.normal" z up); right arm: x front, y up, z along it; left arm: x front, y
// down, z along it; palms and phalanges: x across the palm, y along the hand, z through it, the
// palm's root site "palm.base" turned like the forearm. Postures: "TPose" (all joints 0),
// "seated_erect" (hips, knees and elbows at 90 degrees, arms down), "stand_straight" (arms down);
// the elbows and knees are hinges.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "support/MessageCapture.h"
#include "support/ScriptFileFinding.h"
#include "support/StartUp.h"
#include "tnFigureImp.h"
#include "tnFindfile.h"
#include "tnGlobal.h"
#include "tnHuman.h"
#include "tnLandmark.h"
#include "tnMatrix.h"
#include "tnMeshGeometry.h"
#include "tnSite.h"
#include "tnSmoothSkin.h"
#include "tnSmoothSkinAnthroImp.h"

inline const std::string& skinScaleData()
{
    static const std::string folder = std::string(TARN_TEST_DATA) + "/skinscale";
    return folder;
}

// "name value" lines of one of the rig's value files into a map; an unreadable file gives an empty
// map.
inline std::map<std::string, float> readSkinScaleValues(const std::string& file)
{
    std::map<std::string, float> values;
    std::ifstream in(skinScaleData() + "/" + file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        float value = 0.0f;
        if (fields >> name >> value)
            values[name] = value;
    }
    return values;
}

class SkinScaleRig : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        InitHumanParseTab();  // the human statements in the postures the skin saves and reads back
        ASSERT_TRUE(files.started());
        ASSERT_NE(setinstallationpaths(skinScaleData().c_str(), sourceRoot()), 0);
        figure = tnFigureImp::readFromFile((skinScaleData() + "/skinscale_human.fig").c_str(), "human");
        ASSERT_NE(nullptr, figure);
        // No solving while the human is made: the figure keeps the place the file gives it.
        tn.simulationMode = 0;
        int ok = 0;
        human = tnHuman::initHuman(figure, &ok);
        ASSERT_EQ(1, ok);
        ASSERT_NE(nullptr, human);
        skin = dynamic_cast<tnSmoothSkinImpl*>(human->getSmoothSkin());
        ASSERT_NE(nullptr, skin);
    }

    // By dimension name, "HEAD_B" ... "HEAD_TOP_H" (centimetres; "WT" in kilograms).
    static std::map<std::string, float> dims() { return readSkinScaleValues("skinscale_dims.txt"); }
    // By measurement number, "0" ... "25" (centimetres).
    static std::map<std::string, float> measurements()
    {
        return readSkinScaleValues("skinscale_measurements.txt");
    }

    // The human's scaler, made on first use for the database "ANSUR".
    tnSmoothSkinAnthroImp* scaler()
    {
        return dynamic_cast<tnSmoothSkinAnthroImp*>(human->initAnthroscale("ANSUR"));
    }

    // A site by its name below the figure, "segment.site"; null when there is none.
    tnSite* site(const std::string& name) { return figure->findSite(("human." + name).c_str()); }
    gVector globalPosition(const std::string& name)
    {
        gVector p;
        if (tnSite* s = site(name))
            s->getGlobalPosition(p);
        return p;
    }
    tnLandmark* landmark(const std::string& name)
    {
        return skin->getLandmark(const_cast<char*>(name.c_str()));
    }
    tnMeshGeometry* mesh(const std::string& name)
    {
        return skin->getMeshGeometry(const_cast<char*>(name.c_str()));
    }

    MessageCapture messages;  // every message from the reading of the rig on
    ScriptFileFinding files;
    tnFigureImp* figure = nullptr;  // owned by the scene, which goes with the test's process
    tnHuman* human = nullptr;       // the figure's human, gone with it
    tnSmoothSkinImpl* skin = nullptr;  // the human's skin, gone with it
};
