// The display-node base, the registry of live nodes, and the host's axes and scale.
#include "sg.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <functional>
#include <queue>
#include <vector>

#include "Dstruct.h"
#include "gMatrix.h"
#include "gList.h"
#include "gVector.h"
#include "sgFactory.h"
#include "tnAddressTable.h"
#include "tnDeferredDestruction.h"
#include "tnFigureImp.h"
#include "tnGlobal.h"
#include "tnGlyph.h"
#include "tnHuman.h"
#include "tnJointImp.h"
#include "tnMaterialImp.h"
#include "tnMessages.h"
#include "tnNode.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSim.h"
#include "tnSiteImp.h"
#include "tnSmoothSkin.h"
#include "tnTree.h"
#include "tnType.h"

sgFactory* sg::factory = nullptr;
sg::Axes sg::_hostAxis = sg::AXIS_PY;
float sg::_hostScale = 1.0f;

namespace {

// Every live node by address; walked in ascending address order. Nodes that outlive the registry
// at unload (destroyed by later static destructors) find it gone and leave it alone.
bool registryGone = false;

// A walk of sg::Update under way, told of the nodes made meanwhile; walks may nest.
struct Walk {
    std::vector<sg*> made;
    Walk* outer;
};
Walk* s_walk = nullptr;

struct Registry {
    tnAddressTable nodes;
    ~Registry() { registryGone = true; }
};

// Made on first use, so that nodes made during another unit's static start-up find it.
tnAddressTable& nodes()
{
    static Registry registry;
    return registry.nodes;
}

void enter(sg* node)
{
    nodes().insert(node, 1);
    for (Walk* walk = s_walk; walk; walk = walk->outer)
        walk->made.push_back(node);
}

// Address order, total over unrelated nodes.
bool below(const sg* a, const sg* b) { return std::less<const sg*>()(a, b); }

// The live nodes in ascending address order.
std::vector<sg*> sortedNodes()
{
    std::vector<sg*> sorted;
    for (const void* key : nodes().keys())
        sorted.push_back(static_cast<sg*>(const_cast<void*>(key)));
    std::sort(sorted.begin(), sorted.end(), below);
    return sorted;
}

}  // namespace

sg::sg() : m_timestamp(0), m_flags(SG_UPDATE), m_built(0)
{
    enter(this);
}

sg::sg(const sg& other)
    : m_timestamp(other.m_timestamp), m_flags(other.m_flags), m_built(other.m_built)
{
    name(other.m_name.get());
    enter(this);
}

sg& sg::operator=(const sg& other)
{
    if (this != &other) {
        m_name.reset();
        name(other.m_name.get());
        m_timestamp = other.m_timestamp;
        m_flags = other.m_flags;
        m_built = other.m_built;
    }
    return *this;
}

sg::~sg()
{
    if (debugOn(dbg::update))
        printf("~sg: deleting %s\n", m_name ? m_name.get() : "(null)");
    if (!registryGone)
        nodes().erase(this);
}

int sg::update()
{
    warning("no update method!\n");
    return 0;
}

int sg::build()
{
    warning("no build method!\n");
    return 0;
}

int sg::unBuild()
{
    warning("no un build method!\n");
    return 0;
}

void sg::name(const char* text)
{
    if (!text)
        return;
    size_t size = strlen(text) + 1;
    std::unique_ptr<char[]> copy(new char[size]);
    memcpy(copy.get(), text, size);
    m_name = std::move(copy);
}

void sg::Debug()
{
    info("sg::list :\n");
    int count = 0;
    for (const sg* node : sortedNodes()) {
        info("\t%20s \ttime=%d flag=%x\n", node->m_name ? node->m_name.get() : "(null)",
             node->m_timestamp, static_cast<unsigned>(node->m_flags));
        ++count;
    }
    info("sg::list %d items\n", count);
}

int sg::setUpVector(Axes axis)
{
    if (axis < AXIS_PX || axis > AXIS_NZ) {
        error("sg::setUpVector: no axis %d\n", static_cast<int>(axis));
        return 0;
    }
    _hostAxis = axis;
    return 1;
}

sg::Axes sg::getUpVector()
{
    return _hostAxis;
}

// Every conversion multiplies or divides by the scale.
int sg::setScaleFactor(float scale)
{
    if (!std::isfinite(scale)) {
        error("sg::setScaleFactor: %g is no scale\n", static_cast<double>(scale));
        return 0;
    }
    _hostScale = scale;
    return 1;
}

float sg::getScaleFactor()
{
    return _hostScale;
}

namespace {

// One row (x, y, z) from the library's axes into the host's, or back.
void axesFrom(float* v)
{
    float x = v[0], y = v[1], z = v[2];
    switch (sg::_hostAxis) {
    case sg::AXIS_PX: v[0] = y;  v[1] = -x; v[2] = z;  break;
    case sg::AXIS_NX: v[0] = -y; v[1] = x;  v[2] = z;  break;
    case sg::AXIS_NY: v[0] = x;  v[1] = -y; v[2] = -z; break;
    case sg::AXIS_PZ: v[0] = x;  v[1] = -z; v[2] = y;  break;
    case sg::AXIS_NZ: v[0] = x;  v[1] = z;  v[2] = -y; break;
    default: break;
    }
}

void axesTo(float* v)
{
    float x = v[0], y = v[1], z = v[2];
    switch (sg::_hostAxis) {
    case sg::AXIS_PX: v[0] = -y; v[1] = x;  v[2] = z;  break;
    case sg::AXIS_NX: v[0] = y;  v[1] = -x; v[2] = z;  break;
    case sg::AXIS_NY: v[0] = x;  v[1] = -y; v[2] = -z; break;
    case sg::AXIS_PZ: v[0] = x;  v[1] = z;  v[2] = -y; break;
    case sg::AXIS_NZ: v[0] = x;  v[1] = -z; v[2] = y;  break;
    default: break;
    }
}

void scaleRow(float* v, float factor)
{
    v[0] *= factor;
    v[1] *= factor;
    v[2] *= factor;
}

// The reciprocal of the host scale; a scale of 0 leaves lengths as they are rather than making
// them infinite.
float inverseScale()
{
    return sg::_hostScale != 0.0f ? 1.0f / sg::_hostScale : 1.0f;
}

void convertRow(float* v, int flags, bool toHost)
{
    if (flags & sg::CONVERT_AXES) {
        if (toHost)
            axesFrom(v);
        else
            axesTo(v);
    }
    if (flags & sg::CONVERT_SCALE)
        scaleRow(v, toHost ? sg::_hostScale : inverseScale());
}

}  // namespace

void sg::from(gMatrix& matrix, int flags)
{
    for (float* row : matrix.m)
        convertRow(row, flags, true);
}

void sg::from(gVector& vector, int flags)
{
    convertRow(vector.v, flags, true);
}

void sg::to(gMatrix& matrix, int flags)
{
    for (float* row : matrix.m)
        convertRow(row, flags, false);
}

void sg::to(gVector& vector, int flags)
{
    convertRow(vector.v, flags, false);
}

namespace {

void buildIfNeeded(sg* node)
{
    if (node && !node->built())
        node->build();
}

// Rebuild step 6, segments: the world segment never gets a node of its own.
int buildSegmentNode(tnSegmentImp* segment, void**)
{
    if (static_cast<tnSegment*>(segment) == env->getWorld()) {
        if (debugOn(dbg::update))
            printf("builder: ignoring world!\n");
        return 1;
    }
    if (!segment->getSG() && sg::factory)
        segment->setSG(sg::factory->sgMakeSegment(segment));
    buildIfNeeded(segment->getSG());
    return 1;
}

// Rebuild step 6, joints.
int buildJointNode(tnJointImp* joint, void**)
{
    if (!joint->getSG() && sg::factory)
        joint->setSG(sg::factory->sgMakeJoint(joint));
    buildIfNeeded(joint->getSG());
    return 1;
}

void buildMaterialNodes()
{
    for (gList* n = nullptr; (n = gList::iterator(tnMaterialImp::list(), n));) {
        tnMaterialImp* material = tnMaterialImp::resolve(n);
        if (!material->getSG() && sg::factory)
            material->setSG(sg::factory->sgMakeMaterial(material));
        buildIfNeeded(material->getSG());
    }
}

void buildFigureNodes()
{
    for (gList* n = nullptr; (n = gList::iterator(env->getFigures(), n));) {
        tnFigure* figure = static_cast<tnFigure*>(n->getData());
        auto* imp = dynamic_cast<tnFigureImp*>(figure);
        if (imp && !imp->getSG() && sg::factory)
            imp->setSG(sg::factory->sgMakeFigure(imp));
        buildIfNeeded(figure->getSG());
        tnHuman* human = figure->getHuman();
        if (auto* skin = dynamic_cast<tnSmoothSkinImpl*>(human ? human->getSmoothSkin() : nullptr))
            skin->buildSceneGraph();
    }
}

}  // namespace

void sg::RebuildDB()
{
    tnDeferredDestruction deferred;
    if (!env) {
        if (debugOn(dbg::update))
            printf("op::Rebuild(): aborting a rebuild as env not defined\n");
        return;
    }
    if (env->getInParser()) {
        if (debugOn(dbg::update))
            printf("op::Rebuild(): aborting a rebuild as Tamsel parser active!\n");
        return;
    }
    if (!env->isCleanTree())
        MkTamselTree();
    for (gList* n = nullptr; (n = gList::iterator(env->getSegments(), n));)
        static_cast<tnSegment*>(n->getData())->loadMaterials();
    buildMaterialNodes();
    buildFigureNodes();
    // The display walk: only what is shown or leads to something shown.
    TraverseEnvironment(buildSegmentNode, nullptr, buildJointNode, nullptr, 0);
    // Glyphs get their nodes only when they are made.
    if (const std::list<tnGlyph*>* glyphs = tnGlyph::getGlyphList())
        for (tnGlyph* glyph : *glyphs)
            buildIfNeeded(glyph->getSG());
    tnSim::execCallbacks("post_sg_rebuild", nullptr);
    Update(1);
}

namespace {

// What sg::Update needs of a node's object.
struct Shown {
    int timestamp;
    bool glyph;
    bool site;
    bool invalid;  // a tnNode whose global transform is not up to date
};

Shown inspect(tnObject* object)
{
    tnType* type = object->getType();
    tnType* glyphType = tnGlyph::getClassType();
    tnType* siteType = tnSiteImp::getClassType();
    const tnNode* node = dynamic_cast<const tnNode*>(object);
    Shown shown;
    shown.timestamp = object->getTimestamp();
    shown.glyph = type == glyphType || type->isDerivedFrom(glyphType);
    shown.site = type == siteType;
    shown.invalid = node && !node->getNodeFlag(tnNode::NF_VALID);
    return shown;
}

bool wanted(const Shown& shown, int nodeTimestamp, int override)
{
    bool newer = nodeTimestamp < shown.timestamp;
    if (shown.glyph)
        return newer || shown.invalid;
    return override || newer || (shown.invalid && !shown.site);
}

}  // namespace

void sg::updateOne(sg* node, int override, int& sum, int& updated)
{
    tnObject* object = node->getTR();
    if (!(node->m_flags & SG_UPDATE) || !object)
        return;
    Shown shown = inspect(object);
    if (!wanted(shown, node->m_timestamp, override))
        return;
    if (debugOn(dbg::update))
        printf(shown.glyph ? "   sg::update %s (glyph)\n" : "   sg::update %s\n",
               node->m_name ? node->m_name.get() : "(null)");
    sum += node->update();
    ++updated;
    if (nodes().contains(node))
        node->m_timestamp = object->getTimestamp();
}

int sg::Update(int override)
{
    tnDeferredDestruction deferred;
    if (!env) {
        if (debugOn(dbg::update))
            printf("sg::Update(): aborting a rebuild as env not defined\n");
        return 0;
    }
    if (env->getInParser()) {
        if (debugOn(dbg::update))
            printf("sg::Update(%d): aborting a rebuild as Tamsel parser active!\n", override);
        return 0;
    }
    int sum = 0, updated = 0, total = 0;
    // Each step goes to the least live node above the last one, as an update() may make or
    // delete nodes: those made meanwhile join the walk through the heap.
    const std::vector<sg*> sorted = sortedNodes();
    Walk walk{{}, s_walk};
    s_walk = &walk;
    std::priority_queue<sg*, std::vector<sg*>, std::greater<sg*>> made;
    size_t at = 0;
    sg* last = nullptr;
    for (;;) {
        for (sg* node : walk.made)
            if (!last || below(last, node))
                made.push(node);
        walk.made.clear();
        while (!made.empty() && last && !below(last, made.top()))
            made.pop();
        const bool fromSorted = at < sorted.size() && (made.empty() || below(sorted[at], made.top()));
        if (!fromSorted && made.empty())
            break;
        sg* node = fromSorted ? sorted[at++] : made.top();
        if (!fromSorted)
            made.pop();
        if (last && !below(last, node))
            continue;
        if (!nodes().contains(node))
            continue;
        last = node;
        ++total;
        updateOne(node, override, sum, updated);
    }
    s_walk = walk.outer;
    if (debugOn(dbg::update))
        printf("sg::Update: updated %3d (%3d) out of %3d sg's [override=%d, timestamp=%d]\n", sum,
               updated, total, override, tnGlobal::getTimestamp());
    tnSim::execCallbacks("sg::Update", nullptr);
    return sum;
}
