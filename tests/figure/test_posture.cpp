// Postures: the stored block, the posture file, applying, caching, and timed transitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "support/ChainFigure.h"
#include "support/ScratchDir.h"
#include "support/TamselText.h"
#include "support/TextLines.h"
#include "gList.h"
#include "tnCallback.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnHuman.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnPosture.h"
#include "tnScene.h"
#include "tnSim.h"

namespace {

// Two joints with DOFs, no groups, no constraints.
const char* const kMan = R"(
figure man {
    segment torso { }
    segment upper { }
    segment lower { }
    site torso.base { }
    site torso.shoulder { location = trans(0, 10, 0); }
    site upper.top { }
    site upper.bottom { location = trans(0, -10, 0); }
    site lower.top { }
    joint shoulder { connect torso.shoulder to upper.top; type = R(x) * R(z); }
    joint elbow { connect upper.bottom to lower.top; type = R(x); }
    root = man.torso.base;
}
site world.target { location = trans(100, 0, 0); }
)";

class PostureTest : public TamselTest {
protected:
    void SetUp() override
    {
        TamselTest::SetUp();
        tn.simulationMode = 0;
        read(kMan);
        figure = static_cast<tnFigureImp*>(env->findFigure("man"));
        ASSERT_NE(nullptr, figure);
        shoulder = figure->findJoint("shoulder");
        elbow = figure->findJoint("elbow");
        ASSERT_TRUE(shoulder && elbow);
    }

    void setAngles(float a, float b, float c)
    {
        float s[2] = {a, b};
        SetJointAngles(shoulder, s, 0);
        SetJointAngles(elbow, &c, 0);
    }
    std::vector<float> angles()
    {
        float s[8] = {}, e[8] = {};
        GetJointAngles(shoulder, s, 0);
        GetJointAngles(elbow, e, 0);
        return {s[0], s[1], e[0]};
    }
    static void expectAngles(const std::vector<float>& want, const std::vector<float>& got)
    {
        ASSERT_EQ(want.size(), got.size());
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(want[i], got[i], 1e-4) << "value " << i;
    }
    void addReach()
    {
        ASSERT_NE(nullptr, read("constraint reach { endeffector = (site)man.lower.top; "
                                "goal = (site)world.target; type = point_to_point; "
                                "startjoint = man.shoulder; }"));
        AddConstraintToGlobalList(env->findConstraint("reach"));
        ASSERT_EQ(1, circlistlength(figure->getConstraints()));
    }
    // Fires the per-tick functions as one simulation tick does.
    static void tick() { ExecuteSimulationFunctions(); }

    tnFigureImp* figure = nullptr;
    tnJoint* shoulder = nullptr;
    tnJoint* elbow = nullptr;
    ScratchDir scratch;
};

TEST_F(PostureTest, RecordsLiveOnTheFigureAndGoWithIt)
{
    tnPosture* sit = tnPosture::create(figure, "sit");
    tnPosture* again = tnPosture::create(figure, "sit");
    EXPECT_STREQ("man.sit", sit->getFullName());
    EXPECT_EQ(sit, tnPosture::find(figure, "sit"));  // the first attached wins
    EXPECT_EQ(nullptr, tnPosture::find(figure, "stand"));
    EXPECT_EQ(2, circlistlength(figure->getPostures()));
    EXPECT_EQ(1, tnPosture::remove(again));
    EXPECT_EQ(1, circlistlength(figure->getPostures()));
    EXPECT_EQ(1, tnPosture::remove(nullptr));
    tnFigure::destroy(figure);  // ends its postures; the sanitizer build sees any double delete
    EXPECT_EQ(nullptr, env->findFigure("man"));
}

// Postures of a few names made and removed at random on two figures, a figure going with its own:
// each lookup gives the first of the name a walk of the figure's attachment list meets, and a
// figure poses only in a living posture of its own.
TEST_F(PostureTest, LookupsMatchAWalkOfTheAttachmentListOnRandomChanges)
{
    std::mt19937 random(13);
    const char* const names[] = {"sit", "stand", "kneel", "__"};
    std::vector<tnFigureImp*> figures = {figure, Chain("other", 2).figure};
    auto walkFind = [](tnFigureImp* f, const char* name) -> tnPosture* {
        for (tnRefObject* record : gList::snapshot<tnRefObject>(*f->getAttachmentList()))
            if (record->getKind() == tnPosture::KIND &&
                std::string(static_cast<tnPosture*>(record)->getName()) == name)
                return static_cast<tnPosture*>(record);
        return nullptr;
    };
    std::vector<tnPosture*> made;
    for (int step = 0; step < 2000; step++) {
        tnFigureImp* f = figures[random() % figures.size()];
        const char* name = names[random() % 4];
        const int action = static_cast<int>(random() % 10);
        if (action < 5 || made.empty()) {
            made.push_back(tnPosture::create(f, name));
        } else if (action < 9) {
            // The oldest, the newest or any.
            const size_t at = action == 5   ? 0
                              : action == 6 ? made.size() - 1
                                            : random() % made.size();
            tnPosture* going = made[at];
            made.erase(made.begin() + static_cast<long>(at));
            tnPosture::remove(going);
            EXPECT_EQ(0, f->pose(going)) << "step " << step;
        } else {
            const size_t which = random() % figures.size();
            tnFigure* gone = figures[which];
            made.erase(std::remove_if(made.begin(), made.end(),
                                      [gone](tnPosture* p) { return p->getFigure() == gone; }),
                       made.end());
            tnFigure::destroy(gone);
            figures[which] = Chain(("f" + std::to_string(step)).c_str(), 2).figure;
        }
        for (tnFigureImp* each : figures)
            for (const char* asked : names)
                ASSERT_EQ(walkFind(each, asked), tnPosture::find(each, asked)) << "step " << step;
        // Both of a figure's lists hold its living postures in the order they were made.
        for (tnFigureImp* each : figures) {
            std::vector<tnPosture*> own, attached;
            std::copy_if(made.begin(), made.end(), std::back_inserter(own),
                         [each](tnPosture* p) { return p->getFigure() == each; });
            for (tnRefObject* record : gList::snapshot<tnRefObject>(*each->getAttachmentList()))
                if (record->getKind() == tnPosture::KIND)
                    attached.push_back(static_cast<tnPosture*>(record));
            ASSERT_EQ(own, gList::snapshot<tnPosture>(each->getPostures())) << "step " << step;
            ASSERT_EQ(own, attached) << "step " << step;
        }
        if (!made.empty()) {
            tnPosture* some = made[random() % made.size()];
            for (tnFigureImp* each : figures) {
                if (each != some->getFigure()) {
                    ASSERT_EQ(0, each->pose(some)) << "step " << step;
                }
            }
        }
    }
}

// The names and the cached text are handed out as the posture's own writable texts.
TEST_F(PostureTest, AccessorsHandOutTheStoredTexts)
{
    tnPosture* sit = tnPosture::create(figure, "sit");
    EXPECT_TRUE((std::is_same_v<char*, decltype(sit->getName())>));
    EXPECT_TRUE((std::is_same_v<char*, decltype(sit->getFullName())>));
    EXPECT_TRUE((std::is_same_v<char*, decltype(sit->saveToBuffer())>));
    EXPECT_TRUE((std::is_same_v<char*, decltype(sit->cacheInBuffer())>));
    EXPECT_EQ(sit->getName(), sit->getName());  // not copies
    EXPECT_EQ(sit->getFullName(), sit->getFullName());
    char* cached = sit->saveToBuffer();
    EXPECT_EQ(sit->getCachedText(), cached);
}

// Seven lines and an empty one: the label, user_defined, two joints, root, location.
TEST_F(PostureTest, SaveToBufferWritesTheBlockAndAppliesBack)
{
    setAngles(0.5f, -0.25f, 1.0f);
    tnPosture* sit = tnPosture::create(figure, "sit");
    std::string text = sit->saveToBuffer();
    std::vector<std::string> got = textLines(text);
    ASSERT_EQ(8u, got.size()) << text;
    EXPECT_EQ("posture sit {", got[0]);
    EXPECT_EQ("    user_defined = 1;", got[1]);
    EXPECT_EQ(0u, got[2].find("    joint shoulder->displacement = ("));
    EXPECT_EQ(0u, got[3].find("    joint elbow->displacement = ("));
    EXPECT_EQ("    root = torso.base;", got[4]);
    EXPECT_EQ(0u, got[5].find("    location = "));
    EXPECT_EQ("", got[6]);
    EXPECT_EQ("};", got[7]);
    EXPECT_EQ(nullptr, sit->getFile());

    setAngles(0, 0, 0);
    EXPECT_EQ(1, sit->apply());
    expectAngles({0.5f, -0.25f, 1.0f}, angles());
    EXPECT_TRUE(errors().empty()) << errors().front();
}

TEST_F(PostureTest, PostureFileHasItsHeaderAndReadsBack)
{
    setAngles(0.1f, 0.2f, 0.3f);
    tnPosture* sit = tnPosture::create(figure, "sit");
    std::string path = scratch.path() + "/sit.pos";
    ASSERT_EQ(1, sit->save(path.c_str()));
    std::vector<std::string> got = textLines(scratch.read("sit.pos"));
    ASSERT_GE(got.size(), 6u);
    EXPECT_EQ("/*", got[0]);
    EXPECT_EQ(" * Posture file \"" + path + "\"", got[1]);
    EXPECT_EQ(0u, got[2].find(" * Based on "));
    EXPECT_EQ(" */", got[3]);
    EXPECT_EQ("posture {", got[4]);
    EXPECT_STREQ(path.c_str(), sit->getFile());
    ASSERT_NE(nullptr, sit->getFoundPath());

    setAngles(0, 0, 0);
    sit->apply();
    expectAngles({0.1f, 0.2f, 0.3f}, angles());
    EXPECT_TRUE(errors().empty()) << errors().front();
}

// The cached block keeps the figure's own constraints; the file form never writes them.
TEST_F(PostureTest, OnlyTheCachedTextCarriesConstraints)
{
    addReach();
    tnPosture* sit = tnPosture::create(figure, "sit");
    std::string path = scratch.path() + "/sit.pos";
    ASSERT_EQ(1, sit->save(path.c_str()));
    EXPECT_EQ(std::string::npos, scratch.read("sit.pos").find("constraint"));
    EXPECT_NE(std::string::npos, std::string(sit->saveToBuffer()).find("constraint reach"));
}

TEST_F(PostureTest, SaveToAnUnwritablePathFails)
{
    tnPosture* sit = tnPosture::create(figure, "sit");
    EXPECT_EQ(0, sit->save((scratch.path() + "/no/such/dir/sit.pos").c_str()));
    EXPECT_EQ(nullptr, sit->getFile());
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(0u, errors().back().find("Can't save posture to file: "));
}

TEST_F(PostureTest, CacheInBufferReadsTheWholeFile)
{
    tnPosture* bare = tnPosture::create(figure, "bare");
    EXPECT_EQ(nullptr, bare->cacheInBuffer());

    setAngles(0.7f, 0, -0.2f);
    tnPosture* sit = tnPosture::create(figure, "sit");
    std::string path = scratch.path() + "/sit.pos";
    ASSERT_EQ(1, sit->save(path.c_str()));
    std::string file = scratch.read("sit.pos");
    testing::internal::CaptureStdout();
    const char* cached = sit->cacheInBuffer();
    std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_NE(nullptr, cached);
    EXPECT_EQ(file, cached);
    EXPECT_EQ("cache read " + std::to_string(file.size()) + " bytes\n", printed);
    EXPECT_EQ(nullptr, sit->getFile());

    // From now on the text is applied: the file may go.
    std::remove(path.c_str());
    setAngles(0, 0, 0);
    sit->apply();
    expectAngles({0.7f, 0, -0.2f}, angles());
}

TEST_F(PostureTest, ReferencesRecordTheirFileAndApplyFromIt)
{
    setAngles(0.4f, 0, 0.4f);
    tnPosture* made = tnPosture::create(figure, "made");
    std::string path = scratch.path() + "/wave.pos";
    ASSERT_EQ(1, made->save(path.c_str()));
    setAngles(0, 0, 0);

    tnPosture* wave = tnPosture::add(figure, "wave", path.c_str());
    ASSERT_NE(nullptr, wave);
    EXPECT_STREQ(path.c_str(), wave->getFile());
    expectAngles({0, 0, 0}, angles());  // not read until applied
    EXPECT_EQ(wave, tnPosture::add(figure, "wave", "elsewhere.pos"));
    EXPECT_EQ(1, figure->pose("wave"));
    expectAngles({0.4f, 0, 0.4f}, angles());

    tnPosture* lost = tnPosture::add(figure, "lost", (scratch.path() + "/missing.pos").c_str());
    ASSERT_NE(nullptr, lost);
    EXPECT_EQ(nullptr, lost->getFile());
    EXPECT_EQ(0, figure->pose("nothing"));
}

// Text that would end the reference and add statements if it were pasted into description text.
TEST_F(PostureTest, HostileLabelsAndPathsAreData)
{
    std::string hostile = "\"]; include [\"x\"]";
    setAngles(0.3f, 0, 0);
    tnPosture* sit = tnPosture::create(figure, "sit");
    std::string path = scratch.file("odd\"]; include [\"x/sit.pos", "");
    ASSERT_EQ(1, sit->save(path.c_str()));
    sit->setLabel(hostile.c_str());
    ASSERT_EQ(1, sit->save(path.c_str()));
    setAngles(0, 0, 0);
    messages.clear();
    sit->apply();
    EXPECT_STREQ(hostile.c_str(), sit->getLabel());
    EXPECT_EQ(1, circlistlength(env->getFigures()));
    EXPECT_EQ(1, circlistlength(figure->getPostures()));
    for (const std::string& e : errors())
        EXPECT_EQ(std::string::npos, e.find("\"x\"")) << e;

    tnPosture* odd = tnPosture::create(figure, "odd name; joint");
    std::string text = odd->saveToBuffer();
    EXPECT_EQ("posture {", textLines(text)[0]);
    odd->apply();
    EXPECT_EQ(2, circlistlength(figure->getPostures()));
}

TEST_F(PostureTest, TransitionStepsToThePostureAndFinishesOnTheNextTick)
{
    setAngles(1.0f, 0, 0.5f);
    tnPosture* sit = tnPosture::create(figure, "sit");
    sit->saveToBuffer();
    setAngles(0, 0, 0);
    addReach();

    ASSERT_EQ(1, BeginPostureTransition(figure, sit, 10));
    EXPECT_EQ(0, BeginPostureTransition(figure, sit, 3));
    EXPECT_EQ(nullptr, figure->getConstraints());  // held aside while it runs
    expectAngles({0, 0, 0}, angles());
    for (int i = 1; i <= 10; ++i) {
        tick();
        expectAngles({0.1f * i, 0, 0.05f * i}, angles());
        EXPECT_EQ(1, figure->getPostureTransition());
    }
    tick();  // the eleventh finishes
    EXPECT_EQ(0, figure->getPostureTransition());
    EXPECT_EQ(1, circlistlength(figure->getConstraints()));
    expectAngles({1.0f, 0, 0.5f}, angles());
    tick();
    expectAngles({1.0f, 0, 0.5f}, angles());
    EXPECT_EQ(1, BeginPostureTransition(figure, sit, 2));
}

TEST_F(PostureTest, AConstraintDeletedDuringATransitionIsNotGivenBack)
{
    tnPosture* sit = tnPosture::create(figure, "sit");
    sit->saveToBuffer();
    addReach();
    ASSERT_EQ(1, BeginPostureTransition(figure, sit, 2));
    EXPECT_EQ(1, DeleteConstraint(env->findConstraint("reach")));
    for (int i = 0; i < 3; ++i)
        tick();
    EXPECT_EQ(0, figure->getPostureTransition());
    EXPECT_EQ(nullptr, figure->getConstraints());
}

TEST_F(PostureTest, TransitionOfNoFramesJumpsOnTheFirstTick)
{
    setAngles(0.6f, 0.2f, 0);
    tnPosture* sit = tnPosture::create(figure, "sit");
    sit->saveToBuffer();
    setAngles(0, 0, 0);
    ASSERT_EQ(1, BeginPostureTransition(figure, sit, 0));
    expectAngles({0, 0, 0}, angles());
    tick();
    expectAngles({0.6f, 0.2f, 0}, angles());
    EXPECT_EQ(0, figure->getPostureTransition());
}

// The figure's destruction ends the transition: no tick reaches the gone figure, and the
// constraints it held aside are deleted with the figure.
TEST_F(PostureTest, DestroyingTheFigureEndsItsTransition)
{
    tnPosture* sit = tnPosture::create(figure, "sit");
    sit->saveToBuffer();
    addReach();
    ASSERT_EQ(1, BeginPostureTransition(figure, sit, 5));
    tick();
    tnFigure::destroy(figure);
    EXPECT_EQ(nullptr, env->findConstraint("reach"));
    tick();
    tick();
    EXPECT_EQ(1, doHumanBehaviors);
}

TEST_F(PostureTest, RemovingThePostureEndsItsTransition)
{
    tnPosture* sit = tnPosture::create(figure, "sit");
    sit->saveToBuffer();
    ASSERT_EQ(1, BeginPostureTransition(figure, sit, 5));
    tick();
    tnPosture::remove(sit);
    EXPECT_EQ(0, figure->getPostureTransition());
    tick();
    tick();
}

}  // namespace

// A posture holds no properties: a name that is no posture field is warned about and the posture
// is left as it was (it used to be written into the posture as if it were an object).
TEST_F(PostureTest, UnknownNamesInAPostureBlockAreWarnedAbout)
{
    read("figure man { posture sitting { d = 1; v = (1, (2, 3)); }; };");
    tnPosture* posture = tnPosture::find(figure, "sitting");
    ASSERT_NE(nullptr, posture);
    EXPECT_STREQ("man.sitting", posture->getFullName());
    const std::vector<std::string> got = warnings();
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ("'d' is no field of this block\n", got[0]);
}

// A posture block of a figure file poses the figure as it is read and keeps that pose as its text:
// posing the figure in it later gives the pose again, each posture its own.
TEST_F(PostureTest, PosturesOfAFigureFileKeepTheirPoses)
{
    const std::string file = scratch.write("arm.fig", R"(figure {
    segment upper { }
    segment lower { }
    site upper.top { }
    site upper.bottom { location = trans(0, -10, 0); }
    site lower.top { }
    joint elbow { connect upper.bottom to lower.top; type = R(x); }
    root = upper.top;
    posture bent { joint elbow->displacement = (30deg); };
    posture straight { joint elbow->displacement = (0deg); };
}
)");
    tnFigureImp* arm = tnFigureImp::readFromFile(file.c_str(), "arm");
    ASSERT_NE(nullptr, arm);
    tnJoint* joint = arm->findJoint("elbow");
    ASSERT_NE(nullptr, joint);
    const struct {
        const char* posture;
        float angle;
    } cases[] = {{"bent", 0.5235988f}, {"straight", 0.0f}, {"bent", 0.5235988f}};
    for (const auto& c : cases) {
        float moved = 1.0f;
        SetJointAngles(joint, &moved, 0);
        EXPECT_EQ(1, arm->pose(c.posture)) << c.posture;
        float angle = -1.0f;
        GetJointAngles(joint, &angle, 0);
        EXPECT_NEAR(c.angle, angle, 1e-5) << c.posture;
    }
    EXPECT_TRUE(warnings().empty()) << warnings().front();
}

// A figure made while the world has no "base" site hangs from nothing: the placement its posture
// makes destroys it with its postures. Applying the posture, posing the figure in it and beginning
// a transition toward it each stop there.
TEST_F(PostureTest, PosingStopsWhenThePlacementDestroysTheFigure)
{
    static_cast<tnNode*>(tnObject::find(env->getWorld()->getSites(), "base"))->setName("elsewhere");
    for (const std::string way : {"apply", "pose", "begin"}) {
        Chain bob(("bob_" + way).c_str(), 2);
        tnPosture* pose = tnPosture::create(bob.figure, "pose");
        ASSERT_NE(nullptr, pose->saveToBuffer());
        // The figure went with the posture: a caller trusting a success would go on with both.
        if (way == "apply")
            EXPECT_EQ(0, pose->apply());
        else if (way == "pose")
            EXPECT_EQ(0, bob.figure->pose(pose));
        else
            EXPECT_EQ(0, BeginPostureTransition(bob.figure, pose, 3));
        EXPECT_EQ(nullptr, env->findFigure(("bob_" + way).c_str())) << way;
        EXPECT_EQ(figure, env->findFigure("man"));
        EXPECT_EQ(1, doHumanBehaviors) << way;
        tick();
    }
}
