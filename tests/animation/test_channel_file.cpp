// Channel frame files: written from the recording channels and read back into them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/ChainFigure.h"
#include "support/ChannelScene.h"
#include "support/ScratchDir.h"
#include "tnChannelFile.h"
#include "tnGroupJoints.h"

namespace {

// Fills the recording channels from small figures, writes them to a frame file with WriteChannels
// and checks what ReadChannels puts back. The tests share the global list tarnchannels, so figures
// come first, then the recording, then the write. Round trips are judged by frameText, taken
// before the write and compared by position after the read. Hand-written frames cover lines the
// reader has to pass over.
class ChannelFileTest : public ChannelTest {
protected:
    // WriteChannels and ReadChannels take this full path, while scratch.read and scratch.write
    // take the bare name.
    std::string path(const char* name) const { return scratch.path() + "/" + name; }
    ScratchDir scratch;
};

}  // namespace

TEST_F(ChannelFileTest, AWrittenRecordingReadsBackFrameForFrame)
{
    Chain bob("bob", 4);
    // Gives the recording a group joint, a type the file leaves out. Without it the check below
    // that "leg" is absent from the text would prove nothing.
    new tnGroupJoints("leg", 2, bob.figure);
    tn.timeline->add(motion("m", 0, 20));
    tn.timeline->setFrame(0);
    std::mt19937 random(43);
    std::uniform_real_distribution<float> value(-2, 2);
    for (int frame = 1; frame <= 20; frame++) {
        for (tnJointImp* joint : bob.joints) {
            float a = value(random);
            joint->setAngles(&a, 0);
        }
        gMatrix place;
        place.setRotation(gVector(value(random), value(random), value(random)));
        place.setTranslation(gVector(value(random) * 100, value(random), value(random)));
        bob.figure->setLocation(&place);
        // From frame 11 on the figure has another root, so its block has to carry two different
        // roots.
        if (frame == 11)
            bob.figure->setRoot(bob.out[2]);
        GrabChannels(tarnchannels, frame, 1);
    }
    // Texts are stored channel by channel, 21 frames each, so channel 2 at frame 5 is entry 2 * 21
    // + 5 = 47. The loop after the read must walk the same list in the same order.
    std::vector<std::string> before;
    for (tnChannel* channel : gList::snapshot<tnChannel>(tarnchannels))
        for (long f = 0; f <= 20; f++)
            before.push_back(channel->frameText(f));

    ASSERT_EQ(1, WriteChannels(path("take").c_str(), tarnchannels));
    const std::string text = scratch.read("take");
    EXPECT_EQ(0u, text.find("channel bob.j1 { /* joint */\n\t[0] = ("));
    EXPECT_EQ(std::string::npos, text.find("conslist"));
    EXPECT_EQ(std::string::npos, text.find("leg"));
    EXPECT_NE(std::string::npos, text.find("\t[20] = "));
    EXPECT_EQ(std::string::npos, text.find("\t[21] = "));

    // Blanks the channels that have a block in the file, so a frame the reader misses shows up as
    // zeros. Constraint lists and group joints are not written and must keep their values. Figure
    // frames are left alone because they hold a root name beside the matrix, not just plain
    // numbers.
    for (tnChannel* channel : gList::snapshot<tnChannel>(tarnchannels))
        if (channel->getChannelType() != tnChannel::CONSLIST &&
            channel->getChannelType() != tnChannel::GROUP_JOINT) {
            const std::vector<unsigned char> zeros(channel->getValueSize(), 0);
            if (channel->getChannelType() != tnChannel::FIGURE)
                for (long f = 0; f <= 20; f++)
                    channel->put(f, zeros.data());
        }
    ASSERT_EQ(1, ReadChannels(path("take").c_str(), tarnchannels));
    size_t i = 0;
    for (tnChannel* channel : gList::snapshot<tnChannel>(tarnchannels))
        for (long f = 0; f <= 20; f++, i++)
            EXPECT_EQ(before[i], channel->frameText(f)) << channel->getFullName() << " frame " << f;
    EXPECT_TRUE(messages.warnings().empty());
}

TEST_F(ChannelFileTest, ReadingWarnsAndPassesOverWhatItCannotUse)
{
    Chain bob("bob", 3);
    InitChannels(&tarnchannels, 5);
    scratch.write("frames", "channel ghost { /* joint */\n"
                         "\t[0] = (1);\n"
                         "}\n"
                         "channel bob.j1 { /* joint */\n"
                         "\t[1] = (0.5, 0.25, 0.125);\n"
                         "\t[2] (0.75);\n"
                         "   = (0.875);\n"
                         "}\n"
                         "channel bob.j2 { /* joint */\n"
                         "\t[3] = (-1);\n"
                         "\n"
                         "\t[4] = (-2);\n");
    ASSERT_EQ(1, ReadChannels(path("frames").c_str(), tarnchannels));
    // The whole list is compared, so an extra message or another order fails too, although the
    // read itself still returns 1.
    EXPECT_EQ((std::vector<std::string>{"can't find channel ghost\n", "bad format in frame file\n"}),
              messages.warnings());
    auto* j1 = static_cast<tnJointChannel*>(FindChannel(tarnchannels, "bob.j1", nullptr));
    auto* j2 = static_cast<tnJointChannel*>(FindChannel(tarnchannels, "bob.j2", nullptr));
    EXPECT_EQ(0.5f, j1->getAngle(1, 0));
    EXPECT_EQ(0.25f, j1->getAngle(1, 1));
    // The line without "=" still numbers the frame, and the line without a number takes it.
    EXPECT_EQ(0.875f, j1->getAngle(2, 0));
    // Frame 1 gave three numbers, yet the channel keeps the one degree of freedom of its joint.
    EXPECT_EQ(1, j1->getNDOFs());
    EXPECT_EQ(-1.0f, j2->getAngle(3, 0));
    EXPECT_EQ(0.0f, j2->getAngle(4, 0));  // an empty line ends the block
    EXPECT_EQ(0, ReadChannels(path("missing").c_str(), tarnchannels));
}

TEST_F(ChannelFileTest, ATimelineOfNoLengthWritesOneFrame)
{
    Chain bob("bob", 1);
    InitChannels(&tarnchannels, 5);
    // Nothing was added to the timeline, and its length sets the written range: room for frames 0
    // to 5 still gives frame 0 alone.
    ASSERT_EQ(1, WriteChannels(path("one").c_str(), tarnchannels));
    const std::string text = scratch.read("one");
    EXPECT_EQ(0u, text.find("channel bob { /* figure */\n\t[0] = (\"seg0.in\", "));
    EXPECT_NE(std::string::npos, text.find("channel realtime { /* realtime */\n\t[0] = 0;\n}\n"));
    EXPECT_EQ(std::string::npos, text.find("[1]"));
    EXPECT_EQ(0, WriteChannels((scratch.path() + "/no/such/dir").c_str(), tarnchannels));
}

// Figures named like the built-in channels ("realtime", "conslist") read back into their own
// channels: each block is found by its name and its type.
TEST_F(ChannelFileTest, FiguresNamedLikeBuiltInChannelsReadBack)
{
    Chain realtime("realtime", 2), conslist("conslist", 2);
    // If the figures had been renamed on creation, there would be no clash of names left to test.
    ASSERT_STREQ("realtime", realtime.figure->getName());
    ASSERT_STREQ("conslist", conslist.figure->getName());
    tn.timeline->add(motion("m", 0, 4));
    InitChannels(&tarnchannels, 4);
    for (int frame = 0; frame <= 4; frame++) {
        for (Chain* chain : {&realtime, &conslist}) {
            gMatrix place;
            place.setTranslation(gVector(10.0f * frame, static_cast<float>(frame), 0));
            chain->figure->setLocation(&place);
        }
        GrabChannels(tarnchannels, frame, 1);
    }
    std::vector<std::string> before;
    for (tnChannel* channel : gList::snapshot<tnChannel>(tarnchannels))
        for (long f = 0; f <= 4; f++)
            before.push_back(channel->frameText(f));
    ASSERT_EQ(1, WriteChannels(path("take").c_str(), tarnchannels));
    ClearChannels(tarnchannels);
    ASSERT_EQ(1, ReadChannels(path("take").c_str(), tarnchannels));
    // The streamed front() is evaluated only when the check fails, so it is not called on an empty
    // list.
    EXPECT_TRUE(messages.errors().empty()) << messages.errors().front();
    EXPECT_TRUE(messages.warnings().empty()) << messages.warnings().front();
    size_t i = 0;
    for (tnChannel* channel : gList::snapshot<tnChannel>(tarnchannels))
        for (long f = 0; f <= 4; f++, i++) {
            // The skip still runs i++ in the loop header, which keeps before[i] in step with the
            // channels that follow.
            if (channel->getChannelType() == tnChannel::CONSLIST)  // not written
                continue;
            EXPECT_EQ(before[i], channel->frameText(f)) << channel->getFullName() << " frame " << f;
        }
}
