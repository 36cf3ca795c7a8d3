#pragma once
// Segments that carry polygon surfaces built in memory, and the text of the psurf data files, for
// the tests of segment geometry, editing and texture coordinates.
#include <fstream>
#include <sstream>
#include <string>

#include "PsurfBuilders.h"
#include "tnFigureImp.h"
#include "tnSegmentImp.h"

// A new segment of the figure that takes over the surface.
inline tnSegmentImp* surfacedSegment(tnFigureImp* figure, const char* name, PsurfPtr surface)
{
    auto* segment = new tnSegmentImp(name, figure);
    segment->takePsurf(surface.release());
    return segment;
}

// The text of a file of tests/data.
inline std::string dataText(const std::string& relative)
{
    std::ifstream in(std::string(TARN_TEST_DATA) + "/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The two cubes of twoCubes as two parts (csurfs) of one surface.
inline PsurfPtr twoCubeParts()
{
    PsurfPtr s = twoCubes();
    s->ncsurfs = 2;
    psurffree(s->csurfs);
    s->csurfs = psurfalloc<Pscsurf>(2);
    for (int k = 0; k < 2; k++) {
        s->csurfs[k].ncount = 8;
        s->csurfs[k].fcount = 6;
    }
    return s;
}
