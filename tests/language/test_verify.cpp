// Scene verification and the debugging dumps.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "gList.h"
#include "SampleTexts.h"
#include "support/TamselText.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnParserState.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnTree.h"
#include "tnVerify.h"

namespace {

// What a dump function writes, read back from a temporary file.
template <typename Dump>
std::string dumped(Dump dump)
{
    FILE* file = std::tmpfile();
    dump(file);
    std::rewind(file);
    std::string text;
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

class Verify : public TamselTest {
protected:
    void SetUp() override
    {
        TamselTest::SetUp();
        ASSERT_EQ(1, env->load(armFile().c_str()));
        MkTamselTree();
        ASSERT_TRUE(errors().empty()) << errors().front();
        arm = lookupfigure("arm", 0);
        messages.clear();
    }
    tnFigureImp* arm = nullptr;
};

TEST_F(Verify, ConsistentSceneGivesNoMessage)
{
    EXPECT_EQ(1, VerifyEnvironment());
    EXPECT_TRUE(errors().empty());
}

TEST_F(Verify, OutOfDateTreeIsReportedAlone)
{
    arm->delSegment(lookupsegment("arm.lower", 0));
    env->setCleanTree(0);
    EXPECT_EQ(0, VerifyEnvironment());
    EXPECT_EQ(std::vector<std::string>{"verify: tree out of date!\n"}, errors());
}

TEST_F(Verify, EveryDisagreementIsReported)
{
    tnSegmentImp* lower = lookupsegment("arm.lower", 0);
    arm->delSegment(lower);
    EXPECT_EQ(1, VerifyEnvironment());
    EXPECT_EQ(std::vector<std::string>{"verify: segment arm.lower not in figure segment list\n"},
              errors());

    // A joint the tree has not reached yet, between two sites that do not list it.
    messages.clear();
    arm->addSegment(lower);
    tnJointImp* joint = lookupjoint("arm.elbow", 0);
    gList** joints = static_cast<tnSiteImp*>(joint->site(1))->jointsRef();
    deletecirclistdata(joints, joint, nullptr, nullptr);
    EXPECT_EQ(1, VerifyEnvironment());
    EXPECT_EQ(std::vector<std::string>{"verify: site arm.upper.elbow does not belong to joint arm.elbow\n"},
              errors());
}

TEST_F(Verify, DumpsListTheScene)
{
    void* data[1] = {nullptr};
    std::string figure = dumped([&](FILE* f) {
        data[0] = f;
        dumpfigure(arm, data);
    });
    EXPECT_EQ("figure arm:\n"
              "  segments: arm.upper arm.lower \n"
              "  sites: arm.upper.shoulder arm.upper.elbow arm.lower.elbow arm.lower.wrist  \n"
              "  joints: arm.elbow \n"
              "  constraints: (empty)\n",
              figure);
    std::string joint = dumped([&](FILE* f) {
        data[0] = f;
        dumpjoint(lookupjoint("arm.elbow", 0), data);
    });
    EXPECT_EQ("type arm.elbow: arm.upper.elbow arm.lower.elbow\n", joint);

    std::string all = dumped([](FILE* f) { dumpenv(f); });
    size_t at = 0;
    for (const char* section : {"FIGURES:\n", "SEGMENTS:\n", "SITES:\n", "JOINTS:\n", "CONSTRAINTS:\n"}) {
        size_t next = all.find(section, at);
        ASSERT_NE(std::string::npos, next) << section << all;
        at = next;
    }
    EXPECT_NE(std::string::npos, all.find("site arm.lower.wrist:\n  joints: (empty)\n"));
}

}  // namespace
