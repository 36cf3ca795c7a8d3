#pragma once
// tnMaterialHolders: the segments and figures that may hold one material by address, so that a
// material that goes is taken out of them without a walk of the scene. A segment notes itself for
// every material of its arrays whenever they change, a figure for those of its pool and material
// list; the notes may outlive the holding (they are checked against the holder when used), never
// miss one.
#include <cstddef>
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
    // Most materials have a holder or two: a short vector, repeats let in and swept out (with the
    // notes of holders that went, which read null through their handles) once it doubles.
    template <class T>
    struct Notes {
        std::vector<tnHandle<T>> handles;
        size_t swept = 0;  // the size after the last sweep
    };

    template <class T>
    static void note(Notes<T>& notes, T* holder);
    template <class T>
    static void sweep(Notes<T>& notes);
    template <class T>
    static std::vector<T*> live(Notes<T>& notes);
    template <class T>
    static bool noted(const Notes<T>& notes, const T* holder);

    Notes<tnSegmentImp> m_segments;
    Notes<tnFigureImp> m_figures;
};
