/*
 * Builds, updates, edits and frees the smooth skin of a human figure. Creation saves the figure's
 * posture and location, puts it in the rest pose at the rig root, has the reader fill the rig's
 * arrays, binds the meshes to the bones there and restores the figure. Afterwards update looks for
 * a changed figure or bone, and only then recomputes bone matrices and blends vertices. Edits run
 * between notifyEditsOn and notifyEditsComplete, during which update does nothing. In the bone
 * array segment bones come first and twist bones after them, and the per-bone arrays share that
 * index. Posing or placing the figure can doom the skin, so such calls are followed by a check
 * under a deferred-destruction guard.
 */
#include "tnSmoothSkin.h"

#include <cfloat>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "gList.h"
#include "sgFactory.h"
#include "tnBodySection.h"
#include "tnBone.h"
#include "tnCrossSection.h"
#include "tnDeferredDestruction.h"
#include "tnFigure.h"
#include "tnFigureImp.h"
#include "tnHuman.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnLandmark.h"
#include "tnMatrix.h"
#include "tnMeshGeometry.h"
#include "tnMeshInternals.h"
#include "tnMessages.h"
#include "tnParseMesh.h"
#include "tnRigText.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnTwistLink.h"

// Shared by all skins. In this frame bone matrices and vertices are relative to the figure's
// location, so bindRig converts the meshes and getBoundingBox has to apply the location for a
// world box.
tnSmoothSkin::tnSkinFrame tnSmoothSkin::s_skinFrame = tnSmoothSkin::FIGURE_FRAME;
int tnSmoothSkin::s_computeBBoxes = 1;
// While set, _updateMeshes passes over a mesh bound wholly to one segment, whose vertex arrays
// then stay as they were bound.
int tnSmoothSkin::s_disableRigidMeshSkinning = 1;
float tnSmoothSkin::s_seamVertexEpsilon = 0.006f;

namespace {

// A placement or posture that made the human's figure go takes this skin with it at the guard.
bool humanGoing(tnHuman* human)
{
    return human && tnDeferredDestruction::isGoing(human->getFigure());
}

// create refuses a figure without this posture, because binding and editing both start from it.
constexpr const char* REST_POSTURE = "TPose";
constexpr const char* SAVED_POSTURE = "__originalPost";

// The skin of every human of the scene.
template <class F>
void forEachSkin(F&& f)
{
    if (env == nullptr)
        return;
    // Walks a snapshot, so the loop does not depend on the live figure list while f runs.
    for (tnFigure* figure : gList::snapshot<tnFigure>(env->getFigures())) {
        tnHuman* human = figure->getHuman();
        tnSmoothSkin* skin = human ? human->getSmoothSkin() : nullptr;
        if (skin)
            f(static_cast<tnSmoothSkinImpl*>(skin));
    }
}

}  // namespace

// ---- the interface's own members ----

tnSegment* tnSmoothSkin::getSegmentFromBoneID(int i)
{
    // Gives null for a twist bone's index as well as for one out of range, since segmentBone
    // covers only the segment bones.
    tnSegmentBone* bone = static_cast<tnSmoothSkinImpl*>(this)->segmentBone(i);
    return bone ? bone->getSegment() : nullptr;
}

void tnSmoothSkin::outputToPsurfs(char* directory, float tolerance, int buildArgument, int indexBase,
                                  int bySections,
                                  int meshState)
{
    // Stands before the calls that pose the figure, so that a skin marked as going lasts until
    // this method returns.
    tnDeferredDestruction deferred;
    auto* skin = static_cast<tnSmoothSkinImpl*>(this);
    // The meshes are written from their arrays as they stand.
    skin->update();
    // Writes the rest pose instead of the current one. The figure stays in that pose afterwards,
    // since no state is pushed here.
    if (meshState)
        skin->initializeToMeshState(1);
    if (humanGoing(skin->m_human))
        return;
    if (bySections) {
        skin->outputBodySections(directory, tolerance, buildArgument, indexBase);
        return;
    }
    // Whole meshes use neither tolerance nor buildArgument. Names that differ only in a slash
    // against an underscore share one path.
    for (int i = 0; i < skin->getNumMeshes(); i++) {
        tnMeshGeometry* mesh = skin->m_meshes[i];
        std::string path = rigPsurfPath(directory, mesh->getName());
        mesh->writeToPsurf(path.data(), indexBase, 5e-5f);
    }
}

// Cheap for skins at rest, as each update returns early when it finds no change.
void tnSmoothSkin::updateAll()
{
    forEachSkin([](tnSmoothSkinImpl* skin) { skin->update(); });
}

// ---- construction and destruction ----

tnSmoothSkinImpl::tnSmoothSkinImpl() = default;

// Checks what binding relies on, then constructs. The constructor reports through ok, and a skin
// that failed is deleted here, which also frees what the reader had already made.
tnSmoothSkinImpl* tnSmoothSkinImpl::create(tnHuman* human)
{
    tnDeferredDestruction deferred;
    tnFigure* figure = human ? human->getFigure() : nullptr;
    if (figure == nullptr || tnPosture::find(figure, REST_POSTURE) == nullptr) {
        error("error: unable to find rig initialization posture (TPose) on this figure.\n");
        return nullptr;
    }
    // Binding poses and places the figure, which destroys one hanging from nothing with its human.
    if (!FigureHangsFromASite(figure)) {
        error("error: figure %s hangs from no site and cannot be skinned.\n",
              figure->getName() ? figure->getName() : "");
        return nullptr;
    }
    int ok = 0;
    auto* skin = new tnSmoothSkinImpl(ok, human);
    if (!ok) {
        error("error: unable to create smoothskin figure.\n");
        delete skin;
        return nullptr;
    }
    return skin;
}

// The order matters: the state is saved before the first posing, landmarks are set before the
// sections that they place, and binding is done before the state is restored, because it takes the
// bones' rest matrices from the posed figure.
tnSmoothSkinImpl::tnSmoothSkinImpl(int& ok, tnHuman* human) : m_human(human)
{
    ok = 0;
    tnFigure* figure = human->getFigure();
    _pushState();
    human->poseBody(REST_POSTURE);
    auto* imp = dynamic_cast<tnFigureImp*>(figure);
    int parsed = 0;
    tnMeshGeometry** meshes = nullptr;
    // The reader fills the members through these pointers. It is kept because freeRig hands the
    // same arrays back to it and getRigRoot asks it for the root.
    m_parser = new tnParseMesh(
        &parsed, imp ? imp->getMesh() : nullptr, &m_bones, figure, &meshes, &m_twistLinks,
        &m_landmarks, &m_nLandmarks, &m_normalLines, &m_nNormalLines, &m_landmarkLines,
        &m_nLandmarkLines, &m_twoLineSections, &m_nTwoLineSections, &m_pointNormalSections,
        &m_nPointNormalSections, &m_bodySections, &m_nBodySections);
    // The counts are taken even after a failed read, since the destructor needs them to free what
    // exists.
    m_nTwistLinks = m_parser->getNumTwistLinks();
    m_nTwistBones = m_parser->getNumTwistBones();
    m_nBones = static_cast<short>(m_parser->getNumBones());
    if (parsed) {
        gMatrix root;
        m_parser->getRigRoot(root);
        human->setLocation(root);
        fillTwistBones();
        // The cross sections are placed by the landmarks, which need the rest pose at the root.
        initializeLandmarks();
    }
    // The meshes made, in order, whether or not the whole rig was read.
    _initializeBodySections(meshes);
    // Only the temporary array goes; the meshes in it now belong to m_meshes.
    delete[] meshes;
    if (!parsed) {
        _popState();
        return;
    }
    bindRig();
    _popState();
    ok = 1;
}

// The twist bones take the slots after the segment bones, link by link in each link's order.
void tnSmoothSkinImpl::fillTwistBones()
{
    // With 50 bones of which 6 are twist bones, the links fill slots 44 to 49.
    int b = segmentBoneCount();
    for (int l = 0; l < m_nTwistLinks; l++) {
        if (m_twistLinks[l] == nullptr)
            continue;
        std::list<tnTwistBone*> bones;
        m_twistLinks[l]->getBones(bones);
        for (tnTwistBone* bone : bones)
            if (b < getNumBones()) {
                m_bones[b] = bone;
                // The link learns the same index that the bone has in m_bones, so both sides agree
                // on the slot; bones beyond the last slot get none.
                m_twistLinks[l]->setBoneIndex(bone, b++);
            }
    }
}

// Each landmark takes its offsets in the rest pose and hangs on the segment bones that carry it.
void tnSmoothSkinImpl::initializeLandmarks()
{
    for (int i = 0; i < m_nLandmarks; i++) {
        tnLandmarkImpl* landmark = m_landmarks[i];
        if (landmark == nullptr)
            continue;
        landmark->initialize();
        // Up to four influences; an unused one gives a null segment, for which getBone returns
        // null. Through this list _updateSegments stamps the landmarks of a bone that moved.
        for (int k = 0; k < 4; k++)
            if (tnSegmentBone* bone = getBone(landmark->getInfluenceSegment(k)))
                bone->addLandmark(landmark);
    }
}

// Turns the parsed rig into a deformable skin. It needs the figure in the rest pose at the rig
// root, and m_bones complete with its twist bones.
void tnSmoothSkinImpl::bindRig()
{
    // The meshes' arrays are read as they stand while the rig binds.
    m_updating = 1;
    const size_t count = static_cast<size_t>(getNumBones());
    // One entry per bone in each of these arrays, indexed like m_bones and freed by the
    // destructor.
    m_boneChanged = new short[count];
    m_boneMatrices = new gMatrix[count];
    m_boneRotations = new gMatrix[count];
    m_restInverses = new gMatrix[count];
    m_boneMoves = new gMatrix[count];
    for (size_t b = 0; b < count; b++)
        m_boneChanged[b] = 1;
    m_figureTimestamp = -1;


    // Shared vertices are identified while the meshes are still as read; _initializeRigInfo
    // validates them at its end.
    for (int i = 0; i < getNumMeshes(); i++) {
        tnMeshInternals* internals = m_meshes[i]->getMeshInternals();
        for (int n = 0; n < internals->getNNeighbors(); n++)
            internals->_identifySharedVertices(n);
    }
    // Takes the figure's location out of the vertices, to match the bone matrices from
    // computeBoneMatrix. With the figure at x = 10 and unturned, a vertex at 12 becomes 2. Normals
    // get the rotation alone, as a translation would spoil them.
    if (s_skinFrame == FIGURE_FRAME) {
        gMatrix inverse, inverseRotation;
        figureInverses(inverse, inverseRotation);
        for (int i = 0; i < getNumMeshes(); i++) {
            tnMeshGeometry* mesh = m_meshes[i];
            float* vertices = mesh->getVertices();
            float* normals = mesh->getNormals();
            for (int v = 0; v < mesh->getNumNodes(); v++) {
                // The results go through temporaries because each vertex is both source and
                // destination.
                float p[3], n[3];
                vecmult(p, vertices + 3 * v, inverse.m);
                vecmult(n, normals + 3 * v, inverseRotation.m);
                cpvector(vertices + 3 * v, p);
                cpvector(normals + 3 * v, n);
            }
        }
    }
    // The extra element keeps the pointer from being null for a rig without bones. A non-null
    // pointer asks _initializeRigInfo for the first-time work too: registering meshes with bones
    // and finding the rigid ones.
    std::vector<int> counters(count + 1);
    _initializeRigInfo(counters.data());
    // Every mesh starts with the box of its vertices, a rigid one included.
    for (int i = 0; i < getNumMeshes(); i++)
        m_meshes[i]->bbox(1, gMatrix(), m_meshes[i]->getStoredMin(), m_meshes[i]->getStoredMax(), 0);
    m_updating = 0;
}

tnSmoothSkinImpl::~tnSmoothSkinImpl()
{
    // Must precede freeRig: the figure's segments, joints and sites outlive the skin and would
    // otherwise keep lists of deleted bones.
    clearFigureBoneLists();
    freeRig();
    for (int i = 0; i < getNumMeshes(); i++)
        delete m_meshes[i];
    delete[] m_meshes;
    delete[] m_boneChanged;
    delete[] m_boneMatrices;
    delete[] m_boneRotations;
    delete[] m_restInverses;
    delete[] m_boneMoves;
    // Still present if the skin goes between a push and its pop, for instance during an edit.
    if (tnPosture* posture = savedPosture())
        tnPosture::remove(posture);
}

// The skin takes ownership, as its destructor deletes every mesh in the array. The mesh is only
// listed here, not bound to the bones.
void tnSmoothSkinImpl::addMesh(tnMeshGeometry* mesh)
{
    const int count = getNumMeshes();
    auto** meshes = new tnMeshGeometry*[static_cast<size_t>(count) + 1];
    for (int i = 0; i < count; i++)
        meshes[i] = m_meshes[i];
    meshes[count] = mesh;
    delete[] m_meshes;
    m_meshes = meshes;
    m_nMeshes = static_cast<short>(count + 1);
}

void tnSmoothSkinImpl::clearFigureBoneLists()
{
    tnFigure* figure = m_human ? m_human->getFigure() : nullptr;
    if (figure == nullptr)
        return;
    // The bone lists belong to the implementation classes, so an object of another class is passed
    // over.
    for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments()))
        if (auto* imp = dynamic_cast<tnSegmentImp*>(segment))
            imp->clearBones();
    for (tnJoint* joint : gList::snapshot<tnJoint>(figure->getJoints()))
        if (auto* imp = dynamic_cast<tnJointImp*>(joint))
            imp->clearBones();
    for (tnSite* site : gList::snapshot<tnSite>(figure->getSites()))
        if (auto* imp = dynamic_cast<tnSiteImp*>(site))
            imp->clearBones();
}

void tnSmoothSkinImpl::freeRig()
{
    // Whoever made the structures frees them. Afterwards both pointers are null, so a second call
    // does nothing.
    if (m_parser) {
        m_parser->freeRigStructures(
            &m_bones, &m_twistLinks, m_nTwistLinks < 0 ? 0 : m_nTwistLinks, &m_landmarks,
            m_nLandmarks, &m_normalLines, m_nNormalLines, &m_landmarkLines, m_nLandmarkLines,
            &m_twoLineSections, m_nTwoLineSections, &m_pointNormalSections,
            m_nPointNormalSections, &m_bodySections, &m_nBodySections);
        delete m_parser;
        m_parser = nullptr;
    } else if (m_bones) {
        // A skin put together without a reader owns its bones itself.
        for (int b = 0; b < getNumBones(); b++)
            delete m_bones[b];
        delete[] m_bones;
    }
    // With the array gone, segmentBone answers null instead of reading a freed slot.
    m_bones = nullptr;
}

void tnSmoothSkinImpl::_initializeBodySections(tnMeshGeometry** meshes)
{
    // Once, in the rest pose at the rig root: the planes stay where the landmarks put them now.
    for (int i = 0; i < m_nTwoLineSections; i++)
        if (m_twoLineSections[i])
            m_twoLineSections[i]->build();
    for (int i = 0; i < m_nPointNormalSections; i++)
        if (m_pointNormalSections[i])
            m_pointNormalSections[i]->build();
    // Without a reader the count is 0 and the skin gets an empty array.
    const int count = m_parser ? m_parser->getNumMeshes() : 0;
    m_meshes = new tnMeshGeometry*[static_cast<size_t>(count > 0 ? count : 0)];
    // Closes the gaps: slots A, empty, C become meshes 0 and 1, so a mesh's index here can differ
    // from its slot in the reader.
    m_nMeshes = 0;
    // A reader that could not make a mesh leaves its slot empty: the skin keeps the others.
    for (int i = 0; meshes && i < count; i++)
        if (meshes[i])
            m_meshes[m_nMeshes++] = meshes[i];
}

// ---- posture state ----

void tnSmoothSkinImpl::_pushState()
{
    tnFigure* figure = m_human->getFigure();
    if (m_statePushed)
        error("error tsSmoothSkinImpl:state already pushed\n");
    // Picks a name that the figure doesn't use yet: "__originalPost", then "__originalPost0",
    // "__originalPost1" and so on, so that no existing posture is overwritten.
    std::string name = SAVED_POSTURE;
    for (int i = 0; tnPosture::find(figure, name.c_str()) != nullptr; i++)
        name = SAVED_POSTURE + std::to_string(i);
    tnPosture* posture = tnPosture::create(figure, name.c_str());
    if (posture)
        posture->saveToBuffer();
    // An empty name records that no posture could be made; _popState then restores the location
    // alone.
    m_savedPosture = posture ? name : std::string();
    figure->getLocation(m_savedLocation);
    m_statePushed = 1;
}

// Looks the posture up by name each time instead of keeping a pointer, so one removed in the
// meantime gives null.
tnPosture* tnSmoothSkinImpl::savedPosture() const
{
    tnFigure* figure = m_human ? m_human->getFigure() : nullptr;
    return figure && !m_savedPosture.empty() ? tnPosture::find(figure, m_savedPosture.c_str())
                                             : nullptr;
}

void tnSmoothSkinImpl::_popState()
{
    if (!m_statePushed) {
        error("error: tnSmoothSkinImpl - no state pushed\n");
        return;
    }
    // Twice: the location of a posed figure depends on its posture and the other way round. A
    // figure cut loose since the push stays as it is: placing it would destroy it and this skin.
    for (int pass = 0; pass < 2 && FigureHangsFromASite(m_human->getFigure()); pass++) {
        m_human->setLocation(m_savedLocation);
        if (tnPosture* posture = savedPosture())
            posture->apply();
    }
    // Removed only after both passes have applied it; clearing the name then leaves the destructor
    // nothing to find.
    if (tnPosture* posture = savedPosture())
        tnPosture::remove(posture);
    m_savedPosture.clear();
    m_statePushed = 0;
}

// ---- updates and edits ----

void tnSmoothSkinImpl::setOutOfDate()
{
    // Marks every skin in the scene, not just this one; each recomputes at its next update.
    forEachSkin([](tnSmoothSkinImpl* skin) { skin->m_outOfDate = 1; });
}

// The comparison of timestamps comes first because it is cheap; the bones are asked only if the
// figure's stamp is unchanged. A skin without a figure updates only when marked out of date.
void tnSmoothSkinImpl::update()
{
    // Stays shut during edits, when the arrays must hold the rest shape, and while the skin itself
    // is binding or deforming, which keeps the mesh accessors from starting a nested update.
    if (m_editsOpen || m_updating)
        return;
    tnFigure* figure = m_human ? m_human->getFigure() : nullptr;
    if (!m_outOfDate && figure) {
        if (figure->getTimestamp() != m_figureTimestamp) {
            m_figureTimestamp = figure->getTimestamp();
            m_outOfDate = 1;
        } else {
            for (int b = 0; b < getNumBones(); b++)
                if (m_bones[b] && m_bones[b]->upToDate() == 0) {
                    // Asking a bone uses up its report of the change, so the index is passed on to
                    // _updateSegments. The scan stops at the first hit to leave the other bones'
                    // reports for that method.
                    m_staleBone = b;
                    m_outOfDate = 1;
                    break;
                }
        }
    }
    if (!m_outOfDate)
        return;
    // Segments first: this sets the matrices and change flags from which _updateMeshes blends.
    _updateSegments();
    _updateMeshes();
    // Read again after the work, so that a stamp moved by the update itself does not trigger
    // another one.
    if (figure)
        m_figureTimestamp = figure->getTimestamp();
    m_outOfDate = 0;
}

// Opens an edit: saves the figure's state and brings figure and meshes to the rest pose, so that
// the caller changes rest data. Pair it with notifyEditsComplete, which restores the state.
void tnSmoothSkinImpl::notifyEditsOn()
{
    tnDeferredDestruction deferred;
    // Set before the figure is posed, so that no update runs in between.
    m_editsOpen = 1;
    _pushState();
    initializeToMeshState(1);
    if (humanGoing(m_human))
        return;
    // Takes back the weights that the links handed out; they are initialised again when the edit
    // is completed.
    for (int l = 0; l < m_nTwistLinks; l++)
        if (m_twistLinks[l])
            m_twistLinks[l]->resetVertexWeights();
}

void tnSmoothSkinImpl::notifyEditsComplete()
{
    tnDeferredDestruction deferred;
    // Binds anew from the edited arrays, so it must run before _popState moves the figure out of
    // the rest pose. The null counters leave out registering meshes with bones, which was done at
    // creation.
    _initializeRigInfo(nullptr);
    _popState();
    if (humanGoing(m_human))
        return;
    // Opened again only after the figure is restored, so that this update deforms the new rest
    // data to the restored posture.
    m_editsOpen = 0;
    update();
}

// Poses the figure at rest on the rig root and, if deform is set, blends the meshes there. It
// saves no state; callers that want the old posture back must push it first.
void tnSmoothSkinImpl::initializeToMeshState(int deform)
{
    tnDeferredDestruction deferred;
    // Placing a figure that hangs from no site would destroy it, so such a figure keeps its pose
    // and only the deformation follows.
    if (m_human && FigureHangsFromASite(m_human->getFigure())) {
        m_human->poseBody(REST_POSTURE);
        if (humanGoing(m_human))
            return;
        gMatrix root;
        getRigRoot(root);
        m_human->setLocation(root);
        if (humanGoing(m_human))
            return;
    }
    if (!deform)
        return;
    // Comes before the matrices, since the links place the twist bones whose matrices are read
    // below.
    updateTwistLinks();
    gMatrix inverse, inverseRotation;
    figureInverses(inverse, inverseRotation);
    // Forces all bones, without asking upToDate, so their own records of a change remain for the
    // next update.
    for (int b = 0; b < getNumBones(); b++) {
        m_boneChanged[b] = 1;
        computeBoneMatrix(b, inverse, inverseRotation);
    }
    // Called directly because update would return at once while an edit is open.
    _updateMeshes();
}

// ---- lookups ----

tnMeshGeometry* tnSmoothSkinImpl::getMeshGeometry(char* name)
{
    // A beginning of the name is enough, and the first mesh that fits is returned.
    return findMeshByName(name, m_meshes, getNumMeshes());
}

tnMeshGeometry* tnSmoothSkinImpl::getMeshGeometry(int i)
{
    if (i < 0 || i >= getNumMeshes()) {
        error("ERROR: invalid mesh ID - must lie b/n 0..%d", getNumMeshes() - 1);
        return nullptr;
    }
    return m_meshes[i];
}

tnBone* tnSmoothSkinImpl::getBone(int i)
{
    // Reports a bad index, unlike the landmark, line and section lookups below, which just return
    // null.
    if (i < 0 || i >= getNumBones()) {
        error("ERROR: invalid bone ID - must lie b/n 0..%d", getNumBones() - 1);
        return nullptr;
    }
    return m_bones[i];
}

tnSegmentBone* tnSmoothSkinImpl::getBone(tnSegment* segment)
{
    if (segment == nullptr)
        return nullptr;
    // Twist bones are not searched, as they occupy the slots from segmentBoneCount on.
    for (int b = 0; b < segmentBoneCount(); b++)
        if (tnSegmentBone* bone = segmentBone(b); bone && bone->getSegment() == segment)
            return bone;
    return nullptr;
}

tnTwistLink* tnSmoothSkinImpl::getTwistLink(tnJoint* joint)
{
    for (int l = 0; joint && l < m_nTwistLinks; l++)
        if (m_twistLinks[l] && m_twistLinks[l]->getJoint() == joint)
            return m_twistLinks[l];
    return nullptr;
}

tnLandmark* tnSmoothSkinImpl::getLandmark(char* name)
{
    // Matches by prefix like the meshes, while cross sections and body sections need the exact
    // name.
    for (int i = 0; i < m_nLandmarks; i++)
        if (tnLandmark* landmark = getLandmark(i); landmark && rigNameMatches(landmark->getName(), name))
            return landmark;
    return nullptr;
}

tnLandmark* tnSmoothSkinImpl::getLandmark(int i)
{
    return i >= 0 && i < m_nLandmarks ? m_landmarks[i] : nullptr;
}

tnLandmarkLine* tnSmoothSkinImpl::getLandmarkLine(int i)
{
    return i >= 0 && i < m_nLandmarkLines ? m_landmarkLines[i] : nullptr;
}

tnNormalLine* tnSmoothSkinImpl::getNormalLine(int i)
{
    return i >= 0 && i < m_nNormalLines ? m_normalLines[i] : nullptr;
}

tnCrossSection* tnSmoothSkinImpl::getCrossSection(char* name)
{
    if (name == nullptr)
        return nullptr;
    // Point-normal sections are searched first, so they win over a two-line section of the same
    // name.
    for (tnCrossSection** sections : {m_pointNormalSections, m_twoLineSections}) {
        // The count is chosen by comparing the array pointers. If both arrays are null the
        // comparison can't tell them apart, but the loop then doesn't run.
        const int n = sections == m_pointNormalSections ? m_nPointNormalSections
                                                        : m_nTwoLineSections;
        for (int i = 0; sections && i < n; i++)
            if (sections[i] && std::strcmp(sections[i]->getName(), name) == 0)
                return sections[i];
    }
    return nullptr;
}

tnBodySection* tnSmoothSkinImpl::getBodySection(char* name)
{
    for (int i = 0; name && i < m_nBodySections; i++)
        if (m_bodySections[i] && m_bodySections[i]->getName() &&
            std::strcmp(m_bodySections[i]->getName(), name) == 0)
            return m_bodySections[i];
    return nullptr;
}

void tnSmoothSkinImpl::outputBodySections(char* directory, float tolerance, int buildArgument,
                                          int indexBase)
{
    // Every section is cut from the meshes as they stand; the marks and the list of made meshes
    // serve the whole write-out and are dropped after it (the sections own their meshes).
    std::vector<std::vector<short>> marks(static_cast<size_t>(m_nMeshes));
    // Plain row pointers for build, into the vectors of marks, one zeroed entry per face. The
    // marks must not be resized once these are taken.
    std::vector<short*> rows(static_cast<size_t>(m_nMeshes));
    for (int i = 0; i < m_nMeshes; i++) {
        marks[static_cast<size_t>(i)].assign(static_cast<size_t>(m_meshes[i]->getNumFaces()), 0);
        rows[static_cast<size_t>(i)] = marks[static_cast<size_t>(i)].data();
    }
    std::list<tnMeshGeometry*> made;
    for (int i = 0; i < m_nBodySections; i++) {
        if (m_bodySections[i] == nullptr)
            continue;
        m_bodySections[i]->build(m_meshes, m_nMeshes, made, rows.data(), buildArgument, 5e-7f, 0);
        m_bodySections[i]->outputToPsurfs(directory, indexBase, tolerance);
    }
}

tnBodySection* tnSmoothSkinImpl::getBodySection(int i)
{
    return i >= 0 && i < m_nBodySections ? m_bodySections[i] : nullptr;
}

// Without a reader the root is the identity.
void tnSmoothSkinImpl::getRigRoot(gMatrix& m)
{
    if (m_parser)
        m_parser->getRigRoot(m);
    else
        m = gMatrix();
}

// Maps a twist bone's index to that of the segment bone it belongs with. With 44 segment bones and
// 6 twist bones it accepts 44 to 49 and returns 0 to 43, or -1 if there is no such bone.
int tnSmoothSkinImpl::twistBone2tarnSegID(int i)
{
    if (i < segmentBoneCount() || i >= getNumBones())
        return -1;
    auto* bone = dynamic_cast<tnTwistBone*>(m_bones[i]);
    tnJoint* joint = bone ? bone->getLink()->getJoint() : nullptr;
    if (joint == nullptr)
        return -1;
    // The link's mode decides which side of the joint supplies the segment.
    tnSite* site = bone->getLink()->getOutgoingBoneMode() ? joint->getToSite() : joint->getFromSite();
    tnSegment* segment = site ? site->getSegment() : nullptr;
    for (int b = 0; segment && b < segmentBoneCount(); b++)
        if (tnSegmentBone* candidate = segmentBone(b); candidate && candidate->getSegment() == segment)
            return b;
    return -1;
}

// Also the index of the first twist bone: 50 bones less 6 twist bones give 44. A negative
// difference becomes 0, so loops over the segment bones don't run.
int tnSmoothSkinImpl::segmentBoneCount() const
{
    const int count = getNumBones() - getNumTwistBones();
    return count < 0 ? 0 : count;
}

tnSegmentBone* tnSmoothSkinImpl::segmentBone(int b) const
{
    if (b < 0 || b >= segmentBoneCount() || m_bones == nullptr)
        return nullptr;
    // The cast gives null for an empty slot or a bone of another kind, so callers test the result.
    return dynamic_cast<tnSegmentBone*>(m_bones[b]);
}

// ---- display ----

void tnSmoothSkinImpl::buildSceneGraph()
{
    // The flag makes a repeated call harmless. A mesh added after the build gets its node built
    // only after unBuildSceneGraph and another build.
    if (m_sceneGraphBuilt)
        return;
    for (int i = 0; i < getNumMeshes(); i++)
        if (sgMesh* node = m_meshes[i]->getSG())
            node->build();
    m_sceneGraphBuilt = 1;
}

void tnSmoothSkinImpl::unBuildSceneGraph()
{
    if (!m_sceneGraphBuilt)
        return;
    for (int i = 0; i < getNumMeshes(); i++)
        if (sgMesh* node = m_meshes[i]->getSG())
            node->unBuild();
    m_sceneGraphBuilt = 0;
}

void tnSmoothSkinImpl::setDisplay(tnSegment::segDisplayType type, int value)
{
    if (type >= tnSegment::SEG_OWN_9 && type <= tnSegment::SEG_OWN_12) {
        error("tnSmoothSkin::setDisplay - invalid display type for smoothskin");
        return;
    }
    for (int i = 0; i < getNumMeshes(); i++) {
        // The flag is stored even for a mesh without a scene node. The cast relies on both
        // enumerations giving a display type the same value.
        m_meshes[i]->getMeshInternals()->getDisplayFlags().set(
            static_cast<tnDisplayFlags::e_displayType>(type), value);
        if (sgMesh* node = m_meshes[i]->getSG())
            node->updateDisplay();
    }
}

// Brings the skin up to date first, except while an edit is open, and gathers the box over its
// meshes. Either output may be null.
int tnSmoothSkinImpl::getBoundingBox(gVector* min, gVector* max, int world)
{
    update();
    // Starts inside out, so that any real coordinate replaces it. A skin without meshes returns
    // these limits unchanged, still with 1.
    float low[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float high[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    tnFigure* figure = m_human ? m_human->getFigure() : nullptr;
    // The location is applied only to vertices kept in the figure's frame; in another frame the
    // world flag changes nothing.
    const bool toWorld = world && getSkinFrame() == FIGURE_FRAME && figure;
    gMatrix location;
    if (toWorld)
        figure->getLocation(location);
    for (int i = 0; i < getNumMeshes(); i++)
        m_meshes[i]->bbox(toWorld ? 1 : 0, location, low, high, 1);
    if (min)
        min->set(low[0], low[1], low[2]);
    if (max)
        max->set(high[0], high[1], high[2]);
    return 1;
}
