#pragma once
// The three dimensions of one body part of a figure, read from its segments' geometry in a neutral
// pose, and the reference frame they lie in. Centimetres, the figure's units.
#include <vector>

#include "tnHuman.h"

class gMatrix;
class tnFigureImp;
class tnSegment;

// The room a caller gives for the part's segments.
constexpr int FIGURE_ANTHRO_MAX_SEGMENTS = 100;

// Finds and measures the part: *label the part's label (the dimension order), the segments into
// segments (at most FIGURE_ANTHRO_MAX_SEGMENTS written), the three dimensions into dims, the
// reference frame into frame; null outputs are skipped. The number of segments written, 0 when the
// part cannot be measured (after two errors naming the figure and the part looked for).
int getfigureanthropometry(tnFigureImp* figure, tnHuman::anthroPart part, tnSegment** segments, float* dims,
                           gMatrix* frame, const char** label);
// The same with every segment found, however many; their number.
int getfigureanthropometry(tnFigureImp* figure, tnHuman::anthroPart part, std::vector<tnSegment*>& segments,
                           float* dims, gMatrix* frame, const char** label);

// count 0: writes the values of every joint with DOFs, in joint-list order, into values and zeroes
// those joints; count > 0: writes such values back in the same order. The number of values.
// The room values needs is the figure's getNDOFs().
int resetfigurejoints(tnFigureImp* figure, float* values, int count);
