// Solver and simulation calls whose callbacks place a figure that hangs from nothing: the
// placement destroys the figure, which goes when the outermost call returns. None may touch freed
// memory, the solve that loses its figure stores nothing and fails, and each call answers as its
// header says. Each row runs in a child, so that one reaching freed memory fails alone under the
// sanitizers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ConstraintSet.h"
#include "gList.h"
#include "support/ChainFigure.h"
#include "support/PointGoal.h"
#include "support/StartUp.h"
#include "tnCallback.h"
#include "tnConstraintFunctions.h"
#include "tnGlobal.h"
#include "tnScene.h"
#include "tnSim.h"

namespace {

tnFigureImp* s_placed = nullptr;
int s_calls = 0;

// Cuts the figure loose and places it: the placement destroys it, or marks it under a guard.
void cutLooseAndPlace()
{
    ++s_calls;
    if (s_placed == nullptr || s_placed->getRootJoint() == nullptr)
        return;
    s_placed->getRootJoint()->assignConnectivity(nullptr, nullptr);
    gMatrix m;
    s_placed->setLocation(&m);
    s_placed = nullptr;
}

int placing(void*, tnCallback*)
{
    cutLooseAndPlace();
    return 1;
}

int placingSimFunc(void*, int)
{
    cutLooseAndPlace();
    return 1;
}

}  // namespace

class GoingFigureSolvesTest : public ::testing::Test {
protected:
    void SetUp() override { startUp(); }
};

TEST_F(GoingFigureSolvesTest, CallbacksThatMakeTheFigureGoLeaveNothingTouchedAfterwards)
{
    struct Row {
        const char* what;
        const char* where;                // the callback list the placement is bound on
        std::function<bool(tnConstraint*)> call;  // true when it answered as it must
    };
    const std::vector<Row> rows = {
        {"tnConstraint::evaluate", "tn_var_metric_search",
         [](tnConstraint* c) { return tnConstraint::evaluate(c, 0, 0) == 1; }},
        {"tnConstraint::evaluateSet", "tn_var_metric_search",
         [](tnConstraint* c) {
             gList* one = nullptr;
             gList::append(&one, c);
             const int answer = tnConstraint::evaluateSet(one, 0, 0);
             gList::destroy(&one, nullptr);
             return answer == 1;
         }},
        {"EvaluateConstraints", "tn_var_metric_search",
         [](tnConstraint*) { return EvaluateConstraints(0, 0, nullptr), true; }},
        {"tnSim::execCallbacks", "custom", [](tnConstraint*) { return tnSim::execCallbacks("custom", nullptr), true; }},
        {"ExecuteSimulationFunctions", nullptr, [](tnConstraint*) { return ExecuteSimulationFunctions() == 1; }},
        {"tnSim::advance", "simulation_pre", [](tnConstraint*) { return tnSim::advance() == 1; }},
        {"AdvanceSimulation", "simulation_pre", [](tnConstraint*) { return AdvanceSimulation(), true; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EXIT(
            {
                tn.constraintSolver = 1;
                tn.simulationMode = 1;
                Chain arm("arm", 3);
                tnConstraint* c = pointGoal("reach", arm.out[2], arm.joints[0], 12, 9, 0);
                s_placed = arm.figure;
                if (row.where)
                    tnSim::bindCallback(row.where, "place", placing, nullptr);
                else
                    BindSimulationFunction(placingSimFunc, nullptr);
                const bool answered = row.call(c);
                std::exit(answered && s_calls > 0 && env->findFigure("arm") == nullptr ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}
