#pragma once
// tnMaterialHolders: the segments and figures that may hold one material by address, so that a
// material that goes is taken out of them without a walk of the scene. A segment notes itself for
// every material of its arrays whenever they change, a figure for those of its pool and material
// list; the notes may outlive the holding (they are checked against the holder when used), never
// miss one.
#include <unordered_map>
#include <vector>

#include "tnHandle.h"

class tnFigureImp;
class tnSegmentImp;

class tnMaterialHolders {
public:
    void add(tnSegmentImp* segment);
    void add(tnFigureImp* figure);
    // The noted segments and figures that still live, each once, in no particular order; notes
    // of those that went are forgotten.
    std::vector<tnSegmentImp*> segments();
    std::vector<tnFigureImp*> figures();
    // Whether the segment or figure is noted.
    bool has(const tnSegmentImp* segment) const;
    bool has(const tnFigureImp* figure) const;

private:
    // Keyed by address: a later holder at the same address replaces the note of one that went.
    // A noted holder that went reads null through its handle and is skipped.
    std::unordered_map<const void*, tnHandle<tnSegmentImp>> m_segments;
    std::unordered_map<const void*, tnHandle<tnFigureImp>> m_figures;
};
