#include "tnWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "DofPhys.h"
#include "tnAngleUnits.h"
#include "tnNameText.h"
#include "Unit.h"
#include "gList.h"
#include "gMatrix.h"
#include "tnArguments.h"
#include "tnBlockWriters.h"
#include "tnConstraint.h"
#include "tnFinite.h"
#include "tnFigure.h"
#include "tnJoint.h"
#include "tnMaterial.h"
#include "tnMaterialImp.h"
#include "language/tnMaterialAliases.h"
#include "tnJointFunctions.h"
#include "tnMatrix.h"
#include "tnMessages.h"
#include "tnRotation.h"
#include "tnScene.h"
#include "tnSegment.h"
#include "tnSite.h"
#include "tnValue.h"

namespace {

constexpr int CM_ROW = 1;
constexpr int DEG_ROW = 8;
constexpr int GRAM_ROW = 9;
constexpr int QUAT_ROW = 13;
constexpr float SCALE_TOLERANCE = 1e-4f;

// Collects text at the start of a buffer: unbounded (the caller provides the room), bounded (cut to
// fit and terminated, still counting the whole text) or, without a buffer, counting only.
class Sink {
public:
    explicit Sink(char* buffer) : buf_(buffer), cap_(0), bounded_(buffer == nullptr) { start(); }
    Sink(char* buffer, size_t size) : buf_(size ? buffer : nullptr), cap_(size), bounded_(true)
    {
        start();
    }

    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void put(const char* text) { put(text ? text : "", text ? std::strlen(text) : 0); }
    // As printf("%.*s") would, without reading a format.
    void put(const char* text, size_t length);
    int length() const { return static_cast<int>(len_); }
    // False while only counting, so that a text measured first and then written reports once.
    bool writes() const { return buf_ != nullptr; }

private:
    void start()
    {
        if (buf_)
            buf_[0] = '\0';
    }

    char* buf_;
    size_t cap_;
    size_t len_ = 0;
    bool bounded_;
};

void Sink::printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n;
    if (!bounded_)
        n = std::vsprintf(buf_ + len_, format, args);
    else if (buf_ && len_ < cap_)
        n = std::vsnprintf(buf_ + len_, cap_ - len_, format, args);
    else
        n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0)
        len_ += static_cast<size_t>(n);
}

void Sink::put(const char* text, size_t length)
{
    length = strnlen(text, length);
    if (!bounded_) {
        std::memcpy(buf_ + len_, text, length);
        buf_[len_ + length] = '\0';
    } else if (buf_ && len_ < cap_) {
        size_t shown = std::min(cap_ - len_ - 1, length);
        std::memcpy(buf_ + len_, text, shown);
        buf_[len_ + shown] = '\0';
    }
    len_ += length;
}

// printf's "%.*f" of x (the C locale's), without reading a format: the writer's hot path.
void fixedText(char* text, size_t size, int decimals, double x)
{
    if (decimals >= 0 && std::isfinite(x)) {
        std::to_chars_result end =
            std::to_chars(text, text + size - 1, x, std::chars_format::fixed, decimals);
        if (end.ec == std::errc()) {
            *end.ptr = '\0';
            return;
        }
    }
    std::snprintf(text, size, "%.*f", decimals, x);
}

// What is being written, for the message that refuses a number.
struct Writing {
    const char* kind = nullptr;
    const char* name = nullptr;
    const char* field = nullptr;
    int quiet = 0;
    const tnFigure* within = nullptr;  // see tnWritingWithinFigure
};

Writing& writing()
{
    static Writing now;
    return now;
}

unsigned long& refusals()
{
    static unsigned long count = 0;
    return count;
}

// A value without a text that reads back as it: reported once, when the text is written rather
// than measured, saying what the field is ("is not a finite number").
void refuse(Sink& out, const char* what)
{
    if (!out.writes() || writing().quiet > 0)
        return;
    ++refusals();
    const Writing& w = writing();
    const char* field = w.field ? w.field : "a value";
    if (w.kind)
        error("cannot write %s %s: %s %s\n", w.kind, w.name ? w.name : "", field, what);
    else
        error("cannot write %s: it %s\n", field, what);
}

void refuseNumber(Sink& out) { refuse(out, "is not a finite number"); }

// A value that holds nothing (a reference that named no object when it was read, say): its text
// "(undefined)" would read back as a variable of that name.
void refuseUndefined(Sink& out) { refuse(out, "holds an undefined value"); }

// A row that converts: inside the table and with a factor (the rotation notations have none).
bool convertingRow(int row) { return row >= 0 && row < NUNITS && unitvalues[row].factor != 0.0f; }

// A scene setting that names no converting row falls back to its initial row.
int settingRow(int row, int fallback) { return convertingRow(row) ? row : fallback; }

// Integral by truncation to an int; a value beyond the int range counts as not integral.
bool isWhole(float x)
{
    if (!(x >= -2147483648.0f && x < 2147483648.0f))
        return false;
    return static_cast<float>(static_cast<int>(x)) == x;
}

float toDegrees(float radians) { return static_cast<float>(radians * RADIANS_TO_DEGREES); }

// "%.*f" of x, then the suffix. A value that rounds to zero is written without its sign: "-0.00"
// would read back as a negated zero.
void putFixed(Sink& out, int decimals, double x, const char* suffix = "")
{
    if (!std::isfinite(x))
        refuseNumber(out);
    char text[512];
    fixedText(text, sizeof text, decimals, x);
    const char* shown = text;
    if (text[0] == '-' && std::strspn(text + 1, "0.") == std::strlen(text + 1))
        ++shown;
    out.put(shown);
    out.put(suffix);
}

// The shortest fixed-point text (trailing zeros trimmed) that reads back as the same float.
void putTrimmed(Sink& out, float x)
{
    if (!std::isfinite(x)) {
        refuseNumber(out);
        putFixed(out, 0, 0.0);
        return;
    }
    char text[512];
    for (int decimals = 0; decimals <= 60; ++decimals) {
        std::snprintf(text, sizeof text, "%.*f", decimals, static_cast<double>(x));
        if (std::strtof(text, nullptr) == x)
            break;
    }
    if (std::strchr(text, '.')) {
        size_t end = std::strlen(text);
        while (text[end - 1] == '0')
            text[--end] = '\0';
        if (text[end - 1] == '.')
            text[--end] = '\0';
    }
    const char* shown = std::strcmp(text, "-0") == 0 ? "0" : text;
    out.put(shown);
}

// A row outside the table or without a factor prints a plain number rather than dividing by 0.
void putFloat(Sink& out, float x, int row)
{
    bool withUnit = convertingRow(row);
    if (withUnit)
        x = row == DEG_ROW ? toDegrees(x) : x / unitvalues[row].factor;
    int decimals = isWhole(x) ? 0 : tnScene::units().distanceDecimals;
    putFixed(out, decimals, x, withUnit ? unitvalues[row].name : "");
}

void putDistance(Sink& out, float x)
{
    const Unit& unit = unitvalues[settingRow(tnScene::units().distanceUnit, CM_ROW)];
    putFixed(out, tnScene::units().distanceDecimals, x / unit.factor, unit.name);
}

// The fixed-point text of degrees, and the radians a DOF field reads from it (the lexer's float,
// converted in double).
std::string degreesText(int decimals, float degrees)
{
    char text[512];
    fixedText(text, sizeof text, decimals, static_cast<double>(degrees));
    return text;
}

float readRadians(const std::string& text)
{
    return static_cast<float>(std::strtof(text.c_str(), nullptr) * RADIANS_PER_DEGREE);
}

// Text for radians that reads back as them, found among the floats next to the plain conversion;
// empty when none does.
std::string exactDegrees(int decimals, float radians)
{
    const float nearest = toDegrees(radians);
    for (int step = 0; step <= 4; ++step) {
        for (float towards : {-INFINITY, INFINITY}) {
            float degrees = nearest;
            for (int i = 0; i < step; ++i)
                degrees = std::nextafter(degrees, towards);
            std::string text = degreesText(decimals, degrees);
            if (readRadians(text) == radians)
                return text;
        }
    }
    return std::string();
}

// The text that a read and a second write repeat. Beyond about a thousand degrees the float of
// degrees is coarser than the one of radians, so the plain conversion can come back as another
// text: then the text that reads back exactly is written, or, where no text does, the text of
// what the plain one reads back as.
float stableDegrees(int decimals, float radians)
{
    if (radians == 0.0f)  // zero reads back as itself, whatever its sign
        return toDegrees(radians);
    auto plain = [decimals](float r) { return degreesText(decimals, toDegrees(r)); };
    auto settled = [&](float r, std::string& text) {
        text = plain(r);
        if (plain(readRadians(text)) == text)
            return true;
        text = exactDegrees(decimals, r);
        return !text.empty();
    };
    std::string text;
    if (!settled(radians, text) && !settled(readRadians(plain(radians)), text))
        return toDegrees(radians);
    return std::strtof(text.c_str(), nullptr);
}

void putAngle(Sink& out, float x)
{
    int row = settingRow(tnScene::units().angleUnit, DEG_ROW);
    int decimals = tnScene::units().angleDecimals;
    if (row == DEG_ROW)
        x = std::isfinite(x) ? stableDegrees(decimals, x) : toDegrees(x);
    putFixed(out, decimals, x, unitvalues[row].name);
}

void putMass(Sink& out, float x)
{
    const Unit& unit = unitvalues[settingRow(tnScene::units().massUnit, GRAM_ROW)];
    putFixed(out, tnScene::units().massDecimals, x / unit.factor, unit.name);
}

// name "(" three items ")", each written by item.
template <typename Item>
void putTriple(Sink& out, const char* name, const float* v, Item item)
{
    out.printf("%s(", name);
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            out.put(",");
        item(out, v[i]);
    }
    out.put(")");
}

void putTranslation(Sink& out, const float* t) { putTriple(out, "trans", t, putDistance); }

void putScale(Sink& out, const float* s)
{
    putTriple(out, "scale", s, [](Sink& o, float x) { putFloat(o, x, -1); });
}

// The conversions to angles and quaternions turn a rotation entry that is not finite into finite
// numbers of no meaning: such a rotation is refused before.
void refuseUnlessFiniteRotation(Sink& out, const float m[4][4])
{
    for (int i = 0; i < 3; ++i)
        if (!allFinite(m[i], 3)) {
            refuseNumber(out);
            return;
        }
}

void putXYZ(Sink& out, const float m[4][4])
{
    refuseUnlessFiniteRotation(out, m);
    float angles[3];
    matrixtoxyz(&angles[0], &angles[1], &angles[2], m);
    putTriple(out, "xyz", angles, putAngle);
}

void putQuat(Sink& out, const float m[4][4])
{
    refuseUnlessFiniteRotation(out, m);
    float q[4];
    matrixtoq(q, m);
    unitize4(q);
    out.put("quat(");
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            out.put(",");
        putFixed(out, 4, q[i]);
    }
    out.put(")");
}

// Any notation but "quat" prints angles.
void putRotation(Sink& out, const float m[4][4])
{
    if (tnScene::units().rotationNotation == QUAT_ROW)
        putQuat(out, m);
    else
        putXYZ(out, m);
}

bool hasScale(const float m[4][4]);
void putScaledTransform(Sink& out, const float m[4][4]);

// A transform that scales is written with its scale: its angles alone would read back without it.
void putTransform(Sink& out, const float m[4][4])
{
    if (hasScale(m)) {
        putScaledTransform(out, m);
        return;
    }
    if (!isidrot(m)) {
        putRotation(out, m);
        out.put(" * ");
    }
    putTranslation(out, m[3]);
}

float rowLength(const float* row) { return std::sqrt(dotproduct(row, row)); }

// The scale of m's rows, signed by the rotation-free remainder when the rows are no right-handed
// rotation.
void scaleOf(const float m[4][4], float s[3])
{
    for (int i = 0; i < 3; ++i)
        s[i] = rowLength(m[i]);
    float cross[3];
    crossproduct(cross, m[1], m[2]);
    bool rotation = true;
    for (int j = 0; j < 3; ++j)
        rotation = rotation && std::fabs(m[0][j] - cross[j]) <= SCALE_TOLERANCE;
    if (rotation)
        return;
    gVector angles = gMatrix(m).getXYZ();
    gMatrix r;
    xyztomatrix(r.m, angles[0], angles[1], angles[2]);
    for (int j = 0; j < 3; ++j)
        r.m[3][j] = m[3][j];
    gMatrix inverse, n;
    inverthomomatrix(inverse.m, r.m);
    matmult(n.m, m, inverse.m);
    for (int i = 0; i < 3; ++i)
        s[i] = n.m[i][i] < 0.0f ? -rowLength(n.m[i]) : rowLength(n.m[i]);
}

bool unitScale(const float s[3])
{
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(1.0f - s[i]) < SCALE_TOLERANCE))
            return false;
    return true;
}

bool hasScale(const float m[4][4])
{
    float s[3];
    scaleOf(m, s);
    return !unitScale(s);
}

// m with the scale taken out of its rows. A zero scale leaves its row zero instead of dividing by 0.
gMatrix unscaled(const float m[4][4], const float s[3])
{
    gMatrix k(m);
    for (int i = 0; i < 3; ++i) {
        float inverse = s[i] != 0.0f ? 1.0f / s[i] : 0.0f;
        for (int j = 0; j < 4; ++j)
            k.m[i][j] = m[i][j] * inverse;
    }
    return k;
}

void putScaledTransform(Sink& out, const float m[4][4])
{
    float s[3];
    scaleOf(m, s);
    if (unitScale(s)) {
        if (!isidrot(m)) {
            putRotation(out, m);
            out.put(" * ");
        }
        putTranslation(out, m[3]);
        return;
    }
    gMatrix k = unscaled(m, s);
    putScale(out, s);
    out.put(" * ");
    if (!isidrot(k.m)) {
        putRotation(out, k.m);
        out.put(" * ");
    }
    putTranslation(out, k.m[3]);
}

// A transform held as one value of an expression: the reader makes one value of each call, so a
// translation of nothing after other factors is left out; written, it would read back as a factor
// of its own, and the value before it would print that factor again at every trip.
void putTransformValue(Sink& out, const float m[4][4])
{
    const float* t = m[3];
    float s[3];
    scaleOf(m, s);
    if (t[0] != 0.0f || t[1] != 0.0f || t[2] != 0.0f || (unitScale(s) && isidrot(m))) {
        putScaledTransform(out, m);
        return;
    }
    gMatrix k = unitScale(s) ? gMatrix(m) : unscaled(m, s);
    if (!unitScale(s))
        putScale(out, s);
    if (!isidrot(k.m)) {
        out.put(unitScale(s) ? "" : " * ");
        putRotation(out, k.m);
    }
}

void putDofValue(Sink& out, char kind, float value)
{
    if (kind == 't')
        putDistance(out, value);
    else if (kind == 'r')
        putAngle(out, value);
}

void putDofAxes(Sink& out, const tnDOF* dof)
{
    for (; dof; dof = dof->next) {
        out.printf(dof->kind == 't' ? "T(%s)" : "R(%s)", axisname(dof->axis));
        if (dof->next)
            out.put(" * ");
    }
}

// "(" one item per DOF of the chain ")".
template <typename Item>
void putDofList(Sink& out, const tnDOF* dof, Item item)
{
    out.put("(");
    for (const tnDOF* d = dof; d; d = d->next) {
        if (d != dof)
            out.put(",");
        item(out, *d);
    }
    out.put(")");
}

// The usual decimals where they read back as the value; else the shortest text that does, so
// that a stiffness of 0.004 is not read back as 0.
void putDecimalsExactly(Sink& out, int decimals, float x)
{
    char text[512];
    fixedText(text, sizeof text, decimals, x);
    if (std::isfinite(x) && std::strtof(text, nullptr) == x)
        putFixed(out, decimals, x);
    else
        putTrimmed(out, x);
}

// A DOF without its physics record has neither stiffness nor damping: it prints as 0.
void putStiffness(Sink& out, const tnDOF& d)
{
    putDecimalsExactly(out, 2, d.phys ? d.phys->stiffness : 0.0f);
}

void putDamping(Sink& out, const tnDOF& d) { putDecimalsExactly(out, 2, d.phys ? d.phys->damping : 0.0f); }

void putValueOf(Sink& out, const tnDOF& d) { putDofValue(out, d.kind, d.value); }
// A joint outside any group reads a value beyond its limits in force as the nearest limit, so that
// is what it is written as: a group member of a figure written as a plain one, or one that left
// its group, holds such values.
void putValueAsRead(Sink& out, const tnDOF& d) { putDofValue(out, d.kind, d.withinLimits(d.value)); }
void putLower(Sink& out, const tnDOF& d) { putDofValue(out, d.kind, d.lower); }
void putUpper(Sink& out, const tnDOF& d) { putDofValue(out, d.kind, d.upper); }
void putRest(Sink& out, const tnDOF& d) { putAngle(out, d.rest); }
void putTolerance(Sink& out, const tnDOF& d) { putAngle(out, d.tolerance); }
// A joint block reads its rest values by kind, as distances or angles, and its tolerances as the
// plain numbers they are.
void putJointRest(Sink& out, const tnDOF& d) { putDofValue(out, d.kind, d.rest); }
void putJointTolerance(Sink& out, const tnDOF& d) { putTrimmed(out, d.tolerance); }

template <typename Item>
int sprintDofList(char* buffer, tnDOF* dof, Item item)
{
    Sink out(buffer);
    putDofList(out, dof, item);
    return out.length();
}

// "<indent><field> = " the list ";\n".
template <typename Item>
void putDofLine(Sink& out, const char* indent, const char* field, const tnDOF* dof, Item item)
{
    tnWritingField naming(field);
    out.printf("%s%s = ", indent, field);
    putDofList(out, dof, item);
    out.put(";\n");
}

// Whether every item of the chain prints as zero; a chain of DOFs that are all tiny reads back as
// zeros and would not be written again.
template <typename Item>
bool printsAllZero(const tnDOF* dof, Item item)
{
    tnWritingQuietly looking;
    for (; dof; dof = dof->next) {
        char text[600];
        Sink one(text, sizeof text);
        item(one, *dof);
        if (!printsZero(text))
            return false;
    }
    return true;
}

// "rest" and "tolerance", each only when not all printed as zero unless always, each line starting
// with lead.
void putRestLines(Sink& out, const char* lead, const tnDOF* dof, bool always = false)
{
    if (always || !printsAllZero(dof, putJointRest))
        putDofLine(out, lead, "rest", dof, putJointRest);
    if (always || !printsAllZero(dof, putJointTolerance))
        putDofLine(out, lead, "tolerance", dof, putJointTolerance);
}

// Damping and stiffness always count as zero in a chain, so no "damp" or "stiff" line is written:
// the joint block writes those itself.
void putDofFields(Sink& out, tnDOF* dof, long withDisplacement, int level)
{
    char indent[4 * 10 + 1];
    setindent(indent, level);
    out.printf("%stype = ", indent);
    putDofAxes(out, dof);
    out.put(";\n");
    if (!printsAllZero(dof, putLower) || !printsAllZero(dof, putUpper)) {
        putDofLine(out, indent, "llimit", dof, putLower);
        putDofLine(out, indent, "ulimit", dof, putUpper);
    }
    putRestLines(out, indent, dof);
    if (!printsAllZero(dof, putValueAsRead) && withDisplacement)
        putDofLine(out, indent, "displacement", dof, putValueAsRead);
}

// Text held inline, read no further than its field even when a NUL is missing.
void putInline(Sink& out, const char* format, const tnValue* value)
{
    int length = static_cast<int>(strnlen(value->text, tnValue::STRING_SIZE));
    out.printf(format, length, value->text);
}

// The text in double quotes as the lexer reads it back: a quote is written \". A backslash stands
// for itself, except one just before a quote or at the end, which the lexer would join with the
// quote: no text can read back as such a backslash, so it is left out with a warning.
void putQuoted(Sink& out, const char* text, size_t length)
{
    out.put("\"");
    size_t run = 0;  // start of the characters not written yet
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '"') {
            out.put(text + run, i - run);
            out.put("\\\"");
            run = i + 1;
        } else if (text[i] == '\\' && (i + 1 == length || text[i + 1] == '"')) {
            out.put(text + run, i - run);
            run = i + 1;
            if (out.writes())
                warning("a backslash before a quote or at the end of \"%.*s\" cannot be read back: "
                        "left out\n",
                        static_cast<int>(length), text);
        } else if (text[i] == '\\') {
            ++i;  // the lexer keeps a backslash and the character after it as they are
        }
    }
    out.put(text + run, length - run);
    out.put("\"");
}

void putString(Sink& out, const tnValue* value)
{
    if (value->kind == tnValue::V_STRING) {
        putQuoted(out, value->text, strnlen(value->text, tnValue::STRING_SIZE));
        return;
    }
    const char* text = static_cast<const char*>(value->ref.object);
    putQuoted(out, text ? text : "", text ? std::strlen(text) : 0);
}

// Whole numbers print without decimals; one merely close to whole (1.5e-7, 2.00003) prints all the
// decimals it needs to read back, where "%.0f" would round it to the whole number.
void putNumber(Sink& out, float x)
{
    if (std::isfinite(x) && x == std::trunc(x))
        out.printf("%.0f", x);
    else if (std::fabs(x - std::trunc(x)) < 0.0001f)
        putTrimmed(out, x);
    else
        putFloat(out, x, -1);
}

// How tightly a value's text binds, as the reader groups operators: "+" loosest, then "-", then "*"
// and "/", then "^", then unary minus; every binary operator groups to the left. A rotated transform
// and a chain of several DOFs print as products; other values are atoms.
enum Binding { UNKNOWN_OPERATOR, PLUS, MINUS, TIMES, POWER, NEGATE, ATOM };

Binding binding(const tnValue* value)
{
    if (value == nullptr)
        return ATOM;
    switch (value->kind) {
    case tnValue::V_MATRIX:
        return isidrot(value->matrix) ? ATOM : TIMES;
    case tnValue::V_DOF: {
        auto* dof = static_cast<const tnDOF*>(value->ref.object);
        return dof && dof->next ? TIMES : ATOM;
    }
    case tnValue::V_OPERATOR:
        break;
    default:
        return ATOM;
    }
    if (value->op.oper == 'a')
        return ATOM;
    if (value->op.right == nullptr)
        return NEGATE;
    switch (value->op.oper) {
    case '+': return PLUS;
    case '-': return MINUS;
    case '*':
    case '/': return TIMES;
    case '^': return POWER;
    default: return UNKNOWN_OPERATOR;
    }
}

// The kinds that print an object's name; a null object prints nothing.
bool namesObject(tnValue::vType kind)
{
    switch (kind) {
    case tnValue::V_DOF:
    case tnValue::V_FIGURE:
    case tnValue::V_SEGMENT:
    case tnValue::V_SITE:
    case tnValue::V_JOINT:
    case tnValue::V_CONSTRAINT:
    case tnValue::V_NODE:
    case tnValue::V_EDGE:
    case tnValue::V_FACE:
    case tnValue::V_CURVE:
    case tnValue::V_PATCH:
    case tnValue::V_ATTRIBUTE:
    case tnValue::V_DOFREF:
        return true;
    default:
        return false;
    }
}

// Whether the object is the figure the writer names from within, or a part of it.
bool ofFigureWithin(tnFigure* figure)
{
    return figure && figure == writing().within;
}

// A segment, site or joint by its full name, or by its name within its figure while that figure
// is written from within; the figure itself is then "figure".
std::string partName(tnValue::vType kind, const void* object)
{
    switch (kind) {
    case tnValue::V_FIGURE: {
        const auto* figure = static_cast<const tnFigure*>(object);
        return figure == writing().within ? "figure" : orEmpty(figure->getName());
    }
    case tnValue::V_SEGMENT: {
        auto* segment = static_cast<tnSegment*>(const_cast<void*>(object));
        return orEmpty(ofFigureWithin(segment->getFigure()) ? segment->getName()
                                                            : segment->getFullName());
    }
    case tnValue::V_SITE: {
        auto* site = static_cast<tnSite*>(const_cast<void*>(object));
        tnSegment* segment = site->getSegment();
        if (segment && ofFigureWithin(segment->getFigure()))
            return std::string(orEmpty(segment->getName())) + "." + orEmpty(site->getName());
        return orEmpty(site->getFullName());
    }
    case tnValue::V_JOINT: {
        auto* joint = static_cast<tnJoint*>(const_cast<void*>(object));
        return orEmpty(ofFigureWithin(joint->getFigure()) ? joint->getName() : joint->getFullName());
    }
    default: return "";
    }
}

// "joint->displacement", with "[i]" for one DOF.
void putDofRef(Sink& out, const tnValue* value)
{
    out.printf("%s->displacement", partName(tnValue::V_JOINT, value->dofref.joint).c_str());
    if (value->dofref.dof >= 0)
        out.printf("[%d]", value->dofref.dof);
}

// A psurf item: its segment's full name and its number, counted from 1 for nodes, edges and faces.
void putItem(Sink& out, const tnValue* value)
{
    const char* word = valname(value->kind);
    int number = value->ref.index;
    if (value->kind == tnValue::V_NODE || value->kind == tnValue::V_EDGE ||
        value->kind == tnValue::V_FACE)
        ++number;
    out.printf("(%s)%s.%d", word, partName(tnValue::V_SEGMENT, value->ref.object).c_str(), number);
}

// Whether a figure of the scene has a material of that name.
bool aFigureHasMaterial(const std::string& name)
{
    for (tnFigure* figure : gList::snapshot<tnFigure>(env ? env->getFigures() : nullptr))
        if (tnMaterialImp::find(name.c_str(), figure))
            return true;
    return false;
}

// A material by its name as the file's attribute block gives it: plainly the materials a figure
// file defines and those of the figure it is written from within; another figure's by that
// figure; a scene material by "scene." in a figure file, or where a figure has one of its name,
// since a statement on a figure's part takes a plain name for the figure's own.
std::string referencedMaterialName(const tnMaterial* material)
{
    const std::string own = writtenMaterialName(material);
    const tnFigure* within = writing().within;
    if (within && tnMaterialAliases::of(material))
        return own;
    tnFigure* owner = tnMaterialImp::figureOwning(static_cast<const tnMaterialImp*>(material));
    if (owner == within && owner)
        return own;
    if (owner)
        return legalname(owner->getName()) + "." + own;
    return within || aFigureHasMaterial(own) ? "scene." + own : own;
}

// A figure and a constraint go by their own names, segments, sites and joints as partName gives
// them, a material as referencedMaterialName does.
std::string referenceName(tnValue::vType kind, const void* object)
{
    switch (kind) {
    case tnValue::V_FIGURE:
    case tnValue::V_SEGMENT:
    case tnValue::V_SITE:
    case tnValue::V_JOINT: return partName(kind, object);
    case tnValue::V_CONSTRAINT: return orEmpty(static_cast<const tnConstraint*>(object)->getName());
    case tnValue::V_ATTRIBUTE: return referencedMaterialName(static_cast<const tnMaterial*>(object));
    default: return "";
    }
}

// A reference to a deleted object is reported and written as undefined.
void putObject(Sink& out, const tnValue* value)
{
    if (value->isStale()) {
        if (out.writes())
            reportstale(value);
        out.put("(undefined)");
        return;
    }
    const void* object = value->kind == tnValue::V_DOFREF ? value->dofref.joint : value->ref.object;
    if (object == nullptr)
        return;
    switch (value->kind) {
    case tnValue::V_DOF: putDofAxes(out, static_cast<const tnDOF*>(object)); break;
    case tnValue::V_DOFREF: putDofRef(out, value); break;
    case tnValue::V_FIGURE:
    case tnValue::V_SEGMENT:
    case tnValue::V_SITE:
    case tnValue::V_JOINT:
    case tnValue::V_CONSTRAINT:
    case tnValue::V_ATTRIBUTE:
        out.printf("(%s)%s", valname(value->kind), referenceName(value->kind, object).c_str());
        break;
    case tnValue::V_NODE:
    case tnValue::V_EDGE:
    case tnValue::V_FACE:
    case tnValue::V_CURVE:
    case tnValue::V_PATCH: putItem(out, value); break;
    default: break;
    }
}

// What is still to be printed of a value, in order: a text, a value, "(" a chain ")", or a binary
// operator's character between blanks.
struct Piece {
    enum Kind { TEXT, VALUE, LIST, OPERATOR } kind;
    const char* text;
    tnValue* value;
    char oper;
};

Piece text(const char* t) { return {Piece::TEXT, t, nullptr, 0}; }
Piece value(tnValue* v) { return {Piece::VALUE, nullptr, v, 0}; }
Piece list(tnValue* first) { return {Piece::LIST, nullptr, first, 0}; }
Piece binary(char oper) { return {Piece::OPERATOR, nullptr, nullptr, oper}; }

// Prints values with a stack of pieces of its own rather than by recursion: the reader's
// operators group to the left, so a chain of n operators is a tree n deep.
class ValuePrinter {
public:
    explicit ValuePrinter(Sink& out) : out_(out) {}

    void print(Piece first)
    {
        todo_.push_back(first);
        while (!todo_.empty()) {
            Piece piece = todo_.back();
            todo_.pop_back();
            switch (piece.kind) {
            case Piece::TEXT: out_.put(piece.text); break;
            case Piece::VALUE: expand(piece.value); break;
            case Piece::LIST: expandList(piece.value); break;
            case Piece::OPERATOR: out_.printf(" %c ", piece.oper); break;
            }
        }
    }

private:
    // Pieces to print next, given in the order they print.
    void then(std::initializer_list<Piece> pieces)
    {
        for (auto p = pieces.end(); p != pieces.begin();)
            todo_.push_back(*--p);
    }

    void expandList(tnValue* first)
    {
        out_.put("(");
        std::vector<tnValue*> chain;
        for (tnValue* v = first; v; v = v->next)
            chain.push_back(v);
        todo_.push_back(text(")"));
        for (size_t i = chain.size(); i-- > 0;) {
            todo_.push_back(value(chain[i]));
            if (i > 0)
                todo_.push_back(text(","));
        }
    }

    // The absolute value as the call that makes it: the call's parentheses are a vector
    // operand's own.
    void expandAbs(tnValue* operand)
    {
        bool vector = operand && operand->kind == tnValue::V_VECTOR;
        out_.put(vector ? "abs" : "abs(");
        then({value(operand), text(vector ? "" : ")")});
    }

    // Parentheses only where the reader would group otherwise.
    void expandOperator(tnValue* node)
    {
        const tnValue::Operator& op = node->op;
        if (op.oper == 'a') {
            expandAbs(op.left);
            return;
        }
        if (op.right == nullptr) {
            out_.printf("%c ", op.oper);
            bool inParentheses = binding(op.left) < NEGATE;
            out_.put(inParentheses ? "(" : "");
            then({value(op.left), text(inParentheses ? ")" : "")});
            return;
        }
        Binding own = binding(node);
        bool leftInParentheses = binding(op.left) < own;
        bool rightInParentheses = binding(op.right) <= own;
        out_.put(leftInParentheses ? "(" : "");
        then({value(op.left), text(leftInParentheses ? ")" : ""), binary(op.oper),
              text(rightInParentheses ? "(" : ""), value(op.right),
              text(rightInParentheses ? ")" : "")});
    }

    // The arguments as the parser takes them again: several are held as one vector, whose
    // parentheses are the call's own, so that a call read back is the same call.
    void expandCall(tnValue* call)
    {
        out_.put(call->call.name ? call->call.name : "");
        tnValue* args = call->call.args;
        if (args && args->kind == tnValue::V_VECTOR) {
            expandList(static_cast<tnValue*>(args->ref.object));
            return;
        }
        out_.put("(");
        if (args)
            then({value(args), text(")")});
        else
            out_.put(")");
    }

    void expand(tnValue* v)
    {
        if (!v) {
            out_.put("(nil)");
            return;
        }
        if (namesObject(v->kind)) {
            putObject(out_, v);
            return;
        }
        switch (v->kind) {
        case tnValue::V_UNDEFINED:
            refuseUndefined(out_);
            out_.put("(undefined)");
            break;
        case tnValue::V_UNSUPPLIED: out_.put("$"); break;
        // A bare name reads back as the same unresolved name.
        case tnValue::V_VARIABLE: putInline(out_, "%.*s", v); break;
        case tnValue::V_LONGVARIABLE: out_.put(static_cast<const char*>(v->ref.object)); break;
        case tnValue::V_OPERATOR: expandOperator(v); break;
        case tnValue::V_NUMBER: putNumber(out_, v->number); break;
        // With its scale, as joint displacements: the plain form would drop it.
        case tnValue::V_MATRIX: putTransformValue(out_, v->matrix); break;
        case tnValue::V_STRING:
        case tnValue::V_LONGSTRING: putString(out_, v); break;
        case tnValue::V_VECTOR: expandList(static_cast<tnValue*>(v->ref.object)); break;
        case tnValue::V_FUNCALL: expandCall(v); break;
        default: out_.put("(?]"); break;
        }
    }

    Sink& out_;
    std::vector<Piece> todo_;
};

void putValue(Sink& out, tnValue* v) { ValuePrinter(out).print(value(v)); }

void putValueList(Sink& out, tnValue* first) { ValuePrinter(out).print(list(first)); }

// A null value to write is reported, and the buffer given holds an empty text.
bool writable(char* buffer, const void* value, const char* call)
{
    if (tnGiven(value, call, "value"))
        return true;
    if (buffer)
        *buffer = '\0';
    return false;
}

}  // namespace

tnWritingObject::tnWritingObject(const char* kind, const char* name)
    : m_kind(writing().kind), m_name(writing().name)
{
    writing().kind = kind;
    writing().name = name;
}

tnWritingObject::~tnWritingObject()
{
    writing().kind = m_kind;
    writing().name = m_name;
}

tnWritingField::tnWritingField(const char* field) : m_field(writing().field)
{
    writing().field = field;
}

tnWritingField::~tnWritingField() { writing().field = m_field; }

tnWritingWithinFigure::tnWritingWithinFigure(const tnFigure* figure) : m_outer(writing().within)
{
    writing().within = figure;
}

tnWritingWithinFigure::~tnWritingWithinFigure() { writing().within = m_outer; }

std::string writtenPartName(const tnSegment* segment)
{
    return segment ? partName(tnValue::V_SEGMENT, segment) : "";
}

std::string writtenPartName(const tnSite* site) { return site ? partName(tnValue::V_SITE, site) : ""; }

tnWritingQuietly::tnWritingQuietly() { ++writing().quiet; }

tnWritingQuietly::~tnWritingQuietly() { --writing().quiet; }

unsigned long tnWriteRefusals() { return refusals(); }

void tnCountWriteRefusal()
{
    if (writing().quiet == 0)
        ++refusals();
}

bool printsZero(const char* text)
{
    if (!text || !*text)
        return true;
    char* end = nullptr;
    double x = std::strtod(text, &end);
    return end != text && x == 0.0;
}

// A negative level counts as 0.
int setindent(char* buffer, int level)
{
    if (!buffer)
        return 1;
    int blanks = level >= 0 && level <= 10 ? 4 * level : 0;
    std::memset(buffer, ' ', static_cast<size_t>(blanks));
    buffer[blanks] = '\0';
    return 1;
}

int sprintfloat(char* buffer, float value, int unit)
{
    Sink out(buffer);
    putFloat(out, value, unit);
    return out.length();
}

int sprintquoted(char* buffer, const char* text)
{
    Sink out(buffer);
    putQuoted(out, text ? text : "", text ? std::strlen(text) : 0);
    return out.length();
}

int sprintfixed(char* buffer, float value, int decimals)
{
    Sink out(buffer);
    putFixed(out, decimals, value);
    return out.length();
}

int sprinttrimmed(char* buffer, float value)
{
    Sink out(buffer);
    putTrimmed(out, value);
    return out.length();
}

int sprintfloatexactly(char* buffer, float value)
{
    Sink out(buffer);
    putDecimalsExactly(out, isWhole(value) ? 0 : tnScene::units().distanceDecimals, value);
    return out.length();
}

int sprintexactly(char* buffer, float value, int decimals)
{
    Sink out(buffer);
    putDecimalsExactly(out, decimals, value);
    return out.length();
}

int sprintdistance(char* buffer, float centimetres)
{
    Sink out(buffer);
    putDistance(out, centimetres);
    return out.length();
}

int sprintangle(char* buffer, float radians)
{
    Sink out(buffer);
    putAngle(out, radians);
    return out.length();
}

int sprintmass(char* buffer, float grams)
{
    Sink out(buffer);
    putMass(out, grams);
    return out.length();
}

int sprintvec3(char* buffer, const char* name, const float* v, const char* indent)
{
    if (!writable(buffer, v, "sprintvec3"))
        return 0;
    Sink out(buffer);
    out.printf("%s%s = (", indent ? indent : "", name ? name : "");
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            out.put(",");
        // Whole once rounded: 0.9996 is written 1, as its "1.000" would read back and write.
        putFixed(out, isWhole(std::round(v[i] * 1000.0f) / 1000.0f) ? 0 : 3, v[i]);
    }
    out.put(");\n");
    return out.length();
}

int sprintvector(char* buffer, const float* values, int n, int unit)
{
    return sprintpartialvector(buffer, values, nullptr, n, unit);
}

// Without flags every value counts as supplied.
int sprintpartialvector(char* buffer, const float* values, const int* supplied, int n, int unit)
{
    if (n > 0 && !writable(buffer, values, "sprintvector"))
        return 0;
    Sink out(buffer);
    out.put("(");
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            out.put(",");
        if (supplied && !supplied[i])
            out.put("$");
        else
            putFloat(out, values[i], unit);
    }
    out.put(")");
    return out.length();
}

int sprinttranslation(char* buffer, const float* t)
{
    if (!writable(buffer, t, "sprinttranslation"))
        return 0;
    Sink out(buffer);
    putTranslation(out, t);
    return out.length();
}

int sprintxyz(char* buffer, const float m[4][4])
{
    if (!writable(buffer, m, "sprintxyz"))
        return 0;
    Sink out(buffer);
    putXYZ(out, m);
    return out.length();
}

int sprintquat(char* buffer, const float m[4][4])
{
    if (!writable(buffer, m, "sprintquat"))
        return 0;
    Sink out(buffer);
    putQuat(out, m);
    return out.length();
}

int sprinttransform(char* buffer, const float m[4][4])
{
    if (!writable(buffer, m, "sprinttransform"))
        return 0;
    Sink out(buffer);
    putTransform(out, m);
    return out.length();
}

int sprintscale(char* buffer, const float* s)
{
    if (!writable(buffer, s, "sprintscale"))
        return 0;
    Sink out(buffer);
    putScale(out, s);
    return out.length();
}

int sprintscaledtransform(char* buffer, const float m[4][4])
{
    if (!writable(buffer, m, "sprintscaledtransform"))
        return 0;
    Sink out(buffer);
    putScaledTransform(out, m);
    return out.length();
}

int sprintdofvalue(char* buffer, char kind, float value)
{
    Sink out(buffer);
    putDofValue(out, kind, value);
    return out.length();
}

const char* axisname(const float* axis)
{
    if (!axis || !allFinite(axis, 3))
        return "?";
    if (axis[0] != 0.0f)
        return axis[0] > 0.0f ? "x" : "-x";
    if (axis[1] != 0.0f)
        return axis[1] > 0.0f ? "y" : "-y";
    if (axis[2] != 0.0f)
        return axis[2] > 0.0f ? "z" : "-z";
    return "?";
}

int sprintdofaxis(char* buffer, tnDOF* dof)
{
    Sink out(buffer);
    putDofAxes(out, dof);
    return out.length();
}

int sprintdisplacement(char* buffer, tnDOF* dof) { return sprintDofList(buffer, dof, putValueOf); }

int sprintdisplacementasread(char* buffer, tnDOF* dof)
{
    return sprintDofList(buffer, dof, putValueAsRead);
}

int sprintllimit(char* buffer, tnDOF* dof) { return sprintDofList(buffer, dof, putLower); }

int sprintulimit(char* buffer, tnDOF* dof) { return sprintDofList(buffer, dof, putUpper); }

int sprintrest(char* buffer, tnDOF* dof) { return sprintDofList(buffer, dof, putRest); }

int sprinttolerance(char* buffer, tnDOF* dof) { return sprintDofList(buffer, dof, putTolerance); }

int sprintstiff(char* buffer, tnDOF* dof) { return sprintDofList(buffer, dof, putStiffness); }

int sprintdamp(char* buffer, tnDOF* dof) { return sprintDofList(buffer, dof, putDamping); }

int sprintdoffields(char* buffer, tnDOF* dof, long withDisplacement, int level)
{
    Sink out(buffer);
    putDofFields(out, dof, withDisplacement, level);
    return out.length();
}

int sprintrestlines(char* buffer, tnDOF* dof, const char* lead, int always)
{
    Sink out(buffer);
    putRestLines(out, lead ? lead : "", dof, always != 0);
    return out.length();
}

int sprintvalue(char* buffer, tnValue* value)
{
    Sink out(buffer);
    putValue(out, value);
    return out.length();
}

int snprintvalue(char* buffer, size_t size, tnValue* value)
{
    Sink out(buffer, size);
    putValue(out, value);
    return out.length();
}

int sprintvaluelist(char* buffer, tnValue* first)
{
    Sink out(buffer);
    putValueList(out, first);
    return out.length();
}

// Sized to the text, so that no value is cut.
int printvalue(tnValue* value)
{
    std::vector<char> text(static_cast<size_t>(snprintvalue(nullptr, 0, value)) + 1);
    snprintvalue(text.data(), text.size(), value);
    std::puts(text.data());
    return 1;
}

namespace {

// Room a name function gets for one name, terminator included.
constexpr size_t LIST_NAME_SIZE = 80;

void copyName(char* out, size_t size, const char* name)
{
    std::snprintf(out, size, "%s", name ? name : "");
}

void figureName(char* out, size_t size, void* object)
{
    copyName(out, size, object ? static_cast<tnFigure*>(object)->getName() : nullptr);
}

void segmentName(char* out, size_t size, void* object)
{
    copyName(out, size, object ? static_cast<tnSegment*>(object)->getFullName() : nullptr);
}

void siteName(char* out, size_t size, void* object)
{
    copyName(out, size, object ? static_cast<tnSite*>(object)->getFullName() : nullptr);
}

void jointName(char* out, size_t size, void* object)
{
    copyName(out, size, object ? static_cast<tnJoint*>(object)->getFullName() : nullptr);
}

}  // namespace

// A null name function writes every name as empty.
int sprintlist(char* buffer, gList* list, tnListNameFunction name, int width)
{
    Sink out(buffer);
    if (list == nullptr) {
        out.put("(empty)");
        return out.length();
    }
    for (gList* node = gList::iterator(list, nullptr); node; node = gList::iterator(list, node)) {
        char scratch[LIST_NAME_SIZE] = "";
        if (name)
            name(scratch, sizeof scratch, node->data);
        if (width - 5 < static_cast<int>(std::strlen(scratch)) + out.length()) {
            out.put("...");
            break;
        }
        out.printf("%s ", scratch);
    }
    return out.length();
}

int sprintfigurelist(char* buffer, gList* list, int width)
{
    return sprintlist(buffer, list, figureName, width);
}

int sprintsegmentlist(char* buffer, gList* list, int width)
{
    return sprintlist(buffer, list, segmentName, width);
}

int sprintsitelist(char* buffer, gList* list, int width)
{
    return sprintlist(buffer, list, siteName, width);
}

int sprintjointlist(char* buffer, gList* list, int width)
{
    return sprintlist(buffer, list, jointName, width);
}

// The buffer grows to the longest text asked for so far.
char* tnValue::tamsprint()
{
    static std::string text;
    text.resize(static_cast<size_t>(snprintvalue(nullptr, 0, this)) + 1);
    snprintvalue(&text[0], text.size(), this);
    return &text[0];
}
