#pragma once
// The anthropometric scaler of a human with a smooth skin.
#include "tnAnthroScale.h"

class tnSmoothSkinAnthroImp : public tnAnthroScale {
public:
    tnSmoothSkinAnthroImp(tnHuman* human, const char* database);
    bool copyAnthroscale(tnHuman* other) override;
    ANTHRO_MSG scaleHeightNweight(float height, float weight, tnSite* anchor) override;

private:
    // The human that owns this scaler; the scaler goes with it. Not read until skin scaling is built.
    [[maybe_unused]] tnHuman* m_human;
};
