#include "tnMotionText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "NamedType.h"
#include "gMatrix.h"
#include "tnArguments.h"
#include "tnDeferredDestruction.h"
#include "tnFigure.h"
#include "tnLexer.h"
#include "tnMessages.h"
#include "tnMotion.h"
#include "tnMotionGroup.h"
#include "tnNames.h"
#include "tnPlainUnit.h"
#include "tnTypeTable.h"
#include "tnWriter.h"

namespace {

constexpr int SEC_ROW = 14;  // "sec" in unitvalues
constexpr size_t ARGUMENT_SIZE = 1024;
// The data text that serialize hands out.
constexpr size_t SERIAL_TEXT_SIZE = 1024;
// What a cursor writer starts with at the end of the text; it grows as the writers need.
constexpr size_t CURSOR_ROOM_START = 256;

int templateSwitch = 0;

// A text that cursor writers (presprint, sprint, postsprint) append to: the argument writers grow
// it when their cursor lies in it and move the cursor along. A writer that writes other motions
// (a script's arguments may) opens a room of its own and the outer one returns after it.
struct CursorRoom {
    std::string* text;
    size_t base;  // where this writer began
    CursorRoom* outer;
};

CursorRoom* activeRoom = nullptr;

// Room for n characters and a NUL at the cursor when it writes into the active room; a cursor into
// a caller's own buffer is the caller's to size.
void makeRoom(char** cursor, size_t n)
{
    if (!activeRoom)
        return;
    std::string& text = *activeRoom->text;
    char* begin = &text[0];
    const std::less<const char*> before;
    if (before(*cursor, begin) || before(begin + text.size(), *cursor))
        return;
    const size_t at = static_cast<size_t>(*cursor - begin);
    if (at + n < text.size())
        return;
    // Doubling what this writer has taken keeps the filling linear in what it writes.
    const size_t taken = text.size() - activeRoom->base;
    text.resize(std::max(at + n + 1, activeRoom->base + 2 * taken), '\0');
    *cursor = &text[0] + at;
}

// Runs a cursor writer on the end of out and keeps what it wrote up to its NUL.
template <class Write>
void writeAtCursor(std::string& out, Write write)
{
    const size_t base = out.size();
    out.resize(base + CURSOR_ROOM_START, '\0');
    struct Opened {
        CursorRoom room;
        Opened(std::string& text, size_t at) : room{&text, at, activeRoom} { activeRoom = &room; }
        ~Opened() { activeRoom = room.outer; }
    } opened(out, base);
    char* cursor = &out[base];
    write(&cursor);
    out.resize(base + strnlen(out.data() + base, out.size() - base));
}

// Appends the argument, with a comma unless it opens the list; the cursor stays on the NUL. The
// argument is whole: a joint's full name may be longer than an argument's customary room.
void putArgument(char** cursor, const char* text)
{
    if (!tnGiven(cursor, "RecordArgument", "cursor") || !tnGiven(*cursor, "RecordArgument", "cursor"))
        return;
    const size_t length = std::strlen(text);
    makeRoom(cursor, length + 1);
    char* at = *cursor;
    if (at[-1] != '(')
        *at++ = ',';
    std::memcpy(at, text, length);
    at[length] = '\0';
    *cursor = at + length;
}

// The factor of a template line; a group of no length gives 0 rather than a division by zero.
int sprintfactor(char* buffer, long frames, long total)
{
    float factor = total != 0 ? static_cast<float>(frames) / static_cast<float>(total) : 0.0f;
    return sprintfloat(buffer, factor, PLAIN);
}

std::string indentText(int level)
{
    char text[64];
    setindent(text, level);
    return text;
}

const char* textOrEmpty(const char* text) { return text ? text : ""; }

// Whether the lexer reads the quoted text back whole: it keeps strings below its text's room, and
// a backslash before a quote or at the end has no written form (\\ and \" are read as they are).
bool quotedReadsBack(const char* text)
{
    const size_t length = std::strlen(text);
    if (length >= static_cast<size_t>(LEX_TEXT_SIZE)) {
        error("motion data: a text of %zu characters is longer than %d: written empty\n", length,
              LEX_TEXT_SIZE - 1);
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != '\\')
            continue;
        if (i + 1 == length || text[i + 1] == '"') {
            error("motion data: a backslash before a quote or at the end of \"%.80s\" cannot be "
                  "read back: written empty\n",
                  text);
            return false;
        }
        ++i;  // the pair is read as it is written
    }
    return true;
}

}  // namespace

int motionTemplateMode() { return templateSwitch; }

int sprintframes(char* buffer, long frames)
{
    // Compared rather than handed on: the caller's buffer is still to be written.
    if (buffer == nullptr) {
        error("sprintframes: no buffer\n");
        return 0;
    }
    return sprintfloat(buffer, static_cast<float>(frames), SEC_ROW);
}

int sprintmotion(char* buffer, tnMotion* motion, int indent, int templateMode)
{
    templateSwitch = templateMode;
    return motion && tnGiven(buffer, "sprintmotion", "buffer") ? motion->tamsprint(buffer, indent) : 0;
}

int sprintmotion(std::string& out, tnMotion* motion, int indent, int templateMode)
{
    templateSwitch = templateMode;
    return motion ? motion->appendText(out, indent) : 0;
}

int tnMotion::tamsprint(char* buffer, int indent)
{
    tnDeferredDestruction deferred;
    std::string text;
    appendText(text, indent);
    std::memcpy(buffer + std::strlen(buffer), text.c_str(), text.size() + 1);
    return 1;
}

int tnMotion::appendText(std::string& out, int indent)
{
    tnDeferredDestruction deferred;
    if (!templateSwitch)
        writeAtCursor(out, [this](char** cursor) { presprint(cursor); });
    const std::string outer = indentText(indent);
    const std::string inner = indentText(indent + 1);
    out += outer + "motion " + textOrEmpty(getName()) + " {\n";
    if (templateSwitch)
        out += inner + "figure = fig;\n";
    else if (getFigure())
        out += inner + "figure = (figure)" + textOrEmpty(getFigure()->getName()) + ";\n";
    else if (needsFigure(getMotionType())) {
        // The reader drops a block of such a type that names no figure.
        error("motion %s: no figure to write: it would not read back\n", textOrEmpty(getName()));
        tnCountWriteRefusal();
    }
    const char* typeName = types ? types->findName(getMotionType()) : nullptr;
    out += inner + "type = \"" + (typeName ? typeName : "unknown") + "\";\n";
    if (getMotionType() != 0) {
        char number[64];
        tnMotionGroup* group = getMotionGroup();
        long g0 = group ? group->startFrame(-1) : 0;
        long gd = group ? group->duration(-1) : 0;
        if (templateSwitch) {
            sprintfactor(number, getStartTime() - g0, gd);
            out += inner + "starttime = start + (" + number + " * durate);\n";
            sprintfactor(number, getDuration(), gd);
            out += inner + "duration = " + number + " * durate;\n";
        } else {
            sprintframes(number, getStartTime());
            out += inner + "starttime = " + number + ";\n";
            sprintframes(number, getDuration());
            out += inner + "duration = " + number + ";\n";
        }
        if (!isActive())
            out += inner + "off = 1;\n";
        if (getVelocityControl() != VC_UNSHAPED)
            out += inner + "velocitycontrol = \"" +
                   textOrEmpty(TypeName(getVelocityControl(), velocity_controls)) + "\";\n";
        // "none" too where reading would give the class's own function instead.
        if (getWeightFunction() != WF_NONE || getClassWeightFunction() != WF_NONE)
            out += inner + "weightfunction = \"" +
                   textOrEmpty(TypeName(getWeightFunction(), weight_functions)) + "\";\n";
        out += propertyText(indent + 1);
        out += inner + "data = (";
        writeAtCursor(out, [this](char** cursor) { sprint(cursor); });
        out += ");\n";
    }
    out += outer + "}\n";
    writeAtCursor(out, [this](char** cursor) { postsprint(cursor); });
    return 1;
}

char* tnMotion::serialize()
{
    tnDeferredDestruction deferred;
    static char text[SERIAL_TEXT_SIZE];
    std::string work = "(";
    writeAtCursor(work, [this](char** cursor) { sprint(cursor); });
    std::snprintf(text, sizeof text, "%s);", work.c_str());
    return text;
}

void RecordString(char** cursor, const char* text)
{
    if (!tnGiven(cursor, "RecordString", "cursor") || !tnGiven(*cursor, "RecordString", "cursor") ||
        !tnGiven(text, "RecordString", "text"))
        return;
    size_t length = std::strlen(text);
    makeRoom(cursor, length);
    std::memcpy(*cursor, text, length + 1);
    *cursor += length;
}

void RecordArgument(char** cursor, const char* text) { putArgument(cursor, text ? text : ""); }

void RecordArgumentString(char** cursor, const char* text)
{
    std::string quoted = "\"" + std::string(text ? text : "") + "\"";
    putArgument(cursor, quoted.c_str());
}

void RecordArgumentQuoteString(char** cursor, const char* text)
{
    const char* given = text ? text : "";
    // Written, such a text would read back as another (a script's arguments as broken code).
    if (!quotedReadsBack(given)) {
        tnCountWriteRefusal();
        given = "";
    }
    std::string quoted(static_cast<size_t>(sprintquoted(nullptr, given)) + 1, '\0');
    quoted.resize(static_cast<size_t>(sprintquoted(&quoted[0], given)));
    putArgument(cursor, quoted.c_str());
}

void RecordArgumentInt(char** cursor, int value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    putArgument(cursor, text);
}

void RecordArgumentFloat(char** cursor, float value)
{
    char text[ARGUMENT_SIZE];
    // Through the writer, which refuses a number without a text that reads back; two decimals,
    // more where two would not read back as the value.
    sprintexactly(text, value, 2);
    putArgument(cursor, text);
}

void RecordArgumentTime(char** cursor, int frames)
{
    char text[64];
    sprintframes(text, frames);
    putArgument(cursor, text);
}

void RecordArgumentTransform(char** cursor, gMatrix* transform)
{
    char text[ARGUMENT_SIZE];
    gMatrix identity;
    sprinttransform(text, transform ? transform->m : identity.m);
    putArgument(cursor, text);
}

void RecordArgumentVector(char** cursor, const float* values, int n)
{
    if (!tnGiven(values, "RecordArgumentVector", "values"))
        return;
    std::string text(static_cast<size_t>(n > 0 ? n : 0) * 48 + 8, '\0');
    sprintvector(&text[0], values, n, PLAIN);
    putArgument(cursor, text.c_str());
}

void RecordArgumentPartialVector(char** cursor, const float* values, const int* given, int n)
{
    if (!tnGiven(values, "RecordArgumentPartialVector", "values"))
        return;
    std::string text(static_cast<size_t>(n > 0 ? n : 0) * 48 + 8, '\0');
    sprintpartialvector(&text[0], values, given, n, PLAIN);
    putArgument(cursor, text.c_str());
}
