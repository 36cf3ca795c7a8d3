/*
 * Saves a human's control settings and joint values and puts them back later. The control settings
 * are read through getters into a humanBehaviors struct and replayed through setters in a fixed
 * order, since some of those calls can cost the human its figure. The joint values go into a flat
 * float array with no header: humanJointValueCount gives its size and resetHumanJoints writes and
 * reads it. Both walk the figure's joints in list order, so an array fits only while the joints,
 * their order and their DOF counts stay as they were when it was filled.
 */
#include "humanBehaviors.h"

#include "gList.h"
#include "tnDeferredDestruction.h"
#include "tnFigure.h"
#include "tnFinite.h"
#include "tnJoint.h"
#include "tnMessages.h"

namespace {

// Values a joint without DOFs keeps in the snapshot: its displacement and its inverse.
constexpr int kDisplacementValues = 32;

// Row by row, so m[2][1] lands at out[9]; out needs room for 16 floats.
void copyMatrix(float* out, const gMatrix& m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[4 * r + c] = m.m[r][c];
}

// Uses the same 4 * r + c index as copyMatrix; changing one without the other would transpose or
// scramble a restored matrix.
gMatrix readMatrix(const float* in)
{
    gMatrix m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = in[4 * r + c];
    return m;
}

}  // namespace

// With either pointer null, nothing is written and out keeps its former contents.
void storeHumanBehaviors(tnHuman* h, humanBehaviors* out)
{
    if (!h || !out)
        return;
    out->headControlType = static_cast<tnHuman::headCtrlType>(h->getHeadControlType());
    h->getHeadControlGoal(out->headControlGoal);
    out->headControlRef = h->getHeadControlRef();
    out->eyesControlType = static_cast<tnHuman::eyeCtrlType>(h->getEyesControlType());
    h->getEyesControlGoal(out->eyesControlGoal);
    out->eyesControlRef = h->getEyesControlRef();
    out->neckCentered = h->getNeckCentered();
    out->torsoControlType = static_cast<tnHuman::torsoCtrlType>(h->getTorsoControlType());
    out->torsoParams = static_cast<tnHuman::torsoParams>(h->getTorsoParams());
    out->torsoCentered = h->getTorsoCentered();
    h->getTorsoAngles(out->torsoAngles);
    out->torsoLow = h->getTorsoLow();
    out->torsoHigh = h->getTorsoHigh();
    out->torsoInitiator = h->getTorsoInitiator();
    out->torsoResistor = h->getTorsoResistor();
    out->torsoResistance = h->getTorsoResistance();
    out->torsoInterp = h->getTorsoInterp();
    out->rootControlType = static_cast<tnHuman::rootCtrlType>(h->getRootControlType());
    h->getBalanceGoal(out->balanceGoal);
    out->balanceInterpX = h->getBalanceControlInterpX();
    out->balanceInterpZ = h->getBalanceControlInterpZ();
    out->balanceControlType = static_cast<tnHuman::balanceCtrlType>(h->getBalanceControlType());
    // The side value doubles as the index into arms and legs, so LEFT and RIGHT must stay
    // neighbouring values that fit those arrays.
    for (int side = tnHuman::LEFT; side <= tnHuman::RIGHT; ++side) {
        armBehavior& arm = out->arms[side];
        arm.armControlType = static_cast<tnHuman::armCtrlType>(h->getArmControlType(side));
        arm.armControlBase = static_cast<tnHuman::armJoint>(h->getArmControlBase(side));
        arm.armControlRef = h->getArmControlRef(side);
        arm.armControlGoal = h->getArmControlGoal(side);
        h->getShoulderAngles(side, arm.shoulderAngles);
    }
    for (int side = tnHuman::LEFT; side <= tnHuman::RIGHT; ++side) {
        legBehavior& leg = out->legs[side];
        leg.footControlType = static_cast<tnHuman::footCtrlType>(h->getFootControlType(side));
        leg.footControlRef = h->getFootControlRef(side);
        leg.kneeControlType = static_cast<tnHuman::kneeCtrlType>(h->getKneeControlType(side));
    }
    out->stepBalanceControlType = static_cast<tnHuman::stepBalanceCtrlType>(h->getStepBalanceControlType());
    out->stepPelvisControlType = static_cast<tnHuman::stepPelvisCtrlType>(h->getStepPelvisControlType());
}

void restoreHumanBehaviors(tnHuman* h, const humanBehaviors& b)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    if (!h)
        return;
    // The setters get the addresses of local copies, so nothing they do to a goal can reach the
    // const snapshot.
    gMatrix headGoal = b.headControlGoal, eyesGoal = b.eyesControlGoal;
    h->setHeadControl(b.headControlType, &headGoal, b.headControlRef.get());
    h->setEyesControl(b.eyesControlType, &eyesGoal, b.eyesControlRef.get());
    h->setNeckCentered(b.neckCentered);
    h->bendTorso(b.torsoParams, b.torsoAngles, b.torsoLow, b.torsoHigh, b.torsoInitiator, b.torsoResistor,
                 b.torsoResistance, b.torsoInterp);
    // Written after bendTorso, so the stored type is the last one set, whatever the bend does to
    // it.
    h->setTorsoControl(b.torsoControlType);
    h->setTorsoCentered(b.torsoCentered);
    h->setRootControl(b.rootControlType);
    h->setStepBalanceControl(b.stepBalanceControlType);
    h->setStepPelvisControl(b.stepPelvisControlType);
    h->setBalanceControl(b.balanceControlType, b.balanceInterpX, b.balanceInterpZ);
    // A change of support can take a figure hanging from nothing, with the human.
    if (!tnDeferredDestruction::standing(h->getFigure()))
        return;
    for (int side = tnHuman::LEFT; side <= tnHuman::RIGHT; ++side) {
        const armBehavior& arm = b.arms[side];
        h->setArmControl(static_cast<tnHuman::sides>(side), arm.armControlType, arm.armControlBase,
                         arm.armControlRef.get(), arm.armControlGoal.get());
    }
    for (int side = tnHuman::LEFT; side <= tnHuman::RIGHT; ++side) {
        const legBehavior& leg = b.legs[side];
        h->setFootControl(static_cast<tnHuman::sides>(side), leg.footControlType, leg.footControlRef.get());
        // Foot control changes support as well, so the check is repeated for each foot. When it
        // fails, this knee and any leg still to come are left alone.
        if (!tnDeferredDestruction::standing(h->getFigure()))
            return;
        h->setKneeControl(static_cast<tnHuman::sides>(side), leg.kneeControlType);
    }
}

// A joint with DOFs counts one float for each, a joint without them 32: a figure with one 3-DOF
// joint and one fixed joint needs 35. A null human or a human without a figure gives 0.
int humanJointValueCount(tnHuman* human)
{
    tnFigure* figure = human ? human->getFigure() : nullptr;
    if (!figure)
        return 0;
    int size = 0;
    for (tnJoint* joint : gList::snapshot<tnJoint>(figure->getJoints())) {
        const int n = joint->getNDOFs();
        size += n > 0 ? n : kDisplacementValues;
    }
    return size;
}

// The sign of count picks the mode: above zero restores from values, otherwise the joints are
// saved into values and then zeroed. In both modes values must hold humanJointValueCount(human)
// floats. The return is the number of values passed over, so a save's result can serve as the
// count of the matching restore; 0 means nothing was done or there were no joints.
int resetHumanJoints(tnHuman* human, float* values, int count)
{
    tnFigure* figure = human ? human->getFigure() : nullptr;
    if (!figure || !values)
        return 0;
    const bool restore = count > 0;
    // Checked as a whole first: a value that is not finite puts nothing back.
    if (restore && !allFinite(values, humanJointValueCount(human))) {
        error("resetHumanJoints: a value that is not finite is refused\n");
        return 0;
    }
    // Six zeros cover a joint of up to six DOFs.
    static const float zeros[6] = {};
    int n = 0;
    for (tnJoint* joint : gList::snapshot<tnJoint>(figure->getJoints())) {
        if (joint->getNDOFs() != 0) {
            if (restore) {
                joint->setAngles(values + n, 0);
                n += joint->getNDOFs();
            } else {
                // The angles are read before they are zeroed; the other order would save zeros.
                // The offset moves by what getAngles returns, which must equal getNDOFs for the
                // restore branch to find the next joint.
                n += joint->getAngles(values + n, 0);
                joint->setAngles(zeros, 0);
            }
            continue;
        }
        // A fixed joint takes two matrices, displacement first: starting at n = 3 they fill 3 to
        // 18 and 19 to 34, and the next joint starts at 35.
        if (restore) {
            const gMatrix displacement = readMatrix(values + n);
            const gMatrix inverse = readMatrix(values + n + 16);
            joint->setDisplacement(&displacement, &inverse);
        } else {
            gMatrix displacement, inverse;
            joint->getDisplacement(&displacement, &inverse);
            copyMatrix(values + n, displacement);
            copyMatrix(values + n + 16, inverse);
            // Relies on a default-built gMatrix being the identity, which is its own inverse and
            // so serves for both arguments.
            const gMatrix identity;
            joint->setDisplacement(&identity, &identity);
        }
        n += kDisplacementValues;
    }
    return n;
}
