// The force tree's model and set-up, its lookups and reports.
#include "InvDynamics.h"

#include <algorithm>
#include <string>

#include "InvDynamicsKit.h"
#include "gList.h"
#include "gMatrix.h"
#include "tnDOF.h"
#include "tnFigureImp.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnMessages.h"
#include "tnPsurf.h"
#include "tnScene.h"
#include "tnSegPhys.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"

using namespace idkit;

// Builds and keeps the articulated-body model of a figure. Initialize walks the marked segments
// outward from the root site's segment into a numbered array, gives each its mass properties, then
// expands each joint into a chain of one-DOF links and sorts those links into kinds. Both arrays
// count from 1, with 0 meaning none, and a parent always comes before its children, so one forward
// pass can build on finished parents. Lengths are turned from centimetres into metres on the way
// in. The remaining methods look up parts by address, report on the tree and register it for
// handles.
float frameRate = 30.0f;

namespace {

// The name trees are entered under in the live-object registry, for their handles.
const char* const kLiveName = "InvDynamics";

// The translation of a site's location within its segment, in metres.
void siteTranslation(double out[3], tnSite* site)
{
    gMatrix m;
    site->getLocation(&m);
    set3(out, m.m[3][0] * 0.01, m.m[3][1] * 0.01, m.m[3][2] * 0.01);
}

int countDofs(tnJointImp* joint)
{
    int n = 0;
    for (tnDOF* dof = joint->getDOFs(); dof; dof = dof->next)
        ++n;
    return n;
}

}  // namespace

// Serial 0 stands for no tree, so a handle made from null never resolves.
InvDynamics::Handle::Handle(InvDynamics* tree)
    : m_tree(tree), m_serial(tree ? tnObject::liveSerial(tree, kLiveName) : 0)
{
}

// The stored pointer is only handed to the registry, not dereferenced, so asking about a deleted
// tree is harmless. Comparing serials as well as addresses keeps a new tree built at the same
// address from passing for the old one.
InvDynamics* InvDynamics::Handle::get() const
{
    return m_serial != 0 && tnObject::liveSerial(m_tree, kLiveName) == m_serial ? m_tree : nullptr;
}

// Returns handles rather than pointers, so a caller that deletes trees while going through the
// list finds get() null for those already gone.
std::vector<InvDynamics::Handle> InvDynamics::listed()
{
    std::vector<Handle> trees;
    for (InvDynamics* tree : gList::snapshot<InvDynamics>(env ? env->getForceTreesID() : nullptr))
        trees.emplace_back(tree);
    return trees;
}

InvDynamics::InvDynamics(tnFigureImp* figure, tnSiteImp* rootSite, int recalcInertia)
    : m_figure(figure), m_rootSite(rootSite)
{
    // The name is copied because the destructor reports it, when the figure itself may no longer
    // exist. The tree joins the scene's list only after Initialize, so whoever finds it there
    // finds it built.
    tnObject::enterLive(this, kLiveName);
    if (figure && figure->getName())
        m_figureName = figure->getName();
    Initialize(recalcInertia);
    if (env)
        env->addForceTreeID(this);
}

InvDynamics::~InvDynamics()
{
    tnObject::leaveLive(this, kLiveName);
    if (!env || !env->delForceTreeID(this))
        error("can't delete the force tree for the figure %s from the scene\n", m_figureName.c_str());
}

tnSiteImp* InvDynamics::StartSite() { return m_rootSite.get(); }

int InvDynamics::FindIDFigure(tnFigureImp* figure) { return m_figure.holds(figure) ? 1 : 0; }

// Counts the parts that have gone since the build: the figure, the root site, and each entry's
// segment, joint and joint site. A segment lost together with its joint adds 2.
int InvDynamics::lostParts() const
{
    int lost = (m_figure.gone() ? 1 : 0) + (m_rootSite ? 0 : 1);
    for (int i = 1; i <= m_nSegments; ++i) {
        const _dSegment& entry = m_segments[i];
        lost += entry.segment.gone() + entry.joint.gone() + entry.jointSite.gone();
    }
    return lost;
}

void InvDynamics::InitSegmentArray(int n)
{
    // Slot 0 is kept free to mean none. The second extra slot guarantees index 1 even for a count
    // of 0, which Initialize needs to enter a lone root segment.
    m_segments.assign(static_cast<size_t>(std::max(n, 0)) + 2, _dSegment());
    m_nextSegment = 1;
}

// The order of steps matters: the segment array fixes the sizes of the mass arrays, the links take
// their inertias and offsets from those, and the screws can be turned only once the links' child
// sites are known. The NF_TREEWALK marks must be set beforehand, as the walk enters no segment
// without one.
void InvDynamics::Initialize(int recalcInertia)
{
    tnFigureImp* figure = m_figure.get();
    tnSiteImp* root = m_rootSite.get();
    tnSegmentImp* rootSegment = root ? static_cast<tnSegmentImp*>(root->getSegment()) : nullptr;
    InitSegmentArray(figure ? figure->getNSegments() : 0);
    m_nSegments = 0;
    if (rootSegment)
        TraverseSegment(rootSegment, 0, nullptr);
    m_active = m_nSegments > 0;
    // An unmarked root segment makes a tree of the root segment alone, which computes nothing.
    if (!m_active && rootSegment)
        m_nSegments = AddSegmentToArray(rootSegment, 0, nullptr);
    const size_t slots = static_cast<size_t>(m_nSegments) + 1;
    m_inertia.assign(9 * slots, 0.0);
    m_mass.assign(slots, 0.0);
    m_comOffset.assign(3 * slots, 0.0);
    m_siteOffset.assign(3 * slots, 0.0);
    m_dynGlobal.assign(slots, Transform());
    for (int i = 1; i <= m_nSegments; ++i)
        setMassProperties(i, recalcInertia);
    int joints = 0;
    // Counts every joint of the figure, not just those the tree reached.
    if (figure)
        for (gList* node = nullptr; (node = gList::iterator(figure->getJoints(), node));)
            ++joints;
    m_posture.assign(static_cast<size_t>(joints) * kJointValues, 0.0f);
    CreateDArray();
    FixJointScrews();
    GetTarnJointAngles();
}

// Depth first, numbering each segment before going beyond it, so a parent's index is always below
// its children's. A segment already listed is refused, which ends the recursion and cuts loops:
// the joint that would close a loop gets no entry.
void InvDynamics::TraverseSegment(tnSegmentImp* segment, int parent, tnJointImp* joint)
{
    if (!segment || !segment->getNodeFlag(tnNode::NF_TREEWALK) || FindSegment(segment) ||
        !m_figure.holds(static_cast<tnFigureImp*>(segment->getFigure())) ||
        m_nextSegment >= static_cast<int>(m_segments.size()))
        return;
    const int b = AddSegmentToArray(segment, parent, joint);
    ++m_nSegments;
    for (gList* s = nullptr; (s = gList::iterator(segment->getSites(), s));) {
        auto* site = static_cast<tnSite*>(s->data);
        for (gList* j = nullptr; (j = gList::iterator(site->getJoints(), j));) {
            auto* next = static_cast<tnJointImp*>(j->data);
            // Both ends are tried because the walk may meet a joint from either side. The end on
            // the current segment returns at once, being listed already.
            for (int which = 1; which <= 2; ++which) {
                tnSite* end = next->site(which);
                if (end)
                    TraverseSegment(static_cast<tnSegmentImp*>(end->getSegment()), b, next);
            }
        }
    }
}

// Scans up to m_nextSegment rather than m_nSegments, so it also works halfway through the walk.
// Unlike FindIDSegment it finds the root too.
int InvDynamics::FindSegment(tnSegmentImp* segment)
{
    for (int i = 1; i < m_nextSegment; ++i)
        if (m_segments[i].segment.address() == segment)
            return i;
    return 0;
}

// Does no bounds check; the caller must have made sure that a slot is left.
int InvDynamics::AddSegmentToArray(tnSegmentImp* segment, int parent, tnJointImp* joint)
{
    const int index = m_nextSegment++;
    _dSegment& entry = m_segments[index];
    entry.segment = segment;
    entry.joint = joint;
    entry.parent = parent;
    if (joint) {
        tnSite* first = joint->site(1);
        tnSite* second = joint->site(2);
        // A joint met from its second site runs from the child's side: its displacement inverted.
        entry.reversed = first && first->getSegment() == segment;
        entry.jointSite = entry.reversed ? first : second;
        entry.nDofs = countDofs(joint);
    }
    return index;
}

void InvDynamics::setMassProperties(int i, int recalcInertia)
{
    _dSegment& entry = m_segments[i];
    tnSegmentImp* segment = entry.segment.get();
    double* J = &m_inertia[9 * i];
    double* com = &m_comOffset[3 * i];
    double* site = &m_siteOffset[3 * i];
    // Set before the return for a segment without a physical record, since its children's
    // placements subtract this offset too. The root keeps zero, so its frame stays at the
    // segment's origin.
    if (i >= 2 && entry.jointSite)
        siteTranslation(site, entry.jointSite.get());
    tnSegPhys* phys = segment ? segment->getPhysical() : nullptr;
    if (!phys)
        return;
    double centre[3], M[3][3], volume, grams;
    bool solid = false;
    if (dynamic_cast<tnPsurf*>(segment->getGeometry())) {
        phys->updateMassDensityVolume();
        solid = phys->solidProperties(phys->getDensity(), &volume, &grams, centre, M) != 0;
    }
    if (solid) {
        // About the centre of mass: the surface's matrix holds its products with a positive sign.
        const double c2 = dot3(centre, centre);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                const double t = r == c ? M[r][c] : -M[r][c];
                // Parallel axis theorem, taking the inertia from the segment's origin to the
                // centre of mass. With 1000 g centred at (0, 0, 10) cm, the shift for xx is 1000 *
                // 100 = 100000 g cm2; dividing by 1e7 gives 0.01 kg m2.
                const double shift = grams * ((r == c ? c2 : 0.0) - centre[r] * centre[c]);
                J[3 * r + c] = (t - shift) / 1e7;
            }
    }
    // Without a surface the segment is a point mass at the record's centre of mass.
    if (!solid || !recalcInertia) {
        gVector stored;
        phys->getCenterOfMass(stored);
        set3(centre, stored[0], stored[1], stored[2]);
    }
    // Grams to kilograms. The centre of mass is then measured from the segment's joint site, the
    // origin of its body link's frame.
    m_mass[i] = phys->getMass() / 1000.0;
    scale3(com, 0.01, centre);
    sub3(com, com, site);
}

// Maps the joint's k-th DOF to its link. With links 5 to 7, DOF 0 sits on link 7 in a joint met
// from its first site, and on link 5 in a reversed one, so the chain runs in the opposite order.
int InvDynamics::dofLink(const _dSegment& entry, int k) const
{
    return entry.reversed ? entry.firstLink + k : entry.bodyLink - k;
}

void InvDynamics::CreateDArray()
{
    // The root takes one link and each other segment one per DOF, but at least one: joints with 3,
    // 0 and 1 DOFs give 1 + 3 + 1 + 1 = 6 links.
    int total = m_nSegments >= 1 ? 1 : 0;
    for (int i = 2; i <= m_nSegments; ++i)
        total += std::max(m_segments[i].nDofs, 1);
    m_links.assign(static_cast<size_t>(total) + 1, _dNode());
    m_nextLink = 1;
    if (m_nSegments >= 1)
        AddDLink(1);
    // Ascending order is required: AddDLink reads the parent's bodyLink, which is set only when
    // the parent has been added.
    for (int i = 2; i <= m_nSegments; ++i)
        AddDLink(i);
    m_nLinks = m_nextLink - 1;
}

void InvDynamics::InitDNode(_dNode* link)
{
    identityT(link->placement);
    identityT(link->childSite);
    identityT(link->link);
    identityT(link->global);
    link->kind = LINK_GENERAL;
    link->axis = -1;
    link->c = 1;
    link->s = 0;
    link->generalizedForce = 0;
    double* vectors[] = {link->gravityForce, link->attachedForce, link->externalForce,
                         link->transmittedForce, link->biasForce, link->velocity,
                         link->acceleration};
    for (double* v : vectors)
        zero6(v);
    link->q = link->qd = link->qdd = 0;
}

// Lays out segment i's links from firstLink, which hangs on the parent's body link, to bodyLink,
// which carries the segment's inertia. The links between are massless and have one child each. The
// parent-side placement goes on the first link and the child site's turn on the last; with one DOF
// or none these are the same link.
void InvDynamics::AddDLink(int i)
{
    _dSegment& entry = m_segments[i];
    if (i == 1) {
        _dNode& root = m_links[1];
        InitDNode(&root);
        spatialInertia(root.inertia, m_mass[1], &m_comOffset[3], &m_inertia[9]);
        root.segment = 1;
        entry.firstLink = entry.bodyLink = m_nextLink++;
        return;
    }
    const int count = std::max(entry.nDofs, 1);
    const int c = m_nextLink;
    entry.firstLink = c;
    entry.bodyLink = c + count - 1;
    m_nextLink += count;
    m_links[m_segments[entry.parent].bodyLink].nChildren++;
    for (int L = c; L <= entry.bodyLink; ++L) {
        _dNode& link = m_links[L];
        InitDNode(&link);
        link.segment = i;
        link.parent = L == c ? m_segments[entry.parent].bodyLink : L - 1;
        link.nChildren = L == entry.bodyLink ? 0 : 1;
        link.placementFlag = link.childSiteFlag = 1;
        link.reversed = entry.reversed;
        link.massless = true;
    }
    _dNode& body = m_links[entry.bodyLink];
    spatialInertia(body.inertia, m_mass[i], &m_comOffset[3 * i], &m_inertia[9 * i]);
    body.massless = std::all_of(body.inertia, body.inertia + 36, [](double x) { return x == 0; });

    tnJointImp* joint = entry.joint.get();
    tnSite* childSite = entry.jointSite.get();
    tnSite* parentSite = joint && childSite ? joint->getOtherSite(childSite) : nullptr;
    if (!parentSite)
        return;
    gMatrix Mp, Mc;
    parentSite->getLocation(&Mp);
    childSite->getLocation(&Mc);
    _dNode& first = m_links[c];
    fromGMatrix(first.placement, Mp.m, 0.01);
    // The parent's frame starts at its own joint site, not at its segment's origin. With the
    // parent site at 30 cm and that joint site at 10 cm along z, the placement is 0.3 - 0.1 = 0.2
    // m.
    sub3(first.placement.p, first.placement.p, &m_siteOffset[3 * entry.parent]);
    if (entry.nDofs == 0) {
        // A joint without DOFs is its fixed displacement.
        gMatrix d, inverse;
        joint->getDisplacement(&d, &inverse);
        Transform shift, placed;
        fromGMatrix(shift, entry.reversed ? inverse.m : d.m, 0.01);
        composeT(placed, first.placement, shift);
        first.placement = placed;
    }
    first.placementFlag = isIdentityT(first.placement) ? 0 : 1;
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
            body.childSite.R[3 * r + col] = Mc.m[r][col];
    // Only the turn is kept: the link's origin lies on the joint site, and the centre of mass was
    // already measured from there.
    zero3(body.childSite.p);
    body.childSiteFlag = isIdentityT(body.childSite) ? 0 : 1;

    // A reversed joint moves the opposite way as seen from the parent, so its axes are negated,
    // matching the inverse displacement used above for a joint without DOFs.
    const double sign = entry.reversed ? -1.0 : 1.0;
    int k = 0;
    for (tnDOF* dof = joint->getDOFs(); dof && k < entry.nDofs; dof = dof->next, ++k) {
        double* screw = m_links[dofLink(entry, k)].jointScrew;
        zero6(screw);
        // A screw holds its rotation part in the first three values and its translation part in
        // the last three. A DOF of any other kind leaves the screw zero.
        double* axis = dof->kind == 'r' ? screw : screw + 3;
        if (dof->kind == 'r' || dof->kind == 't')
            set3(axis, sign * dof->axis[0], sign * dof->axis[1], sign * dof->axis[2]);
    }
}

// A link is placement o DOF o child site; its DOF leaves its own screw in place, so the screw
// in the link's frame is the child site's turn undone. Also sorts the links into their kinds.
void InvDynamics::FixJointScrews()
{
    static const Transform unturned = {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
    for (int i = 2; i <= m_nSegments; ++i) {
        const _dSegment& entry = m_segments[i];
        for (int L = entry.firstLink; L <= entry.bodyLink; ++L) {
            _dNode& link = m_links[L];
            // Only the end links can hold a placement or a child site. The flags of links in
            // between stay at 1 from AddDLink though their transforms are identity, so the flag
            // alone would not do.
            const bool placed = L == entry.firstLink && link.placementFlag;
            const bool sited = L == entry.bodyLink && link.childSiteFlag;
            applyXinv(link.linkScrew, sited ? link.childSite : unturned, link.jointScrew);
            double sign = 1;
            link.axis = rotationAxis(link.jointScrew, &sign);
            link.kind = LINK_GENERAL;
            // With coordinate axes throughout, a three-DOF joint that is shifted but not turned at
            // the parent, and turned at the child site, gives LINK_SHIFT_TURN, LINK_TURN and
            // LINK_GENERAL in that order.
            if (link.axis >= 0 && !sited && !placed)
                link.kind = LINK_TURN;
            else if (link.axis >= 0 && !sited && isIdentity33(link.placement.R))
                link.kind = LINK_SHIFT_TURN;
        }
    }
}

// Clears the marks TraverseSegment goes by. A tree already built does not read them again, but
// another one needs them set anew.
void InvDynamics::UnmarkFigureSegments()
{
    tnFigureImp* figure = m_figure.get();
    if (!figure)
        return;
    for (gList* node = nullptr; (node = gList::iterator(figure->getSegments(), node));)
        static_cast<tnSegment*>(node->data)->setNodeFlag(tnNode::NF_TREEWALK, 0);
}

// Returns 0 for not found, and also for the root, as the scan starts at 2. An entry whose address
// matches but whose segment has gone gives 0 as well.
int InvDynamics::FindIDSegment(tnSegment* segment)
{
    if (!segment || !m_figure.holds(static_cast<tnFigureImp*>(segment->getFigure())))
        return 0;
    const void* address = static_cast<tnSegmentImp*>(segment);
    for (int i = 2; i <= m_nSegments; ++i)
        if (m_segments[i].segment.address() == address)
            return m_segments[i].segment.get() ? i : 0;
    return 0;
}

int InvDynamics::FindIDJoint(tnJoint* joint)
{
    if (!joint || !m_figure.holds(static_cast<tnFigureImp*>(joint->getFigure())))
        return 0;
    const void* address = static_cast<tnJointImp*>(joint);
    for (int i = 2; i <= m_nSegments; ++i)
        if (m_segments[i].joint.address() == address)
            return m_segments[i].joint.get() ? i : 0;
    return 0;
}

// The arrays count from 0, so tree segment 1 goes to element 0, and each must have room for the
// full count. A segment that has gone leaves a null pointer; masses are in kilograms.
void InvDynamics::PrintTreeSegments(int* count, tnSegment* segments[], double masses[])
{
    // Null arrays get only the count, so that a caller can size them first.
    if (count)
        *count = m_nSegments;
    for (int i = 1; i <= m_nSegments; ++i) {
        if (segments)
            segments[i - 1] = m_segments[i].segment.get();
        if (masses)
            masses[i - 1] = m_mass[i];
    }
}

// Refreshes the joint angles, then prints the position from each segment's body link transform.
void InvDynamics::PrintForces()
{
    GetTarnJointAngles();
    for (int i = 1; i <= m_nSegments; ++i) {
        const double* p = m_links[m_segments[i].bodyLink].global.p;
        info(" Vector is %f %f %f\n", p[0], p[1], p[2]);
    }
}

void InvDynamics::PrintTreeInfo() {}

// The segment is looked up in the scene as figure name, dot, segment name. The answer is 1 only
// for a segment hanging on a joint of this tree; the root gives 0 through FindIDSegment.
int InvDynamics::sNodeInfo(char* name)
{
    tnFigureImp* figure = m_figure.get();
    if (!figure || !name || !env)
        return 0;
    const std::string full = std::string(figure->getName() ? figure->getName() : "") + "." + name;
    tnSegment* segment = env->findSegment(full.c_str());
    return segment && FindIDSegment(segment) ? 1 : 0;
}
