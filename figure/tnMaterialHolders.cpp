// The segments and figures noted as holding a material.
#include "tnMaterialHolders.h"

#include <algorithm>
#include <functional>

#include "tnFigureImp.h"
#include "tnSegmentImp.h"

// Remembers through handles which segments and figures were added, in two separate lists served by
// the same templates. Adding is cheap and may leave duplicates or handles that read null; a sweep
// clears out both once a list has grown enough, and again before a listing is given out. A lookup
// reads the handles as they stand and sweeps nothing.
template <class T>
void tnMaterialHolders::note(Notes<T>& notes, T* holder)
{
    if (!holder || (!notes.handles.empty() && notes.handles.back().holds(holder)))
        return;
    notes.handles.emplace_back(holder);
    // The limit grows with what the last sweep kept, so the cost of sorting is spread over many
    // adds: with swept at 0 the ninth note sweeps, with swept at 10 the twenty-ninth.
    if (notes.handles.size() > 2 * notes.swept + 8)
        sweep(notes);
}

// Keeps one note per live holder.
template <class T>
void tnMaterialHolders::sweep(Notes<T>& notes)
{
    std::vector<tnHandle<T>>& handles = notes.handles;
    handles.erase(std::remove_if(handles.begin(), handles.end(),
                                 [](const tnHandle<T>& h) { return h.get() == nullptr; }),
                  handles.end());
    auto byAddress = [](const tnHandle<T>& a, const tnHandle<T>& b) {
        return std::less<const void*>()(a.address(), b.address());
    };
    // std::unique drops only neighbours, so equal addresses must be brought together first. Null
    // handles are already gone, so an address here stands for one live holder.
    std::sort(handles.begin(), handles.end(), byAddress);
    handles.erase(std::unique(handles.begin(), handles.end(),
                              [](const tnHandle<T>& a, const tnHandle<T>& b) {
                                  return a.address() == b.address();
                              }),
                  handles.end());
    notes.swept = handles.size();
}

template <class T>
std::vector<T*> tnMaterialHolders::live(Notes<T>& notes)
{
    sweep(notes);
    std::vector<T*> out;
    out.reserve(notes.handles.size());
    for (const tnHandle<T>& handle : notes.handles)
        out.push_back(handle.get());
    return out;
}

template <class T>
bool tnMaterialHolders::noted(const Notes<T>& notes, const T* holder)
{
    return std::any_of(notes.handles.begin(), notes.handles.end(),
                       [holder](const tnHandle<T>& h) { return h.holds(holder); });
}

void tnMaterialHolders::add(tnSegmentImp* segment) { note(m_segments, segment); }
void tnMaterialHolders::add(tnFigureImp* figure) { note(m_figures, figure); }
std::vector<tnSegmentImp*> tnMaterialHolders::segments() { return live(m_segments); }
std::vector<tnFigureImp*> tnMaterialHolders::figures() { return live(m_figures); }
bool tnMaterialHolders::has(const tnSegmentImp* segment) const { return noted(m_segments, segment); }
bool tnMaterialHolders::has(const tnFigureImp* figure) const { return noted(m_figures, figure); }
