#pragma once
// The line-level reading shared by the smooth-skin rig files: lines read in bounded pieces with
// their line ends normalised, the record test, and the parsers of positional, tagged, face and
// influence values of the Cal3D XML layouts read one element per line. A null line reads as one
// without the value sought; a null file, name or place to write into is refused with an error.
// Numbers are taken as the text gives them, not finite ones included: their users test them.
#include <cstdio>
#include <string>

class tnMeshGeometry;

// Longest piece read as one line, unless a reader reads less.
constexpr int TN_RIG_LINE_MAX = 8095;

// The next line of at most maxChars characters (a longer one comes in pieces, each a line), with
// a '\r' before its newline dropped and the newline kept. False at the end of the file.
bool readRigLine(FILE* file, std::string& line, int maxChars = TN_RIG_LINE_MAX);
// The rig file found by name (in the current folder, then beside the configuration file when one
// is given, then in the installed data folders) and opened, with the path found; null after
// reporting "ERROR: can't find <kind> file ..." or "ERROR: can't open <kind> file ...".
FILE* openRigFile(const char* name, const char* kind, std::string& path, const char* configuration = nullptr);
// The line without its line end, as messages quote it.
std::string unterminated(const std::string& line);
// A comment ('#' first) or an empty line, which scanning readers pass over.
bool isSkippedLine(const std::string& line);
// Whether the first token begins with '<' followed by word (a prefix test; blanks may lead).
bool isRecord(const char* line, const char* word);
// Text to int as atoi reads it, clamped to the int range.
int rigInt(const char* text);
// A count of the rig's 16-bit fields: values outside 0..32767 count as 0.
short rigCount(int value);

// The first n values by position: after each '=' and the quote after it, up to the next '"'.
// Into ints (when given) and strings of at most 255 characters (when given); values not found
// keep what they held. Answers how many were found.
int getAttributeValues(const char* line, int n, int* ints, char (*strings)[256]);
// The three numbers of a POS (tagLength 3) or NORM (4) element; false when the line has none or
// one of them is not finite (then nothing is written).
bool parseTaggedVector(const char* line, int tagLength, float& x, float& y, float& z);
// Three integers between the first '>' and the next '<'; true when three were read.
bool parseTaggedInts(const char* line, int values[3]);
// As parseTaggedInts, but always writes: the integers read in front, 0 for the rest. Answers how
// many were read.
int readTaggedInts(const char* line, int values[3]);
// One number between the first '>' and the next '<'; true when one was read.
bool parseTaggedFloat(const char* line, float& value);
// The three vertex indices of a face element's quoted attribute; false when they cannot be read.
bool parseFaceRecord(const char* line, int& a, int& b, int& c);
// The bone index (the quoted attribute) and weight (between '>' and '<') of an influence element;
// false when either is missing.
bool parseInfluence(const char* line, int& bone, float& weight);
// Whether a weight or other fraction a rig file gives (an influence weight, a twist bone's share or
// place along its link) may enter a blend: a finite number within +-1e6. Beyond that the blend
// overflows to inf or NaN; real fractions lie far inside.
bool usableRigFraction(float value);

// Keyed values: past the line's first token, the blank-separated pieces holding '='; for each key
// in order the first piece whose text before its first '=' or '"' is the key gives the text
// between its first two quotes. A key missing from the line leaves its value as it was.
void getKeyedValues(const char* line, int n, const char* const* keys, std::string* values);
// Named value: past the first token, the text between the first two quotes of every piece that
// begins with name, appended to value. 0 when nothing was collected, else 1.
int getNamedValue(const char* line, const char* name, std::string& value);
// Whether a name matches the given text by the rig files' prefix rule: its first characters are
// the text (an empty text matches every name, a null name none).
bool rigNameMatches(const char* name, const char* given);
// The first of count meshes (null entries passed over) whose name begins with name; null if none.
tnMeshGeometry* findMeshByName(const char* name, tnMeshGeometry** meshes, int count);
// "<directory>/<name>.pss" for a mesh written out; a rig name's folder separators become '_' so
// that the file stays in the directory (a null directory is the current one).
std::string rigPsurfPath(const char* directory, const char* name);
