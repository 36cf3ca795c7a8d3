#include "tnHumanFunctions.h"

#include "gList.h"
#include "tnFigure.h"
#include "tnHumanImp.h"
#include "tnScene.h"

// The human controls that own behaviour constraints come with the behaviours; until then there is
// nothing to release.
void ReleaseBehaviorConstraint(tnConstraint*) {}

namespace {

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

int ExecuteBehaviorFunctions()
{
    return forEachHuman([](tnHumanImp* human) { human->execBehaviors(); });
}

int ExecutePostBehaviorFunctions()
{
    return forEachHuman([](tnHumanImp* human) { human->execPostBehaviors(); });
}
