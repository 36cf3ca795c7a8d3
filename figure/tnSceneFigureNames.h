#pragma once
// tnSceneFigureNames: the scene's figures by name, and the nodes of the scene's list holding each,
// so that naming, finding or unlisting one figure does not walk every figure. The scene enters a
// figure with its node when it lists it and takes it out when it unlists it; the figure reports
// each rename, and a rearranging of the list reports the new order. A figure listed twice is
// entered twice.
// A figure that goes unlists itself in its destructor (tnScene::delFigure), which takes it out here.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tnNumberHints.h"

class gList;
class tnFigure;

class tnSceneFigureNames {
public:
    // The node is the list's node that now holds the figure, appended last.
    void add(tnFigure* figure, gList* node);
    // Takes out the figure's first listing in the list's order and gives its node; null when the
    // figure is not entered.
    gList* remove(tnFigure* figure);
    // The list's nodes were given other figures: each figure's nodes are found again.
    void relisted(gList* figures);
    // One more than the order of the figure's first node in the list; 0 when not entered.
    std::uint64_t place(const tnFigure* figure) const;
    // Moves the figure's entries to its present name; nothing for a figure not entered.
    void renamed(tnFigure* figure);

    // Whether a listed figure bears the name.
    bool taken(const std::string& name) const;
    // Whether the figure is listed.
    bool lists(const tnFigure* figure) const { return m_entries.count(figure) > 0; }
    // The first figure of the list bearing the name, as tnObject::find gives it; null if none.
    tnFigure* find(gList* figures, const char* name) const;
    // What numbering figure names learnt; a name no listed figure bears any more lowers it.
    tnNumberHints& hints() { return m_hints; }

private:
    // What a figure was entered under: its name then (unnamed figures are found by no name).
    struct Entry {
        std::string name;
        bool named = false;
        int listings = 0;
        std::vector<std::pair<gList*, std::uint64_t>> nodes;  // with their orders, in the list's
    };

    void enter(tnFigure* figure, const Entry& entry);
    void leave(tnFigure* figure, const Entry& entry);

    std::unordered_map<std::string, std::vector<tnFigure*>> m_byName;
    std::unordered_map<const tnFigure*, Entry> m_entries;
    std::uint64_t m_appended = 0;
    tnNumberHints m_hints;
};
