#pragma once
// Stamping the skin meshes that follow the bones of a segment, site or joint, so that a skin read
// after the part moved deforms them anew.
#include <vector>

#include "tnBone.h"
#include "tnFigure.h"
#include "tnHuman.h"
#include "tnMeshGeometry.h"
#include "tnSmoothSkin.h"

// Only a rig skin's meshes follow bones: without one on the figure's human nothing is stamped.
inline void stampBoneMeshes(tnFigure* figure, const std::vector<tnBone*>& bones)
{
    tnHuman* human = figure ? figure->getHuman() : nullptr;
    if (bones.empty() || human == nullptr ||
        dynamic_cast<tnSmoothSkinImpl*>(human->getSmoothSkin()) == nullptr)
        return;
    for (tnBone* bone : bones)
        for (int i = 0; i < bone->getNMeshes(); i++)
            bone->getMesh(i)->setTimestamp();
}
