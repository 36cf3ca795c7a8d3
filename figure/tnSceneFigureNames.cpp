/*
 * Keeps two maps in step: one from each entered figure to its recorded name, listing count and
 * list nodes, the other from a name to its bearers, one element per listing. Adding, removing and
 * renaming update both, while a rearranged list changes only the nodes and their orders. Lookups
 * by name go to the second map and walk the list only when different figures share the name.
 */
#include "tnSceneFigureNames.h"

#include <algorithm>

#include "gList.h"
#include "tnFigure.h"

void tnSceneFigureNames::add(tnFigure* figure, gList* node)
{
    if (!figure)
        return;
    Entry& entry = m_entries[figure];
    // A repeated listing keeps the name recorded at the first, so leave finds every bearer under
    // one key.
    if (entry.listings == 0) {
        entry.named = figure->getName() != nullptr;
        entry.name = entry.named ? figure->getName() : "";
    }
    ++entry.listings;
    entry.nodes.emplace_back(node, m_appended++);
    if (entry.named)
        m_byName[entry.name].push_back(figure);
}

gList* tnSceneFigureNames::remove(tnFigure* figure)
{
    auto at = m_entries.find(figure);
    if (at == m_entries.end())
        return nullptr;
    Entry& entry = at->second;
    gList* node = nullptr;
    if (!entry.nodes.empty()) {
        node = entry.nodes.front().first;
        entry.nodes.erase(entry.nodes.begin());
    }
    // Only one listing leaves: a figure entered twice keeps one bearer and its entry, with the
    // count at 1.
    Entry one{entry.name, entry.named, 1, {}};
    leave(figure, one);
    if (--entry.listings == 0)
        m_entries.erase(at);
    return node;
}

void tnSceneFigureNames::relisted(gList* figures)
{
    for (auto& entry : m_entries)
        entry.second.nodes.clear();
    m_appended = 0;
    for (gList* node = gList::iterator(figures, nullptr); node; node = gList::iterator(figures, node)) {
        auto at = m_entries.find(static_cast<tnFigure*>(node->data));
        if (at != m_entries.end())
            at->second.nodes.emplace_back(node, m_appended);
        // Nodes of figures not entered count too, so orders match list positions and the next
        // append sorts last.
        ++m_appended;
    }
}

std::uint64_t tnSceneFigureNames::place(const tnFigure* figure) const
{
    auto at = m_entries.find(figure);
    // Orders start at 0, so the third node gives 3 and 0 stays free for no place.
    return at == m_entries.end() || at->second.nodes.empty() ? 0 : at->second.nodes.front().second + 1;
}

void tnSceneFigureNames::renamed(tnFigure* figure)
{
    auto at = m_entries.find(figure);
    if (at == m_entries.end())
        return;
    // The figure already bears its new name; the old one survives only in the entry, so leaving
    // comes first.
    leave(figure, at->second);
    at->second.named = figure->getName() != nullptr;
    at->second.name = at->second.named ? figure->getName() : "";
    enter(figure, at->second);
}

bool tnSceneFigureNames::taken(const std::string& name) const { return m_byName.count(name) > 0; }

tnFigure* tnSceneFigureNames::find(gList* figures, const char* name) const
{
    if (!name)
        return nullptr;
    auto at = m_byName.find(name);
    if (at == m_byName.end())
        return nullptr;
    const std::vector<tnFigure*>& bearers = at->second;
    if (std::all_of(bearers.begin(), bearers.end(), [&](tnFigure* f) { return f == bearers[0]; }))
        return bearers[0];
    // Several figures share the name: the list's order decides.
    return static_cast<tnFigure*>(tnObject::find(figures, name));
}

void tnSceneFigureNames::enter(tnFigure* figure, const Entry& entry)
{
    if (!entry.named)
        return;
    std::vector<tnFigure*>& bearers = m_byName[entry.name];
    bearers.insert(bearers.end(), static_cast<size_t>(entry.listings), figure);
}

void tnSceneFigureNames::leave(tnFigure* figure, const Entry& entry)
{
    if (!entry.named)
        return;
    auto at = m_byName.find(entry.name);
    if (at == m_byName.end())
        return;
    std::vector<tnFigure*>& bearers = at->second;
    for (int i = 0; i < entry.listings; ++i) {
        auto it = std::find(bearers.begin(), bearers.end(), figure);
        if (it != bearers.end())
            bearers.erase(it);
    }
    // An empty vector must not stay: taken tests only for the key, and find reads the first
    // bearer.
    if (bearers.empty()) {
        m_byName.erase(at);
        m_hints.freed(entry.name);
    }
}
