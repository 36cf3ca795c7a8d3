// The readers of the files a scene leans on, file kind by file kind: every kind of number a
// file holds (each number of the template that its line's words and place in the line tell
// apart), made not finite (1e999, -1e999, (1e999-1e999)) and, where it is a whole number, beyond
// an int (3e9), each in turn: the reader reports it (where it reports such things) and what it
// stored holds no number that is not finite, whether it read the file or refused it whole. The
// template as it stands reads without a report. Each file is read in a child process of one that
// made the rest of what the reader needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gList.h"
#include "psurf.h"
#include "skin/SkinAccess.h"
#include "support/FreshTrips.h"
#include "support/MessageCapture.h"
#include "support/NumberVariants.h"
#include "support/ScratchDir.h"
#include "support/ScriptFileFinding.h"
#include "support/StartUp.h"
#include "tnAnthroPercentiles.h"
#include "tnAnthroQuery.h"
#include "tnFigureImp.h"
#include "tnFindfile.h"
#include "tnHandShape.h"
#include "tnHuman.h"
#include "tnJoint.h"
#include "tnKit.h"
#include "tnChannelClasses.h"
#include "tnChannelFile.h"
#include "tnLandmark.h"
#include "tnMaterialImp.h"
#include "tnMeshGeometry.h"
#include "tnMeshInternals.h"
#include "tnMotion.h"
#include "tnPy.h"
#include "tnSmoothSkin.h"
#include "tnTimeline.h"

namespace nonfinitefiles {

// What a reader kept, as numbers; "refused" when it refused the file whole.
struct Stored {
    bool refused = false;
    std::vector<float> numbers;
    void add(const float* values, int n) { numbers.insert(numbers.end(), values, values + n); }
    void add(const gMatrix& m) { add(&m.m[0][0], 16); }
};

// Whether a number of the template is a whole number: by its line with every number as "#", and
// its place among the line's numbers.
using WholeTest = bool (*)(const std::string& line, size_t place);
bool noWholes(const std::string&, size_t) { return false; }

struct FileKind {
    const char* name;
    const char* file;  // the template, under the test data; copied to the fixture's folder
    Stored (*read)(const std::string& path);
    WholeTest whole;
    bool reports = true;  // false: the reader answers "no value" for a bad number, as it must
    bool braceComments = false;  // "{...}" is a comment: its numbers are no numbers
    // Numbers the reader passes over, or reads as atoi reads them (the rig files' whole numbers:
    // "1e999" is 1 there): no report is asked for, only that nothing stored is not finite.
    WholeTest unread = noWholes;
    const char* nan = "nan";  // a NaN as the file writes it
};

// An attribute's value ("ID=\"#\""), and the numbers of a tag that holds whole numbers (a
// colour's bytes, a bone's parent and children, a landmark normal's axes).
bool quotedOrTagged(const std::string& line, size_t place)
{
    size_t at = 0;
    for (size_t k = 0; k <= place; ++k)
        at = line.find('#', k ? at + 1 : 0);
    if (std::count(line.begin(), line.begin() + static_cast<long>(at), '"') % 2 == 1)
        return true;
    for (const char* tag : {"<PARENTID>", "<CHILDID>", "<AMBIENT>", "<DIFFUSE>", "<SPECULAR>", "<Normal "})
        if (line.find(tag) != std::string::npos)
            return true;
    return false;
}
// "nfiles=#" and the other counts of a configuration.
// A bone's transforms: the bone follows its segment.
bool skeletonUnread(const std::string& line, size_t place)
{
    return quotedOrTagged(line, place) || line.find("TRANSLATION>") != std::string::npos ||
           line.find("ROTATION>") != std::string::npos;
}
bool countLine(const std::string& line, size_t) { return line.compare(0, 1, "n") == 0 && line.find('=') != std::string::npos; }
// A twist file's whole-number lines; the bone lines hold fractions.
bool twistWhole(const std::string& line, size_t)
{
    for (const char* word : {"nregions", "twistangle", "axis", "togap", "fromgap", "outgoing", "nbones"})
        if (line.rfind(word, 0) == 0)
            return true;
    return false;
}
bool handShapeWhole(const std::string& line, size_t) { return line.rfind("count", 0) == 0; }
// A surface's face lines and bracketed words but for their coordinates; the node lines (before the
// first ";;") hold coordinates.
bool surfaceWhole(const std::string& line, size_t place)
{
    static const std::set<std::string> coordinates = {"# # #", "# # # [ rgb( #, #, #) ]", "# # # [rgb(#,#,#)]"};
    // A node's coordinates, and the numbers in brackets with a word that takes fractions.
    if (coordinates.count(line) || line.find("times") != std::string::npos || line.find('(') != std::string::npos)
        return line.find("atexture") != std::string::npos && place == 0;
    return true;
}

// The rig's human, made once in the parent; each child gives it a skin from the folder's files.
struct Rig {
    std::string folder;
    tnFigureImp* figure = nullptr;
    tnHuman* human = nullptr;
};
Rig& rig()
{
    static Rig made;
    return made;
}

// The skin of the configuration, posed, with every vertex, normal and weight, landmark and the
// rig root; the materials the rig's files made.
Stored skinOf(const std::string& configuration)
{
    Stored out;
    rig().figure->setMesh(configuration.c_str());
    tnSmoothSkinImpl* skin = tnSmoothSkinImpl::create(rig().human);
    if (!skin) {
        out.refused = true;
        return out;
    }
    float turn[6] = {0.6f, 0.3f, 0.2f};
    for (const char* joint : {"right_shoulder", "left_elbow", "right_hip"})
        rig().figure->findJoint(joint)->setAngles(turn, 0);
    skin->update();
    gMatrix root;
    skin->getRigRoot(root);
    out.add(root);
    for (int i = 0; i < skin->getNumMeshes(); i++) {
        tnMeshGeometry* mesh = skin->getMeshGeometry(i);
        for (int v = 0; v < mesh->getNumNodes(); v++) {
            gVector p, n;
            mesh->getNodeCoords(v, p);
            mesh->getNodeNormal(v, n);
            float weights[4] = {};
            mesh->getMeshInternals()->getVertexWeights(v, weights);
            out.add(p.v, 3);
            out.add(n.v, 3);
            out.add(weights, 4);
        }
    }
    for (int b = 0; b < skin->getNumBones(); b++)
        out.add(tnSmoothSkinTest::boneMatrix(skin, b));
    for (int i = 0; i < skin->getNumLandmarks(); i++) {
        gMatrix at;
        skin->getLandmark(i)->getTPoseMatrix(at);
        out.add(at);
        skin->getLandmark(i)->getGlobal(at);
        out.add(at);
    }
    for (tnMaterialImp* m : gList::snapshot<tnMaterialImp>(tnMaterialImp::list())) {
        gVector colour;
        for (auto get : {&tnMaterialImp::getAmbient, &tnMaterialImp::getDiffuse, &tnMaterialImp::getSpecular}) {
            (m->*get)(colour);
            out.add(colour.v, 3);
        }
        const float glossiness = static_cast<float>(m->getGlossiness());
        out.add(&glossiness, 1);
    }
    return out;
}

Stored rigRead(const std::string&) { return skinOf(rig().folder + "/rig.cfg"); }
Stored twistRigRead(const std::string&) { return skinOf(rig().folder + "/twist_rig.cfg"); }

Stored handShapesRead(const std::string& path)
{
    Stored out;
    tnHandShape* shapes = tnHandShape::load(path.c_str());
    if (!shapes) {
        out.refused = true;
        return out;
    }
    gList* names = shapes->getEntryList();
    for (char* name : gList::snapshot<char>(names))
        if (const std::vector<float>* values = shapes->getEntry(name))
            out.add(values->data(), static_cast<int>(values->size()));
    return out;
}

// The surface as its writer writes it, every number it holds read back from that text.
Stored surfaceRead(const std::string& path)
{
    Stored out;
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    tnPsurf* surface = readpsurf(name.data(), nullptr, nullptr, nullptr);
    if (!surface) {
        out.refused = true;
        return out;
    }
    char* buffer = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&buffer, &size);
    fwritepsurf(surface, file, 2, 1);
    std::fclose(file);
    const std::string text(buffer, size);
    std::free(buffer);
    for (const numbervariants::Literal& l : numbervariants::literals(text, true))
        out.numbers.push_back(std::strtof(text.substr(l.at, l.length).c_str(), nullptr));
    for (const char* word : {"nan", "inf"})
        if (text.find(word) != std::string::npos)
            out.numbers.push_back(NAN);
    freepsurf(surface);
    return out;
}

// The equation module as the library asks it: its databases, percentiles, the stature and weight
// at each, and what an equation object answers.
Stored anthroRead(const std::string& path)
{
    Stored out;
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const std::string import = "import sys\nsys.dont_write_bytecode = True\nsys.path.insert(0, '" + folder +
                               "')\nimport tnAnthroVariant as tnAnthro\n";
    std::filesystem::rename(path, folder + "/tnAnthroVariant.py");
    if (tnPy::evalSimple(import.c_str()) != 1) {
        out.refused = true;
        return out;
    }
    const float databases = static_cast<float>(getNumAnthroDatabases());
    const float count = static_cast<float>(getNumPercentiles("ANSUR"));
    out.add(&databases, 1);
    out.add(&count, 1);
    for (int i = 0; i < 6; ++i) {
        const float p = getPercentile("ANSUR", i);
        const float values[3] = {p, getStatureValueInCM("ANSUR", p, tnHuman::MALE),
                                 getWeightValueInKG("ANSUR", p, tnHuman::FEMALE)};
        out.add(values, 3);
    }
    for (const auto& asked : {std::pair<float, float>{-1, 80}, {175, -1}}) {
        tnAnthroAnswers answers;
        askAnthroDatabase("ANSUR", "fig", asked.first, asked.second, answers);
        out.add(&answers.stature, 1);
        out.add(&answers.weight, 1);
        out.add(&answers.dimensions[0][0], 30);
    }
    return out;
}

// The scene text read from a file beside the one under test; the loader's answer.
int loadBeside(const std::string& path, const std::string& text)
{
    const std::string scene = path + ".env";
    std::ofstream(scene) << text;
    return env->load(scene.c_str());
}

// A motion group's template, referred to by a scene over a figure with the material its member
// colours: the members' spans and data. Its fields are those of motion blocks.
Stored motionGroupRead(const std::string& path)
{
    Stored out;
    loadBeside(path, "attribute paint { color = (0.5, 0.5, 0.5); }\n"
                     "figure bob { segment s { attributes = paint; } site s.base { } root = bob.s.base; }\n"
                     "motiongroup [\"" + path + "\"] ((figure)bob, 1sec, 2sec) walk;\n");
    for (tnMotion* m : tn.timeline ? tn.timeline->getMotions() : std::vector<tnMotion*>()) {
        const float span[2] = {static_cast<float>(m->getStartTime()), static_cast<float>(m->getDuration())};
        out.add(span, 2);
        const std::string data = m->serialize() ? m->serialize() : "";
        for (const numbervariants::Literal& l : numbervariants::literals(data, true))
            out.numbers.push_back(std::strtof(data.substr(l.at, l.length).c_str(), nullptr));
        for (const char* word : {"nan", "inf"})
            if (data.find(word) != std::string::npos)
                out.numbers.push_back(NAN);
    }
    return out;
}

// A frame file read into a joint's, a figure's and the clock's channels of a figure made here:
// every frame's angle, location and time.
Stored channelFileRead(const std::string& path)
{
    Stored out;
    if (!loadBeside(path, "figure bob { segment seg0 { } segment seg1 { } site seg0.in { } site seg0.out { }\n"
                          "site seg1.in { } joint j1 { connect seg0.out to seg1.in; type = R(x); }\n"
                          "root = bob.seg0.in; }\n")) {
        out.refused = true;
        return out;
    }
    tnFigure* bob = env->findFigure("bob");
    constexpr long frames = 3;
    auto* joint = new tnJointChannel(bob->getJoints() ? gList::snapshot<tnJoint>(bob->getJoints()).front() : nullptr,
                                     0, frames, "bob.j1");
    auto* figure = new tnFigureChannel(bob, 0, frames, "bob");
    auto* clock = new tnRealtimeChannel(0, frames);
    gList* channels = nullptr;
    for (tnChannel* c : std::initializer_list<tnChannel*>{joint, figure, clock})
        gList::append(&channels, c);
    if (!ReadChannels(path.c_str(), channels))
        out.refused = true;
    for (long f = 0; f < frames; ++f) {
        const float values[2] = {joint->getAngle(f, 0), clock->getRealtime(f)};
        out.add(values, 2);
        out.add(figure->getLocation(f));
    }
    return out;
}

// A frame's number in brackets, a whole number read as strtol reads it: a bad one leaves the line
// to the frame before, unreported.
bool frameIndex(const std::string& line, size_t place) { return place == 0 && line.rfind("[#]", 0) == 0; }

// The file kinds, each with its reader.
const FileKind rigKinds[] = {
    {"rig configuration", "skin/rig.cfg", rigRead, countLine, true, false, countLine},
    {"skeleton", "skin/rig_skeleton.xsf", rigRead, quotedOrTagged, true, false, skeletonUnread},
    {"mesh", "skin/rig_body.xmf", rigRead, quotedOrTagged, true, false, quotedOrTagged},
    {"rig material", "skin/rig_skin.xrf", rigRead, quotedOrTagged, true, false, quotedOrTagged},
    {"landmarks", "skin/landmarks_rig.txt", rigRead, quotedOrTagged, true, false, quotedOrTagged},
};
const FileKind twistKinds[] = {
    {"twist configuration", "skin/twist_rig.cfg", twistRigRead, countLine, true, false, countLine},
    {"twist", "skin/twist_arm.txt", twistRigRead, twistWhole, true, false, twistWhole},
    {"twist mesh", "skin/twist_forearm.xmf", twistRigRead, quotedOrTagged, true, false, quotedOrTagged},
};
const FileKind handShapeKinds[] = {
    {"hand shapes", "handshapes/v60.data", handShapesRead, handShapeWhole},
};
const FileKind surfaceKinds[] = {
    {"surface", "psurf/csurfs.pss", surfaceRead, surfaceWhole, true, true},
    {"textured surface", "psurf/textures.pss", surfaceRead, surfaceWhole, true, true},
};
const FileKind motionGroupKinds[] = {
    {"motion group template", "motion/walk_group.mot", motionGroupRead, noWholes, true, false, noWholes,
     "(1e999-1e999)"},
};
const FileKind channelFileKinds[] = {
    {"channel frames", "channelfile/numbers.chan", channelFileRead, frameIndex, true, false, frameIndex,
     "(1e999-1e999)"},
};
const FileKind anthropometricKinds[] = {
    {"anthropometric tables", "../../library/script/tnAnthro.py", anthroRead, noWholes, false, false, noWholes,
     "float('nan')"},
};

std::string readText(const std::string& path) { return FreshTrips::readFile(path); }

// A number's line with every number written "#", and its place among the line's numbers.
std::pair<std::string, size_t> lineOf(const std::string& text, const numbervariants::Literal& number,
                                      const std::vector<numbervariants::Literal>& all)
{
    const size_t newline = text.rfind('\n', number.at);
    const size_t begin = newline == std::string::npos ? 0 : newline + 1;
    const size_t end = std::min(text.find('\n', number.at), text.size());
    std::string line;
    size_t from = begin, place = 0;
    for (const auto& l : all)
        if (l.at >= begin && l.at < end) {
            place += l.at < number.at ? 1 : 0;
            line += text.substr(from, l.at - from) + "#";
            from = l.at + l.length;
        }
    line += text.substr(from, end - from);
    line.erase(0, line.find_first_not_of(" \t"));
    return {line, place};
}

struct Variant {
    std::string text, what;
    bool reported;  // the reader must report it
};

// The template with each kind of number made bad in each way, the first number of each kind.
std::vector<Variant> variants(const FileKind& kind, const std::string& text)
{
    std::vector<Variant> out;
    const auto all = numbervariants::literals(text, true);
    std::set<std::pair<std::string, size_t>> seen;
    for (const auto& l : all) {
        const auto key = lineOf(text, l, all);
        const size_t inLine = static_cast<size_t>(std::count(key.first.begin(), key.first.end(), '#'));
        if (!numbervariants::tried(key.second, inLine, kind.whole(key.first, key.second)) ||
            !seen.insert(key).second)
            continue;
        for (const char* number : numbervariants::badNumbers(kind.whole(key.first, key.second), kind.nan))
            out.push_back({numbervariants::replaced(text, l, number),
                           "\"" + key.first + "\" number " + std::to_string(key.second) + " as " + number,
                           kind.reports && !kind.unread(key.first, key.second)});
    }
    return out;
}

// The reader's reports and what it stored, read in a child.
struct Outcome {
    std::vector<std::string> reports;
    Stored stored;
};

Outcome readInChild(const FileKind& kind, const std::string& path)
{
    const std::string text = scenedigest::inChild([&] {
        MessageCapture messages;
        const Stored stored = kind.read(path);
        std::string out = stored.refused ? "R\n" : "";
        char number[64];
        for (float f : stored.numbers) {
            std::snprintf(number, sizeof number, "N %g\n", static_cast<double>(f));
            out += number;
        }
        for (const CapturedMessage& m : messages.all())
            if (m.slot == 'E') {
                std::string line = m.text;
                std::replace(line.begin(), line.end(), '\n', ' ');
                out += "E " + line + "\n";
            }
        return out;
    });
    Outcome outcome;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line == "R")
            outcome.stored.refused = true;
        else if (line.rfind("N ", 0) == 0)
            outcome.stored.numbers.push_back(std::strtof(line.c_str() + 2, nullptr));
        else if (line.rfind("E ", 0) == 0)
            outcome.reports.push_back(line.substr(2));
        else
            outcome.reports.push_back("the child: " + line);
    }
    return outcome;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "  " + line + "\n";
    return text;
}

bool allFinite(const Stored& stored)
{
    return std::all_of(stored.numbers.begin(), stored.numbers.end(), [](float f) { return std::isfinite(f); });
}

// Each kind: the template reads without a report and stores only finite numbers; each variant
// is reported (where the reader reports) and stores none that is not finite.
void expectKindsRefuse(const std::string& folder, const FileKind* kinds, size_t count)
{
    for (size_t k = 0; k < count; ++k) {
        const FileKind& kind = kinds[k];
        const std::string source = std::string(TARN_TEST_DATA) + "/" + kind.file;
        const std::string path = folder + "/" + std::filesystem::path(kind.file).filename().string();
        std::string text = readText(source);
        for (size_t open; kind.braceComments && (open = text.find('{')) != std::string::npos;)
            text.erase(open, text.find('}', open) - open + 1);
        ASSERT_FALSE(text.empty()) << kind.name;
        std::ofstream(path, std::ios::binary) << text;
        const Outcome plain = readInChild(kind, path);
        ASSERT_EQ("", joined(plain.reports)) << kind.name << ": the template";
        ASSERT_FALSE(plain.stored.refused) << kind.name;
        ASSERT_FALSE(plain.stored.numbers.empty()) << kind.name;
        ASSERT_TRUE(allFinite(plain.stored)) << kind.name;
        const std::vector<Variant> all = variants(kind, text);
        EXPECT_FALSE(all.empty()) << kind.name;
        for (const Variant& v : all) {
            std::ofstream(path, std::ios::binary | std::ios::trunc) << v.text;
            const Outcome read = readInChild(kind, path);
            EXPECT_TRUE(!v.reported || !read.reports.empty()) << kind.name << ": " << v.what << ": not reported";
            EXPECT_TRUE(allFinite(read.stored))
                << kind.name << ": " << v.what << ": stored a number that is not finite; reports:\n"
                << joined(read.reports);
        }
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
}

}  // namespace nonfinitefiles

// The test rig's human, made from a copy of the test rig that the kinds' files are written into.
class NonFiniteRigFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        using namespace nonfinitefiles;
        startUp();
        ASSERT_TRUE(files.started());
        std::filesystem::create_directories(scratch.path() + "/human");
        std::filesystem::copy(std::string(TARN_TEST_DATA) + "/skin", folder, std::filesystem::copy_options::recursive);
        std::filesystem::copy(std::string(TARN_TEST_DATA) + "/human/part.pss", scratch.path() + "/human");
        ASSERT_NE(setinstallationpaths(folder.c_str(), sourceRoot()), 0);
        rig().folder = folder;
        rig().figure = tnFigureImp::readFromFile((folder + "/skin_human.fig").c_str(), "human");
        ASSERT_NE(nullptr, rig().figure);
        rig().figure->setMesh(nullptr);
        int ok = 0;
        rig().human = tnHuman::initHuman(rig().figure, &ok);
        ASSERT_NE(nullptr, rig().human);
    }

    ScriptFileFinding files;
    ScratchDir scratch;
    const std::string folder = scratch.path() + "/skin";
};

TEST_F(NonFiniteRigFiles, ConfigurationSkeletonMeshMaterialAndLandmarks)
{
    nonfinitefiles::expectKindsRefuse(folder, nonfinitefiles::rigKinds, std::size(nonfinitefiles::rigKinds));
}

TEST_F(NonFiniteRigFiles, TwistConfigurationTwistAndTwistMesh)
{
    nonfinitefiles::expectKindsRefuse(folder, nonfinitefiles::twistKinds, std::size(nonfinitefiles::twistKinds));
}

// Files read on their own, in a process with the script interpreter started.
class NonFiniteFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        ASSERT_TRUE(files.started());
    }
    template <size_t N>
    void expectKindsRefuse(const nonfinitefiles::FileKind (&kinds)[N])
    {
        nonfinitefiles::expectKindsRefuse(folder.path(), kinds, N);
    }

    ScriptFileFinding files;
    ScratchDir folder;
};

TEST_F(NonFiniteFiles, HandShapes) { expectKindsRefuse(nonfinitefiles::handShapeKinds); }
TEST_F(NonFiniteFiles, Surfaces) { expectKindsRefuse(nonfinitefiles::surfaceKinds); }
TEST_F(NonFiniteFiles, AnthropometricTables) { expectKindsRefuse(nonfinitefiles::anthropometricKinds); }
TEST_F(NonFiniteFiles, ChannelFrames) { expectKindsRefuse(nonfinitefiles::channelFileKinds); }

// A motion group's template is read by the description language, the library started as a host
// starts it.
TEST(NonFiniteMotionFiles, MotionGroupTemplates)
{
    ScriptEnvironment environment;
    ASSERT_TRUE(tnKit::Init(sourceRoot(), nullptr, nullptr, 0));
    ScratchDir folder;
    nonfinitefiles::expectKindsRefuse(folder.path(), nonfinitefiles::motionGroupKinds,
                                      std::size(nonfinitefiles::motionGroupKinds));
}
