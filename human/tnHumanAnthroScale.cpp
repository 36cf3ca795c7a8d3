// Reading and setting the three dimensions of one body part of the human's figure.
#include <cmath>
#include <vector>

#include "gMatrix.h"
#include "gVector.h"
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

}  // namespace

// Hands and feet are their segments and everything beyond them from the root; a human standing on
// a foot is rooted there, so it is measured seated and put back on its foot where it stood.
int tnHuman::getAnthroScale(anthroPart part, gVector& dims)
{
    auto* figure = dynamic_cast<tnFigureImp*>(m_figure);
    if (!figure)
        return 0;
    const supportType support = static_cast<supportType>(m_support);
    gMatrix location;
    figure->getLocation(location);
    const tnHandle<tnSite> root(figure->getRoot());
    setSupport(SEATED);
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
    auto* figure = dynamic_cast<tnFigureImp*>(m_figure);
    if (!figure)
        return 0;
    const int simulationMode = tn.simulationMode;
    tn.simulationMode = 0;
    const supportType support = static_cast<supportType>(m_support);
    gMatrix location;
    figure->getLocation(location);
    const tnHandle<tnSite> root(figure->getRoot());
    setSupport(SEATED);
    std::vector<float> values(static_cast<size_t>(figure->getNDOFs()) + 1);
    const int count = resetfigurejoints(figure, values.data(), 0);

    std::vector<tnSegment*> segments;
    float dims[3];
    gMatrix frame;
    const int found = getfigureanthropometry(figure, part, segments, dims, &frame, nullptr);
    float factors[3];
    bool ok = found > 0;
    for (int k = 0; ok && k < 3; ++k) {
        factors[k] = target[k] / dims[k];
        // A mirrored or flattened part is no resizing.
        ok = std::isfinite(factors[k]) && factors[k] > 0;
        if (!ok)
            error("setAnthroScale: cannot give the part dimension %g (measured %g)\n", target[k], dims[k]);
    }
    if (ok) {
        for (tnSegment* segment : segments) {
            gVector scale = segmentScale(segment, frame, factors);
            segment->applyScale(scale, 0);
        }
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
