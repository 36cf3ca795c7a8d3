#include "tnAnthroQuery.h"

const char* const anthroModuleParts[10] = {"HEAD",   "NECK",  "TORSO", "BICEP", "FOREARM",
                                           "HAND",   "PELVIS", "THIGH", "CALF",  "FOOT"};

void askAnthroDatabase(const char*, const char*, float, float, tnAnthroAnswers& out)
{
    out.instance = false;
    for (auto& row : out.dimensions)
        for (float& value : row)
            value = -1;
}

float anthroAnswerValue(const char*) { return -1; }
