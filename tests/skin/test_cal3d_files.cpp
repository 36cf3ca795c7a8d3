// The rig's Cal3D XML mesh and material readers, the mesh-name reader and their line parsers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ParseMeshAccess.h"
#include "support/MessageCapture.h"
#include "support/ScratchDir.h"
#include "support/ScriptFileFinding.h"
#include "support/StartUp.h"
#include "tnFigureImp.h"
#include "tnMaterial.h"
#include "tnMaterialImp.h"
#include "tnMeshGeometry.h"
#include "tnMeshInternals.h"
#include "tnRigText.h"

namespace {

// Returned by value, so a caller can keep it in a local and pass its data() to readers that take a
// writable char pointer.
std::string dataFile(const char* name) { return std::string(TARN_TEST_DATA) + "/skin/" + name; }

// Exactly two lines, because the reader takes the MESH line as the third header line and names it
// so in its message. A line added or dropped here would shift the mesh texts built on it.
const char* const kHeader = "<?xml version=\"1.0\"?>\n<HEADER MAGIC=\"XMF\" VERSION=\"919\" />\n";

// The count is what the file claims, not what follows. A header of 3 followed by one submesh is
// how a test gets the "ends after 1 of 3" message.
std::string meshHeader(int submeshes)
{
    return std::string(kHeader) + "<MESH ID=\"0\" NUMSUBMESH=\"" + std::to_string(submeshes) + "\">\n";
}

// Counts and material are written unchecked, so a test can claim 65537 vertices and write a single
// record, or name material 2 when the two materials are 0 and 1.
std::string submeshLine(int vertices, int faces, int material)
{
    return "<SUBMESH NUMVERTICES=\"" + std::to_string(vertices) + "\" NUMFACES=\"" + std::to_string(faces) +
           "\" MATERIAL=\"" + std::to_string(material) + "\" NUMLODSTEPS=\"0\">\n";
}

// One bone and its share of a vertex. Nothing limits either value here: the tables use bones -1
// and 3 to provoke a refusal, and the random test draws weights that may be negative.
struct Influence {
    int bone;
    float weight;
};

// NUMINFLUENCES comes from the list's size, so it agrees with the INFLUENCE lines; an empty list
// gives the count 0 and no such line. The indentation matters too, since the reader quotes an
// offending line in its message and the tables expect those blanks.
std::string vertexText(int id, const float p[3], const float n[3], const std::vector<Influence>& influences)
{
    std::ostringstream out;
    // Nine significant digits bring a 32-bit float back exactly from decimal text. With the
    // stream's default of six, 12.3456789f would be written as 12.3457, and the exact comparisons
    // of the random round trip would fail.
    out.precision(9);
    out << "  <VERTEX ID=\"" << id << "\" NUMINFLUENCES=\"" << influences.size() << "\">\n"
        << "    <POS>" << p[0] << " " << p[1] << " " << p[2] << "</POS>\n"
        << "    <NORM>" << n[0] << " " << n[1] << " " << n[2] << "</NORM>\n";
    for (const Influence& i : influences)
        out << "    <INFLUENCE ID=\"" << i.bone << "\">" << i.weight << "</INFLUENCE>\n";
    out << "  </VERTEX>\n";
    return out.str();
}

// The id doubles as the x coordinate. Vertex 2 thus lies at (2, 0, 0), which lets a table find it
// again at float 6 of the position array.
std::string vertexText(int id, const std::vector<Influence>& influences)
{
    const float p[3] = {float(id), 0, 0}, n[3] = {0, 0, 1};
    return vertexText(id, p, n, influences);
}

// The indices are one raw string rather than three numbers, so that a test can write a face with
// two indices, a negative one, or one beyond the vertices.
std::string faceText(const std::string& indices) { return "  <FACE VERTEXID=\"" + indices + "\" />\n"; }

class Cal3dFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp is fatal, so gtest skips the test body instead of running it
        // with a null figure. TearDown still runs, over an array that is empty at that point.
        startUp();
        ASSERT_TRUE(files.started());
        figure = new tnFigureImp("body");
        // The counts are materials, submeshes and bones, in that order: the messages expected
        // below speak of materials 0..1 and a configuration of 4 submeshes, and refuse bone 3.
        // meshArray gets four slots to match the second count.
        reader.setCounts(2, 4, 3);
        reader.setMaterial(0, tnMaterialImp::create("zero", figure));
        reader.setMaterial(1, tnMaterialImp::create("one", figure));
        meshArray.assign(4, nullptr);
    }
    // The fixture owns the meshes the reader puts in the array. Slots not filled are null, and
    // deleting null does nothing. A test that deletes a mesh itself has to null or refill its
    // slot, or the mesh would be deleted twice.
    void TearDown() override
    {
        for (tnMeshGeometry* mesh : meshArray)
            delete mesh;
    }

    // Reads text as a mesh file into the array from slot 0; the counter afterwards.
    int readMesh(const std::string& text, int result = 1)
    {
        std::string path = scratch.write("body.xmf", text);
        // The reader takes the address of the array pointer, so it needs a named variable, not the
        // result of data(). The meshes still land in the vector's own storage.
        tnMeshGeometry** array = meshArray.data();
        int counter = 0;
        // An EXPECT, because gtest's fatal assertions cannot be used in a function that returns a
        // value.
        EXPECT_EQ(reader.readMeshFile(&array, path.data(), &counter, figure), result);
        return counter;
    }
    std::vector<int> bones(int mesh, int vertex)
    {
        // The filler 9 is neither one of the three bones nor the -1 of an unused slot, so an entry
        // the mesh leaves unwritten shows up as a mismatch. The weights below are filled the same
        // way.
        int b[4] = {9, 9, 9, 9};
        meshArray[size_t(mesh)]->getMeshInternals()->getVertexBones(vertex, b);
        return {b[0], b[1], b[2], b[3]};
    }
    std::vector<float> weights(int mesh, int vertex)
    {
        float w[4] = {9, 9, 9, 9};
        meshArray[size_t(mesh)]->getMeshInternals()->getVertexWeights(vertex, w);
        return {w[0], w[1], w[2], w[3]};
    }
    // Faces lie in one flat array, three indices each, so face l starts at 3 * l. An unsigned
    // short index reaches 65535 and so can name at most 65536 vertices, which is the limit one of
    // the malformed cases goes past by one.
    std::vector<int> face(int mesh, int l)
    {
        const unsigned short* f = meshArray[size_t(mesh)]->getFaces() + 3 * l;
        return {f[0], f[1], f[2]};
    }

    ScriptFileFinding files;
    ScratchDir scratch;
    MessageCapture messages;
    tnFigureImp* figure = nullptr;
    tnParseMeshTest reader;
    std::vector<tnMeshGeometry*> meshArray;
};

}  // namespace

TEST(RigText, LineParsersTable)
{
    struct FaceCase {
        const char* line;
        bool ok;
        int a, b, c;
    };
    // Two or four indices are refused, and so is a line that breaks off after the third. In the
    // last row an eleven-digit index is cut to its first ten digits: 12345678901 reads as
    // 1234567890, which still fits a 32-bit int, and the line counts as parsed.
    const FaceCase faces[] = {
        {"<FACE VERTEXID=\"0 1 2\" />", true, 0, 1, 2},
        {"  <FACE VERTEXID=\"12 7 65535\"/>", true, 12, 7, 65535},
        {"<FACE VERTEXID=\"0 1\" />", false, 0, 0, 0},
        {"<FACE VERTEXID=\"0 1 2 3\" />", false, 0, 0, 0},
        {"<FACE VERTEXID=\"0 1 2", false, 0, 0, 0},
        {"<FACE />", false, 0, 0, 0},
        {"<FACE VERTEXID=\"1 2 12345678901\" />", true, 1, 2, 1234567890},
    };
    for (const FaceCase& f : faces) {
        int a = 0, b = 0, c = 0;
        EXPECT_EQ(parseFaceRecord(f.line, a, b, c), f.ok) << f.line;
        if (f.ok) {
            EXPECT_EQ(std::vector<int>({a, b, c}), std::vector<int>({f.a, f.b, f.c})) << f.line;
        }
    }

    int bone = 0;
    float weight = 0;
    EXPECT_TRUE(parseInfluence("<INFLUENCE ID=\"17\">0.375</INFLUENCE>", bone, weight));
    EXPECT_EQ(bone, 17);
    EXPECT_FLOAT_EQ(weight, 0.375f);
    EXPECT_FALSE(parseInfluence("<INFLUENCE ID=\"17\">0.5", bone, weight));
    EXPECT_FALSE(parseInfluence("<INFLUENCE ID=\"17", bone, weight));

    float x = 0, y = 0, z = 0;
    // The number after the line matches the length of the tag's name: 3 for POS, 4 for NORM.
    // Exponents are accepted, so 3e1 gives 30, while an empty tag or two numbers fail.
    EXPECT_TRUE(parseTaggedVector("   <POS>1.5 -2 3e1</POS>", 3, x, y, z));
    EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>({1.5f, -2, 30}));
    EXPECT_TRUE(parseTaggedVector("<NORM>0.25 0.5 1</NORM>", 4, x, y, z));
    EXPECT_FLOAT_EQ(x, 0.25f);
    EXPECT_FALSE(parseTaggedVector("<POS></POS>", 3, x, y, z));
    EXPECT_FALSE(parseTaggedVector("<POS>1 2</POS>", 3, x, y, z));

    // The name must follow the opening bracket: leading blanks are passed over, a bare VERTEX is
    // no record, and FACE does not pass for FACES.
    EXPECT_TRUE(isRecord("  </SUBMESH>", "/SUBMESH"));
    EXPECT_TRUE(isRecord("<VERTEX ID=\"0\">", "VERTEX"));
    EXPECT_FALSE(isRecord("VERTEX", "VERTEX"));
    EXPECT_FALSE(isRecord("<FACE", "FACES"));

    // -7 marks entries the parser does not reach. Three values are asked for and the line holds
    // two, so the result is 2 and the third entry keeps its -7.
    int values[3] = {-7, -7, -7};
    EXPECT_EQ(getAttributeValues("<SUBMESH NUMVERTICES=\"3\" NUMFACES=\"9\">", 3, values, nullptr), 2);
    EXPECT_EQ(std::vector<int>(values, values + 3), std::vector<int>({3, 9, -7}));
    EXPECT_EQ(getAttributeValues("<A B=", 1, values, nullptr), 0);
    int colour[3];
    EXPECT_TRUE(parseTaggedInts("<AMBIENT>1 2 3 4</AMBIENT>", colour));
    EXPECT_FALSE(parseTaggedInts("<AMBIENT>1 2</AMBIENT>", colour));
}

TEST(RigText, LinesDropCarriageReturnsAndComeInPieces)
{
    ScratchDir scratch;
    const std::string path = scratch.write("lines.txt", "ab\r\ncdefg\n\nh");
    FILE* file = std::fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    std::string line;
    std::vector<std::string> got;
    // The third argument caps a piece at three characters. "cdefg" and its newline come as "cde"
    // and "fg\n", while "ab\r\n" fits in one piece because the dropped carriage return does not
    // count. An empty line still gives "\n", so it is not mistaken for the end of the file.
    while (readRigLine(file, line, 3))
        got.push_back(line);
    std::fclose(file);
    EXPECT_EQ(got, std::vector<std::string>({"ab\n", "cde", "fg\n", "\n", "h"}));
    EXPECT_TRUE(isSkippedLine("\n"));
    EXPECT_TRUE(isSkippedLine("# note\n"));
    EXPECT_EQ(unterminated("text\r\n"), "text");
}

TEST_F(Cal3dFiles, ReadsTheSampleMeshFile)
{
    std::string path = dataFile("mesh_body.xmf");
    tnMeshGeometry** array = meshArray.data();
    // Starting at 1 shows that the reader appends: slot 0 stays null, the two submeshes take slots
    // 1 and 2, and the counter ends at 3.
    int counter = 1;
    ASSERT_EQ(reader.readMeshFile(&array, path.data(), &counter, figure), 1);
    EXPECT_EQ(counter, 3);
    EXPECT_EQ(meshArray[0], nullptr);
    ASSERT_NE(meshArray[1], nullptr);
    ASSERT_NE(meshArray[2], nullptr);
    EXPECT_TRUE(messages.errors().empty());
    tnMeshGeometry* first = meshArray[1];
    EXPECT_EQ(first->getNumNodes(), 3);
    EXPECT_EQ(first->getNumFaces(), 1);
    EXPECT_EQ(first->getMaterial(0), reader.getMaterial(1));
    EXPECT_EQ(meshArray[2]->getMaterial(0), reader.getMaterial(0));
    const float* v = first->getVertices();
    EXPECT_EQ(std::vector<float>(v, v + 9), std::vector<float>({0, 0, 0, 1.5f, 0, 0, 0, -2, 0.5f}));
    const float* n = first->getNormals();
    EXPECT_EQ(std::vector<float>(n + 6, n + 9), std::vector<float>({0, 1, 0}));
    EXPECT_EQ(bones(1, 1), std::vector<int>({0, 2, -1, -1}));
    EXPECT_EQ(weights(1, 1), std::vector<float>({0.25f, 0.75f, 0, 0}));
    EXPECT_EQ(face(2, 0), std::vector<int>({2, 1, 0}));
}

// Each case is one submesh of three vertices; vertex 1 and face 0 carry the record under test.
TEST_F(Cal3dFiles, VertexAndFaceRecordsTable)
{
    struct Case {
        const char* name;
        std::string vertex1;
        std::string face0;
        // Unused slots read -1, and a bone out of range leaves no entry. A vertex without
        // influences is different: its four slots become bone 0, with the whole weight on the
        // first.
        std::vector<int> bones;
        // What remains is not rescaled after a refused bone: 0.5 stays 0.5. With five influences
        // the first four bones are kept but their weights 0.1, 0.2, 0.3 and 0.2 are dropped, and
        // each gets an equal 0.25.
        std::vector<float> weights;
        // Face 0 falls back in two ways: indices that cannot be parsed become 0 1 2, while parsed
        // indices outside the vertices, or a record that is no FACE, give 0 0 0.
        std::vector<int> face;
        const char* message;  // a part of an expected error, or null for none
    };
    const float kNaNAt[3] = {NAN, 0, 0}, kUp[3] = {0, 0, 1}, kOne[3] = {1, 0, 0};
    const float kInfUp[3] = {0, 0, INFINITY};
    const std::vector<Case> cases = {
        {"two influences", vertexText(1, {{2, 0.4f}, {1, 0.6f}}), faceText("0 1 2"), {2, 1, -1, -1},
         {0.4f, 0.6f, 0, 0}, {0, 1, 2}, nullptr},
        {"five influences", vertexText(1, {{0, 0.1f}, {1, 0.2f}, {2, 0.3f}, {1, 0.2f}, {0, 0.2f}}),
         faceText("0 1 2"), {0, 1, 2, 1}, {0.25f, 0.25f, 0.25f, 0.25f}, {0, 1, 2},
         "more than 4 bones of influence found for submesh 0, vertex 1: taking the first 4\n"},
        {"no influence", vertexText(1, {}), faceText("2 1 0"), {0, 0, 0, 0}, {1, 0, 0, 0}, {2, 1, 0},
         "tamsel: error:no bones of influence found for submesh 0, vertex 1\n"},
        {"bone out of range", vertexText(1, {{1, 0.5f}, {3, 0.5f}}), faceText("0 1 2"), {1, -1, -1, -1},
         {0.5f, 0, 0, 0}, {0, 1, 2}, "submesh 0: influence bone 3 out of range for vertex id1\n"},
        {"negative bone", vertexText(1, {{-1, 1}}), faceText("0 1 2"), {-1, -1, -1, -1}, {0, 0, 0, 0},
         {0, 1, 2}, "influence bone -1 out of range for vertex id1\n"},
        {"two-index face", vertexText(1, {{1, 1}}), faceText("2 0"), {1, -1, -1, -1}, {1, 0, 0, 0}, {0, 1, 2},
         "parsing mesh 0: face 0 could not be parsed; assigning dummy values (line:   <FACE VERTEXID=\"2 0\" />)"},
        {"face beyond the vertices", vertexText(1, {{1, 1}}), faceText("0 3 1"), {1, -1, -1, -1},
         {1, 0, 0, 0}, {0, 0, 0},
         "parsing mesh 0; face 0 refers to vertices that have not been defined (must be in range 0..2)"},
        {"negative face index", vertexText(1, {{1, 1}}), faceText("0 -1 1"), {1, -1, -1, -1}, {1, 0, 0, 0},
         {0, 0, 0}, "refers to vertices that have not been defined"},
        {"not a face", vertexText(1, {{1, 1}}), "  <FAC VERTEXID=\"0 1 2\" />\n", {1, -1, -1, -1},
         {1, 0, 0, 0}, {0, 0, 0}, "submesh 0: expected FACE record for face 0 out of 1; actual   <FAC"},
        // Not finite: refused, the vertex keeps the origin and its normal the zero it had.
        {"NaN position", vertexText(1, kNaNAt, kUp, {{1, 1}}), faceText("0 1 2"), {1, -1, -1, -1},
         {1, 0, 0, 0}, {0, 1, 2}, "submesh 0: unreadable position for vertex id1:     <POS>nan"},
        {"infinite normal", vertexText(1, kOne, kInfUp, {{1, 1}}), faceText("0 1 2"),
         {1, -1, -1, -1},
         {1, 0, 0, 0}, {0, 1, 2}, "submesh 0: unreadable normal for vertex id1:     <NORM>0 0 inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // readMesh fills from slot 0 for each row, so the mesh of the row before has to go first.
        // The null also lets the ASSERT_NE below prove that this row made a mesh.
        delete meshArray[0];
        meshArray[0] = nullptr;
        const std::string text = meshHeader(1) + submeshLine(3, 1, 0) + vertexText(0, {{0, 1}}) + c.vertex1 +
                                 vertexText(2, {{1, 1}}) + c.face0 + "</SUBMESH>\n</MESH>\n";
        EXPECT_EQ(readMesh(text), 1);
        ASSERT_NE(meshArray[0], nullptr);
        EXPECT_EQ(bones(0, 1), c.bones);
        EXPECT_EQ(weights(0, 1), c.weights);
        EXPECT_EQ(face(0, 0), c.face);
        // The records after the one under test are read in their places.
        EXPECT_EQ(bones(0, 2), std::vector<int>({1, -1, -1, -1}));
        const float* v = meshArray[0]->getVertices();
        EXPECT_EQ(v[6], 2.0f);
        const float* n = meshArray[0]->getNormals();
        // Floats 3 to 5 belong to vertex 1. For the rows with a NaN position or an infinite normal
        // this shows that the bad number was not stored.
        for (int k = 3; k < 6; k++)
            EXPECT_TRUE(std::isfinite(v[k]) && std::isfinite(n[k])) << "vertex 1, value " << k - 3;
        if (c.message) {
            EXPECT_TRUE(anyContains(messages.errors(), c.message));
        } else {
            EXPECT_TRUE(messages.errors().empty());
        }
    }
}

TEST_F(Cal3dFiles, MalformedSubmeshesTable)
{
    struct Case {
        const char* name;
        std::string text;
        // The counter after reading from 0. It is not the number of filled slots: five submeshes
        // for four slots end at 5, while a submesh refused for its size is not counted.
        int counter;
        std::vector<bool> made;
        std::vector<const char*> messages;
    };
    const std::string good = submeshLine(1, 0, 0) + vertexText(0, {{0, 1}}) + "</SUBMESH>\n";
    // A missing mesh ID, a file cut short, a vertex id beyond the count and an unknown material
    // are reported, yet the submesh is kept. A size beyond the limits or the lack of a slot drops
    // it. The file that ends early stops inside the first of 3 submeshes, so its messages run from
    // the missing vertex to the missing submeshes.
    const std::vector<Case> cases = {
        {"no ID in the mesh line",
         std::string(kHeader) + "<MESH VERSION=\"1\" NUMSUBMESH=\"1\">\n" + good,
         1,
         {true, false},
         {"could not find ID field in 3rd header line\n"}},
        {"file ends early",
         meshHeader(3) + submeshLine(2, 1, 0) + vertexText(0, {{0, 1}}),
         1,
         {true, false},
         {"submesh 0: expected VERTEX record for vertex 1 out of 2; actual \n",
          "expected FACE record for face 0 out of 1", "expected /SUBMESH at the end of the face parsing, got \n",
          "the file ends after 1 of 3 submeshes\n"}},
        {"vertex id beyond the count",
         meshHeader(1) + submeshLine(1, 0, 0) + vertexText(1, {{0, 1}}) + "</SUBMESH>\n",
         1,
         {true, false},
         {"found vertex ID 1; expected only 1\n"}},
        {"material out of range", meshHeader(1) + submeshLine(1, 0, 2) + vertexText(0, {{0, 1}}) + "</SUBMESH>\n", 1,
         {true, false}, {"submesh 0: material 2 out of range 0..1\n"}},
        {"submesh over 65536 vertices",
         meshHeader(2) + submeshLine(65537, 1, 0) + vertexText(0, {{0, 1}}) + faceText("0 0 0") + "</SUBMESH>\n" +
             good,
         1,
         {true, false},
         {"65537 vertices and 1 faces are beyond a submesh's limits; submesh skipped\n"}},
        {"more submeshes than the configuration's total",
         meshHeader(5) + good + good + good + good + good,
         5,
         {true, true},
         {"submesh 4 is beyond the 4 submeshes of the configuration; submesh skipped\n"}},
        {"CRLF line ends",
         "<?xml version=\"1.0\"?>\r\n<HEADER />\r\n<MESH ID=\"0\" NUMSUBMESH=\"1\">\r\n"
         "<SUBMESH NUMVERTICES=\"1\" NUMFACES=\"0\" MATERIAL=\"1\">\r\n<VERTEX ID=\"0\" NUMINFLUENCES=\"1\">\r\n"
         "<POS>1 2 3</POS>\r\n<NORM>0 0 1</NORM>\r\n<INFLUENCE ID=\"2\">1</INFLUENCE>\r\n</VERTEX>\r\n"
         "</SUBMESH>\r\n",
         1,
         {true, false},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // A reference, so that the vector's own slot is nulled. With a copy, the next row or
        // TearDown would delete the same mesh again.
        for (tnMeshGeometry*& mesh : meshArray) {
            delete mesh;
            mesh = nullptr;
        }
        EXPECT_EQ(readMesh(c.text), c.counter);
        for (size_t i = 0; i < c.made.size(); i++)
            EXPECT_EQ(meshArray[i] != nullptr, bool(c.made[i])) << i;
        for (const char* m : c.messages)
            EXPECT_TRUE(anyContains(messages.errors(), m)) << m;
        if (c.messages.empty()) {
            EXPECT_TRUE(messages.errors().empty());
        }
    }
    // The CRLF file read its records whole.
    EXPECT_EQ(bones(0, 0), std::vector<int>({2, -1, -1, -1}));
    EXPECT_EQ(std::vector<float>(meshArray[0]->getVertices(), meshArray[0]->getVertices() + 3),
              std::vector<float>({1, 2, 3}));
    EXPECT_EQ(meshArray[0]->getMaterial(0), reader.getMaterial(1));
}

// A skipped submesh is not counted: the two after it fill a configuration of two, and the running
// submesh number in the messages is that of the slot.
TEST_F(Cal3dFiles, ASkippedSubmeshLeavesItsSlotToTheNext)
{
    // Two submeshes instead of the fixture's four, so the file's three fit only if the oversized
    // one gives up its place.
    reader.setCounts(2, 2, 3);
    const std::string big =
        submeshLine(65537, 1, 0) + vertexText(0, {{0, 1}}) + faceText("0 0 0") + "</SUBMESH>\n";
    const std::string text = meshHeader(3) + big + submeshLine(1, 0, 0) + vertexText(0, {{0, 1}}) +
                             "</SUBMESH>\n" + submeshLine(1, 0, 0) + vertexText(0, {}) + "</SUBMESH>\n";
    EXPECT_EQ(readMesh(text), 2);
    ASSERT_NE(meshArray[0], nullptr);
    ASSERT_NE(meshArray[1], nullptr);
    EXPECT_EQ(bones(0, 0), std::vector<int>({0, -1, -1, -1}));
    EXPECT_EQ(weights(1, 0), std::vector<float>({1, 0, 0, 0}));
    const std::vector<std::string> errors = messages.errors();
    // One message for the refused submesh and one for the vertex without influences. A third would
    // mean that the last submesh had been turned away for lack of a slot.
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_TRUE(anyContains(errors, "submesh 0: 65537 vertices and 1 faces are beyond a submesh's limits"));
    EXPECT_TRUE(anyContains(errors, "tamsel: error:no bones of influence found for submesh 1, vertex 0\n"));
    EXPECT_FALSE(anyContains(errors, "of the configuration"));
}

TEST_F(Cal3dFiles, MissingFilesAreReported)
{
    // A writable array, because the reader takes a char pointer that is not const.
    char name[] = "no_such_mesh.xmf";
    tnMeshGeometry** array = meshArray.data();
    int counter = 0;
    EXPECT_EQ(reader.readMeshFile(&array, name, &counter, figure), 0);
    EXPECT_EQ(counter, 0);
    EXPECT_TRUE(anyContains(messages.errors(), "ERROR: can't find Cal3D meshFile file no_such_mesh.xmf, path: "));
    char material[] = "mat_none.xrf";
    tnMaterial* made = nullptr;
    EXPECT_EQ(reader.readMaterialFile(material, &made, figure), 0);
    EXPECT_EQ(made, nullptr);
    EXPECT_TRUE(anyContains(messages.errors(), "ERROR: can't find Cal3D material file mat_none.xrf, path: "));
}

TEST_F(Cal3dFiles, MaterialFilesTable)
{
    struct Case {
        const char* file;
        const char* name;
        float ambient[3], diffuse[3], specular[3];
        bool specularSet;
        int glossiness;
    };
    // A material made without a file gives the default specular colour and glossiness.
    // mat_short.xrf is expected to leave both alone, so the defaults are read from here rather
    // than written down as numbers.
    tnMaterialImp* fresh = tnMaterialImp::create("fresh", figure);
    gVector freshSpecular;
    fresh->getSpecular(freshSpecular);
    const int freshGloss = fresh->getGlossiness();
    const Case cases[] = {
        {"mat_skin.xrf", "skin", {1, 0.2f, 0}, {0, 0.4f, 1}, {0, 0, 0}, true, 12},
        {"mat_short.xrf", "short", {0.2f, 0.2f, 0.2f}, {0.4f, 0.4f, 0.4f}, {0, 0, 0}, false, freshGloss},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = dataFile(c.file);
        tnMaterial* made = nullptr;
        ASSERT_EQ(reader.readMaterialFile(path.data(), &made, figure), 1);
        ASSERT_NE(made, nullptr);
        // The name comes from the file's name, between the '_' and the '.': mat_skin.xrf gives
        // skin.
        EXPECT_STREQ(made->getName(), c.name);
        gVector ambient, diffuse, specular;
        made->getAmbient(ambient);
        made->getDiffuse(diffuse);
        made->getSpecular(specular);
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(ambient.v[k], c.ambient[k], 1e-6);
            EXPECT_NEAR(diffuse.v[k], c.diffuse[k], 1e-6);
            EXPECT_NEAR(specular.v[k], c.specularSet ? c.specular[k] : freshSpecular.v[k], 1e-6);
        }
        EXPECT_EQ(made->getGlossiness(), c.glossiness);
    }
    EXPECT_TRUE(messages.errors().empty());

    // A name without '_' runs up to its '.'.
    std::string plain = scratch.write("plain.xrf", "\n\n\n<AMBIENT>0 0 0</AMBIENT>\n</MATERIAL>\n");
    tnMaterial* made = nullptr;
    ASSERT_EQ(reader.readMaterialFile(plain.data(), &made, figure), 1);
    EXPECT_STREQ(made->getName(), "plain");

    // Unreadable colours are reported and left alone; a shininess that is no number reads as 0.
    std::string odd = scratch.write("mat_odd.xrf", "\n\n\n<AMBIENT>x</AMBIENT>\n<DIFFUSE>0 0 0</DIFFUSE>\n"
                                                   "<SPECULAR>0 0 0</SPECULAR>\n<SHININESS>nan</SHININESS>\n");
    ASSERT_EQ(reader.readMaterialFile(odd.data(), &made, figure), 1);
    EXPECT_STREQ(made->getName(), "odd");
    // Glossiness is an int, and converting a NaN to int is undefined in C++, so the value must not
    // reach such a conversion.
    EXPECT_EQ(made->getGlossiness(), 0);
    EXPECT_TRUE(anyContains(messages.errors(), "unreadable line <AMBIENT>x</AMBIENT>\n"));
}

TEST_F(Cal3dFiles, AMaterialThatGoesIsNoLongerHanded)
{
    // The reader's slot follows the material's life: after the delete it reads null instead of a
    // dangling pointer. A submesh that names the material is still made, only without one.
    delete reader.getMaterial(0);
    EXPECT_EQ(reader.getMaterial(0), nullptr);
    const std::string text = meshHeader(1) + submeshLine(1, 0, 0) + vertexText(0, {{0, 1}}) + "</SUBMESH>\n";
    readMesh(text);
    ASSERT_NE(meshArray[0], nullptr);
    EXPECT_EQ(meshArray[0]->getMaterial(0), nullptr);
}

TEST_F(Cal3dFiles, MeshNamesFillEverySubmesh)
{
    std::string path = dataFile("meshnames.txt");
    reader.setMeshNameFile(path.c_str());
    char** names = nullptr;
    ASSERT_EQ(reader.readMeshNames(&names), 1);
    ASSERT_NE(names, nullptr);
    EXPECT_STREQ(names[0], "torso");
    EXPECT_STREQ(names[1], "head");
    // The file names two of the four submeshes. The others get "submesh" and their slot number, so
    // these entries are not left null.
    EXPECT_STREQ(names[2], "submesh2");
    EXPECT_STREQ(names[3], "submesh3");
    EXPECT_TRUE(anyContains(messages.errors(), "names 2 submeshes; expected 4\n"));
    // The caller frees the names with the same count of 4. The pointer is nulled, so the variable
    // can be handed to the next read.
    tnParseMeshTest::freeMeshNames(&names, 4);
    EXPECT_EQ(names, nullptr);

    // Extra lines are counted, not stored.
    messages.clear();
    std::string many = scratch.write("names.txt", "0 a\r\n1 b\n2 c\n3 d\n4 e\n");
    reader.setMeshNameFile(many.c_str());
    ASSERT_EQ(reader.readMeshNames(&names), 1);
    EXPECT_STREQ(names[0], "a");
    EXPECT_STREQ(names[3], "d");
    EXPECT_TRUE(anyContains(messages.errors(), "names 5 submeshes; expected 4\n"));
    tnParseMeshTest::freeMeshNames(&names, 4);

    reader.setMeshNameFile("no_names.txt");
    EXPECT_EQ(reader.readMeshNames(&names), 0);
    EXPECT_TRUE(anyContains(messages.errors(), "ERROR: can't find mesh name configuration file no_names.txt"));
}

// Random submeshes written in the XML layout and read back give the same arrays and records.
TEST_F(Cal3dFiles, RandomMeshesReadBackAsWritten)
{
    // The fixed seed repeats the same meshes on each run with one standard library. Another
    // library may draw other values, which does no harm, as the expectations are recorded from the
    // values drawn.
    std::mt19937 random(20261215);
    std::uniform_real_distribution<float> coordinate(-50, 50);
    std::uniform_int_distribution<int> influenceCount(1, 4), bone(0, 2), vertexCount(3, 40);
    const int submeshes = 4;
    std::string text = meshHeader(submeshes);
    struct Expected {
        std::vector<float> positions, normals;
        std::vector<std::vector<Influence>> influences;
        std::vector<int> faces;
    };
    std::vector<Expected> expected(submeshes);
    for (Expected& e : expected) {
        const int v = vertexCount(random), f = v / 2;
        text += submeshLine(v, f, 1);
        for (int j = 0; j < v; j++) {
            float p[3], n[3];
            for (int k = 0; k < 3; k++) {
                p[k] = coordinate(random);
                n[k] = coordinate(random) / 50;
            }
            std::vector<Influence> in(size_t(influenceCount(random)));
            // Weights run from -50 to 50 and are not normalised, so the exact match below also
            // shows that the reader stores up to four weights as they stand.
            for (Influence& i : in)
                i = {bone(random), coordinate(random)};
            text += vertexText(j, p, n, in);
            e.positions.insert(e.positions.end(), p, p + 3);
            e.normals.insert(e.normals.end(), n, n + 3);
            e.influences.push_back(in);
        }
        std::uniform_int_distribution<int> index(0, v - 1);
        for (int l = 0; l < f; l++) {
            const int a = index(random), b = index(random), c = index(random);
            text += faceText(std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
            e.faces.insert(e.faces.end(), {a, b, c});
        }
        text += "</SUBMESH>\n";
    }
    EXPECT_EQ(readMesh(text + "</MESH>\n"), submeshes);
    EXPECT_TRUE(messages.errors().empty());
    for (int s = 0; s < submeshes; s++) {
        const Expected& e = expected[size_t(s)];
        tnMeshGeometry* mesh = meshArray[size_t(s)];
        ASSERT_NE(mesh, nullptr);
        const int v = mesh->getNumNodes();
        ASSERT_EQ(size_t(v) * 3, e.positions.size());
        EXPECT_EQ(std::vector<float>(mesh->getVertices(), mesh->getVertices() + 3 * v), e.positions);
        EXPECT_EQ(std::vector<float>(mesh->getNormals(), mesh->getNormals() + 3 * v), e.normals);
        EXPECT_EQ(std::vector<int>(mesh->getFaces(), mesh->getFaces() + 3 * mesh->getNumFaces()), e.faces);
        for (int j = 0; j < v; j++) {
            const std::vector<Influence>& in = e.influences[size_t(j)];
            std::vector<int> b = bones(s, j);
            std::vector<float> w = weights(s, j);
            for (size_t k = 0; k < 4; k++) {
                EXPECT_EQ(b[k], k < in.size() ? in[k].bone : -1);
                EXPECT_EQ(w[k], k < in.size() ? in[k].weight : 0.0f);
            }
        }
    }
}
