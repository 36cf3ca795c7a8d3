/*
 * Finds, opens and reads rig text files, and parses their angle-bracketed records into integers,
 * floats, vectors and quoted strings. openRigFile yields the stream, readRigLine takes lines from
 * it with their endings reduced to a bare newline, isSkippedLine and isRecord sort the lines, and
 * the parsers pull the values out. The functions keep no state between calls. The parsers that
 * return bool write their outputs only once the whole record has been read, so a caller's defaults
 * survive a bad line. Integers too large for an int are clamped, not wrapped.
 */
#include "tnRigText.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tnArguments.h"
#include "tnFindfile.h"
#include "tnMeshGeometry.h"
#include "tnMessages.h"

#include "tnFindfile.h"
#include "tnMessages.h"

// Returns the next line, newline included, or a piece of at most maxChars characters when the line
// is longer; the next call goes on where the piece stopped. False means that nothing was read, at
// the end of the file or with maxChars at zero or below.
bool readRigLine(FILE* file, std::string& line, int maxChars)
{
    line.clear();
    if (!tnGiven(file, "readRigLine", "file"))
        return false;
    // Mesh files run to millions of lines: the stream is locked once per line, not per character,
    // and the characters go into the line a chunk at a time.
    char chunk[256];
    size_t held = 0;
    int count = 0, c = 0;
    flockfile(file);
    while (count < maxChars && (c = getc_unlocked(file)) != EOF) {
        chunk[held++] = static_cast<char>(c);
        count++;
        if (c == '\n')
            break;
        if (held == sizeof chunk) {
            line.append(chunk, held);
            held = 0;
        }
    }
    // Holds whatever the last full chunk left over, including a newline that was itself the 256th
    // character, since the loop breaks before flushing it.
    line.append(chunk, held);
    // A piece that stops between '\r' and '\n' takes the newline with it.
    if (!line.empty() && line.back() == '\r') {
        // This may take one character beyond maxChars, but the pair shrinks to a single newline
        // below; without it the next call would return a stray empty line.
        const int next = getc_unlocked(file);
        if (next == '\n')
            line += '\n';
        else if (next != EOF)
            std::ungetc(next, file);
    }
    funlockfile(file);
    if (line.empty())
        return false;
    // Files from other systems end their lines with "\r\n"; text mode keeps the '\r' here.
    const size_t n = line.size();
    if (n >= 2 && line[n - 1] == '\n' && line[n - 2] == '\r')
        line.erase(n - 2, 1);
    return true;
}

// Beside the configuration too: a rig written elsewhere with its configuration named relative to
// it then reads back from any folder.
FILE* openRigFile(const char* name, const char* kind, std::string& path, const char* configuration)
{
    if (!tnGiven(name, "openRigFile", "file name"))
        return nullptr;
    char found[TN_PATH_MAX];
    if (!findfile(found, name, configuration && *configuration ? configuration : nullptr)) {
        error("ERROR: can't find %s file %s, path: %s\n", kind, name, name);
        return nullptr;
    }
    // The path is set once the file is found, even if opening it then fails. On success the caller
    // owns the stream.
    path = found;
    FILE* file = tnOpenFile(found, "r");
    if (file == nullptr)
        error("ERROR: can't open %s file \"%s\"\n", kind, found);
    return file;
}

std::string unterminated(const std::string& line)
{
    const size_t end = line.find_first_of("\r\n");
    return end == std::string::npos ? line : line.substr(0, end);
}

// A line holding blanks before its newline is not skipped. The test for a bare newline works for
// "\r\n" files because readRigLine has removed the '\r'.
bool isSkippedLine(const std::string& line) { return line.empty() || line[0] == '#' || line[0] == '\n'; }

// Matches by prefix after leading blanks: the word "bone" accepts "<bone id" and also "<bones>",
// so the longer of two such words has to be tested first.
bool isRecord(const char* line, const char* word)
{
    if (!line || !word)
        return false;
    while (*line == ' ' || *line == '\t')
        line++;
    return *line == '<' && std::strncmp(line + 1, word, std::strlen(word)) == 0;
}

// Text without a leading number gives 0, and 3000000000 gives INT_MAX.
int rigInt(const char* text)
{
    if (!text)
        return 0;
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// Takes the first n attribute values by position, whatever their names. For <v id="12" n="3"> and
// n = 2 it stores 12 and 3 and returns 2. Entries from the returned count onwards keep their old
// contents, and strings are cut to 255 characters plus the terminator.
int getAttributeValues(const char* line, int n, int* ints, char (*strings)[256])
{
    const char* p = line ? line : "";
    int found = 0;
    for (; found < n; found++) {
        const char* eq = std::strchr(p, '=');
        // An '=' that ends the line has no quote after it, and stepping two characters on would
        // leave the string.
        if (eq == nullptr || eq[1] == '\0')
            break;
        const char* start = eq + 2;
        const char* end = std::strchr(start, '"');
        if (end == nullptr)
            end = start + std::strcspn(start, "\r\n");
        const std::string value(start, end);
        if (ints)
            ints[found] = rigInt(value.c_str());
        if (strings) {
            const size_t len = value.size() < 255 ? value.size() : 255;
            std::memcpy(strings[found], value.data(), len);
            strings[found][len] = '\0';
        }
        // Going on behind the closing quote keeps an '=' inside a value from being taken for the
        // next attribute.
        p = *end ? end + 1 : end;
    }
    return found;
}

namespace {

// The text between the first '>' and the next '<' (to the end without one); false without '>'.
bool taggedText(const char* line, std::string& text)
{
    const char* open = line ? std::strchr(line, '>') : nullptr;
    if (open == nullptr)
        return false;
    const char* close = std::strchr(open + 1, '<');
    text.assign(open + 1, close ? close : open + 1 + std::strlen(open + 1));
    return true;
}

// Up to count integers read from text; how many were read.
int readInts(const char* text, int* values, int count)
{
    int read = 0;
    char* end = nullptr;
    for (; read < count; read++) {
        errno = 0;
        const long value = std::strtol(text, &end, 10);
        // strtol leaves end at the start when it finds no number, so "12 7 x" stops here with two
        // values read.
        if (end == text)
            break;
        values[read] = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
        text = end;
    }
    return read;
}

// One number at the front of text; false when there is none.
bool readFloat(const char*& text, float& value)
{
    char* end = nullptr;
    const float v = std::strtof(text, &end);
    if (end == text)
        return false;
    value = v;
    text = end;
    return true;
}

}  // namespace

// tagLength counts the tag's name without its brackets. The first number must touch the '>', since
// it is cut out of the first blank-separated token; the other two are read from behind that token.
bool parseTaggedVector(const char* line, int tagLength, float& x, float& y, float& z)
{
    if (!line || (tagLength != 3 && tagLength != 4))
        return false;
    const char* token = line + std::strspn(line, " \t");
    const size_t tokenLength = std::strcspn(token, " \t\r\n");
    const char* open = static_cast<const char*>(std::memchr(token, '>', tokenLength));
    // For "<pos>1.5 2 3" the token "<pos>1.5" has 8 characters, and 8 - 3 - 2 leaves the 3 of
    // "1.5".
    const long count = static_cast<long>(tokenLength) - tagLength - 2;
    if (open == nullptr || count <= 0)
        return false;
    // The count never reaches past the token, whatever the tag's real length.
    const size_t available = static_cast<size_t>(token + tokenLength - (open + 1));
    const std::string first(open + 1, std::min(available, static_cast<size_t>(count)));
    const char* p = first.c_str();
    float vx = 0, vy = 0, vz = 0;
    if (!readFloat(p, vx))
        return false;
    const char* rest = token + tokenLength;
    if (!readFloat(rest, vy) || !readFloat(rest, vz))
        return false;
    // A NaN or an infinity would spread through every transform of the vertex or landmark.
    if (!std::isfinite(vx) || !std::isfinite(vy) || !std::isfinite(vz))
        return false;
    x = vx;
    y = vy;
    z = vz;
    return true;
}

// Insists on all three integers, reading into a local array so that a short record leaves values
// alone.
bool parseTaggedInts(const char* line, int values[3])
{
    int read[3];
    if (!tnGiven(values, "parseTaggedInts", "values") || readTaggedInts(line, read) != 3)
        return false;
    std::memcpy(values, read, sizeof read);
    return true;
}

// Accepts fewer than three: the missing ones are 0 and the return value tells how many were read.
int readTaggedInts(const char* line, int values[3])
{
    if (!tnGiven(values, "readTaggedInts", "values"))
        return 0;
    values[0] = values[1] = values[2] = 0;
    std::string text;
    return taggedText(line, text) ? readInts(text.c_str(), values, 3) : 0;
}

bool parseTaggedFloat(const char* line, float& value)
{
    std::string text;
    if (!taggedText(line, text))
        return false;
    const char* p = text.c_str();
    return readFloat(p, value);
}

// Expects three indices between the first pair of quotes with exactly one space between them, as
// in "12 7 3"; a further space makes the record fail.
bool parseFaceRecord(const char* line, int& a, int& b, int& c)
{
    const char* p = line ? std::strchr(line, '"') : nullptr;
    if (p == nullptr)
        return false;
    p++;
    std::string parts[3];
    for (int k = 0; k < 2; k++) {
        for (; *p != ' '; p++) {
            if (*p == '"' || *p == '\0' || *p == '\n')
                return false;
            parts[k] += *p;
        }
        p++;
    }
    for (; *p != '"'; p++) {
        if (*p == ' ' || *p == '\0' || *p == '\n')
            return false;
        // Ten characters hold 2147483647; further ones are passed over up to the closing quote.
        if (parts[2].size() < 10)
            parts[2] += *p;
    }
    a = rigInt(parts[0].c_str());
    b = rigInt(parts[1].c_str());
    c = rigInt(parts[2].c_str());
    return true;
}

// Reads the first quoted attribute as the bone and the text up to the next '<' as the weight: <w
// bone="5">0.75</w> gives 5 and 0.75.
bool parseInfluence(const char* line, int& bone, float& weight)
{
    const char* open = line ? std::strstr(line, "=\"") : nullptr;
    if (open == nullptr)
        return false;
    const char* close = std::strchr(open + 2, '"');
    // The character after the quote is skipped as the '>', so it must exist for close + 2 to stay
    // within the string.
    if (close == nullptr || close[1] == '\0')
        return false;
    const std::string boneText(open + 2, close);
    const char* end = std::strchr(close + 2, '<');
    if (end == nullptr)
        return false;
    const std::string weightText(close + 2, end);
    const char* p = weightText.c_str();
    float w = 0;
    if (!readFloat(p, w))
        return false;
    bone = rigInt(boneText.c_str());
    weight = w;
    return true;
}

// Rejects NaN, infinities and magnitudes above a million; negative values pass.
bool usableRigFraction(float value) { return std::isfinite(value) && std::fabs(value) <= 1e6f; }

namespace {

// The blank-separated pieces of a line after its first token.
std::vector<std::string> piecesAfterFirstToken(const char* line)
{
    static const char* const blanks = " \t\r\n";
    std::vector<std::string> pieces;
    if (!line)
        return pieces;
    const char* p = line + std::strspn(line, blanks);
    // Steps over the record's own tag. Pieces break at blanks even inside quotes, so name="a b"
    // yields only "a" through quoted.
    p += std::strcspn(p, blanks);
    while (*(p += std::strspn(p, blanks))) {
        const size_t length = std::strcspn(p, blanks);
        pieces.emplace_back(p, length);
        p += length;
    }
    return pieces;
}

// The text between a piece's first two quotes (to its end without a second, empty without one).
std::string quoted(const std::string& piece)
{
    const size_t open = piece.find('"');
    if (open == std::string::npos)
        return "";
    const size_t close = piece.find('"', open + 1);
    return piece.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

}  // namespace

// Stores for each key the value of the first piece with exactly that name; a key that isn't on the
// line leaves its entry in values unchanged.
void getKeyedValues(const char* line, int n, const char* const* keys, std::string* values)
{
    if (n > 0 && (!tnGiven(keys, "getKeyedValues", "keys") ||
                  !tnGiven(values, "getKeyedValues", "values")))
        return;
    const std::vector<std::string> pieces = piecesAfterFirstToken(line);
    for (int k = 0; k < n; k++) {
        if (!tnGiven(keys[k], "getKeyedValues", "key"))
            continue;
        for (const std::string& piece : pieces) {
            if (piece.find('=') == std::string::npos)
                continue;
            // Comparing up to the '=' makes the match exact: "name" does not accept names="x".
            if (piece.compare(0, piece.find_first_of("=\""), keys[k]) == 0) {
                values[k] = quoted(piece);
                break;
            }
        }
    }
}

// Matches by prefix, unlike getKeyedValues, and appends the value of every matching piece, so
// value should be empty beforehand unless it is meant to grow.
int getNamedValue(const char* line, const char* name, std::string& value)
{
    if (!name)
        return 0;
    int collected = 0;
    for (const std::string& piece : piecesAfterFirstToken(line)) {
        if (piece.compare(0, std::strlen(name), name) == 0) {
            value += quoted(piece);
            collected = 1;
        }
    }
    return collected;
}

// A count outside 0 to 32767 becomes 0 rather than the nearest limit: 40000 gives 0.
short rigCount(int value) { return value < 0 || value > 32767 ? 0 : static_cast<short>(value); }

// The given text need only begin the name: "arm" matches "arm_left", and an empty text matches
// every name that isn't null.
bool rigNameMatches(const char* name, const char* given)
{
    return name != nullptr && given != nullptr && std::strncmp(name, given, std::strlen(given)) == 0;
}

// The first match in array order wins, so among names sharing a beginning the order of the meshes
// decides.
tnMeshGeometry* findMeshByName(const char* name, tnMeshGeometry** meshes, int count)
{
    for (int i = 0; meshes && i < count; i++)
        if (meshes[i] && rigNameMatches(meshes[i]->getName(), name))
            return meshes[i];
    return nullptr;
}

// Slashes in the name become underscores so that it stays one file in the directory: "out" and
// "body/arm" give "out/body_arm.pss".
std::string rigPsurfPath(const char* directory, const char* name)
{
    std::string file = name ? name : "";
    for (char& c : file)
        if (c == '/' || c == '\\')
            c = '_';
    return std::string(directory ? directory : ".") + "/" + file + ".pss";
}
