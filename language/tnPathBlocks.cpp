#include "language/tnPathBlocks.h"

#include "NamedType.h"
#include "tnNames.h"
#include "tnPath.h"
#include "tnSegmentImp.h"
#include "tnSite.h"
#include "tnValue.h"
#include "tnWriter.h"

int tamfield_path(Tamkey*, tnValue* value, void* object, int)
{
    if (!object)
        return 0;
    tnValue* list = value;
    if (value && value->kind == tnValue::V_VECTOR)
        list = static_cast<tnValue*>(value->ref.object);
    return assign_path(list, static_cast<tnSegmentImp*>(object));
}

int WritePathField(FILE* file, tnSegmentImp* segment, int level)
{
    tnPath* path = segment && segment->getKind() == 3 ? segment->getPath() : nullptr;
    if (!file || !path || path->numPoints() < 2)
        return 0;
    char indent[64];
    setindent(indent, level);
    const char* type = TypeName(path->getInterpolationType(), interpolation_types);
    std::fprintf(file, "%spath = (\"%s\", %d,", indent, type ? type : "spline",
                 path->numInterpPoints());
    if (tnSite* moving = path->getMovingSite())
        std::fprintf(file, " (site)%s,", moving->getName());
    std::fprintf(file, "\n");
    for (int i = 0; i < path->numPoints(); i++) {
        const PathPoint& p = path->point(i);
        std::fprintf(file, "%s    (site)%s, %.2f, %d%s", indent, p.site->getName(), p.t,
                     p.direction, i + 1 < path->numPoints() ? ",\n" : ");\n");
    }
    return 1;
}
