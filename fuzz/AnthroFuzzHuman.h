#pragma once
// A test human read once from tests/data/human, made a human, with its "ANSUR" scaler: the subject
// of the anthropometric fuzz targets.
#include <string>

#include "FileFindingFuzz.h"
#include "TamselFuzz.h"
#include "tnAnthroScale.h"
#include "tnFigureImp.h"
#include "tnHuman.h"
#include "tnHumanFunctions.h"

inline tnAnthroScale* readFuzzHumanScaler(const char* file)
{
    tamselFuzzReady();
    const std::string path = std::string(TARN_SOURCE_ROOT) + "/tests/data/human/" + file;
    tnFigureImp* figure = tnFigureImp::readFromFile(path.c_str(), "human");
    check(figure != nullptr);
    tnHuman* human = InitHumanFigureConstraints(figure);
    check(human != nullptr);
    return human->initAnthroscale("ANSUR");
}
