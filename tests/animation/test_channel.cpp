// Channels: storage by frame, text, the channel classes and the recording list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "support/ChainFigure.h"
#include "support/ChannelScene.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnGroupJoints.h"
#include "tnHuman.h"
#include "tnReaders.h"
#include "tnScene.h"

namespace {

// The result starts at 0 and get receives the address of a single 32-bit integer, so this fits
// channels made with an element size of 4.
std::int32_t word(tnChannel* channel, long frame)
{
    std::int32_t value = 0;
    channel->get(frame, &value);
    return value;
}

void setWord(tnChannel* channel, long frame, std::int32_t value) { channel->put(frame, &value); }

// The vector is sized by getNDOFs before getAngles fills it, so a joint of one degree of freedom
// yields one value.
std::vector<float> anglesOf(tnJoint* joint)
{
    std::vector<float> values(static_cast<size_t>(joint->getNDOFs()));
    joint->getAngles(values.data(), 0);
    return values;
}

// The first channel of the list of that name bound to the object, by a walk.
tnChannel* walkFor(gList* list, const char* name, void* object)
{
    // The walk returns the first match in list order, which matters when several channels share a
    // name and object. A null object matches whatever the channel is bound to, and channels
    // without a name are passed over. The random FindChannel test takes this as the right answer.
    for (tnChannel* channel : gList::snapshot<tnChannel>(list))
        if ((!object || channel->getObject() == object) && channel->getName() &&
            std::strcmp(channel->getName(), name) == 0)
            return channel;
    return nullptr;
}

gMatrix locationOf(tnFigure* figure)
{
    gMatrix m;
    figure->getLocation(m);
    return m;
}

}  // namespace

TEST_F(ChannelTest, FramesOutsideTheSpanReadTheNearestEnd)
{
    std::int32_t object = 0;
    // The third argument is a length, not the last frame: start 5 plus 10 gives end 15. The size
    // of 12 is the 11 frames 5..15 plus one slot past the end.
    tnChannel channel(tnChannel::PARAM, 5, 10, &object, 4, "p");
    EXPECT_EQ(12, channel.getSize());
    EXPECT_EQ(15, channel.getEnd());
    // Each frame holds 100 plus its own number, so a value read back tells which frame it came
    // from: 105 for a read at 0, 115 for one at 99.
    for (long f = 5; f <= 15; f++)
        setWord(&channel, f, static_cast<std::int32_t>(100 + f));
    EXPECT_EQ(105, word(&channel, 0));
    EXPECT_EQ(115, word(&channel, 99));
    EXPECT_EQ(110, word(&channel, 10));
    setWord(&channel, -3, 1);  // writing before the start overwrites the start frame
    EXPECT_EQ(1, word(&channel, 5));
    // The raw channel copies its object's bytes both ways.
    object = 42;
    // Frame 7 takes 42 from the object and gives it back after the object is zeroed. Frame 8 still
    // holds 108, so a fraction of 0.5 would give 75 if raw channels were interpolated; the plain
    // 42 shows that they are not.
    channel.grab(7);
    object = 0;
    channel.stuff(7, 0.5f);
    EXPECT_EQ(42, object);
}

TEST_F(ChannelTest, ResizeKeepsOldFramesAndClearsNewOnes)
{
    tnChannel channel(tnChannel::PARAM, 0, 3, nullptr, 4, "p");
    const std::int32_t seven = 7;
    // The clear value is set before the frames are written, and it is what frames added by a later
    // growth must hold.
    channel.setclear(&seven);
    for (long f = 0; f <= 3; f++)
        setWord(&channel, f, static_cast<std::int32_t>(10 + f));
    channel.settime(0, 3);  // unchanged: neither reallocated nor cleared
    EXPECT_EQ(13, word(&channel, 3));
    channel.settime(0, 6);
    // Frame 4 sat in the slot past the old end, which held no frame: it is cleared like 5 and 6.
    const std::vector<std::int32_t> grown = {10, 11, 12, 13, 7, 7, 7};
    for (long f = 0; f <= 6; f++)
        EXPECT_EQ(grown[static_cast<size_t>(f)], word(&channel, f)) << "frame " << f;
    // Shrinking to 0..2 leaves three frames and the extra slot, hence size 4. A read at 9 now gets
    // frame 2, so 12 and no longer the 13 of the dropped frame 3.
    channel.settime(0, 2);
    EXPECT_EQ(4, channel.getSize());
    for (long f = 0; f <= 2; f++)
        EXPECT_EQ(10 + f, word(&channel, f));
    EXPECT_EQ(12, word(&channel, 9));

    // A span longer than a channel holds is refused; the channel keeps its frames.
    MessageCapture capture;
    // The refused span is one above the limit, so the 262145 in the message is MAX_FRAMES + 1.
    // Changing that constant changes the expected text too.
    channel.settime(0, tnChannel::MAX_FRAMES + 1);
    EXPECT_EQ(std::vector<std::string>{"channel param.p: a span of 262145 frames is more than a "
                                       "channel holds\n"},
              capture.errors());
    EXPECT_EQ(4, channel.getSize());
    EXPECT_EQ(12, word(&channel, 2));
    // The limit itself is still accepted; its size is again the length plus two.
    channel.settime(0, tnChannel::MAX_FRAMES);
    EXPECT_EQ(tnChannel::MAX_FRAMES + 2, channel.getSize());
}

TEST_F(ChannelTest, WrittenTextLeavesOutUnchangedFrames)
{
    tnChannel channel(tnChannel::PARAM, 0, 40, nullptr, 4, "p");
    const std::int32_t seven = 7;
    channel.setclear(&seven);
    channel.clear();
    // Written frames are renumbered from 0, so take frames 10, 20, 30 and 40 become 0 to 3. They
    // all hold 7: frames 1 and 2 are left out as repeats, while the last one is written because
    // the range ends exactly on it.
    EXPECT_EQ("sharedchannel p {\n"
              "    type = \"param\";\n"
              "    frame[0] = (7);\n"
              "    frame[3] = (7);\n"
              "}\n",
              written(&channel, 10, 40, 10));
    // 0..25 by 10 considers 0, 10, 20: the last is written only when its text changed.
    EXPECT_EQ("    sharedchannel p {\n"
              "        type = \"param\";\n"
              "        frame[0] = (7);\n"
              "    }\n",
              written(&channel, 0, 25, 10, 1));
    // At step 10 take frame 20 is written as frame 2. Take frame 10 still has the text of frame 0,
    // so no frame[1] appears.
    setWord(&channel, 20, 9);
    const std::string text = written(&channel, 0, 25, 10);
    EXPECT_NE(std::string::npos, text.find("frame[2] = (9);"));
    EXPECT_EQ(std::string::npos, text.find("frame[1]"));
    MessageCapture capture;
    // A step of 0 would not advance through the range; it gives one error and empty text.
    EXPECT_EQ("", written(&channel, 0, 25, 0));
    EXPECT_EQ(1u, capture.errors().size());
}

TEST_F(ChannelTest, NamesCodesAndTheActiveBit)
{
    tnJointChannel joint(nullptr, 0, 0, "x");
    EXPECT_STREQ("joint.x", joint.getFullName());
    // activate returns the state it replaces: 1 from a channel that starts out active, then 0 from
    // the one just switched off.
    EXPECT_EQ(1, joint.activate(0));
    EXPECT_EQ(0, joint.activate(1));
    ASSERT_NE(nullptr, tnChannel::types);
    EXPECT_EQ(tnChannel::GROUP_JOINT, tnChannel::types->findToken("group_joint"));
    // A type code may exist without a builder; its lookup gives null, which callers must test
    // before building.
    EXPECT_EQ(nullptr, tnChannel::types->findFactory(tnChannel::COLOR));
}

// A row of "channel_types" holds its builder object: taken as one, it makes an unbound channel of
// its class with frames 0..end and the given name.
TEST_F(ChannelTest, EachBuilderRowIsItsBuilder)
{
    ASSERT_NE(nullptr, tnChannel::types);
    for (const char* row : {"figure", "joint", "group_joint", "conslist", "site", "realtime", "visibility"}) {
        const int code = tnChannel::types->findToken(row);
        // reinterpret_cast neither checks nor adjusts the pointer, so the table row must hold the
        // address of the ChannelBuilder itself. A row holding something else would still pass the
        // null test and only go wrong in build.
        auto* builder = reinterpret_cast<ChannelBuilder*>(tnChannel::types->findFactory(code));
        ASSERT_NE(nullptr, builder) << row;
        tnChannel* built = builder->build(12, "made");
        // The code found under the row's name must be the one the built channel reports, which
        // ties the names of the table to the classes behind them.
        EXPECT_EQ(code, built->getChannelType()) << row;
        EXPECT_EQ(0, built->getStart()) << row;
        EXPECT_EQ(12, built->getEnd()) << row;
        EXPECT_STREQ("made", built->getName()) << row;
        EXPECT_EQ(nullptr, built->getObject()) << row;
        delete built;
    }
    for (const char* row : {"param", "constraint", "flag", "color", "scale", "scaleseg", "sharedchannel"})
        EXPECT_EQ(nullptr, tnChannel::types->findFactory(tnChannel::types->findToken(row))) << row;
}

// Poses the chain at random, records it, then jumps about the timeline and compares the pose found
// with the one noted while recording.
TEST_F(ChannelTest, ARecordedTakeIsRestoredFrameByFrame)
{
    Chain bob("bob", 4);
    tn.timeline->setFrame(0);
    // The fixed seed makes every run record the same take.
    std::mt19937 random(30);
    std::uniform_real_distribution<float> angle(-1.5f, 1.5f);
    std::vector<std::vector<std::vector<float>>> angles;
    std::vector<gMatrix> locations;
    // Frame 0 is not grabbed in this loop, yet its pose is noted too: going back to it must show
    // the figure as it was made.
    for (int frame = 0; frame <= 12; frame++) {
        if (frame > 0) {
            for (tnJointImp* joint : bob.joints) {
                float a = angle(random);
                joint->setAngles(&a, 0);
            }
            gMatrix place;
            place.setRotation(gVector(angle(random), angle(random), 0));
            place.setTranslation(gVector(angle(random) * 50, 0, frame * 3.0f));
            bob.figure->setLocation(&place);
            // Grabbing reads the current state, so it has to follow both the joint angles and the
            // placement of this frame.
            GrabChannels(tarnchannels, frame, 1);
        }
        angles.emplace_back();
        for (tnJointImp* joint : bob.joints)
            angles.back().push_back(anglesOf(joint));
        locations.push_back(locationOf(bob.figure));
    }
    // The jumps go backwards, to both ends and twice to frame 3, so a restored pose cannot depend
    // on the frame shown before it.
    for (int k : {7, 0, 12, 3, 3, 11}) {
        tn.timeline->setTime(k, 1);
        // Angles are compared for exact equality: on a whole frame the recorded values come back
        // as they were, without interpolation.
        for (size_t j = 0; j < bob.joints.size(); j++)
            EXPECT_EQ(angles[k][j], anglesOf(bob.joints[j])) << "frame " << k << " joint " << j;
        EXPECT_TRUE(locationOf(bob.figure) == locations[k]) << "frame " << k;
    }
}

TEST_F(ChannelTest, AFigureChannelReRootsOnlyWhenTheRootNameChanges)
{
    Chain bob("bob", 2);
    tnFigureChannel channel(bob.figure, 0, 4);
    // Frames 0 and 1 are recorded under the root in[0], frames 2 and 3 under out[1], so the change
    // of root lies between 1 and 2.
    channel.grab(0);
    channel.grab(1);
    bob.figure->setRoot(bob.out[1]);
    channel.grab(2);
    channel.grab(3);
    EXPECT_EQ("(\"seg1.out\", ", channel.frameText(2).substr(0, 13));

    // The location is copied before any playing, to be compared once the figure has been moved to
    // the other root and back.
    const gMatrix atTwo = channel.getLocation(2);
    channel.stuff(0, 0);
    EXPECT_EQ(bob.in[0], bob.figure->getRoot());
    channel.stuff(1, 0);
    EXPECT_EQ(bob.in[0], bob.figure->getRoot());
    // Across a change of root no interpolation happens, whatever the fraction.
    EXPECT_NE(nullptr, channel.stuff(1, 0.5f));
    channel.stuff(2, 0);
    EXPECT_EQ(bob.out[1], bob.figure->getRoot());
    EXPECT_TRUE(locationOf(bob.figure) == atTwo);
    // Between frames of one root the location is interpolated.
    EXPECT_EQ(nullptr, channel.stuff(2, 0.5f));
    // A recorded root that was deleted since is no longer found, and nothing re-roots.
    channel.stuff(2, 0);
    // The figure is rooted at in[0] before out[1] is deleted, so the site that goes is not its
    // current root. Playing frame 2 then looks for a name that is gone and must leave in[0] in
    // place.
    bob.figure->setRoot(bob.in[0]);
    delete bob.out[1];
    channel.stuff(2, 0);
    EXPECT_EQ(bob.in[0], bob.figure->getRoot());
}

// A recording grown to a longer take, also after a shrink: every new frame places the figure where
// it stood when the channel was made, none at a zero transform or at a frame the shrink dropped.
TEST_F(ChannelTest, AGrownFigureChannelPlacesTheFigureAtItsClearLocationOnNewFrames)
{
    Chain bob("bob", 2);
    // Noted before the channel is made and the figure moved, since the channel takes its clear
    // location from where the figure stands at that moment.
    const gMatrix made = locationOf(bob.figure);
    tnFigureChannel channel(bob.figure, 0, 8);
    gMatrix moved;
    moved.setTranslation(gVector(5, 6, 7));
    bob.figure->setLocation(&moved);
    for (long f = 0; f <= 8; f++)
        channel.grab(f);
    // The first round keeps 0..8 and grows to 0..19, so frames 9 to 19 are new. The second cuts to
    // 0..3 first: frames 4 to 8 once held the moved placement, which must not reappear when the
    // channel grows again.
    for (long shrunk : {8L, 3L}) {
        channel.settime(0, shrunk);
        channel.settime(0, 19);
        for (long f = shrunk + 1; f <= 19; f++) {
            EXPECT_TRUE(channel.getLocation(f) == made) << "after " << shrunk << ", frame " << f;
            // The figure is moved away before each frame is played, otherwise a stuff that did
            // nothing would pass.
            bob.figure->setLocation(&moved);
            channel.stuff(f, 0);
            EXPECT_TRUE(locationOf(bob.figure) == made) << "after " << shrunk << ", frame " << f;
        }
    }
}

TEST_F(ChannelTest, ResizeOrdersByTypeAndHangsFiguresAfterTheirParents)
{
    Chain zed("zed", 2);
    Chain amy("amy", 1);
    Chain kim("kim", 1);
    ASSERT_EQ(1, amy.figure->setRootJoint(zed.out[1]));  // amy hangs from zed
    InitChannels(&tarnchannels, 30);
    // This channel is appended last and ends at 5, so the resize has both to move it to the front
    // and to lengthen it along with the others.
    appendcirclist(&tarnchannels, new VisibilityChannel(zed.segments[0], 0, 5, "zed.seg0"));
    ResizeChannels(&tarnchannels, 40);
    // Types come in a fixed order with figures at the end. Amy hangs from zed and must be placed
    // after it, although her name sorts first. Only zed has a joint channel, as the other two
    // chains have a single segment.
    EXPECT_EQ("visibility.zed.seg0 realtime.realtime joint.zed.j1 conslist.conslist "
              "figure.kim figure.zed figure.amy",
              names(tarnchannels));
    for (tnChannel* channel : gList::snapshot<tnChannel>(tarnchannels))
        EXPECT_EQ(40, channel->getEnd()) << channel->getFullName();
    // A second InitChannels adds nothing and keeps the lengths.
    InitChannels(&tarnchannels, 10);
    // One visibility, realtime, joint and conslist channel plus three figures make seven. The
    // shorter length asked for the second time does not cut the existing channels.
    EXPECT_EQ(7, circlistlength(tarnchannels));
    EXPECT_EQ(40, tnChannel::findByType(tarnchannels, tnChannel::REALTIME)->getEnd());
    // channelcmp takes pointers to list entries, as a sort callback does. In the sorted list entry
    // 5 is zed and entry 6 is amy, and swapping the arguments must swap the sign for the sort to
    // be consistent.
    std::vector<tnChannel*> order = gList::snapshot<tnChannel>(tarnchannels);
    EXPECT_EQ(1, channelcmp(&order[6], &order[5]));  // amy after zed
    EXPECT_EQ(-1, channelcmp(&order[5], &order[6]));
}

TEST_F(ChannelTest, ListFunctionsSkipWhatTheyAreNotAskedFor)
{
    Chain bob("bob", 2);
    InitChannels(&tarnchannels, 10);
    auto* joint = static_cast<tnJointChannel*>(FindChannel(tarnchannels, "bob.j1", nullptr));
    ASSERT_NE(nullptr, joint);
    float a = 0.5f;
    bob.joints[0]->setAngles(&a, 0);
    joint->activate(0);
    GrabChannels(tarnchannels, 3, 1);
    EXPECT_EQ(0.0f, joint->getAngle(3, 0));  // inactive: not grabbed
    joint->activate(1);
    GrabChannels(tarnchannels, 3, 0);
    EXPECT_EQ(0.5f, joint->getAngle(3, 0));
    a = -1;
    // The joint is turned away from the recorded 0.5, so finding 0.5 afterwards proves that the
    // frame was played.
    bob.joints[0]->setAngles(&a, 0);
    StuffChannels(tarnchannels, 3, 0);
    EXPECT_EQ(std::vector<float>{0.5f}, anglesOf(bob.joints[0]));
    // Clearing resets the frames but keeps the channels listed, so the pointer to the joint
    // channel stays valid.
    ClearChannels(tarnchannels);
    EXPECT_EQ(0.0f, joint->getAngle(3, 0));
}

TEST_F(ChannelTest, RealtimeFramesAndTheirTimes)
{
    tnRealtimeChannel clock(0, 50);
    // Frame 45 is stored as 1.5 seconds, which is 30 frames a second.
    clock.grab(45);
    EXPECT_FLOAT_EQ(1.5f, clock.getRealtime(45));
    clock.setMethod(0);
    clock.grab(0);
    EXPECT_EQ(0.0f, clock.getRealtime(0));
    EXPECT_EQ(0, clock.getMethod());

    // The frames get the times 0, 0.5, 1 and 1.5 seconds. A time of 1.2 lies past frame 2 by 0.2
    // of the 0.5 seconds to frame 3, hence the fraction 0.4. Times before the first or after the
    // last frame give that end with fraction 0.
    tnRealtimeChannel times(0, 3);
    for (long f = 0; f <= 3; f++) {
        float t = 0.5f * f;
        times.put(f, &t);
    }
    struct Case {
        float seconds;
        long frame;
        float fraction;
    };
    for (const Case& c : {Case{1.2f, 2, 0.4f}, Case{-1, 0, 0}, Case{9, 3, 0}, Case{0.5f, 1, 0}}) {
        // Starting from -1, which is no valid fraction, shows that getFrame sets the result on
        // every path tried here.
        float fraction = -1;
        EXPECT_EQ(c.frame, times.getFrame(c.seconds, &fraction)) << c.seconds;
        EXPECT_NEAR(c.fraction, fraction, 1e-5) << c.seconds;
    }
}

TEST_F(ChannelTest, JointValuesAreReadBackAndOversizedGroupsRefused)
{
    Chain bob("bob", 2);
    tnJointChannel channel(bob.joints[0], 0, 5);
    tnValue* value = ReadTamselString("(0.25, -0.5);");
    ASSERT_NE(nullptr, value);
    // A bracketed text is read as a value that refers to the values inside, and scan is handed
    // those inner values.
    channel.scan(2, static_cast<tnValue*>(value->ref.object));
    // The joint itself has one degree of freedom; scan takes the count from the text, so the
    // channel now keeps two values a frame.
    EXPECT_EQ(2, channel.getNDOFs());
    EXPECT_EQ(-0.5f, channel.getAngle(2, 1));
    EXPECT_EQ("(0.2500,-0.5000)", channel.frameText(2));

    MessageCapture capture;
    // The figure owns the group, so the test does not delete it.
    new tnGroupJoints("wide", 7, bob.figure);
    InitChannels(&tarnchannels, 5);
    // The refused channel stays listed under its name without a group. The second call therefore
    // finds it and does not report the error again, which leaves one message.
    InitChannels(&tarnchannels, 5);
    auto* refused = static_cast<tnGroupJointChannel*>(FindChannel(tarnchannels, "bob.wide", nullptr));
    ASSERT_NE(nullptr, refused);
    EXPECT_EQ(nullptr, refused->getGroupJoint());
    EXPECT_EQ(nullptr, refused->grab(1));
    EXPECT_EQ(1u, capture.errors().size());
}

// Joint values and recorded times are written with the scene's precision where that reads back
// as the value, else as exactly as it takes: read back, a frame writes the same text again.
TEST_F(ChannelTest, FrameTextsReadBackAsTheValues)
{
    tnJointChannel joint(nullptr, 0, 1);
    tnValue* two = ReadTamselString("(0, 0);");
    ASSERT_NE(nullptr, two);
    joint.scan(0, static_cast<tnValue*>(two->ref.object));  // two values a frame from now on
    tnRealtimeChannel clock(0, 1);
    // Whole numbers are written without decimals. With four decimals 1e-9 would read back as 0 and
    // 7/30 as 0.2333, so those rows need more digits and leave the exact text open.
    const struct {
        float values[2];
        const char* text;  // null: any text that reads back
    } rows[] = {{{0.25f, -0.5f}, "(0.2500,-0.5000)"}, {{2, 0}, "(2,0)"}, {{1e-9f, -6.9123e-5f}, nullptr},
                {{7.0f / 30, 0.1f}, nullptr}};
    for (const auto& row : rows) {
        tnJointChannel::Data data{{row.values[0], row.values[1]}};
        joint.put(0, &data);
        clock.put(0, &row.values[0]);
        const std::string text = joint.frameText(0);
        if (row.text) {
            EXPECT_EQ(row.text, text);
        }
        tnValue* value = ReadTamselString((text + ";").c_str());
        ASSERT_NE(nullptr, value) << text;
        // The text is scanned into frame 1 while the original sits in frame 0, so the values
        // compared can only have come through the text.
        joint.scan(1, static_cast<tnValue*>(value->ref.object));
        EXPECT_EQ(row.values[0], joint.getAngle(1, 0)) << text;
        EXPECT_EQ(row.values[1], joint.getAngle(1, 1)) << text;
        // A recorded time is written as a bare number, without brackets, so strtof can read it.
        const std::string seconds = clock.frameText(0);
        EXPECT_EQ(row.values[0], std::strtof(seconds.c_str(), nullptr)) << seconds;
    }
}

TEST_F(ChannelTest, AnInvalidGroupFrameIsNotReplayed)
{
    Chain bob("bob", 2);
    auto* group = new tnGroupJoints("leg", 1, bob.figure);
    tnGroupJointChannel channel(group, 0, 3);
    channel.grab(1);  // not valid yet
    // The joint is moved after the grab; 0.75 is still there after playing because the frame is
    // refused and stuff returns null.
    float a = 0.75f;
    bob.joints[0]->setAngles(&a, 0);
    EXPECT_EQ(nullptr, channel.stuff(1, 0));
    EXPECT_EQ(std::vector<float>{0.75f}, anglesOf(bob.joints[0]));
    // Scanning a number makes the frame valid, so playing it now sets the group's parameter.
    channel.scan(2, ReadTamselString("0.3;"));
    EXPECT_NE(nullptr, channel.stuff(2, 0));
    EXPECT_FLOAT_EQ(0.3f, group->getParameters()[0]);
}

TEST_F(ChannelTest, ConstraintListFramesKeepTheGoodEntries)
{
    Chain bob("bob", 2);
    for (const char* name : {"c0", "c1", "c2"})
        ASSERT_NE(nullptr, CreateHoldConstraint(bob.out[1], name));
    ConsListChannel channel("conslist", 0, 3);
    channel.grab(1);
    EXPECT_EQ(3, circlistlength(channel.getEntries(1)));
    // The text is kept from before the deletion, so it still names all three constraints when it
    // is scanned further down.
    const std::string text = channel.frameText(1);
    EXPECT_EQ("((\"bob.c0\",\n\t ", text.substr(0, 14));

    tnConstraint::destroy(env->findConstraint("bob.c1"));
    // A frame outside the recording list still holds the deleted one, but never names or uses it.
    EXPECT_EQ(std::string::npos, channel.frameText(1).find("bob.c1"));
    channel.stuff(1, 0);
    MessageCapture capture;
    // Entries are counted from 0, so the missing bob.c1 is #1. It costs one warning, and c0 and c2
    // are still taken into frame 2.
    channel.scan(2, ReadTamselString((text + ";").c_str()));
    EXPECT_EQ(2, circlistlength(channel.getEntries(2)));
    EXPECT_EQ(std::vector<std::string>{"cons #1: 'bob.c1' not found\n"}, capture.warnings());
    // A value that is no vector leaves the frame empty instead of keeping the two entries scanned
    // before.
    channel.scan(2, ReadTamselString("4;"));
    EXPECT_EQ(0, circlistlength(channel.getEntries(2)));
    EXPECT_EQ("expected a vector of constraints, got a number\n", capture.warnings().back());
}

TEST_F(ChannelTest, ScaleFramesApplyTheRatioToTheCurrentScale)
{
    Chain bob("bob", 1);
    gVector two(2, 2, 2);
    bob.figure->setScale(&two);
    ScaleChannel channel(bob.figure, 0, 2, "bobscale");
    const float wanted[3] = {4, 2, 1};
    // The frame stores the scale to reach. With the figure at 2, 2, 2 the ratios are 2, 1 and 0.5,
    // which lead to 4, 2, 1; using the frame itself as the factor would give 8, 4, 2.
    channel.put(1, wanted);
    channel.stuff(1, 0);
    gVector now;
    bob.figure->getScale(&now);
    EXPECT_EQ(4.0f, now.v[0]);
    EXPECT_EQ(2.0f, now.v[1]);
    EXPECT_EQ(1.0f, now.v[2]);
    EXPECT_EQ("((4,2,1))", channel.frameText(1));
}

TEST_F(ChannelTest, DeletingASegmentDeletesItsVisibilityChannel)
{
    Chain bob("bob", 2);
    VisibilityChannel::enable(bob.segments[1]);
    // Enabling a segment a second time must not list a second channel.
    VisibilityChannel::enable(bob.segments[1]);
    ASSERT_EQ(1, circlistlength(tarnchannels));
    auto* channel = static_cast<VisibilityChannel*>(tarnchannels->data);
    EXPECT_STREQ("bob", channel->getPrototype());
    EXPECT_STREQ("seg1", channel->getObjectName());
    bob.segments[1]->setDisplay(tnSegment::SEG_VISIBLE, 0, 0);
    channel->grab(3);
    EXPECT_EQ("(2.000000,0.000000)", channel->frameText(3));
    // Deleting the figure takes its segments along, and with them the channel, so the pointer
    // above must not be used from here on. An empty list is a null pointer.
    delete bob.figure;
    EXPECT_EQ(nullptr, tarnchannels);
}

// A group's recording channel goes with the group, as a joint's does; a channel of the same class
// that records for no list stays and reads no group.
TEST_F(ChannelTest, AGroupsRecordingChannelGoesWithItsGroup)
{
    Chain bob("bob", 2);
    Chain ann("ann", 2);
    auto* spine = new tnGroupJoints("spine", 1, bob.figure);
    // Both groups have the same name, so removal has to go by the group itself: ann's channel must
    // survive bob's deletion.
    new tnGroupJoints("spine", 1, ann.figure);
    InitChannels(&tarnchannels, 5);
    ASSERT_NE(nullptr, FindChannel(tarnchannels, "bob.spine", spine));
    // This channel lives on the stack and is in no list. Deleting the group must only detach it,
    // since deleting it as well would free memory that was not allocated with new.
    tnGroupJointChannel loose(spine, 0, 5);

    delete bob.figure;
    EXPECT_EQ(nullptr, FindChannel(tarnchannels, "bob.spine", nullptr));
    EXPECT_NE(nullptr, FindChannel(tarnchannels, "ann.spine", nullptr));
    EXPECT_EQ(nullptr, loose.getGroupJoint());
    EXPECT_EQ(nullptr, loose.grab(1));
    EXPECT_EQ(nullptr, loose.stuff(1, 0.5f));
    // Running the list functions after the deletion would touch bob's channel if a stale entry
    // were left.
    GrabChannels(tarnchannels, 2, 1);
    StuffChannels(tarnchannels, 2, 1);
    ResizeChannels(&tarnchannels, 8);
}

// Channels made, listed twice, renamed, released, moved off the recording list, reordered and
// deleted at random: FindChannel answers for the recording list, which keeps an index, and for a
// plain list as a walk of each does.
TEST_F(ChannelTest, FindChannelAnswersAsAWalkDoes)
{
    int objects[4] = {};
    // Three names and four objects make duplicates frequent, so the rule that the first in list
    // order wins is tested all the time.
    const char* const names[] = {"a", "b", "c"};
    gList* plain = nullptr;
    std::vector<tnChannel*> made;
    std::mt19937 random(94);
    auto pick = [&random](size_t n) { return static_cast<size_t>(random() % n); };
    // A channel can be listed several times and in both lists. Each call removes one entry, so the
    // loops run until none is left; this has to happen before the channel is deleted, as the lists
    // hold plain pointers.
    auto unlist = [&plain](tnChannel* channel) {
        while (deletecirclistdata(&tarnchannels, channel, nullptr, nullptr)) {
        }
        while (deletecirclistdata(&plain, channel, nullptr, nullptr)) {
        }
    };
    for (int step = 0; step < 2000; ++step) {
        void* object = &objects[pick(4)];
        const char* name = names[pick(3)];
        // Null until a first channel has been made; the cases that need a channel do nothing then.
        tnChannel* some = made.empty() ? nullptr : made[pick(made.size())];
        switch (pick(9)) {
        case 0:
        case 1:
            made.push_back(new tnChannel(object, name));
            appendcirclist(&tarnchannels, made.back());
            break;
        case 2:
            made.push_back(new tnChannel(object, name));
            appendcirclist(&plain, made.back());
            break;
        case 3:
            if (some)
                appendcirclist(&tarnchannels, some);
            break;
        case 4:
            // The walk compares current names, so an index keyed by the old name would give a
            // wrong answer from here on.
            if (some)
                some->rename(name);
            break;
        case 5:
            if (some)
                some->release(some->getObject());
            break;
        case 6:
            if (some)
                movecirclistelement(&plain, &tarnchannels, some);
            break;
        case 7:
            if (some) {
                unlist(some);
                made.erase(std::find(made.begin(), made.end(), some));
                delete some;
            }
            break;
        // Resizing sorts the list, which can change which of several equal channels comes first.
        default: ResizeChannels(&tarnchannels, 2);
        }
        // The round with o at -1 asks with a null object, where the name alone decides.
        for (int o = -1; o < 4; ++o)
            for (const char* n : names) {
                void* asked = o < 0 ? nullptr : &objects[o];
                ASSERT_EQ(walkFor(tarnchannels, n, asked), FindChannel(tarnchannels, n, asked)) << "step " << step;
                ASSERT_EQ(walkFor(plain, n, asked), FindChannel(plain, n, asked)) << "step " << step;
            }
    }
    // The recording list is shared beyond this test, so its entries are removed before the
    // channels they point to are deleted.
    for (tnChannel* channel : made) {
        unlist(channel);
        delete channel;
    }
}

