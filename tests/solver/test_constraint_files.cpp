// Constraints are found through the objects they name (a goal's site or segment, a start joint, a
// chain's joints) rather than by walking the scene's constraints: over random scenes, what a
// deleted figure or joint takes along, and the warnings it gives, are what a walk of every
// constraint foretells, and every constraint is found under every object it names.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "solver/ConstraintFiles.h"
#include "gList.h"
#include "support/ChainFigure.h"
#include "support/MessageCapture.h"
#include "support/StartUp.h"
#include "tnConstraint.h"
#include "tnReaders.h"
#include "tnFigureFunctions.h"
#include "tnScene.h"
#include "tnTree.h"

namespace {

std::vector<tnConstraint*> listed() { return gList::snapshot<tnConstraint>(env->getConstraints()); }

std::vector<std::string> namesOf(const std::vector<tnConstraint*>& constraints)
{
    std::vector<std::string> names;
    for (tnConstraint* c : constraints)
        names.push_back(c->getName());
    return names;
}

bool has(const std::vector<tnConstraint*>& found, tnConstraint* c)
{
    return std::find(found.begin(), found.end(), c) != found.end();
}

bool ofFigure(tnJoint* joint, tnFigure* figure) { return joint && joint->getFigure() == figure; }

bool goalOn(tnConstraint* c, tnFigure* figure)
{
    if (tnSite* site = c->getGoalSite())
        return site->getFigure() == figure;
    tnSegment* segment = c->getGoalSegment();
    return segment && segment->getFigure() == figure;
}

bool onJoint(tnConstraint* c)
{
    return c->getPositionType() == tnConstraint::rest_angle ||
           c->getPositionType() == tnConstraint::limit_spring;
}

// Every listed constraint is filed under each object it names, and a file answers in the scene's
// order.
void expectFiled()
{
    const std::vector<tnConstraint*> all = listed();
    for (tnConstraint* c : all) {
        auto filed = [c](ConstraintFiles& files, const void* key) {
            return key == nullptr || has(files.listedUnder({key}), c);
        };
        EXPECT_TRUE(filed(ConstraintFiles::goals(), c->getGoalSite())) << c->getName();
        EXPECT_TRUE(filed(ConstraintFiles::goals(), c->getGoalSegment())) << c->getName();
        EXPECT_TRUE(filed(ConstraintFiles::ends(), c->getEndEffectorSite())) << c->getName();
        EXPECT_TRUE(filed(ConstraintFiles::ends(), c->getEndEffectorSegment())) << c->getName();
        EXPECT_TRUE(filed(ConstraintFiles::joints(), c->getStartJoint())) << c->getName();
        for (tnJoint* joint : gList::snapshot<tnJoint>(c->getJoints()))
            EXPECT_TRUE(filed(ConstraintFiles::joints(), joint)) << c->getName();
        const std::vector<tnConstraint*> under =
            ConstraintFiles::goals().listedUnder({c->getGoalSite(), c->getGoalSegment()});
        std::vector<tnConstraint*> inOrder;
        for (tnConstraint* other : all)
            if (has(under, other))
                inOrder.push_back(other);
        EXPECT_EQ(namesOf(inOrder), namesOf(under));
    }
}

class Scene {
public:
    Scene(std::mt19937& random, int round) : m_random(random)
    {
        for (int f = 0; f < 5; ++f) {
            const std::string name = "r" + std::to_string(round) + "f" + std::to_string(f);
            m_chains.push_back(std::make_unique<Chain>(name.c_str(), 4));
        }
        m_target = new tnSiteImp("target", static_cast<tnSegmentImp*>(env->world));
        MkTamselTree();
        for (int k = 0; k < 30; ++k) {
            auto* c = new tnConstraint(("r" + std::to_string(round) + "c" + std::to_string(k)).c_str());
            c->setEndEffectorSite(site());
            aim(c);
            c->addToList();
            c->setStartJoint(pick(3) == 0 ? nullptr : joint());
        }
        for (int k = 0; k < 4; ++k)
            tnConstraint::setPreferredAngle(joint());
    }
    ~Scene() { DeleteSite(m_target); }

    int pick(int n) { return static_cast<int>(m_random() % static_cast<unsigned>(n)); }
    Chain& chain() { return *m_chains[static_cast<size_t>(pick(static_cast<int>(m_chains.size())))]; }
    tnSite* site()
    {
        Chain& c = chain();
        return pick(2) ? static_cast<tnSite*>(c.in[static_cast<size_t>(pick(4))])
                       : static_cast<tnSite*>(c.out[static_cast<size_t>(pick(4))]);
    }
    // Null once the chain picked has lost every joint.
    tnJoint* joint()
    {
        Chain& c = chain();
        return c.joints.empty() ? nullptr
                                : c.joints[static_cast<size_t>(pick(static_cast<int>(c.joints.size())))];
    }

    // A site, a segment of some figure or of the world, or a fixed transform.
    void aim(tnConstraint* c)
    {
        gMatrix here;
        switch (pick(4)) {
        case 0: c->setGoalSite(site()); break;
        case 1: c->setGoalRelativeSegment(chain().segments[static_cast<size_t>(pick(4))], &here); break;
        case 2: c->setGoalSite(m_target); break;
        default: c->setGoalTransform(&here); break;
        }
    }

    // The figure goes with what a walk of every constraint says goes with it.
    void deleteFigure()
    {
        const size_t at = static_cast<size_t>(pick(static_cast<int>(m_chains.size())));
        tnFigureImp* figure = m_chains[at]->figure;
        std::vector<tnConstraint*> kept;
        for (tnConstraint* c : listed()) {
            const bool ends = figure->constraintList().holds(c);
            if (!ends && !goalOn(c, figure) && !(onJoint(c) && ofFigure(c->getStartJoint(), figure)))
                kept.push_back(c);
        }
        DeleteFigure(figure);
        m_chains.erase(m_chains.begin() + static_cast<long>(at));
        EXPECT_EQ(namesOf(kept), namesOf(listed()));
    }

    // The joint goes with the constraints on it; those started at it or chained through it are
    // chained again, each warned of in the scene's order.
    void deleteJoint()
    {
        Chain& c = chain();
        if (c.joints.empty())
            return;
        const size_t at = static_cast<size_t>(pick(static_cast<int>(c.joints.size())));
        tnJoint* joint = c.joints[at];
        std::vector<tnConstraint*> kept;
        std::vector<std::string> warned;
        for (tnConstraint* k : listed()) {
            const bool started = k->getStartJoint() == joint;
            const std::vector<tnJoint*> chainJoints = gList::snapshot<tnJoint>(k->getJoints());
            const bool through = std::find(chainJoints.begin(), chainJoints.end(), joint) != chainJoints.end();
            if (started && onJoint(k))
                continue;
            kept.push_back(k);
            if (started || through)
                warned.push_back(std::string("constraint ") + k->getName() + ":");
        }
        MessageCapture messages;
        tnJoint::destroy(joint);
        c.joints.erase(c.joints.begin() + static_cast<long>(at));
        EXPECT_EQ(namesOf(kept), namesOf(listed()));
        std::vector<std::string> said;
        for (const std::string& text : messages.warnings())
            if (text.find("a joint of its chain was deleted") != std::string::npos)
                said.push_back(text.substr(0, text.find(':') + 1));
        EXPECT_EQ(warned, said);
    }

    // A site some constraints end or aim at goes with what a walk of every constraint says.
    void deleteSite()
    {
        Chain& chained = chain();
        auto* loose = new tnSiteImp("loose", chained.segments[static_cast<size_t>(pick(4))]);
        for (tnConstraint* c : listed())
            if (pick(4) == 0) {
                if (pick(2))
                    c->setGoalSite(loose);
                else
                    c->setEndEffectorSite(loose);
            }
        std::vector<tnConstraint*> kept;
        for (tnConstraint* c : listed())
            if (c->getGoalSite() != loose && c->getEndEffectorSite() != loose)
                kept.push_back(c);
        EXPECT_EQ(1, DeleteSite(loose));
        EXPECT_EQ(namesOf(kept), namesOf(listed()));
    }

    void step()
    {
        const std::vector<tnConstraint*> all = listed();
        tnConstraint* c = all.empty() ? nullptr : all[static_cast<size_t>(pick(static_cast<int>(all.size())))];
        switch (pick(7)) {
        case 0: if (c) aim(c); break;
        case 1: if (c) DeleteConstraint(c); break;
        case 2: if (c && !m_chains.empty()) c->setStartJoint(joint()); break;
        case 3: if (!m_chains.empty()) deleteJoint(); break;
        case 4: if (m_chains.size() > 1) deleteFigure(); break;
        case 5: if (!m_chains.empty()) deleteSite(); break;
        default: if (c && !m_chains.empty()) c->setEndEffectorSite(site()); break;
        }
    }

private:
    std::mt19937& m_random;
    std::vector<std::unique_ptr<Chain>> m_chains;
    tnSiteImp* m_target;
};

}  // namespace

TEST(ConstraintFiles, RandomScenesLoseWhatAWalkOfEveryConstraintForetells)
{
    startUp();
    std::mt19937 random(86);
    for (int round = 0; round < 12 && !HasFailure(); ++round) {
        {
            Scene scene(random, round);
            for (int s = 0; s < 40 && !HasFailure(); ++s) {
                scene.step();
                expectFiled();
            }
        }
        env->clear();
        for (tnConstraint* c : listed())
            DeleteConstraint(c);
    }
}

// A goal read from a file is filed as one set through the library is: its figure going takes
// the constraint along.
TEST(ConstraintFiles, AConstraintReadFromTextGoesWithItsGoalsFigure)
{
    startUp();
    Chain arm("arm", 2);
    Chain target("target", 1);
    ASSERT_NE(nullptr, ReadTamselString("constraint reach { endeffector = (site)arm.seg1.out; "
                                        "goal = (site)target.seg0.out; type = point_to_point; "
                                        "startjoint = arm.j1; }"));
    tnConstraint* reach = env->findConstraint("reach");
    ASSERT_NE(nullptr, reach);
    AddConstraintToGlobalList(reach);
    expectFiled();
    DeleteFigure(target.figure);
    EXPECT_EQ(nullptr, env->findConstraint("reach"));
}

// The properties a constraint block gives its constraint are written with it, at the end of the
// block, and read back to the same values.
TEST(ConstraintFiles, AConstraintsPropertiesAreWrittenAndReadBack)
{
    startUp();
    Chain arm("arm", 2);
    ASSERT_NE(nullptr, ReadTamselString("constraint reach { endeffector = (site)arm.seg1.out; "
                                        "type = point_to_point; note = \"kept\"; "
                                        "gain = (1, 2.5); }"));
    tnConstraint* reach = env->findConstraint("reach");
    ASSERT_NE(nullptr, reach);
    const std::string text = reach->tamtext(0);
    EXPECT_NE(std::string::npos, text.find("    note = \"kept\";\n")) << text;
    EXPECT_NE(std::string::npos, text.find("    gain = (1,2.5000);\n")) << text;
    EXPECT_EQ(text.size() - 2, text.find("}\n")) << text;
    tnConstraint::destroy(reach);
    ASSERT_NE(nullptr, ReadTamselString(text.c_str()));
    tnConstraint* again = env->findConstraint("reach");
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(text, again->tamtext(0));
}
