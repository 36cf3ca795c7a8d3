/*
 * Keeps libraries of named hand poses: reads them from text files, writes them back, records a
 * pose from a human's hand and blends one onto a figure's hand. An entry is a flat list of 20 or
 * 25 joint angles in radians, and layout() alone decides which position belongs to which joint, so
 * recording and applying agree. A library enters the shared list when constructed and leaves it
 * when destroyed. The neutral pose is a pointer to the characters of a key in m_entries, so code
 * that removes or replaces entries has to reset it.
 */
#include "tnHandShape.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "NamedType.h"
#include "gList.h"
#include "tnAngleUnits.h"
#include "tnArguments.h"
#include "tnFigureImp.h"
#include "tnFileNames.h"
#include "tnFindfile.h"
#include "tnHuman.h"
#include "tnJoint.h"
#include "tnMessages.h"
#include "tnShoulderComplex.h"
#include "tnTextFile.h"
#include "tnValue.h"

gList* tnHandShape::libraries = nullptr;
const char* tnHandShape::defaultFileName = "handshapes.data";
const char* tnHandShape::v6DefaultFileName = "handshapes_v60.data";

namespace {

constexpr float kRadToDeg = 57.29578049f;
// The widest joint in layout(), a finger's first in the 25-value form, fills three. applyToFig
// sizes slotValues by this, so a larger count in layout() would overrun it.
constexpr int kSlots = 3;  // DOF slots per joint

bool isVersion6(float version) { return version >= 6.0f; }

// Whitespace-separated tokens of a file, of any length. A NUL byte separates too: names are written
// back as C strings.
class Tokens {
public:
    explicit Tokens(FILE* file) : m_file(file) {}
    // The separator that ends a token is consumed with it. End of file inside a token still yields
    // that token; end of file before one returns false and leaves the argument as it was.
    bool next(std::string& token)
    {
        if (m_pushed) {
            m_pushed = false;
            token = m_last;
            return true;
        }
        int c;
        while ((c = std::fgetc(m_file)) != EOF && separates(c))
            ;
        if (c == EOF)
            return false;
        token.clear();
        for (; c != EOF && !separates(c); c = std::fgetc(m_file))
            token.push_back(static_cast<char>(c));
        m_last = token;
        return true;
    }
    // One token deep: the following next() hands out m_last again instead of reading the file.
    void stepBack() { m_pushed = true; }

private:
    static bool separates(int c) { return c == '\0' || std::isspace(c); }

    FILE* m_file;
    std::string m_last;
    bool m_pushed = false;
};

// The whole token must be a number: "1.5" passes, "1.5x" and an empty token fail. A number too
// large passes as infinity, which read() refuses for joint values with its finite check.
bool parseFloat(const std::string& token, float& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtof(token.c_str(), &end);
    return end != token.c_str() && *end == '\0';
}

bool parseInt(const std::string& token, long& value)
{
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a leftover value would
    // make a good number fail the test below.
    errno = 0;
    value = std::strtol(token.c_str(), &end, 10);
    return end != token.c_str() && *end == '\0' && errno == 0;
}

// Returns 0 for a word that is not in angle_list, whose end is marked by a null name.
int angleUnit(const std::string& token)
{
    for (const NamedType* t = angle_list; t->name; ++t)
        if (token == t->name)
            return t->value;
    return 0;
}

// The file holds a name as one token; the reader would take "version=" before the first entry
// for the version line.
bool savableName(const char* name)
{
    if (!*name || std::strcmp(name, "version=") == 0)
        return false;
    // A blank would split the name on reading: "left fist" would come back as the entry "left",
    // with "fist" failing as its first joint value. The cast keeps bytes above 127 in the range
    // isspace accepts.
    for (const char* c = name; *c; ++c)
        if (std::isspace(static_cast<unsigned char>(*c)))
            return false;
    return true;
}

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

// The joints of one hand in layout order: thumb 0..2, thumb axis, then fingers 0..3 joints 0..2.
struct Hand {
    tnJoint* fingers[4][3] = {};
    tnJoint* thumb[4] = {};
    bool complete = false;
};

// Where each joint's DOF slots sit in an entry: first position and how many DOFs the layout fills.
struct Slot {
    tnJoint* joint;
    int first;
    int count;
};

// The positions run without a gap: the narrow form takes 4 for the thumb and 4 a finger, 20 in
// all; the wide form takes 5 and 5, 25 in all. For finger 2 the wide base is 5 + 5 * 2 = 15, so
// its joints start at 15, 18 and 19. A joint may be null, and callers must skip it.
std::vector<Slot> layout(const Hand& hand, bool wide)
{
    std::vector<Slot> slots = {{hand.thumb[0], 0, 2}, {hand.thumb[1], 2, 1}, {hand.thumb[2], 3, 1}};
    if (wide)
        slots.push_back({hand.thumb[3], 4, 1});
    for (int f = 0; f < 4; ++f) {
        const int base = wide ? 5 + 5 * f : 4 + 4 * f;
        const int first = wide ? 3 : 2;
        slots.push_back({hand.fingers[f][0], base, first});
        slots.push_back({hand.fingers[f][1], base + first, 1});
        slots.push_back({hand.fingers[f][2], base + first + 1, 1});
    }
    return slots;
}

void setClamped(tnJoint* joint, const float* slotValues)
{
    const int n = joint->getNDOFs();
    if (n <= 0)
        return;
    // Sized by the joint's own DOF count, which may exceed kSlots. DOFs without a slot value start
    // at 0 and are clamped too: with a lower limit of 0.1 they end at 0.1.
    std::vector<float> values(n, 0.0f), upper(n), lower(n);
    for (int d = 0; d < n && d < kSlots; ++d)
        values[d] = slotValues[d];
    joint->getUpperLimits(upper.data(), 0);
    joint->getLowerLimits(lower.data(), 0);
    for (int d = 0; d < n; ++d) {
        if (values[d] > upper[d])
            values[d] = upper[d];
        if (values[d] < lower[d])
            values[d] = lower[d];
    }
    joint->setAngles(values.data(), 0);
}

}  // namespace

tnHandShape::tnHandShape(const char* path)
{
    // A read that fails midway has already stored some entries, so they are dropped. The empty
    // file name is how load() learns of the failure.
    if (!read(path)) {
        m_entries.clear();
        m_fileName.clear();
    } else {
        m_fileName = path;
        pickNeutral();
    }
    gList::insert(&libraries, this);
}

tnHandShape::~tnHandShape()
{
    // The list is null once its last library has gone, and findNode must not be called through
    // null. The callback returns 0 for a match.
    if (libraries)
        if (gList* node = libraries->findNode(this, [](int* d, void* k) {
                return static_cast<void*>(d) == k ? 0 : 1;
            }))
            gList::deleteNode(&libraries, node, nullptr);
}

tnHandShape& tnHandShape::operator=(const tnHandShape& other)
{
    if (this == &other)
        return *this;
    m_entries = other.m_entries;
    m_fileName = other.m_fileName;
    m_valueCount = other.m_valueCount;
    // The old pointer led into the entries just replaced, and the other library's pointer leads
    // into its own keys. setNeutral looks the name up again so that m_neutral points into this
    // library.
    m_neutral = nullptr;
    if (other.m_neutral)
        setNeutral(other.m_neutral);
    return *this;
}

// Expects "count=", "measure=", an optional "version=" and then the entries, each a name followed
// by m_valueCount numbers. On failure it reports and returns false, leaving what it has stored for
// the constructor to clear.
bool tnHandShape::read(const char* path)
{
    char full[TN_PATH_MAX];
    std::unique_ptr<FILE, FileCloser> file(openfile(full, path));
    if (!file) {
        error("Could not open file: %s", path);
        return false;
    }
    Tokens tokens(file.get());
    std::string token;
    long count = 0;
    if (!tokens.next(token) || token.compare(0, 6, "count=") != 0) {
        error("File error: Missing count statement.\n");
        return false;
    }
    // Accepts both "count=12" and "count= 12": with nothing after the sign, the number is the next
    // token.
    std::string number = token.substr(6);
    if ((number.empty() && !tokens.next(number)) || !parseInt(number, count) || count < 0) {
        error("File error: Missing count statement.\n");
        return false;
    }
    if (!tokens.next(token) || token != "measure=") {
        error("File error: Missing measure statement.\n");
        return false;
    }
    if (!tokens.next(token)) {
        error("File error: Missing measure argument.\n");
        return false;
    }
    const int unit = angleUnit(token);
    if (unit != 1 && unit != 2) {
        error("File error: Invalid value in measure statment: %s\n", token.c_str());
        return false;
    }
    // Entries are kept in radians, so unit 2 is converted on reading: 90 becomes about 1.5708.
    // Unit 1 is taken as it stands.
    const float scale = unit == 2 ? kDegToRad : 1.0f;
    float version = 0;
    if (tokens.next(token)) {
        if (token == "version=") {
            // A word after "version=" that is not a number is put back and read as the first
            // entry's name.
            if (tokens.next(token) && !parseFloat(token, version))
                tokens.stepBack();
        } else {
            tokens.stepBack();
        }
    }
    m_valueCount = version == 6.0f ? 25 : 20;
    // Reads exactly the announced number of entries and ignores what follows them. A count of 0
    // gives an empty library, which is still a success.
    for (long e = 0; e < count; ++e) {
        std::string name;
        if (!tokens.next(name)) {
            error("File error: Incorrect count, no shape %ld\n", e);
            return false;
        }
        std::vector<float> values(m_valueCount);
        for (int k = 0; k < m_valueCount; ++k) {
            if (!tokens.next(token) || !parseFloat(token, values[k])) {
                error("File error: Missing joint value %d in shape %ld\n", k, e);
                return false;
            }
            values[k] *= scale;
            if (!std::isfinite(values[k])) {
                error("File error: joint value %d in shape %ld is not a finite number\n", k, e);
                return false;
            }
        }
        // A name that occurs twice keeps the values of its last occurrence.
        m_entries[name] = std::move(values);
    }
    return true;
}

void tnHandShape::pickNeutral()
{
    m_neutral = nullptr;
    // Tried in this order, and the first name present wins. If none is, m_neutral stays null and
    // applyToFig blends from the first entry instead.
    for (const char* name : {"rest", "Rest", "REST", "neutral"}) {
        auto it = m_entries.find(name);
        if (it != m_entries.end()) {
            m_neutral = it->first.c_str();
            return;
        }
    }
}

tnHandShape* tnHandShape::load(const char* path)
{
    if (!tnGiven(path, "tnHandShape::load", "path"))
        return nullptr;
    // The constructor registers the library even when reading fails; deleting it here also takes
    // it off the list.
    tnHandShape* library = new tnHandShape(path);
    if (!library->getFileName()) {
        delete library;
        return nullptr;
    }
    return library;
}

const char* tnHandShape::defaultFileFor(tnFigure* figure)
{
    if (!tnGiven(figure, "tnHandShape::defaultFileFor", "figure"))
        return nullptr;
    return isVersion6(figure->getHumanVersion()) ? v6DefaultFileName : defaultFileName;
}

tnHandShape* tnHandShape::loadDefault(tnFigure* figure)
{
    return tnGiven(figure, "tnHandShape::loadDefault", "figure") ? load(defaultFileFor(figure)) : nullptr;
}

// Unlike load(), this keeps a library whose file could not be read, so a new one can be filled
// with addEntry and written to the path with save().
tnHandShape* tnHandShape::create(const char* path, int version6)
{
    if (!tnGiven(path, "tnHandShape::create", "path"))
        return nullptr;
    tnHandShape* library = new tnHandShape(path);
    // The constructor clears the name after a failed read, so it is set again.
    library->m_fileName = path;
    if (version6)
        library->m_valueCount = 25;
    return library;
}

// Returns the first registered library whose file name SameFile matches, or null. The library
// still belongs to whoever created it.
tnHandShape* tnHandShape::findLibrary(const char* fileName)
{
    if (!fileName)
        return nullptr;
    for (tnHandShape* library : gList::snapshot<tnHandShape>(libraries))
        if (SameFile(library->getFileName(), fileName))
            return library;
    return nullptr;
}

int tnHandShape::getLibraryList(gList** list)
{
    if (!tnGiven(list, "tnHandShape::getLibraryList", "list") || !libraries)
        return 0;
    for (tnHandShape* library : gList::snapshot<tnHandShape>(libraries))
        gList::insert(list, library);
    return 1;
}

// The result points into the library's own storage and ends when deleteEntry removes the entry.
const std::vector<float>* tnHandShape::getEntry(const char* name) const
{
    if (!name)
        return nullptr;
    auto it = m_entries.find(name);
    return it == m_entries.end() ? nullptr : &it->second;
}

int tnHandShape::getEntryList(gList** list)
{
    if (!tnGiven(list, "tnHandShape::getEntryList", "list") || m_entries.empty())
        return 0;
    // The list receives pointers to the keys' own characters: the library owns them, and they must
    // be neither changed nor freed.
    for (auto& entry : m_entries)
        gList::insert(list, const_cast<char*>(entry.first.c_str()));
    return 1;
}

gList* tnHandShape::getEntryList()
{
    gList* list = nullptr;
    for (auto& entry : m_entries)
        gList::append(&list, const_cast<char*>(entry.first.c_str()));
    return list;
}

// Builds the whole text before touching the file. Values are written in radians whatever unit they
// were read in, and a null path means the library's own file.
int tnHandShape::save(const char* path)
{
    const char* target = path ? path : getFileName();
    if (!target)
        return 0;
    const std::string expanded = expandedtilde(target);
    std::string text = "count= " + std::to_string(getNumEntries()) + "\nmeasure= rad\n";
    // read() expects 20 values an entry unless this line is present, so a 25-value library has to
    // write it.
    if (m_valueCount == 25)
        text += "version= 6.0\n";
    for (auto& entry : m_entries) {
        text += entry.first + " ";
        for (float v : entry.second) {
            char number[64];
            std::snprintf(number, sizeof number, "%8.4f ", static_cast<double>(v));
            text += number;
        }
        text += "\n";
    }
    return WriteTextFile(expanded.c_str(), text,
                         [&](const char*) { error("Could not open file %s for writing.", target); });
}

int tnHandShape::deleteEntry(const char* name)
{
    auto it = tnGiven(name, "tnHandShape::deleteEntry", "name") ? m_entries.find(name) : m_entries.end();
    if (it == m_entries.end())
        return 0;
    // Comparing addresses is enough, since m_neutral points at the key itself. It must be cleared
    // before the erase frees those characters.
    if (m_neutral == it->first.c_str())
        m_neutral = nullptr;
    m_entries.erase(it);
    return 1;
}

// An unknown name leaves the present neutral pose in place, and the call still returns 1.
int tnHandShape::setNeutral(const char* name)
{
    if (!tnGiven(name, "tnHandShape::setNeutral", "name"))
        return 0;
    auto it = m_entries.find(name);
    if (it != m_entries.end())
        m_neutral = it->first.c_str();
    return 1;
}

int tnHandShape::addEntry(tnHuman* human, int side, const char* name)
{
    if (!tnGiven(name, "tnHandShape::addEntry", "name"))
        return 0;
    if (!savableName(name)) {
        error("hand shape \"%s\" not added: a name must be one word without blanks, not \"version=\"\n",
              name);
        return 0;
    }
    // An entry of the same name is replaced. If it was the neutral one, m_neutral is cleared here
    // and the new entry takes that role at the end.
    deleteEntry(name);
    if (!tnGiven(human, "tnHandShape::addEntry", "human") || !tnInRange(side, 2, "tnHandShape::addEntry", "side"))
        return 0;
    Hand hand;
    for (int j = 0; j < 4; ++j)
        hand.thumb[j] = human->getThumbJoint(side, j);
    for (int f = 0; f < 4; ++f)
        for (int j = 0; j < 3; ++j)
            hand.fingers[f][j] = human->getFingerJoint(side, f, j);
    // Each joint's values go to the slots that applying reads, so an entry always reapplies.
    std::vector<float> values(m_valueCount, 0.0f);
    for (const Slot& slot : layout(hand, m_valueCount == 25)) {
        if (!slot.joint)
            continue;
        const int n = slot.joint->getNDOFs();
        // getAngles fills one value for each DOF of the joint, which may be more than the layout
        // stores; the loop below copies just those that have a slot.
        std::vector<float> angles(n > 0 ? n : 1, 0.0f);
        slot.joint->getAngles(angles.data(), 0);
        for (int d = 0; d < n && d < slot.count; ++d)
            values[slot.first + d] = angles[d];
    }
    auto inserted = m_entries.emplace(name, std::move(values)).first;
    if (!m_neutral)
        m_neutral = inserted->first.c_str();
    return 1;
}

int tnHandShape::apply(tnHuman* human, int side, const char* name, float percent)
{
    // Applying reports nothing it cannot apply.
    return human ? applyToFig(human->getFigure(), side, name, percent) : 0;
}

int tnHandShape::applyToFig(tnFigure* figure, int side, const char* name, float percent)
{
    if (!tnGiven(figure, "tnHandShape::applyToFig", "figure") ||
        !tnInRange(side, 2, "tnHandShape::applyToFig", "side"))
        return 0;
    const bool wide = isVersion6(figure->getHumanVersion());
    // layout() for a version 6 figure reaches position 24, so a 20-value library would be read
    // past its end.
    if (wide != (m_valueCount == 25)) {
        error("ERROR: handshape mismatch between human and data versions");
        return 0;
    }
    // A figure without a human is taken as a standalone hand, which must name its side in a string
    // property. A differing side argument is reported but does not stop the call.
    if (!figure->getHuman()) {
        tnValue property;
        if (!figure->getProperty("side", &property) || property.kind != tnValue::V_STRING)
            return 0;
        const std::string handSide = property.text;
        if (handSide != "left" && handSide != "right")
            return 0;
        if ((handSide == "right") != (side == 1))
            error("ERROR: side mismatch when applying posture to standalone hand");
    }
    if (!std::isfinite(percent)) {
        error("ERROR: handshape %s: a percent that is not finite is refused\n", name ? name : "");
        return 0;
    }
    const std::vector<float>* target = getEntry(name);
    if (!(percent >= 0.0f && percent <= 100.0f) || !target)
        return 0;
    // With no neutral chosen, the first entry serves. There is one, because the target was found
    // above.
    const std::vector<float>& neutral =
        m_neutral ? m_entries.at(m_neutral) : m_entries.begin()->second;
    std::vector<float> values(m_valueCount);
    // Linear blend: 0 gives the neutral pose and 100 the target. With neutral 0.2, target 1.0 and
    // percent 50, the value is 0.2 + 0.5 * 0.8 = 0.6.
    for (int k = 0; k < m_valueCount; ++k)
        values[k] = neutral[k] + (percent / 100.0f) * ((*target)[k] - neutral[k]);

    Hand hand;
    hand.complete =
        GetFingerJoints(static_cast<tnFigureImp*>(figure), hand.fingers, hand.thumb, side) != 0;
    if (!hand.complete)
        return 1;
    for (const Slot& slot : layout(hand, wide)) {
        if (!slot.joint)
            continue;
        float slotValues[kSlots] = {0, 0, 0};
        for (int d = 0; d < slot.count; ++d)
            slotValues[d] = values[slot.first + d];
        setClamped(slot.joint, slotValues);
    }
    return 1;
}

// Sets the thumb axis joint from the first two angles of the thumb's first joint. Needs a version
// 6 figure with both joints present, otherwise returns 0 and moves nothing.
int tnHandShape::estimateThumbAxis(tnFigure* figure, int side)
{
    if (!tnGiven(figure, "tnHandShape::estimateThumbAxis", "figure") ||
        !tnInRange(side, 2, "tnHandShape::estimateThumbAxis", "side") || !isVersion6(figure->getHumanVersion()))
        return 0;
    Hand hand;
    if (!GetFingerJoints(static_cast<tnFigureImp*>(figure), hand.fingers, hand.thumb, side) ||
        !hand.thumb[0] || !hand.thumb[3])
        return 0;
    const int n = hand.thumb[0]->getNDOFs();
    // At least two elements, because angles[1] is read below even when the joint has one DOF; it
    // then counts as 0.
    std::vector<float> angles(n > 2 ? n : 2, 0.0f);
    if (n <= 0 || hand.thumb[0]->getAngles(angles.data(), 0) <= 0)
        return 0;
    const float a0 = angles[0] * kRadToDeg, a1 = angles[1] * kRadToDeg;
    // The fit works in degrees and the result is turned back to radians. For 20 and 10 degrees it
    // gives 2.76 - 6.78 + 10.683 = 6.663 degrees, about 0.116 radians.
    const float axis = (0.138f * a0 - 0.678f * a1 + 10.683f) * kDegToRad;
    std::vector<float> values(hand.thumb[3]->getNDOFs() > 0 ? hand.thumb[3]->getNDOFs() : 1, 0.0f);
    values[0] = axis;
    return hand.thumb[3]->setAngles(values.data(), 0);
}
