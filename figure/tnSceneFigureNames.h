#pragma once
// tnSceneFigureNames: the scene's figures by name, so that naming or finding one figure does not
// walk every figure. The scene enters a figure when it lists it and takes it out when it unlists
// it; the figure reports each rename. A figure listed twice is entered twice.
// A figure that goes unlists itself in its destructor (tnScene::delFigure), which takes it out here.
#include <string>
#include <unordered_map>
#include <vector>

class gList;
class tnFigure;

class tnSceneFigureNames {
public:
    void add(tnFigure* figure);
    // Takes out one listing of the figure; nothing when it is not entered.
    void remove(tnFigure* figure);
    // Moves the figure's entries to its present name; nothing for a figure not entered.
    void renamed(tnFigure* figure);

    // Whether a listed figure bears the name.
    bool taken(const std::string& name) const;
    // Whether the figure is listed.
    bool lists(const tnFigure* figure) const { return m_entries.count(figure) > 0; }
    // The first figure of the list bearing the name, as tnObject::find gives it; null if none.
    tnFigure* find(gList* figures, const char* name) const;

private:
    // What a figure was entered under: its name then (unnamed figures are found by no name).
    struct Entry {
        std::string name;
        bool named = false;
        int listings = 0;
    };

    void enter(tnFigure* figure, const Entry& entry);
    void leave(tnFigure* figure, const Entry& entry);

    std::unordered_map<std::string, std::vector<tnFigure*>> m_byName;
    std::unordered_map<const tnFigure*, Entry> m_entries;
};
