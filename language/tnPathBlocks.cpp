/*
 * Converts a segment's path between parsed values and block text. Reading unwraps the value and
 * leaves the assignment to assign_path. Writing builds the whole field in a string, and the FILE
 * form outputs that string only once it is complete.
 */
#include "language/tnPathBlocks.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "NamedType.h"
#include "tnBlockWriters.h"
#include "tnNames.h"
#include "tnPath.h"
#include "tnSegmentImp.h"
#include "tnSite.h"
#include "tnValue.h"
#include "tnWriter.h"

namespace {

// Two decimals where they read back as the parameter; else the shortest text that does, so that
// close points stay apart in a copy.
std::string parameterText(float t)
{
    char text[512];
    sprintexactly(text, t, 2);
    return text;
}

}  // namespace

int tamfield_path(Tamkey*, tnValue* value, void* object, int)
{
    if (!object)
        return 0;
    tnValue* list = value;
    // A vector value holds its list in ref.object; any other value, null included, is passed on
    // unchanged.
    if (value && value->kind == tnValue::V_VECTOR)
        list = static_cast<tnValue*>(value->ref.object);
    return assign_path(list, static_cast<tnSegmentImp*>(object));
}

int WritePathField(std::string& out, tnSegmentImp* segment, int level)
{
    // Only kind 3 is asked for its path; a null segment also ends as a null path.
    tnPath* path = segment && segment->getKind() == 3 ? segment->getPath() : nullptr;
    if (!path || path->numPoints() < 2)
        return 0;
    char indent[64];
    setindent(indent, level);
    const char* type = TypeName(path->getInterpolationType(), interpolation_types);
    char number[32];
    std::snprintf(number, sizeof number, "%d", path->numInterpPoints());
    out += std::string(indent) + "path = (\"" + (type ? type : "spline") + "\", " + number + ",";
    if (tnSite* moving = path->getMovingSite())
        out += " (site)" + legalname(moving->getName()) + ",";
    out += "\n";
    for (int i = 0; i < path->numPoints(); i++) {
        const PathPoint& p = path->point(i);
        // Room for up to 511 characters of parameter text plus separators and the integer.
        char values[600];
        std::snprintf(values, sizeof values, ", %s, %d", parameterText(p.t).c_str(), p.direction);
        // With two points, the first (t 0.5, direction 1) ends ", 0.50, 1,"; the second ends ");",
        // closing the field.
        out += std::string(indent) + "    (site)" + legalname(p.site->getName()) + values +
               (i + 1 < path->numPoints() ? ",\n" : ");\n");
    }
    return 1;
}

int WritePathField(FILE* file, tnSegmentImp* segment, int level)
{
    std::string text;
    if (!file || !WritePathField(text, segment, level))
        return 0;
    // A failed write also returns 0, like a segment with nothing to write.
    return std::fputs(text.c_str(), file) >= 0 ? 1 : 0;
}
