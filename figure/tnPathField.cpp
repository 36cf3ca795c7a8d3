// The reader of a segment's "path" field: ("type", samples, (site)moving, then per point
// (site)name, t, direction).
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "NamedType.h"
#include "tnEval.h"
#include "tnFigure.h"
#include "tnMessages.h"
#include "tnNames.h"
#include "tnPath.h"
#include "tnSegmentImp.h"
#include "tnSite.h"
#include "tnStatements.h"
#include "tnValue.h"

namespace {

const char* orNil(const char* text) { return text ? text : "(nil)"; }

struct PathText {
    int type = 2;
    int samples = 0;
    tnSite* moving = nullptr;
    std::vector<PathPoint> points;
};

int kindOf(tnValue* value)
{
    tnValue v;
    return value ? evalvalquiet(&v, value) : tnValue::V_UNDEFINED;
}

// The leading type, sample count and moving site, each taken when it is there. A site followed by
// a number starts the points, so it is no moving site.
void readHead(tnValue*& list, PathText& text, tnSegmentImp* segment)
{
    if (kindOf(list) == tnValue::V_STRING) {
        char* name = nullptr;
        GetValue(&list, tnValue::V_STRING, &name);
        if (name)
            FindNamedType(&text.type, name, interpolation_types);
        std::free(name);
    }
    if (kindOf(list) == tnValue::V_NUMBER) {
        float samples = 0;
        GetValue(&list, tnValue::V_NUMBER, &samples);
        if (samples >= 0 && samples <= tnPath::maxSamples())
            text.samples = static_cast<int>(samples);
        else
            error("path of segment %s: sample count %g is not a count from 0 to %d: ignored\n",
                  orNil(segment->getFullName()), samples, tnPath::maxSamples());
    }
    if (kindOf(list) == tnValue::V_SITE && kindOf(list->next) != tnValue::V_NUMBER)
        GetValue(&list, tnValue::V_SITE, &text.moving);
}

// Points of other segments are refused: a path's points are frames of its own segment. False
// after the report of a number that is not finite, or a direction beyond an int: no path is made.
bool readPoints(tnValue*& list, tnSegmentImp* segment, PathText& text)
{
    bool directions = true;
    while (list && list->next) {
        tnSite* site = nullptr;
        float t = 0;
        if (!GetValue(&list, tnValue::V_SITE, &site) || !GetValue(&list, tnValue::V_NUMBER, &t))
            break;
        float direction = 0;
        if (!directions || !GetValue(&list, tnValue::V_NUMBER, &direction)) {
            warning("missing path point direction component.\n");
            directions = false;
            direction = 0;
        }
        int whole = 0;
        if (!finitevalues(&t, 1, "path") || !wholevalue(direction, &whole, "path"))
            return false;
        if (site->getSegment() != segment) {
            error("path point %s is not a site of segment %s\n", orNil(site->getFullName()),
                  orNil(segment->getFullName()));
            continue;
        }
        // The curve divides by the step between parameters: each must rise above the last.
        if (!text.points.empty() && !(t > text.points.back().t)) {
            error("path point %s: parameter %g does not rise above the one before: left out\n",
                  orNil(site->getFullName()), static_cast<double>(t));
            continue;
        }
        text.points.push_back({site, t, whole});
    }
    return true;
}

// The segment owns its path, so the old one goes even when the path of the figure's name is
// another one; that other one is left alone.
void dropOldPath(tnSegmentImp* segment, const char* figureName)
{
    tnPath* own = segment->getPath();
    if (segment->getKind() != 3 || !own)
        return;
    tnPath* named = tnPath::find(figureName);
    if (named != own)
        std::fprintf(stderr, "assign_path: Error: data= %p path= %p\n", static_cast<void*>(named),
                     static_cast<void*>(own));
    delete own;
}

}  // namespace

int assign_path(tnValue* list, tnSegmentImp* segment)
{
    if (!segment)
        return 1;
    PathText text;
    readHead(list, text, segment);
    if (!readPoints(list, segment, text))
        return 1;
    const int count = static_cast<int>(text.points.size());
    if (count < 2 || count > tnPath::maxNumPoints()) {
        error("path of segment %s: %d point%s, a path takes 2 to %d\n",
              orNil(segment->getFullName()), count, count == 1 ? "" : "s", tnPath::maxNumPoints());
        return 1;
    }
    tnFigure* figure = segment->getFigure();
    const char* name = figure ? figure->getName() : segment->getName();
    dropOldPath(segment, name);
    auto* path = new tnPath(segment, text.moving);
    path->setName(name);
    path->setInterpolationType(text.type);
    path->setMinInterp(text.samples);
    for (const PathPoint& p : text.points) {
        path->addpoint(p.t, p.site, p.direction);
        p.site->setDisplay(1, 1);
    }
    path->init(0);
    path->interpolate();
    return 1;
}
