/*
 * Manages a site's identity and registrations from construction to destruction. The constructor
 * names the site, enters it in the segment, figure and scene lists and gives it a physics record
 * and, if a factory exists, a display node. The destructor undoes this while the full name can
 * still serve the messages and the channel lookup. Structural changes are passed to the tree
 * through structureChanged, and changes of name, time stamp or properties go on to the figure, the
 * segment or the bone meshes.
 */
#include "tnSiteImp.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Dstruct.h"
#include "gList.h"
#include "sgFactory.h"
#include "tnBoneStamps.h"
#include "tnChannel.h"
#include "tnFigureImp.h"
#include "tnGlobal.h"
#include "tnImpCasts.h"
#include "tnJointImp.h"
#include "tnMessages.h"
#include "tnNamedList.h"
#include "tnNameText.h"
#include "tnPath.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSim.h"
#include "tnSitePhys.h"
#include "tnTree.h"
#include "tnType.h"

tnType* tnSiteImp::s_classType = nullptr;

namespace {

// Printable even for a site that never got a name.

}  // namespace

void tnSiteImp::initClass() { s_classType = new tnType(tnNode::getClassType(), "tnSiteImp"); }

tnType* tnSiteImp::getClassType()
{
    if (s_classType == nullptr)
        initClass();
    return s_classType;
}

// A site without a segment stands alone: it is named against and kept on the scene's site list, and
// its location is its global transform.
tnSiteImp::tnSiteImp(const char* name, tnSegmentImp* segment)
    : m_segment(segment), m_joints(nullptr), m_rootJoint(nullptr),
      m_siteFlags(0), m_siblingTested(0)
{
    setType(getClassType());
    // The missing segment is reported but construction goes on, so the steps below have to cope
    // with null; create refuses a null segment beforehand.
    if (segment == nullptr)
        error("ERROR in tnSite::tnSite: No segment associated with new site\n");
    tnFigureImp* figure = figureOf(segment);
    // For a parser figure the name is taken without the search for a unique one; otherwise rename
    // makes it unique among its siblings. follow is false because there is no earlier name to
    // follow.
    if (tnSim::isParserFigureOpt(figure))
        nameUnchecked(name);
    else
        rename(name, false);
    m_physical.reset(new tnSitePhys(this));
    if (segment != nullptr)
        segment->addSite(this);
    if (figure != nullptr)
        figure->addSite(this);
    env->addSite(this);
    env->setModified(1);
    structureChanged();
    // The identity location and transform agree for a site of a new segment.
    setNodeFlag(NF_VALID, 1);
    if (sg::factory != nullptr)
        m_sg.reset(sg::factory->sgMakeSite(this));
    env->changeTimestamp = tnGlobal::setTimestamp();
    s_siteNumObject.setTimestamp();
    s_siteCreateObject.setTimestamp();
}

tnSiteImp::~tnSiteImp()
{
    const char* full = printable(getFullName());
    if (debugOn(dbg::tamtree))
        std::printf("I am about to delete the site %s by tnSite::~Site()\n", full);
    // Joints still present, here and in the hanging list below, are reported but not disconnected;
    // callers should detach them before deleting the site.
    if (m_joints != nullptr)
        error("~Site() WARNING: Dont't use this function for topological changes related to the "
              "site %s \n",
              full);
    if (getHangingJoints() != nullptr)
        error("~Site() WARNING: This function is not for constraint changes related to the site "
              "%s removal\n",
              full);
    leaveLists();
    dropChannel();
    tnPath::forgetSite(this);
    m_physical.reset();
    tnFigureImp* figure = figureOf(m_segment);
    if (figure != nullptr)
        figure->setModified(1);
    env->setModified(1);
    structureChanged();
    m_sg.reset();
    m_firstLocation.reset();
    s_siteNumObject.setTimestamp();
    s_siteDeleteObject.setTimestamp();
    m_bones.clear();
    // The joints are left alone (the editing and joint operations disconnect them), but the list
    // nodes are the site's own.
    gList::destroy(&m_joints, nullptr);
}

gList* tnSiteImp::getHangingJoints() const
{
    return m_hangingJoints ? m_hangingJoints->list() : nullptr;
}

// The list is created with the first hanging joint, so most work on a site without any needs no
// list, and getHangingJoints returns null until then.
void tnSiteImp::addHangingJoint(tnJoint* joint)
{
    if (!m_hangingJoints)
        m_hangingJoints = std::make_unique<tnNamedList>();
    m_hangingJoints->append(joint);
}

int tnSiteImp::removeHangingJoint(tnJoint* joint)
{
    return m_hangingJoints ? m_hangingJoints->remove(joint) : 0;
}

void tnSiteImp::leaveLists()
{
    const char* full = printable(getFullName());
    // A list that did not hold the site is reported and the removal goes on, so one failure does
    // not leave the site in the other lists.
    if (m_segment != nullptr && !m_segment->delSite(this))
        error("~Site() WARNING : can not delete the site %s from the segment list\n", full);
    tnFigureImp* figure = figureOf(m_segment);
    if (figure != nullptr && !figure->delSite(this))
        error("~Site() WARNING : can not delete the site %s from the figure list\n", full);
    // A figure rooted here takes at once the root the tree builder would give it, so that what is
    // written before the next rebuild names the root a read makes; nothing may reach for this site.
    if (figure != nullptr && figure->getRoot() == this)
        figure->dropRootSite();
    // Walks up the tree before its next rebuild (a constraint's chain) must end here.
    if (m_segment != nullptr && m_segment->getRootSite() == this)
        m_segment->setRootSite(nullptr);
    if (!env->delSite(this))
        error("~Site() WARNING : can not delete the site %s from the env.list\n", full);
}

// The channel is found by full name, so this has to run while the name is still set. It is
// unlinked from tarnchannels before DeleteChannel, or the list would keep a pointer to a deleted
// channel.
void tnSiteImp::dropChannel()
{
    if (getFullName() == nullptr)
        return;
    tnChannel* channel = FindChannel(tarnchannels, getFullName(), this);
    if (channel == nullptr)
        return;
    deletecirclistdata(&tarnchannels, channel, nullptr, nullptr);
    DeleteChannel(channel);
}

void tnSiteImp::structureChanged()
{
    TreeChanged(figureOf(m_segment));
}

tnSiteImp* tnSiteImp::create(const char* name, tnSegment* segment)
{
    if (name == nullptr || segment == nullptr)
        return nullptr;
    tnSiteImp* site = new tnSiteImp(name, static_cast<tnSegmentImp*>(segment));
    if (tnFigure* figure = site->getFigure())
        figure->setModified(1);
    return site;
}

tnSiteImp* tnSiteImp::find(tnSegment* segment, char** path)
{
    if (path == nullptr)
        return nullptr;
    // Without a segment, tnSegment::find first reads one from the same path, and the part that
    // follows names the site. A path that has run out by then gives null.
    if (segment == nullptr) {
        segment = tnSegment::find(static_cast<tnFigure*>(nullptr), path);
        if (segment == nullptr)
            return nullptr;
    }
    if (*path == nullptr)
        return nullptr;
    std::string part;
    nextpathpart(path, part);
    return static_cast<tnSiteImp*>(tnObject::find(segment->getSites(), part.c_str()));
}

tnSiteImp* tnSiteImp::resolve(gList* node)
{
    // The node's data holds a tnSite pointer, so it is cast to that type first and then down to
    // tnSiteImp; a direct cast would skip any adjustment between the two addresses.
    return node ? static_cast<tnSiteImp*>(static_cast<tnSite*>(node->data)) : nullptr;
}

// Sets the name without comparing it with the siblings' names and without renaming a channel or
// telling the figure, unlike rename.
void tnSiteImp::nameUnchecked(const char* name)
{
    std::string cut;
    admitName(name, cut, "site");
    tnObject::setName(name);
    setFullName(m_segment ? m_segment->getFullName() : nullptr, getName());
}

int tnSiteImp::setName(const char* name) { return rename(name, true); }

// Changes the name and carries the change to the channel, display node, tree and figure. A null
// name keeps the present one and just forms the full name again, for use after the segment or
// figure was renamed. Returns 0 when admitName refuses the name, with nothing changed.
int tnSiteImp::rename(const char* name, bool follow)
{
    std::string cut;
    if (!admitName(name, cut, "site"))
        return 0;
    tnFigureImp::PartRename renaming(figureOf(m_segment), follow && name);
    // Copied as a string because setFullName below replaces the name, and the channel must still
    // be looked up under the old one.
    const std::string oldFullName = getFullName() ? getFullName() : "";
    if (name != nullptr) {
        // A site without a segment competes for its name with the scene's site list instead of a
        // segment's.
        gList* siblings = m_segment ? m_segment->getSites() : env->getSites();
        const std::string unique = tnObject::uniqueNameFor(name, siblings, NAME_MAX_LENGTH + 1);
        tnObject::setName(unique.c_str());
    }
    if (m_segment != nullptr) {
        setFullName(m_segment->getFullName(), getName());
        m_segment->setTimestamp();
    } else {
        setFullName(nullptr, getName());
    }
    // The recording channel goes by the full name, as a joint's does: renaming the site, its
    // segment or its figure takes the channel along.
    if (!oldFullName.empty())
        if (tnChannel* channel = FindChannel(tarnchannels, oldFullName.c_str(), this))
            channel->rename(getFullName());
    if (m_sg != nullptr)
        m_sg->name(getFullName());
    structureChanged();
    if (tnFigureImp* figure = figureOf(m_segment); figure && name)
        figure->partRenamed(this);
    return 1;
}

void tnSiteImp::setTimestamp(long timestamp)
{
    tnObject::setTimestamp(timestamp);
    setMeshTimestamps();
}

void tnSiteImp::setTimestamp()
{
    tnObject::setTimestamp();
    setMeshTimestamps();
}

// The site's own property wins; the segment is asked when the site has none by that name, and
// without a segment the search ends with 0.
int tnSiteImp::searchProperty(const char* name, tnValue* value)
{
    if (getProperty(name, value))
        return 1;
    return m_segment ? m_segment->searchProperty(name, value) : 0;
}

tnFigure* tnSiteImp::getFigure() { return figureOf(m_segment); }

void tnSiteImp::propertiesChanged()
{
    if (tnFigureImp* figure = figureOf(m_segment))
        figure->partChanged();
}

void tnSiteImp::setDisplay(int show, int quiet)
{
    if (show == getDisplay())
        return;
    // Bit 0 holds the visibility and the other flag bits are kept: flags 6 with show 1 become 7,
    // and flags 7 with show 0 become 6.
    m_siteFlags = (m_siteFlags & ~1u) | (static_cast<unsigned>(show) & 1u);
    if (tnFigure* figure = getFigure())
        SceneTreeMarksStale(figure);
    setProperty("visibility", tnValue(static_cast<float>(show)));
    // A nonzero quiet leaves the site unmarked as modified; SetSiteDisplay passes 1 for this.
    if (quiet == 0)
        setNodeFlag(NF_MODIFIED, 1);
    if (m_sg == nullptr)
        return;
    if (getDisplay()) {
        if (!m_sg->built())
            m_sg->build();
    } else if (m_sg->built()) {
        m_sg->unBuild();
    }
}

int tnSiteImp::getDisplay() { return static_cast<int>(m_siteFlags & 1u); }

sgSite* tnSiteImp::getSG() { return m_sg.get(); }

int tnSiteImp::getNumJoints() { return circlistlength(m_joints); }

tnSegment* tnSiteImp::getSegment() { return m_segment; }

tnSitePhys* tnSiteImp::getPhysical() { return m_physical.get(); }

gList* tnSiteImp::getJoints() { return m_joints; }

// Both setTimestamp forms end here, so stamping the site also stamps the meshes of the bones
// registered with addBone.
void tnSiteImp::setMeshTimestamps()
{
    if (!m_bones.empty())
        stampBoneMeshes(figureOf(m_segment), m_bones);
}

void tnSiteImp::addBone(tnBone* bone) { m_bones.push_back(bone); }

// Empties the list without deleting the bones, which the site just refers to.
void tnSiteImp::clearBones() { m_bones.clear(); }
