// The segments and figures noted as holding a material.
#include "tnMaterialHolders.h"

#include "tnFigureImp.h"
#include "tnSegmentImp.h"

namespace {

template <class T>
void note(std::unordered_map<const void*, tnHandle<T>>& notes, T* holder)
{
    if (!holder)
        return;
    tnHandle<T>& handle = notes[holder];
    if (!handle.holds(holder))
        handle.reset(holder);
}

template <class T>
std::vector<T*> live(std::unordered_map<const void*, tnHandle<T>>& notes)
{
    std::vector<T*> out;
    out.reserve(notes.size());
    for (auto it = notes.begin(); it != notes.end();) {
        if (T* holder = it->second.get()) {
            out.push_back(holder);
            ++it;
        } else {
            it = notes.erase(it);
        }
    }
    return out;
}

template <class T>
bool noted(const std::unordered_map<const void*, tnHandle<T>>& notes, const T* holder)
{
    auto found = notes.find(holder);
    return found != notes.end() && found->second.holds(holder);
}

}  // namespace

void tnMaterialHolders::add(tnSegmentImp* segment) { note(m_segments, segment); }
void tnMaterialHolders::add(tnFigureImp* figure) { note(m_figures, figure); }
std::vector<tnSegmentImp*> tnMaterialHolders::segments() { return live(m_segments); }
std::vector<tnFigureImp*> tnMaterialHolders::figures() { return live(m_figures); }
bool tnMaterialHolders::has(const tnSegmentImp* segment) const { return noted(m_segments, segment); }
bool tnMaterialHolders::has(const tnFigureImp* figure) const { return noted(m_figures, figure); }
