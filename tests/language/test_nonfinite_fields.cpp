// Every number a field of a block takes, made not finite (1e999, -1e999, (1e999-1e999)) and, where
// the field holds a whole number, beyond an int (3e9), each in turn: the reader refuses the field
// with an error naming the file, its line and the field; the scene holds what it held without the
// statement (its digest); the scene writes as tarn writes it, and what it wrote reads back without
// a complaint. The rows come from the readers' own keyword tables, as the field table's do: a
// field registered without a row here fails the coverage test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "language/tnBlocks.h"
#include "support/FreshTrips.h"
#include "support/MessageCapture.h"
#include "support/NumberVariants.h"
#include "support/ScratchDir.h"
#include "support/ScriptRoot.h"
#include "tnChannelSet.h"
#include "tnChannelSetMotion.h"
#include "tnFileWriters.h"
#include "tnKit.h"
#include "tnScene.h"

namespace nonfinitefields {

enum FieldScene { FIGURE, HUMAN };

// A figure with a material, segments, a light, sites, joints of every kind, a posture, a second
// figure to hang it from, and a constraint; each row's statement reopens one of its blocks.
const char* const figureScene = R"(attribute paint { color = (0.5, 0.5, 0.5); }
attribute gold { fresnel = "gold"; }
attribute blend { color = (0.2, 0.2, 0.2); }
site world.target { location = trans(0, 30, 5); }
figure rig {
    segment base { psurf = "box.pss"; attributes = (paint, gold); }
    segment arm { psurf = "box.pss"; attribute = blend; }
    light lamp { psurf = "box.pss"; }
    segment track { }
    site base.root { }
    site base.top { location = trans(0, 10, 0); }
    site base.side { location = trans(5, 0, 0); }
    site base.back { location = trans(0, 0, -5); }
    site arm.root { }
    site arm.tip { location = trans(0, 8, 0); }
    site lamp.root { }
    site track.root { }
    site track.mover { }
    site track.p0 { location = trans(0, 0, 0); }
    site track.p1 { location = trans(10, 0, 0); }
    site track.p2 { location = trans(10, 0, 10); }
    joint shoulder { connect base.top to arm.root; type = R(x) * R(y) * R(z); }
    joint slide { connect base.side to lamp.root; type = T(x); }
    joint fixed { connect base.back to track.root; }
    root = rig.base.root;
    posture bent { root = rig.base.root; }
}
figure dock {
    segment pad { }
    site pad.base { }
    site pad.top { location = trans(0, 4, 0); }
    root = dock.pad.base;
}
constraint reach {
    endeffector = (site)rig.arm.tip;
    goal = (site)world.target;
    type = point_to_point;
    startjoint = rig.shoulder;
}
)";

// The test human with its constraints made (as a behaviour makes them) and its joint couples.
const char* const humanScene = R"(include ["human.fig"];
figure human {
    behavior = ("pelvis", "release");
    jointcouple spine { }
    jointcouple left_shoulder { }
}
)";

struct Row {
    const char* block;
    const char* field;
    FieldScene scene;
    // The blocks the statement is read in, opened: the reference scene is the scene with them
    // opened and closed empty.
    const char* open;
    // The statement with numbers other than the scene's; null for a field that takes no number.
    const char* statement;
    // Which of the statement's numbers are whole numbers: "" none, "*" all, else their indexes
    // ("2": the third).
    const char* wholes = "";
    // For a reader that refuses a number's part alone and reads the rest: the statement without
    // that part, whose reading a bad one's may equal.
    const char* kept = nullptr;
};

// A motion on the rig with data of its own.
const char* const colorMotion = "motion m0 { figure = (figure)rig; type = \"color\"; data = (\"paint\", (0, 1, 0));";

const Row rows[] = {
    {"attribute", "ambient", FIGURE, "attribute paint {", "ambient = (0.1, 0.2, 0.3);"},
    {"attribute", "diffuse", FIGURE, "attribute paint {", "diffuse = (0.4, 0.5, 0.6);"},
    {"attribute", "color", FIGURE, "attribute paint {", "color = (0.3, 0.3, 0.9);"},
    {"attribute", "blur", FIGURE, "attribute paint {", "blur = 0.25;"},
    {"attribute", "dullness", FIGURE, "attribute paint {", "dullness = 0.3;"},
    {"attribute", "fresnel", FIGURE, "attribute paint {", nullptr},
    {"attribute", "glossiness", FIGURE, "attribute paint {", "glossiness = 12;", "*"},
    {"attribute", "hsv", FIGURE, "attribute paint {", "hsv = (0.3, 0.5, 0.5);"},
    {"attribute", "refraction", FIGURE, "attribute paint {", "refraction = (0.1, 0.2, 0.3);"},
    {"attribute", "refraction", FIGURE, "attribute paint {", "refraction = 0.4;"},
    {"attribute", "rgb", FIGURE, "attribute paint {", "rgb = (0.1, 0.9, 0.2);"},
    // Read, but a material keeps no transparent colour of its own: nothing to hold.
    {"attribute", "rtransparency", FIGURE, "attribute paint {", nullptr},
    {"attribute", "shademode", FIGURE, "attribute paint {", nullptr},
    {"attribute", "specular", FIGURE, "attribute paint {", "specular = (0.7, 0.6, 0.5);"},
    {"attribute", "stexture", FIGURE, "attribute blend {", "stexture = (\"marble\", paint, gold, 2.5);"},
    {"attribute", "texture", FIGURE, "attribute blend {",
     "texture = (\"box.pss\", \"a\", 2, paint, gold, 0.5);", "0"},
    {"attribute", "transexp", FIGURE, "attribute paint {", "transexp = 3;", "*"},
    {"attribute", "transparency", FIGURE, "attribute paint {", "transparency = (0.1, 0.9, 2);", "2"},
    {"attribute", "wrap", FIGURE, "attribute paint {", "wrap = trans(1, 2, 3);"},
    {"attribute", "maxtrans", FIGURE, "attribute paint {", "maxtrans = 0.8;"},
    {"attribute", "mintrans", FIGURE, "attribute paint {", "mintrans = 0.2;"},
    {"segment", "attribute", FIGURE, "figure rig { segment arm {", nullptr},
    {"light", "attribute", FIGURE, "figure rig { light lamp {", nullptr},
    {"segment", "attributes", FIGURE, "figure rig { segment arm {", nullptr},
    {"segment", "centerofmass", FIGURE, "figure rig { segment base {", "centerofmass = (0.5, 0.25, 0);"},
    {"segment", "density", FIGURE, "figure rig { segment arm {", "density = 1.5;"},
    {"segment", "display_mode", FIGURE, "figure rig { segment base {", nullptr},
    {"segment", "inertia", FIGURE, "figure rig { segment base {", "inertia = (1, 2.5, 3);"},
    {"segment", "mass", FIGURE, "figure rig { segment base {", "mass = 3;"},
    {"segment", "psurf", FIGURE, "figure rig { segment arm {", "psurf = \"box.pss\" * scale(2, 1, 1);"},
    {"light", "psurf", FIGURE, "figure rig { light lamp {", "psurf = \"box.pss\" * scale(1, 3, 1);"},
    {"segment", "sphere", FIGURE, "figure rig { segment base {", "sphere = 2;"},
    {"segment", "vrpd", FIGURE, "figure rig { segment base {", "vrpd = 1.5;"},
    {"node", "location", FIGURE, "figure rig { node lamp.3 {", "location = (0.5, 2, 0);"},
    {"light", "intensity", FIGURE, "figure rig { light lamp {", "intensity = 0.5;"},
    {"light", "attenuation", FIGURE, "figure rig { light lamp {", "attenuation = (1, 0.25);"},
    {"light", "concentration", FIGURE, "figure rig { light lamp {", "concentration = 12;", "*"},
    {"light", "color", FIGURE, "figure rig { light lamp {", "color = (1, 0.5, 0);"},
    {"light", "ambient", FIGURE, "figure rig { light lamp {", "ambient = (0.2, 0.1, 0.3);"},
    {"segment", "path", FIGURE, "figure rig { segment track {",
     "path = (\"spline\", 21, (site)mover, (site)p0, 0.00, 1, (site)p1, 0.40, 0, (site)p2, 1.00, 1);",
     "0,2,4,6",
     // A sample count refused leaves the default.
     "path = (\"spline\", (site)mover, (site)p0, 0.00, 1, (site)p1, 0.40, 0, (site)p2, 1.00, 1);"},
    {"segment", "site_scale", FIGURE, "figure rig { segment base {",
     "site_scale = ((site)rig.base.root, (site)rig.base.top, (1, 1, 1), (1, 2, 2), \"y\");"},
    {"segment", "node_scale", FIGURE, "figure rig { segment arm {",
     "node_scale = ((node)arm.1, (node)arm.8, (1, 1, 1), (1, 1.5, 1), \"y\");"},
    {"site", "globalforce", FIGURE, "figure rig { site base.top {", "globalforce = (7, 8, 9);"},
    {"site", "globalmoment", FIGURE, "figure rig { site base.top {", "globalmoment = (1, 3, 5);"},
    {"site", "localforce", FIGURE, "figure rig { site base.top {", "localforce = (1, 2, 3);"},
    {"site", "localmoment", FIGURE, "figure rig { site base.top {", "localmoment = (4, 5, 6);"},
    {"site", "location", FIGURE, "site world.target {", "location = trans(3, 4, 5);"},
    {"site", "location", FIGURE, "figure rig { site arm.tip {", "location = trans(2, 9, 1) * scale(1, 2, 1);"},
    {"site", "moment", FIGURE, "figure rig { site base.side {", "moment = (2, 4, 6);"},
    {"joint", "displacement", FIGURE, "figure rig { joint shoulder {", "displacement = (10, 20, 30);"},
    {"joint", "displacement", FIGURE, "figure rig { joint fixed {", "displacement = trans(1, 2, 3);"},
    {"joint", "damp", FIGURE, "figure rig { joint shoulder {", "damp = (1.5, 2.5, 3.5);"},
    {"joint", "llimit", FIGURE, "figure rig { joint shoulder {", "llimit = (-40, -30, -20);"},
    {"joint", "ndata", FIGURE, "figure rig { joint shoulder {",
     "ndata = (((4, 1, 0, 0), (0, 4, 1, 0), (0, 0, 4, 1), (1, 0, 0, 4)), (5, 6, 7, 8), (9, (1, 2), 3, 4));"},
    {"joint", "pdata", FIGURE, "figure rig { joint shoulder {",
     "pdata = (((1, 2, 3, 4), (5, 6, 7, 8), (9, 10, 11, 12), (13, 14, 15, 16)), (2, 2, 2, 2), (3, 3, 3, 3));"},
    {"joint", "nstrength", FIGURE, "figure rig { joint shoulder {", "nstrength = (5, (6, 7), 8);"},
    {"joint", "pstrength", FIGURE, "figure rig { joint shoulder {", "pstrength = (3, 4, 5);"},
    {"joint", "stiff", FIGURE, "figure rig { joint shoulder {", "stiff = (0.5, 0.25, 0.125);"},
    {"joint", "stiffness", FIGURE, "figure rig { joint slide {", "stiffness = (0.75);"},
    {"joint", "tolerance", FIGURE, "figure rig { joint shoulder {", "tolerance = (0.1, 0.2, 0.3);"},
    {"joint", "type", FIGURE, "figure rig { joint shoulder {", nullptr},
    {"joint", "ulimit", FIGURE, "figure rig { joint shoulder {", "ulimit = (40, 30, 20);"},
    {"joint", "rest", FIGURE, "figure rig { joint shoulder {", "rest = (5, 10, 15);"},
    {"figure", "archive", FIGURE, "figure rig {", nullptr},
    {"figure", "attachment", FIGURE, "figure rig {", nullptr},
    {"figure", "root", FIGURE, "figure rig {", nullptr},
    {"figure", "Smooth", FIGURE, "figure rig {", nullptr},
    {"figure", "location", FIGURE, "figure rig {", "location = trans(1, 2, 3);"},
    {"figure", "mesh", FIGURE, "figure rig {", nullptr},
    {"figure", "human_version", FIGURE, "figure rig {", "human_version = 2.5;"},
    {"posture", "root", FIGURE, "figure rig { posture bent {", nullptr},
    {"posture", "location", FIGURE, "figure rig { posture bent {", "location = trans(4, 5, 6);"},
    // Marks the posture as the user's whatever the value.
    {"posture", "user_defined", FIGURE, "figure rig { posture bent {", nullptr},
    {"constraint", "displacement", FIGURE, "constraint reach {", "displacement = trans(0, 1, 2);"},
    {"constraint", "endeffector", FIGURE, "constraint reach {", nullptr},
    {"constraint", "goal", FIGURE, "constraint reach {", nullptr},
    {"constraint", "param", FIGURE, "constraint reach { type = point_to_line;",
     "param = ((1, 0, 0), (0, 1, 0));"},
    {"constraint", "poweight", FIGURE, "constraint reach {", "poweight = 0.6;"},
    {"constraint", "startjoint", FIGURE, "constraint reach {", nullptr},
    {"constraint", "priority", FIGURE, "constraint reach {", "priority = 2;", "*"},
    {"constraint", "type", FIGURE, "constraint reach {", "type = (point_to_line, aim, 0.75);"},
    {"constraint", "weight", FIGURE, "constraint reach {", "weight = 2.5;"},
    {"figure", "support", HUMAN, "figure human {", nullptr},
    {"figure", "behavior", HUMAN, "figure human {",
     "behavior = (\"torso\", \"release\", 2, 16, 16, 1, 90, 1);", "0,1,2,3,5"},
    {"figure", "behavior", HUMAN, "figure human {", "behavior = (\"neck\", \"centered\", 1);", "*"},
    {"posture", "behavior", HUMAN, "figure human { posture seated {", nullptr},
    {"posture", "support", HUMAN, "figure human { posture seated {", nullptr},
    {"jointcouple", "limit", HUMAN, "figure human { jointcouple spine {",
     "limit = ((1, 0, 0, 30), (0, 1, 0, 20), (0, 0, 1, 10));"},
    {"jointcouple", "displacement", HUMAN, "figure human { jointcouple left_shoulder {",
     "displacement = (0.25, 0.5, 0.125);"},
    {"motion", "figure", FIGURE, "motion m0 { type = \"color\";", nullptr},
    {"motion", "starttime", FIGURE, colorMotion,
     "starttime = 2sec;", "*"},
    {"motion", "duration", FIGURE, colorMotion,
     "duration = 3sec;", "*"},
    {"motion", "off", FIGURE, colorMotion, "off = 1;", "*"},
    {"motion", "velocitycontrol", FIGURE, colorMotion, nullptr},
    {"motion", "weightfunction", FIGURE, colorMotion, nullptr},
    {"motion", "type", FIGURE, "motion m0 { figure = (figure)rig;", nullptr},
    {"motion", "data", FIGURE, colorMotion,
     "data = (\"paint\", (1, 0.5, 0));"},
    {"motion", "data", HUMAN,
     "motion m0 { figure = (figure)human; type = \"joint\"; data = (1, (joint)human.left_elbow, (0deg, 5deg));",
     "data = (1, (joint)human.left_elbow, (0deg, 35deg));", "0"},
    {"motion", "data", HUMAN,
     "motion m0 { figure = (figure)human; type = \"scaleseg\"; data = (\"human.left_forearm\", (1, 1, 1));",
     "data = (\"human.left_forearm\", (1, 1.5, 1));"},
    {"motion", "data", HUMAN, "motion m0 { figure = (figure)human; type = \"human_arm\"; data = (\"left\", "
     "\"without wrist\", (site)human.neck.top, trans(0cm, 2cm, 0cm), \"no\", 1.5, 0);",
     "data = (\"left\", \"without wrist\", (site)human.neck.top, trans(1cm, 2cm, 3cm), \"no\", 2.5, 0);",
     "6"},
    {"channelset", "size", FIGURE, "channelset take {", "size = 2;", "*"},
    {"channelset", "count", FIGURE, "channelset take {", nullptr},
    {"channelset", "fps", FIGURE, "channelset take {", "fps = 15;", "*"},
    {"sharedchannel", "type", FIGURE, "channelset take { sharedchannel j1 {", nullptr},
    {"sharedchannel", "object", FIGURE, "channelset take { sharedchannel j1 {", nullptr},
    {"sharedchannel", "protofiletype", FIGURE, "channelset take { sharedchannel j1 {", nullptr},
    {"sharedchannel", "frame", FIGURE,
     "channelset take { size = 2; sharedchannel j1 { type = \"joint\"; object = \"left_elbow\"; "
     "protofiletype = \"human\";",
     "frame[1] = (0.1, 0.2);", "0"},
    {"sharedchannel", "frame", FIGURE,
     "channelset take { size = 2; sharedchannel clock { type = \"realtime\";", "frame[0] = 0.5;", "0"},
    {"boundchannelset", "channelset", FIGURE, "boundchannelset bound {", nullptr},
    {"boundchannelset", "figures", FIGURE, "boundchannelset bound {", nullptr},
    {"boundchannelset", "bindings", FIGURE, "boundchannelset bound {", nullptr},
};


bool isWhole(const Row& row, size_t index)
{
    const std::string wholes = row.wholes;
    if (wholes == "*")
        return true;
    std::istringstream in(wholes);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty() && std::stoul(item) == index)
            return true;
    return false;
}

// The statement with one number replaced, each way a number can be bad for it.
std::vector<std::string> badStatements(const Row& row)
{
    std::vector<std::string> out;
    const std::string statement = row.statement;
    const std::vector<numbervariants::Literal> found = numbervariants::literals(statement);
    for (size_t k = 0; k < found.size(); ++k) {
        if (!numbervariants::tried(k, found.size(), isWhole(row, k)))
            continue;
        for (const char* number : numbervariants::badNumbers(isWhole(row, k)))
            out.push_back(numbervariants::replaced(statement, found[k], number));
    }
    return out;
}

// The scene without the row's blocks, or with them holding the statement.
std::string bareScene(const Row& row) { return row.scene == FIGURE ? figureScene : humanScene; }

std::string sceneWith(const Row& row, const std::string& statement)
{
    const std::string open = row.open;
    const auto closes = std::count(open.begin(), open.end(), '{');
    return std::string(row.scene == FIGURE ? figureScene : humanScene) + open + "\n    " + statement + "\n" +
           std::string(static_cast<size_t>(closes), '}') + "\n";
}

// The scene and animation as tarn writes them.
bool writeAsTarn(const std::string& path)
{
    return WriteEnvironmentWith(path.c_str(), 1, 1, nullptr, 0, [](std::string& out, const char* to) {
               const tnTakeWriting takes;
               for (tnChannelSet* set : gList::snapshot<tnChannelSet>(env->getChannelSets()))
                   if (tnTakeWriting::firstCopy(set))
                       out += set->text();
               return env->motionsText(out, to, 0, 0) != 0;
           }) != 0;
}

// What reading one text did: the library's errors and warnings, what the scene held after, and,
// when asked, whether it wrote and what.
struct Reading {
    std::vector<std::string> errors, warnings;
    std::vector<std::string> digest;
    bool wrote = false;
    std::string written;
};

// Reads the text in a child process of this one (started, nothing read), and writes the scene
// to written when one is given.
Reading readFreshInChild(const std::string& folder, const std::string& text, bool write)
{
    const std::string source = folder + "/scene.env", copy = folder + "/copy.env";
    std::ofstream(source) << text;
    std::filesystem::remove(copy);
    const std::string result = scenedigest::inChild([&] {
        MessageCapture messages;
        env->load(source.c_str());
        std::string out;
        for (const CapturedMessage& m : messages.all())
            if (m.slot == 'E' || m.slot == 'W') {
                std::string line = m.text;
                std::replace(line.begin(), line.end(), '\n', ' ');
                out += std::string(1, m.slot) + " " + line + "\n";
            }
        for (const std::string& line : scenedigest::lines())
            out += "D " + line + "\n";
        if (write)
            out += std::string("S ") + (writeAsTarn(copy) ? "1" : "0") + "\n";
        return out;
    });
    Reading reading;
    std::istringstream in(result);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("E ", 0) == 0)
            reading.errors.push_back(line.substr(2));
        else if (line.rfind("W ", 0) == 0)
            reading.warnings.push_back(line.substr(2));
        else if (line.rfind("D ", 0) == 0)
            reading.digest.push_back(line.substr(2));
        else if (line.rfind("S ", 0) == 0)
            reading.wrote = line == "S 1";
        else
            reading.errors.push_back("the child: " + line);
    }
    if (write)
        reading.written = FreshTrips::comparable(FreshTrips::readFile(copy));
    return reading;
}

// Each child starts from the same process, so one text read the same way reads alike every time:
// the rows of a block share their scene without the statement, its copy and the bare scene.
Reading readInChild(const std::string& folder, const std::string& text, bool write)
{
    static std::map<std::tuple<std::string, std::string, bool>, Reading> readings;
    const auto key = std::make_tuple(folder, text, write);
    auto found = readings.find(key);
    if (found == readings.end())
        found = readings.emplace(key, readFreshInChild(folder, text, write)).first;
    return found->second;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "  " + line + "\n";
    return text;
}

// The library started once in this process; every text is read in a child of it.
class NonFiniteFields : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* file : {"blocks/box.pss", "human/human.fig", "human/part.pss"})
            std::filesystem::copy(std::string(TARN_TEST_DATA) + "/" + file, folder.path());
        ASSERT_TRUE(tnKit::Init(sourceRoot(), nullptr, nullptr, 0));
    }

    // Every row of the blocks named: the statement's own numbers change the scene, and each bad
    // one is refused as the comment at the top says.
    void expectRowsRefuse(const std::set<std::string>& blocks)
    {
        int rowsRun = 0;
        for (const Row& row : rows) {
            if (!blocks.count(row.block) || !row.statement)
                continue;
            ++rowsRun;
            expectRowRefuses(row);
        }
        EXPECT_GT(rowsRun, 0);
    }

    void expectRowRefuses(const Row& row)
    {
        const std::string name = std::string(row.block) + "." + row.field + " (" + row.statement + ")";
        const Reading reference = readInChild(folder.path(), sceneWith(row, ""), true);
        ASSERT_EQ("", joined(reference.errors)) << name << ": the scene without the statement";
        ASSERT_TRUE(reference.wrote) << name;
        const Reading good = readInChild(folder.path(), sceneWith(row, row.statement), false);
        ASSERT_EQ("", joined(good.errors)) << name << ": the statement as it stands";
        ASSERT_NE("", FreshTrips::difference(reference.digest, good.digest))
            << name << ": the statement changes nothing the digest shows";
        const Reading readBack = readInChild(folder.path(), reference.written, false);
        EXPECT_EQ("", joined(readBack.errors) + joined(readBack.warnings)) << name << ": the reference's copy read back";
        // The field as it was, or, where the reader refuses the block whole, no block; or the
        // statement without the part a reader refuses alone.
        std::vector<std::vector<std::string>> held = {reference.digest,
                                                      readInChild(folder.path(), bareScene(row), false).digest};
        if (row.kept)
            held.push_back(readInChild(folder.path(), sceneWith(row, row.kept), false).digest);
        const std::vector<std::string> variants = badStatements(row);
        EXPECT_FALSE(variants.empty()) << name << ": no number to make bad";
        for (const std::string& bad : variants) {
            const std::string where = std::string(row.block) + "." + row.field + ": " + bad;
            const Reading read = readInChild(folder.path(), sceneWith(row, bad), true);
            const std::string errors = joined(read.errors);
            EXPECT_TRUE(errors.find("scene.env\", line ") != std::string::npos &&
                        errors.find(row.field) != std::string::npos)
                << where << ": no error naming the file, line and field; errors:\n" << errors;
            EXPECT_TRUE(std::find(held.begin(), held.end(), read.digest) != held.end())
                << where << ": the scene read (+) and without the statement (-)\n"
                << FreshTrips::difference(reference.digest, read.digest) << "without the block (-):\n"
                << FreshTrips::difference(held[1], read.digest);
            EXPECT_TRUE(read.wrote) << where << ": not written; errors:\n" << errors;
            if (read.written == reference.written)
                continue;
            const Reading back = readInChild(folder.path(), read.written, false);
            EXPECT_EQ("", joined(back.errors) + joined(back.warnings))
                << where << ": the copy read back; the copy:\n" << read.written;
        }
    }

    ScriptEnvironment environment;
    ScratchDir folder;
};

}  // namespace nonfinitefields

using nonfinitefields::NonFiniteFields;

// Every registered field has a row (one that takes no number says so), and every row names one.
TEST_F(NonFiniteFields, EveryRegisteredFieldHasARow)
{
    std::set<std::pair<std::string, std::string>> registered, rowed;
    for (const auto& row : nonfinitefields::rows)
        rowed.insert({row.block, row.field});
    for (const auto& key : tamfieldnames()) {
        registered.insert(key);
        EXPECT_EQ(1u, rowed.count(key)) << "field " << key.second << " of block " << key.first << " has no row";
    }
    for (const auto& key : rowed)
        EXPECT_EQ(1u, registered.count(key)) << "row " << key.first << "." << key.second << " names no field";
}

TEST_F(NonFiniteFields, MaterialFields) { expectRowsRefuse({"attribute", "texture"}); }
TEST_F(NonFiniteFields, SegmentLightAndNodeFields) { expectRowsRefuse({"segment", "light", "node"}); }
TEST_F(NonFiniteFields, SiteFields) { expectRowsRefuse({"site"}); }
TEST_F(NonFiniteFields, JointFields) { expectRowsRefuse({"joint"}); }
TEST_F(NonFiniteFields, FigureAndPostureFields) { expectRowsRefuse({"figure", "posture"}); }
TEST_F(NonFiniteFields, ConstraintFields) { expectRowsRefuse({"constraint"}); }
TEST_F(NonFiniteFields, JointCoupleFields) { expectRowsRefuse({"jointcouple"}); }
TEST_F(NonFiniteFields, MotionFields) { expectRowsRefuse({"motion", "motiongroup"}); }
TEST_F(NonFiniteFields, ChannelSetFields) { expectRowsRefuse({"channelset", "sharedchannel", "boundchannelset"}); }
