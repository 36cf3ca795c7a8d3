/*
 * Builds, names, looks up and tears down segments, and keeps their sites, modified marks and time
 * stamps. A segment sits in the scene's list and, when it has a figure, in that figure's list too:
 * the constructor joins them and the destructor leaves them. A later name change goes through
 * rename, which carries it on to the full name, the sites and the display node, then marks the
 * tree as changed. Plain values report to the figure through blockValueChanged instead. Joints are
 * not stored per segment but gathered from its sites on request.
 */
#include "tnSegmentImp.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gList.h"
#include "psurf.h"
#include "sgFactory.h"
#include "tnBoneStamps.h"
#include "tnFigureImp.h"
#include "tnFiniteValues.h"
#include "tnGeometry.h"
#include "tnGlobal.h"
#include "tnJoint.h"
#include "tnLightSource.h"
#include "tnMessages.h"
#include "tnNames.h"
#include "tnNameText.h"
#include "tnPath.h"
#include "tnScene.h"
#include "tnSegPhys.h"
#include "tnSim.h"
#include "tnSite.h"
#include "tnTree.h"
#include "tnType.h"

// Two names share the value 3, so a name maps to one mode but mode 3 does not map back to one
// name. The null entry ends the table.
const NamedType tnSegmentImp::display_mode[] = {
    {"wireframe", 1},
    {"shaded", 2},
    {"transparent_shaded", 3},
    {"transparent_wireframe", 4},
    {"transparent", 3},
    {nullptr, 0},
};

tnType* tnSegmentImp::s_classType = nullptr;
// One list serves every segment: a getJoints call on any segment refills it, so a caller must
// finish with the result, or copy it, before the next call.
gList* tnSegmentImp::s_joints = nullptr;

void tnSegmentImp::initClass() { s_classType = new tnType(tnNode::getClassType(), "tnSegmentImp"); }

tnType* tnSegmentImp::getClassType()
{
    // Made on first use, so the constructor can ask for the type even when initClass has not run.
    if (s_classType == nullptr)
        initClass();
    return s_classType;
}

// The absolute scale starts at 1 because scaleFast multiplies into it: scaling by 2 and then by 3
// leaves 6.
tnSegmentImp::tnSegmentImp(const char* name, tnFigureImp* figure)
    : m_derivedUse(0), m_psurf(nullptr), m_geometry(nullptr), m_light(nullptr),
      m_materials(nullptr), m_nmaterials(0), m_figure(figure), m_kind(1), m_path(nullptr),
      m_rootSite(nullptr), m_phys(nullptr), m_sg(nullptr), m_absScale(1, 1, 1)
{
    setType(getClassType());
    setNodeFlag(NF_MODIFIED | NF_TREEWALK | NF_VALID | NF_KEPT | NF_TRAVERSAL | NF_BRANCH, 0);
    // The name is settled before the segment joins either list, so the search for a unique name
    // meets only the segments already there. A parser figure's segment skips that search.
    if (tnSim::isParserFigureOpt(figure))
        nameUnchecked(name);
    else
        rename(name, false);
    m_phys = new tnSegPhys(this);
    if (figure != nullptr)
        figure->addSegment(this);
    env->addSegment(this);
    structureChanged();
    setNodeFlag(NF_VALID, 1);
    // Made last, when the segment is named and listed. Without a factory m_sg stays null, which is
    // why its users test it first.
    if (sg::factory != nullptr)
        m_sg = sg::factory->sgMakeSegment(this);
    env->changeTimestamp = tnGlobal::setTimestamp();
    // The number stamp moves on creation and on destruction, the create stamp only here.
    s_segmentNumObject.setTimestamp();
    s_segmentCreateObject.setTimestamp();
}

tnSegmentImp::~tnSegmentImp()
{
    if (m_figure != nullptr && !m_figure->delSegment(this))
        error("can't delete segment %s from figure list\n", orEmpty(getFullName()));
    if (!env->delSegment(this))
        error("can't delete segment %s from env list\n", orEmpty(getFullName()));
    DeleteLight(m_light);
    // The path goes before its point sites, so that their going rebuilds nothing.
    if (m_kind == 3)
        delete m_path;
    m_path = nullptr;
    // A site leaves the list in its destructor, and whatever named list still holds it when it
    // goes (tnObject's destructor), so the loop always ends; an empty node is taken off by hand.
    m_sites.forgetNames();
    while (m_sites != nullptr) {
        // The handle is the last node of a circular list, so its next is the first node.
        tnSite* site = static_cast<tnSite*>(m_sites.list()->next->data);
        if (site)
            delete site;
        else
            m_sites.remove(nullptr);
    }
    // Must run while m_materials is still set: it frees the surface's attribute table only if that
    // is not the segment's own array, which is freed once, further down.
    releasePsurf();
    // A geometry accepted by setGeometry belongs to the segment from then on.
    delete m_geometry;
    delete m_phys;
    delete m_sg;
    m_fileName.reset();
    std::free(m_materials);
    s_segmentNumObject.setTimestamp();
    s_segmentDeleteObject.setTimestamp();
    m_bones.clear();
    m_bones.shrink_to_fit();
}

// A figure is required here, though the constructor accepts null. It must really be a tnFigureImp,
// as the cast is not checked.
tnSegment* tnSegmentImp::createInMemory(tnFigure* figure, const char* name)
{
    if (figure == nullptr) {
        error("tnSegment::createInMemory: no figure\n");
        return nullptr;
    }
    return new tnSegmentImp(name, static_cast<tnFigureImp*>(figure));
}

// ---- naming and lookup ----

void tnSegmentImp::nameUnchecked(const char* name)
{
    std::string cut;
    // The answer is not tested, unlike in rename, and a duplicate name is left as it is.
    admitName(name, cut, "segment");
    tnObject::setName(name);
    setFullName(m_figure ? m_figure->getName() : nullptr, getName());
}

// The scene and the figure must rebuild their tree.
void tnSegmentImp::structureChanged()
{
    env->setModified(1);
    TreeChanged(m_figure);
}

int tnSegmentImp::setName(const char* name) { return rename(name, true); }

// With a null name the segment keeps its own name and only what derives from it is renewed.
// Returns 0, with nothing changed, when the name is not admitted.
int tnSegmentImp::rename(const char* name, bool follow)
{
    std::string cut;
    if (!admitName(name, cut, "segment"))
        return 0;
    tnFigureImp::PartRename renaming(m_figure, follow && name);
    if (name != nullptr) {
        gList* list = m_figure ? m_figure->getSegments() : env->getSegments();
        // Names are unique within one figure, so two figures may each have a segment of the same
        // name. Without a figure the scene's whole list is searched.
        const std::string unique = tnObject::uniqueNameFor(name, list, NAME_MAX_LENGTH + 1);
        // Copied before setName, because partRenamed needs the old name once getName already gives
        // the new one.
        const std::string oldName = getName() ? getName() : "";
        tnObject::setName(unique.c_str());
        if (m_figure)
            m_figure->partRenamed(this, oldName.c_str());
    }
    setFullName(m_figure ? m_figure->getName() : nullptr, getName());
    for (gList* node = gList::iterator(m_sites, nullptr); node;
         node = gList::iterator(m_sites, node))
        RenameSite(static_cast<tnSite*>(node->data), nullptr);
    if (m_sg != nullptr)
        m_sg->name(getFullName());
    setTimestamp();
    structureChanged();
    return 1;
}

namespace {

// Takes the next component (up to '.', ' ', ',' or the end) off the path: the path is left just
// past the separator, or null when the text ended there.
std::string nextComponent(char** path)
{
    char* text = *path;
    // Each separator counts by itself: "hip, knee" gives "hip" and leaves " knee", from which the
    // next call takes an empty component.
    size_t length = std::strcspn(text, ". ,");
    std::string component(text, length);
    *path = text[length] != '\0' ? text + length + 1 : nullptr;
    return component;
}

}  // namespace

tnSegment* tnSegmentImp::find(tnFigure* figure, char** path)
{
    if (path == nullptr || *path == nullptr)
        return nullptr;
    if (figure == nullptr) {
        if (std::strcmp(*path, "world") == 0)
            return env->getWorld();
        // Kept so that a failed figure lookup can be undone and the same text tried as "world"
        // followed by more, such as "world.x".
        char* start = *path;
        figure = tnFigureImp::find(path);
        if (figure == nullptr) {
            *path = start;
            return nextComponent(path) == "world" ? env->getWorld() : nullptr;
        }
    }
    // The text ended with the figure's name, so no segment was named.
    if (*path == nullptr)
        return nullptr;
    std::string name = nextComponent(path);
    return static_cast<tnSegment*>(tnObject::find(figure->getSegments(), name.c_str()));
}

tnSegment* tnSegmentImp::find(gList* list, const char* name)
{
    return static_cast<tnSegment*>(tnObject::find(list, name));
}

tnSegment* tnSegmentImp::resolve(gList* node)
{
    return node ? static_cast<tnSegment*>(node->data) : nullptr;
}

// ---- timestamps, properties and plain fields ----

void tnSegmentImp::setTimestamp(long timestamp)
{
    tnObject::setTimestamp(timestamp);
    setMeshTimestamps();
}

// The leading :: reaches the free function, which the member of the same name hides.
void tnSegmentImp::stampBoneMeshes() { ::stampBoneMeshes(getFigureImp(), m_bones); }

// The segment only points to its bones: clearing the list deletes none of them.
void tnSegmentImp::addBone(tnBone* bone) { m_bones.push_back(bone); }

void tnSegmentImp::clearBones() { m_bones.clear(); }

// The world segment has no figure to fall back on: its own properties only.
int tnSegmentImp::searchProperty(const char* name, tnValue* value)
{
    // The segment's own property wins over the figure's.
    if (getProperty(name, value))
        return 1;
    return m_figure ? m_figure->searchProperty(name, value) : 0;
}

tnFigure* tnSegmentImp::getFigure() { return m_figure; }

int tnSegmentImp::getModified() { return getNodeFlag(NF_MODIFIED); }

// Only the lowest bit counts: 3 sets the mark, 2 clears it.
void tnSegmentImp::setModified(int modified) { setNodeFlag(NF_MODIFIED, modified & 1); }

void tnSegmentImp::blockValueChanged()
{
    if (m_figure != nullptr)
        m_figure->partChanged();
}

void tnSegmentImp::setInertiaVector(const gVector& inertia)
{
    // A refused value leaves the old one in place and the figure untold.
    if (!finiteValues(inertia, "setInertiaVector", getFullName()))
        return;
    m_inertiaVector = inertia;
    blockValueChanged();
}

void tnSegmentImp::setSphere(float sphere)
{
    if (!finiteValue(sphere, "setSphere", getFullName()))
        return;
    m_sphere = sphere;
    blockValueChanged();
}

void tnSegmentImp::setVRPD(float vrpd)
{
    if (!finiteValue(vrpd, "setVRPD", getFullName()))
        return;
    m_vrpd = vrpd;
    blockValueChanged();
}

sgSegment* tnSegmentImp::getSG() { return m_sg; }

// The first node stays: a later one is ignored and not deleted here, while the one held is deleted
// with the segment.
void tnSegmentImp::setSG(sgSegment* node)
{
    if (!m_sg)
        m_sg = node;
}

const tnDisplayFlags& tnSegmentImp::getDisplayFlags() const { return m_displayFlags; }

// ---- sites and joints ----

gList* tnSegmentImp::getSites() { return m_sites; }

int tnSegmentImp::getNSites() { return circlistlength(m_sites); }

void tnSegmentImp::addSite(tnSite* site) { m_sites.append(site); }

int tnSegmentImp::delSite(tnSite* site)
{
    return m_sites.remove(site);
}

// The list keeps its nodes from call to call (trimmed or grown at the front, so its last node, the
// list's handle, stays put while it is not empty): callers see the same list object, refilled.
gList* tnSegmentImp::getJoints()
{
    // Gathered first, so the count is known before the shared list is resized. A joint listed by
    // two of the sites appears twice.
    std::vector<void*> joints;
    for (gList* node = gList::iterator(m_sites, nullptr); node;
         node = gList::iterator(m_sites, node)) {
        gList* list = static_cast<tnSite*>(node->data)->getJoints();
        for (gList* j = gList::iterator(list, nullptr); j; j = gList::iterator(list, j))
            joints.push_back(j->data);
    }
    int count = static_cast<int>(joints.size());
    // At most one of these two loops runs: from 5 nodes to 3 joints the first drops two, from 0 to
    // 2 the second adds two empty nodes, filled below.
    for (int n = circlistlength(s_joints); n > count; n--)
        gList::deleteNode(&s_joints, s_joints->next, nullptr);
    for (int n = circlistlength(s_joints); n < count; n++)
        gList::insert(&s_joints, nullptr);
    gList* node = gList::iterator(s_joints, nullptr);
    for (void* joint : joints) {
        node->data = joint;
        node = gList::iterator(s_joints, node);
    }
    return s_joints;
}

// Counts without touching the shared list, so a result of getJoints still in use survives this
// call.
int tnSegmentImp::getNJoints()
{
    int count = 0;
    for (gList* node = gList::iterator(m_sites, nullptr); node;
         node = gList::iterator(m_sites, node))
        count += static_cast<tnSite*>(node->data)->getNumJoints();
    return count;
}
