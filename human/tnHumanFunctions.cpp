#include "tnHumanFunctions.h"

#include "gList.h"
#include "tnFigureImp.h"
#include "tnHumanImp.h"
#include "tnScene.h"

// The human controls that own behaviour constraints come with the controls; until then there is
// nothing to release.
void ReleaseBehaviorConstraint(tnConstraint*) {}

tnHumanImp* InitHumanFigure(tnFigureImp* figure) { return tnHumanImp::create(figure); }

tnHuman* InitHumanFigureConstraints(tnFigure* figure)
{
    tnHumanImp* human = tnHumanImp::create(figure);
    if (human && !human->getFootConstraint(tnHuman::LEFT))
        human->initConstraints();
    return human;
}

namespace {

tnHumanImp* humanOf(tnFigureImp* figure)
{
    return figure ? dynamic_cast<tnHumanImp*>(figure->getHuman()) : nullptr;
}

template <class Pass>
int forEachHuman(Pass pass)
{
    if (!doHumanBehaviors || env == nullptr)
        return 1;
    for (tnFigure* figure : gList::snapshot<tnFigure>(env->humans))
        if (auto* human = dynamic_cast<tnHumanImp*>(figure->getHuman()))
            pass(human);
    return 1;
}

}  // namespace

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

int ExecuteBehaviorFunctions()
{
    return forEachHuman([](tnHumanImp* human) { human->execBehaviors(); });
}

int ExecutePostBehaviorFunctions()
{
    return forEachHuman([](tnHumanImp* human) { human->execPostBehaviors(); });
}
