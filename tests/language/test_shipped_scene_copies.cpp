// Every scene shipped under tests/data, taken through tarn from folder to folder with the files of
// its data folder: the first copy holds what the source held, read in a fresh process, the copy of
// the copy writes and holds what the copy did, and no copy reads with a complaint the source did not
// give. The scenes are found by walking the data folder when the test program runs, so that a
// scene added later is taken; one that cannot be copied whole stays on the list below, with the
// reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "support/FreshTrips.h"

namespace shippedscenecopies {

// A scene's text, a figure file's (it reads as a scene of its figure) and the motion fuzzer's
// seeds are all statements of the scene language.
bool isScene(const std::filesystem::path& file)
{
    const std::string kind = file.extension().string();
    return kind == ".env" || kind == ".fig" || kind == ".tam";
}

// The shipped scenes that cannot be copied whole, each with the reason: those that cannot read
// alone, and those whose copies lose something until the fault named is mended. Every other scene
// must be copied whole.
const std::map<std::string, std::string>& notCopiedWhole()
{
    static const std::map<std::string, std::string> list = {
        {"lexer/inner.tam", "a lexer input: bare words and numbers, not statements"},
        {"lexer/outer.tam", "a lexer input: bare words around an include, not statements"},
        {"lexer/sample.tam", "a lexer input: tokens of every kind, not statements that read"},
        {"lexer/self.tam", "a lexer input that includes itself"},
        {"motion/boundchannelset.env",
         "a motion fuzzer's seed: its bound set names figures bob and nobody, which it lacks"},
        {"motionfuzz/path.tam", "a motion fuzzer's seed: its figure box has no root"},
        {"motionfuzz/script.tam",
         "a motion fuzzer's seed: its script motions name modules only the fuzzer's script path finds"},
        {"parser/table.fig",
         "a figure file without a figure name: it reads only as figure [\"table.fig\"] name"},
        {"solver/loop-startjoint.env",
         "a joint closes a loop, which the reader refuses: the constraint test wants its message"},
        {"tamsel/human.env",
         "its head went on to track a site: the head's constraint, now off, still aims at the "
         "fixation's site, which no text holds, and aims at a point in the copy (its human and "
         "postures are compared by HumanSceneCopies)"},
        {"tamsel/scene.env",
         "a tamsel fuzzer's seed: it names table.fig, which lies in parser/, not beside it"},
    };
    return list;
}

// The shipped scenes whose source reads with a warning by design, each with the reason; their
// copies may give the same messages, no others.
const std::map<std::string, std::string>& sourceWarns()
{
    static const std::map<std::string, std::string> list = {
        {"blocks/arm.env",
         "names one attribute for a surface of two: the reader gives the second its default"},
        {"human/long_trunk.fig",
         "a spine of 19 joints, one more than a human takes: the human test wants the message"},
    };
    return list;
}

// The scenes under the data folder, as paths from it. The walk runs as the test program starts:
// it throws nothing, so that a data folder it cannot read fails the list test, not the program.
std::vector<std::string> shippedScenes()
{
    const std::filesystem::path root(TARN_TEST_DATA);
    std::vector<std::string> scenes;
    std::error_code failed;
    for (std::filesystem::recursive_directory_iterator at(root, failed), end; !failed && at != end;
         at.increment(failed))
        if (at->is_regular_file(failed) && isScene(at->path()))
            scenes.push_back(at->path().lexically_relative(root).generic_string());
    std::sort(scenes.begin(), scenes.end());
    return scenes;
}

// What folder 0 holds for a scene: its data folder's files beside it, and the data folders its
// folder's scenes name as "../name/" where they name them.
std::vector<std::string> dataFor(const std::string& scene)
{
    const std::filesystem::path folder = std::filesystem::path(scene).parent_path();
    if (folder.empty())
        return {scene};
    std::vector<std::string> files = {folder.generic_string() + ">."};
    std::set<std::string> siblings;
    const std::regex sibling("\"\\.\\./([A-Za-z0-9_]+)/");
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TARN_TEST_DATA) + "/" +
                                                                 folder.generic_string())) {
        if (!entry.is_regular_file() || !isScene(entry.path()))
            continue;
        const std::string text = FreshTrips::readFile(entry.path().string());
        for (std::sregex_iterator at(text.begin(), text.end(), sibling), end; at != end; ++at)
            siblings.insert((*at)[1].str());
    }
    for (const std::string& name : siblings)
        files.push_back(name + ">../" + name);
    return files;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// What the trips of the scene lost or changed, or why they could not run; empty when each copy
// keeps everything.
std::string faultsOfCopies(const std::string& scene)
{
    FreshTrips trips(dataFor(scene));
    if (!trips.run(FreshTrips::readFile(std::string(TARN_TEST_DATA) + "/" + scene)))
        return "tarn could not read the text of trip " + std::to_string(trips.messages.size() - 1) +
               ":\n" + trips.messages.back();
    std::string faults;
    const std::string sourceComplaints = FreshTrips::complaints(trips.messages[0]);
    if (!sourceWarns().count(scene) && !sourceComplaints.empty())
        faults += "the source reads with complaints:\n" + sourceComplaints;
    if (sourceWarns().count(scene) && sourceComplaints.empty())
        faults += "the source reads clean now: take it off the list of sources that warn\n";
    // A copy may say again what the source's own content makes the reader say, nothing more.
    const std::vector<std::string> said = linesOf(sourceComplaints);
    for (int i = 1; i < FreshTrips::TRIPS; ++i)
        for (const std::string& line :
             linesOf(FreshTrips::complaints(trips.messages[static_cast<size_t>(i)])))
            if (line.rfind("[m]", 0) != 0 || !std::count(said.begin(), said.end(), line))
                faults += "copy " + std::to_string(i) + " reads with a complaint: " + line + "\n";
    for (int i = 2; i <= FreshTrips::TRIPS; ++i) {
        const std::string& before = trips.texts[static_cast<size_t>(i - 1)];
        const std::string& after = trips.texts[static_cast<size_t>(i)];
        if (before != after)
            faults += "copy " + std::to_string(i) + " writes (+) otherwise than copy " +
                      std::to_string(i - 1) + " (-):\n" +
                      FreshTrips::difference(linesOf(before), linesOf(after));
    }
    std::vector<std::vector<std::string>> digests;
    for (int i = 0; i <= FreshTrips::TRIPS; ++i)
        digests.push_back(trips.digest(i));
    if (digests[0].empty() || std::count(digests[0].begin(), digests[0].end(), "the child failed"))
        faults += "the source's digest could not be taken\n";
    if (const std::string d = FreshTrips::changed(digests[0], digests[1]); !d.empty())
        faults += "the first copy holds (+) otherwise than the source (-):\n" + d;
    for (int i = 2; i <= FreshTrips::TRIPS; ++i)
        if (const std::string d = FreshTrips::difference(digests[static_cast<size_t>(i - 1)],
                                                         digests[static_cast<size_t>(i)]);
            !d.empty())
            faults += "copy " + std::to_string(i) + " holds (+) otherwise than copy " +
                      std::to_string(i - 1) + " (-):\n" + d;
    return faults;
}

std::string testName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

class ShippedScene : public ::testing::TestWithParam<std::string> {};

// A scene off the list keeps everything through its copies; one on it still fails, so that a
// mended scene leaves the list and is compared from then on.
TEST_P(ShippedScene, CopiesKeepWhatTheSourceHolds)
{
    const std::string& scene = GetParam();
    const std::string faults = faultsOfCopies(scene);
    const auto listed = notCopiedWhole().find(scene);
    if (listed == notCopiedWhole().end())
        EXPECT_EQ("", faults) << scene;
    else
        EXPECT_NE("", faults) << scene << " reads alone and copies whole now; take it off the list ("
                              << listed->second << ")";
}

INSTANTIATE_TEST_SUITE_P(ShippedSceneCopies, ShippedScene, ::testing::ValuesIn(shippedScenes()),
                         testName);

}  // namespace shippedscenecopies

// The lists name shipped scenes only: a scene that moved or went leaves its entry.
TEST(ShippedSceneCopies, EveryListedSceneIsShipped)
{
    const std::vector<std::string> scenes = shippedscenecopies::shippedScenes();
    for (const auto* list : {&shippedscenecopies::notCopiedWhole(), &shippedscenecopies::sourceWarns()})
        for (const auto& [scene, reason] : *list)
            EXPECT_TRUE(std::count(scenes.begin(), scenes.end(), scene)) << scene << ": " << reason;
    EXPECT_FALSE(scenes.empty());
}
