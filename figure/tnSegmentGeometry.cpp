// A segment's geometry: reading, replacing, transforming, scaling, measuring and saving its
// surface (or the other geometry a host gave it).
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>

#include "gList.h"
#include "psurf.h"
#include "sgFactory.h"
#include "tnCollision.h"
#include "tnFigureImp.h"
#include "tnFileNames.h"
#include "tnFinite.h"
#include "tnFiniteValues.h"
#include "tnJoint.h"
#include "tnJointImp.h"
#include "tnLexer.h"
#include "tnMatrix.h"
#include "tnMessages.h"
#include "tnNameText.h"
#include "tnPath.h"
#include "tnPsurf.h"
#include "tnScene.h"
#include "tnSegPhys.h"
#include "tnSegmentImp.h"
#include "tnSite.h"
#include "tnString.h"
#include "tnTextFile.h"

namespace {

// The name read: the file itself when it ends in ".pss" after at least one character, else the
// file with ".pss" added.
std::string surfaceFileName(const char* file)
{
    std::string name = file ? file : "";
    const std::string ending = ".pss";
    bool ends = name.size() > ending.size() &&
                name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
    return ends ? name : name + ending;
}

}  // namespace

// ---- the surface ----

int tnSegmentImp::setPsurf(const char* file, float* scale)
{
    std::string name = surfaceFileName(file);
    // Reading is switched off: the file is only recorded, to be written back as it was named.
    if (env->skipSurfaceFiles) {
        setFileName(name.c_str());
        return 1;
    }
    char directory[LEX_NAME_MAX];
    bool inFile = getcurrentlexdir(directory) != 0;
    tnPsurf* surface = readpsurf(&name[0], m_figure ? m_figure->getArchive() : nullptr,
                                 inFile ? directory : nullptr, scale);
    if (surface == nullptr) {
        error("can't read psurf from \"%s\"\n", name.c_str());
        return 0;
    }
    takePsurf(surface);
    showSurfaceKinds();
    infofile("segment", getFullName(), surface->filename, nullptr);
    setFileName(surface->filename);
    if (m_fileName) {
        std::vector<char> plain(std::strlen(m_fileName.get()) + 1);
        removeZsuffix(plain.data(), m_fileName.get());
        setFileName(plain.data());
    }
    if (m_materials != nullptr)
        setMaterials(m_materials, m_nmaterials);
    if (getName() != nullptr)
        surface->setName(name.c_str());
    return 1;
}

// The materials array the surface shares with the segment stays the segment's; a table the
// surface made on its own goes with it.
void tnSegmentImp::releasePsurf()
{
    if (m_psurf != nullptr && m_psurf->attributes != m_materials)
        std::free(m_psurf->attributes);
    freepsurf(m_psurf);
    m_psurf = nullptr;
}

void tnSegmentImp::takePsurf(tnPsurf* surface)
{
    releasePsurf();
    m_psurf = surface;
    noteMaterialHolders();
}

// Display types 11 and 10 record patches and curves; a surface with either is drawn in mode 0.
void tnSegmentImp::showSurfaceKinds()
{
    int patches = m_psurf->npatches > 0 ? 1 : 0;
    int curves = m_psurf->ncurves > 0 ? 1 : 0;
    m_displayFlags.own[SEG_HAS_PATCHES - SEG_OWN_9] = static_cast<unsigned char>(patches);
    m_displayFlags.own[SEG_HAS_CURVES - SEG_OWN_9] = static_cast<unsigned char>(curves);
    if (patches || curves)
        m_displayFlags.set(tnDisplayFlags::DISPLAY_MODE, 0);
}

const char* tnSegmentImp::setFileName(const char* name)
{
    m_fileName.reset(newtext(name));
    blockValueChanged();
    return m_fileName.get();
}

int tnSegmentImp::setGeometry(tnGeometry* geometry)
{
    if (m_psurf != nullptr || m_geometry != nullptr)
        return 0;
    m_geometry = geometry;
    return 1;
}

tnGeometry* tnSegmentImp::getGeometry() { return m_psurf; }

void tnSegmentImp::geometryChanged(int flag)
{
    if (m_sg != nullptr)
        m_sg->updateGeometry(static_cast<sgSegment::updateGeometryFlag>(flag));
}

// Frees the surface and its materials array, which the segment no longer carries.
void tnSegmentImp::dropPsurf()
{
    releasePsurf();
    std::free(m_materials);
    m_materials = nullptr;
    m_nmaterials = 0;
    m_fileName.reset();
}

// ---- moving and scaling ----

void tnSegmentImp::transformGeometry(gMatrix m) { transformPsurf(m); }

// The nodes moved in the segment's frame: the stamps tell the collision tests and the figure's box
// to compute their world fields again.
void tnSegmentImp::nodesMoved()
{
    setTimestamp();
    if (m_figure != nullptr)
        m_figure->setTimestamp();
}

void tnSegmentImp::transformPsurf(gMatrix m)
{
    if (m_psurf == nullptr || !finiteValues(m, "transformPsurf", getFullName()))
        return;
    transformpsurf(m_psurf, m.m);
    geometryChanged(sgSegment::GEOMETRY_ALL);
    nodesMoved();
}

void tnSegmentImp::scaleGeometry(gVector& v) { scalePsurf(v); }

void tnSegmentImp::scalePsurf(gVector& v)
{
    if (m_psurf == nullptr || !finiteValues(v, "scalePsurf", getFullName()))
        return;
    scalepsurf(m_psurf, v.v);
    // The block writes the surface's scale.
    blockValueChanged();
    geometryChanged(sgSegment::GEOMETRY_ALL);
    if (m_phys != nullptr)
        m_phys->calcSegPhys();
    nodesMoved();
}

void tnSegmentImp::scaleFast(gVector& v)
{
    if (!finiteValues(v, "scaleFast", getFullName()))
        return;
    for (int k = 0; k < 3; k++)
        m_absScale.v[k] *= v.v[k];
    if (m_sg != nullptr)
        m_sg->scale();
}

void tnSegmentImp::getAbsoluteScale(gVector& v) { v = m_absScale; }

namespace {

void scaleTranslation(gMatrix& m, const gVector& v)
{
    for (int k = 0; k < 3; k++)
        m.m[3][k] *= v.v[k];
}

}  // namespace

// Every joint of the figure takes the scale, not only those at this segment's sites.
void tnSegmentImp::applyScale(gVector& v, int fast)
{
    if (!finiteValues(v, "applyScale", getFullName()))
        return;
    if (fast)
        scaleFast(v);
    else
        scalePsurf(v);
    setTimestamp();
    for (tnSite* site : gList::snapshot<tnSite>(m_sites)) {
        gMatrix location;
        GetSiteLocation(site, &location);
        scaleTranslation(location, v);
        SetSiteLocation(site, &location);
    }
    if (m_figure == nullptr)
        return;
    for (tnJointImp* joint : gList::snapshot<tnJointImp>(m_figure->getJoints())) {
        gMatrix displacement;
        GetJointDisplacement(joint, &displacement, nullptr);
        scaleTranslation(displacement, v);
        SetJointDisplacement(joint, &displacement, nullptr, 1);
    }
    m_figure->setModified(1);
}

void tnSegmentImp::setPsurfScaleSaved()
{
    if (m_psurf != nullptr)
        m_psurf->scalesaved = 1;
}

int tnSegmentImp::isPsurfScaleSaved() { return m_psurf ? m_psurf->scalesaved : 0; }

// ---- nodes ----

// Node indices come from callers: one outside the surface is reported.
int tnSegmentImp::checkNode(int node, const char* operation)
{
    if (m_psurf == nullptr) {
        error("%s: segment %s has no psurf\n", operation, orEmpty(getFullName()));
        return 0;
    }
    if (node < 0 || node >= m_psurf->nnodes || getpsurffields(m_psurf, 0x1) != 0) {
        error("%s: segment %s has no node %d\n", operation, orEmpty(getFullName()), node);
        return 0;
    }
    return 1;
}

int tnSegmentImp::getClosestNode(gVector& p) { return getClosestNode(&p); }

// A surface without nodes has no closest node: -1.
int tnSegmentImp::getClosestNode(gVector* p)
{
    if (p == nullptr || m_psurf == nullptr || getpsurffields(m_psurf, 0x1) != 0 ||
        !finiteValues(*p, "getClosestNode", getFullName()))
        return -1;
    gMatrix global;
    getGlobal(&global);
    gMatrix inverse;
    inverthomomatrix(inverse.m, global.m);
    float local[3];
    vecmult(local, p->v, inverse.m);
    int best = -1;
    float bestDistance = 1e20f;
    for (int i = 0; i < m_psurf->nnodes; i++) {
        float d[3];
        vecsub(d, m_psurf->nodes[i], local);
        float squared = dotproduct(d, d);
        if (squared < bestDistance) {
            bestDistance = squared;
            best = i;
        }
    }
    return best;
}

int tnSegmentImp::getNodeGlobal(int node, gMatrix* m)
{
    if (m == nullptr || !checkNode(node, "getNodeGlobal"))
        return 0;
    gMatrix global;
    getGlobal(&global);
    float position[3];
    vecmult(position, m_psurf->nodes[node], global.m);
    m->id();
    m->setTranslation(gVector(position[0], position[1], position[2]));
    return 1;
}

void tnSegmentImp::setNodeLocation(int node, gVector& v)
{
    if (!checkNode(node, "setNodeLocation"))
        return;
    // The surface reader refuses such a node too: every distance and box measured from it would
    // be NaN.
    if (!allFinite(v)) {
        error("setNodeLocation: node %d of segment %s: a location that is not finite is refused\n", node,
              orEmpty(getFullName()));
        return;
    }
    setModified(1);
    if (m_figure != nullptr)
        m_figure->setModified(1);
    m_psurf->setNodeLocation(node, v);
    geometryChanged(sgSegment::GEOMETRY_NODES);
    nodesMoved();
}

// ---- measures ----

int tnSegmentImp::getMinDistance(tnSegment* other, float* dist, float v[3], float eps)
{
    if (m_psurf == nullptr) {
        error("ERROR: Segment %s has no psurf \n", orEmpty(getFullName()));
        return 0;
    }
    if (other == nullptr) {
        error("ERROR: Can't calculate the distace to nil segment \n");
        return 0;
    }
    auto* otherSurface = static_cast<tnPsurf*>(other->getGeometry());
    if (otherSurface == nullptr) {
        error("ERROR: Segment %s has no psurf \n", orEmpty(other->getFullName()));
        return 0;
    }
    if (other == this) {
        if (dist != nullptr)
            *dist = 0;
        return 1;
    }
    float sphere[4];
    GetPsurfGlobals(this, sphere);
    GetPsurfGlobals(other, sphere);
    option options = {nullptr, 0, 0, 0, 1};
    float w1[3];
    float w2[3];
    float between[3];
    int nvi = 0;
    int ris[4];
    int rjs[4];
    float als[4];
    int ncy = 0;
    float gap = 0;
    float centre[3];
    float sqrP = 0;
    float sqrQ = 0;
    int status = 0;
    float d = Dist_Pol_Cvx(m_psurf->nnodes, otherSurface->nnodes, m_psurf->gnodes,
                           otherSurface->gnodes, &options, eps, w1, w2, between, &nvi, ris, rjs,
                           als, &ncy, &gap, centre, &sqrP, &sqrQ, &status);
    if (dist != nullptr)
        *dist = d;
    if (v != nullptr)
        cpvector(v, between);
    return 1;
}

int tnSegmentImp::getBoundingBox(gVector* min, gVector* max, int global, int grow, gMatrix* m)
{
    if (min == nullptr || max == nullptr ||
        (m != nullptr && !finiteValues(*m, "getBoundingBox", getFullName())))
        return 0;
    gMatrix world;
    if (global) {
        getGlobal(&world);
        m = &world;
    }
    if (m_kind == 3)
        return m_path ? m_path->bbox(m ? *m : gMatrix(), min->v, max->v, grow) : 0;
    tnGeometry* geometry = m_psurf ? static_cast<tnGeometry*>(m_psurf) : m_geometry;
    if (geometry == nullptr)
        return 0;
    return m ? geometry->bbox(*m, min->v, max->v, grow)
             : geometry->bbox(static_cast<float(*)[4]>(nullptr), min->v, max->v, grow);
}

int tnSegmentImp::getCentroid(gVector* c, int global)
{
    gVector min;
    gVector max;
    int result = getBoundingBox(&min, &max, global, 0, nullptr);
    if (result && c != nullptr)
        for (int k = 0; k < 3; k++)
            c->v[k] = (min.v[k] + max.v[k]) / 2;
    return result;
}

// ---- saving ----

namespace {

// A copy of the surface, curves and patches included, moved by m; its own attribute table goes
// with it.
struct MovedCopy {
    MovedCopy(tnPsurf* s, const gMatrix& m) : copy(copypsurf(s))
    {
        if (copy == nullptr)
            return;
        copypsurfcurves(copy, s);
        gMatrix moved = m;
        transformpsurf(copy, moved.m);
    }
    ~MovedCopy()
    {
        if (copy != nullptr)
            psurffree(copy->attributes);
        delete copy;
    }
    MovedCopy(const MovedCopy&) = delete;
    MovedCopy& operator=(const MovedCopy&) = delete;

    tnPsurf* copy;
};

// The segments that read their surface from the file at path, under whatever name: the save
// replaces what they read. Asked before the save, while the old file is the one they named. A file
// not there yet holds nothing a segment read, so a scene saving its edited surfaces to fresh names
// asks no segment; each name the segments share is asked once.
std::vector<tnSegmentImp*> segmentsReadingFrom(const char* path, const tnSegmentImp* saving)
{
    std::vector<tnSegmentImp*> out;
    struct stat there;
    if (!env || ::stat(path, &there) != 0)
        return out;
    std::unordered_map<std::string, bool> asked;
    for (tnFigureImp* figure : gList::snapshot<tnFigureImp>(env->getFigures()))
        for (tnSegmentImp* segment : gList::snapshot<tnSegmentImp>(figure->getSegments())) {
            if (segment == saving || !segment->getPsurf() || !segment->getFileName())
                continue;
            auto answer = asked.try_emplace(segment->getFileName(), false);
            if (answer.second)
                answer.first->second = SameFile(segment->getFileName(), path);
            if (answer.first->second)
                out.push_back(segment);
        }
    return out;
}

}  // namespace

// A world-coordinate save writes a moved copy: the live surface is never moved. The file then
// holds no longer the segment's own shape, so the segment keeps its file name, scale and
// modified mark.
int tnSegmentImp::savePsurfToFile(const char* path, int global)
{
    if (m_psurf == nullptr || path == nullptr)
        return 0;
    std::unique_ptr<MovedCopy> world;
    if (global) {
        gMatrix g;
        getGlobal(&g);
        world.reset(new MovedCopy(m_psurf, g));
        if (world->copy == nullptr)
            return 0;
    }
    // Nothing is opened ahead of the write: an emptied file would be all a failed write left.
    info("writing %s to \"%s\" (%s)...", orEmpty(getName()), path, global ? "global" : "local");
    tnPsurf* written = world ? world->copy : m_psurf;
    // A segment that named the file keeps the surface it holds: marked as edited, it is saved to a
    // file of its own when its scene or figure is written. So is this one when the file was its own
    // and now holds a moved copy.
    const std::vector<tnSegmentImp*> sharing = segmentsReadingFrom(path, global ? nullptr : this);
    const bool saved = WriteStreamFile(
        path, [&](FILE* file) { return written->write(file, 0, 1) != 0; },
        [&](const char*) { error("can't open %s\n", path); });
    if (!saved)
        return 0;
    for (tnSegmentImp* segment : sharing) {
        segment->setModified(1);
        if (segment->getFigureImp())
            segment->getFigureImp()->setModified(1);
    }
    if (!global) {
        m_psurf->rebaseScale();
        m_psurf->setFileName(path);
        setFileName(path);
        setModified(0);
    }
    return 1;
}

int tnSegmentImp::saveGeometryToFile(const char* path, int global)
{
    return m_psurf ? savePsurfToFile(path, global) : 0;
}

int tnSegmentImp::saveToArchive(int flag, char* dir)
{
    std::string full = orEmpty(getFullName());
    if (m_psurf != nullptr)
        return m_psurf->saveToArchive(&full[0], dir, getModified() | (flag ? 2 : 0));
    if (m_geometry != nullptr)
        return m_geometry->saveToArchive(&full[0], dir, 0);
    return 0;
}

int SetSegmentPsurf(tnSegmentImp* segment, const char* file, float* scale)
{
    return segment ? segment->setPsurf(file, scale) : 0;
}
