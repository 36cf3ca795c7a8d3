#include "tnSmoothSkinAnthroImp.h"

// The dimension equations and body-part scalers come with the skin scaling; until then nothing is
// scaled and nothing copied.
tnSmoothSkinAnthroImp::tnSmoothSkinAnthroImp(tnHuman* human, const char*) : m_human(human) {}

bool tnSmoothSkinAnthroImp::copyAnthroscale(tnHuman*) { return false; }

tnAnthroScale::ANTHRO_MSG tnSmoothSkinAnthroImp::scaleHeightNweight(float, float, tnSite*)
{
    return ANTHRO_NOT_SCALED;
}
