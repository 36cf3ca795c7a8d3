#include "tnHumanFunctions.h"

#include <cstring>

#include "gList.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnDeferredDestruction.h"
#include "tnFigureImp.h"
#include "tnHumanImp.h"
#include "tnHumanOfFigure.h"
#include "tnScene.h"
#include "tnSegment.h"
#include "tnSite.h"

namespace {

bool named(const char* name, const char* part) { return std::strstr(name, part) != nullptr; }

}  // namespace

// The constraint's name ("figure.segment" of its end effector, or the control's own name) tells
// which control owns it; the names are tried in this order.
tnConstraint* ReleaseBehaviorConstraint(tnConstraint* constraint)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    tnHumanImp* human =
        constraint ? humanOf(dynamic_cast<tnFigureImp*>(constraint->getEndEffectorFigure())) : nullptr;
    if (!human)
        return nullptr;
    const char* name = constraint->getName() ? constraint->getName() : "";
    if (named(name, "left_palm") || named(name, "right_palm"))
        return human->setArmControl(named(name, "left_palm") ? tnHuman::LEFT : tnHuman::RIGHT,
                                    tnHuman::ARM_RELEASE, tnHuman::ARM_SHOULDER, nullptr, nullptr);
    if (named(name, "left_toes") || named(name, "left_foot"))
        return human->setFootControl(tnHuman::LEFT, tnHuman::FOOT_RELEASE, nullptr);
    if (named(name, "right_toes") || named(name, "right_foot"))
        return human->setFootControl(tnHuman::RIGHT, tnHuman::FOOT_RELEASE, nullptr);
    if (named(name, "bottom_head")) {
        human->setHeadControl(tnHuman::HEAD_RELEASE, nullptr, nullptr);
    } else if (named(name, "_eyeball")) {
        // The eyes' release answers with a status: the constraint stands for success.
        return human->setEyesControl(tnHuman::EYES_RELEASE, nullptr, nullptr) ? constraint : nullptr;
    } else {
        SetConstraintStatus(constraint, 0);
    }
    constraint->clearGoal();
    return constraint;
}

tnHumanImp* InitHumanFigure(tnFigureImp* figure) { return tnHumanImp::create(figure); }

// Making the constraints stands the human on its toes: a figure hanging from nothing goes there.
tnHuman* InitHumanFigureConstraints(tnFigure* figure)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    tnHumanImp* human = tnHumanImp::create(figure);
    if (human && !human->hasConstraints() && !human->initConstraints())
        return nullptr;
    return tnDeferredDestruction::standing(figure) ? human : nullptr;
}

int ComputeFootBalancePoint(tnFigureImp* figure, float* point, float* left, float* right,
                            float* direction)
{
    tnHumanImp* human = humanOf(figure);
    return human ? human->computeFootBalancePoint(point, left, right, direction) : 0;
}

int FindFootBalanceInterp(float* interpX, float* interpZ, tnFigureImp* figure)
{
    tnHumanImp* human = humanOf(figure);
    return human ? human->findFootBalanceInterp(interpX, interpZ) : 0;
}

int ComputeBodyTrans(tnFigureImp* figure, gMatrix* out)
{
    tnHumanImp* human = humanOf(figure);
    return human ? human->computeBodyTrans(out) : 0;
}

int SetFigureSupport(tnFigureImp* figure, int support)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    tnHuman* human = InitHumanFigureConstraints(figure);
    return human ? human->setSupport(static_cast<tnHuman::supportType>(support)) : 0;
}

void SetBalanceControl(tnFigureImp* figure, int type, float interpX, float interpZ)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    if (tnHumanImp* human = humanOf(figure))
        human->setBalanceControl(static_cast<tnHuman::balanceCtrlType>(type), interpX, interpZ);
}

tnConstraint* SetFootSupport(tnFigureImp* figure, int side)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    tnHumanImp* human = humanOf(figure);
    if (!human)
        return nullptr;
    const int support = human->getSupport();
    if (support == tnHuman::SEATED)
        return human->getSoleConstraint(side == 0 ? 0 : 1);
    if (side == 0 && support == tnHuman::RIGHT_FOOT)
        SetFigureSupport(figure, tnHuman::LEFT_FOOT);
    else if (side != 0 && support == tnHuman::LEFT_FOOT)
        SetFigureSupport(figure, tnHuman::RIGHT_FOOT);
    return nullptr;
}

void SetTorsoControl(tnFigureImp* figure, int type)
{
    if (tnHumanImp* human = humanOf(figure))
        human->setTorsoControl(static_cast<tnHuman::torsoCtrlType>(type));
}

tnConstraint* SetHandControl(tnFigureImp* figure, int type, int side, int baseJoint, tnNode* object)
{
    tnHumanImp* human = humanOf(figure);
    if (!human)
        return nullptr;
    // The one object is the segment of "hold rel. to object" or the site of "site", never a site
    // taken for a segment.
    return human->setArmControl(static_cast<tnHuman::sides>(side),
                                static_cast<tnHuman::armCtrlType>(type),
                                static_cast<tnHuman::armJoint>(baseJoint),
                                dynamic_cast<tnSegment*>(object), dynamic_cast<tnSite*>(object));
}

tnConstraint* SetFootControl(tnFigureImp* figure, int type, int side, tnSegment* reference)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    tnHumanImp* human = humanOf(figure);
    return human ? human->setFootControl(static_cast<tnHuman::sides>(side),
                                         static_cast<tnHuman::footCtrlType>(type), reference)
                 : nullptr;
}

void SetKneeControl(tnFigureImp* figure, int type, int side)
{
    if (tnHumanImp* human = humanOf(figure))
        human->setKneeControl(static_cast<tnHuman::sides>(side),
                              static_cast<tnHuman::kneeCtrlType>(type));
}
