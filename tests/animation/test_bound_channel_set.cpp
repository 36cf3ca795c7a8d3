// Bound channel sets: binding prototypes to figures, playing and recording through the bindings,
// the "boundchannelset" text, and what a bound set does when its set or figures go.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ChannelTake.h"
#include "support/ScratchDir.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"

namespace {

class BoundSetTest : public ChannelTakeTest {
protected:
    // A bound set "play" of the set with the chain's figure bound to prototype "arm".
    static tnBoundChannelSet* playArm(Chain& chain, tnChannelSet* set)
    {
        tnBoundChannelSet* bound = tnBoundChannelSet::create("play", set);
        EXPECT_EQ(tnBoundChannelSet::BIND_OK, bound->bindToPrototype("arm", chain.figure));
        return bound;
    }
};

}  // namespace

// Every channel of the prototype is bound to the object of its name; a figure lacking one joint
// keeps the bindings that found theirs, an unknown prototype binds nothing, and a second binding
// of the same figure lists it once.
TEST_F(BoundSetTest, BindToPrototypeResults)
{
    Chain a("a", 3), b("b", 2), c("c", 3);
    tnBoundChannelSet* bound = tnBoundChannelSet::create("play", take("arm", "arm", 4, 30, 2, 0.1f));
    EXPECT_EQ(1, bound->numBindings());  // the realtime channel, bound without figure

    struct Case {
        const char* prototype;
        tnFigure* figure;
        tnBoundChannelSet::BindRC rc;
        int bindings;  // after the call
        size_t figures;
    };
    const Case cases[] = {
        {"arm", a.figure, tnBoundChannelSet::BIND_OK, 4, 1},
        {"arm", b.figure, tnBoundChannelSet::BIND_PARTIAL, 6, 2},  // b has no j2
        {"leg", c.figure, tnBoundChannelSet::BIND_NO_PROTOTYPE, 6, 2},
        {"arm", a.figure, tnBoundChannelSet::BIND_OK, 9, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.prototype) + " on " + k.figure->getName());
        EXPECT_EQ(k.rc, bound->bindToPrototype(k.prototype, k.figure));
        EXPECT_EQ(k.bindings, bound->numBindings());
        EXPECT_EQ(k.figures, bound->getFigures().size());
    }
    EXPECT_STREQ("arm", bound->getFigureBinding(b.figure));
    EXPECT_EQ(nullptr, bound->getFigureBinding(c.figure));
    for (int i = 1; i < bound->numBindings(); i++) {
        tnChannelBinding* binding = bound->getBinding(i);
        EXPECT_EQ(1, binding->isBound());
        EXPECT_NE(nullptr, binding->getChannel()->getPrototype());
    }
    // Bind counts follow the bindings: j1 is bound in a twice and in b once.
    tnChannel* j1 = FindChannel(bound->getChannelSet()->getChannels(), "j1", nullptr);
    EXPECT_EQ(3, j1->getBindCount());
    bound->unbind();
    EXPECT_EQ(0, j1->getBindCount());
    EXPECT_EQ(0, bound->isBound());
    EXPECT_EQ(nullptr, tnBoundChannelSet::find("play"));
    EXPECT_EQ(1, tnBoundChannelSet::destroy(bound, 1));
    EXPECT_EQ(nullptr, tnChannelSet::find("arm"));
}

// bind takes the prototype from the figure's file name, else from its name.
TEST_F(BoundSetTest, BindByFileNameOrName)
{
    Chain arm("arm", 3), other("other", 3);
    tnBoundChannelSet* bound = tnBoundChannelSet::create("play", take("t", "arm", 4, 30, 2));
    gList* figures = listOf({arm.figure});
    EXPECT_EQ(1, bound->bind(figures));
    other.figure->setFileName("arm");
    gList* both = listOf({other.figure, arm.figure});
    EXPECT_EQ(1, bound->bind(both));
    EXPECT_EQ(2u, bound->getFigures().size());
    gList* none = listOf({Chain("x", 2).figure});
    EXPECT_EQ(0, bound->bind(none));
    for (gList* list : {figures, both, none})
        killcirclist(&list, nullptr);
}

// One channel drives every bound figure in turn, with the fraction towards the next frame; grab
// records through the bindings; resize only grows.
TEST_F(BoundSetTest, StuffGrabAndResizeGoThroughTheBindings)
{
    Chain a("a", 3), b("b", 3);
    tnBoundChannelSet* bound = tnBoundChannelSet::create("play", take("t", "arm", 4, 30, 2));
    ASSERT_EQ(tnBoundChannelSet::BIND_OK, bound->bindToPrototype("arm", a.figure));
    ASSERT_EQ(tnBoundChannelSet::BIND_OK, bound->bindToPrototype("arm", b.figure));
    bound->stuff(2, 0.25f);
    for (Chain* chain : {&a, &b}) {
        EXPECT_FLOAT_EQ(jointValue(1, 2) + 0.25f * 10, angle(chain->joints[0]));
        EXPECT_FLOAT_EQ(jointValue(2, 2) + 0.25f * 20, angle(chain->joints[1]));
        EXPECT_FLOAT_EQ(2.0f, xOf(chain->figure));  // no root names: not interpolated
    }

    float turned = 0.5f;
    b.joints[0]->setAngles(&turned, 0);
    EXPECT_EQ(1, bound->grab(3));
    auto* j1 = dynamic_cast<tnJointChannel*>(
        FindChannel(bound->getChannelSet()->getChannels(), "j1", nullptr));
    EXPECT_FLOAT_EQ(0.5f, j1->getAngle(3, 0));  // b was bound last
    EXPECT_EQ(0, bound->grab(5));

    EXPECT_EQ(0, bound->resize(4));
    EXPECT_EQ(0, bound->resize(-1));
    EXPECT_EQ(1, bound->resize(9));
    EXPECT_EQ(9, bound->getSize());
    EXPECT_EQ(9, j1->getEnd());
    EXPECT_EQ(1, bound->grab(9));
}

// The bound-set block names each bound figure with the prototype it was bound by, whatever its
// channels' classes (a take of joints alone too); read back it binds the same figures again. A set
// that binds no figure writes no bindings list: an empty one does not read.
TEST_F(BoundSetTest, TextWrittenAndReadBack)
{
    Chain a("A", 3), b("B", 3), c("C", 3);
    tnChannelSet* set = take("pq", "p", 2, 30, 1);
    set->addChannel(label(new tnFigureChannel(nullptr, 0, 2, "q"), "q", "q"));
    set->addChannel(label(new tnJointChannel(nullptr, 0, 2, "j2"), "r", "j2"));
    tnBoundChannelSet* bound = tnBoundChannelSet::create("duo", set);
    bound->bindToPrototype("p", a.figure);
    bound->bindToPrototype("q", b.figure);
    bound->bindToPrototype("r", c.figure);  // a joint channel alone
    char text[1024] = "";
    const std::string expected =
        "boundchannelset duo {\n"
        "    channelset = \"pq\";\n"
        "    bindings = (\n"
        "        (figure)A, \"p\",\n"
        "        (figure)B, \"q\",\n"
        "        (figure)C, \"r\");\n"
        "}\n";
    EXPECT_EQ(static_cast<int>(expected.size()), sprintboundchannelset(text, bound, 0));
    EXPECT_EQ(expected, text);

    tnBoundChannelSet::destroy(bound, 0);
    read(expected);
    EXPECT_TRUE(errors().empty()) << errors().front();
    tnBoundChannelSet* back = tnBoundChannelSet::find("duo");
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(set, back->getChannelSet());
    EXPECT_STREQ("p", back->getFigureBinding(a.figure));
    EXPECT_STREQ("q", back->getFigureBinding(b.figure));
    EXPECT_EQ(3u, back->getFigures().size());
    char again[1024] = "";
    sprintboundchannelset(again, back, 0);
    EXPECT_EQ(expected, again);

    const std::string unbound = "boundchannelset none {\n    channelset = \"pq\";\n}\n";
    EXPECT_EQ(static_cast<int>(unbound.size()),
              sprintboundchannelset(again, tnBoundChannelSet::create("none", set), 0));
    EXPECT_EQ(unbound, again);
    tnBoundChannelSet::destroy(tnBoundChannelSet::find("none"), 0);
    read(unbound);
    EXPECT_TRUE(errors().empty()) << errors().front();

    EXPECT_EQ(0, sprintboundchannelset(again, tnBoundChannelSet::create("bare", nullptr), 0));
    EXPECT_EQ(0, sprintboundchannelset(again, nullptr, 0));
}

// Each faulty field is reported; the block loses its object (later fields ignored) where the
// field itself is wrong, and goes on past a bad pair of the bindings list.
TEST_F(BoundSetTest, ReaderErrors)
{
    Chain a("A", 3);
    take("pq", "p", 2, 30, 1);
    struct Case {
        const char* fields;
        const char* message;
        int bindings;  // of the bound set afterwards
    };
    const Case cases[] = {
        {"channelset = 3; bindings = ((figure)A, \"p\");", "boundchannelset: bad channelset\n", 0},
        {"channelset = \"none\";", "channelset none not found or loaded\n", 0},
        {"channelset = \"pq\"; figures = 3;", "boundchannelset: bad figure list\n", 0},
        {"channelset = \"pq\"; figures = (3, 4);", "invalid figure in list", 0},
        {"channelset = \"pq\"; bindings = 3;", "boundchannelset: bad binding list\n", 0},
        {"channelset = \"pq\"; bindings = ((figure)A, \"x\", (figure)A, \"p\");",
         "invalid binding (A, x) in list", 2},
        {"channelset = \"pq\"; bindings = ((figure)A, 4, (figure)A, \"p\");",
         "invalid prototype in list", 2},
        {"channelset = \"pq\"; bindings = (\"p\", (figure)A, (figure)A, \"p\");",
         "invalid figure in list", 2},
        {"channelset = \"pq\"; bindings = ((figure)A, \"p\", (figure)A);", "missing prototype in list", 2},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.fields);
        messages.clear();
        const std::string name = "b" + std::to_string(n++);
        read("boundchannelset " + name + " { " + k.fields + " }");
        ASSERT_FALSE(errors().empty());
        EXPECT_EQ(k.message, errors().front());
        tnBoundChannelSet* bound = tnBoundChannelSet::find(name.c_str());
        ASSERT_NE(nullptr, bound);
        EXPECT_EQ(k.bindings, bound->numBindings());
    }
}

// A bound set is no object with properties: a field no block knows is only reported.
TEST_F(BoundSetTest, UnknownFieldIsReportedNotStored)
{
    take("pq", "p", 2, 30, 1);
    read("boundchannelset b { channelset = \"pq\"; nofield = 3; }");
    EXPECT_EQ(std::vector<std::string>{"'nofield' is no field of this block\n"},
              messages.warnings());
    ASSERT_NE(nullptr, tnBoundChannelSet::find("b"));
}

// createEmpty records the listed figures, and the figures of listed joints, into a new set bound
// to them; the take then grows and is saved as a channel set.
TEST_F(BoundSetTest, CreateEmptyAndSave)
{
    Chain a("fa", 3), b("fb", 3);
    gList* objects = listOf({static_cast<tnObject*>(a.figure), static_cast<tnObject*>(b.joints[1])});
    tnBoundChannelSet* bound = tnBoundChannelSet::createEmpty("rec", objects);
    killcirclist(&objects, nullptr);
    tnChannelSet* set = bound->getChannelSet();
    ASSERT_NE(nullptr, set);
    EXPECT_STREQ("rec", set->getName());
    std::string made;
    for (tnChannel* channel : gList::snapshot<tnChannel>(set->getChannels()))
        made += std::string(channel->getTypeName()) + ":" +
                (channel->getPrototype() ? channel->getPrototype() : "-") + ":" +
                (channel->getObjectName() ? channel->getObjectName() : "-") + " ";
    EXPECT_EQ("figure:fa:fa joint:fa:j1 joint:fa:j2 figure:fb:fb joint:fb:j2 realtime:-:- ", made);
    EXPECT_EQ(6, bound->numBindings());
    EXPECT_EQ(0, set->getSize());

    ScratchDir dir;
    const std::string path = dir.path() + "/rec.env";
    EXPECT_EQ(0, bound->saveCS(path.c_str(), 0, 0, 1, 0, nullptr));  // size 0
    ASSERT_EQ(1, bound->resize(3));
    float turned = 0.75f;
    a.joints[0]->setAngles(&turned, 0);
    for (long k = 0; k <= 3; k++)
        bound->grab(k);
    EXPECT_EQ(0, bound->saveCS(path.c_str(), 0, 3, 0, 0, nullptr));
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_EQ(1, bound->saveCS(path.c_str(), 0, 3, 1, 15, "again"));
    const std::string text = dir.read("rec.env");
    // The realtime channel was bound first, by the set.
    EXPECT_EQ(0u, text.find("channelset again {\n    size = 3;\n    fps = 15;\n"
                            "    sharedchannel realtime {\n"))
        << text;
    EXPECT_NE(std::string::npos, text.find("    sharedchannel fa { /* figure position */\n")) << text;
    EXPECT_NE(std::string::npos, text.find("frame[3] = (0.750000);")) << text;
}

// Without a name of its own the text is named after the channel set, which reads back by that name,
// not after the bound set.
TEST_F(BoundSetTest, SavedTakeIsNamedAfterItsChannelSet)
{
    Chain a("a", 3);
    tnBoundChannelSet* bound = playArm(a, take("arm", "arm", 4, 30, 2));
    ScratchDir dir;
    const std::string path = dir.path() + "/arm.env";
    ASSERT_EQ(1, bound->saveCS(path.c_str(), 0, 4, 1, 0, nullptr));
    EXPECT_EQ(0u, dir.read("arm.env").find("channelset arm {\n    size = 4;\n    fps = 30;\n"))
        << dir.read("arm.env");
}

// A range its step does not divide ends on its last written frame: the tail the take holds
// unchanged is written and reads back.
TEST_F(BoundSetTest, ASavedRangeEndsOnAWrittenFrame)
{
    Chain a("a", 2);
    tnChannelSet* set = take("arm", "arm", 10, 30, 1);
    auto* j1 = static_cast<tnJointChannel*>(FindChannel(set->getChannels(), "j1", nullptr));
    for (long f = 0; f <= 10; f++) {
        tnJointChannel::Data value{{f < 3 ? 0.1f : 0.5f}};
        j1->put(f, &value);
    }
    tnBoundChannelSet* bound = playArm(a, set);
    ScratchDir dir;
    ASSERT_EQ(1, bound->saveCS((dir.path() + "/held.env").c_str(), 0, 10, 3, 0, "held"));
    read(dir.read("held.env"));
    EXPECT_TRUE(errors().empty()) << errors().front();
    tnChannelSet* back = tnChannelSet::find("held");
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(3, back->getSize());
    auto* held = static_cast<tnJointChannel*>(FindChannel(back->getChannels(), "j1", nullptr));
    ASSERT_NE(nullptr, held);
    const float expected[] = {0.1f, 0.5f, 0.5f, 0.5f};  // take frames 0, 3, 6 and 9
    for (long k = 0; k <= 3; k++)
        EXPECT_FLOAT_EQ(expected[k], held->getAngle(k, 0)) << "frame " << k;
}

// A range that cannot be written is refused with an error and no file, by a bound set as by a
// channel set: last before first, a step below 1, a take longer than a channel set reads back.
TEST_F(BoundSetTest, SavingARangeItCannotWriteIsRefused)
{
    Chain a("a", 2);
    tnBoundChannelSet* bound = playArm(a, take("arm", "arm", 4, 30, 1));
    ScratchDir dir;
    const std::string path = dir.path() + "/never.env";
    struct Case {
        int first, last, step;
    };
    const long longest = tnChannel::MAX_FRAMES;
    const Case cases[] = {{10, 0, 1}, {0, 10, -1}, {0, 10, 0}, {1, 0, -1},
                          {0, static_cast<int>(longest) + 1, 1}, {INT_MIN, INT_MAX, 1}};
    for (const Case& k : cases) {
        const std::string refusal = "can't save channelset frames " + std::to_string(k.first) + ".." +
                                    std::to_string(k.last) + " by " + std::to_string(k.step) + "\n";
        SCOPED_TRACE(refusal);
        messages.clear();
        EXPECT_EQ(0, bound->saveCS(path.c_str(), k.first, k.last, k.step, 0, nullptr));
        EXPECT_EQ(0, bound->getChannelSet()->saveSubset(path.c_str(), nullptr, nullptr, k.first,
                                                          k.last, k.step, 30));
        EXPECT_EQ((std::vector<std::string>{refusal, refusal}), errors());
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // The longest take that reads back is written, and the widest range at a step that fits it.
    ASSERT_EQ(1, bound->saveCS(path.c_str(), 0, static_cast<int>(longest), 1 << 14, 0, nullptr));
    EXPECT_NE(std::string::npos, dir.read("never.env").find("    size = 16;\n"));
    ASSERT_EQ(1, bound->saveCS(path.c_str(), INT_MIN, INT_MAX, 1 << 24, 0, nullptr));
    EXPECT_NE(std::string::npos, dir.read("never.env").find("    size = 255;\n"));
}

// A set destroyed before its bound sets leaves them without set; a set whose channels are replaced
// (as a re-read does) renews their bindings on its new channels; a figure that goes takes its
// bindings along.
TEST_F(BoundSetTest, FollowsItsSetAndFigures)
{
    Chain a("A", 3);
    auto* b = new Chain("B", 3);
    tnChannelSet* set = take("arm", "arm", 2, 30, 1);
    tnBoundChannelSet* bound = tnBoundChannelSet::create("play", set);
    bound->bindToPrototype("arm", a.figure);
    bound->bindToPrototype("arm", b->figure);
    EXPECT_EQ(4, bound->numBindings());

    set->notify(tnObserver::UP_CHANGE);
    set->clearChannels();
    tnJointChannel* j1 = new tnJointChannel(nullptr, 0, 2, "j1");
    tnJointChannel::Data five{{5}};
    j1->put(2, &five);
    set->addChannel(label(j1, "arm", "j1"));
    ASSERT_EQ(2, bound->numBindings());
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(j1, bound->getBinding(i)->getChannel());
    bound->stuff(2, 0);
    EXPECT_FLOAT_EQ(5, angle(a.joints[0]));

    DeleteFigure(b->figure);
    delete b;
    EXPECT_EQ(1, bound->numBindings());
    EXPECT_EQ(1u, bound->getFigures().size());
    bound->stuff(1, 0);

    tnChannelSet::destroy(set);
    EXPECT_EQ(nullptr, bound->getChannelSet());
    EXPECT_EQ(0, bound->numBindings());
    bound->stuff(1, 0);
    EXPECT_EQ(0, bound->grab(0));
    EXPECT_EQ(1, tnBoundChannelSet::destroy(bound, 1));
}

// A joint deleted while its figure stays is no longer played or recorded through its binding;
// the figure's other joints still are.
TEST_F(BoundSetTest, AJointDeletedFromItsFigureIsLeftAlone)
{
    Chain a("A", 3);
    tnBoundChannelSet* bound = tnBoundChannelSet::create("play", take("arm", "arm", 4, 30, 2));
    ASSERT_EQ(tnBoundChannelSet::BIND_OK, bound->bindToPrototype("arm", a.figure));
    tnChannel* j1 = FindChannel(bound->getChannelSet()->getChannels(), "j1", nullptr);
    tnChannelBinding* gone = nullptr;
    for (int i = 0; i < bound->numBindings(); i++)
        if (bound->getBinding(i)->getChannel() == j1)
            gone = bound->getBinding(i);
    ASSERT_NE(nullptr, gone);
    ASSERT_EQ(1, gone->isBound());
    deletejoint(a.joints[0]);
    EXPECT_EQ(0, gone->isBound());
    bound->stuff(2, 0);
    EXPECT_FLOAT_EQ(jointValue(2, 2), angle(a.joints[1]));
    EXPECT_EQ(1, bound->grab(3));
    EXPECT_EQ(1, tnBoundChannelSet::destroy(bound, 1));
}

// The reader replaces a set's channels when it meets the set again: the bound set plays the new
// take through bindings made afresh.
TEST_F(BoundSetTest, ReadingTheSetAgainRenewsItsBindings)
{
    Chain a("A", 3);
    const std::string text =
        "channelset arm { size = 2; fps = 30;\n"
        "  sharedchannel j1 { type = \"joint\"; protofiletype = \"arm\"; object = \"j1\";\n"
        "    frame[0] = (1); frame[2] = (3); } }\n";
    read(text);
    tnChannelSet* set = tnChannelSet::find("arm");
    ASSERT_NE(nullptr, set);
    tnBoundChannelSet* bound = tnBoundChannelSet::create("play", set);
    ASSERT_EQ(tnBoundChannelSet::BIND_OK, bound->bindToPrototype("arm", a.figure));
    bound->stuff(1, 0);
    EXPECT_FLOAT_EQ(1, angle(a.joints[0]));

    std::string changed = text;
    changed.replace(changed.find("(3)"), 3, "(5)");
    read(changed);
    EXPECT_TRUE(errors().empty()) << errors().front();
    ASSERT_EQ(set, tnChannelSet::find("arm"));
    ASSERT_EQ(1, bound->numBindings());
    EXPECT_TRUE(set->hasChannel(bound->getBinding(0)->getChannel()));
    bound->stuff(2, 0);
    EXPECT_FLOAT_EQ(5, angle(a.joints[0]));
}

// A figure made while the world has no "base" site hangs from nothing: playing its figure channel
// places it, which destroys it, and its bindings go while the set is playing them. The set plays
// the bindings left, those of a figure bound after it too, and plays and records on afterwards.
TEST_F(BoundSetTest, PlayingOnPastAFigureItsPlacementDestroys)
{
    static_cast<tnNode*>(tnObject::find(env->getWorld()->getSites(), "base"))->setName("elsewhere");
    struct Case {
        const char* second;  // the prototype the second figure is bound by; null: none
        bool secondStays;    // a take of joints alone places nothing
    };
    const Case cases[] = {{nullptr, false}, {"arm", false}, {"hand", true}};
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.second ? k.second : "one figure");
        const std::string first = "a" + std::to_string(n), second = "b" + std::to_string(n++);
        Chain a(first.c_str(), 3), b(second.c_str(), 3);
        tnChannelSet* set = take("arm", "arm", 4, 30, 2, 0.1f);
        for (int i = 1; i <= 2; i++) {
            const std::string joint = "j" + std::to_string(i);
            auto* channel = new tnJointChannel(nullptr, 0, 4, joint.c_str());
            for (long f = 0; f <= 4; f++) {
                tnJointChannel::Data value{{-jointValue(i, f)}};
                channel->put(f, &value);
            }
            set->addChannel(label(channel, "hand", joint.c_str()));
        }
        tnBoundChannelSet* bound = playArm(a, set);
        if (k.second) {
            ASSERT_EQ(tnBoundChannelSet::BIND_OK, bound->bindToPrototype(k.second, b.figure));
        }
        bound->stuff(2, 0);
        EXPECT_EQ(nullptr, env->findFigure(first.c_str()));
        EXPECT_EQ(k.second && !k.secondStays, env->findFigure(second.c_str()) == nullptr);
        EXPECT_EQ(k.secondStays ? 3 : 1, bound->numBindings());  // the realtime channel stays
        EXPECT_EQ(k.secondStays ? 1u : 0u, bound->getFigures().size());
        for (int i = 1; k.secondStays && i <= 2; i++)
            EXPECT_FLOAT_EQ(-jointValue(i, 2), angle(b.joints[static_cast<size_t>(i - 1)]));
        bound->stuff(3, 0.5f);
        EXPECT_EQ(1, bound->grab(4));
        EXPECT_EQ(1, tnBoundChannelSet::destroy(bound, 1));
    }
}
