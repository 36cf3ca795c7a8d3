#pragma once
// What the leg scalers share: the parts of a leg, the landmark groups whose extents along the limb
// bound their bands, the graded band, the lookups of parts and length changes. Private to the
// smooth-skin scaler.
#include <cmath>

#include "tnFigure.h"
#include "tnHuman.h"
#include "tnMeshGeometry.h"
#include "tnSegment.h"
#include "tnSite.h"
#include "tnSmoothSkin.h"

namespace skinLimbs {

struct LegNames {
    tnHuman::sides side;
    const char* thighSite;
    const char* thighSegment;
    const char* thighMesh;
    const char* lowerSite;
    const char* lowerSegment;
    const char* lowerMesh;
    const char* footSite;
    const char* footSegment;
    const char* footMesh;
    const char* toeSegment;
};

// Right first: limbs are scaled right side first, then left.
inline constexpr LegNames kLegs[2] = {
    {tnHuman::RIGHT, "right_upper_leg.proximal", "right_upper_leg", "thigh_right", "right_lower_leg.proximal",
     "right_lower_leg", "calf_right", "right_foot.proximal", "right_foot", "foot_right", "right_toes"},
    {tnHuman::LEFT, "left_upper_leg.proximal", "left_upper_leg", "thigh_left", "left_lower_leg.proximal",
     "left_lower_leg", "calf_left", "left_foot.proximal", "left_foot", "foot_left", "left_toes"},
};

// Landmark groups of the right leg; a group of two leaves its last two names null.
using Group = const char* const[4];
inline constexpr Group kButtock = {"buttock_level_anterior", "buttock_right", nullptr, nullptr};
inline constexpr Group kCrotch = {"thigh_intersect_level_anterior_right", "thigh_intersect_level_posterior_right",
                                  "crotch", "thigh_intersect_level_lateral_right"};
inline constexpr Group kMidThigh = {"gluteal_furrow_right", "thigh_level_anterior_right", "thigh_level_medial_right",
                                    "thigh_level_lateral_right"};
inline constexpr Group kKnee = {"midpatella_level_posterior_right", "midpatella_right",
                                "midpatella_level_medial_right", "midpatella_level_lateral_right"};
inline constexpr Group kCalf = {"calf_right", "calf_level_anterior_right", "calf_level_medial_right",
                                "calf_level_lateral_right"};
inline constexpr Group kAnkleMinimum = {"ankle_minimum_posterior_right", "ankle_minimum_anterior_right",
                                        "ankle_minimum_medial_right", "ankle_minimum_lateral_right"};
inline constexpr Group kAnkle = {"ankle_level_posterior_right", "ankle_level_anterior_right",
                                 "malleolus_medial_right", "malleolus_lateral_right"};

// A band graded along z, down the limb: depth (x) and breadth (y) factors running from the start
// values at low to the end values at high.
struct Grade {
    float start1, start2, end1, end2, low, high;
};

// The lookups take writable texts but only read them.
inline char* text(const char* name) { return const_cast<char*>(name); }

inline tnSegment* findSegment(tnFigure* figure, const char* name)
{
    return figure ? figure->findSegment(name) : nullptr;
}

inline tnMeshGeometry* findMesh(tnSmoothSkinImpl* skin, const char* name)
{
    return skin ? skin->getMeshGeometry(text(name)) : nullptr;
}

// One leg's parts; null where the rig lacks one, which makes the steps on it do nothing.
struct Leg {
    tnHuman::sides side;
    tnSite* thighSite;
    tnSegment* thighSegment;
    tnMeshGeometry* thighMesh;
    tnSite* lowerSite;
    tnSegment* lowerSegment;
    tnMeshGeometry* lowerMesh;
    tnSite* footSite;
    tnSegment* footSegment;
    tnMeshGeometry* footMesh;
    tnSegment* toeSegment;
};

// findSite(name) finds a site of the human by its name below the figure.
template <class FindSite>
Leg findLeg(const LegNames& n, FindSite findSite, tnFigure* figure, tnSmoothSkinImpl* skin)
{
    return {n.side,
            findSite(text(n.thighSite)),   findSegment(figure, n.thighSegment), findMesh(skin, n.thighMesh),
            findSite(text(n.lowerSite)),   findSegment(figure, n.lowerSegment), findMesh(skin, n.lowerMesh),
            findSite(text(n.footSite)),    findSegment(figure, n.footSegment),  findMesh(skin, n.footMesh),
            findSegment(figure, n.toeSegment)};
}

// Global position of the site, or the origin for a missing one.
inline gVector globalPosition(tnSite* site)
{
    gVector p;
    if (site)
        site->getGlobalPosition(p);
    return p;
}

}  // namespace skinLimbs
