// The rig's Cal3D skeleton, mesh and material files read by Cal3D's own loaders beside the rig
// reader: both must find the same bones, submeshes, vertices, influences, faces and colours.
#include <gtest/gtest.h>

#if TARN_TEST_CAL3D

#include <cal3d/cal3d.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ParseMeshAccess.h"
#include "support/MessageCapture.h"
#include "support/ScratchDir.h"
#include "support/ScriptFileFinding.h"
#include "support/StartUp.h"
#include "tnBone.h"
#include "tnFigureImp.h"
#include "tnFindfile.h"
#include "tnMaterial.h"
#include "tnMaterialImp.h"
#include "tnMeshGeometry.h"
#include "tnMeshInternals.h"

namespace {

const std::string kCrossCheckData = std::string(TARN_TEST_DATA) + "/skin";
// Also the bound for the material numbers in random files, 0 to 2, so each of them has a material
// set in SetUp.
constexpr int kCrossMaterials = 3;
// Random files hold at most this many submeshes, so they always fit the slots that readMesh passes
// on.
constexpr int kCrossSubmeshSlots = 8;
// Random files use bone numbers 0 to 9. The count must stay at 4 or more, because a vertex may
// need four distinct bones.
constexpr int kCrossBones = 10;

// Cal3D's loaders take a file name as std::string; a char* would pick their buffer overloads.
std::string crossCheckPath(const char* name) { return kCrossCheckData + "/" + name; }

// Gives each test a figure, a reader with its counts and materials set, and empty mesh slots. The
// expectSame helpers take Cal3D's result as the reference and compare the rig reader's with it
// item by item.
class Cal3dCrossCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        ASSERT_TRUE(files.started());
        ASSERT_NE(setinstallationpaths(kCrossCheckData.c_str(), sourceRoot()), 0);
        figure = tnFigureImp::readFromFile((std::string(TARN_TEST_DATA) + "/human/anthro_human.fig").c_str(),
                                           "human");
        ASSERT_NE(figure, nullptr);
        // Counts come before materials: setCounts empties the table, and setMaterial ignores an
        // index the table does not have yet.
        reader.setCounts(kCrossMaterials, kCrossSubmeshSlots, kCrossBones);
        for (int k = 0; k < kCrossMaterials; k++)
            reader.setMaterial(k, tnMaterialImp::create(("material" + std::to_string(k)).c_str(), figure));
        meshes.assign(kCrossSubmeshSlots, nullptr);
        // Messages from the set-up are dropped, so the error checks at the end of the tests see
        // only what the reads reported.
        messages.clear();
    }
    // GoogleTest calls this even when SetUp stopped at a failed assertion. The slots are then
    // missing or null, and both are harmless to delete.
    void TearDown() override
    {
        for (tnMeshGeometry* mesh : meshes)
            delete mesh;
    }

    // The file read by the rig reader into the slots from 0; how many submeshes it made.
    int readMesh(const std::string& path)
    {
        // Emptying all slots first frees the previous file's meshes and leaves no stale ones
        // behind. After a file of 8 submeshes, one of 3 leaves slots 3 to 7 null.
        for (tnMeshGeometry*& mesh : meshes) {
            delete mesh;
            mesh = nullptr;
        }
        std::string name = path;
        // The reader writes straight into the vector's storage, so the vector must already have
        // its full size and must not grow during the read.
        tnMeshGeometry** array = meshes.data();
        int counter = 0;
        EXPECT_EQ(reader.readMeshFile(&array, &name[0], &counter, figure), 1);
        return counter;
    }

    // Every submesh of the file as Cal3D loads it against the rig reader's meshes.
    void expectSameMeshes(const std::string& path)
    {
        SCOPED_TRACE(path);
        CalCoreMeshPtr theirs = CalLoader::loadCoreMesh(path);
        ASSERT_TRUE(theirs) << CalError::getLastErrorText();
        const int count = readMesh(path);
        // A failed ASSERT leaves only this helper, so the calling test still goes on to its next
        // file.
        ASSERT_EQ(count, theirs->getCoreSubmeshCount());
        for (int s = 0; s < count; s++) {
            SCOPED_TRACE("submesh " + std::to_string(s));
            ASSERT_NE(meshes[size_t(s)], nullptr);
            expectSameSubmesh(*theirs->getCoreSubmesh(s), *meshes[size_t(s)]);
        }
    }

    void expectSameSubmesh(CalCoreSubmesh& theirs, tnMeshGeometry& ours)
    {
        std::vector<CalCoreSubmesh::Vertex>& vertices = theirs.getVectorVertex();
        std::vector<CalCoreSubmesh::Face>& faces = theirs.getVectorFace();
        // Both sizes are asserted first, because the loops below index the rig reader's arrays by
        // Cal3D's counts.
        ASSERT_EQ(ours.getNumNodes(), static_cast<int>(vertices.size()));
        ASSERT_EQ(ours.getNumFaces(), static_cast<int>(faces.size()));
        // Compares pointers: a submesh with MATERIAL="2" must hold the very material that SetUp
        // put in slot 2.
        EXPECT_EQ(ours.getMaterial(0), reader.getMaterial(theirs.getCoreMaterialThreadId()));
        tnMeshInternals* rig = ours.getMeshInternals();
        for (size_t v = 0; v < vertices.size(); v++) {
            const CalCoreSubmesh::Vertex& vertex = vertices[v];
            // Coordinates are packed three to a vertex, so vertex 2 starts at float 6.
            const float* p = ours.getVertices() + 3 * v;
            const float* n = ours.getNormals() + 3 * v;
            // Compared without a tolerance, since both loaders parse the same text and should
            // arrive at the same floats.
            EXPECT_EQ(std::vector<float>(p, p + 3),
                      std::vector<float>({vertex.position.x, vertex.position.y, vertex.position.z}))
                << "vertex " << v;
            EXPECT_EQ(std::vector<float>(n, n + 3),
                      std::vector<float>({vertex.normal.x, vertex.normal.y, vertex.normal.z}))
                << "vertex " << v;
            // The rig reader gives four fixed slots per vertex, and a negative bone marks an
            // unused one. Cal3D's list holds just the influences present, so unused slots are left
            // out before comparing.
            int bones[4];
            float weights[4];
            rig->getVertexBones(static_cast<int>(v), bones);
            rig->getVertexWeights(static_cast<int>(v), weights);
            std::vector<std::pair<int, float>> mine, cal;
            for (int k = 0; k < 4; k++)
                if (bones[k] >= 0)
                    mine.emplace_back(bones[k], weights[k]);
            for (const CalCoreSubmesh::Influence& influence : vertex.vectorInfluence)
                cal.emplace_back(influence.boneId, influence.weight);
            // Sorted by bone and then weight, so a different order of influences in the two
            // loaders does not count as a difference.
            std::sort(mine.begin(), mine.end());
            std::sort(cal.begin(), cal.end());
            EXPECT_EQ(mine, cal) << "vertex " << v;
        }
        for (size_t l = 0; l < faces.size(); l++) {
            // Three 16-bit corners per face, widened to int so they compare with Cal3D's vertex
            // numbers.
            const unsigned short* f = ours.getFaces() + 3 * l;
            EXPECT_EQ(std::vector<int>(f, f + 3), std::vector<int>({int(faces[l].vertexId[0]),
                                                                    int(faces[l].vertexId[1]),
                                                                    int(faces[l].vertexId[2])}))
                << "face " << l;
        }
    }

    ScriptFileFinding files;
    MessageCapture messages;
    ScratchDir scratch;
    tnFigureImp* figure = nullptr;
    tnParseMeshTest reader;
    // Owned by the fixture: readMesh replaces the meshes and TearDown deletes the last ones.
    std::vector<tnMeshGeometry*> meshes;
};

// A random mesh file in the layout both read: submeshes of 1 to 300 vertices with 1 to 4 distinct
// bones each, faces anywhere within their submesh, numbers written to the last bit.
std::string randomCrossMeshFile(std::mt19937& engine)
{
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine); };
    // Gives 0 to n - 1, so n must be at least 1. With n = 300, a draw of 1234 becomes 34.
    auto below = [&](int n) { return static_cast<int>(engine() % static_cast<unsigned>(n)); };
    std::ostringstream out;
    // Nine significant digits are enough to get any 32-bit float back exactly; the stream's
    // default of six is not.
    out.precision(9);
    const int submeshes = 1 + below(kCrossSubmeshSlots);
    out << "<?xml version=\"1.0\"?>\n<HEADER MAGIC=\"XMF\" VERSION=\"919\" />\n<MESH ID=\"0\" NUMSUBMESH=\""
        << submeshes << "\">\n";
    for (int s = 0; s < submeshes; s++) {
        // At least one vertex is needed, because the faces below draw their corners with
        // below(vertices). Faces run from 0 to 399, so a submesh without faces can occur too.
        const int vertices = 1 + below(300), faces = below(400);
        out << "    <SUBMESH NUMVERTICES=\"" << vertices << "\" NUMFACES=\"" << faces << "\" MATERIAL=\""
            << below(kCrossMaterials) << "\" NUMLODSTEPS=\"0\" NUMSPRINGS=\"0\" NUMTEXCOORDS=\"0\">\n";
        for (int v = 0; v < vertices; v++) {
            std::vector<int> bones(kCrossBones);
            for (int b = 0; b < kCrossBones; b++)
                bones[size_t(b)] = b;
            // Shuffling the numbers 0 to 9 and taking the first few gives bones that never repeat
            // within a vertex, in no particular order.
            std::shuffle(bones.begin(), bones.end(), engine);
            const int influences = 1 + below(4);
            out << "        <VERTEX ID=\"" << v << "\" NUMINFLUENCES=\"" << influences << "\">\n"
                << "            <POS>" << uniform(-100, 100) << " " << uniform(-100, 100) << " "
                << uniform(-100, 100) << "</POS>\n"
                << "            <NORM>" << uniform(-1, 1) << " " << uniform(-1, 1) << " " << uniform(-1, 1)
                << "</NORM>\n";
            // Weights are drawn one by one and need not add up to 1; a vertex may carry 0.9 and
            // 0.8. If just one loader rescaled them, the comparison would show it.
            for (int k = 0; k < influences; k++)
                out << "            <INFLUENCE ID=\"" << bones[size_t(k)] << "\">" << uniform(0, 1)
                    << "</INFLUENCE>\n";
            out << "        </VERTEX>\n";
        }
        // Corners may coincide, as in "4 4 7". That is enough here, since only the numbers are
        // compared and not the shape.
        for (int l = 0; l < faces; l++)
            out << "        <FACE VERTEXID=\"" << below(vertices) << " " << below(vertices) << " "
                << below(vertices) << "\" />\n";
        out << "    </SUBMESH>\n";
    }
    out << "</MESH>\n";
    return out.str();
}

}  // namespace

// Cal3D's skeleton names the bones; each name leads to the segment the rig reader's bone follows.
TEST_F(Cal3dCrossCheck, SkeletonBonesAgree)
{
    // The test skeleton's CHILDID lines agree with its PARENTID lines: Cal3D trusts both.
    CalCoreSkeletonPtr theirs = CalLoader::loadCoreSkeleton(crossCheckPath("rig_skeleton.xsf"));
    ASSERT_TRUE(theirs) << CalError::getLastErrorText();
    std::vector<CalCoreBone*>& calBones = theirs->getVectorCoreBone();

    // The rig reader gets the bare name and Cal3D the full path; SetUp gave setinstallationpaths
    // the same folder.
    reader.setSkeletonFile("rig_skeleton.xsf");
    // With no twist bones asked for, the reader's bone count can be held directly against Cal3D's.
    reader.setTwistBoneCount(0);
    tnBone** bones = nullptr;
    ASSERT_EQ(reader.readSkeleton(&bones, figure), 1);
    // Must hold before the loop, which indexes the rig reader's bones by Cal3D's count.
    ASSERT_EQ(reader.state().getNumBones(), static_cast<int>(calBones.size()));
    for (size_t i = 0; i < calBones.size(); i++) {
        const std::string name = calBones[i]->getName();
        // Bones are matched by position, so the test also requires both loaders to keep the same
        // bone order.
        tnSegment* segment = tnParseMesh::boneNameToSegment(name.c_str(), figure);
        auto* bone = dynamic_cast<tnSegmentBone*>(bones[i]);
        ASSERT_NE(bone, nullptr) << name;
        // Checked on its own, because a name that leads nowhere and a bone without a segment would
        // both be null and pass as equal.
        EXPECT_NE(segment, nullptr) << name;
        EXPECT_EQ(bone->getSegment(), segment) << name;
    }
    // The test owns the bones and the array that holds them, so each bone is deleted before the
    // array.
    for (size_t i = 0; i < calBones.size(); i++)
        delete bones[i];
    delete[] bones;
    // The streamed front() is evaluated only when the expectation fails, and then there is at
    // least one error to show.
    EXPECT_TRUE(messages.errors().empty()) << messages.errors().front();
}

TEST_F(Cal3dCrossCheck, TestMeshFilesAgree)
{
    for (const char* name : {"rig_body.xmf", "mesh_body.xmf"})
        expectSameMeshes(crossCheckPath(name));
    EXPECT_TRUE(messages.errors().empty()) << messages.errors().front();
}

// Colours are bytes in both; the rig reader keeps ambient and diffuse as bytes / 255, specular as
// 1 - bytes / 255, and the shininess truncated.
TEST_F(Cal3dCrossCheck, TestMaterialFilesAgree)
{
    for (const char* name : {"rig_skin.xrf", "rig_cloth.xrf", "mat_skin.xrf"}) {
        SCOPED_TRACE(name);
        CalCoreMaterialPtr theirs = CalLoader::loadCoreMaterial(crossCheckPath(name));
        ASSERT_TRUE(theirs) << CalError::getLastErrorText();
        // The reader takes a writable char*, so the path is kept in a local string.
        std::string path = crossCheckPath(name);
        tnMaterial* ours = nullptr;
        ASSERT_EQ(reader.readMaterialFile(&path[0], &ours, figure), 1);
        ASSERT_NE(ours, nullptr);
        gVector ambient, diffuse, specular;
        ours->getAmbient(ambient);
        ours->getDiffuse(diffuse);
        ours->getSpecular(specular);
        const CalCoreMaterial::Color& a = theirs->getAmbientColor();
        const CalCoreMaterial::Color& d = theirs->getDiffuseColor();
        const CalCoreMaterial::Color& s = theirs->getSpecularColor();
        // A byte of 51 gives 0.2 for ambient and diffuse but 0.8 for specular. Alpha is not
        // compared.
        const float calAmbient[3] = {a.red / 255.0f, a.green / 255.0f, a.blue / 255.0f};
        const float calDiffuse[3] = {d.red / 255.0f, d.green / 255.0f, d.blue / 255.0f};
        const float calSpecular[3] = {1 - s.red / 255.0f, 1 - s.green / 255.0f, 1 - s.blue / 255.0f};
        for (int k = 0; k < 3; k++) {
            // A small tolerance allows for rounding in the division and the subtraction from 1.
            EXPECT_NEAR(ambient.v[k], calAmbient[k], 1e-6) << k;
            EXPECT_NEAR(diffuse.v[k], calDiffuse[k], 1e-6) << k;
            EXPECT_NEAR(specular.v[k], calSpecular[k], 1e-6) << k;
        }
        // A shininess of 12.7 must read as 12, not 13.
        EXPECT_EQ(ours->getGlossiness(), static_cast<int>(theirs->getShininess()));
    }
    EXPECT_TRUE(messages.errors().empty()) << messages.errors().front();
}

// Random well-formed mesh files (fixed seed) read by both loaders agree in every number.
TEST_F(Cal3dCrossCheck, RandomMeshFilesAgree)
{
    // One engine runs through all rounds, so each file depends on the draws before it, and a
    // failing round is reproduced by running the earlier ones too. The distribution and the
    // shuffle may differ between standard libraries, so the same seed can give other files
    // elsewhere.
    std::mt19937 engine(20261215);
    for (int round = 0; round < 6; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        expectSameMeshes(scratch.write("random" + std::to_string(round) + ".xmf", randomCrossMeshFile(engine)));
    }
    EXPECT_TRUE(messages.errors().empty()) << messages.errors().front();
}

#else

// Without Cal3D the suite still appears in the results, as skipped. It can share the fixture's
// name because only one of the two branches is ever compiled.
TEST(Cal3dCrossCheck, NeedsCal3D) { GTEST_SKIP() << "Cal3D was not found by the build"; }

#endif
