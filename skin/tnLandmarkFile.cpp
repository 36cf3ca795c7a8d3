// The landmark file: landmarks, normal lines, landmark lines, cross-section planes, the landmarks
// of each submesh and the body sections, read in seven sections, line by line.
#include <cstdio>
#include <list>
#include <string>
#include <vector>

#include "tnBodySection.h"
#include "tnCrossSection.h"
#include "tnFigure.h"
#include "tnLandmark.h"
#include "tnMeshGeometry.h"
#include "tnMeshInternals.h"
#include "tnMessages.h"
#include "tnParseMesh.h"
#include "tnRigText.h"

namespace {

// No count of the file sizes an array or a loop beyond this.
constexpr int MAX_FILE_COUNT = 65536;

// Negative counts become 0, so a loop over them does not run, and 70000 becomes 65536.
int fileCount(int value) { return value < 0 ? 0 : value > MAX_FILE_COUNT ? MAX_FILE_COUNT : value; }
int fileCount(const std::string& text) { return fileCount(rigInt(text.c_str())); }

// The objects handed over as a new[] array of exactly those made (null when none).
template <class T, class Out>
void handOver(const std::vector<T*>& made, Out*** array, int* count)
{
    *count = static_cast<int>(made.size());
    *array = nullptr;
    if (made.empty())
        return;
    *array = new Out*[made.size()];
    for (size_t i = 0; i < made.size(); i++)
        (*array)[i] = made[i];
}

// The first match in file order wins, so a later object with the same name is not reached. Null
// entries are passed over, and the result is null when nothing matches.
template <class T>
T* findByName(const char* name, const std::vector<T*>& candidates)
{
    for (T* candidate : candidates)
        if (candidate && rigNameMatches(candidate->getName(), name))
            return candidate;
    return nullptr;
}

tnBodySection::direction directionOf(const std::string& word)
{
    if (word == "down")
        return tnBodySection::DOWN;
    if (word == "left")
        return tnBodySection::LEFT;
    if (word == "right")
        return tnBodySection::RIGHT;
    // Any other word, "up" included, gives UP without a message.
    return tnBodySection::UP;
}

// A breadth or depth line type: its flags, or false for a word that is none of the three.
bool lineType(const std::string& word, int& isNormal, int& mirrored)
{
    // Both flags are written for any word. An unknown one leaves both at 0, so a caller that goes
    // on after the error treats it as an unmirrored landmark line.
    isNormal = word == "Normal";
    mirrored = word == "mirroredLandmarkLine";
    return isNormal || mirrored || word == "LandmarkLine";
}

// Where the positional values of a record start: from its first '<', past the first blank after it.
const char* afterTag(const std::string& line)
{
    const size_t open = line.find('<');
    if (open == std::string::npos)
        return "";
    // The search starts at the '<', so indentation before the tag does not count: "  <Human 1 2>"
    // yields " 1 2>". The returned pointer reaches into the line's own buffer and holds only until
    // that string changes.
    const size_t blank = line.find_first_of(" \t", open);
    return blank == std::string::npos ? "" : line.c_str() + blank;
}

// Keyed values of one kind of record; a key a record lacks keeps the previous record's value
// (empty before the first).
template <int N>
struct Keyed {
    explicit Keyed(const char* const (&names)[N]) : keys(names) {}
    void read(const std::string& line) { getKeyedValues(line.c_str(), N, keys, values); }
    const std::string& operator[](int k) const { return values[k]; }
    const char* text(int k) const { return values[k].c_str(); }

    // Points at the table given to the constructor without copying it, so the table must outlive
    // this object; the ones used here are file constants.
    const char* const* keys;
    std::string values[N];
};

// A key's place in its table is the index used to fetch its value: index 3 of kBodyKeys is
// numMeshes. Reordering a table means changing the indexes where it is read.
const char* const kNameKey[] = {"name"};
const char* const kNormalKeys[] = {"id", "name"};
const char* const kPlaneKeys[] = {"id", "name", "type", "breadthType", "depthType", "pointType"};
const char* const kSubmeshKeys[] = {"name", "numLandmarks", "numAdjacentSubmeshes"};
const char* const kBodyKeys[] = {"id", "name", "bounding", "numMeshes", "direction", "side"};
const char* const kMeshKeys[] = {"name", "id", "numSubmeshes"};

// The cross-section line of a bounding kind: its record word and its two messages.
struct SectionLine {
    const char* word;
    const char* expectMessage;
    const char* missingMessage;
    // Index into the four-entry array of cross sections, which the body section's constructor
    // receives in slot order.
    int slot;
};

const SectionLine kPlaneAndDirection[] = {
    {"CrossSectionPlane", "error: expect CrossSectionPlane record %s\n",
     "error: unable to find cross section %s\n", 0}};
const SectionLine kTwoPlane[] = {
    {"StartCrossSectionPlane", "error: expect StartCrossSectionPlane record %s\n",
     "error: unable to find start cross section %s\n", 0},
    {"EndCrossSectionPlane", "error: expect EndCrossSectionPlane record %s\n",
     "error: unable to find End cross section %s\n", 1}};
// The entries stand in the order of the lines in the file, which differs from slot order: top,
// left, right, bottom go to slots 0, 2, 3, 1. Top and bottom thus share the slots of the start and
// end planes in kTwoPlane.
const SectionLine kFourPlane[] = {
    {"TopCrossSectionPlane", "error: expect TopCrossSectionPlane record %s\n",
     "error: unable to find top cross section %s\n", 0},
    {"LeftCrossSectionPlane", "error: expect LeftCrossSectionPlane record %s\n",
     "error: unable to find left cross section %s\n", 2},
    {"RightCrossSectionPlane", "error: expect RightCrossSectionPlane record %s\n",
     "error: unable to find cross section %s\n", 3},
    {"BottomCrossSectionPlane", "error: expect BottomCrossSectionPlane record %s\n",
     "error: unable to find Bottom cross section %s\n", 1}};

// Holds the state of one pass over the file: the current line, the counts from the header and the
// objects made so far. The read methods share a convention: false means the file has ended and the
// caller should stop, while a bad record is reported and reading goes on.
class LandmarkFileReader {
public:
    LandmarkFileReader(FILE* file, const char* fileName, tnFigure* figure, tnMeshGeometry** meshes,
                       int submeshTotal)
        : m_file(file), m_fileName(fileName), m_figure(figure), m_meshes(meshes),
          m_submeshTotal(submeshTotal)
    {
    }

    // Every section in order; a section cut short by the end of the file leaves the later ones
    // with nothing to read.
    void read()
    {
        // The order is that of the file and also of the lookups: landmark lines search the
        // landmarks, planes search landmarks, normals and lines, submeshes search the landmarks,
        // and body sections search the planes. A section moved ahead of what it searches would
        // find no names.
        readCounts();
        readLandmarks();
        readNormalLines();
        readLandmarkLines();
        readPlanes();
        readSubmeshes();
        readBodySections();
    }

    // These hold plain pointers, and the reader has no destructor that deletes them. Ownership
    // passes out through handOver, so the objects outlive the reader.
    std::vector<tnLandmarkImpl*> landmarks;
    std::vector<tnNormalLine*> normalLines;
    std::vector<tnLandmarkLine*> landmarkLines;
    std::vector<tnCrossSection*> twoLineSections;
    std::vector<tnCrossSection*> pointNormalSections;
    std::vector<tnBodySection*> bodySections;

private:
    // Overwrites the one line buffer that line() and quotedLine() look at, so whatever is needed
    // from the current line must be taken out before the next call.
    bool next() { return readRigLine(m_file, m_line); }
    const char* line() const { return m_line.c_str(); }
    std::string quotedLine() const { return unterminated(m_line); }
    // The next line that is a record of that word, passing over all others.
    bool scanFor(const char* word)
    {
        // A word that does not come up again uses up the rest of the file. On success the record
        // found stays in m_line for the caller to parse.
        while (next())
            if (!isSkippedLine(m_line) && isRecord(line(), word))
                return true;
        return false;
    }

    void readCounts();
    void readLandmarks();
    bool readLandmark();
    void readNormalLines();
    void readLandmarkLines();
    void readPlanes();
    bool readTwoLinePlane(int p, const std::string& name, const std::string& breadthType,
                          const std::string& depthType);
    bool readPointNormalPlane(int p, const std::string& name);
    void readSubmeshes();
    bool readSubmesh(int s);
    void readBodySections();
    bool readBodySection();
    bool readSectionLines(const SectionLine* lines, int count, tnCrossSection* sections[4]);
    bool readMeshBlock(const std::string& bodyName, std::list<tnMeshGeometry*>& meshes);
    void reportSide(const std::string& side);
    bool skipLines(int count);
    tnCrossSection* findCrossSection(const char* name) const;

    FILE* m_file;
    const char* m_fileName;
    tnFigure* m_figure;
    tnMeshGeometry** m_meshes;
    int m_submeshTotal;
    std::string m_line;
    int m_landmarkCount = 0;
    int m_normalCount = 0;
    int m_landmarkLineCount = 0;
    int m_planeCount = 0;
    int m_bodySectionCount = 0;
    // Values of the records read across sections.
    Keyed<1> m_breadthName{kNameKey};
    // As members these live through the whole read, so a plane whose line lacks a name falls back
    // on the name read for an earlier plane, not on an empty one.
    Keyed<1> m_depthName{kNameKey};
    Keyed<1> m_pointLandmark{kNameKey};
    Keyed<1> m_pointNormal{kNameKey};
    Keyed<1> m_crossSectionName{kNameKey};
    Keyed<3> m_submeshKeys{kSubmeshKeys};
    Keyed<1> m_landmarkName{kNameKey};
    Keyed<6> m_bodyKeys{kBodyKeys};
    Keyed<3> m_meshKeys{kMeshKeys};
    Keyed<1> m_meshName{kNameKey};
};

void LandmarkFileReader::readCounts()
{
    int counts[8] = {};
    // The search goes on until a Human record gives a landmark count above 0. If none does, the
    // file is read to its end and the later sections find nothing.
    while (m_landmarkCount == 0 && next()) {
        if (!isRecord(line(), "Human"))
            continue;
        // The values are taken by position: 0 0 40 3 12 9 0 5 means 40 landmarks, 3 normals, 12
        // landmark lines, 9 planes and 5 body sections. The values at indexes 0, 1 and 6 are not
        // used.
        getAttributeValues(afterTag(m_line), 8, counts, nullptr);
        m_landmarkCount = fileCount(counts[2]);
        m_normalCount = fileCount(counts[3]);
        m_landmarkLineCount = fileCount(counts[4]);
        m_planeCount = fileCount(counts[5]);
        m_bodySectionCount = fileCount(counts[7]);
    }
}

void LandmarkFileReader::readLandmarks()
{
    for (int i = 0; i < m_landmarkCount; i++)
        if (!readLandmark())
            return;
}

// One landmark record with its position and influence lines; false at the end of the file.
bool LandmarkFileReader::readLandmark()
{
    if (!scanFor("Landmark"))
        return false;
    std::string name, influences;
    getNamedValue(line(), "name", name);
    getNamedValue(line(), "numInfluences", influences);
    const int n = fileCount(influences);
    // Only a report: the loop below still reads n influence lines, but those past the fourth are
    // not parsed.
    if (n > 4)
        error("error: landmark %s has more than 4 influences: taking the first 4\n", name.c_str());
    if (!next())
        return false;
    float x = 0, y = 0, z = 0;
    // As a vertex's: reported, and the landmark stands at the origin.
    if (!parseTaggedVector(line(), 3, x, y, z))
        error("error: landmark %s: unreadable position %s\n", name.c_str(), quotedLine().c_str());
    gMatrix tPose;
    tPose.setTranslation(gVector(x, y, z));
    tnSegment* segments[4] = {nullptr, nullptr, nullptr, nullptr};
    // Slots beyond the influences listed keep a null segment and the weight -1.
    float weights[4] = {-1, -1, -1, -1};
    for (int k = 0; k < n; k++) {
        // The landmark is made only after its last influence line, so one cut off here is dropped
        // whole.
        if (!next())
            return false;
        if (k >= 4)
            continue;
        // The bone name is the second value after the tag.
        char values[2][256] = {};
        // The buffers start zeroed, so a line without a second value gives an empty bone name to
        // the lookup and to the messages.
        getAttributeValues(afterTag(m_line), 2, nullptr, values);
        segments[k] = tnParseMesh::boneNameToSegment(values[1], m_figure);
        if (segments[k] == nullptr)
            error("error: landmark construction: could not match bone name %s to a segment\n", values[1]);
        // Replaces the -1 of an unlisted slot before the weight is parsed, since this slot does
        // have an influence line.
        weights[k] = 0;
        parseTaggedFloat(line(), weights[k]);
        // A weight the blend cannot carry leaves its slot empty, as in a mesh file.
        if (!usableRigFraction(weights[k])) {
            error("error: landmark %s influence weight %g out of range for bone %s\n", name.c_str(),
                  static_cast<double>(weights[k]), values[1]);
            segments[k] = nullptr;
            weights[k] = 0;
        }
    }
    // Adding &name[0] gives the writable char pointer that create takes; an empty name still
    // yields a terminated string. The index of a landmark in this vector is also its index in the
    // array handed to the caller.
    landmarks.push_back(tnLandmarkImpl::create(&name[0], tPose, segments, weights));
    return true;
}

void LandmarkFileReader::readNormalLines()
{
    Keyed<2> keys(kNormalKeys);
    // The count is tested before scanFor. The other way round, the scan after the last normal
    // would swallow records that belong to the following section.
    for (int i = 0; i < m_normalCount && scanFor("Normal"); i++) {
        keys.read(m_line);
        int values[3];
        if (readTaggedInts(line(), values) != 3)
            error("error: unable to parse Normal values %s\n", quotedLine().c_str());
        std::string name = keys[1];
        normalLines.push_back(new tnNormalLine(&name[0], gVector(values[0], values[1], values[2])));
    }
}

void LandmarkFileReader::readLandmarkLines()
{
    Keyed<2> keys(kNormalKeys);
    Keyed<1> head(kNameKey), tail(kNameKey);
    // A record spans four lines: the opening one with the name, the head, the tail and a closing
    // line that is read but not checked. A line cut off before its closing line is not made.
    for (int i = 0; i < m_landmarkLineCount && scanFor("LandmarkLine"); i++) {
        keys.read(m_line);
        if (!next())
            return;
        // A line that is not a Landmark record is used up without a message, and the head name of
        // the previous landmark line stays in force; the tail works the same way.
        if (isRecord(line(), "Landmark"))
            head.read(m_line);
        if (!next())
            return;
        if (isRecord(line(), "Landmark"))
            tail.read(m_line);
        if (!next())
            return;
        tnLandmarkImpl* headLandmark = findByName(head.text(0), landmarks);
        tnLandmarkImpl* tailLandmark = findByName(tail.text(0), landmarks);
        if (headLandmark == nullptr)
            error("error: Xsection parse: unable to find head Landmark %s\n", head.text(0));
        if (tailLandmark == nullptr)
            error("error: Xsection parse: unable to find tail Landmark %s\n", tail.text(0));
        std::string name = keys[1];
        // The line is made even when an end was not found. A plane that needs it then sees a null
        // head or tail in hasEnds and stays unbuilt.
        landmarkLines.push_back(new tnLandmarkLine(&name[0], headLandmark, tailLandmark));
    }
}

void LandmarkFileReader::readPlanes()
{
    Keyed<6> keys(kPlaneKeys);
    // p starts at 1 because it serves only as the plane number in messages.
    for (int p = 1; p <= m_planeCount && scanFor("CrossSectionPlane"); p++) {
        keys.read(m_line);
        bool more = true;
        if (keys[2] == "breadth_and_depth") {
            more = readTwoLinePlane(p, keys[1], keys[3], keys[4]);
        } else if (keys[2] == "point_and_normal") {
            more = readPointNormalPlane(p, keys[1]);
        } else {
            // Nothing is made for an unknown type. The read below takes one line of it, and the
            // next scanFor passes over whatever is left up to the following CrossSectionPlane.
            error("unexpected CrossSectionPlane type identifier %d %s\n", p, quotedLine().c_str());
        }
        // The closing line.
        if (!more || !next())
            break;
    }
    // Planes of unknown type or cut off by the end of the file were not made, so 9 announced
    // planes with one unknown type give 8 here and the message.
    const int twoLine = static_cast<int>(twoLineSections.size());
    const int pointNormal = static_cast<int>(pointNormalSections.size());
    if (twoLine + pointNormal != m_planeCount)
        error("error: parsed %d line planes, %d point normal planes; expected %d planes total", twoLine,
              pointNormal, m_planeCount);
}

// A breadth-and-depth plane's two lines; false at the end of the file.
bool LandmarkFileReader::readTwoLinePlane(int p, const std::string& name, const std::string& breadthType,
                                          const std::string& depthType)
{
    int breadthNormal = 0, breadthMirrored = 0, depthNormal = 0, depthMirrored = 0;
    if (!lineType(breadthType, breadthNormal, breadthMirrored))
        error("error: unknown breadth line type for plane %d %s\n", p, breadthType.c_str());
    if (!lineType(depthType, depthNormal, depthMirrored))
        error("error: unknown depth line type for plane %d %s\n", p, depthType.c_str());
    // Two normals are two directions without any landmark to supply a point. The section is still
    // made, but its depth line is null, so its build returns early.
    if (breadthNormal && depthNormal)
        error("no point has been defined for CrossSection plane %d\n", p);

    // Lets one loop handle both lines: entry 0 is the breadth, entry 1 the depth, each with its
    // record word, messages and flag. The two pointers start out null, and the loop fills in at
    // most one of them.
    struct Line {
        const char* word;
        const char* expectMessage;
        const char* normalMessage;
        const char* lineMessage;
        int isNormal;
        tnNormalLine* normal = nullptr;
        tnLandmarkLine* landmarkLine = nullptr;
    } lines[2] = {
        {"Breadth", "error: expected breadth identifier for plane %d\n",
         "error: unable to find normal line %s for breadth of Cross Section %s",
         "error: unable to find landmark line %s for breadth of Cross Section %s", breadthNormal},
        {"Depth", "error: expected depth identifier for plane %d\n",
         "error: unable to find normal line %s for depth of Cross Section %s",
         "error: unable to find landmark line %s for depth of Cross Section %s", depthNormal}};
    Keyed<1>* lineNames[2] = {&m_breadthName, &m_depthName};
    for (int k = 0; k < 2; k++) {
        Line& l = lines[k];
        if (!next())
            return false;
        // On a wrong record word the error is reported, and the lookup below goes on with the name
        // kept from an earlier plane.
        if (isRecord(line(), l.word))
            lineNames[k]->read(m_line);
        else
            error(l.expectMessage, p);
        const char* lineName = lineNames[k]->text(0);
        // The same flag goes to the constructor, where build uses it to choose which of the two
        // pointers to look at. Filling the other one would leave the plane unbuilt.
        if (l.isNormal) {
            l.normal = findByName(lineName, normalLines);
            if (l.normal == nullptr)
                error(l.normalMessage, lineName, name.c_str());
        } else {
            l.landmarkLine = findByName(lineName, landmarkLines);
            if (l.landmarkLine == nullptr)
                error(l.lineMessage, lineName, name.c_str());
        }
    }
    std::string planeName = name;
    // Mind the argument order: breadth comes before depth for the lines, but depthMirrored comes
    // before breadthMirrored at the end. Both are ints, so a swap would compile and mirror the
    // wrong line.
    twoLineSections.push_back(new tnXSection_2lines(&planeName[0], breadthNormal, lines[0].landmarkLine,
                                                    lines[0].normal, depthNormal, lines[1].landmarkLine,
                                                    lines[1].normal, depthMirrored, breadthMirrored));
    return true;
}

// A point-and-normal plane's landmark and normal; false at the end of the file.
bool LandmarkFileReader::readPointNormalPlane(int p, const std::string& name)
{
    if (!next())
        return false;
    // A wrong record is reported and its line is still used up, so the normal is expected on the
    // line after it either way. The name then comes from an earlier plane of this kind.
    if (isRecord(line(), "Landmark"))
        m_pointLandmark.read(m_line);
    else
        error("error: expected landmark identifier for plane %d\n", p);
    if (!next())
        return false;
    if (isRecord(line(), "Normal"))
        m_pointNormal.read(m_line);
    else
        error("error: expected normal identifier for plane %d\n", p);
    tnLandmarkImpl* landmark = findByName(m_pointLandmark.text(0), landmarks);
    tnNormalLine* normal = findByName(m_pointNormal.text(0), normalLines);
    if (landmark == nullptr)
        error("error: unable to find landmark %s for cross section planes %s", m_pointLandmark.text(0),
              name.c_str());
    if (normal == nullptr)
        error("error: unable to find normal %s for cross section planes %s", m_pointNormal.text(0),
              name.c_str());
    std::string planeName = name;
    // Made even with a null landmark or normal, which keeps its name available to the body
    // sections; build then returns before computing anything.
    pointNormalSections.push_back(new tnXSection_point_normal(&planeName[0], landmark, normal));
    return true;
}

void LandmarkFileReader::readSubmeshes()
{
    for (int s = 1; s <= m_submeshTotal; s++)
        if (!readSubmesh(s))
            return;
    // The line after the last submesh.
    next();
}

// One submesh record with its adjacent blocks and landmark lines; false at the end of the file.
bool LandmarkFileReader::readSubmesh(int s)
{
    if (!scanFor("Submesh"))
        return false;
    m_submeshKeys.read(m_line);
    const std::string name = m_submeshKeys[0];
    // A submesh name that matches no mesh is reported, yet its block is read to the end so that
    // the following lines stay in step. Only the landmark list is dropped.
    tnMeshGeometry* mesh = findMeshByName(name.c_str(), m_meshes, m_submeshTotal);
    if (mesh == nullptr)
        error("unable to find submesh %s", name.c_str());
    const int adjacent = fileCount(m_submeshKeys[2]);
    for (int a = 0; a < adjacent; a++) {
        // Each adjacent block is four lines long. skipLines leaves the last of them in m_line, and
        // that one is checked for the closing tag.
        if (!skipLines(4))
            return false;
        if (!isRecord(line(), "/AdjacentSubmesh"))
            error("error: parsing %s: /AdjacentSubmesh expected; %s found at submesh #%d\n", m_fileName,
                  quotedLine().c_str(), s);
    }
    std::list<tnLandmarkImpl*> refs;
    const int count = fileCount(m_submeshKeys[1]);
    for (int k = 0; k < count; k++) {
        if (!next())
            return false;
        m_landmarkName.read(m_line);
        tnLandmarkImpl* landmark = findByName(m_landmarkName.text(0), landmarks);
        if (landmark == nullptr)
            error("error: unable to find landmark %s", m_landmarkName.text(0));
        // A name that is not found adds a null entry, so the list keeps one entry for each line
        // read.
        refs.push_back(landmark);
    }
    // A submesh the rig lacks gets no list.
    if (mesh && !refs.empty())
        mesh->getMeshInternals()->setLandmarkRefs(refs);
    if (!next())
        return false;
    if (!isRecord(line(), "/Submesh"))
        error("error: parsing %s: /Submesh expected; %s found at submesh %s\n", m_fileName,
              quotedLine().c_str(), name.c_str());
    return true;
}

void LandmarkFileReader::readBodySections()
{
    for (int i = 0; i < m_bodySectionCount; i++)
        if (!readBodySection())
            return;
}

// One body section; false at the end of the file, where a section not yet made is dropped.
bool LandmarkFileReader::readBodySection()
{
    // Takes the very next line, without the scanning of the earlier sections. This works because
    // readSubmeshes reads one line past the last submesh and each body section ends by reading its
    // own closing line. A stray line here is reported and then parsed as if it were the record.
    if (!next())
        return false;
    if (!isRecord(line(), "BodySection"))
        error("error: BodySection expected; %s found\n", quotedLine().c_str());
    m_bodyKeys.read(m_line);
    const std::string name = m_bodyKeys[1];
    // A reference into m_bodyKeys, valid throughout because that object is not read into again
    // within this method.
    const std::string& bounding = m_bodyKeys[2];
    // These defaults serve the bounding kinds that do not set them: twoPlane relies on the type
    // given here, and an unknown kind becomes a TWO_PLANE section with null planes.
    tnBodySection::boundaryType type = tnBodySection::TWO_PLANE;
    tnBodySection::direction direction = tnBodySection::UP;
    tnCrossSection* sections[4] = {nullptr, nullptr, nullptr, nullptr};
    bool more = true;
    if (bounding == "planeAndDirection") {
        type = tnBodySection::PLANE_AND_DIRECTION;
        direction = directionOf(m_bodyKeys[4]);
        more = readSectionLines(kPlaneAndDirection, 1, sections);
    } else if (bounding == "twoPlane") {
        more = readSectionLines(kTwoPlane, 2, sections);
    } else if (bounding == "fourPlane") {
        type = tnBodySection::FOUR_PLANE;
        more = readSectionLines(kFourPlane, 4, sections);
    } else if (bounding == "splitTwoPlane") {
        type = tnBodySection::SPLIT_TWO_PLANE;
        std::printf("got twoplane\n");
        reportSide(m_bodyKeys[5]);
        more = skipLines(3);
    } else if (bounding == "splitPlaneAndDirection") {
        type = tnBodySection::SPLIT_PLANE_AND_DIRECTION;
        std::printf("got splitplane\n");
        reportSide(m_bodyKeys[5]);
        direction = directionOf(m_bodyKeys[4]);
        more = skipLines(2);
    } else if (bounding == "submeshes") {
        type = tnBodySection::SUBMESHES;
    } else {
        error("error: unknown record type in parsing body sections%s\n", quotedLine().c_str());
    }
    std::list<tnMeshGeometry*> meshes;
    // Mesh blocks follow the plane lines whatever the bounding kind, so the count applies to them
    // all; a kind with no plane lines goes straight to its blocks.
    const int blocks = fileCount(m_bodyKeys[3]);
    for (int m = 0; more && m < blocks; m++)
        more = readMeshBlock(name, meshes);
    if (!more)
        return false;
    std::string figureName = m_figure && m_figure->getName() ? m_figure->getName() : "";
    std::string sectionName = name;
    // The slots are passed in order 0 to 3, so for a fourPlane section that is top, bottom, left,
    // right. Slots not filled stay null.
    bodySections.push_back(new tnBodySection(&figureName[0], &sectionName[0], type, direction, sections[0],
                                             sections[1], sections[2], sections[3], meshes));
    // The section is already stored, so a file ending without the closing line keeps it and merely
    // stops the loop over the sections.
    if (!next())
        return false;
    if (!isRecord(line(), "/BodySection"))
        error("error: expect /BodySection record %s\n", quotedLine().c_str());
    return true;
}

// The cross-section lines of a bounding kind into their slots; false at the end of the file.
bool LandmarkFileReader::readSectionLines(const SectionLine* lines, int count, tnCrossSection* sections[4])
{
    for (int k = 0; k < count; k++) {
        if (!next())
            return false;
        // A wrong record word is only reported; the line is still read for a name and looked up,
        // so each entry uses up exactly one line.
        if (!isRecord(line(), lines[k].word))
            error(lines[k].expectMessage, quotedLine().c_str());
        m_crossSectionName.read(m_line);
        // The slot comes from the table and not from k: in a fourPlane section the second line, k
        // = 1, fills slot 2.
        sections[lines[k].slot] = findCrossSection(m_crossSectionName.text(0));
        if (sections[lines[k].slot] == nullptr)
            error(lines[k].missingMessage, m_crossSectionName.text(0));
    }
    return true;
}

// One mesh block of a body section, its meshes appended; false at the end of the file.
bool LandmarkFileReader::readMeshBlock(const std::string& bodyName, std::list<tnMeshGeometry*>& meshes)
{
    if (!next())
        return false;
    if (!isRecord(line(), "Mesh"))
        error("error: expect Mesh record at end of body section %s; actual: %s\n", bodyName.c_str(),
              quotedLine().c_str());
    m_meshKeys.read(m_line);
    // One name line is expected for each submesh, between the opening Mesh line and the closing
    // one. The count comes from the block's own line, so blocks of one body section can differ in
    // length.
    const int count = fileCount(m_meshKeys[2]);
    for (int k = 0; k < count; k++) {
        if (!next())
            return false;
        m_meshName.read(m_line);
        // A name that is not found is left out of the list, unlike the null entries in a submesh's
        // landmark list. Meshes from successive blocks gather in the same list, in file order.
        if (tnMeshGeometry* mesh = findMeshByName(m_meshName.text(0), m_meshes, m_submeshTotal))
            meshes.push_back(mesh);
        else
            error("error: bodySection Parsing: unable to find mesh %s\n", m_meshName.text(0));
    }
    if (!next())
        return false;
    if (!isRecord(line(), "/Mesh"))
        error("error: expect /Mesh record at end of body section %s; actual: %s\n", bodyName.c_str(),
              quotedLine().c_str());
    return true;
}

void LandmarkFileReader::reportSide(const std::string& side)
{
    if (side == "left")
        std::printf("\tside = left\n");
    else if (side == "right")
        std::printf("\tside = right\n");
    else
        error("unknown side identifier %s\n", side.c_str());
}

// Lines passed over unread; false when the file ends first.
bool LandmarkFileReader::skipLines(int count)
{
    for (int k = 0; k < count; k++)
        if (!next())
            return false;
    return true;
}

tnCrossSection* LandmarkFileReader::findCrossSection(const char* name) const
{
    // Two-line planes are searched first, so when both kinds hold the same name the two-line plane
    // wins.
    if (tnCrossSection* section = findByName(name, twoLineSections))
        return section;
    return findByName(name, pointNormalSections);
}

}  // namespace

// Reads the file and hands its objects to the caller, who then owns both the arrays and the
// objects in them. Neither initialize nor build is called here, so landmarks still need their
// offsets and planes their geometry before they are used.
int tnParseMesh::_readLandmarkFile(char* fileName, tnFigure* figure, tnLandmarkImpl*** landmarks, int* nLandmarks,
                                   tnNormalLine*** normalLines, int* nNormalLines, tnLandmarkLine*** landmarkLines,
                                   int* nLandmarkLines, tnCrossSection*** twoLineSections, int* nTwoLineSections,
                                   tnCrossSection*** pointNormalSections, int* nPointNormalSections,
                                   tnBodySection*** bodySections, int* nBodySections, tnMeshGeometry** meshes)
{
    const char* name = fileName ? fileName : "";
    std::string path;
    FILE* file = openRigFile(name, "landmark", path, m_configPath.c_str());
    // Every section hands over the objects it made, in order; counts are what was made.
    LandmarkFileReader reader(file, name, figure, meshes, m_submeshTotal < 0 ? 0 : m_submeshTotal);
    // With no file the reader is left empty, and the calls below still run, so the outputs are set
    // to null arrays and zero counts.
    if (file) {
        reader.read();
        std::fclose(file);
    }
    handOver(reader.landmarks, landmarks, nLandmarks);
    handOver(reader.normalLines, normalLines, nNormalLines);
    handOver(reader.landmarkLines, landmarkLines, nLandmarkLines);
    handOver(reader.twoLineSections, twoLineSections, nTwoLineSections);
    handOver(reader.pointNormalSections, pointNormalSections, nPointNormalSections);
    handOver(reader.bodySections, bodySections, nBodySections);
    // The result tells only whether the file could be opened; errors found while reading are
    // reported as messages and still give 1.
    return file ? 1 : 0;
}
