// The rig reader's whole read: the configuration file, the skeleton and its bone names, the
// materials, the meshes and their names, and freeing what it made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ParseMeshAccess.h"
#include "support/MessageCapture.h"
#include "support/ScratchDir.h"
#include "support/ScriptFileFinding.h"
#include "support/StartUp.h"
#include "gList.h"
#include "tnBone.h"
#include "tnFigureImp.h"
#include "tnFindfile.h"
#include "tnMaterial.h"
#include "tnMaterialImp.h"
#include "tnMeshGeometry.h"
#include "tnMeshInternals.h"
#include "tnPosture.h"
#include "tnScene.h"
#include "tnSegment.h"
#include "tnValue.h"

namespace {

// Also the prefix of the full path the skinned figure is expected to report for its configuration.
const std::string kSkinData = std::string(TARN_TEST_DATA) + "/skin";

// Every out-argument of one read, freed as the skin frees them.
struct Rig {
    int ok = -1;
    // The pointers start at 1, the counts and `ok` at -1: values a read would not leave behind. A
    // test that later finds null or 0 therefore knows the reader wrote it, as the failure cases
    // check for `bones` and `nBodySections`.
    tnBone** bones = reinterpret_cast<tnBone**>(1);
    tnMeshGeometry** meshes = reinterpret_cast<tnMeshGeometry**>(1);
    tnTwistLink** twistLinks = reinterpret_cast<tnTwistLink**>(1);
    tnLandmarkImpl** landmarks = reinterpret_cast<tnLandmarkImpl**>(1);
    tnNormalLine** normalLines = reinterpret_cast<tnNormalLine**>(1);
    tnLandmarkLine** landmarkLines = reinterpret_cast<tnLandmarkLine**>(1);
    tnCrossSection** twoLine = reinterpret_cast<tnCrossSection**>(1);
    tnCrossSection** pointNormal = reinterpret_cast<tnCrossSection**>(1);
    tnBodySection** bodySections = reinterpret_cast<tnBodySection**>(1);
    int nLandmarks = -1, nNormalLines = -1, nLandmarkLines = -1, nTwoLine = -1, nPointNormal = -1;
    int nBodySections = -1;
    // Null tells the destructor that a test has already deleted the reader and taken over the
    // clean-up.
    tnParseMesh* reader = nullptr;

    // The whole read happens inside the tnParseMesh constructor, so when this returns the results
    // are in place and `ok` says whether it succeeded.
    Rig(const std::string& config, tnFigure* figure)
    {
        // The reader takes a writable char*, so it gets a copy and the caller's string stays
        // const.
        std::string path = config;
        reader = new tnParseMesh(&ok, &path[0], &bones, figure, &meshes, &twistLinks, &landmarks,
                                 &nLandmarks, &normalLines, &nNormalLines, &landmarkLines, &nLandmarkLines,
                                 &twoLine, &nTwoLine, &pointNormal, &nPointNormal, &bodySections,
                                 &nBodySections);
    }
    // Frees in a fixed order: rig structures, then meshes, then the reader. The reader must still
    // be alive for the first step, and one deleted before it reports an error.
    ~Rig()
    {
        if (reader == nullptr)
            return;
        // Taken before free(), so that the loop does not depend on what the reader keeps after
        // giving up its structures.
        const int meshCount = reader->getNumMeshes();
        free();
        // `meshes` is null after a read that failed in its configuration, hence the test in the
        // loop condition.
        for (int i = 0; meshes && i < meshCount; i++)
            delete meshes[i];
        delete[] meshes;
        delete reader;
    }
    // Pointers go in by address so that they can be set to null. The meshes are not among the
    // arguments: whoever holds the Rig deletes them separately.
    void free()
    {
        reader->freeRigStructures(&bones, &twistLinks, reader->getNumTwistLinks(), &landmarks, nLandmarks,
                                  &normalLines, nNormalLines, &landmarkLines, nLandmarkLines, &twoLine,
                                  nTwoLine, &pointNormal, nPointNormal, &bodySections, &nBodySections);
    }
    // Null for a bone that has no segment, and also for an empty slot, since dynamic_cast of null
    // gives null. `bones` must not be null and `i` must be below the reader's bone count.
    tnSegment* boneSegment(int i) const
    {
        auto* bone = dynamic_cast<tnSegmentBone*>(bones[i]);
        return bone ? bone->getSegment() : nullptr;
    }
};

class RigReading : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        // A fatal assertion in SetUp makes gtest skip the test body, so no test runs with script
        // files not started or with a null figure.
        ASSERT_TRUE(files.started());
        // Rig files are found by name in the installed data directory, as a user's are.
        ASSERT_NE(setinstallationpaths(kSkinData.c_str(), sourceRoot()), 0);
        figure = tnFigureImp::readFromFile(humanFile().c_str(), "human");
        ASSERT_NE(figure, nullptr);
        // Anything said while the figure was loading is dropped, so a test sees only the messages
        // of its own read.
        messages.clear();
    }

    // Called from SetUp, when the object is fully constructed, so a derived fixture's override
    // decides which figure is loaded.
    virtual std::string humanFile() const { return std::string(TARN_TEST_DATA) + "/human/anthro_human.fig"; }
    // The text as a configuration file; the rig files it names are found by name.
    std::string config(const std::string& text) { return scratch.write("rig.cfg", text); }
    // Gives null a printable form, so expected and actual segments can be compared as strings
    // without building one from null.
    std::string segmentName(tnSegment* segment) { return segment ? segment->getName() : "<none>"; }

    ScriptFileFinding files;
    ScratchDir scratch;
    MessageCapture messages;
    tnFigureImp* figure = nullptr;
};

// The skinned test human, which names the test rig.
class SkinnedHuman : public RigReading {
protected:
    std::string humanFile() const override { return kSkinData + "/skin_human.fig"; }
};

}  // namespace

// The skinned test human names the test rig; read whole, the rig's bones follow the figure's
// segments, its meshes carry their names, materials and bindings, and freeing leaves nothing.
TEST_F(SkinnedHuman, ReadsItsWholeRig)
{
    tnFigureImp* skinned = figure;
    ASSERT_NE(skinned->getMesh(), nullptr);
    // The figure reports the full path of its configuration, and that path is what the read below
    // is given.
    EXPECT_EQ(std::string(skinned->getMesh()), kSkinData + "/rig.cfg");
    ASSERT_NE(tnPosture::find(skinned, "TPose"), nullptr);
    messages.clear();

    Rig rig(skinned->getMesh(), skinned);
    ASSERT_EQ(rig.ok, 1);
    EXPECT_TRUE(messages.errors().empty()) << messages.errors().front();
    // The parsing flag must be down once the read is over.
    EXPECT_EQ(env->inParser, 0u);

    ASSERT_EQ(rig.reader->getNumBones(), 10);
    EXPECT_EQ(rig.reader->getNumTwistBones(), 0);
    EXPECT_EQ(rig.reader->getNumTwistLinks(), 0);
    // The order matters as much as the names: mesh influences refer to bones by these positions,
    // so bones 1 and 2 are the left leg's, as the knee vertex below relies on.
    const char* segments[] = {"lower_torso",     "left_upper_leg", "left_lower_leg", "right_upper_leg",
                              "right_lower_leg", "upper_torso",    "left_upper_arm", "left_lower_arm",
                              "right_upper_arm", "bottom_head"};
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(segmentName(rig.boneSegment(i)), segments[i]) << "bone " << i;

    ASSERT_EQ(rig.reader->getNumMeshes(), 3);
    const char* names[] = {"torso", "legs", "arms"};
    const char* materials[] = {"skin", "cloth", "skin"};
    const int vertices[] = {20, 24, 20};
    // One index ties the three tables together: mesh 1 is "legs", made of "cloth", with 24
    // vertices.
    for (int k = 0; k < 3; k++) {
        tnMeshGeometry* mesh = rig.meshes[k];
        ASSERT_NE(mesh, nullptr);
        EXPECT_STREQ(mesh->getName(), names[k]);
        // The full name is the figure's name, a dot and the mesh's own name.
        EXPECT_EQ(std::string(mesh->getFullName()), std::string("human.") + names[k]);
        EXPECT_EQ(mesh->getNumNodes(), vertices[k]);
        ASSERT_NE(mesh->getMaterial(0), nullptr);
        EXPECT_STREQ(mesh->getMaterial(0)->getName(), materials[k]);
    }
    // The materials read joined the figure's own, numbered as the mesh file numbers them.
    tnMaterial* cloth = tnMaterial::find("cloth", skinned);
    // Compares pointers, not names: the material found through the figure has to be the very
    // object the mesh uses.
    ASSERT_EQ(cloth, rig.meshes[1]->getMaterial(0));
    tnValue number;
    // Starts at -1 so that a value which was not read cannot pass for material 1.
    float n = -1;
    ASSERT_EQ(cloth->getProperty("mesh_material_num", &number), 1);
    ASSERT_EQ(number.get(n), 1);
    EXPECT_EQ(n, 1.0f);
    // A knee vertex of the left leg, bound to both of the leg's bones.
    int bones[4];
    float weights[4];
    rig.meshes[1]->getMeshInternals()->getVertexBones(4, bones);
    rig.meshes[1]->getMeshInternals()->getVertexWeights(4, weights);
    // Four slots per vertex, with -1 in the unused ones. Bones 1 and 2 share the knee equally, and
    // 0.5 + 0.5 gives the full weight; only the two used weights are compared.
    EXPECT_EQ(std::vector<int>(bones, bones + 4), std::vector<int>({1, 2, -1, -1}));
    EXPECT_EQ(std::vector<float>(weights, weights + 2), std::vector<float>({0.5f, 0.5f}));
    // Read as written: world coordinates with the figure at the rig root, the knee 48 up.
    EXPECT_EQ(rig.meshes[1]->getVertices()[3 * 4 + 1], 48.0f);

    gMatrix root, expected;
    rig.reader->getRigRoot(root);
    // A quarter turn back about x, in radians, with the root 95 up the y axis.
    expected.setRotation(gVector(-1.5707963f, 0, 0));
    expected.setTranslation(gVector(0, 95, 0));
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            EXPECT_FLOAT_EQ(root.m[r][c], expected.m[r][c]) << r << "," << c;

    // Freed as the skin frees it: the reader then has nothing to report.
    rig.free();
    // Freeing also clears the caller's pointer, so a second look cannot reach deleted bones.
    EXPECT_EQ(rig.bones, nullptr);
    messages.clear();
    delete rig.reader;
    // With the reader gone, ~Rig returns at once, so the meshes, which free() left alone, have to
    // be deleted by hand below.
    rig.reader = nullptr;
    EXPECT_TRUE(messages.errors().empty());
    for (int k = 0; k < 3; k++)
        delete rig.meshes[k];
    delete[] rig.meshes;
}

// The reader never freed says so, and deletes none of the rig objects it handed over.
TEST_F(RigReading, ReaderNotFreedReportsIt)
{
    Rig rig(kSkinData + "/rig.cfg", figure);
    ASSERT_EQ(rig.ok, 1);
    messages.clear();
    tnParseMesh* reader = rig.reader;
    // Both counts live in the reader and must be copied out before it is deleted.
    const int boneCount = reader->getNumBones();
    const int meshCount = reader->getNumMeshes();
    // Keeps ~Rig from using the reader deleted on the next line; from here on the test itself must
    // free what the rig handed over.
    rig.reader = nullptr;
    delete reader;
    EXPECT_EQ(messages.errors(),
              std::vector<std::string>{"ERROR: tnParseMesh has not de-allocated structures\n"});
    // The bones and meshes are still whole.
    for (int i = 0; i < boneCount; i++) {
        // Reaching the segment goes through the bone object, so this check needs the bones to have
        // outlived their reader.
        EXPECT_NE(rig.boneSegment(i), nullptr);
        delete rig.bones[i];
    }
    delete[] rig.bones;
    // The landmark file's objects go through another reader's clean-up.
    tnParseMeshTest::LandmarkRig landmarks;
    // Only pointers and counts are copied, so ownership passes to freeLandmarkRig; nothing in
    // `rig` may free these objects afterwards.
    landmarks.landmarks = rig.landmarks;
    landmarks.nLandmarks = rig.nLandmarks;
    landmarks.normalLines = rig.normalLines;
    landmarks.nNormalLines = rig.nNormalLines;
    landmarks.landmarkLines = rig.landmarkLines;
    landmarks.nLandmarkLines = rig.nLandmarkLines;
    landmarks.twoLine = rig.twoLine;
    landmarks.nTwoLine = rig.nTwoLine;
    landmarks.pointNormal = rig.pointNormal;
    landmarks.nPointNormal = rig.nPointNormal;
    landmarks.bodySections = rig.bodySections;
    landmarks.nBodySections = rig.nBodySections;
    tnParseMeshTest().freeLandmarkRig(landmarks);
    for (int k = 0; k < meshCount; k++) {
        // Checked before the delete, to show that the mesh still holds its vertices without the
        // reader.
        EXPECT_GT(rig.meshes[k]->getNumNodes(), 0);
        delete rig.meshes[k];
    }
    delete[] rig.meshes;
}

// Each case is a configuration read alone and what it gives.
TEST_F(RigReading, ConfigurationLinesTable)
{
    struct Expect {
        std::vector<std::string> meshFiles, materialFiles;
        std::string skeleton = "<none>", twist = "<none>", names = "<none>", neighbors = "<none>";
        std::string landmark;
        int submeshes = 0, twistBones = 0;
        gVector translation{0, 0, 0}, angles{0, 0, 0};
        std::vector<std::string> errors;
    };
    struct Case {
        const char* what;
        std::string text;
        std::function<void(Expect&)> expect;
    };
    // Longer than the 511 characters a landmark name may have; its first 511 serve as the longest
    // name accepted.
    const std::string longName(600, 'x');
    const Case cases[] = {
        {"submesh counts add up", "ns=3\nns=4\n", [](Expect& e) { e.submeshes = 7; }},
        {"a later name or twist-bone count replaces",
         "skeleton=a.xsf\nnt=2\nskeleton=b.xsf\nnt=5\ntwist=t1\ntwist=t2\n",
         [](Expect& e) {
             // Later lines win here, while submesh counts add up: 3 and 4 make 7 in the case
             // above, but twist-bone counts 2 and 5 leave 5.
             e.skeleton = "b.xsf";
             e.twistBones = 5;
             e.twist = "t2";
         }},
        {"only the first letters decide",
         "scale=c.xsf\nnames=n.txt\nneighbours=nb.txt\nlandmarks=l.txt\n"
         "nmats=1\nmat=m.xrf\nnfiles=1\nmeshfile=a.xmf\nx=ignored\nn=ignored\n",
         [](Expect& e) {
             // "scale" counts as the skeleton because one s is enough, but keys on n and m need
             // their second letter: na names, ne neighbours, nm and nf counts, ma material, me
             // mesh. A bare "n" matches none of them and is passed over without a message.
             e.skeleton = "c.xsf";
             e.names = "n.txt";
             e.neighbors = "nb.txt";
             e.landmark = "l.txt";
             e.materialFiles = {"m.xrf"};
             e.meshFiles = {"a.xmf"};
         }},
        {"comments and empty lines are skipped", "# skeleton=no.xsf\n\n#\nskeleton=yes.xsf\n",
         [](Expect& e) { e.skeleton = "yes.xsf"; }},
        {"carriage returns before newlines are dropped", "skeleton=a.xsf\r\nnf=1\r\nmesh=m.xmf\r\n",
         [](Expect& e) {
             // A carriage return left in place would become part of the file name, and "a.xsf"
             // would no longer match.
             e.skeleton = "a.xsf";
             e.meshFiles = {"m.xmf"};
         }},
        {"a blank after '=' stays, and '=' may follow", "skeleton= a.xsf\nnames=a=b \n",
         [](Expect& e) {
             // The value is everything after the first '=', blanks included, so "names=a=b " gives
             // "a=b " with its trailing blank.
             e.skeleton = " a.xsf";
             e.names = "a=b ";
         }},
        {"the key starts the line, in lower case", " skeleton=a.xsf\nSkeleton=b.xsf\n", [](Expect&) {}},
        {"mesh lines beyond or before the count are ignored", "mesh=early\nnf=1\nmesh=a\nmesh=b\n",
         [](Expect& e) {
             // "early" arrives while the count is still 0. After nf=1 there is one place, which
             // "a" takes, so "b" is refused as well. Neither refusal fails the read.
             e.meshFiles = {"a"};
             e.errors = {"ERROR: config file line \"mesh=early\" is beyond the 0 mesh files given; ignored\n",
                         "ERROR: config file line \"mesh=b\" is beyond the 1 mesh files given; ignored\n"};
         }},
        {"material lines wait for their count", "material=early\nnm=2\nmaterial=a\nmaterial=b\nmaterial=c\n",
         [](Expect& e) {
             // Two places for three names: "a" and "b" fill them, and "c" is reported against the
             // count of 2.
             e.materialFiles = {"a", "b"};
             e.errors = {"ERROR: config file line \"material=early\" is beyond the 0 material files given; "
                         "ignored\n",
                         "ERROR: config file line \"material=c\" is beyond the 2 material files given; "
                         "ignored\n"};
         }},
        {"a count given again starts its names again", "nf=2\nmesh=a\nnf=1\nmesh=b\n",
         [](Expect& e) { e.meshFiles = {"b"}; }},
        {"counts outside 0..32767 are 0", "ns=5\nns=40000\nns=-2\nnt=-1\nnf=99999\nmesh=a\n",
         [](Expect& e) {
             // 40000 and -2 each add 0, so the sum stays at 5. The mesh count 99999 also becomes
             // 0, which leaves no place for "a".
             e.submeshes = 5;
             e.errors = {"ERROR: config file line \"mesh=a\" is beyond the 0 mesh files given; ignored\n"};
         }},
        {"the rig root after the landmark line",
         "landmarks=lm.txt\nrigroot = rotation 0.5 -0.25 1 translation = 1 2 3\n",
         [](Expect& e) {
             // The rigroot line carries a second '=' before its translation; all six numbers must
             // still be read, three angles and then three distances.
             e.landmark = "lm.txt";
             e.angles = gVector(0.5f, -0.25f, 1);
             e.translation = gVector(1, 2, 3);
         }},
        {"missing rig-root numbers are 0; a later line replaces",
         "rigroot = rotation 9 9 9 translation = 9 9 9\nr = rotation 0.5\n",
         [](Expect& e) { e.angles = gVector(0.5f, 0, 0); }},
        {"a landmark name longer than 511 characters is refused, not cut", "l=" + longName + "\n",
         [&](Expect& e) {
             // The name stays empty instead of being cut to fit, since a cut name could point to
             // another file.
             e.landmark = "";
             e.errors = {"ERROR: config file landmark file name of " +
                         std::to_string(longName.size()) + " characters is longer than 511; not read\n"};
         }},
        {"a landmark name of 511 characters is taken", "l=" + longName.substr(0, 511) + "\n",
         [&](Expect& e) { e.landmark = longName.substr(0, 511); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Expect e;
        c.expect(e);
        messages.clear();
        // A new reader for each case: submesh counts add up within a reader, so a shared one would
        // carry the total of one case into the next.
        tnParseMeshTest reader;
        std::string landmark;
        // Every case expects 1, including those with refused lines: such lines are reported but do
        // not fail the read.
        ASSERT_EQ(reader.readConfiguration(config(c.text), landmark), 1);
        EXPECT_EQ(reader.meshFiles(), e.meshFiles);
        EXPECT_EQ(reader.materialFiles(), e.materialFiles);
        EXPECT_EQ(reader.skeletonFile(), e.skeleton);
        EXPECT_EQ(reader.twistFile(), e.twist);
        EXPECT_EQ(reader.meshNameFile(), e.names);
        EXPECT_EQ(reader.neighborFile(), e.neighbors);
        EXPECT_EQ(landmark, e.landmark);
        EXPECT_EQ(reader.submeshTotal(), e.submeshes);
        EXPECT_EQ(reader.twistBoneCount(), e.twistBones);
        EXPECT_EQ(messages.errors(), e.errors);
        gMatrix root, expected;
        reader.state().getRigRoot(root);
        // With no rigroot line both vectors are zero, so the same comparison checks that the root
        // stays at no rotation and no translation.
        expected.setRotation(e.angles);
        expected.setTranslation(e.translation);
        for (int r = 0; r < 4; r++)
            for (int k = 0; k < 4; k++)
                EXPECT_NEAR(root.m[r][k], expected.m[r][k], 1e-6) << r << "," << k;
    }
}

// A configuration that cannot be opened or has a line without '=' fails the read with its message;
// the parsing flag is down again either way.
TEST_F(RigReading, ConfigurationFailures)
{
    struct Case {
        std::string text;  // empty: no file at all
        std::string message;
    };
    // Nothing writes this file into the scratch directory, so opening it must fail.
    const std::string missing = scratch.path() + "/none.cfg";
    // The second case fails after a good skeleton line, and its message shows the line without its
    // carriage return. The third shows that a line of two blanks is not an empty line: it is not
    // skipped, and it has no '='.
    const Case cases[] = {
        {"", "ERROR: can't open Cal3D config file \"" + missing + "\"\n"},
        {"skeleton=rig_skeleton.xsf\nno equals here\r\nns=1\n",
         "ERROR: cannot properly parse config file line \"no equals here\"\n"},
        {"# comment\n  \n", "ERROR: cannot properly parse config file line \"  \"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        messages.clear();
        // Goes through the full reader, not readConfiguration alone, to see what a failed
        // configuration leaves in the out-arguments.
        Rig rig(c.text.empty() ? missing : config(c.text), figure);
        EXPECT_EQ(rig.ok, 0);
        EXPECT_EQ(messages.errors(), std::vector<std::string>{c.message});
        EXPECT_EQ(env->inParser, 0u);
        // Nothing was made before the configuration failed.
        EXPECT_EQ(rig.bones, nullptr);
        // Rig set this to 1, so null here means the reader cleared it before giving up; ~Rig needs
        // that to skip the mesh loop.
        EXPECT_EQ(rig.meshes, nullptr);
        EXPECT_EQ(rig.twistLinks, nullptr);
        EXPECT_EQ(rig.nBodySections, 0);
    }
}

// The fixed bone names, in table order, and the side rule for every other name.
TEST_F(RigReading, BoneNamesFindTheirSegments)
{
    const char* const table[][2] = {
        {"pelvis", "lower_torso"},
        {"thigh.L", "left_upper_leg"},
        {"calf.L", "left_lower_leg"},
        {"foot.L", "left_foot"},
        {"toes.L", "left_toes"},
        {"thigh.R", "right_upper_leg"},
        {"calf.R", "right_lower_leg"},
        {"foot.R", "right_foot"},
        {"toes.R", "right_toes"},
        {"torsoUpper", "upper_torso"},
        {"bicep.L", "left_upper_arm"},
        {"forearm.L", "left_lower_arm"},
        {"hand.L", "left_palm"},
        {"bicep.R", "right_upper_arm"},
        {"forearm.R", "right_lower_arm"},
        {"hand.R", "right_palm"},
        {"head", "bottom_head"},
        {"eyeball.L", "left_eyeball"},
        {"eyeball.R", "right_eyeball"},
        {"eyelidUpper.L", "eyelid_upper_left"},
        {"eyelidUpper.R", "eyelid_upper_right"},
        {"eyelidLower.L", "eyelid_lower_left"},
        {"eyelidLower.R", "eyelid_lower_right"},
        {"ear.L", "ear_left"},
        {"ear.R", "ear_right"},
        {"palm.L", "left_palm"},
        {"palm.R", "right_palm"},
        {"thumbAxis.L", "left_thumb0"},
        {"thumbAxis.R", "right_thumb0"},
        {"thumbMetacarpal.L", "left_thumb0"},
        {"thumbMetacarpal.R", "right_thumb0"},
        {"thumbProximal.L", "left_thumb1"},
        {"thumbProximal.R", "right_thumb1"},
        {"thumbDistal.L", "left_thumb2"},
        {"thumbDistal.R", "right_thumb2"},
        {"indexProximal.L", "left_finger00"},
        {"indexProximal.R", "right_finger00"},
        {"middleProximal.L", "left_finger10"},
        {"middleProximal.R", "right_finger10"},
        {"ringProximal.L", "left_finger20"},
        {"ringProximal.R", "right_finger20"},
        {"pinkyProximal.L", "left_finger30"},
        {"pinkyProximal.R", "right_finger30"},
        {"indexMedial.L", "left_finger01"},
        {"indexMedial.R", "right_finger01"},
        {"middleMedial.L", "left_finger11"},
        {"middleMedial.R", "right_finger11"},
        {"ringMedial.L", "left_finger21"},
        {"ringMedial.R", "right_finger21"},
        {"pinkyMedial.L", "left_finger31"},
        {"pinkyMedial.R", "right_finger31"},
        {"indexDistal.L", "left_finger02"},
        {"indexDistal.R", "right_finger02"},
        {"middleDistal.L", "left_finger12"},
        {"middleDistal.R", "right_finger12"},
        {"ringDistal.L", "left_finger22"},
        {"ringDistal.R", "right_finger22"},
        {"pinkyDistal.L", "left_finger32"},
        {"pinkyDistal.R", "right_finger32"},
    };
    // Pins the table's length, so a row lost in an edit does not go unnoticed. Several bones may
    // share a segment: hand.L and palm.L both give left_palm, and thumbAxis.L and
    // thumbMetacarpal.L both give left_thumb0.
    ASSERT_EQ(sizeof table / sizeof table[0], 59u);
    // The side rule's cases; a table name wins over a segment the rule would name.
    const char* const others[][2] = {
        {"hip.R", "right_hip"},   {"spine1.L", "left_spine1"}, {"arm.L.R", "left_arm"},
        {"neck", "neck"},         {"pelvis2", "pelvis2"},      {"Pelvis", "Pelvis"},
        {"thigh.X", "thigh.X"},   {"thigh.", "thigh."},        {"left_thigh", "left_thigh"},
    };
    // Builds a figure that has each segment the table names, so a failed lookup means a wrong name
    // and not a segment the figure lacks.
    std::string text = "figure rigbones {\n";
    std::vector<std::string> segments;
    for (const auto& row : table)
        segments.push_back(row[1]);
    // These are the segments the side rule should reach: hip.R becomes right_hip, and arm.L.R
    // becomes left_arm because its first side mark decides. left_thigh is here as a trap, since
    // the rule would make it from thigh.L, yet the table must still give left_upper_leg. No
    // segment is made for "thigh.X" or "thigh.", so those two must find nothing.
    for (const char* name :
         {"right_hip", "left_spine1", "left_arm", "neck", "pelvis2", "Pelvis", "left_thigh"})
        segments.push_back(name);
    // Shared segments occur twice in the list but may be declared only once. The blanks around the
    // name keep it from matching inside a longer one.
    for (const std::string& s : segments)
        if (text.find(" " + s + " ") == std::string::npos)
            text += "    segment " + s + " { }\n";
    // The root line names the site, so the site is declared on lower_torso just before it.
    text += "    site lower_torso.base { }\n    root = rigbones.lower_torso.base;\n}\n";
    tnFigureImp* bones = tnFigureImp::readFromFile(scratch.write("bones.fig", text).c_str(), "rigbones");
    ASSERT_NE(bones, nullptr) << text << (messages.errors().empty() ? "" : messages.errors().front());
    for (const auto& row : table)
        EXPECT_EQ(segmentName(tnParseMesh::boneNameToSegment(row[0], bones)), row[1]) << row[0];
    for (const auto& row : others) {
        const std::string expected = bones->findSegment(row[1]) ? row[1] : "<none>";
        EXPECT_EQ(segmentName(tnParseMesh::boneNameToSegment(row[0], bones)), expected) << row[0];
    }
    // The rule still forms right_hip, but the test human has no such segment, so the result is
    // null and not some nearby one.
    EXPECT_EQ(segmentName(tnParseMesh::boneNameToSegment("hip.R", figure)), "<none>");
    EXPECT_EQ(tnParseMesh::boneNameToSegment("pelvis", nullptr), nullptr);
}

// Skeleton files read bone by bone: unmatched names, a negative child count, an early end and a
// missing file keep the bones read before, and twist bones follow them.
TEST_F(RigReading, SkeletonReadingTable)
{
    // Writes one bone as the reader expects it: five inner lines plus one for each child, so
    // pelvis with two children has seven. A negative count adds none, which leaves the text well
    // formed apart from the number itself.
    auto bone = [](int id, const std::string& name, int children) {
        std::string text = "  <BONE ID=\"" + std::to_string(id) + "\" NAME=\"" + name + "\" NUMCHILDS=\"" +
                           std::to_string(children) + "\">\n";
        for (int k = 0; k < 5 + std::max(children, 0); k++)
            text += "    <LINE/>\n";
        return text + "  </BONE>\n";
    };
    // The count is given apart from the bones, so that a case can promise more bones than its text
    // holds.
    auto skeleton = [](int count, const std::string& bones) {
        return "<?xml version=\"1.0\"?>\n<HEADER MAGIC=\"XSF\" VERSION=\"919\" />\n<SKELETON NUMBONES=\"" +
               std::to_string(count) + "\">\n" + bones + "</SKELETON>\n";
    };
    struct Case {
        const char* what;
        std::string text;  // empty: the file is not there
        int twistBones;
        int result;
        std::vector<std::string> segments;
        std::vector<std::string> errors;
    };
    const std::string missing = scratch.path() + "/none.xsf";
    // In the early-end case, 200 characters reach just past pelvis's six inner lines and stop
    // before its closing tag. Pelvis is kept and head is never reached, hence "1 of 3". The short
    // skeleton promises five bones and has two, so the reader meets the closing SKELETON tag where
    // a third should begin.
    const Case cases[] = {
        {"children skipped",
         skeleton(3, bone(0, "pelvis", 2) + bone(1, "thigh.L", 1) + bone(2, "calf.L", 0)), 0, 1,
         {"lower_torso", "left_upper_leg", "left_lower_leg"}, {}},
        {"twist bones follow", skeleton(2, bone(0, "pelvis", 1) + bone(1, "head", 0)), 2, 1,
         {"lower_torso", "bottom_head", "<twist>", "<twist>"}, {}},
        {"an unmatched bone is made without a segment",
         skeleton(3, bone(0, "pelvis", 1) + bone(1, "tail", 1) + bone(2, "calf.L", 0)), 0, 0,
         {"lower_torso", "<none>", "left_lower_leg"}, {"ERROR: unable to match bone tail"}},
        {"a negative child count stops after its bone",
         skeleton(3, bone(0, "pelvis", 1) + bone(1, "thigh.L", -1) + bone(2, "calf.L", 0)), 1, 0,
         {"lower_torso", "left_upper_leg", "<twist>"},
         {"ERROR: unable to parse skeleton file line   <BONE ID=\"1\" NAME=\"thigh.L\" NUMCHILDS=\"-1\">"}},
        {"a short skeleton keeps the bones read",
         skeleton(5, bone(0, "pelvis", 1) + bone(1, "head", 0)), 1, 0,
         {"lower_torso", "bottom_head", "<twist>"},
         {"ERROR: unable to parse skeleton file line </SKELETON>"}},
        {"an early end keeps the bones read",
         skeleton(3, bone(0, "pelvis", 1) + bone(1, "head", 0)).substr(0, 200), 0, 0, {"lower_torso"},
         {"ERROR: skeleton file " + scratch.path() + "/bones.xsf ends after 1 of 3 bones\n"}},
        {"a missing file leaves the twist bones", "", 1, 0, {"<twist>"},
         {"ERROR: can't find Cal3D skeletonFile file " + missing + ", path: " + missing + "\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        tnParseMeshTest reader;
        reader.setSkeletonFile(c.text.empty() ? missing : scratch.write("bones.xsf", c.text));
        // Set by hand because no configuration is read here; the count decides how many slots
        // follow the skeleton's bones.
        reader.setTwistBoneCount(c.twistBones);
        tnBone** bones = nullptr;
        EXPECT_EQ(reader.readSkeleton(&bones, figure), c.result);
        EXPECT_EQ(messages.errors(), c.errors);
        // The total covers the bones read plus the twist slots: 2 + 2 = 4 in the second case. It
        // is fatal on a mismatch because the loop below indexes by this count.
        ASSERT_EQ(reader.state().getNumBones(), static_cast<int>(c.segments.size()));
        ASSERT_NE(bones, nullptr);
        std::vector<std::string> got;
        for (int i = 0; i < reader.state().getNumBones(); i++) {
            auto* segmentBone = dynamic_cast<tnSegmentBone*>(bones[i]);
            // The null test comes first: for a twist slot `segmentBone` is null too and must not
            // be used.
            got.push_back(bones[i] == nullptr ? "<twist>" : segmentName(segmentBone->getSegment()));
        }
        EXPECT_EQ(got, c.segments);
        tnTwistLink** noLinks = nullptr;
        tnLandmarkImpl** noLandmarks = nullptr;
        tnNormalLine** noNormals = nullptr;
        tnLandmarkLine** noLines = nullptr;
        tnCrossSection** noSections = nullptr;
        tnBodySection** noBodies = nullptr;
        int zero = 0;
        reader.reader.freeRigStructures(&bones, &noLinks, 0, &noLandmarks, 0, &noNormals, 0, &noLines, 0,
                                        &noSections, 0, &noSections, 0, &noBodies, &zero);
        EXPECT_EQ(bones, nullptr);
    }
}

// A figure material numbered 2 is material 2 and its file is never read; of two materials numbered
// 0 the last taken stands; the others are read from their files and numbered.
TEST_F(RigReading, FigureMaterialsStandForMaterialFiles)
{
    tnMaterial* two = tnMaterialImp::create("mine", figure);
    // 2.7 has to count as material 2, so the number is cut and not rounded, which would give 3. In
    // the same way 0.2 below counts as 0 and competes with zeroA.
    two->setProperty("mesh_material_num", tnValue(2.7f));
    tnMaterial* zeroA = tnMaterialImp::create("zeroA", figure);
    zeroA->setProperty("mesh_material_num", tnValue(0.0f));
    tnMaterial* zeroB = tnMaterialImp::create("zeroB", figure);
    zeroB->setProperty("mesh_material_num", tnValue(0.2f));
    tnMaterialImp::create("unnumbered", figure);
    // The walk takes the figure's materials in list order: the later of the two stands.
    gList* list = tnMaterial::getMaterials(figure);
    const std::vector<tnMaterial*> order = gList::snapshot<tnMaterial>(list);
    // Frees the list once its order has been copied; the materials in it are still needed below.
    killcirclist(&list, nullptr);
    const auto a = std::find(order.begin(), order.end(), zeroA);
    const auto b = std::find(order.begin(), order.end(), zeroB);
    // Both must be in the list before their positions are compared, since end() would otherwise
    // count as the later one.
    ASSERT_TRUE(a != order.end() && b != order.end());
    // The later iterator wins because a material taken afterwards replaces the one holding the
    // same number.
    tnMaterial* laterZero = a > b ? zeroA : zeroB;

    // Places 0 and 2 name files that the figure's own materials make unnecessary, so the absence
    // of errors shows they were not looked for. Only place 1, rig_cloth.xrf, is read from disk.
    const std::string text =
        "nm=3\nmaterial=never_read.xrf\nmaterial=rig_cloth.xrf\nmaterial=absent_two.xrf\n"
        "nf=1\nns=3\nmesh=rig_body.xmf\nskeleton=rig_skeleton.xsf\nnames=rig_meshnames.txt\n";
    Rig rig(config(text), figure);
    ASSERT_EQ(rig.ok, 1);
    EXPECT_TRUE(messages.errors().empty()) << messages.errors().front();
    EXPECT_EQ(tnParseMeshTest::materialOf(*rig.reader, 2), two);
    EXPECT_EQ(tnParseMeshTest::materialOf(*rig.reader, 0), laterZero);
    // The mesh has to receive the figure's material too, not just the reader's table.
    EXPECT_EQ(rig.meshes[0]->getMaterial(0), laterZero);
    tnMaterial* cloth = rig.meshes[1]->getMaterial(0);
    ASSERT_NE(cloth, nullptr);
    EXPECT_STREQ(cloth->getName(), "cloth");
    // A material read from a file joins the figure, so a search by name returns the same object
    // the mesh holds.
    EXPECT_EQ(tnMaterial::find("cloth", figure), cloth);
    tnValue number;
    float n = -1;
    ASSERT_EQ(cloth->getProperty("mesh_material_num", &number), 1);
    ASSERT_EQ(number.get(n), 1);
    EXPECT_EQ(n, 1.0f);
    EXPECT_EQ(env->inParser, 0u);
}

// Without a skeleton, mesh-name or twist line the rig is read all the same: no bones, meshes
// named by their place, and nothing said about the files not named. A material without a file line
// is reported and left out.
TEST_F(RigReading, OptionalFilesMayBeLeftOut)
{
    Rig rig(config("nf=1\nns=3\nmesh=rig_body.xmf\nnm=3\nmaterial=rig_skin.xrf\nmaterial=rig_cloth.xrf\n"),
            figure);
    ASSERT_EQ(rig.ok, 1);
    // Three materials are counted but only two files named, so number 2 stays null while number 1
    // is still read; the read as a whole succeeds.
    EXPECT_EQ(tnParseMeshTest::materialOf(*rig.reader, 2), nullptr);
    EXPECT_NE(tnParseMeshTest::materialOf(*rig.reader, 1), nullptr);
    EXPECT_TRUE(anyContains(messages.errors(), "ERROR: no material file for material 2\n"));
    EXPECT_EQ(rig.reader->getNumBones(), 0);
    EXPECT_EQ(rig.reader->getNumTwistLinks(), 0);
    EXPECT_EQ(rig.twistLinks, nullptr);
    // With no names file a mesh is called "submesh" and its index, so the first is "submesh0".
    for (int k = 0; k < 3; k++)
        EXPECT_EQ(std::string(rig.meshes[k]->getName()), "submesh" + std::to_string(k));
    // The three checks look for any trace of the skeleton, mesh-name and twist files, since
    // leaving their lines out is allowed and must not be reported.
    EXPECT_FALSE(anyContains(messages.errors(), "skeleton"));
    EXPECT_FALSE(anyContains(messages.errors(), "name"));
    EXPECT_FALSE(anyContains(messages.errors(), "twist configuration"));
    // Every influence names a bone the rig does not have.
    EXPECT_TRUE(anyContains(messages.errors(), "influence bone 0 out of range"));
}

// Meshes are read against the twist bones the configuration counts; when the twist file makes
// fewer, the slots naming the missing ones are dropped, so that every slot names a bone handed over.
TEST_F(RigReading, InfluencesOnTwistBonesNotMadeAreDropped)
{
    // Capturing has to start before the Rig is made, because the mismatch is printed while its
    // constructor reads.
    testing::internal::CaptureStdout();
    // With nt=10, influences on bones 0 to 9 pass while the meshes are read, though there is no
    // skeleton. The file given for twist is the mesh-name file, which yields no twist bones, so
    // each of those influences ends up naming a bone that does not exist.
    Rig rig(config("nt=10\ntwist=rig_meshnames.txt\nnf=1\nns=3\nmesh=rig_body.xmf\nnm=2\n"
                   "material=rig_skin.xrf\nmaterial=rig_cloth.xrf\n"),
            figure);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "error expected twist bones: 10; actual: 0\n");
    ASSERT_EQ(rig.ok, 1);
    EXPECT_EQ(rig.reader->getNumBones(), 0);
    EXPECT_TRUE(anyContains(messages.errors(), "influences named twist bones that were not made: dropped"));
    for (int k = 0; k < 3; k++)
        for (int v = 0; v < rig.meshes[k]->getNumNodes(); v++) {
            int bones[4];
            ASSERT_EQ(rig.meshes[k]->getMeshInternals()->getVertexBones(v, bones), 1);
            // An empty slot holds -1, so a largest value of -1 over the four slots means that none
            // of them still names a bone.
            EXPECT_EQ(*std::max_element(bones, bones + 4), -1) << k << " " << v;
        }
}
