// Segment, light, psurf item, site and joint blocks read from text and from a file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "NonUniformScale.h"
#include "DofPhys.h"
#include "gVector.h"
#include "support/TamselText.h"
#include "tnCollision.h"
#include "tnDOF.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnLightSource.h"
#include "tnMaterialImp.h"
#include "tnParserState.h"
#include "tnPsurf.h"
#include "tnSegPhys.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnSitePhys.h"

namespace {

// One degree in radians, pi / 180. Rotations are stored in radians although the blocks write them
// in degrees.
constexpr float DEG = 0.017453292f;

std::string dataFile(const char* name) { return std::string(TARN_TEST_DATA) + "/blocks/" + name; }

// Collects one chosen float from each degree of freedom, in list order, so that a whole joint can
// be compared at once. The joint must not be null.
std::vector<float> dofValues(tnJointImp* joint, float tnDOF::*member)
{
    std::vector<float> out;
    for (tnDOF* dof = joint->getDOFs(); dof; dof = dof->next)
        out.push_back(dof->*member);
    return out;
}

void expectNear(const std::vector<float>& expected, const std::vector<float>& actual)
{
    // The sizes are checked first because the loop indexes both vectors by the expected length. A
    // failure leaves this helper, not the calling test.
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-6f) << i;
}

// Fixture that loads arm.env before each test and keeps pointers to its upper segment and elbow.
// They are looked up once, so they hold only while the blocks read change those objects in place.
class BlocksScene : public TamselTest {
protected:
    void SetUp() override
    {
        TamselTest::SetUp();
        ASSERT_NE(nullptr, ReadEnvironment(dataFile("arm.env").c_str()));
        upper = lookupsegment("arm.upper", 0);
        elbow = lookupjoint("arm.elbow", 0);
        ASSERT_NE(nullptr, upper);
        ASSERT_NE(nullptr, elbow);
        messages.clear();
    }
    // Counts nodes from 0 while the text counts from 1: node(7, 0) is the x of "node 8". The
    // surface is fetched anew at each call, so a reloaded one is seen.
    float node(int n, int axis) { return upper->getPsurf()->nodes[n][axis]; }

    tnSegmentImp* upper = nullptr;
    tnJointImp* elbow = nullptr;
};

}  // namespace

TEST_F(BlocksScene, FileBuildsTheFigure)
{
    // Limits in force clamp the displacement to 45 and -45 degrees; stiffness stops at 1.
    expectNear({10 * DEG, 45 * DEG, -45 * DEG}, dofValues(elbow, &tnDOF::value));
    expectNear({-45 * DEG, -45 * DEG, -45 * DEG}, dofValues(elbow, &tnDOF::lower));
    std::vector<float> stiffness;
    // A degree of freedom without physical data is entered as -1, which matches no expected
    // stiffness and so fails the comparison instead of following a null pointer.
    for (tnDOF* dof = elbow->getDOFs(); dof; dof = dof->next)
        stiffness.push_back(dof->phys ? dof->phys->stiffness : -1.0f);
    expectNear({1.0f, 0.5f, 0.0f}, stiffness);

    ASSERT_NE(nullptr, upper->getPsurf());
    EXPECT_EQ(8, upper->getPsurf()->nnodes);
    // Guards the access to the first material below.
    ASSERT_LE(1, upper->getNMaterials());
    EXPECT_STREQ("red", upper->getMaterials()[0]->getName());
    EXPECT_EQ(2.0f, upper->getPhysical()->getMass());
    EXPECT_EQ(1, upper->getPhysical()->getMassFlag());

    tnSiteImp* wrist = lookupsite("arm.lower.wrist", 0);
    ASSERT_NE(nullptr, wrist);
    float moment[3];
    wrist->getPhysical()->getLocalMoment(moment);
    EXPECT_EQ(3.0f, moment[2]);
    auto* figure = static_cast<tnFigureImp*>(upper->getFigure());
    EXPECT_EQ(lookupsite("arm.upper.shoulder", 0), figure->getRoot());
}

// The same file again rescales the loaded nodes where they are (an edited node shows it was not
// read again); without a scale the nodes come back and the recorded scale is 1 again.
TEST_F(BlocksScene, PsurfOfTheSameFileRescalesInPlace)
{
    std::string file = upper->getFileName();
    // Node 8 is moved to (3, 4, 5) as a marker: scaling in place doubles its x to 6, whereas
    // reading the file again would lose the edit.
    ASSERT_NE(nullptr, read("segment arm.upper { node 8 { location = (3, 4, 5); } }"));
    std::string same = "segment arm.upper { psurf = \"" + file + "\"";
    ASSERT_NE(nullptr, read(same + " * scale(2, 2, 2); }"));
    EXPECT_EQ(6.0f, node(7, 0));
    EXPECT_EQ(2.0f, node(1, 0));
    EXPECT_EQ(2.0f, upper->getPsurf()->scale[1]);
    // Without a scale the recorded factor is divided out again, 6 back to 3, and the edit
    // survives.
    ASSERT_NE(nullptr, read(same + "; }"));
    EXPECT_EQ(3.0f, node(7, 0));
    EXPECT_EQ(5.0f, node(7, 2));
    EXPECT_EQ(1.0f, upper->getPsurf()->scale[0]);
    EXPECT_TRUE(errors().empty());
}

// A tapered surface is read again when its file is named again, and its scaling records go.
TEST_F(BlocksScene, PsurfAfterASiteScaleReadsTheFileAgain)
{
    float before[8][3];
    // Copies all 8 nodes of 3 floats, the count checked in FileBuildsTheFigure, so the later
    // comparison is exact to the byte.
    std::memcpy(before, upper->getPsurf()->nodes, sizeof before);
    // The factors differ between the two sites, (1, 1, 1) and (3, 1, 3), so the surface widens in
    // x and z along its length. One overall scale cannot undo that, which is why the file has to
    // be read again.
    ASSERT_NE(nullptr, read("segment arm.upper { site_scale = ((site)arm.upper.shoulder, "
                            "(site)arm.upper.elbow, (1, 1, 1), (3, 1, 3), \"y\"); }"));
    ASSERT_EQ(1, HasNonUniformScale(upper));
    EXPECT_NE(0, std::memcmp(before, upper->getPsurf()->nodes, sizeof before));
    std::string same = "segment arm.upper { psurf = \"" + std::string(upper->getFileName()) + "\"; }";
    ASSERT_NE(nullptr, read(same));
    EXPECT_EQ(0, HasNonUniformScale(upper));
    EXPECT_EQ(0, std::memcmp(before, upper->getPsurf()->nodes, sizeof before));
    EXPECT_TRUE(errors().empty());
}

TEST_F(BlocksScene, NodeLocationOutsideTheSurfaceWritesNothing)
{
    float before[8][3];
    std::memcpy(before, upper->getPsurf()->nodes, sizeof before);
    // One index beyond the end and one below zero: both must be refused, each with its own error,
    // before any node is written.
    EXPECT_EQ(nullptr, read("segment arm.upper { node 2 { location[99999] = (7, 7, 7); "
                            "location[-1] = (7, 7, 7); } }"));
    EXPECT_EQ(0, std::memcmp(before, upper->getPsurf()->nodes, sizeof before));
    EXPECT_EQ(2u, errors().size());
    // A valid location in the same block does write, to row 1 for node 2, and leaves the next row
    // as it was.
    ASSERT_NE(nullptr, read("segment arm.upper { node 2 { location = (7, 8, 9); } }"));
    EXPECT_EQ(8.0f, node(1, 1));
    EXPECT_EQ(before[2][1], node(2, 1));
}

// A node block's move is seen by the next box of the figure, which collision tests take their
// world fields from by the same stamps.
TEST_F(BlocksScene, NodeMovedByANodeBlockMovesTheFigureBox)
{
    auto* figure = static_cast<tnFigureImp*>(upper->getFigure());
    // Computes the globals once before the edit, so the second call has older results that it must
    // recognise as out of date.
    GetFigGlobals(figure);
    ASSERT_NE(nullptr, read("segment arm.upper { node 8 { location = (50, 50, 50); } }"));
    gMatrix node;
    ASSERT_EQ(1, upper->getNodeGlobal(7, &node));
    GetFigGlobals(figure);
    float low[3], high[3];
    figure->getBBox(low, high);
    for (int k = 0; k < 3; ++k) {
        // The moved node has to lie inside the box on each axis; a box kept from before the edit
        // could miss it.
        EXPECT_LE(low[k], node.m[3][k]) << k;
        EXPECT_GE(high[k], node.m[3][k]) << k;
    }
}

TEST_F(BlocksScene, PsurfErrorsLeaveTheSurface)
{
    tnPsurf* surface = upper->getPsurf();
    // The + operator is refused in a psurf value, where * with a scale is accepted, and the
    // surface object stays the same one.
    EXPECT_EQ(nullptr, read("segment arm.upper { psurf = \"a\" + \"b\"; }"));
    EXPECT_EQ(std::vector<std::string>{"invalid operation in psurf assignment: '+'\n"}, errors());
    EXPECT_EQ(surface, upper->getPsurf());
}

TEST_F(BlocksScene, AttributesNeedEveryName)
{
    read("attribute blue { color = (0, 0, 1); }");
    messages.clear();
    // One unknown name refuses the whole list: blue exists, yet red remains the first material.
    EXPECT_EQ(nullptr, read("segment arm.upper { attributes = (blue, nosuch); }"));
    EXPECT_EQ(std::vector<std::string>{"no such attribute: 'nosuch'\n"}, errors());
    EXPECT_STREQ("red", upper->getMaterials()[0]->getName());
    // With all names known the list is taken in the written order, blue at 0 and red at 1.
    ASSERT_NE(nullptr, read("segment arm.upper { attributes = (blue, red); }"));
    EXPECT_STREQ("red", upper->getMaterials()[1]->getName());
    EXPECT_STREQ("blue", upper->getMaterials()[0]->getName());
}

TEST_F(BlocksScene, SegmentNumberFields)
{
    ASSERT_NE(nullptr, read("segment arm.upper { display_mode = \"transparent\"; density = 3; "
                            "vrpd = 1.5; sphere = 2; inertia = (1, 2.5, 3); "
                            "centerofmass = (1, 2, 3); }"));
    EXPECT_EQ(3, upper->getDisplay(tnSegment::SEG_DISPLAY_MODE));
    EXPECT_EQ(3.0f, upper->getPhysical()->getDensity());
    EXPECT_EQ(1.5f, upper->getVRPD());
    EXPECT_EQ(2.0f, upper->getSphere());
    EXPECT_EQ(gVector(1, 2.5f, 3), upper->getInertiaVector());
    tnValue kept;
    // These fields go into the segment's own members and must not also be kept as general
    // properties under their names.
    for (const char* name : {"vrpd", "sphere", "inertia"})
        EXPECT_FALSE(upper->getProperty(name, &kept)) << name;
    gVector com;
    upper->getPhysical()->getCenterOfMass(com);
    EXPECT_EQ(2.0f, com[1]);
    EXPECT_EQ(1, upper->getPhysical()->getCenterofmassFlag());
    EXPECT_EQ(1, upper->getPhysical()->getHascom());

    // An unknown display mode is a warning, so the read succeeds and the earlier mode stays. The
    // short centre of mass below is an error instead, though it too leaves the old value.
    EXPECT_NE(nullptr, read("segment arm.upper { display_mode = \"glassy\"; }"));
    EXPECT_EQ(std::vector<std::string>{"invalid display_mode setting\n"}, warnings());
    EXPECT_EQ(3, upper->getDisplay(tnSegment::SEG_DISPLAY_MODE));
    EXPECT_EQ(nullptr, read("segment arm.upper { centerofmass = (4, 5); mass = \"x\"; }"));
    upper->getPhysical()->getCenterOfMass(com);
    EXPECT_EQ(2.0f, com[1]);
    // One error for the short vector and one for the mass: the first does not stop the fields
    // after it.
    EXPECT_EQ(2u, errors().size());
}

TEST_F(BlocksScene, LightFields)
{
    // A figure made here has no root: the reading's check of it fails, not the fields.
    read("figure lit { light lamp { color = (1, 0.5, 0); ambient = 0.5; "
                            "attenuation = (1, 2, 9); concentration = -2.9; intensity = 3; } }");
    tnSegmentImp* lamp = lookupsegment("lit.lamp", 0);
    ASSERT_NE(nullptr, lamp);
    tnLightSource* light = lamp->getLight();
    ASSERT_NE(nullptr, light);
    gVector v;
    light->getAmbient(v);
    // A single ambient number multiplies the colour, so the green part is 0.5 * 0.5 = 0.25.
    EXPECT_EQ(0.25f, v[1]);
    light->getAttenuation(v);
    EXPECT_EQ(1.0f, v[0]);
    EXPECT_EQ(2.0f, v[1]);
    // The third attenuation number, 9, is not taken over and the component stays 0.
    EXPECT_EQ(0.0f, v[2]);
    // Cut toward zero, -2.9 to -2, and not raised to 0.
    EXPECT_EQ(-2, light->getConcentration());
    EXPECT_EQ(3.0f, light->getIntensity());

    messages.clear();
    // The bad attenuation is reported, but the ambient after it is still read, this time as a
    // vector used as it stands.
    read("light lit.lamp { attenuation = (\"x\", 2); ambient = (0.1, 0.2, 0.3); }");
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ("invalid attenuation constant in attenuation vector\n", errors()[0]);
    EXPECT_NE(light, lamp->getLight());  // every light block makes a new source
    lamp->getLight()->getAmbient(v);
    EXPECT_EQ(0.3f, v[2]);
}

TEST_F(BlocksScene, JointFieldErrorsChangeNothing)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"joint arm.elbow { displacement = (1, 2); }",
         "invalid length of 'displacement' vector: expecting 3 elements\n"},
        {"joint arm.elbow { rest = \"x\"; }",
         "invalid type of expression in 'rest' assignment\n"},
        {"joint arm.elbow { pdata = (((1, 2), 3, 4, 5)); }", "invalid pdata field in joint arm.elbow\n"},
        {"segment arm.upper { joint arm.elbow { } }", "invalid joint block\n"},
    };
    // Taken before the bad blocks, so each case can be checked against the untouched displacement.
    std::vector<float> values = dofValues(elbow, &tnDOF::value);
    for (const Case& c : cases) {
        messages.clear();
        read(c.text);
        ASSERT_FALSE(errors().empty()) << c.text;
        // The last message is compared, since a block may report more than one.
        EXPECT_EQ(c.error, errors().back()) << c.text;
        expectNear(values, dofValues(elbow, &tnDOF::value));
    }
    // The first DOF's strength data went in before the second ran out.
    EXPECT_EQ(2.0f, elbow->getDOFs()->phys->pdata[0][1]);
}

// Every value beyond the limits, or some: each is brought to the nearest limit, never dropped.
TEST_F(BlocksScene, DisplacementBeyondTheLimitsReadsAsTheNearestLimits)
{
    // In the second row two values are clamped, -80 to -45 and 3000 to 45, while 20 lies within
    // the limits and passes unchanged.
    const struct {
        const char* values;
        std::vector<float> expected;
    } cases[] = {
        {"(100, 100, -100)", {45 * DEG, 45 * DEG, -45 * DEG}},
        {"(-80, 20, 3000)", {-45 * DEG, 20 * DEG, 45 * DEG}},
    };
    for (const auto& c : cases) {
        ASSERT_NE(nullptr, read("joint arm.elbow { displacement = " + std::string(c.values) + "; }"));
        expectNear(c.expected, dofValues(elbow, &tnDOF::value));
    }
    // Clamping is silent: no error tells that a value was changed.
    EXPECT_TRUE(errors().empty());
}

TEST_F(BlocksScene, JointTypeAndUnlimitedDisplacement)
{
    // The type stands first because it makes the two degrees of freedom that the following vectors
    // fill, the translation first and then the rotation.
    ASSERT_NE(nullptr, read("joint arm.elbow { type = T(x) * R(z); tolerance = (2, 3); "
                            "displacement = (500, 720); }"));
    EXPECT_EQ(2, countdofs(elbow->getDOFs()));
    EXPECT_EQ(0, elbow->getSpecialKind());
    // No limits in force: the values stay as written, the rotation in radians.
    expectNear({500.0f, 720 * DEG}, dofValues(elbow, &tnDOF::value));
    // Tolerances are kept as written, whereas the rotation's displacement of 720 degrees was
    // turned into about 12.566 radians.
    expectNear({2.0f, 3.0f}, dofValues(elbow, &tnDOF::tolerance));
    // A joint without a type has no degrees of freedom, so both of its fields are refused, each
    // with its own message.
    read("figure f { joint bare { displacement = (1, 2); pstrength = 3; } }");
    std::vector<std::string> reported = errors();
    // At least two messages are needed before the first two are copied; further ones may follow
    // and are not compared.
    ASSERT_LE(2u, reported.size());
    EXPECT_EQ((std::vector<std::string>{
                  "invalid displacement: joint 'f.bare' has no degrees of freedom\n",
                  "joint f.bare has no degrees of freedom\n"}),
              std::vector<std::string>(reported.begin(), reported.begin() + 2));
}
