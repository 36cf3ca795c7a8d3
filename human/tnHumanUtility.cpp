// Snapshots of every behaviour control of a human.
#include "tnHumanUtility.h"

#include <cstdio>

#include "tnDeferredDestruction.h"

// Copies a human's control types, goals, references and torso settings into a plain record, and
// later drives the setters from such a record in a fixed order. The order matters because some
// setters undo the effect of others, and because a change of support can doom the figure halfway
// through. Restoring therefore checks that the figure still stands before it goes on to the limbs.
void tnHumanUtility::storeBehaviors(tnHuman* human, humanBehavior* record)
{
    if (!human || !record)
        return;
    humanBehavior& r = *record;
    r.headType = static_cast<tnHuman::headCtrlType>(human->getHeadControlType());
    human->getHeadControlGoal(r.headGoal);
    r.headRef = human->getHeadControlRef();
    r.eyesType = static_cast<tnHuman::eyeCtrlType>(human->getEyesControlType());
    human->getEyesControlGoal(r.eyesGoal);
    r.eyesRef = human->getEyesControlRef();
    r.neckCentered = human->getNeckCentered();
    r.torsoType = static_cast<tnHuman::torsoCtrlType>(human->getTorsoControlType());
    r.torsoParamMode = static_cast<tnHuman::torsoParams>(human->getTorsoParams());
    r.torsoCentered = human->getTorsoCentered();
    r.torsoLow = human->getTorsoLow();
    r.torsoHigh = human->getTorsoHigh();
    r.torsoInitiator = human->getTorsoInitiator();
    r.torsoResistor = human->getTorsoResistor();
    // Held as a percentage, the form bendTorso expects, so 0.25 in the model is recorded as 25 and
    // restored as 0.25.
    r.torsoResistance = human->getTorsoResistance();
    r.torsoInterp = human->getTorsoInterp();
    human->getTorsoAngles(r.torsoAngles);
    r.rootType = static_cast<tnHuman::rootCtrlType>(human->getRootControlType());
    r.stepBalance = static_cast<tnHuman::stepBalanceCtrlType>(human->getStepBalanceControlType());
    r.stepPelvis = static_cast<tnHuman::stepPelvisCtrlType>(human->getStepPelvisControlType());
    human->getBalanceGoal(r.balanceGoal);
    r.balanceInterpX = human->getBalanceControlInterpX();
    r.balanceInterpZ = human->getBalanceControlInterpZ();
    r.balanceType = static_cast<tnHuman::balanceCtrlType>(human->getBalanceControlType());
    for (int side = 0; side < 2; ++side) {
        humanBehavior::Arm& arm = r.arms[side];
        arm.type = static_cast<tnHuman::armCtrlType>(human->getArmControlType(side));
        arm.base = static_cast<tnHuman::armJoint>(human->getArmControlBase(side));
        arm.reference = human->getArmControlRef(side);
        arm.goal = human->getArmControlGoal(side);
        human->getShoulderAngles(side, arm.shoulderAngles);
        humanBehavior::Foot& foot = r.feet[side];
        foot.type = static_cast<tnHuman::footCtrlType>(human->getFootControlType(side));
        foot.reference = human->getFootControlRef(side);
        foot.knee = static_cast<tnHuman::kneeCtrlType>(human->getKneeControlType(side));
    }
}

// The record is taken by value, so the goal addresses passed below point into this call's own copy
// and are valid just until it returns.
void tnHumanUtility::applyBehaviors(tnHuman* human, humanBehavior r)
{
    // Declared first so that it outlives every step below: a doomed figure can still be asked
    // about until this function returns. Callers must not assume that the human is still there
    // afterwards.
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    if (!human)
        return;
    human->setHeadControl(r.headType, &r.headGoal, r.headRef);
    human->setEyesControl(r.eyesType, &r.eyesGoal, r.eyesRef);
    human->setNeckCentered(r.neckCentered);
    // Comes before setTorsoControl because bendTorso releases the torso control in several modes;
    // the other way round, a recorded hold would be lost.
    human->bendTorso(r.torsoParamMode, r.torsoAngles, r.torsoLow, r.torsoHigh, r.torsoInitiator,
                     r.torsoResistor, r.torsoResistance, r.torsoInterp);
    human->setTorsoControl(r.torsoType);
    // A nonzero flag starts the centring callback, which releases the torso control again, so a
    // centred trunk ends up released whatever type was set above.
    human->setTorsoCentered(r.torsoCentered);
    human->setRootControl(r.rootType);
    human->setStepBalanceControl(r.stepBalance);
    human->setStepPelvisControl(r.stepPelvis);
    human->setBalanceControl(r.balanceType, r.balanceInterpX, r.balanceInterpZ);
    // A change of support can destroy a figure hanging from nothing, with its human, on return.
    if (!tnDeferredDestruction::standing(human->getFigure()))
        return;
    for (int side = 0; side < 2; ++side) {
        const humanBehavior::Arm& arm = r.arms[side];
        human->setArmControl(static_cast<tnHuman::sides>(side), arm.type, arm.base, arm.reference,
                             arm.goal);
    }
    for (int side = 0; side < 2; ++side) {
        const humanBehavior::Foot& foot = r.feet[side];
        human->setFootControl(static_cast<tnHuman::sides>(side), foot.type, foot.reference);
        // Checked after each foot, since placing either one may doom the figure; the knee of that
        // side and the remaining side are then skipped.
        if (!tnDeferredDestruction::standing(human->getFigure()))
            return;
        // The knee follows its foot because starting foot symmetry releases the knee, which would
        // override a type restored earlier.
        human->setKneeControl(static_cast<tnHuman::sides>(side), foot.knee);
    }
}

void tnHumanUtility::sampleFunc() { std::fputs("Doing nothing, as intended.\n", stderr); }
