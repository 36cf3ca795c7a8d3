// Channel sets: their text written and read back, names, the reader's errors, saving the recording
// channels and copying a set into them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "support/ChainFigure.h"
#include "support/ChannelScene.h"
#include "support/CountingObserver.h"
#include "support/FreshTrips.h"
#include "support/ScratchDir.h"
#include "tnBoundChannelSet.h"
#include "tnChannelSet.h"
#include "tnConstraintFunctions.h"

namespace {

// Builds channel sets from text, from files and from the live recording, and checks them by
// reading single frames or by writing them out again. Text given to read() makes or refills a
// named set in the global set list, and FindChannelSet fetches it from there. The recording in
// tarnchannels is a separate list: the tests make their figures, then call InitChannels, then
// GrabChannels for each frame, and only then save. stuffToInternal goes the other way, from a set
// into the recording. A MessageCapture has to exist before the calls whose messages it is to hold.
class ChannelSetTest : public ChannelTest {
protected:
    // The set's text as saveSubset writes it over frames first..last.
    static std::string textOf(tnChannelSet* set, int first, int last, int step = 1, int fps = 30)
    {
        ScratchDir dir;
        const std::string path = dir.path() + "/set.env";
        // The null name writes the set under its own name, which lets kTake come back unchanged.
        // EXPECT is used because a failing ASSERT returns without a value, which a function
        // returning a string does not allow.
        EXPECT_EQ(1, set->saveSubset(path.c_str(), nullptr, nullptr, first, last, step, fps));
        return dir.read("set.env");
    }

    static tnChannel* channel(tnChannelSet* set, const char* name)
    {
        // Inside a set a joint is found by its short name, "j1", whereas the recording channels
        // are looked up as "bob.j1".
        return FindChannel(set->getChannels(), name, nullptr);
    }
};

// Laid out exactly as the writer prints it, because the first test compares the two character for
// character. Joint frames 1, 2 and 4 are missing since they repeat the frame before them. Frame 5
// repeats frame 3 as well but is there because the last frame is written in any case. A change to
// the writer's number format or indentation has to be made here too.
const char* kTake =
    "channelset take {\n"
    "    size = 5;\n"
    "    fps = 15;\n"
    "    sharedchannel realtime {\n"
    "        type = \"realtime\";\n"
    "        frame[0] = 0;\n"
    "        frame[1] = 0.5000;\n"
    "        frame[2] = 1;\n"
    "        frame[3] = 1.5000;\n"
    "        frame[4] = 2;\n"
    "        frame[5] = 2.5000;\n"
    "    }\n"
    "    sharedchannel j1 { /* joint angles */\n"
    "        type = \"joint\";\n"
    "        protofiletype = \"bob\";\n"
    "        object = \"j1\";\n"
    "        frame[0] = (0.100000,0.200000);\n"
    "        frame[3] = (0.300000,0.200000);\n"
    "        frame[5] = (0.300000,0.200000);\n"
    "    }\n"
    "}\n";

}  // namespace

TEST_F(ChannelSetTest, TheTextIsReadAndWrittenBackAsItWas)
{
    tnValue* result = read(kTake);
    ASSERT_NE(nullptr, result);
    tnChannelSet* set = FindChannelSet("take");
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(tnValue::V_CHANNEL, result->kind);
    // The value handed back refers to the very set in the global list, not to a copy of it.
    EXPECT_EQ(set, result->ref.object);
    // The size is the number of the last frame, so a set of size 5 has six frames, 0 to 5.
    EXPECT_EQ(5, set->getSize());
    EXPECT_EQ(15, set->getFPS());
    EXPECT_EQ("realtime.realtime joint.j1", names(set->getChannels()));
    auto* joint = static_cast<tnJointChannel*>(channel(set, "j1"));
    EXPECT_EQ(5, joint->getEnd());
    EXPECT_STREQ("bob", joint->getPrototype());
    EXPECT_STREQ("j1", joint->getObjectName());
    // Frames left out because they repeat are filled from the frame before.
    const float first[] = {0.1f, 0.1f, 0.1f, 0.3f, 0.3f, 0.3f};
    for (int f = 0; f <= 5; f++) {
        EXPECT_FLOAT_EQ(first[f], joint->getAngle(f, 0)) << f;
        EXPECT_FLOAT_EQ(0.2f, joint->getAngle(f, 1)) << f;
    }
    EXPECT_FLOAT_EQ(1.5f, static_cast<tnRealtimeChannel*>(set->getRealtimeChannel())->getRealtime(3));
    // The rate is passed on from the set because textOf writes 30 by default, which would not
    // match the 15 in kTake.
    EXPECT_EQ(kTake, textOf(set, 0, 5, 1, set->getFPS()));
}

TEST_F(ChannelSetTest, FramesOutsideABlocksKeysRepeatTheNearestKeyAndFramesOutsideTheChannelAreRefused)
{
    MessageCapture capture;
    // With a size of 4 the frames run from 0 to 4, so 5 is the first number past the end and 40000
    // is far outside. Both carry the value 9, which must not turn up in any frame of b.
    read("channelset s { size = 4;\n"
         "  sharedchannel a { type = \"realtime\"; frame[0] = 7; frame[1] = 8; }\n"
         "  sharedchannel b { type = \"realtime\"; frame[3] = 5; frame[40000] = 9; frame[5] = 9; }\n"
         "}\n");
    tnChannelSet* set = FindChannelSet("s");
    ASSERT_NE(nullptr, set);
    auto* a = static_cast<tnRealtimeChannel*>(channel(set, "a"));
    auto* b = static_cast<tnRealtimeChannel*>(channel(set, "b"));
    // b's only key holds every frame, not channel a's last; a's last key holds the frames after it.
    for (int f = 0; f <= 4; f++) {
        EXPECT_FLOAT_EQ(5.0f, b->getRealtime(f)) << f;
        // Keys 0 and 1 hold 7 and 8, so channel a reads 7, 8, 8, 8, 8.
        EXPECT_FLOAT_EQ(f == 0 ? 7.0f : 8.0f, a->getRealtime(f)) << f;
    }
    EXPECT_EQ((std::vector<std::string>{"channelset: frame 40000 outside 0..4 of channel b\n",
                                         "channelset: frame 5 outside 0..4 of channel b\n"}),
              capture.errors());
}

// A hand-written set of every type the reader builds, keyed at frames 0 and 2 of 0..3 (one channel
// only at 2): each frame holds its nearest key, the gap the key before it.
TEST_F(ChannelSetTest, EveryTypesFramesBetweenBeforeAndAfterItsKeysHoldTheNearestKey)
{
    Chain bob("bob", 2);
    // The conslist block below names bob.c0, so the constraint has to exist before the text is
    // read.
    ASSERT_NE(nullptr, CreateHoldConstraint(bob.out[1], "c0"));
    MessageCapture capture;
    read("channelset every { size = 3;\n"
         "  sharedchannel j { type = \"joint\"; frame[0] = (0.1, 0.2); frame[2] = (0.3, 0.4); }\n"
         "  sharedchannel g { type = \"groupjoint\"; frame[0] = (0.5, 1); frame[2] = (0.25, 2); }\n"
         "  sharedchannel s { type = \"site\"; frame[0] = trans(1, 2, 3);\n"
         "    frame[2] = xyz(10deg, 20deg, 30deg) * trans(4, 5, 6); }\n"
         "  sharedchannel f { type = \"figure\"; frame[0] = (\"seg0.in\", trans(1, 0, 0));\n"
         "    frame[2] = (\"seg1.in\", xyz(0deg, 90deg, 0deg) * trans(0, 2, 0)); }\n"
         "  sharedchannel t { type = \"realtime\"; frame[0] = 0; frame[2] = 0.5; }\n"
         "  sharedchannel v { type = \"visibility\"; frame[0] = (1, 0); frame[2] = (2, 1); }\n"
         "  sharedchannel c { type = \"conslist\"; frame[0] = ();\n"
         "    frame[2] = ((\"bob.c0\", trans(1, 2, 3), 0.5)); }\n"
         "  sharedchannel late { type = \"joint\"; frame[2] = (0.7, 0.8); }\n"
         "}\n");
    tnChannelSet* set = FindChannelSet("every");
    ASSERT_NE(nullptr, set);
    // Two frames alike as the class holds them: the value's bytes, a figure frame's root by its
    // text, a constraint list by its entries.
    auto same = [](tnChannel* c, long x, long y) {
        // A figure frame holds its root as a pointer to text. Comparing the whole value byte by
        // byte would compare addresses, and two equal names may lie at different ones, so matrix
        // and name are compared apart. A null root counts as "-".
        if (c->getChannelType() == tnChannel::FIGURE) {
            auto* f = static_cast<tnFigureChannel*>(c);
            return std::memcmp(&f->getData(x)->location, &f->getData(y)->location, sizeof(gMatrix)) == 0 &&
                   std::string(f->getData(x)->root ? f->getData(x)->root : "-") ==
                       (f->getData(y)->root ? f->getData(y)->root : "-");
        }
        // A constraint list frame is a list of entries, so two frames are alike when their entries
        // agree one by one and in order, whichever list nodes hold them.
        if (c->getChannelType() == tnChannel::CONSLIST) {
            auto entries = [&](long k) {
                return gList::snapshot<ConsListChannel::Entry>(static_cast<ConsListChannel*>(c)->getEntries(k));
            };
            const auto ex = entries(x), ey = entries(y);
            // The sizes must be compared first: std::equal takes as many entries from ey as ex has
            // and would run past the end of a shorter ey.
            return ex.size() == ey.size() &&
                   std::equal(ex.begin(), ex.end(), ey.begin(), [](auto* p, auto* q) {
                       return p->constraint.get() == q->constraint.get() && p->weight == q->weight &&
                              std::memcmp(&p->goal, &q->goal, sizeof(gMatrix)) == 0;
                   });
        }
        // The remaining types hold plain values, so their bytes can be compared directly, over the
        // size the channel itself reports.
        return std::memcmp(c->get(x, nullptr), c->get(y, nullptr), c->getValueSize()) == 0;
    };
    std::vector<tnChannel*> channels = gList::snapshot<tnChannel>(set->getChannels());
    // Eight blocks were written. Without this check a block the reader dropped would simply be
    // missing from the loop and the test would still pass.
    ASSERT_EQ(8u, channels.size());
    for (tnChannel* c : channels) {
        const bool late = std::string(c->getName()) == "late";
        EXPECT_TRUE(same(c, 1, 0)) << c->getName() << ": the gap holds the key before it";
        // The other blocks have different values at keys 0 and 2, so the two frames may agree only
        // in "late", whose single key at 2 fills both. This also shows that same() can tell frames
        // apart.
        EXPECT_EQ(late, same(c, 0, 2)) << c->getName();
        EXPECT_TRUE(same(c, 3, 2)) << c->getName() << ": after the last key";
    }
    // The loop above only compares frames with each other, so a few are checked against the text
    // as well. Frame 3 has no key of its own and takes the 0.4 of key 2.
    EXPECT_FLOAT_EQ(0.4f, static_cast<tnJointChannel*>(channel(set, "j"))->getAngle(3, 1));
    EXPECT_FLOAT_EQ(0.7f, static_cast<tnJointChannel*>(channel(set, "late"))->getAngle(0, 0));
    EXPECT_STREQ("seg1.in", static_cast<tnFigureChannel*>(channel(set, "f"))->getData(3)->root);
    // Key 0 is an empty list and key 2 has one entry, so a length of 1 shows that frame 3 took the
    // later key.
    EXPECT_EQ(1, circlistlength(static_cast<ConsListChannel*>(channel(set, "c"))->getEntries(3)));
    EXPECT_EQ(std::vector<std::string>{}, capture.warnings());
    EXPECT_EQ(std::vector<std::string>{}, capture.errors());
}

// The shipped set taken twice through tarn and played at its last frame: the joint keeps its last
// key's bend and the site its last location, as they were before the copies.
TEST_F(ChannelSetTest, TheShippedSetCopiedTwicePlaysItsLastKeysToTheEnd)
{
    std::ifstream in(TARN_TEST_DATA "/motion/channelset.env");
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of a string.
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FreshTrips trips;
    ASSERT_TRUE(trips.run(source)) << trips.messages.back();
    // The two copies are compared with each other, so the shipped source need not follow the
    // writer's own layout.
    EXPECT_EQ(trips.texts[1], trips.texts[2]);
    tnChannelSet* set = LoadChannelSet(trips.scene(2).c_str());
    ASSERT_NE(nullptr, set);
    Chain bob("bob", 2);
    tnBoundChannelSet* bound = tnBoundChannelSet::create("play", set);
    // The name "bob" picks the channels whose protofiletype is "bob" and ties them to this figure.
    // The bind has to succeed before stuff can move the joint.
    ASSERT_EQ(tnBoundChannelSet::BIND_OK, bound->bindToPrototype("bob", bob.figure));
    bound->stuff(set->getSize(), 0);
    float angle = 0;
    bob.joints[0]->getAngles(&angle, 0);
    EXPECT_FLOAT_EQ(0.4f, angle);
    tnChannel* site = channel(set, "site");
    ASSERT_NE(nullptr, site);
    // Frame 0 is the reference and the loop starts at 1. This holds only while the shipped file
    // keeps the site in one place over the whole set.
    for (long k = 1; k <= set->getSize(); k++)
        EXPECT_EQ(0, std::memcmp(site->get(0, nullptr), site->get(k, nullptr), sizeof(gMatrix))) << k;
}

TEST_F(ChannelSetTest, NamesAreLegalAndUniqueAndAReReadKeepsTheSet)
{
    // The constructor enters the set in the global list and settles its name there. A name already
    // taken gets the first free counter, a keyword gets "_cs", a space becomes an underscore, and
    // a leading digit gets one put before it.
    auto* first = new tnChannelSet("take");
    auto* second = new tnChannelSet("take");
    auto* third = new tnChannelSet("take");
    auto* keyword = new tnChannelSet("figure");
    auto* odd = new tnChannelSet("2 legs");
    EXPECT_STREQ("take", first->getName());
    EXPECT_STREQ("take_0", second->getName());
    EXPECT_STREQ("take_1", third->getName());
    EXPECT_STREQ("figure_cs", keyword->getName());
    EXPECT_STREQ("_2_legs", odd->getName());
    // Five is the length of the whole global list, so the test relies on starting with no sets
    // left over.
    EXPECT_EQ(5, circlistlength(tnChannelSet::globalList));
    EXPECT_EQ(1, tnChannelSet::destroy(second));
    EXPECT_EQ(0, tnChannelSet::destroy(nullptr));
    EXPECT_EQ(nullptr, FindChannelSet("take_0"));
    // Destroying take_0 frees that name but does not renumber the others, so the third set is
    // still take_1.
    EXPECT_EQ(third, tnChannelSet::find("take_1"));

    // Reading the same set again replaces its channels in the same set and tells its observers.
    MessageCapture capture;
    // The set "take" made above is still in the list, so this read fills that set instead of
    // making take_0.
    read(kTake);
    tnChannelSet* set = FindChannelSet("take");
    ASSERT_EQ(first, set);
    // The observers are attached after the first read, so the count of 1 belongs to the second
    // read alone: one notice for the whole set, not one for each channel.
    auto* changed = new CountingObserver(set, tnObserver::UP_HIFREQ, tnObserver::UP_CHANGE);
    auto* gone = new CountingObserver(set, tnObserver::UP_GONE, tnObserver::UP_GONE);
    read(kTake);
    EXPECT_EQ(first, FindChannelSet("take"));
    EXPECT_EQ(2, circlistlength(set->getChannels()));
    EXPECT_EQ(1, changed->count);
    EXPECT_NE(std::string::npos, capture.texts('F').back().find("(over) channelset `take'"));
    tnChannelSet::destroy(set);
    EXPECT_EQ(1, gone->count);
}

// Sets made under a few names, some numbered by hand, and destroyed at random: each new set's name
// is the first free one a walk of the set list finds, and each lookup gives what that walk gives;
// channels added to and taken from a set answer as a walk of its list does.
TEST_F(ChannelSetTest, NamesLookupsAndMembershipMatchAPlainWalkOnRandomChanges)
{
    std::mt19937 random(14);
    // The names are chosen to collide with generated ones. With take_0 held, asking for take_0
    // again should give take_0_0, and the next counter, take_0_1, may already have been taken by
    // hand.
    const std::vector<std::string> wanted = {"take", "take_0", "take_2", "walk", "take_0_1", "figure"};
    // Walks the list in place: a copy per lookup made this test slow under the sanitizers.
    auto walkFind = [](const std::string& name) -> tnChannelSet* {
        gList* list = tnChannelSet::globalList;
        // The iterator starts from null and gives null after the last node. The loop depends on
        // that, since the list is circular.
        for (gList* node = gList::iterator(list, nullptr); node; node = gList::iterator(list, node))
            if (name == static_cast<tnChannelSet*>(node->data)->getName())
                return static_cast<tnChannelSet*>(node->data);
        return nullptr;
    };
    // States the naming rule in its plainest form: the name itself if it is free, else the lowest
    // free counter. With take and take_1 held, "take" gives take_0.
    auto walkUnique = [&walkFind](const std::string& legal) {
        std::string name = legal;
        for (int i = 0; walkFind(name); ++i)
            name = legal + "_" + std::to_string(i);
        return name;
    };
    std::vector<tnChannelSet*> made;
    for (int step = 0; step < 3000; step++) {
        const std::string& name = wanted[random() % wanted.size()];
        // The test for an empty list comes first because the other branch takes a remainder by
        // made.size(), which must not be 0. Making a set three times in five lets the list grow to
        // roughly 600 sets over the 3000 steps, so lookups run on long lists too.
        if (made.empty() || random() % 5 < 3) {
            const std::string legal = name == "figure" ? "figure_cs" : name;
            // The expected name has to be worked out before the set is made, because the new set
            // takes that very name.
            const std::string expected = walkUnique(legal);
            made.push_back(new tnChannelSet(name.c_str()));
            ASSERT_EQ(expected, made.back()->getName()) << "step " << step;
        } else {
            const size_t at = random() % made.size();
            tnChannelSet::destroy(made[at]);
            // A destroyed set leaves the vector at once, so no later step can pick its dangling
            // pointer.
            made.erase(made.begin() + static_cast<long>(at));
        }
        // Half of the lookups add a suffix from _0 to _3, so names that no set has are asked for
        // as well, and both sides must then answer null.
        const std::string asked = random() % 2 ? name : name + "_" + std::to_string(random() % 4);
        ASSERT_EQ(walkFind(asked), tnChannelSet::find(asked.c_str())) << "step " << step;
    }

    auto* set = new tnChannelSet("members");
    std::vector<tnChannel*> channels;
    for (int i = 0; i < 8; i++)
        channels.push_back(new tnChannel(nullptr, ("c" + std::to_string(i)).c_str()));
    // Answers with an int because hasChannel and removeChannel do, so the results can be compared
    // directly.
    auto walkHas = [set](tnChannel* channel) {
        for (tnChannel* held : gList::snapshot<tnChannel>(set->getChannels()))
            if (held == channel)
                return 1;
        return 0;
    };
    for (int step = 0; step < 400; step++) {
        tnChannel* channel = channels[random() % channels.size()];
        // Taken before the change, since what addChannel and removeChannel should return depends
        // on whether the channel was listed until then.
        const int had = walkHas(channel);
        const int action = static_cast<int>(random() % 3);
        if (action == 0) {
            // addChannel refuses a channel already in the list, so it returns 1 exactly when the
            // walk did not find the channel.
            ASSERT_EQ(!had, set->addChannel(channel)) << "step " << step;
        } else if (action == 1) {
            ASSERT_EQ(had, set->removeChannel(channel)) << "step " << step;
        } else {
            set->appendChannel(channel);  // the reader's way: a channel may be listed twice
        }
        // All eight channels are asked after each step, not just the one that changed, so a change
        // that disturbs the answer for another channel shows at once.
        for (tnChannel* c : channels)
            ASSERT_EQ(walkHas(c), set->hasChannel(c)) << "step " << step;
    }
    // A channel may have been appended several times, so it is removed until removeChannel answers
    // 0. The set has to be empty before it is destroyed, because the test deletes the channels
    // itself afterwards.
    for (tnChannel* channel : channels)
        while (set->removeChannel(channel)) {
        }
    EXPECT_EQ(nullptr, set->getChannels());
    tnChannelSet::destroy(set);
    for (tnChannel* channel : channels)
        DeleteChannel(channel);
}

TEST_F(ChannelSetTest, TheReaderReportsWhatItCannotBuild)
{
    struct Case {
        const char* text;
        const char* channels;  // of set s afterwards
        std::vector<std::string> errors;
    };
    // The expected errors show some of the reader's rules: "shared" is dropped from a type name
    // before it is looked up, so sharedscale is reported as 'scale', and groupjoint and
    // group_joint mean the same type. Two count fields give one message between them.
    const Case cases[] = {
        {"sharedchannel j { type = \"sharedjoint\"; }", "joint.j", {}},
        {"sharedchannel g { type = \"groupjoint\"; } sharedchannel h { type = \"group_joint\"; }",
         "group_joint.g group_joint.h", {}},
        {"sharedchannel c { type = \"color\"; frame[0] = 1; }", "",
         {"cannot re-create channel type 'color'\n"}},
        {"sharedchannel c { type = \"sharedscale\"; }", "", {"cannot re-create channel type 'scale'\n"}},
        {"sharedchannel c { type = \"nothing\"; }", "", {"cannot re-create channel type 'nothing'\n"}},
        {"size = \"x\"; fps = 0; count = \"y\"; count = 3;", "",
         {"channelset: bad size\n", "channelset: bad fps\n", "channelset: 'count' keyword is deprecated\n"}},
        {"size = -1; size = 3000000; fps = -2;", "",
         {"channelset: bad size\n", "channelset: bad size\n", "channelset: bad fps\n"}},
    };
    for (const Case& c : cases) {
        MessageCapture capture;
        // The good size and rate stand before the text of the case. Finding 2 and 20 afterwards
        // shows that a refused value leaves the earlier one in force. Every case reads the same
        // set s again, so the channels of the case before must be gone too.
        read(std::string("channelset s { size = 2; fps = 20; ") + c.text + " }\n");
        tnChannelSet* set = FindChannelSet("s");
        ASSERT_NE(nullptr, set) << c.text;
        EXPECT_EQ(c.channels, names(set->getChannels())) << c.text;
        EXPECT_EQ(2, set->getSize()) << c.text;
        EXPECT_EQ(20, set->getFPS()) << c.text;
        EXPECT_EQ(c.errors, capture.errors()) << c.text;
    }
    MessageCapture capture;
    read("figure f { sharedchannel x { } }\nsharedchannel y { type = \"joint\"; }\n");
    const std::vector<std::string> errors = capture.errors();
    // Counts one particular message instead of comparing the list, so further errors about these
    // misplaced blocks do not matter. One block sits inside a figure and the other at the top
    // level, which makes two.
    EXPECT_EQ(2, std::count(errors.begin(), errors.end(), "invalid channel block\n"));
    // A set read again inside its own block would delete the channel being read.
    capture.clear();
    read("channelset a { size = 2; sharedchannel x { type = \"joint\";\n"
         "  channelset a { size = 1; } frame[0] = (1); } }\n");
    EXPECT_EQ(std::vector<std::string>{"channelset a is already being read\n"}, capture.errors());
    ASSERT_NE(nullptr, FindChannelSet("a"));
    EXPECT_EQ(2, FindChannelSet("a")->getSize());
    // The outer block goes on after the refused inner one: its size stays 2 and the frame field
    // that follows still reaches x.
    EXPECT_FLOAT_EQ(1, static_cast<tnJointChannel*>(channel(FindChannelSet("a"), "x"))->getAngle(0, 0));
    capture.clear();
    // An unknown field is reported as a warning, not as an error as in the cases above.
    read("channelset s { foo = 3; }\n");
    EXPECT_EQ(std::vector<std::string>{"'foo' is no field of this block\n"}, capture.warnings());
}

TEST_F(ChannelSetTest, ListsAndPrototypes)
{
    read("channelset s { size = 1;\n"
         "  sharedchannel x { type = \"joint\"; protofiletype = \"a\"; }\n"
         "  sharedchannel y { type = \"joint\"; protofiletype = \"b\"; }\n"
         "  sharedchannel z { type = \"joint\"; protofiletype = \"a\"; }\n"
         "  sharedchannel t { type = \"realtime\"; }\n"
         "}\n");
    tnChannelSet* set = FindChannelSet("s");
    // Each prototype is listed once, in the order first met: a, b, with the second a dropped and
    // the realtime channel adding nothing. The caller has to free the list.
    gList* prototypes = set->getPrototypes();
    std::string texts;
    for (char* text : gList::snapshot<char>(prototypes))
        texts += text;
    EXPECT_EQ("ab", texts);
    killcirclist(&prototypes, nullptr);

    tnChannel* x = channel(set, "x");
    EXPECT_EQ(0, set->addChannel(x));
    EXPECT_EQ(1, set->removeChannel(x));
    EXPECT_EQ(0, set->hasChannel(x));
    EXPECT_EQ(0, set->removeChannel(x));
    EXPECT_EQ(1, set->addChannel(x));
    // x was taken out and put back, yet it stands first again, so addChannel does not put a
    // channel at the end as the reader does.
    EXPECT_EQ("joint.x joint.y joint.z realtime.t", names(set->getChannels()));
    // A rate of 0 is refused, and the call returns the rate still in force, 30, which the set has
    // although its text names none.
    EXPECT_EQ(30, set->setFPS(0));
    EXPECT_EQ(24, set->setFPS(24));
}

namespace {

// Two figures recorded over frames 0..3, bob's first joint turning by 0.1 a frame.
float angleOf(tnJoint* joint)
{
    float angle = 0;
    joint->getAngles(&angle, 0);
    return angle;
}

// The members are constructed before the constructor's body runs, so both figures exist when
// InitChannels makes the recording channels. Frame f holds f * 0.1 for bob's first joint, and
// after the loop the joint itself stays at 0.3.
struct Recorded {
    Chain bob{"bob", 3};
    Chain ann{"ann", 2};
    Recorded()
    {
        InitChannels(&tarnchannels, 3);
        for (int f = 0; f <= 3; f++) {
            float angle = 0.1f * static_cast<float>(f);
            bob.joints[0]->setAngles(&angle, 0);
            GrabChannels(tarnchannels, f, 1);
        }
    }
};

}  // namespace

TEST_F(ChannelSetTest, SavingWithAFigureListWritesOnlyItsChannelsAndTheRealTime)
{
    ScratchDir dir;
    const std::string path = dir.path() + "/bob.env";
    // There are no recording channels yet, so nothing can be saved. The check must stay ahead of
    // Recorded, which makes them.
    EXPECT_EQ(0, tnChannelSet::saveInternal(path.c_str(), nullptr));
    Recorded scene;
    Chain cat("cat", 1);  // made after the recording channels
    tnChannel* j2 = FindChannel(tarnchannels, "bob.j2", nullptr);
    // The channel leaves the list before it is deleted, or the save would walk over a dangling
    // pointer.
    deletecirclistdata(&tarnchannels, j2, nullptr, nullptr);
    DeleteChannel(j2);

    gList* figures = nullptr;
    appendcirclist(&figures, scene.bob.figure);
    appendcirclist(&figures, cat.figure);
    MessageCapture capture;
    // Channels that cannot be found are reported, but the rest is still written and the save
    // returns 1.
    EXPECT_EQ(1, tnChannelSet::save(path.c_str(), figures, "take", 0, 3, 1, 30));
    EXPECT_EQ((std::vector<std::string>{"Joint bob.j2: channel not found\n",
                                         "Figure cat: channel not found\n"}),
              capture.errors());
    // Saving must leave no set behind, or the load below would find the name "take" already in
    // use.
    EXPECT_EQ(nullptr, tnChannelSet::globalList);
    // Compared again after the load, which must put its channels in the new set and not in the
    // recording.
    const int channels = circlistlength(tarnchannels);

    tnChannelSet* set = LoadChannelSet(path.c_str());
    ASSERT_NE(nullptr, set);
    EXPECT_STREQ(path.c_str(), set->getPath());
    EXPECT_STREQ("take", set->getName());
    EXPECT_EQ(3, set->getSize());
    // The real time was not asked for but is written all the same. The joint bob.j1 comes back as
    // j1, with bob as its prototype.
    EXPECT_EQ("realtime.realtime figure.bob joint.j1", names(set->getChannels()));
    auto* joint = static_cast<tnJointChannel*>(channel(set, "j1"));
    auto* clock = static_cast<tnRealtimeChannel*>(set->getRealtimeChannel());
    for (int f = 0; f <= 3; f++) {
        // The tolerances follow the digits in the file: joint angles have six decimals, so they
        // are off by at most about 5e-7, while times have four and may be off by 5e-5.
        EXPECT_NEAR(0.1f * static_cast<float>(f), joint->getAngle(f, 0), 1e-6) << f;
        EXPECT_NEAR(static_cast<float>(f) / 30, clock->getRealtime(f), 1e-4) << f;
    }
    EXPECT_STREQ("bob", joint->getPrototype());
    EXPECT_STREQ("bob", channel(set, "bob")->getPrototype());
    EXPECT_EQ(channels, circlistlength(tarnchannels));

    // While the set "take" exists, the next save is named with a counter.
    EXPECT_EQ(1, tnChannelSet::save(path.c_str(), figures, "take", 0, 3, 1, 30));
    EXPECT_EQ(0u, dir.read("bob.env").find("channelset take_0 {\n"));
    // Without a list every recording channel is written, every recorded frame.
    EXPECT_EQ(1, tnChannelSet::saveInternal(path.c_str(), nullptr));
    const std::string all = dir.read("bob.env");
    EXPECT_EQ(0u, all.find("channelset tarnChannels {\n    size = 3;\n    fps = 30;\n"));
    EXPECT_NE(std::string::npos, all.find("sharedchannel ann {"));
    EXPECT_EQ(0, tnChannelSet::save("/nonexistent/dir/x.env", nullptr, "x", 0, 3, 1, 30));
    EXPECT_EQ("can't open file '/nonexistent/dir/x.env'!\n", capture.errors().back());
    // A step below 1 would never end.
    const std::string never = dir.path() + "/never.env";
    EXPECT_EQ(0, tnChannelSet::save(never.c_str(), nullptr, "x", 0, 3, 0, 30));
    EXPECT_EQ("can't save channelset frames 0..3 by 0\n", capture.errors().back());
    // The refusal comes before anything is written, so the file has no text.
    EXPECT_EQ("", dir.read("never.env"));
    killcirclist(&figures, nullptr);
}

TEST_F(ChannelSetTest, ASavedRangeStartsItsTimesAtZeroAndLeavesTheRecordingAlone)
{
    Chain bob("bob", 2);
    InitChannels(&tarnchannels, 90);
    for (int f = 0; f <= 90; f++)
        GrabChannels(tarnchannels, f, 1);
    auto* clock = static_cast<tnRealtimeChannel*>(tnChannel::findByType(tarnchannels, tnChannel::REALTIME));
    std::vector<float> before;
    for (int f = 0; f <= 90; f++)
        before.push_back(clock->getRealtime(f));

    ScratchDir dir;
    const std::string path = dir.path() + "/part.env";
    // Frames 30 to 90 by 2 are 31 frames, numbered 0 to 30 in the file, hence the size of 30.
    // Source frame 90 becomes frame 30, and its time becomes (90 - 30) / 30 = 2 seconds.
    ASSERT_EQ(1, tnChannelSet::save(path.c_str(), nullptr, "part", 30, 90, 2, 30));
    // The times are shifted for the file alone. Exact equality is asked for because the
    // recording's own clock must not be touched at all, not even shifted and shifted back with
    // rounding.
    for (int f = 0; f <= 90; f++)
        EXPECT_EQ(before[static_cast<size_t>(f)], clock->getRealtime(f)) << f;
    const std::string text = dir.read("part.env");
    EXPECT_NE(std::string::npos, text.find("    size = 30;\n"));
    // The unchanging joint writes its first and last frame only.
    EXPECT_NE(std::string::npos, text.find("        frame[0] = (0);\n        frame[30] = (0);\n"));

    tnChannelSet* set = LoadChannelSet(path.c_str());
    ASSERT_NE(nullptr, set);
    auto* times = static_cast<tnRealtimeChannel*>(set->getRealtimeChannel());
    EXPECT_EQ(0.0f, times->getRealtime(0));
    EXPECT_NEAR(2.0f, times->getRealtime(30), 1e-4);
    // Frame 17 is not in the file and has to be filled from the key at frame 0.
    EXPECT_NEAR(0.0f, static_cast<tnJointChannel*>(channel(set, "j1"))->getAngle(17, 0), 1e-6);
}

TEST_F(ChannelSetTest, LoadingAFileWithoutASetGivesNothing)
{
    ScratchDir dir;
    // The text can be read as it stands but holds no set, so the warning is about the set that did
    // not appear.
    const std::string path = dir.write("plain.env", "x = 3;\n");
    MessageCapture capture;
    EXPECT_EQ(nullptr, LoadChannelSet(path.c_str()));
    EXPECT_EQ(std::vector<std::string>{"channelset did not parse correctly!\n"}, capture.warnings());
    EXPECT_EQ(nullptr, LoadChannelSet((dir.path() + "/missing.env").c_str()));
}

TEST_F(ChannelSetTest, ASetIsCopiedIntoTheRecordingChannels)
{
    Recorded scene;
    ScratchDir dir;
    const std::string path = dir.path() + "/bob.env";
    ASSERT_EQ(1, tnChannelSet::save(path.c_str(), nullptr, "take", 0, 3, 1, 30));
    tnChannelSet* set = LoadChannelSet(path.c_str());
    ASSERT_NE(nullptr, set);
    // A channel of a figure the scene lacks, and a visibility channel the recording lacks.
    read("channelset take2 { size = 3;\n"
         "  sharedchannel j1 { type = \"joint\"; protofiletype = \"bob\"; object = \"j1\";\n"
         "    frame[0] = (0.5); frame[3] = (0.7); }\n"
         "  sharedchannel x { type = \"joint\"; protofiletype = \"nobody\"; object = \"j1\"; }\n"
         "  sharedchannel seg1 { type = \"visibility\"; protofiletype = \"ann\"; object = \"seg1\";\n"
         "    frame[0] = (1, 0); }\n"
         "}\n");
    // The recording is wiped, then the first take is copied back.
    ClearChannels(tarnchannels);
    EXPECT_EQ(1, set->stuffToInternal());
    float angle = 0;
    // The joint is turned to 0 first, so the 0.2 below can only come from frame 2 of the copied
    // take, 2 * 0.1.
    scene.bob.joints[0]->setAngles(&angle, 0);
    StuffChannels(tarnchannels, 2, 0);
    EXPECT_NEAR(0.2f, angleOf(scene.bob.joints[0]), 1e-6);

    // Counted after the first copy, so the difference below is due to take2 alone.
    const int before = circlistlength(tarnchannels);
    MessageCapture capture;
    EXPECT_EQ(1, FindChannelSet("take2")->stuffToInternal());
    EXPECT_EQ(std::vector<std::string>{"ERROR: internal channel joint.x not found"}, capture.errors());
    // The one new channel is the visibility channel, made for ann's segment. j1 goes into the
    // channel it already has, and x adds nothing.
    EXPECT_EQ(before + 1, circlistlength(tarnchannels));
    auto* visibility =
        static_cast<VisibilityChannel*>(tnChannel::findByType(tarnchannels, tnChannel::VISIBILITY));
    ASSERT_NE(nullptr, visibility);
    EXPECT_EQ(scene.ann.segments[1], visibility->getSegment());
    StuffChannels(tarnchannels, 3, 0);
    // take2 overwrote the first take: frame 3 held 0.3 before and now holds the 0.7 of its key.
    EXPECT_NEAR(0.7f, angleOf(scene.bob.joints[0]), 1e-6);
}

TEST_F(ChannelSetTest, AnyRangeWrittenAndReadBackHoldsTheFramesItCovers)
{
    std::mt19937 random(35);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    // These values and their doubles are exact both in binary and in six decimals, so writing and
    // reading lose nothing and frame texts can be compared for equality.
    const float values[] = {-0.5f, -0.25f, 0, 0.25f, 0.5f};
    ScratchDir dir;
    const std::string path = dir.path() + "/copy.env";
    for (int round = 0; round < 40; round++) {
        const int size = pick(1, 40);
        std::string text = "channelset src { size = " + std::to_string(size) + "; fps = 25;\n";
        // The upper bound is drawn anew before every pass. The first pass is always made and a
        // fifth never, with fewer channels the likelier result: a second one follows in three
        // rounds out of four.
        for (int c = 0; c < pick(1, 4); c++) {
            const bool clock = c == 0 && pick(0, 1) == 0;  // a set has one clock
            const int dofs = pick(1, 3);
            text += "sharedchannel c" + std::to_string(c) + " { type = \"" +
                    (clock ? "realtime" : "joint") + "\";\n";
            float value = 0;
            for (int f = 0; f <= size; f++) {
                if (pick(0, 2) == 0)
                    value = values[pick(0, 4)];  // mostly repeats, which the writer leaves out
                std::string frame = std::to_string(value);
                // The further angles are value * 1 and value * 2, so a value of 0.25 with three
                // degrees of freedom gives (0.250000, 0.250000, 0.500000). A clock frame is a bare
                // number without parentheses.
                if (!clock)
                    for (int d = 1; d < dofs; d++)
                        frame += ", " + std::to_string(value * static_cast<float>(d));
                text += "frame[" + std::to_string(f) + "] = " + (clock ? frame : "(" + frame + ")") + ";\n";
            }
            text += "}\n";
        }
        read(text + "}\n");
        tnChannelSet* source = FindChannelSet("src");
        ASSERT_NE(nullptr, source) << text;
        // Starting in the first half and ending anywhere from there on, the range may shrink to a
        // single frame, which gives a copy of size 0.
        const int first = pick(0, size / 2);
        const int last = pick(first, size);
        const int step = pick(1, 4);
        ASSERT_EQ(1, source->saveSubset(path.c_str(), nullptr, "copy", first, last, step, 25));
        tnChannelSet* copy = LoadChannelSet(path.c_str());
        ASSERT_NE(nullptr, copy);
        // The division drops the remainder, because a last frame the step does not hit is not
        // written. Frames 3 to 10 by 4 are 3 and 7, so the size is (10 - 3) / 4 = 1.
        ASSERT_EQ((last - first) / step, copy->getSize());
        EXPECT_EQ(names(source->getChannels()), names(copy->getChannels()));
        std::vector<tnChannel*> from = gList::snapshot<tnChannel>(source->getChannels());
        std::vector<tnChannel*> to = gList::snapshot<tnChannel>(copy->getChannels());
        // The loop below uses one index for both lists, so they must be equally long before it
        // starts.
        ASSERT_EQ(from.size(), to.size());
        for (size_t c = 0; c < from.size(); c++)
            for (int k = 0; k <= copy->getSize(); k++) {
                // Times start at 0 in a range that does not.
                const long t = first + k * step;
                if (from[c]->getChannelType() == tnChannel::REALTIME)
                    EXPECT_NEAR(static_cast<tnRealtimeChannel*>(from[c])->getRealtime(t) -
                                    static_cast<tnRealtimeChannel*>(from[c])->getRealtime(first),
                                static_cast<tnRealtimeChannel*>(to[c])->getRealtime(k), 1e-4);
                else
                    EXPECT_EQ(from[c]->frameText(t), to[c]->frameText(k))
                        << "round " << round << " channel " << c << " frame " << k;
            }
        // Frees the name "copy" for the next round. The source needs no such step, since reading
        // src again refills the same set.
        tnChannelSet::destroy(copy);
    }
}

TEST_F(ChannelSetTest, AnArchiveWithMotionsAndTheSetFlagHoldsTheRecording)
{
    Recorded scene;
    ScratchDir dir;
    // Searches the whole archive directory and returns the text of the first file whose name ends
    // in _motcs.env. An empty string means there is none, which the last check of the test relies
    // on.
    auto recordingIn = [&](const std::string& target) {
        for (auto& entry : std::filesystem::recursive_directory_iterator(target)) {
            const std::string name = entry.path().filename().string();
            // The length is tested first because size() - 10 is unsigned and would wrap around for
            // a shorter name.
            if (name.size() > 10 && name.compare(name.size() - 10, 10, "_motcs.env") == 0) {
                std::ifstream in(entry.path());
                return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        }
        return std::string();
    };
    ASSERT_EQ(1, env->saveToArchive((dir.path() + "/with").c_str(), 0x8 | 0x10 | 0x100));
    const std::string text = recordingIn(dir.path() + "/with");
    EXPECT_EQ(0u, text.find("channelset tarnChannels {\n    size = 3;\n"));
    EXPECT_NE(std::string::npos, text.find("sharedchannel j1 {"));
    // The two calls differ in 0x8 alone, so the recording's absence here is due to that flag.
    ASSERT_EQ(1, env->saveToArchive((dir.path() + "/without").c_str(), 0x10 | 0x100));
    EXPECT_EQ("", recordingIn(dir.path() + "/without"));
}

TEST_F(ChannelSetTest, PrintoutsSumTheRecordingAndEverySet)
{
    read(kTake);
    InitChannels(&tarnchannels, 2);
    MessageCapture capture;
    const long recording = tnChannel::printAll(0, 0);
    const long take = tnChannelSet::printCS("take", 0);
    // That is 168 + 28 = 196 bytes. A set of size 5 has the frames 0 to 5, so there is one slot
    // more than there are frames.
    EXPECT_EQ(7 * 24 + 7 * 4, take);  // the joint's 6 floats and the clock's one, 7 slots each
    EXPECT_EQ(0, tnChannelSet::printCS("none", 1));
    capture.clear();
    EXPECT_EQ(recording + take, tnChannelSet::printAll(1));
    const std::vector<std::string> warnings = capture.warnings();
    // Needed before the index below: size() - 2 is unsigned and would wrap around on a list of
    // fewer than two warnings.
    ASSERT_GE(warnings.size(), 3u);
    EXPECT_EQ("all channelsets: data = " + std::to_string(recording + take) + " bytes\n",
              warnings[warnings.size() - 2]);
    EXPECT_EQ("all channelsets: total data = " + std::to_string(recording + take) + " bytes\n",
              capture.texts('I').back());
}

// The fuzz seed holds a block of every type that can be rebuilt, none with its object.
TEST_F(ChannelSetTest, EveryRebuildableTypeIsReadAndWrittenBackWithoutItsObject)
{
    tnChannelSet* set = LoadChannelSet(TARN_TEST_DATA "/motion/channelset.env");
    ASSERT_NE(nullptr, set);
    EXPECT_EQ("realtime.realtime joint.j1 group_joint.bob_groupjoint conslist.conslist "
              "visibility.seg0 site.site figure.fig",
              names(set->getChannels()));
    // A frame field without a subscript reads into the block's last frame.
    EXPECT_FLOAT_EQ(0.4f, static_cast<tnJointChannel*>(channel(set, "j1"))->getAngle(3, 0));
    const std::string text = textOf(set, 0, set->getSize());
    // The old set is destroyed first, so the text has to rebuild everything by itself in a new set
    // called "take".
    tnChannelSet::destroy(set);
    read(text);
    set = FindChannelSet("take");
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(text, textOf(set, 0, set->getSize()));
}
