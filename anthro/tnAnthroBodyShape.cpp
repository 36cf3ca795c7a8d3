/*
 * Takes down the surface scales and site locations of a figure when constructed and writes them
 * back on restore(). Both lists hold handles, so a segment or site that is gone by then is passed
 * over. A null figure leaves the lists empty, and restore() then does nothing.
 */
#include "tnAnthroBodyShape.h"

#include <cfloat>

#include "gList.h"
#include "tnFigure.h"
#include "tnGeometry.h"
#include "tnSegment.h"
#include "tnSite.h"

tnAnthroBodyShape::tnAnthroBodyShape(tnFigure* figure)
{
    if (!figure)
        return;
    for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments())) {
        gVector scale(1, 1, 1);
        if (tnGeometry* geometry = segment->getGeometry())
            geometry->getScaleVector(&scale);
        m_segments.push_back({segment, scale});
        for (tnSite* site : gList::snapshot<tnSite>(segment->getSites())) {
            gMatrix local;
            GetSiteLocation(site, &local);
            m_sites.push_back({site, local});
        }
    }
}

void tnAnthroBodyShape::restore()
{
    for (auto& [handle, saved] : m_segments) {
        tnSegment* segment = handle.get();
        tnGeometry* geometry = segment ? segment->getGeometry() : nullptr;
        if (!geometry)
            continue;
        gVector now(1, 1, 1);
        geometry->getScaleVector(&now);
        gVector ratio(saved[0] / now[0], saved[1] / now[1], saved[2] / now[2]);
        bool change = false, usable = true;
        for (int k = 0; k < 3; ++k) {
            change = change || ratio[k] != 1;
            // A current scale of 0 gives infinity or NaN, and neither passes these comparisons, so
            // the segment is left alone. Saved 1 over current 1.25 gives the usable factor 0.8.
            usable = usable && ratio[k] > 0 && ratio[k] <= FLT_MAX;
        }
        if (change && usable)
            segment->applyScale(ratio, 0);
    }
    for (auto& [handle, local] : m_sites)
        if (tnSite* site = handle.get())
            SetSiteLocation(site, &local);
}
