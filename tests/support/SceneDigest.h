#pragma once
// What a scene holds, object by object, as lines of text: each figure with its segments, sites,
// joints, postures (with what each holds), human, behaviours and joint couples, the scene's and
// the figures' materials with their textures and blends, lights, paths, properties, world sites,
// constraints, motions with their data, motion groups, channel sets with every frame and bound
// channel sets, each line naming the object and the setting it shows. Two scenes read from texts
// that should mean the same give the same lines; numbers are rounded to what is written, so that a
// number that reads back within the written precision agrees.
// Digests are taken in a child process (the scene read there alone), so that nothing the test
// process read before shows in them.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "DofPhys.h"
#include "NonUniformScale.h"
#include "gList.h"
#include "gMatrix.h"
#include "tnBoundChannelSet.h"
#include "tnChannel.h"
#include "tnChannelClasses.h"
#include "tnChannelSet.h"
#include "tnChannelSetMotion.h"
#include "tnConstraint.h"
#include "tnDOF.h"
#include "tnFigureImp.h"
#include "tnFresnel.h"
#include "tnGenericMotions.h"
#include "tnGroupJoints.h"
#include "tnHuman.h"
#include "tnHumanImp.h"
#include "tnHumanArmMotion.h"
#include "tnHumanBalanceMotion.h"
#include "tnHumanFootMotion.h"
#include "tnHumanHeadMotion.h"
#include "tnHumanPelvisMotion.h"
#include "tnHumanStepMotion.h"
#include "tnHumanTorsoMotion.h"
#include "tnJointImp.h"
#include "tnJointMotion.h"
#include "tnLightSource.h"
#include "tnMaterialImp.h"
#include "tnMotion.h"
#include "tnMotionGroup.h"
#include "tnNames.h"
#include "tnPath.h"
#include "tnPathMotion.h"
#include "tnPosture.h"
#include "tnPropertyList.h"
#include "tnScriptMotion.h"
#include "tnScene.h"
#include "tnSegPhys.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnSitePhys.h"
#include "tnTimeline.h"
#include "tnWriter.h"

namespace scenedigest {

// To four decimals, as lengths and angles are written, and then four figures.
inline std::string num(float value)
{
    if (std::fabs(value) < 5e-5f)
        value = 0.0f;  // no "-0"
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", static_cast<double>(value));
    std::snprintf(text, sizeof text, "%.4g", std::strtod(text, nullptr));
    return text;
}

inline std::string nums(const float* values, int n)
{
    std::string text = "(";
    for (int i = 0; i < n; ++i)
        text += (i ? "," : "") + num(values[i]);
    return text + ")";
}

// A colour to the three decimals it is written with.
inline std::string colour(const float* values)
{
    float rounded[3];
    for (int i = 0; i < 3; ++i)
        rounded[i] = std::round(values[i] * 1000.0f) / 1000.0f;
    return nums(rounded, 3);
}

inline std::string matrix(const gMatrix& m)
{
    std::string text;
    for (int r = 0; r < 4; ++r)
        text += nums(m.m[r], 3);
    return text;
}

inline std::string name(const tnObject* object)
{
    return object && object->getFullName() ? object->getFullName() : "-";
}

// A file by its name alone; "-" for none.
inline std::string baseName(const char* file)
{
    if (!file)
        return "-";
    const char* slash = std::strrchr(file, '/');
    return slash ? slash + 1 : file;
}

inline std::string valueText(tnValue* value)
{
    std::string text(static_cast<size_t>(snprintvalue(nullptr, 0, value)) + 1, '\0');
    snprintvalue(&text[0], text.size(), value);
    text.pop_back();
    return text;
}

// A value as it is held, apart from the writer's own printing: a list element by element, a
// reference by the full name of what it names.
inline std::string heldValue(tnValue* v)
{
    if (!v)
        return "-";
    // A reference to an object that went names nothing: its address may hold another by now.
    if (v->isStale())
        return "(stale)";
    auto object = [](const char* kind, const tnObject* o) {
        return std::string("(") + kind + ")" + name(o);
    };
    switch (v->kind) {
    case tnValue::V_NUMBER: return num(v->number);
    case tnValue::V_STRING: return "\"" + std::string(v->text) + "\"";
    case tnValue::V_LONGSTRING:
        return "\"" + std::string(static_cast<const char*>(v->ref.object)) + "\"";
    case tnValue::V_MATRIX: return "matrix" + nums(&v->matrix[0][0], 16);
    case tnValue::V_VECTOR: {
        std::string text = "(";
        for (tnValue* e = static_cast<tnValue*>(v->ref.object); e; e = e->next)
            text += heldValue(e) + (e->next ? "," : "");
        return text + ")";
    }
    case tnValue::V_FIGURE: return object("figure", static_cast<tnFigure*>(v->ref.object));
    case tnValue::V_SEGMENT:
    case tnValue::V_LIGHT: return object("segment", static_cast<tnSegment*>(v->ref.object));
    case tnValue::V_SITE: return object("site", static_cast<tnSite*>(v->ref.object));
    case tnValue::V_JOINT: return object("joint", static_cast<tnJoint*>(v->ref.object));
    case tnValue::V_CONSTRAINT:
        return object("constraint", static_cast<tnConstraint*>(v->ref.object));
    case tnValue::V_ATTRIBUTE: return object("attribute", static_cast<tnMaterial*>(v->ref.object));
    case tnValue::V_UNDEFINED: return "undefined";
    default: return valueText(v);
    }
}

// The object's properties, one line each.
inline void properties(std::vector<std::string>& out, const std::string& who, tnObject* object)
{
    tnPropertyList* list = object ? object->getPropertyList() : nullptr;
    if (!list)
        return;
    for (const char* property : list->names()) {
        tnValue value;
        list->get(property, &value);
        out.push_back(who + " property " + property + " = " + heldValue(&value));
    }
}

// A texture with what it blends, the blended halves in brackets.
inline std::string texture(const tnTexture* t)
{
    std::string text = std::string(1, t->kind ? t->kind : '-') + " " + baseName(t->file) +
                       " " + std::to_string(t->nreps) + " " + num(t->scale);
    for (const tnSubTexture* sub : t->sub) {
        if (!sub)
            continue;
        if (sub->type == tnSubTexture::TEXTURE && sub->ref)
            text += " [" + texture(static_cast<const tnTexture*>(sub->ref)) + "]";
        else
            text += " " + name(sub->type == tnSubTexture::MATERIAL
                                   ? static_cast<tnMaterial*>(sub->ref)
                                   : nullptr);
    }
    return text;
}

// One line for each setting, so that a line names the setting it shows.
inline void material(std::vector<std::string>& out, tnMaterial* base)
{
    auto* m = static_cast<tnMaterialImp*>(base);
    const std::string who = "material " + name(m) + " ";
    gVector ambient, diffuse, specular, transparent;
    m->getAmbient(ambient);
    m->getDiffuse(diffuse);
    m->getSpecular(specular);
    m->getTransparent(transparent);
    out.push_back(who + "ambient " + colour(ambient.v));
    out.push_back(who + "diffuse " + colour(diffuse.v));
    out.push_back(who + "specular " + colour(specular.v));
    out.push_back(who + "transparent " + colour(transparent.v));
    out.push_back(who + "refraction " + nums(m->refraction, 3));
    out.push_back(who + "glossiness " + std::to_string(m->getGlossiness()));
    out.push_back(who + "trans " + num(m->mintrans) + "," + num(m->maxtrans) + "," +
                  std::to_string(m->transexp));
    out.push_back(who + "dullness " + num(m->dullness));
    out.push_back(who + "blur " + num(m->blur));
    out.push_back(who + "shademode " + std::to_string(static_cast<int>(m->shademode())) +
                  " noshadow " + std::to_string(m->noshadow()));
    out.push_back(who + "fresnel " + (m->fresnel && m->fresnel->name ? m->fresnel->name : "-"));
    out.push_back(who + "wrap " + (m->wrap ? matrix(*m->wrap) : "-"));
    if (tnSolidTexture* st = m->stexture)
        out.push_back(who + "stexture " + (st->type ? st->type : "") + " " + name(st->first) + " " +
                      name(st->second) + " " + num(st->size));
    for (tnTexture* t : gList::snapshot<tnTexture>(m->textures()))
        out.push_back(who + "texture " + texture(t));
    properties(out, "material " + name(m), m);
}

// Aspects marked with "~" are compared copy with copy, not with the source: those of a human that
// its solver and its own set-up decide (the settled posture, the rests its set-up gives), which a
// source whose human was not yet set up lacks, and others that only a first write settles.
inline std::string settled(bool human, const char* aspect) { return (human ? "~" : "") + std::string(aspect); }

inline void segment(std::vector<std::string>& out, tnSegmentImp* s)
{
    const std::string who = "segment " + name(s);
    s->loadMaterials();  // as the writer does: a surface's materials are made when first needed
    std::string line = who + " display " + std::to_string(s->getDisplay(tnSegment::SEG_DISPLAY_MODE));
    // An edited surface is saved to a file of its own when written: its file is compared copy
    // with copy, and its nodes below with the source.
    if (const char* file = s->getFileName())
        out.push_back(who + " " + settled(s->getModified() != 0, "psurf") + " " +
                      baseName(file));
    if (tnPsurf* p = s->getPsurf())
        line += " scale " + nums(p->scale, 3);
    line += " materials";
    for (int i = 0; i < s->getNMaterials(); ++i)
        line += " " + name(s->getMaterials() ? s->getMaterials()[i] : nullptr);
    out.push_back(line);
    if (tnSegPhys* phys = s->getPhysical()) {
        gVector com;
        phys->getCenterOfMass(com);
        out.push_back(who + " mass " + (phys->getMassFlag() ? num(phys->getMass()) : "-") +
                      " density " + (phys->getDensityFlag() ? num(phys->getDensity()) : "-") +
                      " com " + (phys->getCenterofmassFlag() ? nums(com.v, 3) : "-"));
    }
    out.push_back(who + " inertia " + nums(s->getInertiaVector().v, 3) + " sphere " +
                  num(s->getSphere()) + " vrpd " + num(s->getVRPD()) + " scaled " +
                  std::to_string(HasNonUniformScale(s)));
    // In the segment's frame, so that a posture does not move them.
    if (tnPsurf* p = s->getPsurf(); p && p->nodes)
        for (int n = 0; n < p->nnodes && n < 8; ++n)
            out.push_back(who + " node " + std::to_string(n + 1) + " " + nums(p->nodes[n], 3));
    if (tnLightSource* l = s->getLight()) {
        gVector a, c, amb;
        l->getAttenuation(a);
        l->getColor(c);
        l->getAmbient(amb);
        out.push_back(who + " light " + num(l->getIntensity()) + " " + nums(a.v, 2) + nums(c.v, 3) +
                      nums(amb.v, 3) + " " + std::to_string(l->getConcentration()));
    }
    if (tnPath* path = s->getKind() == 3 ? s->getPath() : nullptr) {
        std::string points = who + " path " + std::to_string(path->numInterpPoints()) + " moving " +
                             name(path->getMovingSite());
        for (int i = 0; i < path->numPoints(); ++i)
            points += " " + name(path->point(i).site) + "@" + num(path->point(i).t) + "/" +
                      std::to_string(path->point(i).direction);
        out.push_back(points);
    }
    properties(out, who, s);
}

inline void site(std::vector<std::string>& out, tnSite* site)
{
    const std::string who = "site " + name(site);
    gMatrix location;
    site->getLocation(&location);
    out.push_back(who + " at " + matrix(location) + " shown " + std::to_string(site->getDisplay()));
    if (tnSitePhys* phys = site->getPhysical()) {
        float f[4][3];
        phys->getLocalForce(f[0]);
        phys->getLocalMoment(f[1]);
        phys->getGlobalForce(f[2]);
        phys->getGlobalMoment(f[3]);
        out.push_back(who + " loads " + nums(f[0], 3) + nums(f[1], 3) + nums(f[2], 3) + nums(f[3], 3));
    }
    properties(out, who, site);
}

inline void joint(std::vector<std::string>& out, tnJointImp* j)
{
    const std::string who = "joint " + name(j);
    const bool human = j->getFigure() && j->getFigure()->getHuman();
    const int n = j->getNDOFs();
    out.push_back(who + " from " + name(j->site(1)) + " to " + name(j->site(2)) + " dofs " +
                  std::to_string(n));
    std::vector<float> v(static_cast<size_t>(n > 0 ? n : 1) + 8);
    auto row = [&](const char* what, int (tnJoint::*get)(float*)) {
        std::fill(v.begin(), v.end(), 0.0f);
        (j->*get)(v.data());
        out.push_back(who + " " + what + " " + nums(v.data(), n));
    };
    auto ordered = [&](const char* what, int (tnJoint::*get)(float*, int)) {
        std::fill(v.begin(), v.end(), 0.0f);
        (j->*get)(v.data(), 0);
        out.push_back(who + " " + what + " " + nums(v.data(), n));
    };
    const std::string angles = settled(human, "angles"), rest = settled(human, "rest"),
                      tolerance = settled(human, "tolerance");
    ordered(angles.c_str(), &tnJoint::getAngles);
    ordered("lower", &tnJoint::getLowerLimits);
    ordered("upper", &tnJoint::getUpperLimits);
    row("stiffness", &tnJoint::getStiffness);
    row("damp", &tnJoint::getDamp);
    row(tolerance.c_str(), &tnJoint::getTolerance);
    row(rest.c_str(), &tnJoint::getRest);
    int k = 0;
    for (tnDOF* dof = j->getDOFs(); dof; dof = dof->next, ++k) {
        gVector axis;
        j->getDOFAxis(k, axis);
        DofPhys* phys = GetDofPhys(dof);
        out.push_back(who + " dof " + std::to_string(k) + " kind " + std::string(1, dof->kind) +
                      " axis " + nums(axis.v, 3) + " pdata " + nums(&phys->pdata[0][0], 16) +
                      " ndata " + nums(&phys->ndata[0][0], 16));
    }
    if (n == 0) {
        gMatrix displacement;
        j->getDisplacement(&displacement, nullptr);
        out.push_back(who + " displacement " + matrix(displacement));
    }
    if (tnValue* p = j->getPositiveStrength())
        out.push_back(who + " pstrength " + heldValue(p));
    if (tnValue* p = j->getNegativeStrength())
        out.push_back(who + " nstrength " + heldValue(p));
    properties(out, who, j);
}

// A posture with what it holds: its file reference, or the text of its definition line by line.
inline void posture(std::vector<std::string>& out, tnPosture* p)
{
    const std::string who = "posture " + std::string(p->getFullName() ? p->getFullName() : "-");
    out.push_back(who + " file " + baseName(p->getFile()) + " label " +
                  (p->getLabel() ? p->getLabel() : "-"));
    const std::string text = p->getCachedText() ? p->getCachedText() : "";
    size_t from = 0;
    for (int n = 1; from < text.size(); ++n) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(from, end - from);
        line.erase(0, line.find_first_not_of(" \t"));
        if (!line.empty())
            out.push_back(who + " holds " + line);
        from = end + 1;
    }
}

inline void human(std::vector<std::string>& out, tnFigureImp* figure)
{
    tnHuman* h = figure->getHuman();
    if (!h)
        return;
    const std::string who = "human " + name(figure);
    out.push_back(who + " support " + std::to_string(h->getSupport()) + " balance " +
                  std::to_string(h->getBalanceControlType()) + " " + num(h->getBalanceControlInterpX()) +
                  "," + num(h->getBalanceControlInterpZ()) + " root " +
                  std::to_string(h->getRootControlType()) + " step " +
                  std::to_string(h->getStepBalanceControlType()) + " pelvis " +
                  std::to_string(h->getPelvisControlType()));
    for (int side = 0; side < 2; ++side)
        out.push_back(who + " side " + std::to_string(side) + " arm " +
                      std::to_string(h->getArmControlType(side)) + " base " +
                      std::to_string(h->getArmControlBase(side)) + " ref " +
                      name(h->getArmControlRef(side)) + " goal " + name(h->getArmControlGoal(side)) +
                      " foot " + std::to_string(h->getFootControlType(side)) + " ref " +
                      name(h->getFootControlRef(side)) + " knee " +
                      std::to_string(h->getKneeControlType(side)));
    out.push_back(who + " torso " + std::to_string(h->getTorsoControlType()) + " " +
                  std::to_string(h->getTorsoLow()) + "," + std::to_string(h->getTorsoHigh()) + "," +
                  std::to_string(h->getTorsoInitiator()) + "," + std::to_string(h->getTorsoResistor()) +
                  "," + num(h->getTorsoResistance()) + "," + std::to_string(h->getTorsoInterp()) +
                  " centered " + std::to_string(h->getTorsoCentered()) + " neck " +
                  std::to_string(h->getNeckCentered()));
    gMatrix head, eyes;
    h->getHeadControlGoal(head);
    h->getEyesControlGoal(eyes);
    // A fixation on a bare point holds the point alone: the goal's turn is where the sight stood.
    auto goal = [](tnSite* ref, const gMatrix& m) { return ref ? matrix(m) : "point " + nums(m.m[3], 3); };
    out.push_back(who + " head " + std::to_string(h->getHeadControlType()) + " " +
                  name(h->getHeadControlRef()) + " " + goal(h->getHeadControlRef(), head) + " eyes " +
                  std::to_string(h->getEyesControlType()) + " " + name(h->getEyesControlRef()) + " " +
                  goal(h->getEyesControlRef(), eyes));
    auto* imp = dynamic_cast<tnHumanImp*>(h);
    out.push_back(who + " tracking " + std::to_string(imp ? imp->getHeadEyeTracking() : 0) + " " +
                  name(imp ? imp->getHeadEyeTrackObject() : nullptr) + " upper body " +
                  std::to_string(h->getUseUpperBody()) + " step pelvis " +
                  std::to_string(h->getStepPelvisControlType()));
    for (tnGroupJoints* g : gList::snapshot<tnGroupJoints>(figure->getGroups())) {
        const int n = g->getParameterCount();
        std::string line = who + " couple " + (g->getName() ? g->getName() : "-") + " " +
                           (g->getParameters() ? nums(g->getParameters(), n) : "()");
        if (const float* rows = g->getLimitRows())
            line += " limits " + nums(rows, (n + 1) * g->getLimitRowCount());
        out.push_back(line);
    }
}

inline void figure(std::vector<std::string>& out, tnFigureImp* f)
{
    const std::string who = "figure " + name(f);
    gMatrix location;
    f->getLocation(location);
    out.push_back(who + " " + settled(f->getHuman() != nullptr, "at") + " " + matrix(location) +
                  " root " + name(f->getRoot()) + " attached to " + name(f->getAttachedTo()) +
                  " version " + num(f->getHumanVersion()) + " smooth " +
                  std::to_string(f->getSmoothSkin()) + " archive " +
                  (f->getArchive() ? f->getArchive() : "-") + " mesh " + baseName(f->getMesh()));
    // The segments first: their surfaces make the figure's materials as they are loaded.
    for (tnSegment* s : gList::snapshot<tnSegment>(f->getSegments()))
        segment(out, static_cast<tnSegmentImp*>(s));
    for (tnMaterialImp* m : gList::snapshot<tnMaterialImp>(tnMaterialImp::list()))
        if (m->isOwner(f))
            material(out, m);
    for (tnSite* s : gList::snapshot<tnSite>(f->getSites()))
        site(out, s);
    for (tnJoint* j : gList::snapshot<tnJoint>(f->getJoints()))
        joint(out, static_cast<tnJointImp*>(j));
    for (tnPosture* p : gList::snapshot<tnPosture>(f->getPostures()))
        posture(out, p);
    human(out, f);
    properties(out, who, f);
}

// A constraint's end or goal as it holds it: a site by name, a node or face by its segment and
// number, a segment, or a fixed transform.
inline std::string constraintEnd(tnConstraint* c)
{
    if (c->getEndEffectorNode() >= 0)
        return "node " + name(c->getEndEffectorSegment()) + "." + std::to_string(c->getEndEffectorNode());
    return name(c->getEndEffectorSite());
}

inline std::string constraintGoal(tnConstraint* c)
{
    switch (c->getGoalType()) {
    case tnValue::V_SITE: return name(c->getGoalSite());
    case tnValue::V_NODE:
        return "node " + name(c->getGoalSegment()) + "." + std::to_string(c->getGoalNode());
    case tnValue::V_FACE:
        return "face " + name(c->getGoalSegment()) + "." + std::to_string(c->getGoalFace());
    case tnValue::V_SEGMENT: return "segment " + name(c->getGoalSegment());
    case tnValue::V_MATRIX: return "transform";
    default: return "-";
    }
}

inline void constraint(std::vector<std::string>& out, tnConstraint* c)
{
    const std::string who = "constraint " + name(c);
    gMatrix displacement;
    c->getGoalDisplacement(&displacement);
    gVector line, normal, aim;
    c->getLineVector(&line);
    c->getPlaneNormal(&normal);
    c->getAimDirection(&aim);
    tnFigure* figure = c->getEndEffectorSite() ? c->getEndEffectorSite()->getFigure() : nullptr;
    // A human's behaviour constraint that is off starts where the control that next takes it sets
    // it (a fresh human's released hand above the shoulder, one released by its text at it).
    const bool startSettles = figure && figure->getHuman() && c->isBehavior() && !c->isActive();
    if (startSettles)
        out.push_back(who + " ~start " + name(c->getStartJoint()));
    out.push_back(who + " end " + constraintEnd(c) + " goal " + constraintGoal(c) +
                  " start " + (startSettles ? "-" : name(c->getStartJoint())) + " types " +
                  std::to_string(c->getPositionType()) + "," + std::to_string(c->getOrientationType()) +
                  " weight " + num(c->getWeight()) + " poweight " + num(c->getPOWeight()) +
                  " priority " + std::to_string(c->getPriority()));
    out.push_back(who + " " + settled(figure && figure->getHuman(), "displacement") + " " + matrix(displacement) + " line " + nums(line.v, 3) +
                  " normal " + nums(normal.v, 3) + " aim " + nums(aim.v, 3));
    // A fixed goal, with the displacement in front when in use; a human's own holds settle
    // where its set-up and solver put them.
    gMatrix fixed;
    if (c->getGoalType() == tnValue::V_MATRIX && c->getGoalTransform(&fixed))
        out.push_back(who + " " + settled(figure && figure->getHuman(), "transform") + " " + matrix(fixed));
    properties(out, who, c);
}

// A motion's parameters, each as "name value", read through its class's getters: the human
// motions', then the others'. Empty for a class that holds none (a group's or a dummy motion).
using Params = std::vector<std::pair<std::string, std::string>>;

template <typename Motion>
std::string goalOf(const Motion* m)
{
    gMatrix g;
    return m->getGoal(&g) ? matrix(g) : "-";
}

inline std::string torsoParams(int low, int high, int initiator, int resistor, float resistance,
                               int interp)
{
    return std::to_string(low) + "," + std::to_string(high) + "," + std::to_string(initiator) +
           "," + std::to_string(resistor) + "," + num(resistance) + "," + std::to_string(interp);
}

// The motions of the arms, the trunk and the centre of mass.
inline bool upperBodyParams(tnMotion* m, Params& p)
{
    if (auto* a = dynamic_cast<tnHumanArmMotion*>(m)) {
        gMatrix g;
        a->getGoal(&g);
        p = {{"side", std::to_string(a->getSide())},     {"option", std::to_string(a->getGoalType())},
             {"end", name(a->getEndSite())},             {"goal", matrix(g)},
             {"reference", name(a->getReference())},     {"base", std::to_string(a->getBase())}};
    } else if (auto* c = dynamic_cast<tnHumanArmControlMotion*>(m)) {
        p = {{"side", std::to_string(c->getSide())}, {"control", std::to_string(c->getType())},
             {"reference", name(c->getRef())},      {"start", std::to_string(c->getStartJoint())}};
    } else if (auto* t = dynamic_cast<tnHumanTorsoMotion*>(m)) {
        // The spine as the motion drives it: a preset mode's own parameters, else the motion's
        // (the text holds the parameters; the mode is read from them).
        gVector g;
        t->getGoal(g);
        const int mode = t->getSpineMode();
        const std::string spine =
            mode == tnHuman::CURL_FROM_NECK    ? torsoParams(1, 17, 1, 17, 100.0f, 1)
            : mode == tnHuman::BEND_FROM_WAIST ? torsoParams(1, 17, 17, 1, 100.0f, 1)
                                               : torsoParams(t->getTorsoLow(), t->getTorsoHigh(),
                                                             t->getTorsoInitiator(), t->getTorsoResistor(),
                                                             t->getTorsoResistance(), t->getTorsoInterp());
        p = {{"spine", spine}, {"goal", nums(g.v, 3)}};
    } else if (auto* tc = dynamic_cast<tnHumanTorsoControlMotion*>(m)) {
        p = {{"control", std::to_string(tc->getType())},
             {"spine", torsoParams(tc->getTorsoLow(), tc->getTorsoHigh(), tc->getTorsoInitiator(),
                                   tc->getTorsoResistor(), tc->getTorsoResistance(),
                                   tc->getTorsoInterp())},
             {"centered", std::to_string(tc->getTorsoCenter())}};
    } else if (auto* pm = dynamic_cast<tnHumanPelvisMotion*>(m)) {
        p = {{"goal", goalOf(pm)}};
    } else if (auto* pc = dynamic_cast<tnHumanPelvisControlMotion*>(m)) {
        p = {{"control", std::to_string(pc->getType())}};
    } else if (auto* b = dynamic_cast<tnHumanBalanceMotion*>(m)) {
        p = {{"direction", std::to_string(b->getType())},
             {"interp", num(b->getInterpX()) + "," + num(b->getInterpZ())},
             {"goal", goalOf(b)}};
    } else if (auto* bc = dynamic_cast<tnHumanBalanceControlMotion*>(m)) {
        p = {{"control", std::to_string(bc->getType())},
             {"interp", num(bc->getInterpX()) + "," + num(bc->getInterpZ())}};
    } else {
        return false;
    }
    return true;
}

// The motions of the legs, the head and the eyes.
inline bool lowerBodyAndHeadParams(tnMotion* m, Params& p)
{
    if (auto* f = dynamic_cast<tnHumanFootMotion*>(m)) {
        p = {{"side", std::to_string(f->getSide())}, {"goal", goalOf(f)}};
    } else if (auto* fc = dynamic_cast<tnHumanFootControlMotion*>(m)) {
        p = {{"side", std::to_string(fc->getSide())}, {"control", std::to_string(fc->getType())},
             {"reference", name(fc->getRef())}};
    } else if (auto* k = dynamic_cast<tnHumanKneeControlMotion*>(m)) {
        p = {{"side", std::to_string(k->getSide())}, {"control", std::to_string(k->getType())}};
    } else if (auto* h = dynamic_cast<tnHumanHeelMotion*>(m)) {
        p = {{"side", std::to_string(h->getSide())}, {"height", num(h->getHeight())},
             {"heelweight", num(h->getWeight())}};
    } else if (auto* s = dynamic_cast<tnHumanStepMotion*>(m)) {
        p = {{"side", std::to_string(s->getSide())}, {"goal", goalOf(s)},
             {"height", num(s->getHeight())},        {"poweight", num(s->getPOWeight())},
             {"constraintweight", num(s->getConstrWeight())}};
    } else if (auto* hm = dynamic_cast<tnHumanHeadMotion*>(m)) {
        p = {{"goal", goalOf(hm)}};
    } else if (auto* e = dynamic_cast<tnHumanEyeMotion*>(m)) {
        p = {{"goal", goalOf(e)}};
    } else if (auto* hc = dynamic_cast<tnHumanHeadControlMotion*>(m)) {
        p = {{"control", std::to_string(hc->getType())},
             {"reference", name(hc->getRef()) + " node " + name(hc->getNodeSeg()) + "." +
                               std::to_string(hc->getNodeNum())}};
    } else {
        return false;
    }
    return true;
}

// The motions of scene objects, paths, joints, channel sets and scripts.
inline bool otherParams(tnMotion* m, Params& p)
{
    if (auto* j = dynamic_cast<tnJointMotion*>(m)) {
        p = {{"joints", std::to_string(j->getNumberOfJoints())}};
        for (int n = 0; n < j->getNumberOfJoints(); ++n) {
            float end[tnJointMotion::ROW] = {};
            j->getNthEndAngles(n, end);
            p.push_back({"joint " + std::to_string(n),
                         name(j->getNthJoint(n)) + " " + nums(end, tnJointMotion::ROW)});
        }
    } else if (auto* fm = dynamic_cast<tnFigureMotion*>(m)) {
        gMatrix end;
        p = {{"end", fm->getEndLocation(&end) ? matrix(end) : "-"}};
    } else if (auto* sc = dynamic_cast<tnScaleMotion*>(m)) {
        gVector end;
        sc->getEnd(&end);
        p = {{"end", nums(end.v, 3)}};
    } else if (auto* ss = dynamic_cast<tnScaleSegMotion*>(m)) {
        gVector end;
        ss->getEnd(&end);
        p = {{"segment", name(ss->getSegment())}, {"end", nums(end.v, 3)}};
    } else if (auto* c = dynamic_cast<tnColorMotion*>(m)) {
        gVector end;
        c->getEndColor(end);
        p = {{"material", name(c->getMaterial())}, {"end", nums(end.v, 3)}};
    } else if (auto* a = dynamic_cast<tnTimedAttach*>(m)) {
        p = {{"site", name(a->getSite())}};
    } else if (auto* tc = dynamic_cast<tnTimedConstraint*>(m)) {
        p = {{"constraint", name(tc->getConstraint())}};
    } else if (auto* pm = dynamic_cast<tnPathMotion*>(m)) {
        auto* fp = dynamic_cast<tnFigurePathMotion*>(m);
        p = {{"segment", name(pm->getSegment())},
             {"direction", std::to_string(pm->getDirection())},
             {"carries", fp ? name(fp->getPathFigure()) : "-"}};
    } else if (auto* cs = dynamic_cast<tnChannelSetMotion*>(m)) {
        tnBoundChannelSet* bound = cs->getBoundChannelSet();
        p = {{"bound", bound && bound->getName() ? bound->getName() : "-"},
             {"direction", std::to_string(cs->getDirection())}};
    } else if (auto* s = dynamic_cast<tnScriptMotion*>(m)) {
        // A plain script takes no arguments: only a "tarnscript" object is made from them.
        tnValue convention;
        const bool arguments = s->getProperty("tarnscript", &convention) && s->getArguments();
        p = {{"class", s->getClass() ? s->getClass() : "-"},
             {"arguments", arguments ? "\"" + std::string(s->getArguments()) + "\"" : "-"}};
    } else {
        return false;
    }
    return true;
}

inline void motion(std::vector<std::string>& out, tnMotion* m)
{
    const std::string who = "motion " + name(m);
    tnMotionGroup* group = m->getMotionGroup();
    out.push_back(who + " type " + std::to_string(m->getMotionType()) + " figure " +
                  name(m->getFigure()) + " span " + std::to_string(m->getStartTime()) + "+" +
                  std::to_string(m->getDuration()) + " velocity " +
                  std::to_string(m->getVelocityControl()) + " weight " +
                  std::to_string(m->getWeightFunction()) + " flags " +
                  std::to_string(m->getFlags() &
                                 (tnMotion::MF_MARK | tnMotion::MF_OFF | tnMotion::MF_DELETE)) +
                  " group " + (group && group->getName() ? group->getName() : "-"));
    Params params;
    if (!upperBodyParams(m, params) && !lowerBodyAndHeadParams(m, params))
        otherParams(m, params);
    // The weight the human motions read (and some give their own constraint).
    if (auto* h = dynamic_cast<tnHumanMotion*>(m))
        params.push_back({"weight", num(h->getWeight())});
    for (const auto& param : params)
        out.push_back(who + " data " + param.first + " " + param.second);
    properties(out, who, m);
}

inline void motionGroup(std::vector<std::string>& out, tnMotionGroup* group)
{
    const std::string who = "motiongroup " + std::string(group->getName() ? group->getName() : "-");
    std::string members = who + " members";
    for (tnMotion* m : group->getMotions())
        members += " " + std::string(m && m->getName() ? m->getName() : "-");
    out.push_back(members);
    // A reference over a figure as its figure, start and duration; other arguments as given.
    std::string arguments = group->getArgumentText() ? group->getArgumentText() : "-";
    if (tnFigure* figure = group->getReferenceFigure())
        arguments = "figure " + name(figure) + " from " + std::to_string(group->getReferenceStart()) +
                    " for " + std::to_string(group->getReferenceDuration());
    out.push_back(who + " file " + baseName(group->getFile()) + " arguments " + arguments);
}

// A channel's frame as its class holds it, read through the class's own accessors: values
// counted as the class counts them, matrices and numbers rounded as the digest rounds, a figure
// frame's root site and a constraint list's constraints by name.
inline std::string channelFrame(tnChannel* c, long k)
{
    auto values = [](const float* v, int count, int most) {
        return nums(v, count > 0 && count < most ? count : most);
    };
    const void* held = c->get(k, nullptr);
    if (!held)
        return "-";
    switch (c->getChannelType()) {
    case tnChannel::FIGURE: {
        auto* data = static_cast<tnFigureChannel*>(c)->getData(k);
        return std::string("root ") + (data->root ? data->root : "-") + " at " +
               matrix(data->location);
    }
    case tnChannel::JOINT: {
        auto* joint = static_cast<tnJointChannel*>(c);
        return values(joint->getData(k)->values, joint->getNDOFs(), tnJointChannel::MAX_VALUES);
    }
    case tnChannel::GROUP_JOINT: {
        auto* data = static_cast<const tnGroupJointChannel::Data*>(held);
        return values(data->values, static_cast<tnGroupJointChannel*>(c)->getParameterCount(),
                      tnGroupJointChannel::MAX_VALUES) +
               " valid " + std::to_string(data->valid);
    }
    case tnChannel::SITE:
        return matrix(*static_cast<const gMatrix*>(held));
    case tnChannel::REALTIME:
        return num(static_cast<tnRealtimeChannel*>(c)->getRealtime(k));
    case tnChannel::VISIBILITY: {
        auto* data = static_cast<const VisibilityChannel::Data*>(held);
        return "mode " + std::to_string(data->mode) + " visible " + std::to_string(data->visible);
    }
    case tnChannel::CONSLIST: {
        std::string text = "(";
        for (auto* entry : gList::snapshot<ConsListChannel::Entry>(
                 static_cast<ConsListChannel*>(c)->getEntries(k)))
            text += "(" + name(entry->constraint.get()) + " " + matrix(entry->goal) + " " +
                    num(entry->weight) + ")";
        return text + ")";
    }
    case tnChannel::CONSTRAINT: {
        auto* data = static_cast<const ConstraintChannel::Data*>(held);
        return matrix(data->goal) + " " + num(data->weight);
    }
    case tnChannel::COLOR:
        return colour(static_cast<const float*>(held));
    case tnChannel::SCALE:
    case tnChannel::SCALESEG:
        return nums(static_cast<const float*>(held), 3);
    default: {
        // Raw words: a flag, or the bytes a "param" channel copies.
        std::string text = "(";
        const auto* bytes = static_cast<const unsigned char*>(held);
        for (unsigned at = 0; at + 4 <= c->getValueSize(); at += 4) {
            std::int32_t word;
            std::memcpy(&word, bytes + at, sizeof word);
            text += (at ? "," : "") + std::to_string(word);
        }
        return text + ")";
    }
    }
}

// A channel set's fields, and each channel's with every frame it holds.
inline void channelSet(std::vector<std::string>& out, tnChannelSet* set)
{
    const std::string who = "channelset " + std::string(set->getName());
    out.push_back(who + " size " + std::to_string(set->getSize()) + " fps " +
                  std::to_string(set->getFPS()));
    for (tnChannel* c : gList::snapshot<tnChannel>(set->getChannels())) {
        // Known by its object's name, as it is written, or by its own where it has none.
        const char* known = c->getObjectName() ? c->getObjectName() : c->getName();
        const std::string channel =
            "channel " + std::string(set->getName()) + "." + (known ? known : "-");
        out.push_back(channel + " type " + (c->getTypeName() ? c->getTypeName() : "-") +
                      " object " + (c->getObjectName() ? c->getObjectName() : "-") + " prototype " +
                      (c->getPrototype() ? c->getPrototype() : "-") + " frames " +
                      std::to_string(c->getEnd()));
        for (long k = 0; k <= c->getEnd(); ++k)
            out.push_back(channel + " frame " + std::to_string(k) + " " + channelFrame(c, k));
    }
}

inline void boundChannelSet(std::vector<std::string>& out, tnBoundChannelSet* bound)
{
    const std::string who = "boundchannelset " + std::string(bound->getName());
    std::string line =
        who + " set " + (bound->getCS() ? bound->getCS()->getName() : "-") + " figures";
    for (tnFigure* f : bound->getFigures())
        line += " " + name(f);
    line += " bindings";
    for (const auto& binding : bound->getPrototypes())
        line += " " + name(binding.first) + "=" + binding.second;
    out.push_back(line);
}

// The digest's section of each block kind the readers register ("" for a word that makes no
// object of its own); a block kind missing here is not compared, which the coverage test tells.
inline const std::map<std::string, std::string>& sections()
{
    static const std::map<std::string, std::string> table = {
        {"attribute", "material"},  {"texture", "material"},
        {"segment", "segment"},     {"light", "segment"},
        {"node", "segment"},        {"edge", "segment"},
        {"face", "segment"},        {"curve", "segment"},
        {"patch", "segment"},       {"site", "site"},
        {"joint", "joint"},         {"figure", "figure"},
        {"posture", "posture"},     {"postureref", "posture"},
        {"constraint", "constraint"}, {"jointcouple", "human"},
        {"motion", "motion"},       {"motiongroup", "motiongroup"},
        {"channelset", "channelset"}, {"sharedchannel", "channel"},
        {"boundchannelset", "boundchannelset"},
        {"include", ""},            {"connect", ""},
        {"to", ""},
    };
    return table;
}

// The lines of the scene as it stands.
inline std::vector<std::string> lines()
{
    std::vector<std::string> out;
    // The scene's own materials: those the scene owns, not a figure.
    for (tnMaterialImp* m : gList::snapshot<tnMaterialImp>(tnMaterialImp::list()))
        if (m->isOwner(env))
            material(out, m);
    for (tnFigure* f : gList::snapshot<tnFigure>(env->getFigures()))
        figure(out, static_cast<tnFigureImp*>(f));
    if (tnSegment* world = env->getWorld())
        for (tnSite* s : gList::snapshot<tnSite>(world->getSites()))
            site(out, s);
    for (tnConstraint* c : gList::snapshot<tnConstraint>(env->getConstraints()))
        constraint(out, c);
    if (tn.timeline)
        for (tnMotion* m : tn.timeline->getMotions())
            if (m)
                motion(out, m);
    for (tnMotionGroup* g : gList::snapshot<tnMotionGroup>(tnMotionGroup::getMotionGroupList()))
        motionGroup(out, g);
    for (tnChannelSet* set : gList::snapshot<tnChannelSet>(env->getChannelSets()))
        channelSet(out, set);
    for (tnBoundChannelSet* b : gList::snapshot<tnBoundChannelSet>(tnBoundChannelSet::globalList))
        boundChannelSet(out, b);
    return out;
}

// Runs what in a child process and gives back the text it wrote to its standard output; the child
// leaves by _exit, so nothing it made is freed or counted.
template <typename Child>
std::string inChild(Child what)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return "no pipe";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeEnds[0]);
        dup2(pipeEnds[1], 1);
        std::string text = what();
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        text += "\nthe child failed";
    return text;
}

}  // namespace scenedigest
