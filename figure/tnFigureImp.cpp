#include "tnFigureImp.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gList.h"
#include "sg.h"
#include "sgFactory.h"
#include "tnArguments.h"
#include "tnChannel.h"
#include "tnDeferredDestruction.h"
#include "tnFigPhys.h"
#include "tnFigureConstraints.h"
#include "tnFiniteValues.h"
#include "tnGroupJoints.h"
#include "tnHuman.h"
#include "tnHumanImp.h"
#include "tnJointImp.h"
#include "tnMaterialImp.h"
#include "tnMessages.h"
#include "tnNameText.h"
#include "tnNames.h"
#include "tnReaders.h"
#include "tnScene.h"
#include "tnPsurf.h"
#include "tnSegmentImp.h"
#include "tnSim.h"
#include "tnSiteImp.h"
#include "tnSmoothSkin.h"
#include "tnPosture.h"
#include "tnPropertyList.h"
#include "tnString.h"
#include "tnTree.h"
#include "tnType.h"

tnType* tnFigureImp::s_classType = nullptr;

namespace {

tnSmoothSkinImpl* rigSkin(tnHuman* human)
{
    return human ? dynamic_cast<tnSmoothSkinImpl*>(human->getSmoothSkin()) : nullptr;
}

// The channel that records the figure under that name, if any.
tnChannel* recordingChannel(tnFigure* figure, const char* name)
{
    return name ? FindChannel(tarnchannels, name, figure) : nullptr;
}

void deleteRecordingChannel(tnFigure* figure)
{
    if (tnChannel* channel = recordingChannel(figure, figure->getName())) {
        deletecirclistdata(&tarnchannels, channel, nullptr, nullptr);
        DeleteChannel(channel);
    }
}

// The number of a property truncated to an integer; 0 without one.
int propertyInt(tnObject* object, const char* name, int* out)
{
    tnValue value;
    if (!object->getProperty(name, &value) || value.kind != tnValue::V_NUMBER)
        return 0;
    *out = static_cast<int>(value.number);
    return 1;
}

// The figure whose file holds the object's properties: the figure itself or the figure of one of
// its segments, sites or joints.
tnFigure* figureHolding(tnObject* object)
{
    if (auto* figure = dynamic_cast<tnFigure*>(object))
        return figure;
    if (auto* segment = dynamic_cast<tnSegment*>(object))
        return segment->getFigure();
    if (auto* site = dynamic_cast<tnSite*>(object))
        return site->getFigure();
    if (auto* joint = dynamic_cast<tnJoint*>(object))
        return joint->getFigure();
    return nullptr;
}

// "assign_property": a property given to a figure or a part of it changes its figure file.
int propertyAssigned(void*, void* assignment, tnCallback*)
{
    auto* record = static_cast<tnPropertyAssignment*>(assignment);
    if (tnFigure* figure = figureHolding(record ? record->object : nullptr))
        static_cast<tnFigureImp*>(figure)->partChanged();
    return 1;
}

}  // namespace

void tnFigureImp::initClass() { s_classType = new tnType(tnNode::getClassType(), "tnFigureImp"); }

tnType* tnFigureImp::getClassType()
{
    if (!s_classType)
        initClass();
    return s_classType;
}

tnFigureImp::tnFigureImp(const char* name)
{
    setType(getClassType());
    static const bool watchingProperties =
        tnSim::bindCallback("assign_property", "figure parts", propertyAssigned, nullptr) != nullptr;
    (void)watchingProperties;
    // A figure caches no global transform, so it is never out of date that way: the display
    // updates its node only when it changes.
    setNodeFlag(NF_VALID, 1);
    m_physics = new tnFigPhys(this);
    setName(name);
    if (env)
        env->addFigure(this);
    arrangefigurelist();
    if (env)
        env->setModified(1);
    TreeChanged(this);
    makeRootJoint();
    if (sg::factory)
        m_sg = sg::factory->sgMakeFigure(this);
    s_figureNumObject.setTimestamp();
    s_figureCreateObject.setTimestamp();
}

// The root joint holds the figure's six placement values in its displacement and hangs it from the
// world's "base" site; it is listed neither with the figure's joints nor in the scene.
void tnFigureImp::makeRootJoint()
{
    m_rootJoint = new tnJointImp("root", this);
    m_rootJoint->setRootJointFlag(1);
    tnSegment* world = env ? env->getWorld() : nullptr;
    auto* base = world ? static_cast<tnSiteImp*>(tnObject::find(world->getSites(), "base"))
                       : nullptr;
    m_rootJoint->setSite(1, base);
    m_rootJoint->setRootSite(base);
    // Root joints hang on the site's list of hanging joints, apart from the joints of its figure.
    if (base)
        base->addHangingJoint(m_rootJoint);
}

tnFigureImp::~tnFigureImp()
{
    EndPostureTransition(this);
    deleteRecordingChannel(this);
    if (tnHuman* human = m_human) {
        if (tnSmoothSkinImpl* skin = rigSkin(human))
            skin->unBuildSceneGraph();
        // Let go first: the human goes only with the figure that carries it.
        m_human = nullptr;
        if (env)
            deletecirclistdata(&env->humans, this, nullptr, nullptr);
        tnHuman::destroy(human);
    }
    releaseDisplay();
    delete m_postureList;
    m_postureList = nullptr;
    delete m_materialList;
    m_materialList = nullptr;
    delete m_physics;
    m_physics = nullptr;
    const SceneTreeFigureGoing going(this);
    leaveHangingSite();
    if (m_attached) {
        deleteStartingConstraints();
        rehangAttached();
    }
    deleteParts();
    if (!env || !env->delFigure(this))
        error("can't delete figure %s from env list\n", getName() ? getName() : "(nil)");
    tnMaterialImp::destroy(this, nullptr);
    freeRecord();
    s_figureNumObject.setTimestamp();
    s_figureDeleteObject.setTimestamp();
}

// The figure's own lists are walked rather than its tree: a tree not rebuilt since the last change
// may hold a loop, and a deep one would overflow the transform stack that a tree walk saves at
// every level. Every part, rooted or not, is reached once.
void tnFigureImp::releaseDisplay()
{
    for (tnSegment* segment : gList::snapshot<tnSegment>(m_segments))
        invalidatesegmentvisitor(static_cast<tnSegmentImp*>(segment), nullptr);
    for (tnSite* site : gList::snapshot<tnSite>(m_sites))
        invalidatesitevisitor(site, nullptr);
    for (tnJoint* joint : gList::snapshot<tnJoint>(m_joints))
        invalidatejointvisitor(static_cast<tnJointImp*>(joint), nullptr);
    invalid();
    if (m_sg)
        m_sg->unBuild();
}

// The root joint leaves every site it hangs from, the world's included, so that no list keeps it
// once it is deleted.
void tnFigureImp::leaveHangingSite()
{
    auto* from = static_cast<tnSiteImp*>(m_rootJoint ? m_rootJoint->site(1) : nullptr);
    if (!from)
        return;
    if (auto* owner = static_cast<tnFigureImp*>(from->getFigure()))
        deletecirclistdata(&owner->m_attached, this, nullptr, nullptr);
    from->removeHangingJoint(m_rootJoint);
}

// Constraints whose chains start in this figure would reach into the figures hung from it.
void tnFigureImp::deleteStartingConstraints() { DeleteStartingConstraints(this); }

// Each attached figure stays where it is in the world, hung from the world's root site instead.
void tnFigureImp::rehangAttached()
{
    while (m_attached) {
        auto* child = static_cast<tnFigureImp*>(m_attached->next->data);
        if (!child->setRootJoint())
            deletecirclistdata(&m_attached, child, nullptr, nullptr);
        // Rooted again from its new site.
        SceneTreeChangedIn(child);
    }
}

// The lists go one part at a time: their name indexes go first.
void tnFigureImp::deleteParts()
{
    m_joints.forgetNames();
    m_segments.forgetNames();
    m_sites.forgetNames();
    // A part that goes leaves every named list still holding it (tnObject's destructor), so each
    // loop ends; an empty node is taken off by hand.
    while (m_joints) {
        auto* joint = static_cast<tnJoint*>(m_joints.list()->next->data);
        if (!tnJointImp::destroy(joint))
            m_joints.remove(nullptr);
    }
    // Before the sites: a joint taken off the list may still be connected to some.
    for (tnJointImp* joint : unlistedJoints())
        tnJointImp::destroy(joint);
    while (m_segments) {
        auto* segment = static_cast<tnSegment*>(m_segments.list()->next->data);
        if (segment)
            delete segment;
        else
            m_segments.remove(nullptr);
    }
    // Last: the joints' destructors still reach their groups.
    for (tnGroupJoints* group : gList::snapshot<tnGroupJoints>(m_groups))
        DeleteGroup(group);
}

void tnFigureImp::freeRecord()
{
    m_segments.clear();
    m_sites.clear();
    m_joints.clear();
    gList::destroy(&m_groups, nullptr);
    // Each posture leaves the list as it goes.
    while (m_postures)
        tnPosture::remove(static_cast<tnPosture*>(m_postures->next->data));
    gList::destroy(&m_attached, nullptr);
    m_constraints.clear();
    m_materialPool.clear();
    delete[] m_fileName;
    m_fileName = nullptr;
    delete m_rootJoint;
    m_rootJoint = nullptr;
    delete m_sg;
    m_sg = nullptr;
    delete[] m_filePath;
    m_filePath = nullptr;
    delete[] m_archive;
    m_archive = nullptr;
    delete[] m_mesh;
    m_mesh = nullptr;
}

int tnFigureImp::destroy(tnFigure* figure)
{
    tnDeferredDestruction deferred;
    if (!figure)
        return 1;
    // A transition holds the figure's constraints aside: they go back first, to be deleted here.
    EndPostureTransition(figure);
    DeleteFigureConstraints(static_cast<tnFigureImp*>(figure));
    deleteRecordingChannel(figure);
    delete figure;
    return 1;
}

tnFigureImp* tnFigureImp::find(char** path)
{
    std::string part;
    nextpathpart(path, part);
    return env ? find(env->getFigures(), part.c_str()) : nullptr;
}

// The scene's own list is searched through its name index.
tnFigureImp* tnFigureImp::find(gList* figures, const char* name)
{
    if (env && figures && figures == env->getFigures())
        return static_cast<tnFigureImp*>(env->findListedFigure(name));
    return static_cast<tnFigureImp*>(static_cast<tnFigure*>(tnObject::find(figures, name)));
}

tnFigureImp* tnFigureImp::resolve(gList* node)
{
    return node ? static_cast<tnFigureImp*>(static_cast<tnFigure*>(node->data)) : nullptr;
}

// The figure takes a name of its own among the scene's figures.
tnFigureImp* tnFigureImp::readFromFile(const char* path, const char* name)
{
    tnDeferredDestruction deferred;
    std::string wanted = name ? name : "";
    std::vector<char> unique(wanted.size() + 64);
    UniqueFigureName(unique.data(), wanted.c_str(), env ? env->getFigures() : nullptr);
    return ReadFigure(unique.data(), path);
}

void tnFigureImp::setSG(sgFigure* node)
{
    if (!m_sg)
        m_sg = node;
}

// The scene's figure order may need arranging again.
void tnFigureImp::setHuman(tnHuman* human)
{
    m_human = human;
    figurehumanchanged();
}

// Numbering keeps a unique name within the longest name, so that it reads back whole.
int tnFigureImp::setName(const char* name)
{
    std::string cut;
    if (!name || !admitName(name, cut, "figure"))
        return 0;
    std::string oldFullName = getFullName() ? getFullName() : "";
    bool hadFullName = getFullName() != nullptr;
    const size_t room = NAME_MAX_LENGTH + 1;
    const std::string unique =
        env ? env->uniqueFigureName(name, room) : tnObject::uniqueNameFor(name, nullptr, room);
    tnObject::setName(unique.c_str());
    countOrderingRename();
    if (env)
        env->figureRenamed(this);
    setFullName(nullptr, unique.c_str());
    renameParts();
    tnMaterialImp::setFigureName(this);
    if (hadFullName)
        if (tnChannel* channel = recordingChannel(this, oldFullName.c_str()))
            channel->rename(getName());
    if (m_sg)
        m_sg->name(getName());
    setTimestamp();
    if (env)
        env->setModified(1);
    TreeChanged(this);
    return 1;
}

// Each part keeps its name and takes the figure's new name into its full name.
void tnFigureImp::renameParts()
{
    for (tnSegment* segment : gList::snapshot<tnSegment>(m_segments))
        segment->setName(nullptr);
    for (tnJoint* joint : gList::snapshot<tnJoint>(m_joints))
        joint->setName(nullptr);
    for (tnGroupJoints* group : gList::snapshot<tnGroupJoints>(m_groups))
        group->setName(nullptr);
    if (m_rootJoint)
        m_rootJoint->setName(nullptr);
}

int tnFigureImp::searchProperty(const char* name, tnValue* value)
{
    if (tnObject::searchProperty(name, value))
        return 1;
    return env ? env->searchProperty(name, value) : 0;
}


namespace {

// Drops the entry of the name when it is the part's own (a later part of the same name replaced it
// otherwise).
template <class Part>
void forgetName(std::map<std::string, Part*>& names, Part* part, const char* name)
{
    if (name == nullptr)
        return;
    auto entry = names.find(name);
    if (entry != names.end() && entry->second == part)
        names.erase(entry);
}

template <class Part>
void moveName(std::map<std::string, Part*>& names, Part* part, const char* oldName)
{
    auto entry = oldName ? names.find(oldName) : names.end();
    if (entry == names.end() || entry->second != part)
        return;
    names.erase(entry);
    if (part->getName())
        names[part->getName()] = part;
}

}  // namespace

tnSegment* tnFigureImp::findSegmentParser(const char* name)
{
    return name ? m_segmentNames[name] : nullptr;
}

tnJoint* tnFigureImp::findJointParser(const char* name) { return name ? m_jointNames[name] : nullptr; }

void tnFigureImp::cleanUpParser()
{
    m_segmentNames.clear();
    m_jointNames.clear();
    m_numPopFigFig = m_numPushFig = m_numFileRef = 0;
}

void tnFigureImp::partRenamed(tnSegment* segment, const char* oldName)
{
    moveName(m_segmentNames, segment, oldName);
}

void tnFigureImp::partRenamed(tnJoint* joint, const char* oldName)
{
    moveName(m_jointNames, joint, oldName);
    partChanged();
}

int tnFigureImp::s_movingParts = 0;

// A file being read renames freely: the load offers its figures once it is done.
tnFigureImp::PartRename::PartRename(tnFigureImp* figure, bool renaming)
    : m_figure(renaming && s_movingParts == 0 && !(env && env->getInParser()) ? figure : nullptr)
{
    if (m_figure && m_figure->isBeingRead())
        m_figure = nullptr;
    if (m_figure && !m_figure->getHuman())
        m_wasComplete = tnHumanImp::canCreate(m_figure);
}

tnFigureImp::PartRename::~PartRename()
{
    if (m_figure && (m_figure->getHuman() || !m_wasComplete))
        m_figure->becomeHumanWhenComplete();
}

void tnFigureImp::partRenamed(tnSite* site)
{
    if (site == m_comSite && std::strcmp(site->getName(), "center_of_mass") != 0)
        m_comSite = nullptr;
}

void tnFigureImp::addJoint(tnJoint* joint)
{
    m_unlistedJoints.erase(static_cast<tnJointImp*>(joint));
    m_joints.append(joint);
    if (joint && joint->getName() && tnSim::isParserFigureOpt(this))
        m_jointNames[joint->getName()] = joint;
}

void tnFigureImp::addSegment(tnSegment* segment)
{
    m_segments.append(segment);
    if (segment && segment->getName() && tnSim::isParserFigureOpt(this))
        m_segmentNames[segment->getName()] = segment;
}

void tnFigureImp::addSite(tnSite* site) { m_sites.append(site); }

bool tnFigureImp::listsJoint(const tnJoint* joint) const { return m_joints.holds(joint); }

int tnFigureImp::delJoint(tnJoint* joint)
{
    if (joint == nullptr)
        return m_joints.remove(joint);
    forgetName(m_jointNames, joint, joint->getName());
    const int removed = m_joints.remove(joint);
    if (removed && joint->getFigure() == this)
        noteUnlisted(static_cast<tnJointImp*>(joint), true);
    return removed;
}

void tnFigureImp::noteUnlisted(tnJointImp* joint, bool unlisted)
{
    if (unlisted)
        m_unlistedJoints.insert(joint);
    else
        m_unlistedJoints.erase(joint);
}

std::vector<tnJointImp*> tnFigureImp::unlistedJoints() const
{
    return std::vector<tnJointImp*>(m_unlistedJoints.begin(), m_unlistedJoints.end());
}

void tnFigureImp::passUnlistedJoints(tnFigureImp* to)
{
    MovingParts moving;
    for (tnJointImp* joint : unlistedJoints()) {
        joint->setFigure(to);
        std::string name = joint->getName() ? joint->getName() : "";
        joint->setName(name.c_str());
    }
}

int tnFigureImp::delSegment(tnSegment* segment)
{
    if (segment)
        forgetName(m_segmentNames, segment, segment->getName());
    return m_segments.remove(segment);
}

// A centre-of-mass site that goes or moves to another figure is made again on next need.
int tnFigureImp::delSite(tnSite* site)
{
    if (site != nullptr && site == m_comSite)
        m_comSite = nullptr;
    return m_sites.remove(site);
}

void tnFigureImp::getLocation(gMatrix& m) { getLocation(&m); }

gMatrix* tnFigureImp::getLocation(gMatrix* m)
{
    auto* root = static_cast<tnSiteImp*>(m_rootSite);
    if (root == nullptr)
        return nullptr;
    GetSiteGlobal(root, m);
    return root->getCachedGlobalPtr();
}

tnSite* tnFigureImp::getAttachedTo() { return m_rootJoint ? m_rootJoint->site(1) : nullptr; }

void tnFigureImp::clearFileName()
{
    delete[] m_fileName;
    m_fileName = nullptr;
}

tnJoint* tnFigureImp::findJoint(const char* name)
{
    if (!name)
        return nullptr;
    std::vector<char> copy(name, name + std::strlen(name) + 1);
    char* path = copy.data();
    return tnJointImp::find(this, &path);
}

tnSegment* tnFigureImp::findSegment(const char* name)
{
    if (!name)
        return nullptr;
    std::vector<char> copy(name, name + std::strlen(name) + 1);
    char* path = copy.data();
    return tnSegmentImp::find(this, &path);
}

tnSite* tnFigureImp::findSite(const char* name)
{
    return name && env ? env->findSite(name) : nullptr;
}

int tnFigureImp::getNDOFs()
{
    int count = 0;
    for (tnJoint* joint : gList::snapshot<tnJoint>(m_joints))
        count += joint->getNDOFs();
    return count;
}

namespace {

// The sum of one count over the polygon surfaces of the segments; others add nothing.
int sumOverSurfaces(gList* segments, int (tnPsurf::*count)())
{
    int sum = 0;
    for (tnSegmentImp* segment : gList::snapshot<tnSegmentImp>(segments))
        if (tnPsurf* surface = segment->getPsurf())
            sum += (surface->*count)();
    return sum;
}

}  // namespace

int tnFigureImp::getNEdges() { return sumOverSurfaces(m_segments, &tnPsurf::getNumEdges); }
int tnFigureImp::getNFaces() { return sumOverSurfaces(m_segments, &tnPsurf::getNumFaces); }
int tnFigureImp::getNNodes() { return sumOverSurfaces(m_segments, &tnPsurf::getNumNodes); }

int tnFigureImp::getNJoints() { return circlistlength(m_joints); }
int tnFigureImp::getNSegments() { return circlistlength(m_segments); }
int tnFigureImp::getNSites() { return circlistlength(m_sites); }

tnJoint* tnFigureImp::getRootJoint() { return m_rootJoint; }

void tnFigureImp::setModified(int m) { setNodeFlag(NF_MODIFIED, m & 1); }

void tnFigureImp::partChanged()
{
    if (!isBeingRead())
        setModified(1);
}
int tnFigureImp::getModified() { return getNodeFlag(NF_MODIFIED); }

int tnFigureImp::setRootJoint() { return env ? setRootJoint(env->getRootSite()) : 0; }

// A place left empty by a material that went is filled like a new one.
int tnFigureImp::updateMaterials(int n)
{
    for (size_t i = 0; i < m_materialPool.size() && static_cast<int>(i) < n; ++i)
        if (m_materialPool[i] == nullptr) {
            m_materialPool[i] = tnMaterialImp::create(nullptr, this);
            m_materialPool[i]->heldBy(this);
        }
    while (static_cast<int>(m_materialPool.size()) < n) {
        m_materialPool.push_back(tnMaterialImp::create(nullptr, this));
        m_materialPool.back()->heldBy(this);
    }
    return 1;
}

void tnFigureImp::dropMaterial(tnMaterial* material)
{
    for (tnMaterialImp*& entry : m_materialPool)
        if (entry == material)
            entry = nullptr;
    if (m_materialList)
        m_materialList->remove(material);
}

void tnFigureImp::dropMaterials(const std::set<tnMaterialImp*>& doomed)
{
    for (tnMaterialImp*& entry : m_materialPool)
        if (doomed.count(entry))
            entry = nullptr;
    if (m_materialList)
        m_materialList->remove_if(
            [&doomed](tnMaterial* material) { return doomed.count(static_cast<tnMaterialImp*>(material)) > 0; });
}

// Edits do what reading the written scene does, so that the scene in memory is the one its file
// gives; the probe keeps figures that are no human quiet.
void tnFigureImp::becomeHumanWhenComplete()
{
    if (isBeingRead() || (env && env->getInParser()))
        return;
    // A human re-derives its parts; one they no longer make stays as it was, written as plain.
    if (auto* human = dynamic_cast<tnHumanImp*>(m_human)) {
        human->followStructure();
        return;
    }
    if (m_human || !tnHumanImp::canCreate(this))
        return;
    int ok = 1;
    if (!tnHuman::initHuman(this, &ok))
        warning("figure %s has the parts of a human but did not become one\n", printable(getName()));
    else if (!ok)
        warning("the smooth skin of human %s could not be built\n", printable(getName()));
}

void tnFigureImp::setVisibility(visibilityState state)
{
    if (state == m_visibility)
        return;
    if (state != VIS_PER_SEGMENT) {
        int shown = state == VIS_SHOWN ? 1 : 0;
        if (tnSmoothSkinImpl* skin = rigSkin(m_human))
            skin->setDisplay(tnSegment::SEG_VISIBLE, shown);
        for (tnSegment* segment : gList::snapshot<tnSegment>(m_segments))
            segment->setDisplay(tnSegment::SEG_VISIBLE, shown, 0);
    }
    m_visibility = state;
    setProperty("visibility", tnValue(static_cast<float>(state)));
    setTimestamp();
    setModified(1);
}

// A figure without sites answers 0.
float tnFigureImp::getVRPD()
{
    if (!m_sites)
        return 0.0f;
    auto* site = static_cast<tnSite*>(m_sites.list()->data);
    auto* segment = static_cast<tnSegmentImp*>(site->getSegment());
    return segment ? segment->getVRPD() : 0.0f;
}

void tnFigureImp::applyVisibility()
{
    // Nothing to apply while no object holds either property: a read touches no other figure.
    if (!tnPropertyList::anyHolds("visibility") && !tnPropertyList::anyHolds("site_visibility"))
        return;
    int modified = getModified();
    int state = 0;
    if (propertyInt(this, "visibility", &state) && (state == 0 || state == 1))
        setVisibility(static_cast<visibilityState>(state));
    for (tnSegment* segment : gListSnapshot<tnSegment>(m_segments)) {
        int shown = 0;
        if (propertyInt(segment, "visibility", &shown) && (shown == 0 || shown == 1))
            segment->setDisplay(tnSegment::SEG_VISIBLE, shown, 0);
        for (tnSite* site : gListSnapshot<tnSite>(segment->getSites()))
            applySiteVisibility(site);
    }
    setModified(modified);
}

// The older "site_visibility" becomes "visibility" before it is applied.
void tnFigureImp::applySiteVisibility(tnSite* site)
{
    tnValue old;
    if (site->getProperty("site_visibility", &old)) {
        site->setProperty("visibility", old);
        site->removeProperty("site_visibility");
    }
    int shown = 0;
    if (propertyInt(site, "visibility", &shown))
        site->setDisplay(shown, 1);
}

void tnFigureImp::setCleanTree(int clean)
{
    setFlag(FF_CLEAN_TREE, clean & 1);
    if (clean == 1)
        setTimestamp();
    if (clean == 0)
        for (tnFigureImp* child : gList::snapshot<tnFigureImp>(m_attached))
            child->setCleanTree(0);
}

void tnFigureImp::setFileName(const char* name)
{
    delete[] m_fileName;
    m_fileName = newtext(name);
}

void tnFigureImp::setFilePath(const char* path)
{
    delete[] m_filePath;
    m_filePath = newtext(path);
}

void tnFigureImp::setArchive(const char* archive)
{
    delete[] m_archive;
    m_archive = newtext(archive);
}

void tnFigureImp::setMesh(const char* mesh)
{
    delete[] m_mesh;
    m_mesh = newtext(mesh);
}

void tnFigureImp::getBBox(float min[3], float max[3]) const
{
    std::copy(m_bboxMin, m_bboxMin + 3, min);
    std::copy(m_bboxMax, m_bboxMax + 3, max);
}

void tnFigureImp::setMass(float mass)
{
    if (finiteValue(mass, "setMass", getName()))
        m_mass = mass;
}

void tnFigureImp::setHumanVersion(float version)
{
    if (finiteValue(version, "setHumanVersion", getName()))
        m_humanVersion = version;
}

void tnFigureImp::setBBox(int stamp, const float min[3], const float max[3])
{
    if (!tnGiven(min, "setBBox", "box") || !tnGiven(max, "setBBox", "box") ||
        !finiteValues(min, 3, "setBBox", getName()) || !finiteValues(max, 3, "setBBox", getName()))
        return;
    m_bboxStamp = stamp;
    std::copy(min, min + 3, m_bboxMin);
    std::copy(max, max + 3, m_bboxMax);
}
