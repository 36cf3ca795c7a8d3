#pragma once
// Checks of the scene's consistency, and plain listings of its lists for debugging.
#include <cstdio>

class tnFigureImp;
class tnJointImp;
class tnSegmentImp;
class tnSiteImp;

// Checks that the scene's figures, segments, sites and joints sit in the lists of their owners,
// reporting every disagreement as an error: 1, or 0 with "verify: tree out of date!\n" when the
// environment tree is out of date.
int VerifyEnvironment();
// The same checks of one figure's own parts, through its own lists; 1, or 0 with an error for a
// null figure.
int VerifyFigureParts(tnFigureImp* figure);

// Writes the scene's figures, segments, sites, joints and constraints to the file, then lists the
// tree as information messages; 1, or 0 with an error for a null file.
int dumpenv(FILE* file);
// One object each, in the form of a gList::applyFunc callback: data[0] is the file; 1.
int dumpfigure(tnFigureImp* figure, void** data);
int dumpsegment(tnSegmentImp* segment, void** data);
int dumpsite(tnSiteImp* site, void** data);
int dumpjoint(tnJointImp* joint, void** data);
