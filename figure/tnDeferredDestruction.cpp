#include "tnDeferredDestruction.h"

#include <algorithm>
#include <vector>

#include "tnFigureImp.h"
#include "tnHandle.h"

namespace {

int s_deferralDepth = 0;
// Handles: a figure destroyed otherwise meanwhile (by the caller, a scene clear) is skipped.
std::vector<tnHandle<tnFigure>>& goingFigures()
{
    static std::vector<tnHandle<tnFigure>> figures;
    return figures;
}

}  // namespace

tnDeferredDestruction::tnDeferredDestruction() { ++s_deferralDepth; }

// The depth stays taken while the marked figures go, so that a placement failing during their
// destruction is marked and handled by the same loop.
tnDeferredDestruction::~tnDeferredDestruction()
{
    if (s_deferralDepth > 1) {
        --s_deferralDepth;
        return;
    }
    std::vector<tnHandle<tnFigure>>& figures = goingFigures();
    while (!figures.empty()) {
        tnHandle<tnFigure> figure = figures.back();
        figures.pop_back();
        if (figure.get())
            tnFigureImp::destroy(figure.get());
    }
    s_deferralDepth = 0;
}

void tnDeferredDestruction::destroyFigure(tnFigure* figure)
{
    if (figure == nullptr)
        return;
    if (s_deferralDepth == 0) {
        tnFigureImp::destroy(figure);
        return;
    }
    if (!isGoing(figure))
        goingFigures().emplace_back(figure);
}

bool tnDeferredDestruction::isGoing(const tnFigure* figure)
{
    if (figure == nullptr)
        return false;
    const std::vector<tnHandle<tnFigure>>& figures = goingFigures();
    return std::any_of(figures.begin(), figures.end(),
                       [figure](const tnHandle<tnFigure>& h) { return h.holds(figure); });
}

tnFigure* tnDeferredDestruction::standing(tnFigure* figure)
{
    return figure && !isGoing(figure) ? figure : nullptr;
}

bool tnDeferredDestruction::anyGoing() { return !goingFigures().empty(); }
