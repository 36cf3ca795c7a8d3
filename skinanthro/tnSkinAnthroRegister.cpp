// The smooth-skin scaler's scaled-node register, which lets a vertex be moved by one scaling pass
// only, and the extents of named landmarks along one axis of a site's frame.
#include <algorithm>
#include <vector>

#include "tnLandmark.h"
#include "tnMessages.h"
#include "tnSite.h"
#include "tnSmoothSkinAnthroImp.h"

namespace skinAnthroRegister {

// Right keeps its own set; left and no side share the other.
std::set<int>& sideSet(tnHuman::sides side, std::set<int>& left, std::set<int>& right)
{
    return side == tnHuman::RIGHT ? right : left;
}

// The coordinates on axis, in the site's frame, of the landmarks found under the names. A name
// that matches no landmark is passed over.
std::vector<float> coordinates(tnSite* site, int axis, const std::vector<tnLandmark*>& landmarks)
{
    std::vector<float> out;
    if (!site)
        return out;
    if (axis < 0 || axis > 2) {
        error("error: landmark extent: axis %d is not 0, 1 or 2\n", axis);
        return out;
    }
    gMatrix inverse;
    site->getGlobal(inverse);
    if (!inverse.inverse()) {
        error("error: landmark extent: the frame of site %s cannot be inverted\n",
              site->getName() ? site->getName() : "");
        return out;
    }
    for (tnLandmark* landmark : landmarks) {
        if (!landmark)
            continue;
        gMatrix inSite;
        landmark->getGlobal(inSite);
        inSite.mult(inverse);
        out.push_back(inSite.m[3][axis]);
    }
    return out;
}

}  // namespace skinAnthroRegister

void tnSmoothSkinAnthroImp::_enableScaledNodeCheck_()
{
    scaledNodesLeft.clear();
    scaledNodesRight.clear();
    scaledNodeCheck = true;
}

// The sets keep what they hold: only enabling empties them.
void tnSmoothSkinAnthroImp::_disableScaledNodeCheck_() { scaledNodeCheck = false; }

bool tnSmoothSkinAnthroImp::_isNodeScaled_(int node)
{
    return skinAnthroRegister::sideSet(scalingSide, scaledNodesLeft, scaledNodesRight).count(node) != 0;
}

void tnSmoothSkinAnthroImp::_addScaledNode_(int node)
{
    skinAnthroRegister::sideSet(scalingSide, scaledNodesLeft, scaledNodesRight).insert(node);
}

namespace skinAnthroRegister {

// name3 and name4 count only as a pair.
template <class Lookup>
std::vector<tnLandmark*> namedLandmarks(Lookup lookup, char* name1, char* name2, char* name3, char* name4)
{
    std::vector<tnLandmark*> out{lookup(name1), lookup(name2)};
    if (name3 && name4) {
        out.push_back(lookup(name3));
        out.push_back(lookup(name4));
    }
    return out;
}

}  // namespace skinAnthroRegister

// 0 when no named landmark is found: the scalers pass names of the rig's landmarks.
float tnSmoothSkinAnthroImp::_getNearVal_(tnSite* site, int axis, char* name1, char* name2, char* name3,
                                          char* name4)
{
    const std::vector<float> values = skinAnthroRegister::coordinates(
        site, axis,
        skinAnthroRegister::namedLandmarks([this](char* name) { return _getLandmark_(name); }, name1, name2,
                                           name3, name4));
    return values.empty() ? 0.0f : *std::min_element(values.begin(), values.end());
}

float tnSmoothSkinAnthroImp::_getFarVal_(tnSite* site, int axis, char* name1, char* name2, char* name3,
                                         char* name4)
{
    const std::vector<float> values = skinAnthroRegister::coordinates(
        site, axis,
        skinAnthroRegister::namedLandmarks([this](char* name) { return _getLandmark_(name); }, name1, name2,
                                           name3, name4));
    return values.empty() ? 0.0f : *std::max_element(values.begin(), values.end());
}
