// Reading and setting the three dimensions of one body part of the human's figure.
#include <cmath>
#include <utility>
#include <vector>

#include "gMatrix.h"
#include "gVector.h"
#include "tnAnthroScaleImp.h"
#include "tnDeferredDestruction.h"
#include "tnFigureAnthropometry.h"
#include "tnFigureImp.h"
#include "tnGlobal.h"
#include "tnHandle.h"
#include "tnHuman.h"
#include "tnMessages.h"
#include "tnPolygon.h"
#include "tnSegment.h"
#include "tnSite.h"

namespace {

// The part's scale for the segment: each of its axes takes the factor of the frame axis most
// nearly parallel to it.
gVector segmentScale(tnSegment* segment, const gMatrix& frame, const float* factors)
{
    gMatrix global;
    segment->getGlobal(global);
    gVector scale;
    for (int axis = 0; axis < 3; ++axis) {
        float row[3] = {global.m[axis][0], global.m[axis][1], global.m[axis][2]};
        scale[axis] = factors[closestaxis(frame.m, row)];
    }
    return scale;
}

// A part is measured in the figure's global frame, where a float resolves about 1e-5 cm: below
// this a part's measure is off by more than a thousandth, and the part could not be set back.
constexpr float kSmallest = 1e-2f;

bool normalPositive(float value) { return std::isnormal(value) && value > 0; }

// Reports dimensions that no scaler takes; false.
bool beyondAnyBody(const gVector& target)
{
    error("setAnthroScale: part dimensions (%g, %g, %g) are beyond any body\n", target[0], target[1], target[2]);
    return false;
}

// Each segment with its scale to give the part the target dimensions; false, after an error, when
// the part cannot take them.
bool partScaling(tnFigure* figure, const std::vector<tnSegment*>& segments, const gMatrix& frame,
                 const gVector& target, const float* dims, std::vector<std::pair<tnSegment*, gVector>>& scaling)
{
    float factors[3];
    for (int k = 0; k < 3; ++k) {
        factors[k] = target[k] / dims[k];
        if (target[k] > tnAnthroScaleImp::kLargest || target[k] < kSmallest)
            return beyondAnyBody(target);
        // A mirrored or flattened part is no resizing, and one no normal float holds could not be
        // measured or set back.
        if (!(normalPositive(target[k]) && normalPositive(factors[k]) && normalPositive(1 / factors[k]))) {
            error("setAnthroScale: cannot give the part dimension %g (measured %g)\n", target[k], dims[k]);
            return false;
        }
    }
    for (tnSegment* segment : segments)
        scaling.emplace_back(segment, segmentScale(segment, frame, factors));
    // The scalers' bound: a body beyond it has no finite masses or measures.
    return tnAnthroScaleImp::scalingFits(scaling, figure) || beyondAnyBody(target);
}

}  // namespace

// Hands and feet are their segments and everything beyond them from the root; a human standing on
// a foot is rooted there, so it is measured seated and put back on its foot where it stood.
int tnHuman::getAnthroScale(anthroPart part, gVector& dims)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    auto* figure = dynamic_cast<tnFigureImp*>(m_figure);
    if (!figure)
        return 0;
    if (!tnAnthroScaleImp::placeable(this, __func__))
        return 0;
    const supportType support = static_cast<supportType>(m_support);
    gMatrix location;
    figure->getLocation(location);
    const tnHandle<tnSite> root(figure->getRoot());
    if (!setSupport(SEATED))
        return 0;
    tnSegment* segments[FIGURE_ANTHRO_MAX_SEGMENTS];
    const int found = getfigureanthropometry(figure, part, segments, dims.v, nullptr, nullptr);
    if (support != SEATED) {
        putBackSupport(support, root.get());
        figure->setLocation(location);
    }
    return found > 0 ? 1 : 0;
}

int tnHuman::setAnthroScale(anthroPart part, gVector target)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    auto* figure = dynamic_cast<tnFigureImp*>(m_figure);
    if (!figure)
        return 0;
    if (!tnAnthroScaleImp::placeable(this, __func__))
        return 0;
    const int simulationMode = tn.simulationMode;
    tn.simulationMode = 0;
    const supportType support = static_cast<supportType>(m_support);
    gMatrix location;
    figure->getLocation(location);
    const tnHandle<tnSite> root(figure->getRoot());
    if (!setSupport(SEATED)) {
        tn.simulationMode = simulationMode;
        return 0;
    }
    std::vector<float> values(static_cast<size_t>(figure->getNDOFs()) + 1);
    const int count = resetfigurejoints(figure, values.data(), 0);

    std::vector<tnSegment*> segments;
    float dims[3];
    gMatrix frame;
    const int found = getfigureanthropometry(figure, part, segments, dims, &frame, nullptr);
    std::vector<std::pair<tnSegment*, gVector>> scaling;
    const bool ok = found > 0 && partScaling(figure, segments, frame, target, dims, scaling);
    if (ok) {
        for (auto& [segment, scale] : scaling)
            segment->applyScale(scale, 0);
        figure->setModified(1);
    }
    if (count > 0)
        resetfigurejoints(figure, values.data(), count);
    if (ok)
        updateLegLength();
    putBackSupport(support, root.get());
    figure->setLocation(location);
    tn.simulationMode = simulationMode;
    return ok ? 1 : 0;
}
