// Materials and parts that go or change while something refers to them: the holders let go, and
// what the scene writes afterwards reads back.
#include <gtest/gtest.h>

#include <string>

#include "support/MaterialScene.h"
#include "support/ScratchDir.h"
#include "support/TamselText.h"
#include <functional>
#include <vector>

#include "tnFileWriters.h"
#include "tnFigureFunctions.h"
#include "tnGroupJoints.h"
#include "tnFigureImp.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnPropertyList.h"
#include "tnSiteImp.h"
#include "tnMaterialImp.h"
#include "tnNames.h"
#include "tnPsurf.h"
#include "tnScene.h"
#include "tnSegmentImp.h"

namespace {

class PartLifetimes : public TamselTest {
protected:
    tnFigureImp* loadArm()
    {
        std::string path = std::string(TARN_TEST_DATA) + "/blocks/arm.env";
        EXPECT_EQ(1, env->load(path.c_str()));
        messages.clear();  // the surface has more attributes than the file gives
        return static_cast<tnFigureImp*>(env->findFigure("arm"));
    }
    std::string writeScene(const std::string& name)
    {
        std::string path = scratch.path() + "/" + name;
        EXPECT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
        return scratch.read(name);
    }
    // Written, cleared, read back and written again: the two texts from the first segment on
    // (the order of a figure's material blocks is not kept by a read).
    std::pair<std::string, std::string> roundTrip()
    {
        std::string first = writeScene("first.env");
        env->clear();
        EXPECT_EQ(1, env->load((scratch.path() + "/first.env").c_str())) << first;
        std::string second = writeScene("second.env");
        return {first.substr(first.find("    segment ")), second.substr(second.find("    segment "))};
    }
    ScratchDir scratch;
};

// A segment's material that is destroyed leaves its array and its surface's: the segment takes its
// figure's default for that index, with a warning, and the scene still writes and reads back.
TEST_F(PartLifetimes, DestroyedMaterialLeavesTheSegmentsThatUsedIt)
{
    tnFigureImp* arm = loadArm();
    ASSERT_NE(nullptr, arm);
    auto* upper = static_cast<tnSegmentImp*>(arm->findSegment("upper"));
    tnMaterial* red = tnMaterialImp::find("red", env);
    ASSERT_NE(nullptr, red);
    ASSERT_EQ(red, upper->getMaterials()[0]);
    // A second segment with the material all over, and no surface.
    tnSegmentImp* extra = segmentUsing(arm, "extra", red);

    ASSERT_EQ(1, tnMaterial::destroy(env, red));
    EXPECT_EQ(nullptr, tnMaterialImp::find("red", env));
    ASSERT_EQ(2u, warnings().size());
    EXPECT_NE(std::string::npos, warnings()[0].find("material scene.red goes while segment arm.upper"))
        << warnings()[0];
    for (tnSegmentImp* segment : {upper, extra}) {
        tnMaterial* now = segment->getMaterials()[0];
        EXPECT_EQ(arm->getMaterialPool().at(0), now);
        EXPECT_TRUE(now->isOwner(arm));
    }
    EXPECT_EQ(upper->getMaterials(), upper->getPsurf()->attributes);
    for (tnMaterial* listed : *arm->getMaterialList())
        EXPECT_NE(red, listed);

    auto texts = roundTrip();
    EXPECT_EQ(std::string::npos, texts.first.find("red")) << texts.first;
    EXPECT_EQ(texts.first, texts.second);
    EXPECT_TRUE(errors().empty()) << errors().front();
}

// A figure's default material destroyed under its segments is made again in the pool; a solid
// texture or a blended texture of another material that names a destroyed one is dropped.
TEST_F(PartLifetimes, DestroyedMaterialLeavesPoolsAndTextures)
{
    tnFigureImp* arm = loadArm();
    ASSERT_NE(nullptr, arm);
    auto* upper = static_cast<tnSegmentImp*>(arm->findSegment("upper"));
    arm->updateMaterials(1);
    tnMaterialImp* pooled = arm->getMaterialPool().at(0);
    upper->setMaterial(pooled);
    ASSERT_EQ(1, tnMaterial::destroy(arm, pooled));
    ASSERT_EQ(1u, warnings().size());
    tnMaterialImp* renewed = arm->getMaterialPool().at(0);
    ASSERT_NE(nullptr, renewed);
    EXPECT_EQ(renewed, upper->getMaterials()[0]);

    tnMaterialImp* a = tnMaterialImp::create("stone", nullptr);
    tnMaterialImp* b = tnMaterialImp::create("sand", nullptr);
    tnMaterialImp* mixed = tnMaterialImp::create("mixed", nullptr);
    tnMaterialImp* blended = tnMaterialImp::create("blended", nullptr);
    mixed->stexture = new tnSolidTexture;
    mixed->stexture->first = a;
    mixed->stexture->second = b;
    auto* texture = new tnTexture;
    texture->kind = 'a';
    texture->sub[0] = new tnSubTexture;
    texture->sub[0]->type = tnSubTexture::MATERIAL;
    texture->sub[0]->ref = b;
    blended->createTexture(texture);
    upper->setMaterial(mixed);
    segmentUsing(arm, "extra", blended);

    ASSERT_EQ(1, tnMaterial::destroy(env, b));
    EXPECT_EQ(nullptr, mixed->stexture);
    EXPECT_EQ(nullptr, blended->getTextures());
    EXPECT_EQ(3u, warnings().size());
    std::string text = writeScene("scene.env");
    EXPECT_EQ(std::string::npos, text.find("sand")) << text;
    env->clear();
    EXPECT_EQ(1, env->load((scratch.path() + "/scene.env").c_str())) << text;
    EXPECT_TRUE(errors().empty()) << errors().front();
}

// A figure written to its own file and changed afterwards is written inline, so that the next
// environment keeps the change; one only posed is still written as a reference to its file.
TEST_F(PartLifetimes, ChangedPartsMarkTheFigureWrittenToItsFile)
{
    struct Change {
        const char* what;
        std::function<void(tnFigureImp*)> apply;
        const char* written;  // text the environment holds after the change
    };
    auto joint = [](tnFigureImp* f) { return static_cast<tnJointImp*>(f->findJoint("elbow")); };
    const std::vector<Change> changes = {
        {"joint limits",
         [&](tnFigureImp* f) {
             float lower[3] = {-0.5f, -0.5f, -0.5f};
             SetJointLimits(joint(f), lower, nullptr);
         },
         "llimit = (-28.6479deg"},
        {"joint rest", [&](tnFigureImp* f) {
             float rest[3] = {0.25f, 0, 0};
             SetJointRest(joint(f), rest);
         }, "joint elbow {"},
        {"segment renamed", [](tnFigureImp* f) { f->findSegment("lower")->setName("forearm"); },
         "segment forearm {"},
        {"site renamed", [](tnFigureImp* f) { f->findSite("arm.lower.wrist")->setName("hand"); },
         "site hand {"},
        {"joint renamed", [&](tnFigureImp* f) { joint(f)->setName("bend"); }, "joint bend {"},
        {"new site", [](tnFigureImp* f) { tnSite::create("tip", f->findSegment("lower")); },
         "site tip->location"},
        {"new segment",
         [](tnFigureImp* f) {
             tnSite::create("base", tnSegment::createInMemory(f, "extra"));
         },
         "segment extra {"},
        {"site moved",
         [](tnFigureImp* f) {
             gMatrix m;
             m.setTranslation(gVector(0, 0, 7));
             f->findSite("arm.upper.elbow")->setLocation(&m);
         },
         "site elbow->location = trans(0.0000cm,0.0000cm,7.0000cm);"},
        {"segment property",
         [](tnFigureImp* f) {
             tnValue value(3.0f);
             assignproperty("grip", &value, 0, f->findSegment("upper"));
         },
         "grip = 3"},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        env->clear();
        tnFigureImp* arm = loadArm();
        ASSERT_NE(nullptr, arm);
        const std::string fig = scratch.path() + "/arm.fig";
        ASSERT_EQ(1, WriteFigureFile(arm, fig.c_str(), 1, 1, nullptr, 0));
        ASSERT_EQ(0, arm->getModified());
        // Posing is written apart from the figure file.
        float angles[3] = {0.1f, 0.2f, 0.3f};
        SetJointAngles(joint(arm), angles, 0);
        EXPECT_EQ(0, arm->getModified());

        change.apply(arm);
        EXPECT_EQ(1, arm->getModified());
        std::string text = writeScene("scene.env");
        EXPECT_NE(std::string::npos, text.find(change.written)) << text;
        env->clear();
        EXPECT_EQ(1, env->load((scratch.path() + "/scene.env").c_str())) << text;
        EXPECT_NE(std::string::npos, writeScene("again.env").find(change.written));
    }
    EXPECT_TRUE(errors().empty()) << errors().front();
}

// Limits set past a joint's values leave the values as they are (the solver brings them in); the
// writer writes them inside the limits, where reading the joint back puts them, so the scene
// reads back as written: one DOF or two, one side of the limits or the other.
TEST_F(PartLifetimes, LimitsSetPastTheValuesLeaveThemAndTheSceneReadsBack)
{
    const struct {
        const char* type;
        std::vector<float> values, lower, upper;  // an empty side is left as it is
    } cases[] = {
        {"R(z) * R(y)", {0.2f, -0.1f}, {0.0f, 0.0f}, {-579.0f, 10360.0f}},
        {"R(z) * R(y)", {0.2f, -0.1f}, {-572.0f, 232.0f}, {}},
        {"R(z)", {1.0f}, {}, {0.5f}},
        {"R(z)", {-1.0f}, {-0.5f}, {0.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        env->clear();
        read(std::string("figure bob { segment s { } segment t { } site s.a { } site t.b { } ") +
             "joint j { connect s.a to t.b; type = " + c.type + "; } root = bob.s.a; }");
        auto* j = static_cast<tnJointImp*>(env->findJoint("bob.j"));
        ASSERT_NE(nullptr, j);
        std::vector<float> values = c.values;
        SetJointAngles(j, values.data(), 0);
        SetJointLimits(j, c.lower.empty() ? nullptr : c.lower.data(),
                       c.upper.empty() ? nullptr : c.upper.data());
        j->getAngles(values.data(), 0);
        EXPECT_EQ(c.values, values);
        auto texts = roundTrip();
        EXPECT_EQ(texts.first, texts.second);
    }
    EXPECT_TRUE(errors().empty()) << errors().front();
}

// A joint group couples joints of one figure and lets them stand outside their limits: a member
// that a split carries to another figure leaves the group and comes inside its limits, so that
// the new figure reads back as written.
TEST_F(PartLifetimes, GroupMemberSplitOffLeavesItsGroup)
{
    env->clear();
    read("figure bob { segment s { } segment t { } segment u { } site s.a { } site t.b { } "
         "site t.c { } site u.d { } joint j1 { connect s.a to t.b; type = R(z); } "
         "joint j2 { connect t.c to u.d; type = R(z) * R(y); llimit = (-10, -10); "
         "ulimit = (10, 10); } root = bob.s.a; }");
    auto* bob = static_cast<tnFigureImp*>(env->findFigure("bob"));
    auto* j1 = static_cast<tnJointImp*>(env->findJoint("bob.j1"));
    auto* j2 = static_cast<tnJointImp*>(env->findJoint("bob.j2"));
    ASSERT_TRUE(bob && j1 && j2) << (errors().empty() ? "" : errors().front());
    auto* group = new tnGroupJoints("couple", 1, bob);  // the figure owns it
    j2->setGroup(group, group->addMember(j2, nullptr, nullptr));
    float values[2] = {3.0f, -0.1f};
    SetJointAngles(j2, values, 0);  // a member takes values outside its limits
    j2->getAngles(values, 0);
    ASSERT_EQ(3.0f, values[0]);

    SplitFigureAtJoint(j1);
    EXPECT_NE(bob, j2->getFigure());
    EXPECT_EQ(nullptr, j2->getGroup());
    EXPECT_EQ(nullptr, group->getMember(0)->joint.get());
    j2->getAngles(values, 0);
    EXPECT_FLOAT_EQ(10.0f * 0.017453292f, values[0]);
    EXPECT_EQ(-0.1f, values[1]);
    auto texts = roundTrip();
    EXPECT_EQ(texts.first, texts.second);
    EXPECT_TRUE(errors().empty()) << errors().front();
}

// A deleted root site leaves its figure rooted at once where the tree builder would root it (the
// most recently added site), so the scene written before any rebuild names the root it reads with.
TEST_F(PartLifetimes, DeletedRootSiteGivesWayToTheLatestSite)
{
    env->clear();
    read("figure bob { segment s { } segment t { } site s.a { } site s.b { } site t.c { } "
         "joint j { connect s.b to t.c; type = R(z); } root = bob.s.a; }");
    auto* bob = static_cast<tnFigureImp*>(env->findFigure("bob"));
    ASSERT_NE(nullptr, bob);
    tnSite* a = bob->getRoot();
    ASSERT_NE(nullptr, a);
    // Added last, but written before the sites of t.
    tnSiteImp* latest = NewSite("latest", static_cast<tnSegmentImp*>(bob->findSegment("s")));

    ASSERT_EQ(1, DeleteSite(static_cast<tnSiteImp*>(a)));
    EXPECT_EQ(latest, bob->getRoot());
    auto texts = roundTrip();
    EXPECT_NE(std::string::npos, texts.first.find("root = s.latest;")) << texts.first;
    EXPECT_EQ(texts.first, texts.second);
    EXPECT_TRUE(errors().empty()) << errors().front();
}

}  // namespace
