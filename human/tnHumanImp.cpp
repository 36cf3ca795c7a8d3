// Creation of a human from a figure with the named body parts, and its behaviour constraints.
#include "tnHumanImp.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "ConstraintSet.h"
#include "gList.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnEyeHeadTracking.h"
#include "tnFigureConstraints.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnGlobal.h"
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

tnJoint* firstJoint(tnFigureImp* figure, const char* name, bool last)
{
    tnJoint* found = nullptr;
    for (tnJoint* joint : gList::snapshot<tnJoint>(figure->getJoints()))
        if (joint->getName() && std::strcmp(joint->getName(), name) == 0) {
            found = joint;
            if (!last)
                break;
        }
    return found;
}

tnSite* plainSite(tnFigureImp* figure, const char* name)
{
    for (tnSite* site : gList::snapshot<tnSite>(figure->getSites()))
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

// The joint's first site, the one on its parent segment.
tnSite* parentSide(tnJoint* joint) { return joint ? joint->site(1) : nullptr; }

gVector locationOf(tnSite* site)
{
    gMatrix m;
    if (site)
        site->getLocation(&m);
    return m.getTranslation();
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

tnHumanImp* tnHumanImp::create(tnFigure* base)
{
    auto* figure = dynamic_cast<tnFigureImp*>(base);
    if (!figure)
        return nullptr;
    if (figure->getHuman())
        return dynamic_cast<tnHumanImp*>(figure->getHuman());
    tnJoint* shoulder = firstJoint(figure, "left_shoulder", false);
    if (!shoulder || shoulder->getNDOFs() != 3)
        return nullptr;
    auto* human = new tnHumanImp;
    human->m_spine = new tnSpine{};
    human->m_side[0].shoulder = shoulder;
    if (env && !env->cleanTree)
        MkTamselTree();
    if (const char* missing = human->findParts(figure)) {
        error("can't find body part: %s, figure %s cannot be initialized as a human figure.\n",
              missing, figure->getName());
        delete human;
        return nullptr;
    }
    if (!human->complete(figure)) {
        delete human;
        return nullptr;
    }
    // The chain may be shorter than the usual 18 joints: the parameters stay inside it.
    const int top = human->m_spine->jointCount - 1;
    human->m_spine->resistance = 1.0f;
    human->m_spine->interp = 1;
    SetSpineParameters(human->m_spine, std::min(1, top), top, top, std::min(1, top));
    figure->setWriteHook(&WriteHumanBehaviors);
    arrangefigurelist();
    return human;
}

const char* tnHumanImp::findParts(tnFigureImp* figure)
{
    const std::string prefix = std::string(figure->getName()) + ".";
    auto fail = [this](const std::string& name) {
        std::snprintf(m_missing, sizeof m_missing, "%s", name.c_str());
        return m_missing;
    };
    // Dotted sites by their full names.
    auto site = [&](tnSite*& out, const char* name) {
        out = figure->findSite((prefix + name).c_str());
        return out != nullptr;
    };
    auto joint = [&](tnJoint*& out, const char* name, bool last = false) {
        out = firstJoint(figure, name, last);
        return out != nullptr;
    };
    Side& L = m_side[0];
    Side& R = m_side[1];
    if (!joint(R.shoulder, "right_shoulder"))
        return fail("right_shoulder");
    if (!site(m_lowerTorso, "lower_torso.proximal"))
        return fail(prefix + "lower_torso.proximal");
    figure->setRoot(m_lowerTorso);
    if (!site(m_hPoint, "lower_torso.h_point"))
        return fail(prefix + "lower_torso.h_point");
    if (!site(L.eye, "left_eyeball.sight"))
        return fail(prefix + "left_eyeball.sight");
    if (!site(R.eye, "right_eyeball.sight"))
        return fail(prefix + "right_eyeball.sight");
    if (const char* missing = findHeadSight(figure))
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
    findFingers(figure);
    if (!joint(m_waist, "waist"))
        return fail("waist");
    if (!figure->getCOMSite())
        figure->setCOM();
    if (!figure->getCOMSite())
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

// The head's sight site; a missing one is made 5 cm before the midpoint of the eye sockets.
const char* tnHumanImp::findHeadSight(tnFigureImp* figure)
{
    const std::string name = std::string(figure->getName()) + ".bottom_head.sight";
    m_headSight = figure->findSite(name.c_str());
    m_fixation[0] = 0.0f;
    m_fixation[1] = 0.0f;
    m_fixation[2] = -100.0f;
    if (m_headSight)
        return nullptr;
    auto* head = static_cast<tnSegmentImp*>(figure->findSegment("bottom_head"));
    if (!head) {
        std::snprintf(m_missing, sizeof m_missing, "%s", name.c_str());
        return m_missing;
    }
    gVector left = locationOf(parentSide(rootJointOf(m_side[0].eye->getSegment())));
    gVector right = locationOf(parentSide(rootJointOf(m_side[1].eye->getSegment())));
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
    for (int side = 0; side < 2; ++side)
        found &= GetFingerSegments(figure, m_side[side].fingerSegments, m_side[side].thumbSegments,
                                   side);
    for (int side = 0; side < 2; ++side)
        found &= GetFingerJoints(figure, m_side[side].fingerJoints, m_side[side].thumbJoints, side);
    if (found)
        m_flags |= HF_FINGERS;
}

bool tnHumanImp::complete(tnFigureImp* figure)
{
    // A trunk the spine model cannot hold makes no human; the figure is left as it was.
    figure->setHuman(this);
    m_figure = figure;
    if (!InitSpine(m_spine, figure)) {
        figure->setHuman(nullptr);
        return false;
    }
    for (Side& side : m_side) {
        tnJoint* toesJoint = rootJointOf(side.toes->getSegment());
        const float d = locationOf(side.footDistal)[0] - locationOf(parentSide(toesJoint))[0] -
                        locationOf(side.toes)[0];
        side.balanceOffset[0] = 0.0f;
        side.balanceOffset[1] = 0.0f;
        side.balanceOffset[2] = d;
    }
    const Side& L = m_side[0];
    m_legLength = locationOf(L.footDistal)[2] + locationOf(parentSide(L.ankle))[2] +
                  locationOf(parentSide(L.knee))[2];
    FigureInertia(figure, 0);
    for (int side = 0; side < 2; ++side) {
        tnSite* root = m_side[side].shoulder->getRootSite();
        m_aboveShoulder[side] = rootJointOf(root ? root->getSegment() : nullptr);
        InitShoulderComplex(m_side[side].shoulder, m_aboveShoulder[side]);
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

int tnHumanImp::initConstraints()
{
    auto* figure = static_cast<tnFigureImp*>(m_figure);
    Side& L = m_side[0];
    Side& R = m_side[1];
    gVector down(0, 0, -1);
    for (Side* side : {&L, &R}) {
        side->foot = hold(side->toes, nullptr);
        finishConstraint(side->foot, side->hip, 0, 1);
    }
    for (Side* side : {&L, &R}) {
        side->sole = hold(side->footDistal, nullptr);
        setObjectives(side->sole, tnConstraint::none, tnConstraint::point_to_plane, 1.0f);
        side->sole->setPlaneNormal(&down);
        finishConstraint(side->sole, side->hip, 0, 1);
    }
    figure->setRoot(L.toes);
    figure->setCOM();
    SetHoldConstraint(L.foot, nullptr);
    SetHoldConstraint(R.foot, nullptr);
    float left[3], right[3], direction[3];
    computeFootBalancePoint(m_balancePoint, left, right, direction);

    m_balanceC = hold(figure->getCOMSite(), nullptr);
    setObjectives(m_balanceC, tnConstraint::none, tnConstraint::point_to_line, 1.0f);
    gVector up(0, 1, 0);
    m_balanceC->setLineVector(&up);
    m_balanceC->setWeight(5.0f);
    gMatrix goal;
    goal.setTranslation(gVector(m_balancePoint[0], m_balancePoint[1], m_balancePoint[2]));
    SetHoldConstraint(m_balanceC, &goal);
    finishConstraint(m_balanceC, nullptr, 0, 1);

    m_pelvisC = hold(m_lowerTorso, "pelvis");
    setObjectives(m_pelvisC, tnConstraint::align_frame, tnConstraint::none, 0.0f);
    finishConstraint(m_pelvisC, nullptr, 0, 1);

    std::vector<float> knee = bendLastDOF(L.knee, kKneeBend);
    knee = bendLastDOF(R.knee, kKneeBend);
    for (Side* side : {&L, &R}) {
        side->kneeSpring = SetJointLimitSpring(side->knee, knee.data(), nullptr);
        finishConstraint(side->kneeSpring, nullptr, 0, 1);
        // The rest angle is the 10-degree bend; a knee flexed further keeps its angle.
        float current[6];
        const int n = GetJointAngles(side->knee, current, 0);
        side->kneeRest = SetPreferredAngle(side->knee, knee.data(), nullptr);
        if (n > 0)
            SetJointAngles(side->knee, current, 0);
        finishConstraint(side->kneeRest, nullptr, 0, 0);
    }
    std::vector<float> elbow = bendLastDOF(L.elbow, kElbowBend);
    elbow = bendLastDOF(R.elbow, kElbowBend);
    for (Side* side : {&L, &R}) {
        side->elbowSpring = SetJointLimitSpring(side->elbow, elbow.data(), nullptr);
        finishConstraint(side->elbowSpring, nullptr, 0, 1);
    }
    for (int side = 0; side < 2; ++side) {
        m_side[side].hand = hold(m_side[side].palm, nullptr);
        finishConstraint(m_side[side].hand, m_aboveShoulder[side], 1, 0);
        // Exactly above the shoulder: setStartJoint widens a start inside the shoulder group
        // through the spine group to the waist, which would read as a waist-based arm.
        ConstraintJoints(m_side[side].hand, m_aboveShoulder[side]);
    }
    m_headC = hold(m_headSight, nullptr);
    setObjectives(m_headC, tnConstraint::view, tnConstraint::none, 0.0f);
    finishConstraint(m_headC, m_neck, 2, 0);
    int eyePriority = 3;
    for (Side* side : {&L, &R}) {
        side->eyeC = hold(side->eye, nullptr);
        setObjectives(side->eyeC, tnConstraint::view, tnConstraint::none, 0.0f);
        finishConstraint(side->eyeC, rootJointOf(side->eye->getSegment()), eyePriority++, 0);
    }
    m_spineC = hold(m_neck->site(1), "spine");
    setObjectives(m_spineC, tnConstraint::align_frame, tnConstraint::none, 0.0f);
    finishConstraint(m_spineC, m_waist, 1, 0);
    ConstraintJoints(m_headC, m_neck);
    ConstraintJoints(L.eyeC, L.eyeC->getStartJoint());
    ConstraintJoints(R.eyeC, R.eyeC->getStartJoint());

    m_support = -1;
    setSupport(LEFT_FOOT);
    if (tn.simulationMode > 0)
        EvaluateConstraints(0, 0.0f, nullptr);
    execBehaviors(figure);
    execPostBehaviors(figure);
    setBalanceControl(RELEASE_BALANCE, m_interpX, m_interpZ);
    return 1;
}
