#include "tnAnthroScale.h"

// The databases and the scaling itself come with the anthropometric models; until then nothing is
// scaled and nothing copied.
tnAnthroScaleImp::tnAnthroScaleImp(tnHuman* human, const char*) : m_human(human) {}

bool tnAnthroScaleImp::copyAnthroscale(tnHuman*) { return false; }

tnAnthroScale::ANTHRO_MSG tnAnthroScaleImp::scaleHeightNweight(float, float, tnSite*)
{
    return ANTHRO_NOT_SCALED;
}
