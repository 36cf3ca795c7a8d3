#pragma once
// The test human made ready for motions of every type (the motion, channel and human statements
// known, its constraints made), and the data a motion class writes for a new motion on it.
#include <string>

#include "support/ScriptFileFinding.h"
#include "support/StartUp.h"
#include "tnChannelSet.h"
#include "tnFigureImp.h"
#include "tnHumanFunctions.h"
#include "tnKeywords.h"
#include "tnMotion.h"
#include "tnTimeline.h"

inline tnFigureImp* motionHuman()
{
    startUp();
    // The human's file is found through the script host; it stays for the process.
    static ScriptFileFinding* files = new ScriptFileFinding;
    (void)files;
    tn.timeline = new tnTimeline;
    InitChannelParseTab();
    InitMotionParseTab();
    InitHumanParseTab();
    tnMotion::Init();
    const std::string file = std::string(TARN_TEST_DATA) + "/human/human.fig";
    tnFigureImp* human = tnFigureImp::readFromFile(file.c_str(), "human");
    if (human)
        InitHumanFigureConstraints(human);
    return human;
}

// False when no motion of the type can be made on the human; else its text's data, without the
// closing ';' (empty for a class that writes none).
inline bool newMotionData(int code, tnFigure* human, std::string& data)
{
    tnMotion* made = human && code >= 0 ? tnMotion::create(code, "made", human) : nullptr;
    if (!made)
        return false;
    const char* own = made->serialize();
    data = own ? own : "";
    if (!data.empty() && data.back() == ';')
        data.pop_back();
    tnMotion::destroy(made);
    return true;
}
