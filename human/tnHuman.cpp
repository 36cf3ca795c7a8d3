/*
 * Sets up a human on a figure, with its constraints, smooth skin and body scaling, and keeps track
 * of the parts it refers to. Building the skin or scaling can place the figure, and a failed
 * placement takes figure and human away; the functions concerned therefore hold a
 * tnDeferredDestruction and ask standing() before using either again. Sites, joints and
 * constraints are held through handles because they may be deleted while the human lives.
 * visitParts names those handles in one place, and canRun, forgetDeparted and hasAllParts are
 * built on it.
 */
#include "tnHuman.h"

#include <cstdlib>
#include <string>

#include "gList.h"
#include "tnAnthroScaleImp.h"
#include "tnDeferredDestruction.h"
#include "tnFigureImp.h"
#include "tnHumanFunctions.h"
#include "tnHumanImp.h"
#include "tnMessages.h"
#include "tnObject.h"
#include "tnScene.h"
#include "tnSmoothSkin.h"
#include "tnSmoothSkinAnthroImp.h"
#include "tnSpine.h"
#include "tnEval.h"
#include "tnValue.h"

int doHumanBehaviors = 1;

tnHuman::tnHuman() { tnObject::enterLive(this, "tnHuman"); }

tnHuman::~tnHuman() { tnObject::leaveLive(this, "tnHuman"); }

namespace {

// A figure property as a number; -1 when absent.
float numberProperty(tnFigure* figure, const char* name)
{
    tnValue value;
    // Because -1 stands for absent, a property whose value really is -1 counts as absent too. Text
    // that is not a number gives 0 from atof and counts as present.
    if (!figure->searchProperty(name, &value))
        return -1.0f;
    const char* text = valtostring(&value);
    return text ? static_cast<float>(std::atof(text)) : -1.0f;
}

}  // namespace

// Returns null when there is no figure, no human could be made, or the figure was lost on the way.
// *ok becomes 0 in one case: the skin could not be built but the figure still stands, and the
// caller decides what to do with it.
tnHuman* tnHuman::initHuman(tnFigure* figure, int* ok)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    if (ok)
        *ok = 1;
    if (!figure)
        return nullptr;
    tnHuman* human = InitHumanFigureConstraints(figure);
    // While the parser runs, the human is returned with its constraints alone; skin and scaling
    // are left out.
    if (!human || (env && env->inParser))
        return human;
    auto* imp = dynamic_cast<tnFigureImp*>(figure);
    if (imp && imp->getMesh() && !human->getSmoothSkin()) {
        if (!human->buildSmoothSkin()) {
            // A skin that placed a figure hanging from nothing took it, with the human: the
            // caller has no figure left to delete.
            if (!tnDeferredDestruction::standing(figure))
                return nullptr;
            if (ok)
                *ok = 0;
            return human;
        }
        const float weight = numberProperty(figure, "weight");
        const float height = numberProperty(figure, "height");
        tnValue database;
        // Scaling needs the database and both measures; if one is absent the figure keeps its
        // size. It comes after the skin because initAnthroscale picks the scaler by whether a skin
        // exists.
        if (figure->searchProperty("ANTHRO_DATABASE", &database) && weight != -1.0f &&
            height != -1.0f) {
            if (tnAnthroScale* scaler = human->initAnthroscale(valtostring(&database)))
                scaler->scaleHeightNweight(height, weight, figure->getRoot());
        }
    }
    // Scaling may have cost the figure its place as well, so this is asked again at the end.
    return tnDeferredDestruction::standing(figure) ? human : nullptr;
}

tnHuman* tnHuman::readFromFile(const char* path, const char* name)
{
    // Declared before the figure is read, so that it is still in force at the standing() check
    // after initHuman returns.
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    tnFigureImp* figure = tnFigureImp::readFromFile(path, name);
    if (!figure)
        return nullptr;
    int ok = 1;
    tnHuman* human = initHuman(figure, &ok);
    // Has to come before the test of ok, whose branch uses the figure's name and destroys it: a
    // figure already taken must not be destroyed again.
    if (!tnDeferredDestruction::standing(figure))
        return nullptr;
    if (!ok) {
        error("error: human did not initialize successfully; deleting figure %s.",
              figure->getName());
        tnFigure::destroy(figure);
        return nullptr;
    }
    return human;
}

// Refuses while the figure still names this human as its own, since deleting it would leave the
// figure with a dangling pointer. A null human is accepted and returns 1.
int tnHuman::destroy(tnHuman* human)
{
    if (human && human->m_figure && human->m_figure->getHuman() == human) {
        error("can't destroy the human of figure %s: it goes with its figure\n",
              human->m_figure->getName() ? human->m_figure->getName() : "");
        return 0;
    }
    delete human;
    return 1;
}

tnHuman* tnHuman::resolve(gList* node) { return node ? static_cast<tnHuman*>(node->data) : nullptr; }

// With a scaler and a skin both present, the existing scaler is returned and database is ignored.
// Otherwise the old scaler is deleted first, so a pointer from an earlier call must not be kept.
tnAnthroScale* tnHuman::initAnthroscale(const char* database)
{
    if (m_anthroScale && m_smoothSkin)
        return m_anthroScale;
    destroyAnthroscale();
    if (m_smoothSkin)
        m_anthroScale = new tnSmoothSkinAnthroImp(this, database);
    else
        m_anthroScale = new tnAnthroScaleImp(this, database);
    return m_anthroScale;
}

bool tnHuman::copyAnthroscale(tnHuman* other)
{
    tnDeferredDestruction deferred;
    // The copy is made by this human's scaler, so one is created if there is none yet.
    if (!m_anthroScale)
        initAnthroscale("ANSUR");
    return m_anthroScale->copyAnthroscale(other);
}

int tnHuman::destroyAnthroscale()
{
    delete m_anthroScale;
    // Cleared so that a second call, or the next initAnthroscale, does not delete it twice.
    m_anthroScale = nullptr;
    return 1;
}

// Returns 1 if the human has a skin afterwards; an existing one is kept, not rebuilt. A hidden
// figure is shown while the skin is made and hidden again afterwards, unless it was lost in
// between.
int tnHuman::buildSmoothSkin()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    tnFigure* figure = m_figure;
    const bool hidden = figure && figure->getVisibility() == tnFigure::VIS_HIDDEN;
    if (hidden)
        figure->setVisibility(tnFigure::VIS_SHOWN);
    if (!m_smoothSkin)
        m_smoothSkin = tnSmoothSkinImpl::create(this);
    // Fitting the skin places the human: a figure hanging from nothing goes with it.
    if (figure && !tnDeferredDestruction::standing(figure))
        return 0;
    if (hidden)
        figure->setVisibility(tnFigure::VIS_HIDDEN);
    return m_smoothSkin ? 1 : 0;
}

// Returns null for a finger outside 0..3 or a joint outside 0..2, and also when the handle is
// empty, so callers such as addEntry must test the result. The side goes through pick() and is not
// checked here.
tnJoint* tnHuman::getFingerJoint(int side, int finger, int j) const
{
    if (finger < 0 || finger > 3 || j < 0 || j > 2)
        return nullptr;
    return m_side[pick(side)].fingerJoints[finger][j].get();
}

tnJoint* tnHuman::getThumbJoint(int side, int j) const
{
    // The thumb has four joints, index 3 being the axis that the 25-value hand shapes use, but
    // three segments.
    return j < 0 || j > 3 ? nullptr : m_side[pick(side)].thumbJoints[j].get();
}

tnSegment* tnHuman::getFingerSegment(int side, int finger, int j) const
{
    if (finger < 0 || finger > 3 || j < 0 || j > 2)
        return nullptr;
    return m_side[pick(side)].fingerSegments[finger][j].get();
}

tnSegment* tnHuman::getThumbSegment(int side, int j) const
{
    return j < 0 || j > 2 ? nullptr : m_side[pick(side)].thumbSegments[j].get();
}

// ---- parts that may be deleted while the human lives ----

void tnHuman::reportMissingPart(const char* kind, const char* part, const tnFigure* figure,
                                const char* action)
{
    // The action completes the sentence, as in "figure joe cannot reach", so pass a bare verb
    // phrase. A null name is replaced because %s must not receive null.
    error("can't find %s: %s, figure %s cannot %s.\n", kind, part,
          figure && figure->getName() ? figure->getName() : "", action);
}

namespace {

constexpr const char* kBodyPart = "body part";
constexpr const char* kBehaviorConstraint = "behaviour constraint";

}  // namespace

// Calls f with each handle, its kind and the name used in messages. The handles differ in type, so
// f must be generic. Add a new part here, or the three callers will not see it; finger, thumb and
// spine joints are not covered.
template <class F>
void tnHuman::visitParts(F&& f)
{
    // For a figure named "joe" a site is reported as "joe.left_toes.distal", while joints and
    // constraints go without the figure's name.
    const std::string prefix = std::string(m_figure && m_figure->getName() ? m_figure->getName() : "") + ".";
    // Dotted sites are named as creation looks them up, with the figure's name.
    auto site = [&](tnHandle<tnSite>& h, const std::string& name) { f(h, kBodyPart, prefix + name); };
    auto joint = [&](tnHandle<tnJoint>& h, const std::string& name) { f(h, kBodyPart, name); };
    auto rule = [&](tnHandle<tnConstraint>& h, const std::string& name) {
        f(h, kBehaviorConstraint, name);
    };
    for (int s = 0; s < 2; ++s) {
        Side& d = m_side[s];
        const std::string w = s == 0 ? "left" : "right";
        site(d.toes, w + "_toes.distal");
        site(d.footDistal, w + "_foot.distal");
        site(d.palm, w + "_palm.palmcenter");
        site(d.eye, w + "_eyeball.sight");
        joint(d.shoulder, w + "_shoulder");
        joint(d.elbow, w + "_elbow");
        joint(d.knee, w + "_knee");
        joint(d.ankle, w + "_ankle");
        joint(d.hip, w + "_hip");
        f(d.hipHandle, kBodyPart, w + "_hiphandle");
        site(d.toeTip, w + "_toes.toetip");
        site(d.heel, w + "_foot.heel");
        rule(d.foot, w + " foot");
        rule(d.sole, w + " sole");
        rule(d.kneeSpring, w + " knee limit spring");
        rule(d.elbowSpring, w + " elbow limit spring");
        rule(d.eyeC, w + " eye");
        rule(d.hand, w + " hand");
        rule(d.kneeRest, w + " knee rest angle");
    }
    site(m_lowerTorso, "lower_torso.proximal");
    site(m_hPoint, "lower_torso.h_point");
    joint(m_neck, "base_of_neck");
    joint(m_waist, "waist");
    site(m_headSight, "bottom_head.sight");
    rule(m_balanceC, "balance");
    rule(m_pelvisC, "pelvis");
    rule(m_headC, "head");
    rule(m_spineC, "spine");
}

// Takes the addresses of the handles an action needs and returns 1 if none of them is empty.
// Otherwise it reports the first empty one in visitParts order, not in the caller's order. An
// address that visitParts does not pass is ignored.
int tnHuman::canRun(const char* action, std::initializer_list<const void*> handles) const
{
    const char* kind = nullptr;
    std::string missing;
    // The cast is needed because visitParts is not const; this visitor just reads the handles.
    const_cast<tnHuman*>(this)->visitParts([&](auto& handle, const char* k, const std::string& name) {
        if (kind || handle.get())
            return;
        for (const void* wanted : handles)
            if (wanted == &handle) {
                kind = k;
                missing = name;
            }
    });
    if (!kind)
        return 1;
    reportMissingPart(kind, missing.c_str(), m_figure, action);
    return 0;
}

// Resets handles whose part was deleted, with a warning for each. Returns 1 if nothing was lost
// and 0 if something was forgotten.
int tnHuman::forgetDeparted()
{
    int intact = 1;
    visitParts([&](auto& handle, const char* kind, const std::string& name) {
        if (!handle.gone())
            return;
        warning("%s %s of figure %s was deleted: the human forgets it\n", kind, name.c_str(),
                m_figure && m_figure->getName() ? m_figure->getName() : "");
        handle.reset();
        intact = 0;
    });
    // A trunk that lost a joint bends no more: its chain is forgotten whole.
    bool spineBroken = false;
    // Without a spine an empty list is walked, so spineBroken stays false and m_spine is not
    // dereferenced below.
    for (const tnHandle<tnJointImp>& joint : m_spine ? m_spine->joints : std::vector<tnHandle<tnJointImp>>{})
        spineBroken = spineBroken || joint.gone();
    if (spineBroken) {
        warning("a spine joint of figure %s was deleted: the human forgets its spine\n",
                m_figure && m_figure->getName() ? m_figure->getName() : "");
        // The count and the four values that describe the chain are reset together with the
        // joints, so none of them refers to a joint no longer listed.
        m_spine->joints.clear();
        m_spine->jointCount = 0;
        m_spine->low = m_spine->high = m_spine->initiator = m_spine->resistor = 0;
        intact = 0;
    }
    return intact;
}

// One empty handle among those visited, be it a body part or a behaviour constraint, makes this
// false. Unlike canRun it reports nothing.
bool tnHuman::hasAllParts()
{
    bool all = true;
    visitParts([&](auto& handle, const char*, const std::string&) { all = all && handle.get(); });
    return all;
}
