// The "site_scale" and "node_scale" fields of segment blocks.
#include <cstring>

#include "NonUniformScale.h"
#include "gMatrix.h"
#include "psurf.h"
#include "tnEval.h"
#include "tnFieldReports.h"
#include "tnFigure.h"
#include "tnHuman.h"
#include "tnKeywords.h"
#include "tnMessages.h"
#include "tnSegmentImp.h"
#include "tnSite.h"
#include "tnStatements.h"

namespace {

// What the two fields share: the five values checked in order, the scale vectors and the axis.
struct ScaleField {
    const char* field;  // "site_scale" or "node_scale"
    // One slot more than the five values a field takes, so that a surplus value can show in the
    // count readArguments compares with 5.
    tnValue values[6];
    float s1[3];
    float s2[3];
    int axis;
};

// The segment of a field, or null when the field is to be ignored (a skinned human's segment
// silently, a segment without surface with an error).
tnSegmentImp* scaledSegment(void* object)
{
    // The cast is unchecked; it relies on InitScaleParseTab registering both fields for segment
    // blocks.
    auto* segment = static_cast<tnSegmentImp*>(object);
    if (segment == nullptr)
        return nullptr;
    tnFigure* figure = segment->getFigure();
    tnHuman* human = figure ? figure->getHuman() : nullptr;
    if (human != nullptr && human->getSmoothSkin() != nullptr)
        return nullptr;
    if (segment->getPsurf() == nullptr) {
        error("segment has no psurf\n");
        return nullptr;
    }
    return segment;
}

bool readArguments(ScaleField& f, tnValue* value)
{
    if (valtoarray(f.values, 6, value) != 5) {
        error("invalid number of %s args\n", f.field);
        return false;
    }
    return true;
}

// Values 3 to 5: the scale vectors and the axis label.
bool readScalesAndAxis(ScaleField& f, Tamkey* key)
{
    if (!preparevec3(key, &f.values[2], f.s1)) {
        error("invalid scale vector 1 in %s\n", f.field);
        return false;
    }
    if (!preparevec3(key, &f.values[3], f.s2)) {
        error("invalid scale vector 2 in %s\n", f.field);
        return false;
    }
    char* label = nullptr;
    // The position of a label is the axis number, so "y" gives 1. The match is exact: "Y" is
    // refused.
    static const char* const labels[] = {"x", "y", "z"};
    for (int a = 0; a < 3; a++)
        if (f.values[4].kind == tnValue::V_STRING && f.values[4].get(label) &&
            std::strcmp(label, labels[a]) == 0) {
            f.axis = a;
            return true;
        }
    error("invalid axis label (\"x\", \"y\", or \"z\") in %s\n", f.field);
    return false;
}

// The end counts from 1 as in the messages, so end 2 is read from values[1]. Null tells the caller
// to give up the field.
tnSite* endSite(ScaleField& f, Tamkey* key, int end)
{
    tnSite* site = nullptr;
    if (!checktype(&f.values[end - 1], tnValue::V_SITE, key->name) ||
        !f.values[end - 1].get(site)) {
        error("invalid site %d in %s\n", end, f.field);
        return nullptr;
    }
    return site;
}

// A node of the segment's own surface, or -1 after a report.
int endNode(ScaleField& f, Tamkey* key, tnSegmentImp* segment, int end)
{
    tnValue& value = f.values[end - 1];
    if (!checktype(&value, tnValue::V_NODE, key->name))
        return -1;
    if (value.ref.object != static_cast<tnSegment*>(segment)) {
        error("invalid node %d in %s: not a node of segment '%s'\n", end, f.field,
              segment->getFullName());
        return -1;
    }
    // Indices count from 0 here: with 8 nodes, 0 to 7 pass and 8 is refused.
    if (value.ref.index < 0 || value.ref.index >= segment->getPsurf()->nnodes) {
        invaliditem("node", value.ref.index, segment->getPsurf()->nnodes, segment);
        return -1;
    }
    return value.ref.index;
}

}  // namespace

// Everything is checked before the record is made, so a refused field returns 0 and leaves the
// segment as it was.
int sitescalefield(Tamkey* key, tnValue* value, void* object, int)
{
    tnSegmentImp* segment = scaledSegment(object);
    ScaleField f{"site_scale", {}, {}, {}, 0};
    if (segment == nullptr || !readArguments(f, value))
        return 0;
    tnSite* site1 = endSite(f, key, 1);
    tnSite* site2 = site1 ? endSite(f, key, 2) : nullptr;
    if (site2 == nullptr || !readScalesAndAxis(f, key))
        return 0;
    auto* record = new NonUniformScale(segment, site1, site2, f.axis, f.s1, f.s2);
    record->attach(segment->getAttachmentList());
    // The ends are read before the scaling, which moves the segment's sites along with its nodes.
    gMatrix m1, m2;
    GetSiteLocation(site1, &m1);
    GetSiteLocation(site2, &m2);
    // The last 0 selects scaling in the segment's own coordinates, which site locations use. With
    // axis "y", ends at y 0 and 10 and scales (1,1,1) and (2,1,1), the x slope is 0.1, so a node
    // at y 5 has its x multiplied by 1.5. Along the axis itself the factor stays that of the first
    // end.
    TwoEndsScaledSegment(segment, m1.m[3], f.s1, m2.m[3], f.s2, f.axis, 0);
    segment->getPsurf()->flags |= tnGeometry::SITE_SCALE;
    return 1;
}

int nodescalefield(Tamkey* key, tnValue* value, void* object, int)
{
    tnSegmentImp* segment = scaledSegment(object);
    ScaleField f{"node_scale", {}, {}, {}, 0};
    if (segment == nullptr || !readArguments(f, value))
        return 0;
    // A negative node1 marks a record as one between sites, so -1 must never reach the constructor
    // below. The second node is not looked at once the first has failed, which keeps it to one
    // report.
    int node1 = endNode(f, key, segment, 1);
    int node2 = node1 >= 0 ? endNode(f, key, segment, 2) : -1;
    if (node2 < 0 || !readScalesAndAxis(f, key))
        return 0;
    auto* record = new NonUniformScale(segment, node1, node2, f.axis, f.s1, f.s2);
    record->attach(segment->getAttachmentList());
    // Takes the indices, not positions: the node coordinates are read there, before any node
    // moves.
    TwoNodesScaledSegment(segment, node1, f.s1, node2, f.s2, f.axis, 0);
    return 1;
}

int InitScaleParseTab()
{
    DefineTamselAssign("site_scale", TK_SEGMENT, sitescalefield);
    DefineTamselAssign("node_scale", TK_SEGMENT, nodescalefield);
    return 1;
}
