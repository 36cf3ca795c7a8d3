// Figure-level calls that can place a figure, made on a standing and on a seated human whose figure
// hangs from nothing: each placement, or each behaviour an edit releases, destroys the figure. None
// may touch freed memory, each answers as its header says once the figure went, and the figure is
// gone when the call returns. Each row runs in a child, so that one reaching freed memory fails
// alone under the sanitizers.
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "gList.h"
#include "support/StandingHuman.h"
#include "tnConstraint.h"
#include "tnFigureFunctions.h"
#include "tnJointFunctions.h"
#include "tnScene.h"
#include "tnSite.h"
#include "tnTree.h"

namespace {

// The behaviour holding the toes the human stands on: releasing it moves the support.
tnConstraint* supportingToes()
{
    for (tnConstraint* c : gList::snapshot<tnConstraint>(env->getConstraints()))
        if (c->isBehavior() && c->getEndEffectorSite() &&
            std::string(c->getEndEffectorSite()->getFullName()) == "human.left_toes.distal")
            return c;
    return nullptr;
}

// A site of the figure other than its root site.
tnSite* otherSite(tnFigure* figure)
{
    for (tnSite* s : gList::snapshot<tnSite>(figure->getSites()))
        if (s != figure->getRoot())
            return s;
    return nullptr;
}

}  // namespace

class GoingFigureEditsTest : public StandingHumanTest {
protected:
    struct Row {
        const char* what;
        std::function<bool()> call;  // true when it answered as it must
        bool mustGo;  // a placement every stance reaches; else only a released behaviour may place
    };

    void runAll(const std::vector<Row>& rows)
    {
        for (bool seated : {false, true})
            for (const Row& row : rows) {
                SCOPED_TRACE(std::string(row.what) + (seated ? " (seated)" : " (standing)"));
                EXPECT_EXIT(
                    {
                        if (seated && !human->setSupport(tnHuman::SEATED))
                            std::exit(2);
                        figure->getRootJoint()->assignConnectivity(nullptr, nullptr);
                        const bool answered = row.call();
                        const bool gone = env->findFigure("human") == nullptr;
                        std::exit(answered && (gone || !row.mustGo) ? 0 : 1);
                    },
                    testing::ExitedWithCode(0), "");
            }
    }
};

TEST_F(GoingFigureEditsTest, PlacementsAndEditsOnAFigureCutLooseStopAndLeaveItGone)
{
    gMatrix m;
    m.setTranslation(gVector(1, 2, 3));
    gVector p(1, 2, 3), a(0.1f, 0.2f, 0.3f);
    const float point[3] = {0, 0, 0};
    // An answer of success only while the figure stands.
    const auto ok = [](int answer) { return answer == (env->findFigure("human") ? 1 : 0); };
    const std::vector<Row> rows = {
        {"tnFigure::setLocation", [&] { return figure->setLocation(&m) == 0; }, true},
        {"tnFigure::setPosition", [&] { return figure->setPosition(&p), true; }, true},
        {"tnFigure::setOrientation", [&] { return figure->setOrientation(&a), true; }, true},
        {"tnFigure::setRoot", [&] { return figure->setRoot(otherSite(figure)) == 0; }, true},
        {"SetFigureLocation", [&] { return SetFigureLocation(figure, &m) == 0; }, true},
        {"SetFigureRoot", [&] { return SetFigureRoot(figure, otherSite(figure)) == 0; }, true},
        {"SetSiteGlobal", [&] { return SetSiteGlobal(site("left_palm.palmcenter"), &m), true; }, true},
        {"tnSite::setGlobalPosition",
         [&] { return site("left_palm.palmcenter")->setGlobalPosition(p), true; }, true},
        {"tnSite::setGlobalOrientation",
         [&] { return site("left_palm.palmcenter")->setGlobalOrientation(a), true; }, true},
        {"SetCoordGlobal", [&] { return SetCoordGlobal(segment("left_palm"), point, &m), true; }, true},
        {"tnSegment::editRemove of the toes", [&] { return tnSegment::editRemove(segment("left_toes")), true; },
         false},
        {"DeleteSegment of the toes", [&] { return DeleteSegment(segment("left_toes")) == 1; }, false},
        {"tnSegment::editMerge of the toes into the foot",
         [&] { return ok(tnSegment::editMerge(segment("left_foot"), segment("left_toes"))); }, false},
        {"DeleteSite a behaviour ends on",
         [&] { return ok(DeleteSite(site("left_foot.distal"))); }, false},
        {"DropAimedConstraint of the supporting toes",
         [&] { return DropAimedConstraint(supportingToes()), true; }, false},
        {"DropConstraintsWhere every constraint",
         [&] { return DropConstraintsWhere([](tnConstraint*) { return true; }) > 0; }, false},
        {"tnFigure::destroy", [&] { return tnFigure::destroy(figure) == 1; }, true},
        {"tnScene::clear", [&] { return env->clear() == 1; }, true},
    };
    runAll(rows);
}

