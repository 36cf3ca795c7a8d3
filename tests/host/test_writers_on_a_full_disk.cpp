// Every writer of the library on a full disk: it answers 0, keeps the old file as it was and leaves
// nothing beside it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/ASMXML.h"
#include "psurf.h"
#include "support/ChainFigure.h"
#include "support/ChannelScene.h"
#include "support/FullDisk.h"
#include "support/MeshBuilders.h"
#include "support/PsurfBuilders.h"
#include "support/ScratchDir.h"
#include "tnChannel.h"
#include "tnChannelFile.h"
#include "tnChannelSet.h"
#include "tnFileArchive.h"
#include "tnFileWriters.h"
#include "tnHandShape.h"
#include "tnMotionGroup.h"
#include "tnPosture.h"
#include "tnPsurf.h"
#include "tnPy.h"
#include "tnScene.h"
#include "tnSegmentImp.h"

namespace {

class FullDiskWriters : public ChannelTest {
protected:
    ScratchDir scratch;
};

}  // namespace

TEST_F(FullDiskWriters, EveryWriterKeepsTheOldFileAndAnswers0)
{
    ASSERT_EQ(1, env->load((std::string(TARN_TEST_DATA) + "/blocks/arm.env").c_str()));
    auto* upper = static_cast<tnSegmentImp*>(env->findSegment("arm.upper"));
    ASSERT_NE(nullptr, upper);
    ASSERT_NE(nullptr, upper->getPsurf());
    auto* arm = static_cast<tnFigureImp*>(upper->getFigure());
    tnPosture* sit = tnPosture::create(arm, "sit");
    ASSERT_NE(nullptr, sit);
    Chain bob("bob", 2);
    InitChannels(&tarnchannels, 5);
    auto* walk = new tnMotionGroup("walk");
    motion("a", 0, 10, walk);
    tnHandShape* hands = tnHandShape::create((scratch.path() + "/hands.data").c_str(), 1);
    ASSERT_NE(nullptr, hands);
    const std::string document = scratch.write(
        "doc.asm", "asmxml 1\nocc \"a\" - - - 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n");
    void* placed = ASMXML_load(document.c_str());
    ASSERT_NE(nullptr, placed);
    ASSERT_EQ(1, tnFileArchive::start());
    MeshPtr mesh = buildMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    PsurfPtr cubes = twoCubes();

    using Writer = std::function<int(const std::string&)>;
    const std::vector<std::pair<std::string, Writer>> writers = {
        {"scene", [](const std::string& p) { return WriteEnvironment(p.c_str(), 1, 0, nullptr, 0); }},
        {"motions", [](const std::string& p) { return env->saveMotions(p.c_str(), "w", 0, 1); }},
        {"motions added", [](const std::string& p) { return env->saveMotions(p.c_str(), "a", 0, 1); }},
        {"positions", [](const std::string& p) { return env->savePositions(p.c_str(), 1, 1); }},
        {"all surfaces", [](const std::string& p) { return env->saveToPsurf(p.c_str()); }},
        {"segment surface", [&](const std::string& p) { return upper->savePsurfToFile(p.c_str(), 1); }},
        {"surface", [&](const std::string& p) { return upper->getPsurf()->write(&std::string(p)[0], 0, 1); }},
        {"hand shapes", [&](const std::string& p) { return hands->save(p.c_str()); }},
        {"channel file", [](const std::string& p) { return WriteChannels(p.c_str(), tarnchannels); }},
        {"channel set", [](const std::string& p) { return tnChannelSet::save(p.c_str(), nullptr, "x", 0, 3, 1, 30); }},
        {"motion group", [&](const std::string& p) { return walk->save(p.c_str()); }},
        {"product structure", [&](const std::string& p) { return ASMXML_save(placed, p.c_str()); }},
        {"archive", [](const std::string& p) { return tnFileArchive::saveToFile(p.c_str()); }},
        {"script writer", [](const std::string& p) {
             const std::string call = "__import__('tnFindfile').writeFile(r\"\"\"" + p + "\"\"\", b'x' * 100)";
             return std::atoi(tnPy::evalToString(call.c_str()));
         }},
        {"posture", [&](const std::string& p) { return sit->save(p.c_str()); }},
        {"figure positions", [&](const std::string& p) { return arm->savePositions(p.c_str(), 1); }},
        {"global positions", [&](const std::string& p) { return arm->saveGlobalPositions(p.c_str()); }},
        {"figure file", [&](const std::string& p) { return arm->saveToFile(p.c_str(), 1, 1); }},
    };
    for (size_t i = 0; i < writers.size(); ++i) {
        // Each writes where there is room, so that its 0 on a full disk means what it says.
        EXPECT_EQ(1, writers[i].second(scratch.path() + "/room" + std::to_string(i))) << writers[i].first;
        EXPECT_EQ("", fullDiskFaults(writers[i].second, scratch.path() + "/" + std::to_string(i)))
            << writers[i].first;
    }

    // Writers that answer nothing: the old file stays all the same.
    const std::vector<std::pair<std::string, Writer>> silent = {
        {"mesh", [&](const std::string& p) {
             testing::internal::CaptureStdout();  // its one message goes there
             mesh->writeToPsurf(&std::string(p)[0], 1, 5e-5f);
             testing::internal::GetCapturedStdout();
             return 0;
         }},
        {"pieces", [&](const std::string& p) {
             return csurfize(cubes.get(), nullptr, p.substr(0, p.size() - 5).c_str());
         }},
    };
    for (size_t i = 0; i < silent.size(); ++i)
        EXPECT_EQ("", fullDiskFaults(silent[i].second, scratch.path() + "/s" + std::to_string(i), false))
            << silent[i].first;
    tnFileArchive::stop();
}

// A writer whose failure has a message of its own says that one only, naming the file.
TEST_F(FullDiskWriters, WritersWithMessagesOfTheirOwnSayOnlyThose)
{
    ASSERT_EQ(1, env->load((std::string(TARN_TEST_DATA) + "/blocks/arm.env").c_str()));
    auto* upper = static_cast<tnSegmentImp*>(env->findSegment("arm.upper"));
    ASSERT_NE(nullptr, upper);
    auto* arm = static_cast<tnFigureImp*>(upper->getFigure());
    tnPosture* sit = tnPosture::create(arm, "sit");
    ASSERT_NE(nullptr, sit);
    const std::string p = scratch.path() + "/no such folder/file";
    using Writer = std::function<int()>;
    const std::vector<std::pair<Writer, std::string>> writers = {
        {[&] { return sit->save(p.c_str()); }, "Can't save posture to file: " + p + "\n"},
        {[&] { return arm->savePositions(p.c_str(), 1); }, "can't open " + p + " for output"},
        {[&] { return arm->saveGlobalPositions(p.c_str()); }, "can't open file for output!"},
        {[&] { return env->savePositions(p.c_str(), 1, 1); }, "can't open " + p + " for output\n"},
        {[&] { return env->saveMotions(p.c_str(), "w", 0, 1); }, "can't open " + p + " for output w!"},
        {[&] { return upper->getPsurf()->write(&std::string(p)[0], 0, 1); }, "ERROR: cannot write " + p + "\n"},
    };
    for (const auto& writer : writers) {
        messages.clear();
        EXPECT_EQ(0, writer.first()) << writer.second;
        EXPECT_EQ(std::vector<std::string>{writer.second}, errors());
    }
}
