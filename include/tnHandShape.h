#pragma once
// tnHandShape: a library of named hand shapes, each a set of finger- and thumb-joint angles
// (radians), read from and written to a small text file. Applying a shape blends a hand from the
// library's neutral shape towards it. Every library stays in tnHandShape::libraries (newest first)
// until it is deleted.
#include <map>
#include <string>
#include <vector>

class gList;
class tnFigure;
class tnHuman;

class tnHandShape {
public:
    static gList* libraries;
    static const char* defaultFileName;    // "handshapes.data", humans below version 6.0
    static const char* v6DefaultFileName;  // "handshapes_v60.data"

    // Reads path through file finding; null (and nothing kept) when the read failed.
    static tnHandShape* load(const char* path);
    // The default library file for the figure's human version.
    static tnHandShape* loadDefault(tnFigure* figure);
    static const char* defaultFileFor(tnFigure* figure);
    // Reads path when it exists, else starts empty; the library is kept for path either way.
    static tnHandShape* create(const char* path, int version6);
    // The newest library read from or created for fileName.
    static tnHandShape* findLibrary(const char* fileName);
    // Inserts each library at the front of *list, newest first, leaving them oldest first.
    static int getLibraryList(gList** list);
    static int estimateThumbAxis(tnFigure* figure, int side);

    ~tnHandShape();
    // Copies the shapes, the file name and the layout; the neutral names this library's own entry.
    tnHandShape& operator=(const tnHandShape& other);

    const char* getFileName() const { return m_fileName.empty() ? nullptr : m_fileName.c_str(); }
    int getNumEntries() const { return static_cast<int>(m_entries.size()); }
    const char* getNeutral() const { return m_neutral; }
    int getValueCount() const { return m_valueCount; }
    // The entry's values, null when there is none.
    const std::vector<float>* getEntry(const char* name) const;
    // Names at the front of *list, walking in ascending order: the list ends up descending.
    int getEntryList(gList** list);
    // A new list of the names in ascending order; null when there is none.
    gList* getEntryList();

    int save(const char* path);
    int addEntry(tnHuman* human, int side, const char* name);
    int deleteEntry(const char* name);
    int setNeutral(const char* name);
    int apply(tnHuman* human, int side, const char* name, float percent);
    int applyToFig(tnFigure* figure, int side, const char* name, float percent);

private:
    explicit tnHandShape(const char* path);
    tnHandShape(const tnHandShape&) = delete;

    bool read(const char* path);
    void pickNeutral();

    std::map<std::string, std::vector<float>> m_entries;  // std::string orders as strcmp does
    std::string m_fileName;                                // empty when the read failed
    const char* m_neutral = nullptr;                       // a key of m_entries
    int m_valueCount = 20;
};
