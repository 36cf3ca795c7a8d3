/*
 * Makes one human's body match another's. copyAnthroscale() checks both humans, then takes one of
 * two ways: from a segmented human it copies surface scales and site locations segment by segment,
 * and from a smooth-skin human it takes a list of measurements and drives this body's links and
 * parts to them. The database name, the weight and stature properties and the segment masses
 * follow after the shape, so they have the last word. Segments are paired by name, and those
 * without a namesake stay as they are.
 */
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gList.h"
#include "tnAnthroScaleImp.h"
#include "tnArguments.h"
#include "tnDeferredDestruction.h"
#include "tnFigure.h"
#include "tnPsurf.h"
#include "tnSegPhys.h"
#include "tnSegment.h"
#include "tnSegmentImp.h"
#include "tnSite.h"
#include "tnSmoothSkinAnthroImp.h"
#include "tnValue.h"

namespace {
namespace anthroCopy {

tnPsurf* surfaceOf(tnSegment* segment)
{
    auto* imp = dynamic_cast<tnSegmentImp*>(segment);
    return imp ? imp->getPsurf() : nullptr;
}

// target / current; 1 (leave it) for a target not given or a dimension that could not be measured.
float ratio(float target, float current) { return target > 0 && current > 0 ? target / current : 1.0f; }

}  // namespace anthroCopy
}  // namespace

bool tnAnthroScaleImp::copyAnthroscale(tnHuman* other)
{
    tnDeferredDestruction deferred;
    if (!tnGiven(other, "tnAnthroScaleImp::copyAnthroscale", "human") || !placeable(m_human, __func__) ||
        !placeable(other, __func__))
        return false;
    tnFigure* mine = m_human ? m_human->getFigure() : nullptr;
    tnFigure* theirs = other ? other->getFigure() : nullptr;
    if (!other || other == m_human || !mine || !theirs || !theirs->getHuman())
        return false;
    const bool copied = other->getSmoothSkin() ? copyFromSmoothSkinHuman(other) : copyFromSegmentedHuman(other);
    // Both humans are asked again after the scaling, before their figures are used once more. If
    // one is going the copy ends with false, though the shape may have changed already.
    if (!copied || going(m_human) || going(other))
        return false;
    tnAnthroScale* source = other->getAnthroscale();
    const char* database = source ? source->getAntrhoDatabaseName() : nullptr;
    // A source without a scaler, or with one that names no database, leaves "ANSUR" as the name
    // here.
    m_databaseName = database ? database : "ANSUR";
    // Runs after the scaling because scaleToScalingMeasurements() may have set the weight from
    // M[47]; a weight property on the source's figure replaces it.
    copyFigureProperties(other);
    copyMassAndCOM(other);
    return true;
}

bool tnAnthroScaleImp::copyFromSegmentedHuman(tnHuman* other)
{
    using namespace anthroCopy;
    tnFigure* mine = m_human->getFigure();
    tnFigure* theirs = other->getFigure();
    const std::string figureName = mine->getName() ? mine->getName() : "";
    for (tnSegment* segment : gList::snapshot<tnSegment>(mine->getSegments())) {
        tnSegment* namesake = segment->getName() ? theirs->findSegment(segment->getName()) : nullptr;
        if (!namesake)
            continue;
        if (tnPsurf* source = surfaceOf(namesake)) {
            tnPsurf* target = surfaceOf(segment);
            // The source has a surface and this segment has none, so there is nothing to scale,
            // and the sites are not copied either.
            if (!target)
                continue;
            gVector from, to;
            source->getScaleVector(&from);
            target->getScaleVector(&to);
            // The factor is relative to this segment's present scale: source 0.9 over own 1.2
            // gives 0.75. A component that is not positive on either side gives 1, which leaves
            // that axis alone.
            gVector v(ratio(from[0], to[0]), ratio(from[1], to[1]), ratio(from[2], to[2]));
            if (v[0] != 1 || v[1] != 1 || v[2] != 1)
                segment->applyScale(v, 0);
            // Sites are set one by one only for segments whose namesake has no surface.
            continue;
        }
        // The site is looked up by its full name under this figure: figure "human", segment "l5"
        // and site "distal" make "human.l5.distal".
        const std::string prefix = figureName + "." + namesake->getName() + ".";
        for (tnSite* site : gList::snapshot<tnSite>(namesake->getSites())) {
            tnSite* own = site->getName() ? mine->findSite((prefix + site->getName()).c_str()) : nullptr;
            if (!own)
                continue;
            gMatrix location;
            site->getLocation(&location);
            own->setLocation(&location);
        }
    }
    return true;
}

bool tnAnthroScaleImp::copyFromSmoothSkinHuman(tnHuman* other)
{
    // This changes the source human: one without a scaler is given one, since the measurements are
    // read from it.
    if (!other->getAnthroscale())
        other->initAnthroscale("ANSUR");
    // The cast gives null both for a scaler of another kind and for none at all, and the copy then
    // fails before this body is touched.
    auto* source = dynamic_cast<tnSmoothSkinAnthroImp*>(other->getAnthroscale());
    if (!source)
        return false;
    float measurements[49];
    source->getScalingMeasurements(measurements);
    scaleToScalingMeasurements(measurements);
    return true;
}

// M holds target sizes by index, and a value that is not positive means no target. Limbs, neck and
// hand have their length driven first and their cross-section measured afterwards, so the factors
// account for whatever the length change did to it.
void tnAnthroScaleImp::scaleToScalingMeasurements(const float* M)
{
    using namespace anthroCopy;
    {
        ScalingFrame frame(*this);
        auto link = [&](LINK l, float target) {
            if (target > 0)
                scaleAnthroLink(l, getLinkMeasurement(l), target);
        };
        auto part = [&](BODY_PART p, const gVector& v) {
            if (v[0] != 1 || v[1] != 1 || v[2] != 1)
                bodyPartScale(p, v);
        };
        auto along = [&](const char* a, const char* b, int axis) { return humanSiteDistance(a, b, axis); };
        auto straight = [&](const char* a, const char* b) { return humanSiteDistance(a, b); };

        link(LINK_FOOT_BREADTH, M[43]);
        link(LINK_FOOT_LENGTH, M[44]);
        link(LINK_ANKLE_HEIGHT, M[45]);

        link(LINK_LOWER_LEG_LENGTH, M[42]);
        part(PART_LOWER_LEG,
             gVector(ratio(M[36], along("right_lower_leg.back", "right_lower_leg.knee", 2)),
                     ratio(M[35], along("right_lower_leg.left", "right_lower_leg.right", 0)), 1));

        // The thigh's depth is 0.825 of the whole buttock depth, its breadth the buttock
        // breadth over 2.175.
        link(LINK_UPPER_LEG_LENGTH, M[41]);
        // Both halves are needed for a depth: 10 and 14 give 24, and the thigh then aims at 19.8.
        // The -1 stays negative after the 0.825 and makes ratio() return 1.
        const float buttockDepth = M[27] > 0 && M[28] > 0 ? M[27] + M[28] : -1;
        part(PART_UPPER_LEG,
             gVector(ratio(buttockDepth * 0.825f, along("right_upper_leg.back", "right_upper_leg.front", 2)),
                     ratio(M[26] / 2.175f, along("right_upper_leg.left", "right_upper_leg.right", 0)), 1));

        // Kept in a variable because the torso takes the same breadth and depth factors; measured
        // again after the pelvis is scaled, they would come out near 1. The order is depth,
        // breadth, height here, but breadth, length, depth for the torso.
        const gVector pelvis(ratio(buttockDepth, along("lower_torso.butt", "lower_torso.front", 2)),
                             ratio(M[26], along("lower_torso.left_side", "lower_torso.right_side", 0)),
                             ratio(M[25], along("lower_torso.h_point", "lower_torso.distal", 1)));
        part(PART_PELVIS, pelvis);
        part(PART_TORSO, gVector(pelvis[1], ratio(M[24], along("l5.proximal", "t1.distal", 1)), pelvis[0]));

        link(LINK_NECK_LENGTH, M[5]);
        // The site lies on one side, so the breadth is twice this distance: 6 makes 12, and a
        // target of 12.6 then gives 1.05.
        const float halfNeck = straight("neck.proximal", "neck.base_rt");
        part(PART_NECK, gVector(ratio(M[4], straight("neck.back", "neck.front")),
                                ratio(M[3], halfNeck > 0 ? 2 * halfNeck : -1), 1));

        link(LINK_HEAD_BREADTH, M[0]);
        link(LINK_HEAD_LENGTH, M[1]);
        link(LINK_HEAD_HEIGHT, M[2]);

        link(LINK_UPPER_ARM_LENGTH, M[12]);
        part(PART_UPPER_ARM,
             gVector(ratio(M[7], along("right_upper_arm.back", "right_upper_arm.front", 2)),
                     ratio(M[6], along("right_upper_arm.left", "right_upper_arm.right", 0)), 1));

        link(LINK_LOWER_ARM_LENGTH, M[13]);
        part(PART_LOWER_ARM,
             gVector(ratio(M[9], along("right_lower_arm.back", "right_lower_arm.front", 2)),
                     ratio(M[8], along("right_lower_arm.left", "right_lower_arm.right", 0)), 1));

        link(LINK_HAND_LENGTH, M[16]);
        // The palm's breadth is measured along axis 2 and its thickness along axis 0. The middle
        // factor stays 1 because the link above has already set the length.
        part(PART_HAND, gVector(ratio(M[14], along("right_palm.left", "right_palm.right", 2)), 1,
                                ratio(M[15], along("right_palm.back", "right_palm.front", 0))));
    }
    // A weight the other scaler could not give leaves this one's.
    if (M[47] > 0)
        tnAnthroScaleImp::setNumberProperty(m_human->getFigure(), "weight", M[47]);
}

void tnAnthroScaleImp::copyFigureProperties(tnHuman* other)
{
    using namespace anthroCopy;
    tnFigure* mine = m_human->getFigure();
    // A property that propertyNumber() cannot give for the source leaves this figure's own value.
    for (const char* name : {"weight", "stature"}) {
        double number = 0;
        if (tnAnthroScaleImp::propertyNumber(other->getFigure(), name, number))
            tnAnthroScaleImp::setNumberProperty(mine, name, number);
    }
}

void tnAnthroScaleImp::copyMassAndCOM(tnHuman* other) { copySegmentMasses(m_human->getFigure(), other->getFigure()); }

// Pairs segments by name and does nothing when either figure is null. The mass is copied even
// where the centre of mass cannot be, since that needs a physical record on both sides.
void tnAnthroScaleImp::copySegmentMasses(tnFigure* figure, tnFigure* source)
{
    if (!figure || !source)
        return;
    for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments())) {
        tnSegment* namesake = segment->getName() ? source->findSegment(segment->getName()) : nullptr;
        if (!namesake)
            continue;
        segment->setMass(namesake->getMass());
        tnSegPhys* phys = segment->getPhysical();
        tnSegPhys* theirs = namesake->getPhysical();
        if (!phys || !theirs)
            continue;
        gVector centre;
        theirs->getCenterOfMass(centre);
        phys->setCenterOfMass(centre.v);
    }
}
