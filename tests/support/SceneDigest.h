#pragma once
// What a scene holds, object by object, as lines of text: each figure with its segments, sites,
// joints, postures and human, the scene's materials, world sites, constraints, motions and channel
// sets, each line naming the object. Two scenes read from texts that should mean the same give the
// same lines; numbers are rounded so that a number that reads back within float noise agrees.
// Digests are taken in a child process (the scene read there alone), so that nothing the test
// process read before shows in them.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "DofPhys.h"
#include "NonUniformScale.h"
#include "gList.h"
#include "gMatrix.h"
#include "tnChannelSet.h"
#include "tnConstraint.h"
#include "tnDOF.h"
#include "tnFigureImp.h"
#include "tnFresnel.h"
#include "tnGroupJoints.h"
#include "tnHuman.h"
#include "tnJointImp.h"
#include "tnLightSource.h"
#include "tnMaterialImp.h"
#include "tnMotion.h"
#include "tnNames.h"
#include "tnPath.h"
#include "tnPosture.h"
#include "tnPropertyList.h"
#include "tnScene.h"
#include "tnSegPhys.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnSitePhys.h"
#include "tnTimeline.h"
#include "tnWriter.h"

namespace scenedigest {

inline std::string num(float value)
{
    if (std::fabs(value) < 5e-5f)
        value = 0.0f;  // no "-0"
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", static_cast<double>(value));
    return text;
}

inline std::string nums(const float* values, int n)
{
    std::string text = "(";
    for (int i = 0; i < n; ++i)
        text += (i ? "," : "") + num(values[i]);
    return text + ")";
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

inline std::string valueText(tnValue* value)
{
    std::string text(static_cast<size_t>(snprintvalue(nullptr, 0, value)) + 1, '\0');
    snprintvalue(&text[0], text.size(), value);
    text.pop_back();
    return text;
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
        out.push_back(who + " property " + property + " = " + valueText(&value));
    }
}

inline void material(std::vector<std::string>& out, tnMaterial* base)
{
    auto* m = static_cast<tnMaterialImp*>(base);
    const std::string who = "material " + name(m);
    gVector ambient, diffuse, specular, transparent;
    m->getAmbient(ambient);
    m->getDiffuse(diffuse);
    m->getSpecular(specular);
    m->getTransparent(transparent);
    out.push_back(who + " colours " + nums(ambient.v, 3) + nums(diffuse.v, 3) + nums(specular.v, 3) +
                  nums(transparent.v, 3) + " refraction " + nums(m->refraction, 3));
    out.push_back(who + " glossiness " + std::to_string(m->getGlossiness()) + " trans " +
                  num(m->mintrans) + "," + num(m->maxtrans) + "," + std::to_string(m->transexp) +
                  " dullness " + num(m->dullness) + " blur " + num(m->blur) + " shademode " +
                  std::to_string(static_cast<int>(m->shademode())) + " noshadow " + std::to_string(m->noshadow()));
    if (m->fresnel && m->fresnel->name)
        out.push_back(who + " fresnel " + m->fresnel->name);
    if (m->wrap)
        out.push_back(who + " wrap " + matrix(*m->wrap));
    if (tnSolidTexture* st = m->stexture)
        out.push_back(who + " stexture " + (st->type ? st->type : "") + " " + name(st->first) + " " +
                      name(st->second) + " " + num(st->size));
    for (tnTexture* t : gList::snapshot<tnTexture>(m->textures())) {
        const std::string file = t->file ? t->file : "";
        out.push_back(who + " texture " + file.substr(file.find_last_of('/') + 1) + " " + t->kind +
                      " " + std::to_string(t->nreps) + " " + num(t->scale));
    }
    properties(out, who, m);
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
                      (std::strrchr(file, '/') ? std::strrchr(file, '/') + 1 : file));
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
        out.push_back(who + " pstrength " + valueText(p));
    if (tnValue* p = j->getNegativeStrength())
        out.push_back(who + " nstrength " + valueText(p));
    properties(out, who, j);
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
    out.push_back(who + " head " + std::to_string(h->getHeadControlType()) + " " +
                  name(h->getHeadControlRef()) + " " + matrix(head) + " eyes " +
                  std::to_string(h->getEyesControlType()) + " " + name(h->getEyesControlRef()) + " " +
                  matrix(eyes));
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
    out.push_back(who + " " + settled(f->getHuman() != nullptr, "at") + " " + matrix(location) + " root " + name(f->getRoot()) + " attached to " +
                  name(f->getAttachedTo()) + " version " + num(f->getHumanVersion()) + " smooth " +
                  std::to_string(f->getSmoothSkin()) + " archive " +
                  (f->getArchive() ? f->getArchive() : "-") + " mesh " +
                  (f->getMesh() ? std::string(f->getMesh()).substr(std::string(f->getMesh()).find_last_of('/') + 1)
                                : "-"));
    for (tnMaterial* m : gList::snapshot<tnMaterial>(tnMaterialImp::getMaterials(f)))
        material(out, m);
    for (tnSegment* s : gList::snapshot<tnSegment>(f->getSegments()))
        segment(out, static_cast<tnSegmentImp*>(s));
    for (tnSite* s : gList::snapshot<tnSite>(f->getSites()))
        site(out, s);
    for (tnJoint* j : gList::snapshot<tnJoint>(f->getJoints()))
        joint(out, static_cast<tnJointImp*>(j));
    for (tnPosture* p : gList::snapshot<tnPosture>(f->getPostures()))
        out.push_back(who + " posture " + (p->getName() ? p->getName() : "-"));
    human(out, f);
    properties(out, who, f);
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
    out.push_back(who + " end " + name(c->getEndEffectorSite()) + " goal " + name(c->getGoalSite()) +
                  " start " + (startSettles ? "-" : name(c->getStartJoint())) + " types " +
                  std::to_string(c->getPositionType()) + "," + std::to_string(c->getOrientationType()) +
                  " weight " + num(c->getWeight()) + " poweight " + num(c->getPOWeight()) +
                  " priority " + std::to_string(c->getPriority()));
    out.push_back(who + " " + settled(figure && figure->getHuman(), "displacement") + " " + matrix(displacement) + " line " + nums(line.v, 3) +
                  " normal " + nums(normal.v, 3) + " aim " + nums(aim.v, 3));
    properties(out, who, c);
}

inline void motion(std::vector<std::string>& out, tnMotion* m)
{
    const std::string who = "motion " + name(m);
    out.push_back(who + " type " + std::to_string(m->getMotionType()) + " figure " +
                  name(m->getFigure()) + " span " + std::to_string(m->getStartTime()) + "+" +
                  std::to_string(m->getDuration()) + " velocity " +
                  std::to_string(m->getVelocityControl()) + " weight " +
                  std::to_string(m->getWeightFunction()) + " flags " +
                  std::to_string(m->getFlags() & (tnMotion::MF_MARK | tnMotion::MF_OFF | tnMotion::MF_DELETE)));
    const char* data = m->serialize();
    out.push_back(who + " data " + (data ? data : "-"));
}

// The lines of the scene as it stands.
inline std::vector<std::string> lines()
{
    std::vector<std::string> out;
    for (tnMaterial* m : gList::snapshot<tnMaterial>(tnMaterialImp::getMaterials(nullptr)))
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
    for (tnChannelSet* set : gList::snapshot<tnChannelSet>(env->getChannelSets()))
        out.push_back(std::string("channelset ") + set->getName() + "\n" + set->text());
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
