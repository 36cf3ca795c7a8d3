// The solver's listings for diagnosis, through the file-information handler.
#include <string>
#include <vector>

#include "ConstraintSet.h"
#include "gList.h"
#include "tnBlockWriters.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnDeferredDestruction.h"
#include "tnMessages.h"
#include "tnMotion.h"
#include "tnMotionText.h"
#include "tnObjective.h"
#include "tnScene.h"
#include "tnSim.h"
#include "tnWriter.h"

namespace {

// Task rows are at most nine (a position and two directions); joint objectives have one entry per
// DOF of the chain.
std::string objectiveText(tnConstraint* constraint)
{
    gList* chain = constraint->getJoints();
    // The 16 spare entries cover task rows that outnumber the DOFs: a chain with 1 DOF can still
    // fill 9 rows.
    size_t room = static_cast<size_t>(num_dofs(chain)) + 16;
    std::vector<float> gradient(room, 0.0f);
    float value = 0.0f;
    int rows = objective(&value, gradient.data(), nullptr, nullptr, chain, constraint);
    // A positive result is the number of rows, zero means a joint objective with one entry per
    // DOF, and a negative result prints no gradient.
    int n = rows > 0 ? rows : rows == 0 ? num_dofs(chain) : 0;
    char head[64];
    std::snprintf(head, sizeof head, "objective=%f gradient=", static_cast<double>(value));
    std::string text = head;
    if (n > 0) {
        // The first call has no buffer and only measures the text; the extra byte is for the
        // terminator.
        std::string values(static_cast<size_t>(sprintvector(nullptr, gradient.data(), n, -1)) + 1, '\0');
        sprintvector(&values[0], gradient.data(), n, -1);
        text += values.c_str();
    }
    return text + "\n";
}

}  // namespace

// The onlyActive filter applies to the first listing; the constraint sets are then listed with
// their members whether on or off.
void tnSim::debugConstraints(int onlyActive)
{
    for (tnConstraint* c : gList::snapshot<tnConstraint>(env->getConstraints())) {
        if (onlyActive && c->hasFlag(tnConstraint::CF_OFF))
            continue;
        std::string text;
        sprintconstraint(text, c, 0);
        // The goal is set up first because objectiveText() evaluates the constraint against it.
        InitializeGoal(c, 0);
        text += objectiveText(c);
        tnLog("%s", text.c_str());
    }
    tnLog("constraint sets:\n");
    for (ConstraintSet* set : gList::snapshot<ConstraintSet>(env->constraintSets)) {
        tnLog("[%d]\n", set->priority);
        for (int i = 0; i < set->count; ++i)
            tnLog("> %s\n", set->constraints[i]->getName() ? set->constraints[i]->getName() : "");
    }
}

void tnSim::debugMotions(int)
{
    tnDeferredDestruction deferred;
    // Loops over a copy of the motion list, so a change to the list during logging cannot upset
    // the iteration.
    for (tnMotion* motion : std::vector<tnMotion*>(tnMotion::all())) {
        std::string text;
        sprintmotion(text, motion, 0, 0);
        tnLog("%s\n", text.c_str());
    }
}
