#include "tnMotionText.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "NamedType.h"
#include "gMatrix.h"
#include "tnFigure.h"
#include "tnMotion.h"
#include "tnMotionGroup.h"
#include "tnNames.h"
#include "tnPlainUnit.h"
#include "tnTypeTable.h"
#include "tnWriter.h"

namespace {

constexpr int SEC_ROW = 14;  // "sec" in unitvalues
constexpr size_t ARGUMENT_SIZE = 1024;

int templateSwitch = 0;

// Appends the argument, with a comma unless it opens the list; the cursor stays on the NUL. The
// argument is whole: a joint's full name may be longer than an argument's customary room.
void putArgument(char** cursor, const char* text)
{
    char* at = *cursor;
    if (at[-1] != '(')
        *at++ = ',';
    size_t length = std::strlen(text);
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

}  // namespace

int motionTemplateMode() { return templateSwitch; }

int sprintframes(char* buffer, long frames)
{
    return sprintfloat(buffer, static_cast<float>(frames), SEC_ROW);
}

int sprintmotion(char* buffer, tnMotion* motion, int indent, int templateMode)
{
    templateSwitch = templateMode;
    return motion ? motion->tamsprint(buffer, indent) : 0;
}

int tnMotion::tamsprint(char* buffer, int indent)
{
    char* cursor = buffer + std::strlen(buffer);
    if (!templateSwitch) {
        presprint(&cursor);
        cursor = buffer + std::strlen(buffer);
    }
    char outer[64];
    char inner[64];
    setindent(outer, indent);
    setindent(inner, indent + 1);
    cursor += std::sprintf(cursor, "%smotion %s {\n", outer, getName() ? getName() : "");
    if (templateSwitch)
        cursor += std::sprintf(cursor, "%sfigure = fig;\n", inner);
    else if (getFigure())
        cursor += std::sprintf(cursor, "%sfigure = (figure)%s;\n", inner, getFigure()->getName());
    const char* typeName = types ? types->findName(getMotionType()) : nullptr;
    cursor += std::sprintf(cursor, "%stype = \"%s\";\n", inner, typeName ? typeName : "unknown");
    if (getMotionType() != 0) {
        char number[64];
        tnMotionGroup* group = getMotionGroup();
        long g0 = group ? group->startFrame(-1) : 0;
        long gd = group ? group->duration(-1) : 0;
        if (templateSwitch) {
            sprintfactor(number, getStartTime() - g0, gd);
            cursor += std::sprintf(cursor, "%sstarttime = start + (%s * durate);\n", inner, number);
            sprintfactor(number, getDuration(), gd);
            cursor += std::sprintf(cursor, "%sduration = %s * durate;\n", inner, number);
        } else {
            sprintframes(number, getStartTime());
            cursor += std::sprintf(cursor, "%sstarttime = %s;\n", inner, number);
            sprintframes(number, getDuration());
            cursor += std::sprintf(cursor, "%sduration = %s;\n", inner, number);
        }
        if (!isActive())
            cursor += std::sprintf(cursor, "%soff = %d;\n", inner, 1);
        if (getVelocityControl() != VC_UNSHAPED) {
            const char* name = TypeName(getVelocityControl(), velocity_controls);
            cursor += std::sprintf(cursor, "%svelocitycontrol = \"%s\";\n", inner, name ? name : "");
        }
        if (getWeightFunction() != WF_NONE) {
            const char* name = TypeName(getWeightFunction(), weight_functions);
            cursor += std::sprintf(cursor, "%sweightfunction = \"%s\";\n", inner, name ? name : "");
        }
        cursor += tnObject::tamsprint(cursor, indent + 1);
        cursor += std::sprintf(cursor, "%sdata = (", inner);
        sprint(&cursor);
        cursor = buffer + std::strlen(buffer);
        cursor += std::sprintf(cursor, ");\n");
    }
    cursor += std::sprintf(cursor, "%s}\n", outer);
    postsprint(&cursor);
    return 1;
}

void RecordString(char** cursor, const char* text)
{
    size_t length = std::strlen(text);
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
    std::string quoted = "\"";
    for (const char* c = text ? text : ""; *c; c++) {
        if (*c == '"')
            quoted += '\\';
        quoted += *c;
    }
    quoted += '"';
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
    std::snprintf(text, sizeof text, "%.2f", value);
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
    std::string text(static_cast<size_t>(n > 0 ? n : 0) * 48 + 8, '\0');
    sprintvector(&text[0], values, n, PLAIN);
    putArgument(cursor, text.c_str());
}

void RecordArgumentPartialVector(char** cursor, const float* values, const int* given, int n)
{
    std::string text(static_cast<size_t>(n > 0 ? n : 0) * 48 + 8, '\0');
    sprintpartialvector(&text[0], values, given, n, PLAIN);
    putArgument(cursor, text.c_str());
}
