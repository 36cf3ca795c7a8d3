// The measurement of a skinned human's body dimensions on its sites and landmarks.
#include <cmath>
#include <map>
#include <string>

#include "tnMessages.h"
#include "tnSite.h"
#include "tnSmoothSkinAnthroImp.h"

// Nested so that the names stay apart from the other sources of this folder's unity unit.
namespace {
namespace dimensionTable {

using D = anthroDimensions;

// How a field is measured: between two landmarks, from a landmark to the frame site itself, one site
// in another site's frame, a site's own position on its segment, or in world axes.
enum class Op { LANDMARKS, LANDMARK_TO_FRAME, SITE_IN_FRAME, ON_SEGMENT, WORLD };

constexpr const char* kHPoint = "lower_torso.h_point";
constexpr const char* kUpperArm = "right_upper_arm.proximal";
constexpr const char* kLowerArm = "right_lower_arm.proximal";

// frame is the site whose axes are used; a and b are landmarks or sites by the operation. ON_SEGMENT
// keeps its sign, every other row takes the absolute value of axis.
struct DimensionRow {
    float D::* field;
    Op op;
    const char* frame;
    const char* a;
    const char* b;
    int axis;
};

// In the order the fields are measured; WT comes from the figure's weight after HT.
const DimensionRow kRows[] = {
    {&D::HT, Op::SITE_IN_FRAME, "bottom_head.top", nullptr, "right_foot.normal", 2},
    {&D::HEAD_D, Op::LANDMARKS, kHPoint, "head_posterior", "glabella", 2},
    {&D::HEAD_B, Op::LANDMARKS, kHPoint, "head_left", "head_right", 0},
    {&D::HEAD_H, Op::LANDMARKS, kHPoint, "head_top", "menton", 1},
    {&D::HEAD_TOP_H, Op::SITE_IN_FRAME, "bottom_head.proximal", nullptr, "bottom_head.top", 2},
    {&D::NECK_L, Op::WORLD, nullptr, "neck.distal", "neck.proximal", 1},
    {&D::NECK_D, Op::LANDMARKS, kHPoint, "neck_level_posterior", "infrathyroid", 2},
    {&D::NECK_B, Op::LANDMARKS, kHPoint, "neck_level_left", "neck_level_right", 0},
    {&D::CHEST_B, Op::LANDMARKS, kHPoint, "chest_level_left", "chest_level_right", 0},
    {&D::CHEST_ANT_D, Op::LANDMARK_TO_FRAME, kHPoint, "chest_level_anterior_right", nullptr, 2},
    {&D::CHEST_PST_D, Op::LANDMARK_TO_FRAME, kHPoint, "chest_level_posterior_right", nullptr, 2},
    {&D::WAIST_ANT_D, Op::LANDMARK_TO_FRAME, kHPoint, "omphalion", nullptr, 2},
    {&D::WAIST_PST_D, Op::LANDMARK_TO_FRAME, kHPoint, "waist_posterior", nullptr, 2},
    {&D::WAIST_B, Op::LANDMARKS, kHPoint, "waist_left", "waist_right", 0},
    {&D::TORSO_L, Op::SITE_IN_FRAME, "l5.proximal", nullptr, "t1.distal", 2},
    {&D::FULL_TORSO_L, Op::SITE_IN_FRAME, kHPoint, nullptr, "t1.distal", 1},
    {&D::PELVIS_H, Op::SITE_IN_FRAME, kHPoint, nullptr, "lower_torso.distal", 1},
    {&D::BUTT_ANT_D, Op::LANDMARK_TO_FRAME, kHPoint, "buttock_level_anterior", nullptr, 2},
    {&D::BUTT_PST_D, Op::LANDMARK_TO_FRAME, kHPoint, "buttock_right", nullptr, 2},
    {&D::BUTT_B, Op::LANDMARKS, kHPoint, "buttock_lateral_left", "buttock_lateral_right", 0},
    {&D::THIGH_INT_D, Op::LANDMARKS, kHPoint, "thigh_intersect_level_anterior_right",
     "thigh_intersect_level_posterior_right", 2},
    {&D::THIGH_INT_B, Op::LANDMARKS, kHPoint, "crotch", "thigh_intersect_level_lateral_right", 0},
    {&D::THIGH_D, Op::LANDMARKS, kHPoint, "gluteal_furrow_right", "thigh_level_anterior_right", 2},
    {&D::THIGH_B, Op::LANDMARKS, kHPoint, "thigh_level_medial_right", "thigh_level_lateral_right", 0},
    {&D::THIGH_L, Op::ON_SEGMENT, nullptr, "right_upper_leg.distal", nullptr, 2},
    {&D::KNEE_D, Op::LANDMARKS, kHPoint, "midpatella_level_posterior_right", "midpatella_right", 2},
    {&D::KNEE_B, Op::LANDMARKS, kHPoint, "midpatella_level_medial_right", "midpatella_level_lateral_right", 0},
    {&D::CALF_D, Op::LANDMARKS, kHPoint, "calf_right", "calf_level_anterior_right", 2},
    {&D::CALF_B, Op::LANDMARKS, kHPoint, "calf_level_medial_right", "calf_level_lateral_right", 0},
    {&D::CALF_L, Op::ON_SEGMENT, nullptr, "right_lower_leg.distal", nullptr, 2},
    {&D::ANK_MIN_D, Op::LANDMARKS, kHPoint, "ankle_minimum_posterior_right", "ankle_minimum_anterior_right", 2},
    {&D::ANK_MIN_B, Op::LANDMARKS, kHPoint, "ankle_minimum_medial_right", "ankle_minimum_lateral_right", 0},
    {&D::ANKLE_D, Op::LANDMARKS, kHPoint, "ankle_level_posterior_right", "ankle_level_anterior_right", 2},
    {&D::ANKLE_B, Op::LANDMARKS, kHPoint, "malleolus_medial_right", "malleolus_lateral_right", 0},
    {&D::FOOT_H, Op::SITE_IN_FRAME, "right_foot.normal", nullptr, "right_foot.proximal", 2},
    {&D::FOOT_L, Op::LANDMARKS, kHPoint, "calcaneous_posterior_right", "toetip_right", 2},
    {&D::FOOT_B, Op::LANDMARKS, kHPoint, "metatarsal_1_right", "metatarsal_5_right", 0},
    {&D::BICEP_L, Op::ON_SEGMENT, nullptr, "right_upper_arm.distal", nullptr, 2},
    {&D::FOREARM_L, Op::ON_SEGMENT, nullptr, "right_lower_arm.distal", nullptr, 2},
    {&D::BICEP_D, Op::LANDMARKS, kUpperArm, "axillary_arm_posterior_right", "axillary_arm_anterior_right", 0},
    {&D::BICEP_B, Op::LANDMARKS, kUpperArm, "axillary_arm_medial_right", "axillary_arm_lateral_right", 1},
    {&D::ELBOW_D, Op::LANDMARKS, kUpperArm, "olecranon_right", "olecranon_level_anterior_right", 0},
    {&D::ELBOW_B, Op::LANDMARKS, kUpperArm, "olecranon_level_medial_right", "olecranon_level_lateral_right", 1},
    {&D::WRIST_B, Op::LANDMARKS, kLowerArm, "styloid_ulnar_right", "styloid_radial_right", 0},
    {&D::WRIST_D, Op::LANDMARKS, kLowerArm, "wrist_level_medial_right", "wrist_level_lateral_right", 1},
    {&D::HAND_B, Op::SITE_IN_FRAME, "right_palm.left", nullptr, "right_palm.right", 0},
    {&D::HAND_D, Op::SITE_IN_FRAME, "right_palm.back", nullptr, "right_palm.front", 2},
    {&D::HAND_L, Op::SITE_IN_FRAME, "right_palm.base", nullptr, "right_finger12.tip", 2},
};

// Which names of a row are sites and which landmarks.
bool aIsLandmark(Op op) { return op == Op::LANDMARKS || op == Op::LANDMARK_TO_FRAME; }
bool bIsLandmark(Op op) { return op == Op::LANDMARKS; }

}  // namespace dimensionTable
}  // namespace

// Lookups are remembered for the call, so that a missing element is reported once however many
// fields need it.
void tnSmoothSkinAnthroImp::_measureAnthroDimensions_(anthroDimensions* out)
{
    namespace table = dimensionTable;
    if (!out)
        return;
    std::map<std::string, tnSite*> sites;
    std::map<std::string, tnLandmark*> landmarks;
    auto site = [&](const char* name) -> tnSite* {
        if (!name)
            return nullptr;
        auto found = sites.find(name);
        if (found != sites.end())
            return found->second;
        std::string copy(name);
        tnSite* s = _getHumanSite_(copy.data());
        if (!s)
            error("ERROR: smooth-skin scaling: no %s %s\n", "site", name);
        return sites[name] = s;
    };
    auto landmark = [&](const char* name) -> tnLandmark* {
        if (!name)
            return nullptr;
        auto found = landmarks.find(name);
        if (found != landmarks.end())
            return found->second;
        std::string copy(name);
        tnLandmark* l = _getLandmark_(copy.data());
        if (!l)
            error("ERROR: smooth-skin scaling: no %s %s\n", "landmark", name);
        return landmarks[name] = l;
    };

    for (const table::DimensionRow& row : table::kRows) {
        float value = -1;
        // Every element of the row is looked up, so that each missing one is reported.
        tnSite* frame = site(row.frame);
        tnLandmark* la = table::aIsLandmark(row.op) ? landmark(row.a) : nullptr;
        tnSite* sa = table::aIsLandmark(row.op) ? nullptr : site(row.a);
        tnLandmark* lb = table::bIsLandmark(row.op) ? landmark(row.b) : nullptr;
        tnSite* sb = table::bIsLandmark(row.op) ? nullptr : site(row.b);
        switch (row.op) {
        case table::Op::LANDMARKS:
            if (frame && la && lb)
                value = std::fabs(_distance_(frame, la, lb)[row.axis]);
            break;
        case table::Op::LANDMARK_TO_FRAME:
            if (frame && la)
                value = std::fabs(_distance_(frame, la, frame)[row.axis]);
            break;
        case table::Op::SITE_IN_FRAME:
            if (frame && sb)
                value = _distance_(frame, sb, row.axis);
            break;
        case table::Op::ON_SEGMENT:
            if (sa) {
                gVector position;
                sa->getPosition(position);
                value = position[row.axis];
            }
            break;
        case table::Op::WORLD:
            if (sa && sb)
                value = _globalDistance_(sa, sb, row.axis);
            break;
        }
        out->*row.field = value;
        if (row.field == &anthroDimensions::HT)
            out->WT = getWeight();
    }
}
