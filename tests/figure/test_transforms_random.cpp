// A differential test of the lazy global transforms. Random scenes of several figures, some hung
// from others, go through random changes (joint values, DOF chains, site moves, root displacements,
// hanging, placing, re-rooting and splitting figures, resets, joints made, detached and destroyed,
// the set-root optimisation switched); every
// global read is compared with the same transform computed from scratch: each figure walked from
// the world in double precision, multiplying site locations, joint displacements and DOF transforms
// formed here, never through the library's caches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gList.h"
#include "support/MessageCapture.h"
#include "support/ReferenceMatrix.h"
#include "support/StartUp.h"
#include "tnDOF.h"
#include "tnFigureImp.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnNames.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSim.h"
#include "tnSiteImp.h"

namespace {

// One DOF: a rotation about its axis (only the sign of the component counts) or a translation of
// value times the axis.
M4 dofTransform(const tnDOF* dof)
{
    int axis = dof->axis[0] != 0 ? 0 : dof->axis[1] != 0 ? 1 : 2;
    if (dof->kind == 't')
        return M4::translation(dof->value * dof->axis[0], dof->value * dof->axis[1],
                           dof->value * dof->axis[2]);
    return M4::rotation(axis, dof->axis[axis] < 0 ? -dof->value : dof->value);
}

// The product of a chain's DOF transforms in chain order.
M4 dofListProduct(const tnDOF* dof)
{
    M4 r = M4::identity();
    for (; dof; dof = dof->next)
        r = r * dofTransform(dof);
    return r;
}

M4 locationOf(tnSite* site)
{
    gMatrix g;
    site->getLocation(&g);
    return fromLibrary(g);
}

// Empty when the two agree, else a description of the first element that does not.
std::string difference(const gMatrix& got, const M4& want, int rows)
{
    for (int i = 4 - rows; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double tolerance = 2e-3 + 1e-5 * std::fabs(want.m[i][j]);
            if (!(std::fabs(got.m[i][j] - want.m[i][j]) <= tolerance)) {
                std::ostringstream out;
                out << "element [" << i << "][" << j << "] is " << got.m[i][j] << ", wanted "
                    << want.m[i][j];
                return out.str();
            }
        }
    return "";
}

// ---- the transforms from scratch ----

// Places every figure from the world outward: a figure's root site hangs from its root joint's
// first site by the root joint's displacement, and each joint carries its far site from its near
// one. What no walk from the world reaches has no reference transform.
class Reference {
public:
    explicit Reference(const std::map<tnJoint*, M4>& rigid) : m_rigid(rigid) {}

    std::optional<M4> site(tnSite* site)
    {
        std::optional<M4> segment = this->segment(site->getSegment());
        if (!segment)
            return std::nullopt;
        return locationOf(site) * *segment;
    }

    std::optional<M4> segment(tnSegment* segment)
    {
        if (segment == env->getWorld())
            return M4::identity();
        place(static_cast<tnFigureImp*>(segment->getFigure()));
        auto found = m_segments.find(segment);
        if (found == m_segments.end())
            return std::nullopt;
        return found->second;
    }

private:
    // A joint without DOFs holds the displacement it was given; one with DOFs forms it from them.
    M4 displacement(tnJointImp* joint) const
    {
        if (joint->getDOFs() && !joint->isRootJoint())
            return dofListProduct(joint->getDOFs());
        return m_rigid.at(joint);
    }

    void place(tnFigureImp* figure)
    {
        if (!figure || !m_placed.insert(figure).second)
            return;
        tnSite* root = figure->getRoot();
        tnJointImp* rootJoint = figure->getRootJointImp();
        std::optional<M4> from = site(rootJoint->site(1));
        if (!root || !from)
            return;
        M4 rootGlobal = displacement(rootJoint) * *from;
        std::vector<tnSegment*> queue{root->getSegment()};
        m_segments[root->getSegment()] = rigidInverse(locationOf(root)) * rootGlobal;
        while (!queue.empty()) {
            tnSegment* segment = queue.back();
            queue.pop_back();
            for (tnSite* near : gList::snapshot<tnSite>(segment->getSites())) {
                M4 nearGlobal = locationOf(near) * m_segments[segment];
                for (tnJoint* j : gList::snapshot<tnJoint>(near->getJoints())) {
                    auto* joint = static_cast<tnJointImp*>(j);
                    tnSite* far = joint->getOtherSite(near);
                    if (m_segments.count(far->getSegment()))
                        continue;
                    M4 d = displacement(joint);
                    M4 farGlobal = (near == joint->site(1) ? d : rigidInverse(d)) * nearGlobal;
                    m_segments[far->getSegment()] = rigidInverse(locationOf(far)) * farGlobal;
                    queue.push_back(far->getSegment());
                }
            }
        }
    }

    const std::map<tnJoint*, M4>& m_rigid;
    std::set<tnFigure*> m_placed;
    std::map<tnSegment*, M4> m_segments;
};

// ---- a random scene and random changes ----

class RandomScene {
public:
    RandomScene(unsigned seed, bool optimise) : m_rng(seed)
    {
        tnSim::setOptimizeSetRoot(optimise ? 1 : 0);
        m_world = static_cast<tnSegmentImp*>(env->getWorld());
        for (int i = 0; i < 2; ++i)
            m_worldSites.push_back(newSite(m_world));
        int figures = 3 + below(2);
        for (int i = 0; i < figures; ++i)
            newFigure();
        for (tnFigureImp* figure : m_figures)
            if (chance(0.6))
                hang(figure);
    }

    ~RandomScene()
    {
        for (tnJointImp* joint : m_joints)
            if (m_detached.count(joint))
                tnJoint::destroy(joint);
        for (auto figure = m_figures.rbegin(); figure != m_figures.rend(); ++figure)
            tnFigure::destroy(*figure);
        for (tnSiteImp* site : m_worldSites)
            delete site;
        tnSim::setOptimizeSetRoot(0);
    }

    RandomScene(const RandomScene&) = delete;
    RandomScene& operator=(const RandomScene&) = delete;

    // One random change, then now and then a few reads; false once a read disagreed.
    bool step()
    {
        change();
        if (!m_failure.empty())
            return false;
        for (int reads = chance(0.5) ? 1 + below(3) : 0; reads > 0; --reads)
            if (!read())
                return false;
        return jointsStillThere();
    }

    // Reads every site and segment, in random order.
    bool readAll()
    {
        std::vector<tnNode*> all(m_sites.begin(), m_sites.end());
        all.insert(all.end(), m_segments.begin(), m_segments.end());
        std::shuffle(all.begin(), all.end(), m_rng);
        for (tnNode* node : all)
            if (!readNode(node))
                return false;
        return true;
    }

    const std::string& failure() const { return m_failure; }
    std::string recentChanges() const
    {
        std::string out;
        size_t from = m_log.size() > 12 ? m_log.size() - 12 : 0;
        for (size_t i = from; i < m_log.size(); ++i)
            out += "  " + m_log[i] + "\n";
        return out;
    }

private:
    // ---- random numbers ----
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    double uniform(double a, double b)
    {
        return std::uniform_real_distribution<double>(a, b)(m_rng);
    }
    bool chance(double p) { return uniform(0, 1) < p; }
    template <class T>
    T pick(const std::vector<T>& items)
    {
        return items[below(static_cast<int>(items.size()))];
    }

    M4 randomRigid()
    {
        return M4::rotation(0, uniform(-3, 3)) * M4::rotation(1, uniform(-1.5, 1.5)) *
               M4::rotation(2, uniform(-3, 3)) *
               M4::translation(uniform(-20, 20), uniform(-20, 20), uniform(-20, 20));
    }

    std::string name(char prefix) { return prefix + std::to_string(m_names++); }
    void note(const std::string& what) { m_log.push_back(what); }
    static std::string fullName(tnObject* object)
    {
        return object->getFullName() ? object->getFullName() : "(nil)";
    }

    // ---- building ----

    tnSiteImp* newSite(tnSegmentImp* segment)
    {
        tnSiteImp* site = NewSite(name('p').c_str(), segment);
        gMatrix location = toLibrary(randomRigid());
        site->setLocation(&location);
        m_sites.push_back(site);
        return site;
    }

    tnSegmentImp* newSegment(tnFigureImp* figure)
    {
        auto* segment = new tnSegmentImp(name('s').c_str(), figure);
        m_segments.push_back(segment);
        return segment;
    }

    void appendRandomDOF(tnJointImp* joint)
    {
        gVector axis(0, 0, 0);
        int which = below(3);
        bool translational = chance(0.3);
        axis.v[which] = static_cast<float>((chance(0.5) ? -1 : 1) *
                                           (translational ? uniform(0.5, 2) : 1.0));
        joint->appendDOF(translational ? tnJoint::translational : tnJoint::rotational, axis);
        m_rigid.erase(joint);
    }

    void setRandomValues(tnJointImp* joint)
    {
        std::vector<float> values;
        for (tnDOF* dof = joint->getDOFs(); dof; dof = dof->next)
            values.push_back(
                static_cast<float>(dof->kind == 't' ? uniform(-8, 8) : uniform(-2, 2)));
        if (!values.empty())
            joint->setAngles(values.data(), below(2));
    }

    // A joint between the two sites, either way round, with up to three DOFs.
    tnJointImp* newJoint(tnFigureImp* figure, tnSite* near, tnSite* far)
    {
        tnJointImp* joint = tnJointImp::create(name('j').c_str(), figure);
        if (chance(0.5))
            joint->assignConnectivity(near, far);
        else
            joint->assignConnectivity(far, near);
        m_joints.push_back(joint);
        m_rigid[joint] = M4::identity();
        for (int n = below(4); n > 0; --n)
            appendRandomDOF(joint);
        setRandomValues(joint);
        return joint;
    }

    // A new segment hung by a new joint from a new site of the segment.
    void grow(tnFigureImp* figure, tnSegmentImp* parent)
    {
        tnSite* near = newSite(parent);
        tnSegmentImp* child = newSegment(figure);
        newJoint(figure, near, newSite(child));
    }

    void newFigure()
    {
        auto* figure = new tnFigureImp(name('f').c_str());
        m_figures.push_back(figure);
        tnSegmentImp* first = newSegment(figure);
        figure->setRootSite(newSite(first));
        std::vector<tnSegmentImp*> parts{first};
        for (int n = 1 + below(5); n > 0; --n) {
            grow(figure, pick(parts));
            parts.push_back(m_segments.back());
        }
        figure->setBeingRead(0);
        tnJointImp* root = figure->getRootJointImp();
        M4 placement = randomRigid();
        gMatrix g = toLibrary(placement);
        SetJointDisplacement(root, &g, nullptr, 0);
        m_rigid[root] = fromLibrary(g);
    }

    // ---- what the tree reaches, as the reference sees it ----

    std::vector<tnSiteImp*> sitesOf(tnFigureImp* figure, bool wantReached)
    {
        std::vector<tnSiteImp*> out;
        Reference reference(m_rigid);
        for (tnSiteImp* site : m_sites)
            if (site->getFigure() == figure && reference.site(site).has_value() == wantReached)
                out.push_back(site);
        return out;
    }

    // A random joint of those that pass the test, logged with what is done to it; null for none.
    template <class Test>
    tnJointImp* pickJoint(Test test, const std::string& what)
    {
        std::vector<tnJointImp*> joints;
        for (tnJointImp* joint : m_joints)
            if (test(joint))
                joints.push_back(joint);
        if (joints.empty())
            return nullptr;
        tnJointImp* joint = pick(joints);
        note(what + " " + fullName(joint));
        return joint;
    }

    static bool hasDOFs(tnJointImp* joint) { return joint->getDOFs() != nullptr; }
    bool isConnected(tnJointImp* joint) const { return m_detached.count(joint) == 0; }

    // ---- changes ----

    void change()
    {
        int what = below(110);
        if (what >= 100)
            return what < 104 ? placeFigure() : what < 108 ? reroot() : split();
        if (what < 28)
            return setValues();
        if (what < 33)
            return setOneDOF();
        if (what < 38)
            return appendDOF();
        if (what < 42)
            return clearDOFs();
        if (what < 46)
            return setRigidDisplacement();
        if (what < 60)
            return moveSite();
        if (what < 66)
            return moveFigure();
        if (what < 72)
            return hang(pick(m_figures));
        if (what < 76)
            return reset();
        if (what < 84)
            return makeJoint();
        if (what < 88)
            return destroyJoint();
        if (what < 91)
            return detachJoint();
        if (what < 97)
            return addSite();
        return toggleOptimisation();
    }

    void setValues()
    {
        if (tnJointImp* joint = pickJoint(hasDOFs, "values of"))
            setRandomValues(joint);
    }

    void setOneDOF()
    {
        tnJointImp* joint = pickJoint(hasDOFs, "one DOF of");
        if (joint == nullptr)
            return;
        tnDOF* dof = joint->getDOFs();
        for (int n = below(joint->getNDOFs()); n > 0; --n)
            dof = dof->next;
        SetJointDOF(joint, dof, static_cast<float>(uniform(-2, 2)));
    }

    void appendDOF()
    {
        auto roomy = [](tnJointImp* joint) { return joint->getNDOFs() < 6; };
        if (tnJointImp* joint = pickJoint(roomy, "DOF appended to"))
            appendRandomDOF(joint);
    }

    // The joint keeps the displacement of the values it had.
    void clearDOFs()
    {
        tnJointImp* joint = pickJoint(hasDOFs, "DOFs cleared on");
        if (joint == nullptr)
            return;
        m_rigid[joint] = dofListProduct(joint->getDOFs());
        joint->clearDOFs();
    }

    void setRigidDisplacement()
    {
        auto rigid = [](tnJointImp* joint) { return !hasDOFs(joint); };
        tnJointImp* joint = pickJoint(rigid, "displacement of");
        if (joint == nullptr)
            return;
        gMatrix g = toLibrary(randomRigid());
        SetJointDisplacement(joint, &g, nullptr, 0);
        m_rigid[joint] = fromLibrary(g);
    }

    // Half the moves go to sites that figures hang from, when there are any.
    void moveSite()
    {
        std::vector<tnSiteImp*> hung;
        for (tnSiteImp* site : m_sites)
            if (site->getHangingJoints())
                hung.push_back(site);
        tnSiteImp* site = !hung.empty() && chance(0.5) ? pick(hung) : pick(m_sites);
        int how = below(3);
        note(std::string(how == 0 ? "location" : how == 1 ? "position" : "orientation") + " of " +
             fullName(site));
        if (how == 0) {
            gMatrix g = toLibrary(randomRigid());
            site->setLocation(&g);
        } else if (how == 1) {
            site->setPosition(gVector(static_cast<float>(uniform(-20, 20)),
                                      static_cast<float>(uniform(-20, 20)),
                                      static_cast<float>(uniform(-20, 20))));
        } else {
            site->setOrientation(gVector(static_cast<float>(uniform(-1.5, 1.5)),
                                         static_cast<float>(uniform(-1.5, 1.5)),
                                         static_cast<float>(uniform(-1.5, 1.5))));
        }
    }

    void moveFigure()
    {
        tnFigureImp* figure = pick(m_figures);
        tnJointImp* root = figure->getRootJointImp();
        note("root displacement of " + fullName(figure));
        gMatrix g = toLibrary(randomRigid());
        SetJointDisplacement(root, &g, nullptr, 0);
        m_rigid[root] = fromLibrary(g);
    }

    // Hangs the figure from a site of another figure or of the world, where it stands; only where
    // both places are known, so that the displacement that keeps it there is known too.
    void hang(tnFigureImp* figure)
    {
        std::vector<tnSiteImp*> targets;
        for (tnSiteImp* site : m_sites)
            if (site->getFigure() != figure)
                targets.push_back(site);
        tnSiteImp* target = pick(targets);
        Reference reference(m_rigid);
        std::optional<M4> root = reference.site(figure->getRoot());
        std::optional<M4> to = reference.site(target);
        if (!root || !to)
            return;
        note("hang " + fullName(figure) + " from " + fullName(target));
        if (figure->setRootJoint(target))
            m_rigid[figure->getRootJointImp()] = *root * rigidInverse(*to);
    }

    // The root joint's new displacement must be the expected one; the library's own value is then
    // taken, so that float rounding over many re-placements does not pile up against the
    // reference.
    void adopt(tnJointImp* root, const M4& expected)
    {
        gMatrix d;
        GetJointDisplacement(root, &d, nullptr);
        std::string why = difference(d, expected, 4);
        if (!why.empty())
            m_failure = "root displacement of " + fullName(root) + ": " + why;
        m_rigid[root] = fromLibrary(d);
    }

    // The figure is placed with its root site at a random transform.
    void placeFigure()
    {
        tnFigureImp* figure = pick(m_figures);
        tnJointImp* root = figure->getRootJointImp();
        std::optional<M4> from = Reference(m_rigid).site(root->site(1));
        if (!from)
            return;
        note("place " + fullName(figure));
        M4 target = randomRigid();
        gMatrix g = toLibrary(target);
        if (figure->setLocation(&g))
            adopt(root, fromLibrary(g) * rigidInverse(*from));
    }

    // The figure is rooted at another of its reached sites, where everything stands.
    void reroot()
    {
        tnFigureImp* figure = pick(m_figures);
        std::vector<tnSiteImp*> reached = sitesOf(figure, true);
        tnJointImp* root = figure->getRootJointImp();
        Reference reference(m_rigid);
        std::optional<M4> from = reference.site(root->site(1));
        if (reached.empty() || !from)
            return;
        tnSiteImp* site = pick(reached);
        M4 global = *reference.site(site);
        note("root " + fullName(figure) + " at " + fullName(site));
        if (figure->setRoot(site))
            adopt(root, global * rigidInverse(*from));
    }

    // A joint both of whose sites the tree reaches cuts its figure in two; the new figure hangs
    // from the world where its part stood.
    void split()
    {
        auto reachedBothWays = [this](tnJointImp* joint) {
            if (!isConnected(joint))
                return false;
            auto* figure = static_cast<tnFigureImp*>(joint->getFigure());
            std::vector<tnSiteImp*> reached = sitesOf(figure, true);
            auto in = [&reached](tnSite* s) {
                return std::find(reached.begin(), reached.end(), s) != reached.end();
            };
            return in(joint->site(1)) && in(joint->site(2));
        };
        tnJointImp* joint = pickJoint(reachedBothWays, "split at");
        if (joint == nullptr)
            return;
        std::map<tnSite*, M4> before;
        {
            Reference reference(m_rigid);
            for (tnSiteImp* site : m_sites)
                if (std::optional<M4> g = reference.site(site))
                    before[site] = *g;
        }
        forget(joint);
        auto* made = static_cast<tnFigureImp*>(tnFigure::editSplit(joint));
        if (made == nullptr) {
            m_failure = "the split made no figure";
            return;
        }
        m_figures.push_back(made);
        tnJointImp* root = made->getRootJointImp();
        std::optional<M4> from = Reference(m_rigid).site(root->site(1));
        if (from && before.count(made->getRoot()))
            adopt(root, before[made->getRoot()] * rigidInverse(*from));
    }

    void reset()
    {
        auto connected = [this](tnJointImp* joint) { return isConnected(joint); };
        if (tnJointImp* joint = pickJoint(connected, "reset"))
            ResetJoint(joint);
    }

    // A joint from a reached site to a new segment, or to a segment the tree no longer reaches
    // (reusing a detached joint of the figure now and then): never a loop.
    void makeJoint()
    {
        tnFigureImp* figure = pick(m_figures);
        std::vector<tnSiteImp*> near = sitesOf(figure, true);
        if (near.empty())
            return;
        std::vector<tnSiteImp*> far = sitesOf(figure, false);
        tnSiteImp* from = pick(near);
        if (far.empty() || chance(0.3)) {
            note("grow from " + fullName(from));
            grow(figure, from->getSegmentImp());
            return;
        }
        tnSiteImp* to = pick(far);
        for (tnJointImp* joint : m_joints)
            if (m_detached.count(joint) && joint->getFigure() == figure && chance(0.5)) {
                note("reconnect " + fullName(joint) + " from " + fullName(from) + " to " +
                     fullName(to));
                joint->assignConnectivity(from, to);
                m_detached.erase(joint);
                return;
            }
        note("join " + fullName(from) + " to " + fullName(to));
        newJoint(figure, from, to);
    }

    void forget(tnJointImp* joint)
    {
        m_joints.erase(std::find(m_joints.begin(), m_joints.end(), joint));
        m_detached.erase(joint);
        m_rigid.erase(joint);
    }

    void destroyJoint()
    {
        tnJointImp* joint = pickJoint([](tnJointImp*) { return true; }, "destroy");
        if (joint == nullptr)
            return;
        forget(joint);
        tnJoint::destroy(joint);
    }

    void detachJoint()
    {
        auto connected = [this](tnJointImp* joint) { return isConnected(joint); };
        if (tnJointImp* joint = pickJoint(connected, "detach")) {
            joint->assignConnectivity(nullptr, nullptr);
            m_detached.insert(joint);
        }
    }

    void addSite()
    {
        bool onWorld = chance(0.15);
        tnSegmentImp* segment = onWorld ? m_world : pick(m_segments);
        note("new site on " + fullName(segment));
        tnSiteImp* site = newSite(segment);
        if (onWorld)
            m_worldSites.push_back(site);
    }

    void toggleOptimisation()
    {
        note("set-root optimisation switched");
        tnSim::setOptimizeSetRoot(tnSim::getOptimizeSetRoot() ? 0 : 1);
    }

    // ---- reads ----

    bool read()
    {
        if (chance(0.3))
            return readNode(pick(m_segments));
        return readNode(pick(m_sites));
    }

    bool readNode(tnNode* node)
    {
        auto* site = dynamic_cast<tnSiteImp*>(node);
        auto* segment = dynamic_cast<tnSegmentImp*>(node);
        gMatrix got;
        int rows = 4;
        std::optional<M4> want;
        {
            Reference reference(m_rigid);
            want = site ? reference.site(site) : reference.segment(segment);
        }
        if (segment) {
            segment->getGlobal(got);
        } else if (chance(0.2)) {
            gVector position;
            site->getGlobalPosition(position);
            got.setTranslation(position);
            rows = 1;
        } else {
            GetSiteGlobal(site, &got);
        }
        if (!want)
            return true;
        std::string why = difference(got, *want, rows);
        if (why.empty())
            return true;
        m_failure = "global of " + fullName(node) + ": " + why;
        return false;
    }

    // The tree builder destroys only joints that close loops, and this scene makes none.
    bool jointsStillThere()
    {
        for (tnJointImp* joint : m_joints)
            if (!findcirclistnode(env->getJoints(), joint, nullptr)) {
                m_failure = "a joint was destroyed behind the test's back";
                m_joints.erase(std::find(m_joints.begin(), m_joints.end(), joint));
                return false;
            }
        return true;
    }

    std::mt19937 m_rng;
    int m_names = 0;
    tnSegmentImp* m_world = nullptr;
    std::vector<tnFigureImp*> m_figures;
    std::vector<tnSegmentImp*> m_segments;
    std::vector<tnSiteImp*> m_sites;
    std::vector<tnSiteImp*> m_worldSites;
    std::vector<tnJointImp*> m_joints;
    std::set<tnJointImp*> m_detached;
    std::map<tnJoint*, M4> m_rigid;  // displacements of the joints without DOFs, root joints too
    std::vector<std::string> m_log;
    std::string m_failure;
};

constexpr unsigned BASE_SEED = 20240611;
constexpr int SEEDS = 100;
constexpr int CHANGES = 300;

TEST(TransformsRandom, EveryGlobalReadMatchesAFromScratchWalk)
{
    startUp();
    MessageCapture messages;
    int failed = 0;
    std::string first;
    for (int i = 0; i < SEEDS; ++i) {
        unsigned seed = BASE_SEED + static_cast<unsigned>(i);
        messages.clear();
        std::string failure;
        {
            RandomScene scene(seed, i % 2 == 1);
            int change = 0;
            while (change < CHANGES && scene.step())
                ++change;
            if (scene.failure().empty())
                scene.readAll();
            if (!scene.failure().empty())
                failure = "seed " + std::to_string(seed) + ", after change " +
                          std::to_string(change + 1) + ": " + scene.failure() +
                          "\nlast changes:\n" + scene.recentChanges();
        }
        // Parts of a figure that its tree no longer reaches are reported by the scene's check
        // after each rebuild; that is expected here.
        std::vector<std::string> errors;
        for (const std::string& e : messages.errors())
            if (e.find(" is not fully connected\n") == std::string::npos)
                errors.push_back(e);
        if (failure.empty() && !errors.empty())
            failure = "seed " + std::to_string(seed) + " reported: " + errors[0];
        if (!failure.empty() && failed++ == 0)
            first = failure;
    }
    EXPECT_EQ(0, failed) << "seeds failing out of " << SEEDS << "; the first:\n" << first;
}

}  // namespace
