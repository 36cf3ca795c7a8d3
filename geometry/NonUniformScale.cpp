#include "NonUniformScale.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gList.h"
#include "gMatrix.h"
#include "psurf.h"
#include "tnFinite.h"
#include "tnGlobal.h"
#include "tnJointFunctions.h"
#include "tnMatrix.h"
#include "tnMessages.h"
#include "tnSegmentImp.h"
#include "tnSite.h"
#include "tnWriter.h"

namespace {

// Ends closer than this along the axis give no taper.
constexpr float SAME_POSITION = 1e-4f;

// The line of factors of one scaling.
struct Taper {
    int axis;
    float p1[3];
    float s1[3];
    float k[3];

    // False when the ends coincide along the axis.
    bool make(const float* start, const float* end, const float* startScale,
              const float* endScale, int a)
    {
        float span = end[a] - start[a];
        if (std::fabs(span) < SAME_POSITION)
            return false;
        axis = a;
        for (int j = 0; j < 3; j++) {
            p1[j] = start[j];
            s1[j] = startScale[j];
            k[j] = (endScale[j] - startScale[j]) / span;
        }
        return true;
    }
    void factor(const float* x, float* f) const
    {
        for (int j = 0; j < 3; j++)
            f[j] = j == axis ? s1[j] : s1[j] + k[j] * (x[axis] - p1[axis]);
    }
};

bool validAxis(int axis)
{
    if (axis >= 0 && axis <= 2)
        return true;
    error("invalid scaling axis %d\n", axis);
    return false;
}

std::vector<NonUniformScale*> scaleRecords(tnSegmentImp* segment)
{
    std::vector<NonUniformScale*> records;
    if (segment == nullptr)
        return records;
    for (tnRefObject* record : gList::snapshot<tnRefObject>(*segment->getAttachmentList()))
        if (record->getKind() == NonUniformScale::KIND)
            records.push_back(static_cast<NonUniformScale*>(record));
    return records;
}

// The rotation of G alone, and the matrix that scales a segment point by f along the global axes
// about the segment's origin: R x diag(f) x R^-1.
gMatrix globalScaling(const gMatrix& rotation, const gMatrix& inverse, const float* f)
{
    gMatrix scaling;
    scaletomatrix(scaling, f[0], f[1], f[2]);
    gMatrix out;
    hmatmult(out, rotation, scaling);
    hmatmult(out, out, inverse);
    return out;
}

void scaleLocal(tnPsurf* s, tnSegmentImp* segment, const Taper& taper)
{
    float f[3];
    for (int n = 0; n < s->nnodes; n++) {
        taper.factor(s->nodes[n], f);
        for (int j = 0; j < 3; j++)
            s->nodes[n][j] *= f[j];
    }
    for (tnSite* site : gList::snapshot<tnSite>(segment->getSites())) {
        gMatrix m;
        GetSiteLocation(site, &m);
        taper.factor(m.m[3], f);
        for (int j = 0; j < 3; j++)
            m.m[3][j] *= f[j];
        SetSiteLocation(site, &m);
    }
}

void scaleGlobal(tnPsurf* s, tnSegmentImp* segment, const Taper& taper)
{
    gMatrix global;
    GetSegmentGlobal(segment, &global);
    gMatrix rotation = global;
    rotation.setTranslation(gVector());
    gMatrix inverse;
    inverthomomatrix(inverse, rotation);
    auto scalePoint = [&](float* p) {
        float g[3], f[3];
        vecmult(g, p, global);
        taper.factor(g, f);
        vecmult(p, p, globalScaling(rotation, inverse, f));
    };
    for (int n = 0; n < s->nnodes; n++)
        scalePoint(s->nodes[n]);
    for (tnSite* site : gList::snapshot<tnSite>(segment->getSites())) {
        gMatrix m;
        GetSiteLocation(site, &m);
        scalePoint(m.m[3]);
        SetSiteLocation(site, &m);
    }
}

// Every field derived from node positions follows the moved nodes.
void nodesMoved(tnPsurf* s)
{
    psurfnormals(s);
    psurffacecenters(s);
    computefaceeqns(s);
    clearedgedl(s);
    clearfacedl(s);
    psurfdimensions(s);
    s->timestamp = tnGlobal::setTimestamp();
    s->globaltime = -1;
}

bool nodeExists(tnPsurf* s, int node)
{
    return s != nullptr && s->nodes != nullptr && node >= 0 && node < s->nnodes;
}

// Shortest fixed-notation text that reads back as the same float, without trailing zeros: the
// lexer reads an exponent as separate tokens.
void fixedText(char* out, size_t size, float value)
{
    for (int decimals = 0; decimals < 60; decimals++) {
        std::snprintf(out, size, "%.*f", decimals, double(value));
        if (std::strtof(out, nullptr) == value)
            break;
    }
    if (std::strchr(out, '.') != nullptr) {
        size_t end = std::strlen(out);
        while (out[end - 1] == '0')
            out[--end] = '\0';
        if (out[end - 1] == '.')
            out[end - 1] = '\0';
    }
    if (std::strcmp(out, "-0") == 0)
        std::strcpy(out, "0");
}

std::string scaleVectorText(const float* v)
{
    char x[80], y[80], z[80];
    fixedText(x, sizeof x, v[0]);
    fixedText(y, sizeof y, v[1]);
    fixedText(z, sizeof z, v[2]);
    return std::string("(") + x + "," + y + "," + z + ")";
}

// The ends of a record's line; false when an end site no longer exists.
bool appendEnds(std::string& out, const std::string& indent, NonUniformScale* record)
{
    if (record->node1 < 0) {
        tnSite* a = record->liveSite(1);
        tnSite* b = record->liveSite(2);
        if (a == nullptr || b == nullptr)
            return false;
        out += indent + "site_scale = ((site)" + a->getName() + ",(site)" + b->getName() + ",";
        return true;
    }
    const std::string name = record->segment->getName();
    out += indent + "node_scale = ((node)" + name + "." + std::to_string(record->node1 + 1) +
           ",(node)" + name + "." + std::to_string(record->node2 + 1) + ",";
    return true;
}

}  // namespace

NonUniformScale::NonUniformScale(tnSegmentImp* seg, tnSite* a, tnSite* b, int ax, float* s1,
                                 float* s2)
    : tnRefObject(KIND), site1(a), site2(b), node1(-1), node2(-1), axis(ax), scale1{}, scale2{},
      segment(seg)
{
    keepScales(s1, s2);
}

NonUniformScale::NonUniformScale(tnSegmentImp* seg, int a, int b, int ax, float* s1, float* s2)
    : tnRefObject(KIND), node1(a), node2(b), axis(ax), scale1{}, scale2{}, segment(seg)
{
    keepScales(s1, s2);
}

// A record that could only print a line that does not read back, or undo to NaN, is kept inert:
// no axis, scales of 1, so that undoing and writing pass it by.
void NonUniformScale::keepScales(const float* s1, const float* s2)
{
    const bool usable = segment != nullptr && axis >= 0 && axis <= 2 && s1 != nullptr &&
                        s2 != nullptr && allFinite(s1, 3) && allFinite(s2, 3);
    if (!usable) {
        error("tapering record: a segment, an axis 0 to 2 and finite scales are needed\n");
        axis = -1;
        for (int j = 0; j < 3; j++)
            scale1[j] = scale2[j] = 1;
        return;
    }
    std::memcpy(scale1, s1, sizeof scale1);
    std::memcpy(scale2, s2, sizeof scale2);
}

NonUniformScale::~NonUniformScale() = default;

tnSite* NonUniformScale::liveSite(int end) const { return (end == 1 ? site1 : site2).get(); }

bool NonUniformScale::currentEnds(float p1[3], float p2[3]) const
{
    if (node1 < 0) {
        tnSite* a = liveSite(1);
        tnSite* b = liveSite(2);
        if (a == nullptr || b == nullptr)
            return false;
        gMatrix m;
        GetSiteLocation(a, &m);
        cpvector(p1, m.m[3]);
        GetSiteLocation(b, &m);
        cpvector(p2, m.m[3]);
        return true;
    }
    tnPsurf* s = segment->getPsurf();
    if (!nodeExists(s, node1) || !nodeExists(s, node2))
        return false;
    cpvector(p1, s->nodes[node1]);
    cpvector(p2, s->nodes[node2]);
    return true;
}

namespace {

// One end or scale that is not finite would make every node it scales NaN.
bool finiteEnds(const float* p1, const float* s1, const float* p2, const float* s2)
{
    for (const float* v : {p1, s1, p2, s2})
        if (v == nullptr || !allFinite(v, 3)) {
            error("tapering: an end or a scale that is missing or not finite is refused\n");
            return false;
        }
    return true;
}

}  // namespace

int TwoEndsScaledSegment(tnSegmentImp* segment, float p1[3], float s1[3], float p2[3], float s2[3],
                         int axis, long global)
{
    tnPsurf* s = segment ? segment->getPsurf() : nullptr;
    if (s == nullptr) {
        error("segment has no psurf\n");
        return 0;
    }
    if (!validAxis(axis) || !finiteEnds(p1, s1, p2, s2))
        return 0;
    getpsurffields(s, 0x3fffff);
    Taper taper;
    if (!taper.make(p1, p2, s1, s2, axis)) {
        error("same position in scaling axis");
        return 0;
    }
    if (global)
        scaleGlobal(s, segment, taper);
    else
        scaleLocal(s, segment, taper);
    nodesMoved(s);
    return 1;
}

int TwoNodesScaledSegment(tnSegmentImp* segment, int node1, float s1[3], int node2, float s2[3],
                          int axis, long global)
{
    if (segment == nullptr || segment->getFigure() == nullptr) {
        error("Virtural segment");
        return 0;
    }
    tnPsurf* s = segment->getPsurf();
    if (s == nullptr) {
        error("segment has no psurf\n");
        return 0;
    }
    for (int node : {node1, node2})
        if (!nodeExists(s, node)) {
            error("invalid node %d: segment '%s' has %d nodes\n", node + 1,
                  segment->getFullName(), s->nnodes);
            return 0;
        }
    float p1[3], p2[3];
    cpvector(p1, s->nodes[node1]);
    cpvector(p2, s->nodes[node2]);
    if (global) {
        gMatrix g;
        GetSegmentGlobal(segment, &g);
        vecmult(p1, p1, g);
        vecmult(p2, p2, g);
    }
    return TwoEndsScaledSegment(segment, p1, s1, p2, s2, axis, global);
}

int HasNonUniformScale(tnSegmentImp* segment) { return scaleRecords(segment).empty() ? 0 : 1; }

int DetachNonUniformScales(tnSegmentImp* segment)
{
    std::vector<NonUniformScale*> records = scaleRecords(segment);
    for (NonUniformScale* record : records)
        record->detach(nullptr);
    return static_cast<int>(records.size());
}

namespace {

// Undoing a taper divides by its factors; a factor of 0 flattened that component for good, so it
// stays where it is.
void undoTaper(const Taper& taper, float* p)
{
    float f[3];
    taper.factor(p, f);
    for (int j = 0; j < 3; j++)
        if (f[j] != 0)
            p[j] /= f[j];
}

// A point the undoing follows: a site by its address, or a node of the surface by its index.
using PointKey = std::pair<const tnSite*, int>;

struct Point {
    float at[3];
};

// The points the undoing moves: each record's ends and the sites asked for, each once.
class Points {
public:
    size_t add(const PointKey& key, const float* at)
    {
        const auto placed = m_index.emplace(key, m_points.size());
        if (placed.second)
            m_points.push_back({{at[0], at[1], at[2]}});
        return placed.first->second;
    }
    size_t addSite(tnSite* site)
    {
        gMatrix m;
        GetSiteLocation(site, &m);
        return add({site, -1}, m.m[3]);
    }
    Point& operator[](size_t point) { return m_points[point]; }
    std::vector<Point>& all() { return m_points; }

private:
    std::map<PointKey, size_t> m_index;
    std::vector<Point> m_points;
};

// A record's end points; not live where the record changes nothing.
struct Ends {
    bool live = false;
    size_t first = 0;
    size_t second = 0;
};

Ends endsOf(const NonUniformScale* record, Points& points)
{
    Ends ends;
    if (record->axis < 0 || record->axis > 2)
        return ends;
    if (record->node1 < 0) {
        tnSite* a = record->liveSite(1);
        tnSite* b = record->liveSite(2);
        if (a == nullptr || b == nullptr)
            return ends;
        ends.first = points.addSite(a);
        ends.second = points.addSite(b);
    } else {
        tnPsurf* s = record->segment->getPsurf();
        if (!nodeExists(s, record->node1) || !nodeExists(s, record->node2))
            return ends;
        ends.first = points.add({nullptr, record->node1}, s->nodes[record->node1]);
        ends.second = points.add({nullptr, record->node2}, s->nodes[record->node2]);
    }
    ends.live = true;
    return ends;
}

// Undoes the records on every point, the last first. Each record's taper is made from its ends as
// they stand when its turn comes, every later record undone: the taper as it stood when it was
// applied. One walk moves all the points, instead of one walk per record and site.
void undoRecords(const std::vector<NonUniformScale*>& records, const std::vector<Ends>& ends,
                 Points& points)
{
    for (size_t i = records.size(); i-- > 0;) {
        Taper taper;
        if (!ends[i].live || !taper.make(points[ends[i].first].at, points[ends[i].second].at,
                                         records[i]->scale1, records[i]->scale2, records[i]->axis))
            continue;
        for (Point& point : points.all())
            undoTaper(taper, point.at);
    }
}

}  // namespace

std::vector<gMatrix> GetUnscaledSiteLocations(tnSegmentImp* segment,
                                              const std::vector<tnSite*>& sites)
{
    const std::vector<NonUniformScale*> records = scaleRecords(segment);
    Points points;
    std::vector<Ends> ends;
    for (const NonUniformScale* record : records)
        ends.push_back(endsOf(record, points));
    std::vector<size_t> asked;
    for (tnSite* site : sites)
        asked.push_back(points.addSite(site));
    undoRecords(records, ends, points);
    std::vector<gMatrix> locations(sites.size());
    for (size_t i = 0; i < sites.size(); i++) {
        GetSiteLocation(sites[i], &locations[i]);
        std::memcpy(locations[i].m[3], points[asked[i]].at, sizeof points[asked[i]].at);
    }
    return locations;
}

void GetUnscaledSiteLocation(tnSite* site, gMatrix* location)
{
    if (site == nullptr || location == nullptr)
        return;
    *location = GetUnscaledSiteLocations(dynamic_cast<tnSegmentImp*>(site->getSegment()), {site})[0];
}

// Sized by the text: long site names or many records need no bound.
std::string segmentScaleLines(tnSegmentImp* segment, int indent)
{
    char blanks[64];
    setindent(blanks, indent);
    std::string out;
    for (NonUniformScale* record : scaleRecords(segment)) {
        if (record->axis < 0 || record->axis > 2 || !appendEnds(out, blanks, record))
            continue;
        const char* label = record->axis == 0 ? "x" : record->axis == 1 ? "y" : "z";
        out += scaleVectorText(record->scale1) + "," + scaleVectorText(record->scale2) + ",\"" +
               label + "\");\n";
    }
    return out;
}

int sprintsegmentscales(char* buf, tnSegmentImp* segment, int indent)
{
    if (buf == nullptr) {
        error("sprintsegmentscales: no buffer\n");
        return 0;
    }
    const std::string lines = segmentScaleLines(segment, indent);
    std::memcpy(buf, lines.c_str(), lines.size() + 1);
    return static_cast<int>(lines.size());
}
