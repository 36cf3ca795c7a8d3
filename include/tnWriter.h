#pragma once
// The lowest layer of the description-language writer: numbers with unit suffixes, vectors,
// transforms and values as text that reads back to the same numbers. Each function writes its text
// at the start of the caller's buffer, ends it with a NUL and returns the characters written (NUL
// excluded); the caller provides the room. Numbers follow the scene's unit and decimal settings.
#include <cstddef>
#include <string>

class gList;
class tnFigure;
class tnDOF;
class tnSegment;
class tnSite;
class tnValue;

// A number that is not finite (NaN, an infinity, or one that overflows in its unit conversion)
// has no text that reads back: the writer refuses it with an error naming the object and field
// being written, and counts the refusal. While one of these lives it names what is written; they
// nest, the innermost naming.
class tnWritingObject {
public:
    tnWritingObject(const char* kind, const char* name);
    ~tnWritingObject();
    tnWritingObject(const tnWritingObject&) = delete;
    tnWritingObject& operator=(const tnWritingObject&) = delete;

private:
    const char* m_kind;
    const char* m_name;
};
class tnWritingField {
public:
    explicit tnWritingField(const char* field);
    ~tnWritingField();
    tnWritingField(const tnWritingField&) = delete;
    tnWritingField& operator=(const tnWritingField&) = delete;

private:
    const char* m_field;
};
// While one lives, references to the figure and its parts are written as a figure block reads
// them within whatever figure it is read into: a segment by its own name, a site by its segment's
// and its own ("a.s"), a joint by its own name, the figure itself as "figure". A figure file is
// read under the name its reference gives it. Objects outside the figure keep their full names.
class tnWritingWithinFigure {
public:
    explicit tnWritingWithinFigure(const tnFigure* figure);
    ~tnWritingWithinFigure();
    tnWritingWithinFigure(const tnWritingWithinFigure&) = delete;
    tnWritingWithinFigure& operator=(const tnWritingWithinFigure&) = delete;

private:
    const tnFigure* m_outer;
};
// A segment or site named as a reference to it is written: by its full name, or by its name within
// its figure while that figure is written from within. Empty for null.
std::string writtenPartName(const tnSegment* segment);
std::string writtenPartName(const tnSite* site);
// While one lives, texts are only looked at (to test whether they print as zero): refusals are
// neither reported nor counted.
class tnWritingQuietly {
public:
    tnWritingQuietly();
    ~tnWritingQuietly();
    tnWritingQuietly(const tnWritingQuietly&) = delete;
    tnWritingQuietly& operator=(const tnWritingQuietly&) = delete;
};
// The values refused since the program started: a file writer that sees the count grow while it
// builds its text writes no file.
unsigned long tnWriteRefusals();
// Counts a value that a writer elsewhere refused and reported itself.
void tnCountWriteRefusal();
// Whether a number's text reads back as zero ("0.00cm" does, "0.01" and "nan" do not): what is
// written only when not zero is tested as it is printed, so that writing what was read writes
// the same.
bool printsZero(const char* text);

// Four blanks per level (empty above 10); returns 1, not a length.
int setindent(char* buffer, int level);

// unit: a row of unitvalues, or -1 for a plain number. Row 8 ("deg") converts radians to degrees;
// other rows divide by the row's factor. Whole numbers get no decimals.
int sprintfloat(char* buffer, float value, int unit);
// The text in double quotes as the lexer reads it back ("\"" for a quote; see sprintvalue).
int sprintquoted(char* buffer, const char* text);
// "%.*f" without the sign of a value that rounds to zero ("0.00", never "-0.00").
int sprintfixed(char* buffer, float value, int decimals);
// The shortest fixed-point text, trailing zeros trimmed, that reads back as the same float (a value
// that is not finite is refused and written as 0).
int sprinttrimmed(char* buffer, float value);
// sprintfixed where that reads back as the same float, else sprinttrimmed.
int sprintexactly(char* buffer, float value, int decimals);
// sprintfloat without a unit where that reads back as the same float, else sprinttrimmed.
int sprintfloatexactly(char* buffer, float value);
int sprintdistance(char* buffer, float centimetres);
int sprintangle(char* buffer, float radians);
int sprintmass(char* buffer, float grams);

// "<indent><name> = (x,y,z);\n" without units.
int sprintvec3(char* buffer, const char* name, const float* v, const char* indent);
// "(" the n values ")" by sprintfloat with unit; partial: "$" where supplied[i] is 0.
int sprintvector(char* buffer, const float* values, int n, int unit);
int sprintpartialvector(char* buffer, const float* values, const int* supplied, int n, int unit);

int sprinttranslation(char* buffer, const float* t);
int sprintxyz(char* buffer, const float m[4][4]);
int sprintquat(char* buffer, const float m[4][4]);
// The translation alone, or rotation " * " translation.
int sprinttransform(char* buffer, const float m[4][4]);
int sprintscale(char* buffer, const float* s);
// A transform that may carry a scale: [scale " * "] [rotation " * "] translation.
int sprintscaledtransform(char* buffer, const float m[4][4]);

// A distance for kind 't', an angle for 'r', nothing otherwise.
int sprintdofvalue(char* buffer, char kind, float value);
// "x", "-x", "y", "-y", "z", "-z" by the first non-zero component; "?" for the zero vector and one
// that is not finite.
const char* axisname(const float* axis);

// Any value; null prints "(nil)". Operators get parentheses where the reader would group them
// otherwise, strings are quoted as the lexer reads them back, and a reference to a deleted object
// is reported and prints "(undefined)".
int sprintvalue(char* buffer, tnValue* value);
// As sprintvalue into a buffer of size bytes, cut to fit and always terminated when size > 0;
// returns the length of the whole text, as snprintf does.
int snprintvalue(char* buffer, size_t size, tnValue* value);
// "(" the values of a chain ")".
int sprintvaluelist(char* buffer, tnValue* first);
// The value and a newline on standard output; returns 1.
int printvalue(tnValue* value);

// DOF chains, given by their first record (null writes an empty chain).
// "R(z) * T(x) * ...", one factor per DOF in chain order.
int sprintdofaxis(char* buffer, tnDOF* dof);
// "(" one item per DOF ")": the value, lower and upper limit as a distance or angle by kind; the
// rest value and tolerance as angles whatever the kind; stiffness and damping with two decimals
// where those read back as the value, else as sprinttrimmed.
int sprintdisplacement(char* buffer, tnDOF* dof);
// The values as a joint outside any group reads them back: one beyond its limits in force as the
// nearest limit.
int sprintdisplacementasread(char* buffer, tnDOF* dof);
int sprintllimit(char* buffer, tnDOF* dof);
int sprintulimit(char* buffer, tnDOF* dof);
int sprintrest(char* buffer, tnDOF* dof);
int sprinttolerance(char* buffer, tnDOF* dof);
int sprintstiff(char* buffer, tnDOF* dof);
int sprintdamp(char* buffer, tnDOF* dof);
// The DOF lines of a joint block at that indentation level: "type", then "llimit" and "ulimit",
// "rest", "tolerance" and, when asked, "displacement", each only when not all printed as zero. As the joint
// block reads them: rest values as distances or angles by kind, tolerances as plain numbers, and
// the displacement as a joint outside any group reads it (sprintdisplacementasread).
int sprintdoffields(char* buffer, tnDOF* dof, long withDisplacement, int level);
// The "rest" and "tolerance" lines of sprintdoffields alone, each starting with lead instead of an
// indentation ("    joint knee->" makes them statements on a joint); always writes them also when
// all zero.
int sprintrestlines(char* buffer, tnDOF* dof, const char* lead, int always = 0);

// Copies the name of a list's object into out, which holds size bytes; a longer name is cut.
typedef void (*tnListNameFunction)(char* out, size_t size, void* object);
// The names of the list's objects in list order, each followed by a blank; "(empty)" for the empty
// (null) list. A name that would take the text past width - 5 characters is replaced by "..." and
// ends the list. Names are cut to 79 characters.
int sprintlist(char* buffer, gList* list, tnListNameFunction name, int width);
// sprintlist with the plain names of figures and the full names of segments, sites and joints.
int sprintfigurelist(char* buffer, gList* list, int width);
int sprintsegmentlist(char* buffer, gList* list, int width);
int sprintsitelist(char* buffer, gList* list, int width);
int sprintjointlist(char* buffer, gList* list, int width);
