// The rig check of the smooth-skin scaling: one table of every site, segment, mesh and landmark the
// scaling path names, looked up before anything changes.
#include <string>

#include "tnFigure.h"
#include "tnMessages.h"
#include "tnSmoothSkin.h"
#include "tnSmoothSkinAnthroImp.h"

namespace skinRigCheck {

enum class K { SITE, SEGMENT, MESH, LANDMARK };

struct Element {
    K kind;
    const char* name;
};

// Named by the measurement of the dimensions, the body-part scalers, the calf correction and the
// mass model; the hands' meshes and segments and the head's meshes come from their own tables.
// Left out: the scene site "world.base", which is not part of the rig, and the ear site
// "bottom_head.tragion_right", for which the mass model takes "bottom_head.right".
const Element kElements[] = {
    {K::SITE, "bottom_head.back"}, {K::SITE, "bottom_head.front"}, {K::SITE, "bottom_head.left"},
    {K::SITE, "bottom_head.left_eyeball"}, {K::SITE, "bottom_head.proximal"}, {K::SITE, "bottom_head.right"},
    {K::SITE, "bottom_head.right_eyeball"}, {K::SITE, "bottom_head.top"},
    {K::SITE, "l2.proximal"}, {K::SITE, "l3.distal"},
    {K::SITE, "l3.proximal"}, {K::SITE, "l4.proximal"}, {K::SITE, "l5.back"}, {K::SITE, "l5.front"},
    {K::SITE, "l5.left"}, {K::SITE, "l5.proximal"}, {K::SITE, "l5.right"}, {K::SITE, "left_foot.proximal"},
    {K::SITE, "left_lower_arm.proximal"}, {K::SITE, "left_lower_leg.proximal"},
    {K::SITE, "left_upper_arm.proximal"}, {K::SITE, "left_upper_leg.distal"},
    {K::SITE, "left_upper_leg.proximal"}, {K::SITE, "lower_torso.butt"}, {K::SITE, "lower_torso.distal"},
    {K::SITE, "lower_torso.front"}, {K::SITE, "lower_torso.h_point"}, {K::SITE, "lower_torso.left_side"},
    {K::SITE, "lower_torso.proximal"}, {K::SITE, "lower_torso.right_side"}, {K::SITE, "neck.distal"},
    {K::SITE, "neck.proximal"}, {K::SITE, "right_clavicle.acromion"}, {K::SITE, "right_eyeball.base"},
    {K::SITE, "right_eyeball.sight"}, {K::SITE, "right_finger12.tip"},
    {K::SITE, "right_foot.heel"}, {K::SITE, "right_foot.left"}, {K::SITE, "right_foot.normal"},
    {K::SITE, "right_foot.proximal"}, {K::SITE, "right_foot.right"}, {K::SITE, "right_lower_arm.back"},
    {K::SITE, "right_lower_arm.distal"}, {K::SITE, "right_lower_arm.elbow"},
    {K::SITE, "right_lower_arm.front"}, {K::SITE, "right_lower_arm.left"},
    {K::SITE, "right_lower_arm.proximal"}, {K::SITE, "right_lower_arm.right"},
    {K::SITE, "right_lower_leg.back"}, {K::SITE, "right_lower_leg.distal"}, {K::SITE, "right_lower_leg.knee"},
    {K::SITE, "right_lower_leg.left"}, {K::SITE, "right_lower_leg.proximal"},
    {K::SITE, "right_lower_leg.right"}, {K::SITE, "right_palm.back"}, {K::SITE, "right_palm.base"},
    {K::SITE, "right_palm.front"}, {K::SITE, "right_palm.left"}, {K::SITE, "right_palm.right"},
    {K::SITE, "right_toes.toetip"}, {K::SITE, "right_upper_arm.acromion"}, {K::SITE, "right_upper_arm.back"},
    {K::SITE, "right_upper_arm.distal"}, {K::SITE, "right_upper_arm.front"},
    {K::SITE, "right_upper_arm.left"}, {K::SITE, "right_upper_arm.proximal"},
    {K::SITE, "right_upper_arm.right"}, {K::SITE, "right_upper_leg.back"},
    {K::SITE, "right_upper_leg.distal"}, {K::SITE, "right_upper_leg.front"},
    {K::SITE, "right_upper_leg.left"}, {K::SITE, "right_upper_leg.proximal"},
    {K::SITE, "right_upper_leg.right"}, {K::SITE, "t1.distal"}, {K::SITE, "t10.back"}, {K::SITE, "t10.front"},
    {K::SITE, "t10.proximal"},
    {K::SEGMENT, "bottom_head"}, {K::SEGMENT, "ear_left"}, {K::SEGMENT, "ear_right"},
    {K::SEGMENT, "eyelid_lower_left"}, {K::SEGMENT, "eyelid_lower_right"}, {K::SEGMENT, "eyelid_upper_left"},
    {K::SEGMENT, "eyelid_upper_right"}, {K::SEGMENT, "l1"}, {K::SEGMENT, "l2"},
    {K::SEGMENT, "l3"}, {K::SEGMENT, "l4"}, {K::SEGMENT, "l5"}, {K::SEGMENT, "left_clavicle"},
    {K::SEGMENT, "left_eyeball"}, {K::SEGMENT, "left_finger00"}, {K::SEGMENT, "left_finger01"},
    {K::SEGMENT, "left_finger02"}, {K::SEGMENT, "left_finger10"}, {K::SEGMENT, "left_finger11"},
    {K::SEGMENT, "left_finger12"}, {K::SEGMENT, "left_finger20"}, {K::SEGMENT, "left_finger21"},
    {K::SEGMENT, "left_finger22"}, {K::SEGMENT, "left_finger30"}, {K::SEGMENT, "left_finger31"},
    {K::SEGMENT, "left_finger32"}, {K::SEGMENT, "left_foot"}, {K::SEGMENT, "left_lower_arm"},
    {K::SEGMENT, "left_lower_leg"}, {K::SEGMENT, "left_palm"}, {K::SEGMENT, "left_thumb0"},
    {K::SEGMENT, "left_thumb1"}, {K::SEGMENT, "left_thumb2"}, {K::SEGMENT, "left_toes"},
    {K::SEGMENT, "left_upper_arm"}, {K::SEGMENT, "left_upper_leg"}, {K::SEGMENT, "lower_torso"},
    {K::SEGMENT, "neck"}, {K::SEGMENT, "right_clavicle"}, {K::SEGMENT, "right_eyeball"},
    {K::SEGMENT, "right_finger00"}, {K::SEGMENT, "right_finger01"}, {K::SEGMENT, "right_finger02"},
    {K::SEGMENT, "right_finger10"}, {K::SEGMENT, "right_finger11"}, {K::SEGMENT, "right_finger12"},
    {K::SEGMENT, "right_finger20"}, {K::SEGMENT, "right_finger21"}, {K::SEGMENT, "right_finger22"},
    {K::SEGMENT, "right_finger30"}, {K::SEGMENT, "right_finger31"}, {K::SEGMENT, "right_finger32"},
    {K::SEGMENT, "right_foot"}, {K::SEGMENT, "right_lower_arm"}, {K::SEGMENT, "right_lower_leg"},
    {K::SEGMENT, "right_palm"}, {K::SEGMENT, "right_thumb0"}, {K::SEGMENT, "right_thumb1"},
    {K::SEGMENT, "right_thumb2"}, {K::SEGMENT, "right_toes"}, {K::SEGMENT, "right_upper_arm"},
    {K::SEGMENT, "right_upper_leg"}, {K::SEGMENT, "t1"}, {K::SEGMENT, "t10"}, {K::SEGMENT, "t11"},
    {K::SEGMENT, "t12"}, {K::SEGMENT, "t2"}, {K::SEGMENT, "t3"}, {K::SEGMENT, "t4"}, {K::SEGMENT, "t5"},
    {K::SEGMENT, "t6"}, {K::SEGMENT, "t7"}, {K::SEGMENT, "t8"}, {K::SEGMENT, "t9"},
    {K::SEGMENT, "thumb_axis_left"}, {K::SEGMENT, "thumb_axis_right"}, {K::SEGMENT, "upper_torso"},
    {K::MESH, "abdomen_pelvis"}, {K::MESH, "bicep_left"}, {K::MESH, "bicep_right"}, {K::MESH, "calf_left"},
    {K::MESH, "calf_right"}, {K::MESH, "eye_sparkle_left"}, {K::MESH, "eye_sparkle_right"},
    {K::MESH, "eye_white_left"}, {K::MESH, "eye_white_right"}, {K::MESH, "eyeball_fill_left"},
    {K::MESH, "eyeball_fill_right"}, {K::MESH, "eyebrows"}, {K::MESH, "foot_left"}, {K::MESH, "foot_right"},
    {K::MESH, "forearm_left"}, {K::MESH, "forearm_right"}, {K::MESH, "hair"}, {K::MESH, "head"},
    {K::MESH, "iris_left"}, {K::MESH, "iris_right"}, {K::MESH, "lip_lower"}, {K::MESH, "lip_upper"},
    {K::MESH, "mouth"}, {K::MESH, "neck"}, {K::MESH, "palm_left"}, {K::MESH, "palm_right"},
    {K::MESH, "pelvis_lower"}, {K::MESH, "pupil_left"}, {K::MESH, "pupil_right"}, {K::MESH, "thigh_left"},
    {K::MESH, "thigh_right"}, {K::MESH, "thorax_abdomen"}, {K::MESH, "thorax_neck"},
    {K::MESH, "thorax_upper"},
    {K::LANDMARK, "ankle_level_anterior_right"}, {K::LANDMARK, "ankle_level_posterior_right"},
    {K::LANDMARK, "ankle_minimum_anterior_right"}, {K::LANDMARK, "ankle_minimum_lateral_right"},
    {K::LANDMARK, "ankle_minimum_medial_right"}, {K::LANDMARK, "ankle_minimum_posterior_right"},
    {K::LANDMARK, "axillary_arm_anterior_right"}, {K::LANDMARK, "axillary_arm_lateral_right"},
    {K::LANDMARK, "axillary_arm_medial_right"}, {K::LANDMARK, "axillary_arm_posterior_right"},
    {K::LANDMARK, "buttock_lateral_left"}, {K::LANDMARK, "buttock_lateral_right"},
    {K::LANDMARK, "buttock_level_anterior"}, {K::LANDMARK, "buttock_right"},
    {K::LANDMARK, "calcaneous_posterior_right"},
    {K::LANDMARK, "calf_level_anterior_right"}, {K::LANDMARK, "calf_level_lateral_right"},
    {K::LANDMARK, "calf_level_medial_right"}, {K::LANDMARK, "calf_right"},
    {K::LANDMARK, "chest_level_anterior_right"}, {K::LANDMARK, "chest_level_left"},
    {K::LANDMARK, "chest_level_posterior_right"}, {K::LANDMARK, "chest_level_right"}, {K::LANDMARK, "crotch"},
    {K::LANDMARK, "glabella"}, {K::LANDMARK, "gluteal_furrow_right"}, {K::LANDMARK, "head_left"},
    {K::LANDMARK, "head_posterior"}, {K::LANDMARK, "head_right"}, {K::LANDMARK, "head_top"},
    {K::LANDMARK, "infrathyroid"}, {K::LANDMARK, "malleolus_lateral_right"},
    {K::LANDMARK, "malleolus_medial_right"}, {K::LANDMARK, "menton"}, {K::LANDMARK, "metatarsal_1_right"},
    {K::LANDMARK, "metatarsal_5_right"}, {K::LANDMARK, "midpatella_level_lateral_right"},
    {K::LANDMARK, "midpatella_level_medial_right"}, {K::LANDMARK, "midpatella_level_posterior_right"},
    {K::LANDMARK, "midpatella_right"}, {K::LANDMARK, "neck_level_left"},
    {K::LANDMARK, "neck_level_posterior"}, {K::LANDMARK, "neck_level_right"},
    {K::LANDMARK, "olecranon_level_anterior_right"}, {K::LANDMARK, "olecranon_level_lateral_right"},
    {K::LANDMARK, "olecranon_level_medial_right"}, {K::LANDMARK, "olecranon_right"},
    {K::LANDMARK, "omphalion"}, {K::LANDMARK, "styloid_radial_right"}, {K::LANDMARK, "styloid_ulnar_right"},
    {K::LANDMARK, "thigh_intersect_level_anterior_right"},
    {K::LANDMARK, "thigh_intersect_level_lateral_right"},
    {K::LANDMARK, "thigh_intersect_level_posterior_right"}, {K::LANDMARK, "thigh_level_anterior_right"},
    {K::LANDMARK, "thigh_level_lateral_right"}, {K::LANDMARK, "thigh_level_medial_right"},
    {K::LANDMARK, "toetip_right"}, {K::LANDMARK, "waist_left"}, {K::LANDMARK, "waist_posterior"},
    {K::LANDMARK, "waist_right"}, {K::LANDMARK, "wrist_level_lateral_right"},
    {K::LANDMARK, "wrist_level_medial_right"},
};

const char* kindName(K kind)
{
    switch (kind) {
    case K::SITE: return "site";
    case K::SEGMENT: return "segment";
    case K::MESH: return "mesh";
    case K::LANDMARK: return "landmark";
    }
    return "element";
}

}  // namespace skinRigCheck

// Every element is looked up, so that one call reports all that is missing, each once.
bool tnSmoothSkinAnthroImp::_rigIsComplete_()
{
    using skinRigCheck::K;
    tnFigure* figure = human ? human->getFigure() : nullptr;
    if (!figure || !smoothSkin) {
        const char* owner = figure && figure->getName() ? figure->getName() : "";
        error("ERROR: smooth-skin scaling: no %s %s\n", "skin", owner);
        return false;
    }
    bool complete = true;
    const auto check = [&](K kind, const char* name) {
        std::string text(name);
        bool found = false;
        switch (kind) {
        case K::SITE: found = _getHumanSite_(&text[0]) != nullptr; break;
        case K::SEGMENT: found = figure->findSegment(name) != nullptr; break;
        case K::MESH: found = smoothSkin->getMeshGeometry(&text[0]) != nullptr; break;
        case K::LANDMARK: found = _getLandmark_(&text[0]) != nullptr; break;
        }
        if (!found)
            error("ERROR: smooth-skin scaling: no %s %s\n", skinRigCheck::kindName(kind), name);
        complete = complete && found;
    };
    for (const skinRigCheck::Element& element : skinRigCheck::kElements)
        check(element.kind, element.name);
    for (const char* const* table : {headMeshNames, leftHandMeshNames, rightHandMeshNames})
        for (const char* const* name = table; *name; ++name)
            check(K::MESH, *name);
    for (const char* const* table : {leftHandSegmentNames, rightHandSegmentNames})
        for (const char* const* name = table; *name; ++name)
            check(K::SEGMENT, *name);
    return complete;
}
