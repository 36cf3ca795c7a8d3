// The rig check of the smooth-skin scaling: every site, segment, mesh and landmark the scaling
// operations read, each marked with what reads it, looked up before anything changes. A use asks
// only for the elements its operations read.
#include <string>

#include "tnFigure.h"
#include "tnMessages.h"
#include "tnSmoothSkin.h"
#include "tnSmoothSkinAnthroImp.h"

namespace skinRigCheck {

// The kind selects the lookup that _rigIsComplete_ runs and the word its message prints. It
// belongs to an element's identity, since the table holds "neck" and "bottom_head.top"-style names
// per kind: "neck" stands once as a segment and once as a mesh. A new kind needs a case both in
// kindName and in the check there.
enum class K { SITE, SEGMENT, MESH, LANDMARK };

// The operations that read the rig.
enum Reader : unsigned {
    // Each reader is a bit of its own, so that the readers of an element and those of a use can be
    // joined with | and compared with a single &. The enum is unscoped, so the joined value
    // converts to unsigned without a cast; a further reader would take the next free bit, 1u << 5.
    MEASURE = 1u << 0,  // the body dimensions, which every use measures
    MASS = 1u << 1,     // the mass model's measurements (its segments are optional)
    PARTS = 1u << 2,    // the body-part scalers of the full scaling and of the copy
    DRIVER = 1u << 3,   // the lower-pelvis band, the target lengths and the calf correction
    MOCAP = 1u << 4,    // the motion-capture derivation and segment scalers
};

// One row of the table below, filled by position, so the order of the fields must match the rows.
struct Element {
    K kind;
    // The exact text handed to the lookup and printed when it fails. It must not be null, because
    // the check builds a std::string from it; the rows point at string literals, which nobody has
    // to free.
    const char* name;
    // Reader bits joined with |. One bit in common with the use is enough for the element to be
    // required: "lower_torso.h_point" has 1 + 2 + 4 + 8 = 15 and is asked for by each of the three
    // uses. A row with 0 here would never be checked.
    unsigned readers;
};

// The hands' meshes and segments and the head's meshes come from their own tables, and no element
// stands twice.
// Left out: the scene site "world.base", which is not part of the rig; the ear site
// "bottom_head.tragion_right", for which the mass model takes "bottom_head.right"; and the anchor
// "left_toes.distal", without which no site stays fixed.
const Element kElements[] = {
    {K::SITE, "bottom_head.back", MASS},
    {K::SITE, "bottom_head.front", MASS},
    {K::SITE, "bottom_head.left", MASS},
    {K::SITE, "bottom_head.left_eyeball", PARTS | MOCAP},
    {K::SITE, "bottom_head.menton", MOCAP},
    {K::SITE, "bottom_head.proximal", MEASURE | PARTS | MOCAP},
    {K::SITE, "bottom_head.right", MASS},
    {K::SITE, "bottom_head.right_eyeball", PARTS | MOCAP},
    {K::SITE, "bottom_head.top", MEASURE | MASS | DRIVER | MOCAP},
    {K::SITE, "l2.proximal", MASS},
    {K::SITE, "l3.distal", MASS},
    {K::SITE, "l3.proximal", MASS},
    {K::SITE, "l4.proximal", PARTS},
    {K::SITE, "l5.back", MASS},
    {K::SITE, "l5.front", MASS},
    {K::SITE, "l5.left", MASS},
    {K::SITE, "l5.proximal", MEASURE | MOCAP},
    {K::SITE, "l5.right", MASS},
    {K::SITE, "left_foot.proximal", PARTS | DRIVER},
    {K::SITE, "left_lower_arm.distal", MOCAP},
    {K::SITE, "left_lower_arm.proximal", PARTS | MOCAP},
    {K::SITE, "left_lower_leg.distal", MOCAP},
    {K::SITE, "left_lower_leg.proximal", PARTS | DRIVER | MOCAP},
    {K::SITE, "left_upper_arm.distal", MOCAP},
    {K::SITE, "left_upper_arm.proximal", PARTS | MOCAP},
    {K::SITE, "left_upper_leg.distal", PARTS | MOCAP},
    {K::SITE, "left_upper_leg.proximal", PARTS | MOCAP},
    {K::SITE, "lower_torso.butt", MASS},
    {K::SITE, "lower_torso.distal", MEASURE | MOCAP},
    {K::SITE, "lower_torso.front", MASS},
    {K::SITE, "lower_torso.h_point", MEASURE | MASS | PARTS | DRIVER},
    {K::SITE, "lower_torso.left_side", MASS},
    {K::SITE, "lower_torso.proximal", MASS | PARTS | MOCAP},
    {K::SITE, "lower_torso.right_side", MASS},
    {K::SITE, "neck.distal", MEASURE | MASS | MOCAP},
    {K::SITE, "neck.proximal", MEASURE | MASS | PARTS | DRIVER | MOCAP},
    {K::SITE, "right_clavicle.acromion", MASS},
    {K::SITE, "right_eyeball.base", MASS},
    {K::SITE, "right_eyeball.sight", MASS},
    {K::SITE, "right_finger12.tip", MEASURE | MASS},
    {K::SITE, "right_foot.heel", MASS},
    {K::SITE, "right_foot.left", MASS},
    {K::SITE, "right_foot.normal", MEASURE | MASS},
    {K::SITE, "right_foot.proximal", MEASURE | PARTS | DRIVER},
    {K::SITE, "right_foot.right", MASS},
    {K::SITE, "right_lower_arm.back", MASS},
    {K::SITE, "right_lower_arm.distal", MEASURE | MASS},
    {K::SITE, "right_lower_arm.elbow", MASS},
    {K::SITE, "right_lower_arm.front", MASS},
    {K::SITE, "right_lower_arm.left", MASS},
    {K::SITE, "right_lower_arm.proximal", MEASURE | MASS | PARTS | MOCAP},
    {K::SITE, "right_lower_arm.right", MASS},
    {K::SITE, "right_lower_leg.back", MASS},
    {K::SITE, "right_lower_leg.distal", MEASURE | MASS | DRIVER},
    {K::SITE, "right_lower_leg.knee", MASS},
    {K::SITE, "right_lower_leg.left", MASS},
    {K::SITE, "right_lower_leg.proximal", MASS | PARTS | DRIVER | MOCAP},
    {K::SITE, "right_lower_leg.right", MASS},
    {K::SITE, "right_palm.back", MEASURE},
    {K::SITE, "right_palm.base", MEASURE},
    {K::SITE, "right_palm.front", MEASURE},
    {K::SITE, "right_palm.left", MEASURE | MASS},
    {K::SITE, "right_palm.right", MEASURE | MASS},
    {K::SITE, "right_toes.toetip", MASS},
    {K::SITE, "right_upper_arm.acromion", MASS},
    {K::SITE, "right_upper_arm.back", MASS},
    {K::SITE, "right_upper_arm.distal", MEASURE | MASS},
    {K::SITE, "right_upper_arm.front", MASS},
    {K::SITE, "right_upper_arm.left", MASS},
    {K::SITE, "right_upper_arm.proximal", MEASURE | MASS | PARTS | MOCAP},
    {K::SITE, "right_upper_arm.right", MASS},
    {K::SITE, "right_upper_leg.back", MASS},
    {K::SITE, "right_upper_leg.distal", MEASURE | PARTS},
    {K::SITE, "right_upper_leg.front", MASS},
    {K::SITE, "right_upper_leg.left", MASS},
    {K::SITE, "right_upper_leg.proximal", MASS | PARTS | MOCAP},
    {K::SITE, "right_upper_leg.right", MASS},
    {K::SITE, "t1.distal", MEASURE | MASS | PARTS},
    {K::SITE, "t10.back", MASS},
    {K::SITE, "t10.front", MASS},
    {K::SITE, "t10.proximal", PARTS},
    {K::SEGMENT, "bottom_head", PARTS | MOCAP},
    {K::SEGMENT, "ear_left", PARTS},
    {K::SEGMENT, "ear_right", PARTS},
    {K::SEGMENT, "eyelid_lower_left", PARTS},
    {K::SEGMENT, "eyelid_lower_right", PARTS},
    {K::SEGMENT, "eyelid_upper_left", PARTS},
    {K::SEGMENT, "eyelid_upper_right", PARTS},
    {K::SEGMENT, "l1", PARTS | MOCAP},
    {K::SEGMENT, "l2", PARTS | MOCAP},
    {K::SEGMENT, "l3", PARTS | MOCAP},
    {K::SEGMENT, "l4", PARTS | MOCAP},
    {K::SEGMENT, "l5", PARTS | MOCAP},
    {K::SEGMENT, "left_clavicle", PARTS},
    {K::SEGMENT, "left_eyeball", PARTS},
    {K::SEGMENT, "left_foot", PARTS},
    {K::SEGMENT, "left_lower_arm", PARTS | MOCAP},
    {K::SEGMENT, "left_lower_leg", PARTS | DRIVER | MOCAP},
    {K::SEGMENT, "left_toes", PARTS},
    {K::SEGMENT, "left_upper_arm", PARTS | MOCAP},
    {K::SEGMENT, "left_upper_leg", PARTS | MOCAP},
    {K::SEGMENT, "lower_torso", PARTS | MOCAP},
    {K::SEGMENT, "neck", PARTS | MOCAP},
    {K::SEGMENT, "right_clavicle", PARTS},
    {K::SEGMENT, "right_eyeball", PARTS},
    {K::SEGMENT, "right_foot", PARTS},
    {K::SEGMENT, "right_lower_arm", PARTS | MOCAP},
    {K::SEGMENT, "right_lower_leg", PARTS | DRIVER | MOCAP},
    {K::SEGMENT, "right_toes", PARTS},
    {K::SEGMENT, "right_upper_arm", PARTS | MOCAP},
    {K::SEGMENT, "right_upper_leg", PARTS | MOCAP},
    {K::SEGMENT, "t1", PARTS | MOCAP},
    {K::SEGMENT, "t10", PARTS | MOCAP},
    {K::SEGMENT, "t11", PARTS | MOCAP},
    {K::SEGMENT, "t12", PARTS | MOCAP},
    {K::SEGMENT, "t2", PARTS | MOCAP},
    {K::SEGMENT, "t3", PARTS | MOCAP},
    {K::SEGMENT, "t4", PARTS | MOCAP},
    {K::SEGMENT, "t5", PARTS | MOCAP},
    {K::SEGMENT, "t6", PARTS | MOCAP},
    {K::SEGMENT, "t7", PARTS | MOCAP},
    {K::SEGMENT, "t8", PARTS | MOCAP},
    {K::SEGMENT, "t9", PARTS | MOCAP},
    {K::SEGMENT, "upper_torso", PARTS},
    {K::MESH, "abdomen_pelvis", PARTS | MOCAP},
    {K::MESH, "bicep_left", PARTS | MOCAP},
    {K::MESH, "bicep_right", PARTS | MOCAP},
    {K::MESH, "calf_left", PARTS | DRIVER | MOCAP},
    {K::MESH, "calf_right", PARTS | DRIVER | MOCAP},
    {K::MESH, "foot_left", PARTS | DRIVER | MOCAP},
    {K::MESH, "foot_right", PARTS | DRIVER | MOCAP},
    {K::MESH, "forearm_left", PARTS | MOCAP},
    {K::MESH, "forearm_right", PARTS | MOCAP},
    {K::MESH, "neck", PARTS | MOCAP},
    {K::MESH, "pelvis_lower", PARTS | MOCAP},
    {K::MESH, "thigh_left", PARTS | MOCAP},
    {K::MESH, "thigh_right", PARTS | MOCAP},
    {K::MESH, "thorax_abdomen", PARTS | MOCAP},
    {K::MESH, "thorax_neck", PARTS | MOCAP},
    {K::MESH, "thorax_upper", PARTS | MOCAP},
    {K::LANDMARK, "ankle_level_anterior_right", MEASURE | PARTS},
    {K::LANDMARK, "ankle_level_posterior_right", MEASURE | PARTS},
    {K::LANDMARK, "ankle_minimum_anterior_right", MEASURE | PARTS},
    {K::LANDMARK, "ankle_minimum_lateral_right", MEASURE | PARTS},
    {K::LANDMARK, "ankle_minimum_medial_right", MEASURE | PARTS},
    {K::LANDMARK, "ankle_minimum_posterior_right", MEASURE | PARTS},
    {K::LANDMARK, "axillary_arm_anterior_right", MEASURE | PARTS},
    {K::LANDMARK, "axillary_arm_lateral_right", MEASURE | PARTS},
    {K::LANDMARK, "axillary_arm_medial_right", MEASURE | PARTS},
    {K::LANDMARK, "axillary_arm_posterior_right", MEASURE | PARTS},
    {K::LANDMARK, "buttock_lateral_left", MEASURE},
    {K::LANDMARK, "buttock_lateral_right", MEASURE},
    {K::LANDMARK, "buttock_level_anterior", MEASURE | PARTS | DRIVER},
    {K::LANDMARK, "buttock_right", MEASURE | PARTS | DRIVER},
    {K::LANDMARK, "calcaneous_posterior_right", MEASURE},
    {K::LANDMARK, "calf_level_anterior_right", MEASURE | PARTS},
    {K::LANDMARK, "calf_level_lateral_right", MEASURE | PARTS},
    {K::LANDMARK, "calf_level_medial_right", MEASURE | PARTS},
    {K::LANDMARK, "calf_right", MEASURE | PARTS},
    {K::LANDMARK, "chest_level_anterior_right", MEASURE},
    {K::LANDMARK, "chest_level_left", MEASURE | MASS | PARTS},
    {K::LANDMARK, "chest_level_posterior_right", MEASURE},
    {K::LANDMARK, "chest_level_right", MEASURE | MASS | PARTS},
    {K::LANDMARK, "crotch", MEASURE | PARTS},
    {K::LANDMARK, "glabella", MEASURE},
    {K::LANDMARK, "gluteal_furrow_right", MEASURE | PARTS},
    {K::LANDMARK, "head_left", MEASURE},
    {K::LANDMARK, "head_posterior", MEASURE},
    {K::LANDMARK, "head_right", MEASURE},
    {K::LANDMARK, "head_top", MEASURE | MASS},
    {K::LANDMARK, "infrathyroid", MEASURE | PARTS},
    {K::LANDMARK, "malleolus_lateral_right", MEASURE | PARTS},
    {K::LANDMARK, "malleolus_medial_right", MEASURE | PARTS},
    {K::LANDMARK, "menton", MEASURE | MASS},
    {K::LANDMARK, "metatarsal_1_right", MEASURE},
    {K::LANDMARK, "metatarsal_5_right", MEASURE},
    {K::LANDMARK, "midpatella_level_lateral_right", MEASURE | PARTS | DRIVER},
    {K::LANDMARK, "midpatella_level_medial_right", MEASURE | PARTS | DRIVER},
    {K::LANDMARK, "midpatella_level_posterior_right", MEASURE | PARTS | DRIVER},
    {K::LANDMARK, "midpatella_right", MEASURE | PARTS | DRIVER},
    {K::LANDMARK, "neck_level_left", MEASURE | PARTS},
    {K::LANDMARK, "neck_level_posterior", MEASURE | PARTS},
    {K::LANDMARK, "neck_level_right", MEASURE | PARTS},
    {K::LANDMARK, "olecranon_level_anterior_right", MEASURE | PARTS},
    {K::LANDMARK, "olecranon_level_lateral_right", MEASURE | PARTS},
    {K::LANDMARK, "olecranon_level_medial_right", MEASURE | PARTS},
    {K::LANDMARK, "olecranon_right", MEASURE | PARTS},
    {K::LANDMARK, "omphalion", MEASURE | PARTS},
    {K::LANDMARK, "styloid_radial_right", MEASURE | PARTS},
    {K::LANDMARK, "styloid_ulnar_right", MEASURE | PARTS},
    {K::LANDMARK, "thigh_intersect_level_anterior_right", MEASURE | PARTS},
    {K::LANDMARK, "thigh_intersect_level_lateral_right", MEASURE | PARTS},
    {K::LANDMARK, "thigh_intersect_level_posterior_right", MEASURE | PARTS},
    {K::LANDMARK, "thigh_level_anterior_right", MEASURE | PARTS},
    {K::LANDMARK, "thigh_level_lateral_right", MEASURE | PARTS},
    {K::LANDMARK, "thigh_level_medial_right", MEASURE | PARTS},
    {K::LANDMARK, "toetip_right", MEASURE},
    {K::LANDMARK, "waist_left", MEASURE | PARTS},
    {K::LANDMARK, "waist_posterior", MEASURE | PARTS},
    {K::LANDMARK, "waist_right", MEASURE | PARTS},
    {K::LANDMARK, "wrist_level_lateral_right", MEASURE | PARTS},
    {K::LANDMARK, "wrist_level_medial_right", MEASURE | PARTS},
};

// The head's meshes are stretched by both the body-part and the motion-capture head scalers; only
// the hand scaler reads the hands'.
constexpr unsigned kHeadMeshReaders = PARTS | MOCAP;
// Equal to 4, which shares a bit with the scaling (15) and the segmented copy (5) but not with the
// motion-capture use (19), so a rig without these hand elements still passes the check for motion
// capture.
constexpr unsigned kHandReaders = PARTS;

// What each use reads. The copy from a segmented human updates no masses: it takes the source's.
constexpr unsigned kScaling = MEASURE | MASS | PARTS | DRIVER;
// 1 + 4 = 5. A row marked MASS alone, such as "l3.distal" with 2, gives 2 & 5 = 0 and may be
// absent here, while "bottom_head.top" with 27 is still required through its MEASURE bit.
constexpr unsigned kSegmentedCopy = MEASURE | PARTS;
// 1 + 2 + 16 = 19. Rows marked PARTS alone, such as the site "l4.proximal" or the segment
// "upper_torso", give 4 & 19 = 0 and are not asked for.
constexpr unsigned kMocap = MEASURE | MASS | MOCAP;

// Returns a string literal, so the caller has nothing to free and may hold the pointer as long as
// it likes.
const char* kindName(K kind)
{
    // There is no default case, which lets a compiler that checks switches over enums warn when an
    // enumerator has been added without a word for it.
    switch (kind) {
    case K::SITE: return "site";
    case K::SEGMENT: return "segment";
    case K::MESH: return "mesh";
    case K::LANDMARK: return "landmark";
    }
    // Reached only by a value with no case above; it keeps the function from running off its end
    // without a return value.
    return "element";
}

}  // namespace skinRigCheck

// Every element the use needs is looked up, so that one call reports all that is missing, each once.
bool tnSmoothSkinAnthroImp::_rigIsComplete_(RigUse use)
{
    using skinRigCheck::K;
    // The figure serves the segment lookups and names the owner in the message below; a missing
    // human is treated like a missing figure.
    tnFigure* figure = human ? human->getFigure() : nullptr;
    // This test has to come before the check is used: the lambda dereferences both pointers
    // without testing them again. It is also the only early return, as without either one the
    // elements cannot all be looked up.
    if (!figure || !smoothSkin) {
        // Falls back to an empty string, because passing a null pointer to %s is undefined.
        const char* owner = figure && figure->getName() ? figure->getName() : "";
        error("ERROR: smooth-skin scaling: no %s %s\n", "skin", owner);
        return false;
    }
    // The last branch takes every use other than the two named, so a new RigUse value would be
    // checked against the motion-capture set until it gets a branch of its own.
    const unsigned wanted = use == RigUse::SCALING          ? skinRigCheck::kScaling
                            : use == RigUse::SEGMENTED_COPY ? skinRigCheck::kSegmentedCopy
                                                            : skinRigCheck::kMocap;
    bool complete = true;
    // Takes loose values instead of an Element because the head and hand tables hold bare names,
    // to which the loops below add the kind and the readers. It captures by reference, so each
    // call updates the same complete.
    const auto check = [&](K kind, const char* name, unsigned readers) {
        // An element the use does not read is passed over without a lookup or a message, and
        // leaves complete as it was. For example, "l5.back" has MASS = 2, and for the segmented
        // copy 2 & 5 is 0.
        if (!(readers & wanted))
            return;
        // A writable copy, since &text[0] yields a char* where name only gives a const char*. The
        // characters of a std::string are contiguous and null-terminated, so the pointer works as
        // a C string.
        std::string text(name);
        // Starting from false means that a kind without a case below is reported as missing
        // instead of slipping through.
        bool found = false;
        switch (kind) {
        case K::SITE: found = _getHumanSite_(&text[0]) != nullptr; break;
        case K::SEGMENT: found = figure->findSegment(name) != nullptr; break;
        case K::MESH: found = smoothSkin->getMeshGeometry(&text[0]) != nullptr; break;
        case K::LANDMARK: found = _getLandmark_(&text[0]) != nullptr; break;
        }
        if (!found)
            error("ERROR: smooth-skin scaling: no %s %s\n", skinRigCheck::kindName(kind), name);
        // Once false, the result stays false: a later element that is found cannot restore it. The
        // loops do not stop at the first failure, so the remaining elements are still looked up
        // and reported.
        complete = complete && found;
    };
    for (const skinRigCheck::Element& element : skinRigCheck::kElements)
        check(element.kind, element.name, element.readers);
    // The walk ends at a null pointer, so the table must keep its terminator or the loop reads
    // past its end. The readers are 4 + 16 = 20, which meets 15, 5 and 19 alike, so every use asks
    // for the head's meshes.
    for (const char* const* name = headMeshNames; *name; ++name)
        check(K::MESH, *name, skinRigCheck::kHeadMeshReaders);
    // Both tables need the same null terminator. They are walked for motion capture too, but there
    // check returns at once for each name.
    for (const char* const* table : {leftHandMeshNames, rightHandMeshNames})
        for (const char* const* name = table; *name; ++name)
            check(K::MESH, *name, skinRigCheck::kHandReaders);
    // The same rules hold for these two tables, except that their names go to the figure's
    // findSegment instead of the skin.
    for (const char* const* table : {leftHandSegmentNames, rightHandSegmentNames})
        for (const char* const* name = table; *name; ++name)
            check(K::SEGMENT, *name, skinRigCheck::kHandReaders);
    // False at this point means that at least one message naming a missing element has already
    // been reported.
    return complete;
}
