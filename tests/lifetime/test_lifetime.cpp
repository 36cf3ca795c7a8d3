// Sequences of public calls on a scene of every kind of object (fuzz/LifetimeDriver.h): the kept
// seeds and random byte strings run without a fault, and the scene reads back as it was written
// after each of them (the fuzz target checks that only where the bytes ask for it). A sequence makes
// the same calls whatever ran before it, and the human whose surfaces are copied is the one its
// file reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fuzz/LifetimeDriver.h"
#include "tnFileWriters.h"
#include "support/ScratchDir.h"
#include "support/ScriptFileFinding.h"

class Lifetime : public ::testing::Test {
protected:
    ScriptFileFinding files;
    ScratchDir dir;
    lifetime::Driver driver{TARN_SOURCE_ROOT, dir.path()};

    // The sequence, then the round trip.
    std::string run(const std::vector<uint8_t>& bytes) { return driver.run(bytes.data(), bytes.size(), true); }

    std::vector<uint8_t> seed(const char* name)
    {
        std::ifstream in(std::string(TARN_TEST_DATA) + "/lifetime/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string traced(const std::vector<uint8_t>& bytes)
    {
        std::string trace;
        driver.setTrace(&trace);
        driver.run(bytes.data(), bytes.size());
        driver.setTrace(nullptr);
        return trace;
    }
};

// Each segment of the human: its text, mass and surface.
static std::string humanText(const std::string& base)
{
    tnFigure* figure = env->findFigure("human");
    if (!figure)
        return "no human";
    auto* human = static_cast<tnFigureImp*>(figure);
    std::string out;
    WriteSegmentsAndJoints(out, human, base.c_str(), 1, 1, 0);
    WriteFigureProperties(out, human, base.c_str());
    for (tnSegmentImp* segment : gList::snapshot<tnSegmentImp>(human->getSegments())) {
        const tnPsurf* surface = segment->getPsurf();
        out += std::string(segment->getName()) + " mass " + std::to_string(segment->getMass()) +
               (surface ? " nodes " + std::to_string(surface->nnodes) + " faces " +
                              std::to_string(surface->nfaces) + " where " +
                              std::to_string(surface->where) + " file " + surface->filename
                        : std::string(" no surface")) +
               " modified " + std::to_string(segment->getModified()) + "\n";
    }
    return out + "figure modified " + std::to_string(human->getModified()) + "\n";
}

// The scene's human takes copies of surfaces read once: it must be the human its file reads, with
// its constraints, down to each segment's surface, mass and file.
TEST_F(Lifetime, TheHumanWithCopiedSurfacesIsTheOneItsFileReads)
{
    const std::string base = dir.path() + "/scene.env";
    driver.build();
    const std::string copied = humanText(base);
    driver.empty();
    const std::string file = std::string(TARN_TEST_DATA) + "/human/human.fig";
    driver.startScene();
    tnFigureImp* read = tnFigureImp::readFromFile(file.c_str(), "human");
    ASSERT_NE(nullptr, read);
    InitHumanFigureConstraints(read);
    EXPECT_EQ(humanText(base), copied);
    EXPECT_NE(std::string::npos, copied.find(" nodes 8 faces 6 ")) << copied;
}

// A sequence starts from the same scene whatever ran before it in the process: the scene writes
// the same before and after sequences ran, and a sequence run first, after others and again makes
// the same calls with the same counts of objects after each.
TEST_F(Lifetime, ASequenceMakesTheSameCallsWhateverRanBefore)
{
    const auto scene = [this] {
        driver.build();
        const std::string text = driver.written();
        driver.empty();
        return text;
    };
    const std::string before = scene();
    const char* names[] = {"everything_renamed", "callback_destroys_human_during_step",
                           "human_cut_loose_then_arm_dragged_and_stepped", "paths_and_takes_made"};
    std::vector<std::string> first;
    for (const char* name : names)
        first.push_back(traced(seed(name)));
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_FALSE(first[i].empty()) << names[i];
        EXPECT_EQ(first[i], traced(seed(names[i]))) << names[i];
    }
    EXPECT_EQ(before, scene());
}

// The scene the sequences start from holds every kind of object the driver reaches, and reads back
// as written before anything happened to it.
TEST_F(Lifetime, TheSceneHoldsEveryKindOfObjectAndReadsBack)
{
    driver.build();
    EXPECT_NE(nullptr, env->findHuman("human"));
    for (const char* name : {"chain", "box", "walk"})
        EXPECT_NE(nullptr, env->findFigure(name)) << name;
    for (const char* name : {"reach", "grasp", "line", "plane", "look", "seen", "chain.chain.j2_rest",
                             "chain.j3_limit", "box.hold"})
        EXPECT_NE(nullptr, env->findConstraint(name)) << name;
    std::vector<std::string> motions;
    for (tnMotion* m : tnMotion::all())
        motions.push_back(m->getName() ? m->getName() : "");
    for (const char* name : {"bend", "slide", "rest", "grow", "fade", "act", "reach_box", "along",
                             "carry", "replay"})
        EXPECT_NE(motions.end(), std::find(motions.begin(), motions.end(), name)) << name;
    EXPECT_NE(nullptr, tnChannelSet::find("take"));
    EXPECT_NE(nullptr, FindChannel(tarnchannels, "chain.j1", nullptr));
    ASSERT_NE(nullptr, tnGlyph::getGlyphList());
    EXPECT_LE(5u, tnGlyph::getGlyphList()->size());
    EXPECT_EQ(1, circlistlength(tnASMXML::s_docList));
    EXPECT_NE(nullptr, tnMaterialImp::find("red", env));
    EXPECT_EQ("", driver.roundTrip());
}

// Every kept sequence, each one a fault that was found, runs clean and reads back as written.
TEST_F(Lifetime, EveryKeptSequenceReadsBackAsWritten)
{
    const std::filesystem::path seeds = std::string(TARN_TEST_DATA) + "/lifetime";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(seeds))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ("", run(bytes)) << file.filename();
    }
}

// A fixed-seed run over random sequences: no fault while running, writing or reading back, and
// every scene read back writes the text it was read from. The one stream of 300 sequences is run
// in six shards of 50, each in its own process, so that the shards run side by side.
class LifetimeShard : public Lifetime, public ::testing::WithParamInterface<int> {};

TEST_P(LifetimeShard, RandomSequencesRunCleanAndReadBack)
{
    constexpr int perShard = 50;
    const int first = GetParam() * perShard;
    std::mt19937 random(20240);
    std::uniform_int_distribution<int> length(0, 96), byte(0, 255);
    for (int n = 0; n < first + perShard; ++n) {
        std::vector<uint8_t> bytes(static_cast<size_t>(length(random)));
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(byte(random));
        if (n >= first) {
            ASSERT_EQ("", run(bytes)) << "sequence " << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, LifetimeShard, ::testing::Range(0, 6));

// Two written scenes compare equal but for a printed decimal one unit off in its last digit (up
// to 5e-4 off for finer ones) and angles that make the same rotation; names, integers and every
// other character must match.
TEST(LifetimeCompare, NumbersMayDifferOnlyInTheirLastDigit)
{
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"xyz(-5.4443deg,97.2896deg)", "xyz(-5.4443deg,97.2896deg)", true},
        {"xyz(-5.4443deg,97.2896deg)", "xyz(-5.4442deg,97.2895deg)", true},
        {"(1.97,-17.91)", "(1.96,-17.91)", true},
        {"x = 1.00;", "x = 0.99;", true},
        {"x = 0.0001;", "x = -0.0000;", true},
        {"x = 1.97;", "x = 1.95;", false},
        {"trans(-71.4791cm,40.1076cm)", "trans(-71.4793cm,40.1074cm)", true},
        {"trans(-71.4791cm)", "trans(-71.4797cm)", false},
        {"x = 1.970;", "x = 1.97;", false},
        {"x = 12;", "x = 13;", false},
        {"site pnt2.5 {", "site pnt3.5 {", false},
        {"site a->b", "site a->c", false},
        {"x = 1.5;", "x = 1.5;\n", false},
        // Near gimbal lock only the sum of the first and third angle shows in the rotation.
        {"xyz(-12.1691deg,90.0001deg,12.1690deg)", "xyz(-12.4429deg,90.0001deg,12.4428deg)", true},
        {"xyz(-12.1691deg,80.0001deg,12.1690deg)", "xyz(-12.4429deg,80.0001deg,12.4428deg)", false},
        {"xyz(0.5000,1.0000,0.2500)", "xyz(0.5000,1.0000,0.2500)", true},
        {"xyz(0.5000deg,1.0000deg,0.2500deg)", "xyz(0.5000rad,1.0000rad,0.2500rad)", false},
        // A large coordinate in the scene widens the step by its float rounding (0.014 here).
        {"site p = trans(14592.0000cm); loc = trans(-0.8262cm);",
         "site p = trans(14592.0000cm); loc = trans(-0.8271cm);", true},
        {"site p = trans(14592.0000cm); loc = trans(-0.8262cm);",
         "site p = trans(14592.0000cm); loc = trans(-0.8462cm);", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.same, lifetime::sameUpToLastDigit(c.a, c.b)) << c.a << " / " << c.b;
}
