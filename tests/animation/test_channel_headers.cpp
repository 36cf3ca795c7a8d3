// The headers of the channel types that write their own (figure, joint, group joint), read back:
// a channel keeps its name, and holds a prototype and an object name only where the source gave
// them, so that a copy binds what the source bound.
#include <string>

#include "support/ChannelScene.h"
#include "support/ScratchDir.h"
#include "tnChannelSet.h"

namespace {

class ChannelHeaderTest : public ChannelTest {
protected:
    // Each channel's name, object name and prototype, one line each.
    static std::string held(const char* setName)
    {
        tnChannelSet* set = FindChannelSet(setName);
        if (!set)
            return "no set";
        std::string text;
        for (tnChannel* c : gList::snapshot<tnChannel>(set->getChannels()))
            text += std::string(c->getFullName()) + " object " +
                    (c->getObjectName() ? c->getObjectName() : "-") + " prototype " +
                    (c->getPrototype() ? c->getPrototype() : "-") + "\n";
        return text;
    }

    static std::string written(const char* setName)
    {
        tnChannelSet* set = FindChannelSet(setName);
        ScratchDir dir;
        const std::string path = dir.path() + "/set.env";
        EXPECT_EQ(1, set->saveSubset(path.c_str(), nullptr, nullptr, 0, set->getSize(), 1, 30));
        return dir.read("set.env");
    }
};

// Blocks without a prototype or an object, beside blocks with both.
const char* const kHeaders =
    "channelset take {\n"
    "    size = 2;\n"
    "    sharedchannel pose { type = \"figure\"; frame[0] = (\"a.b\", trans(0, 0, 0)); }\n"
    "    sharedchannel elbow { type = \"joint\"; frame[0] = (0.1); }\n"
    "    sharedchannel spine_groupjoint { type = \"groupjoint\"; frame[0] = (0.5); }\n"
    "    sharedchannel whole { type = \"figure\"; protofiletype = \"bob\"; object = \"whole\";\n"
    "        frame[0] = (\"a.b\", trans(0, 0, 0)); }\n"
    "    sharedchannel j1 { type = \"joint\"; protofiletype = \"bob\"; object = \"j1\"; frame[0] = (0.2); }\n"
    "    sharedchannel twist_groupjoint { type = \"groupjoint\"; protofiletype = \"bob\";\n"
    "        object = \"twist\"; frame[0] = (0.3); }\n"
    "}\n";

}  // namespace

TEST_F(ChannelHeaderTest, ChannelsKeepTheirNamesAndGainNoPrototypeOrObject)
{
    read(kHeaders);
    const std::string source = held("take");
    EXPECT_EQ("figure.pose object - prototype -\n"
              "joint.elbow object - prototype -\n"
              "group_joint.spine_groupjoint object - prototype -\n"
              "figure.whole object whole prototype bob\n"
              "joint.j1 object j1 prototype bob\n"
              "group_joint.twist_groupjoint object twist prototype bob\n",
              source);
    const std::string text = written("take");
    tnChannelSet::destroy(FindChannelSet("take"));
    read(text);
    EXPECT_EQ(source, held("take")) << text;
    EXPECT_EQ(text, written("take"));
}
