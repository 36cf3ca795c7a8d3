// Creation of a human from a figure with the named body parts, and its behaviour constraints.
#include "tnHumanImp.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "ConstraintSet.h"
#include "gList.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnDeferredDestruction.h"
#include "tnEyeHeadTracking.h"
#include "tnFigureConstraints.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnGlobal.h"
#include "tnGroupJoints.h"
#include "tnHumanFunctions.h"
#include "tnHumanSymmetry.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnMessages.h"
#include "tnNames.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnShoulderComplex.h"
#include "tnSiteImp.h"
#include "tnSmoothSkin.h"
#include "tnAnthroScale.h"
#include "tnSpine.h"
#include "tnTree.h"

namespace {

constexpr float kKneeBend = 0.17453292f;   // 10 degrees
constexpr float kElbowBend = 0.08726646f;  // 5 degrees

// The first is answered from the joint list's name index: a figure is asked on every edit.
tnJoint* firstJoint(tnFigureImp* figure, const char* name, bool last)
{
    if (!last)
        return static_cast<tnJoint*>(tnObject::find(figure->getJoints(), name));
    tnJoint* found = nullptr;
    for (tnJoint* joint : gListItems<tnJoint>(figure->getJoints()))
        if (joint->getName() && std::strcmp(joint->getName(), name) == 0)
            found = joint;
    return found;
}

tnSite* plainSite(tnFigureImp* figure, const char* name)
{
    for (tnSite* site : gListItems<tnSite>(figure->getSites()))
        if (site->getName() && std::strcmp(site->getName(), name) == 0)
            return site;
    return nullptr;
}

// The joint that carries the segment (its root joint), and that joint's site on the parent side.
tnJoint* rootJointOf(tnSegment* segment)
{
    tnSite* root = segment ? segment->getRootSite() : nullptr;
    return root ? root->getRootJoint() : nullptr;
}

// The segment's root joint while the figure hangs from its lower torso, as creation has it,
// whatever it hangs from now (a made human hangs from its left toes): the first joint on the way
// from the segment to the torso; null for the torso itself or a segment cut off from it.
// (No tree rebuild: the writer asks too.)
tnJoint* carrierOf(tnSegment* segment, tnSite* lowerTorso)
{
    tnSegment* torso = lowerTorso ? lowerTorso->getSegment() : nullptr;
    if (!segment || !torso)
        return nullptr;
    return Reachable(static_cast<tnSegmentImp*>(segment), static_cast<tnSegmentImp*>(torso));
}

// The joint that carries the shoulder's parent segment (the clavicle's), with which the shoulder
// complex is made: of the two segments the shoulder joins, the one not carried by the shoulder.
tnJoint* aboveShoulder(tnJoint* shoulder, tnSite* lowerTorso)
{
    for (int end : {1, 2}) {
        tnSite* site = shoulder ? shoulder->site(end) : nullptr;
        tnJoint* carrier = carrierOf(site ? site->getSegment() : nullptr, lowerTorso);
        if (carrier && carrier != shoulder)
            return carrier;
    }
    return nullptr;
}

// The joint's first site, the one on its parent segment.
tnSite* parentSide(tnJoint* joint) { return joint ? joint->site(1) : nullptr; }

gVector locationOf(tnSite* site)
{
    gMatrix m;
    if (site)
        site->getLocation(&m);
    return m.getTranslation();
}

// The finger model's finds into the human's handles.
template <class T, size_t N>
void keep(tnHandle<T> (&fingers)[4][3], T* (&found)[4][3], tnHandle<T> (&thumb)[N], T* (&foundThumb)[N])
{
    for (int f = 0; f < 4; ++f)
        for (int j = 0; j < 3; ++j)
            fingers[f][j] = found[f][j];
    for (size_t j = 0; j < N; ++j)
        thumb[j] = foundThumb[j];
}

}  // namespace

tnHumanImp::~tnHumanImp()
{
    // Deleted whether tracking is on or off, so that the state never outlives its human.
    if (m_eyeHead)
        m_eyeHead->detach(nullptr);
    destroyAnthroscale();
    delete static_cast<tnSmoothSkinImpl*>(m_smoothSkin);
    m_smoothSkin = nullptr;
    if (m_spine)
        UnbindSpineGroup(m_spine);
    // No symmetry or manipulation callback may run on a human that is gone.
    tnHumanSymmetry::killAll(this);
    dropManipulations(this);
    delete m_spine;
    m_spine = nullptr;
}

namespace {

// The joint a human is recognised by; null when the figure has none with three DOFs.
tnJoint* leftShoulder(tnFigureImp* figure)
{
    tnJoint* shoulder = figure ? firstJoint(figure, "left_shoulder", false) : nullptr;
    return shoulder && shoulder->getNDOFs() == 3 ? shoulder : nullptr;
}

// A figure that hangs from no site cannot be placed: the first change of a human's support would
// destroy it under the human, so it carries none.
bool hangsFromASite(tnFigureImp* figure)
{
    tnJointImp* root = figure->getRootJointImp();
    return root && root->site(1);
}

}  // namespace

tnHumanImp* tnHumanImp::create(tnFigure* base)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    auto* figure = dynamic_cast<tnFigureImp*>(base);
    if (!figure)
        return nullptr;
    if (figure->getHuman())
        return dynamic_cast<tnHumanImp*>(figure->getHuman());
    tnJoint* shoulder = leftShoulder(figure);
    if (!shoulder)
        return nullptr;
    if (env && !env->cleanTree)
        MkTamselTree();
    // Parts are looked up by name first, so that a figure lacking one is left untouched (not
    // rooted at its lower torso, not given a head sight site).
    tnHandle<tnSite> sight;  // the figure's own head sight, if any; checked when the attempt fails
    {
        tnHumanImp probe;
        probe.m_side[0].shoulder = shoulder;
        if (const char* missing = probe.findParts(figure, Lookup::dry)) {
            reportMissingPart("body part", missing, figure, "be initialized as a human figure");
            return nullptr;
        }
        sight = probe.m_headSight.get();
    }
    auto* human = new tnHumanImp;
    human->m_spine = new tnSpine{};
    human->m_side[0].shoulder = shoulder;
    // Finding the parts roots the figure at its lower torso and may give it a head sight: a figure
    // whose trunk the spine model cannot hold loses the sight and is rooted where it was again,
    // and so is still what its file holds (a failure here takes back more than a lookup's would).
    tnHandle<tnSite> root(figure->getRoot());
    gMatrix location;
    figure->getLocation(location);
    const int modified = figure->getModified();
    auto fail = [&] {
        // The sight this attempt made, if any: taken back unless it went already.
        tnHandle<tnSite> made(human->m_headSight.get() != sight.get() ? human->m_headSight.get()
                                                                       : nullptr);
        delete human;
        if (made.get())
            DeleteSite(static_cast<tnSiteImp*>(made.get()));
        tnHandle<tnFigureImp> kept(figure);  // null once a rerooting that failed took the figure
        if (root.get() && root.get() != figure->getRoot() && figure->setRoot(root.get()))
            figure->setLocation(&location);  // exactly, not as the two rerootings round it
        if (tnDeferredDestruction::standing(kept.get()) && root.get() == figure->getRoot())
            figure->setModified(modified);
        return nullptr;
    };
    tnHandle<tnFigureImp> alive(figure);  // null once rooting it at its lower torso destroyed it
    if (const char* missing = human->findParts(figure, Lookup::make)) {
        if (!tnDeferredDestruction::standing(alive.get())) {
            delete human;  // the figure went with everything the attempt made on it
            return nullptr;
        }
        reportMissingPart("body part", missing, figure, "be initialized as a human figure");
        return fail();
    }
    if (!hangsFromASite(figure)) {
        error("figure %s hangs from no site and cannot be initialized as a human figure.\n",
              figure->getName() ? figure->getName() : "");
        return fail();
    }
    if (!human->complete(figure))
        return fail();
    human->buildSpineGroup();
    figure->setWriteHook(&WriteHumanBehaviors);
    arrangefigurelist();
    return human;
}

// The chain may be shorter than the usual 18 joints: the parameters stay inside it.
void tnHumanImp::buildSpineGroup()
{
    const int top = m_spine->jointCount - 1;
    m_spine->resistance = 1.0f;
    m_spine->interp = 1;
    SetSpineParameters(m_spine, std::min(1, top), top, top, std::min(1, top));
}

// The spine's own settings go back to a new human's, as reading the figure gives; what its file
// holds (controls, support, behaviours) stays.
void tnHumanImp::followStructure()
{
    auto* figure = static_cast<tnFigureImp*>(m_figure);
    if (!figure || !canCreate(figure))
        return;
    m_side[0].shoulder = leftShoulder(figure);
    findParts(figure, Lookup::refind);
    if (derive(figure))
        buildSpineGroup();
}

bool tnHumanImp::canCreate(tnFigure* base)
{
    auto* figure = dynamic_cast<tnFigureImp*>(base);
    tnJoint* shoulder = leftShoulder(figure);
    if (!shoulder)
        return false;
    // Only finds: the probe never joins the figure or the scene.
    tnHumanImp probe;
    probe.m_side[0].shoulder = shoulder;
    return !probe.findParts(figure, Lookup::dry) && hangsFromASite(figure) &&
           SpineFits(figure, probe.m_neck.get(), probe.m_waist.get());
}

bool tnHumanImp::springsOnCreation(tnFigure* base, const tnJoint* joint)
{
    auto* figure = dynamic_cast<tnFigureImp*>(base);
    if (!figure || !joint || !joint->getName())
        return false;
    // The writer asks for every joint: only one of these names costs a walk of the figure.
    for (const char* name : {"left_knee", "right_knee", "left_elbow", "right_elbow"})
        if (std::strcmp(joint->getName(), name) == 0)
            return firstJoint(figure, name, false) == joint;
    return false;
}

const char* tnHumanImp::readName(tnGroupJoints* group) const
{
    if (!group)
        return nullptr;
    if (m_spine && group == m_spine->group.get())
        return "spine";
    // A shoulder's group is named after the shoulder and made only with the joint above it.
    for (const Side& side : m_side) {
        auto* shoulder = static_cast<tnJointImp*>(side.shoulder.get());
        if (shoulder && shoulder->getGroup() == group &&
            aboveShoulder(shoulder, m_lowerTorso.get()))
            return shoulder->getName();
    }
    return nullptr;
}

const char* tnHumanImp::findParts(tnFigureImp* figure, Lookup mode)
{
    const bool dry = mode != Lookup::make;
    const std::string prefix = std::string(figure->getName()) + ".";
    auto fail = [this](const std::string& name) {
        std::snprintf(m_missing, sizeof m_missing, "%s", name.c_str());
        return m_missing;
    };
    // Dotted sites by their full names.
    auto site = [&](tnHandle<tnSite>& out, const char* name) {
        out = figure->findSite((prefix + name).c_str());
        return out.get() != nullptr;
    };
    auto joint = [&](tnHandle<tnJoint>& out, const char* name, bool last = false) {
        out = firstJoint(figure, name, last);
        return out.get() != nullptr;
    };
    Side& L = m_side[0];
    Side& R = m_side[1];
    if (!joint(R.shoulder, "right_shoulder"))
        return fail("right_shoulder");
    if (!site(m_lowerTorso, "lower_torso.proximal"))
        return fail(prefix + "lower_torso.proximal");
    if (!dry) {
        tnHandle<tnFigureImp> placed(figure);  // null once the placement at the new root destroyed it
        figure->setRoot(m_lowerTorso.get());
        if (!tnDeferredDestruction::standing(placed.get()))
            return fail(prefix + "lower_torso.proximal");  // nothing is left to look in
    }
    if (!site(m_hPoint, "lower_torso.h_point"))
        return fail(prefix + "lower_torso.h_point");
    if (!site(L.eye, "left_eyeball.sight"))
        return fail(prefix + "left_eyeball.sight");
    if (!site(R.eye, "right_eyeball.sight"))
        return fail(prefix + "right_eyeball.sight");
    if (const char* missing = findHeadSight(figure, mode))
        return missing;
    if (!joint(m_neck, "base_of_neck", true))
        return fail("base_of_neck");
    if (!joint(L.elbow, "left_elbow"))
        return fail("left_elbow");
    if (!joint(R.elbow, "right_elbow"))
        return fail("right_elbow");
    if (!site(L.palm, "left_palm.palmcenter"))
        return fail(prefix + "left_palm.palmcenter");
    if (!site(R.palm, "right_palm.palmcenter"))
        return fail(prefix + "right_palm.palmcenter");
    if (mode != Lookup::dry)
        findFingers(figure);
    if (!joint(m_waist, "waist"))
        return fail("waist");
    // A figure without its centre-of-mass site takes the lower torso's "center_of_mass" or gets one
    // there; a human that lost it makes it again there, as reading its file would.
    if (mode != Lookup::dry && !figure->getCOMSite())
        figure->setCOMOn(m_lowerTorso.get()->getSegment());
    if (mode != Lookup::dry && !figure->getCOMSite())
        return fail("center_of_mass");
    if (!joint(L.hip, "left_hip"))
        return fail("left_hip");
    if (!joint(R.hip, "right_hip"))
        return fail("right_hip");
    if (!(L.hipHandle = plainSite(figure, "left_hiphandle")))
        return fail("left_hiphandle");
    if (!(R.hipHandle = plainSite(figure, "right_hiphandle")))
        return fail("right_hiphandle");
    if (!joint(L.knee, "left_knee"))
        return fail("left_knee");
    if (!joint(R.knee, "right_knee"))
        return fail("right_knee");
    if (!site(L.footDistal, "left_foot.distal"))
        return fail(prefix + "left_foot.distal");
    if (!site(R.footDistal, "right_foot.distal"))
        return fail(prefix + "right_foot.distal");
    if (!site(L.heel, "left_foot.heel"))
        return fail(prefix + "left_foot.heel");
    if (!site(R.heel, "right_foot.heel"))
        return fail(prefix + "right_foot.heel");
    if (!site(L.toes, "left_toes.distal") && !site(L.toes, "left_foot.toes"))
        return fail(prefix + "left_foot.toes");
    if (!site(L.toeTip, "left_toes.toetip"))
        return fail(prefix + "left_toes.toetip");
    if (!site(R.toes, "right_toes.distal") && !site(R.toes, "right_foot.toes"))
        return fail(prefix + "right_foot.toes");
    if (!site(R.toeTip, "right_toes.toetip"))
        return fail(prefix + "right_toes.toetip");
    if (!joint(L.ankle, "left_ankle"))
        return fail("left_ankle");
    if (!joint(R.ankle, "right_ankle"))
        return fail("right_ankle");
    return nullptr;
}

// The head's sight site; a missing one is made 5 cm before the midpoint of the eye sockets, also
// for a human that lost it, as reading its file would.
const char* tnHumanImp::findHeadSight(tnFigureImp* figure, Lookup mode)
{
    const std::string name = std::string(figure->getName()) + ".bottom_head.sight";
    m_headSight = figure->findSite(name.c_str());
    if (mode == Lookup::make) {
        m_fixation[0] = 0.0f;
        m_fixation[1] = 0.0f;
        m_fixation[2] = -100.0f;
    }
    if (m_headSight.get())
        return nullptr;
    auto* head = static_cast<tnSegmentImp*>(figure->findSegment("bottom_head"));
    if (!head) {
        std::snprintf(m_missing, sizeof m_missing, "%s", name.c_str());
        return m_missing;
    }
    if (mode == Lookup::dry)
        return nullptr;
    gVector left = locationOf(parentSide(rootJointOf(m_side[0].eye.get()->getSegment())));
    gVector right = locationOf(parentSide(rootJointOf(m_side[1].eye.get()->getSegment())));
    const float rows[4][4] = {{0, -1, 0, 0},
                              {0, 0, 1, 0},
                              {-1, 0, 0, 0},
                              {0.5f * (left[0] + right[0]), 0.5f * (left[1] + right[1]),
                               0.5f * (left[2] + right[2]) - 5.0f, 1}};
    gMatrix location(rows);
    auto* sight = new tnSiteImp("sight", head);
    sight->setLocation(&location);
    MkTamselTree();
    m_headSight = sight;
    return nullptr;
}

void tnHumanImp::findFingers(tnFigureImp* figure)
{
    int found = 1;
    for (int side = 0; side < 2; ++side) {
        tnSegment* fingers[4][3] = {};
        tnSegment* thumb[3] = {};
        found &= GetFingerSegments(figure, fingers, thumb, side);
        keep(m_side[side].fingerSegments, fingers, m_side[side].thumbSegments, thumb);
    }
    for (int side = 0; side < 2; ++side) {
        tnJoint* fingers[4][3] = {};
        tnJoint* thumb[4] = {};
        found &= GetFingerJoints(figure, fingers, thumb, side);
        keep(m_side[side].fingerJoints, fingers, m_side[side].thumbJoints, thumb);
    }
    setHumanFlag(HF_FINGERS, found);
}

bool tnHumanImp::complete(tnFigureImp* figure)
{
    // A trunk the spine model cannot hold makes no human; the figure is left as it was.
    figure->setHuman(this);
    m_figure = figure;
    if (!derive(figure)) {
        figure->setHuman(nullptr);
        return false;
    }
    if (env)
        appendcirclist(&env->humans, figure);
    m_body = 0;
    m_interpX = 0.5f;
    setField(m_body, kBalanceShift, 4, FOLLOW_FEET);
    setField(m_body, kTorsoShift, 4, TORSO_RELEASE);
    setField(m_body, kPelvisShift, 2, PELVIS_RELEASE);
    setField(m_body, 0, 1, ROOT_ENABLE);
    for (unsigned& word : m_sideWord) {
        word = 0;
        setField(word, 4, 4, FOOT_HOLD_REL_HUMAN);
    }
    m_pelvisOffset = gMatrix();
    return true;
}

bool tnHumanImp::derive(tnFigureImp* figure)
{
    if (!InitSpine(m_spine, figure))
        return false;
    for (Side& side : m_side) {
        tnJoint* toesJoint = carrierOf(side.toes.get()->getSegment(), m_lowerTorso.get());
        const float d = locationOf(side.footDistal.get())[0] - locationOf(parentSide(toesJoint))[0] -
                        locationOf(side.toes.get())[0];
        side.balanceOffset[0] = 0.0f;
        side.balanceOffset[1] = 0.0f;
        side.balanceOffset[2] = d;
    }
    updateLegLength();
    FigureInertia(figure, 0);
    for (int side = 0; side < 2; ++side) {
        auto* shoulder = static_cast<tnJointImp*>(m_side[side].shoulder.get());
        m_aboveShoulder[side] = aboveShoulder(shoulder, m_lowerTorso.get());
        tnJoint* above = m_aboveShoulder[side].get();
        tnGroupJoints* kept = m_shoulderGroup[side].get();
        const int made = kept ? RefillShoulderComplex(kept, shoulder, above)
                              : InitShoulderComplex(shoulder, above);
        if (made)
            m_shoulderGroup[side] = shoulder->getGroup();
    }
    return true;
}

void tnHuman::updateLegLength()
{
    const Side& L = m_side[0];
    m_legLength = locationOf(L.footDistal.get())[2] + locationOf(parentSide(L.ankle.get()))[2] +
                  locationOf(parentSide(L.knee.get()))[2];
}

tnConstraint* tnHumanImp::hold(tnSite* site, const char* name)
{
    return CreateHoldConstraint(site, name);
}

void tnHumanImp::finishConstraint(tnConstraint* c, tnJoint* chainFrom, int priority, int on)
{
    if (!c)
        return;
    if (chainFrom)
        c->setStartJoint(chainFrom);
    c->setPriority(priority);
    c->setBehavior(1);
    SetConstraintStatus(c, on);
    AddConstraintToGlobalList(c);
}

namespace {

// Raises the joint's last DOF to at least the bend; the joint's values with that last DOF at the
// bend exactly.
std::vector<float> bendLastDOF(tnJoint* joint, float bend)
{
    float values[6] = {};
    const int n = GetJointAngles(joint, values, 0);
    if (n > 0 && values[n - 1] < bend) {
        values[n - 1] = bend;
        SetJointAngles(joint, values, 0);
    }
    std::vector<float> out(values, values + (n > 0 ? n : 0));
    if (n > 0)
        out[static_cast<size_t>(n) - 1] = bend;
    return out;
}

void setObjectives(tnConstraint* c, int orientation, int position, float balance)
{
    c->setObjectiveTypes(orientation, position);
    c->setPOWeight(balance);
}

}  // namespace

bool tnHumanImp::leftToesCarryBody()
{
    tnSite* toes = m_side[0].toes.get();
    tnSite* torso = m_lowerTorso.get();
    if (!toes || !torso)
        return true;  // nothing to check against: the callers report missing parts
    if (toes->getSegment() == torso->getSegment() || carrierOf(toes->getSegment(), torso))
        return true;
    warning("the left toes of figure %s are cut off from its body: it does not stand on them\n",
            m_figure && m_figure->getName() ? m_figure->getName() : "");
    return false;
}

int tnHumanImp::initConstraints()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    auto* figure = static_cast<tnFigureImp*>(m_figure);
    Side& L = m_side[0];
    Side& R = m_side[1];
    const char* action = "make its behaviour constraints";
    for (Side* side : {&L, &R})
        if (!canRun(action, {&side->toes, &side->footDistal, &side->hip, &side->knee, &side->elbow,
                             &side->palm, &side->eye}))
            return 0;
    if (!canRun(action, {&m_lowerTorso, &m_neck, &m_waist, &m_headSight}))
        return 0;
    m_constraintsMade = true;
    gVector down(0, 0, -1);
    for (Side* side : {&L, &R}) {
        side->foot = hold(side->toes.get(), nullptr);
        finishConstraint(side->foot.get(), side->hip.get(), 0, 1);
    }
    for (Side* side : {&L, &R}) {
        side->sole = hold(side->footDistal.get(), nullptr);
        setObjectives(side->sole.get(), tnConstraint::none, tnConstraint::point_to_plane, 1.0f);
        side->sole.get()->setPlaneNormal(&down);
        finishConstraint(side->sole.get(), side->hip.get(), 0, 1);
    }
    const bool stands = leftToesCarryBody();
    if (stands)
        figure->setRoot(L.toes.get());
    // Rooting, solving and the behaviours may place a figure hanging from nothing, which goes.
    auto going = [figure] { return !tnDeferredDestruction::standing(figure); };
    if (going())
        return 0;
    figure->setCOM();
    SetHoldConstraint(L.foot.get(), nullptr);
    SetHoldConstraint(R.foot.get(), nullptr);
    float left[3], right[3], direction[3];
    computeFootBalancePoint(m_balancePoint, left, right, direction);

    m_balanceC = hold(figure->getCOMSite(), nullptr);
    setObjectives(m_balanceC.get(), tnConstraint::none, tnConstraint::point_to_line, 1.0f);
    gVector up(0, 1, 0);
    m_balanceC.get()->setLineVector(&up);
    m_balanceC.get()->setWeight(5.0f);
    gMatrix goal;
    goal.setTranslation(gVector(m_balancePoint[0], m_balancePoint[1], m_balancePoint[2]));
    SetHoldConstraint(m_balanceC.get(), &goal);
    finishConstraint(m_balanceC.get(), nullptr, 0, 1);

    m_pelvisC = hold(m_lowerTorso.get(), "pelvis");
    setObjectives(m_pelvisC.get(), tnConstraint::align_frame, tnConstraint::none, 0.0f);
    finishConstraint(m_pelvisC.get(), nullptr, 0, 1);

    std::vector<float> knee = bendLastDOF(L.knee.get(), kKneeBend);
    knee = bendLastDOF(R.knee.get(), kKneeBend);
    for (Side* side : {&L, &R}) {
        side->kneeSpring = SetJointLimitSpring(side->knee.get(), knee.data(), nullptr);
        finishConstraint(side->kneeSpring.get(), nullptr, 0, 1);
        // The rest angle is the 10-degree bend; a knee flexed further keeps its angle.
        float current[6];
        const int n = GetJointAngles(side->knee.get(), current, 0);
        side->kneeRest = SetPreferredAngle(side->knee.get(), knee.data(), nullptr);
        if (n > 0)
            SetJointAngles(side->knee.get(), current, 0);
        finishConstraint(side->kneeRest.get(), nullptr, 0, 0);
    }
    std::vector<float> elbow = bendLastDOF(L.elbow.get(), kElbowBend);
    elbow = bendLastDOF(R.elbow.get(), kElbowBend);
    for (Side* side : {&L, &R}) {
        side->elbowSpring = SetJointLimitSpring(side->elbow.get(), elbow.data(), nullptr);
        finishConstraint(side->elbowSpring.get(), nullptr, 0, 1);
    }
    for (int side = 0; side < 2; ++side) {
        m_side[side].hand = hold(m_side[side].palm.get(), nullptr);
        finishConstraint(m_side[side].hand.get(), m_aboveShoulder[side].get(), 1, 0);
        // Exactly above the shoulder: setStartJoint widens a start inside the shoulder group
        // through the spine group to the waist, which would read as a waist-based arm.
        ConstraintJoints(m_side[side].hand.get(), m_aboveShoulder[side].get());
    }
    m_headC = hold(m_headSight.get(), nullptr);
    setObjectives(m_headC.get(), tnConstraint::view, tnConstraint::none, 0.0f);
    finishConstraint(m_headC.get(), m_neck.get(), 2, 0);
    int eyePriority = 3;
    for (Side* side : {&L, &R}) {
        side->eyeC = hold(side->eye.get(), nullptr);
        setObjectives(side->eyeC.get(), tnConstraint::view, tnConstraint::none, 0.0f);
        finishConstraint(side->eyeC.get(), rootJointOf(side->eye.get()->getSegment()), eyePriority++, 0);
    }
    m_spineC = hold(m_neck.get()->site(1), "spine");
    setObjectives(m_spineC.get(), tnConstraint::align_frame, tnConstraint::none, 0.0f);
    finishConstraint(m_spineC.get(), m_waist.get(), 1, 0);
    ConstraintJoints(m_headC.get(), m_neck.get());
    ConstraintJoints(L.eyeC.get(), L.eyeC.get()->getStartJoint());
    ConstraintJoints(R.eyeC.get(), R.eyeC.get()->getStartJoint());

    m_support = -1;
    if (stands && !setSupport(LEFT_FOOT))  // else unset until releasing the balance below seats it
        return 0;
    if (tn.simulationMode > 0)
        EvaluateConstraints(0, 0.0f, nullptr);
    if (going())
        return 0;
    execBehaviors(figure);
    if (going())
        return 0;
    execPostBehaviors(figure);
    setBalanceControl(RELEASE_BALANCE, m_interpX, m_interpZ);
    return going() ? 0 : 1;
}
