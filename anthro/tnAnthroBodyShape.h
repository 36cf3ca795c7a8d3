#pragma once
// The shape of a segmented human's body, kept to be put back after a scaling that is undone.
#include <utility>
#include <vector>

#include "gMatrix.h"
#include "gVector.h"
#include "tnHandle.h"

class tnFigure;
class tnSegment;
class tnSite;

// Every segment's surface scale and every site's place on its segment. Scalings undone by scaling
// back stop within the loops' tolerance, so the shape is put back from here: the sites exactly,
// the surfaces by the ratio of their scales.
class tnAnthroBodyShape {
public:
    explicit tnAnthroBodyShape(tnFigure* figure);
    void restore();

private:
    // Segments and sites that went meanwhile are not put back.
    std::vector<std::pair<tnHandle<tnSegment>, gVector>> m_segments;
    std::vector<std::pair<tnHandle<tnSite>, gMatrix>> m_sites;
};
