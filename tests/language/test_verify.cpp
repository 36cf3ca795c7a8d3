// Scene verification and the debugging dumps.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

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
    // The temporary file is open for both writing and reading, so the dump and the read-back share
    // one handle.
    FILE* file = std::tmpfile();
    dump(file);
    // Going back to the start is also what lets a stream change from writing to reading; without
    // it the loop below would not see the dumped text.
    std::rewind(file);
    std::string text;
    // The character is held in an int, since EOF must stay distinct from every byte value.
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

// Starts each test from the loaded arm with its tree built and no messages pending, so whatever
// errors() holds afterwards comes from the test itself. Since the fixture is built anew for each
// test, damage done to the lists does not carry over.
class Verify : public TamselTest {
protected:
    void SetUp() override
    {
        TamselTest::SetUp();
        ASSERT_EQ(1, env->load(armFile().c_str()));
        MkTamselTree();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // half-loaded scene.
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
    // This removal would be reported if the lists were compared, as the next test shows. Here it
    // must stay silent: a tree marked out of date ends the check with result 0 and a single
    // message.
    arm->delSegment(lookupsegment("arm.lower", 0));
    env->setCleanTree(0);
    EXPECT_EQ(0, VerifyEnvironment());
    EXPECT_EQ(std::vector<std::string>{"verify: tree out of date!\n"}, errors());
}

TEST_F(Verify, EveryDisagreementIsReported)
{
    tnSegmentImp* lower = lookupsegment("arm.lower", 0);
    arm->delSegment(lower);
    // The result is 1 although a message was given: it tells that the comparison ran, not that the
    // scene agreed. Callers have to look at the messages for that.
    EXPECT_EQ(1, VerifyEnvironment());
    EXPECT_EQ(std::vector<std::string>{"verify: segment arm.lower not in figure segment list\n"},
              errors());

    // A joint the tree has not reached yet, between two sites that do not list it.
    messages.clear();
    // Putting the segment back leaves the joint as the one disagreement in the second half.
    arm->addSegment(lower);
    tnJointImp* joint = lookupjoint("arm.elbow", 0);
    // The address of the site's list pointer is needed, because removing a node from a circular
    // list can change which node the site holds.
    gList** joints = static_cast<tnSiteImp*>(joint->site(1))->jointsRef();
    deletecirclistdata(joints, joint, nullptr, nullptr);
    EXPECT_EQ(1, VerifyEnvironment());
    EXPECT_EQ(std::vector<std::string>{"verify: site arm.upper.elbow does not belong to joint arm.elbow\n"},
              errors());
}

// The arm of the sample file and a one-segment hand beside it, each fault made by hand in the lists
// that tie them together.
struct Scene {
    tnFigureImp* arm;
    tnFigureImp* hand;
    tnSegmentImp* upper;
    tnSegmentImp* lower;
    tnSiteImp* upperElbow;
    tnSiteImp* wrist;
    tnJointImp* elbow;
};

// One row of the table: a single change to a sound scene and the exact messages it must give. The
// comparison covers order and repeats, so SegmentWithoutFigure needs its last message three times
// among its six.
struct Fault {
    // Becomes part of the test's name, so it must be unique in the table and made of letters and
    // digits.
    const char* name;
    std::function<void(Scene&)> make;
    std::vector<std::string> reported;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Fault.
// Without it a failing case would be shown as raw bytes.
void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

void dropJointOf(tnSiteImp* site, tnJointImp* joint)
{
    // Only the site's side of the link is cut. The joint still names the site, and that one-sided
    // link is what the check has to notice.
    deletecirclistdata(site->jointsRef(), joint, nullptr, nullptr);
}

// Every message the checks can give (an object is never missing from the scene list it was taken
// from), alone and together, in the order they are reported.
const Fault FAULTS[] = {
    {"SegmentListedByAnotherFigure", [](Scene& s) { s.hand->addSegment(s.upper); },
     {"verify: segment arm.upper does not belong to figure hand\n"}},
    {"SiteListedByAnotherFigure", [](Scene& s) { s.hand->addSite(s.wrist); },
     {"verify: site arm.lower.wrist does not belong to figure hand\n"}},
    {"JointListedByAnotherFigure", [](Scene& s) { s.hand->addJoint(s.elbow); },
     {"verify: joint arm.elbow does not belong to figure hand\n"}},
    {"SegmentMissingFromItsFigure", [](Scene& s) { s.arm->delSegment(s.lower); },
     {"verify: segment arm.lower not in figure segment list\n"}},
    {"SegmentWithoutFigure", [](Scene& s) { s.lower->setFigureImp(nullptr); },
     {"verify: segment arm.lower does not belong to figure arm\n",
      "verify: site arm.lower.elbow does not belong to figure arm\n",
      "verify: site arm.lower.wrist does not belong to figure arm\n",
      "verify: non-world segment arm.lower does not have figure\n",
      "verify: non-world segment arm.lower does not have figure\n",
      "verify: non-world segment arm.lower does not have figure\n"}},
    {"SiteListedByAnotherSegment", [](Scene& s) { s.upper->addSite(s.wrist); },
     {"verify: site arm.lower.wrist does not belong to segment arm.upper\n"}},
    {"SiteMissingFromItsSegment", [](Scene& s) { s.lower->delSite(s.wrist); },
     {"verify: site arm.lower.wrist not in figure site list\n"}},
    {"SiteMissingFromItsFigure", [](Scene& s) { s.arm->delSite(s.wrist); },
     {"verify: site arm.lower.wrist not in figure site list\n"}},
    {"SiteListsAJointElsewhere", [](Scene& s) { gList::append(s.wrist->jointsRef(), s.elbow); },
     {"verify: site arm.lower.wrist does not belong to joint arm.elbow\n"}},
    {"JointMissingFromItsSite", [](Scene& s) { dropJointOf(s.upperElbow, s.elbow); },
     {"verify: site arm.upper.elbow does not belong to joint arm.elbow\n"}},
    {"JointWithoutRoot", [](Scene& s) { s.elbow->setRootSite(nullptr); },
     {"verify: joint arm.elbow is not fully connected\n"}},
    {"UnnamedJointWithoutRoot",
     [](Scene& s) {
         // With the full name taken away as well, the message has to fall back to "unnamed joint"
         // instead of printing a missing name.
         s.elbow->setRootSite(nullptr);
         s.elbow->setFullName(nullptr, nullptr);
     },
     {"verify: unnamed joint is not fully connected\n"}},
    {"JointMissingFromItsFigure", [](Scene& s) { s.arm->delJoint(s.elbow); },
     {"verify: joint arm.elbow not in figure joint list\n"}},
    {"JointWithoutFigure", [](Scene& s) { s.elbow->setFigure(nullptr); },
     {"verify: joint arm.elbow does not belong to figure arm\n",
      "verify: joint arm.elbow does not have figure\n"}},
    {"ManyFaultsInScanOrder",
     [](Scene& s) {
         // The changes are made in another order than they are reported: the joint dropped from
         // its site comes second here, but its message comes last. Five changes give six messages,
         // because a joint without a figure is noticed once from the arm's list and once from the
         // joint itself.
         s.elbow->setFigure(nullptr);
         dropJointOf(s.upperElbow, s.elbow);
         s.upper->addSite(s.wrist);
         s.hand->addJoint(s.elbow);
         s.arm->delSegment(s.lower);
     },
     {"verify: joint arm.elbow does not belong to figure arm\n",
      "verify: joint arm.elbow does not belong to figure hand\n",
      "verify: site arm.lower.wrist does not belong to segment arm.upper\n",
      "verify: segment arm.lower not in figure segment list\n",
      "verify: joint arm.elbow does not have figure\n",
      "verify: site arm.upper.elbow does not belong to joint arm.elbow\n"}},
};

// Joins the arm fixture with the table, so each row gets a newly loaded scene to damage.
class VerifyFault : public Verify, public ::testing::WithParamInterface<Fault> {};

TEST_P(VerifyFault, IsReportedAsBefore)
{
    ASSERT_NE(nullptr, read("figure hand { segment palm { } site palm.p { } }"));
    // The tree is built again after the hand is read and before anything is damaged, so the check
    // goes on to compare the lists and does not stop at an out-of-date tree.
    MkTamselTree();
    ASSERT_TRUE(errors().empty()) << errors().front();
    Scene scene{arm,
                lookupfigure("hand", 0),
                lookupsegment("arm.upper", 0),
                lookupsegment("arm.lower", 0),
                lookupsite("arm.upper.elbow", 0),
                lookupsite("arm.lower.wrist", 0),
                lookupjoint("arm.elbow", 0)};
    ASSERT_NE(nullptr, scene.hand);
    // Nothing may rebuild the tree or the lists between this change and the check, or the expected
    // messages would no longer describe the scene.
    GetParam().make(scene);
    EXPECT_EQ(1, VerifyEnvironment());
    EXPECT_EQ(GetParam().reported, errors());
}

INSTANTIATE_TEST_SUITE_P(EveryMessage, VerifyFault, ::testing::ValuesIn(FAULTS),
                         [](const ::testing::TestParamInfo<Fault>& info) { return info.param.name; });

TEST_F(Verify, DumpsListTheScene)
{
    // The dump functions for a single object take their arguments as an array of pointers, with
    // the stream in slot 0. It is filled inside the lambda because the file exists only once
    // dumped() has opened it.
    void* data[1] = {nullptr};
    std::string figure = dumped([&](FILE* f) {
        data[0] = f;
        dumpfigure(arm, data);
    });
    // Blanks at the line ends count in this comparison: the sites line ends in two, the segments
    // and joints lines in one, and the empty constraints line in none.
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
        // Each search starts at the heading found before it, so the loop checks the order of the
        // sections and not just their presence.
        size_t next = all.find(section, at);
        ASSERT_NE(std::string::npos, next) << section << all;
        at = next;
    }
    // A site without joints still gets its joints line, marked as empty.
    EXPECT_NE(std::string::npos, all.find("site arm.lower.wrist:\n  joints: (empty)\n"));
}

}  // namespace
