// Landmarks carried by segments, and the landmark file that makes them with their lines, cross
// sections, submesh lists and body sections.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "ParseMeshAccess.h"
#include "support/MessageCapture.h"
#include "support/RecordingFactory.h"
#include "support/ScratchDir.h"
#include "support/ScriptFileFinding.h"
#include "support/StartUp.h"
#include "support/TestHuman.h"
#include "tnBone.h"
#include "tnFindfile.h"
#include "tnHuman.h"
#include "tnJoint.h"
#include "tnSmoothSkin.h"
#include "tnBodySection.h"
#include "tnCrossSection.h"
#include "tnLandmark.h"
#include "tnMatrix.h"
#include "tnMeshGeometry.h"
#include "tnMeshInternals.h"

namespace {

gVector half(gVector v)
{
    v.scale(0.5f);
    return v;
}

// Matrices here act on row vectors, so the translation sits in row 3 and not in the last column.
gVector position(const gMatrix& m) { return gVector(m.m[3][0], m.m[3][1], m.m[3][2]); }

void expectNear(const gVector& expected, const gVector& actual, float tolerance, const char* what)
{
    for (int k = 0; k < 3; k++)
        EXPECT_NEAR(expected[k], actual[k], tolerance) << what << " component " << k;
}

class LandmarkTest : public TestHumanTest {
protected:
    // The landmarks refer to segments that come from the base fixture, so they are destroyed
    // before the base takes down its own set-up.
    void TearDown() override
    {
        for (tnLandmarkImpl* landmark : made)
            tnLandmarkImpl::destroy(landmark);
        TestHumanTest::TearDown();
    }

    tnLandmarkImpl* make(const char* name, const gMatrix& tPose, std::vector<tnSegment*> segments,
                         std::vector<float> weights)
    {
        // A landmark has four influence slots, so both lists are padded to four. An unused slot
        // gets no segment and the weight -1, which is also what the landmark file reader leaves in
        // one.
        segments.resize(4, nullptr);
        weights.resize(4, -1);
        // create takes a writable name, hence the copy. The buffer ends with this call, and so do
        // both arrays.
        std::string text = name;
        made.push_back(tnLandmarkImpl::create(&text[0], tPose, segments.data(), weights.data()));
        return made.back();
    }

    // Where the segment's present frame takes the point the segment held at rest, through the
    // whole rest transform's inverse.
    static gVector carried(const gMatrix& rest, tnSegment* segment, const gVector& point)
    {
        gMatrix inverse = rest;
        inverse.inverse();
        gMatrix now;
        segment->getGlobal(now);
        float local[3], p[3] = {point[0], point[1], point[2]};
        // The point goes from the world into the segment's rest frame and out again through its
        // present frame. While the segment is still at rest the two steps cancel and the point
        // comes back unchanged.
        vecmult(local, p, inverse.m);
        vecmult(p, local, now.m);
        return gVector(p[0], p[1], p[2]);
    }
    void bend(const char* jointName, float angle)
    {
        // An angle of 0.6 gives 0.6, 0.3 and -0.2, with the last three entries 0. Calling it with
        // angle 0 straightens the joint again.
        float angles[6] = {angle, angle / 2, -angle / 3};
        joint(jointName)->setAngles(angles, 0);
    }
    static gMatrix restFrame(const gVector& at)
    {
        gMatrix m;
        // The frame is turned as well as moved, so that a test can tell a rest orientation that
        // was kept from a plain identity.
        m.setRotation(gVector(0.3f, -0.2f, 0.7f));
        m.setTranslation(at);
        return m;
    }

    std::vector<tnLandmarkImpl*> made;
};

TEST_F(LandmarkTest, OneInfluenceCarriesThePointRigidlyButKeepsTheRestOrientation)
{
    tnSegment* forearm = segment("right_forearm");
    gMatrix rest;
    // Saved before any bend, because carried needs the frame the segment had when the landmark's
    // offset was taken. initialize takes that offset from the present pose, so it has to come
    // before the bends as well.
    forearm->getGlobal(rest);
    const gMatrix tPose = restFrame(gVector(12, -4, 30));
    tnLandmarkImpl* landmark = make("wrist", tPose, {forearm}, {1});
    landmark->initialize();

    bend("right_elbow", 0.6f);
    bend("right_shoulder", -0.4f);
    gMatrix now;
    landmark->getGlobal(now);
    expectNear(carried(rest, forearm, position(tPose)), position(now), 1e-3f, "position");
    // Compared exactly, with no tolerance: the landmark hands back its rest rotation itself, not
    // one worked out from the bent forearm.
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(tPose.m[r][c], now.m[r][c]) << "rotation " << r << c;
}

TEST_F(LandmarkTest, WeightsBlendTheCarriedPointsAndAnEmptySlotEndsTheBlend)
{
    tnSegment* forearm = segment("right_forearm");
    tnSegment* shank = segment("left_shank");
    gMatrix forearmRest, shankRest;
    forearm->getGlobal(forearmRest);
    shank->getGlobal(shankRest);
    const gMatrix tPose = restFrame(gVector(3, 40, -8));
    tnLandmarkImpl* halves = make("halves", tPose, {forearm, shank}, {0.5f, 0.5f});
    // Slot 1 empty: slot 2 gets its offset but the blend stops before it.
    tnLandmarkImpl* gap = make("gap", tPose, {forearm, nullptr, shank}, {1, 0.5f, 1});
    halves->initialize();
    gap->initialize();
    gMatrix offset;
    gap->getInfluenceOffset(2, offset);
    EXPECT_GT(std::fabs(offset.m[3][0]) + std::fabs(offset.m[3][1]) + std::fabs(offset.m[3][2]), 1.0f);

    bend("right_elbow", 0.8f);
    bend("left_knee", 0.5f);
    // Each point is carried with its own segment's rest frame, saved before the bends. With
    // weights of 0.5 and 0.5 the landmark must stand midway between them.
    const gVector a = carried(forearmRest, forearm, position(tPose));
    const gVector b = carried(shankRest, shank, position(tPose));
    gMatrix m;
    halves->getGlobal(m);
    expectNear(half(a + b), position(m), 1e-3f, "halfway");
    gap->getGlobal(m);
    expectNear(a, position(m), 1e-3f, "slot 0 alone");

    // A slot whose segment went reads as empty, and the blend stops there.
    tnSegment::editRemove(shank);
    EXPECT_EQ(nullptr, halves->getInfluenceSegment(1));
    halves->getGlobal(m);
    // The weights are not rescaled when a slot drops out: what is left is 0.5 * a, not a, so the
    // landmark moves towards the origin.
    expectNear(half(a), position(m), 1e-3f, "after the segment went");
}

TEST_F(LandmarkTest, RestFrameAndInfluencesResetTheOffsetsFromThePresentPose)
{
    tnSegment* forearm = segment("right_forearm");
    tnSegment* palm = segment("right_palm");
    // The weights 0.3 and 0.7 add up to 1, which is what lets the blend give back the rest
    // position itself while the figure is at rest.
    tnLandmarkImpl* landmark = make("hand", restFrame(gVector(1, 2, 3)), {forearm, palm}, {0.3f, 0.7f});
    landmark->initialize();
    // In the rest pose a new rest frame comes straight back.
    const gMatrix moved = restFrame(gVector(-20, 90, 14));
    landmark->setTPoseMatrix(moved);
    gMatrix m;
    landmark->getTPoseMatrix(m);
    // A comparison of bytes: the frame has to come back as it was set, without having been rebuilt
    // or rounded.
    EXPECT_EQ(0, std::memcmp(moved.m, m.m, sizeof m.m));
    landmark->getGlobal(m);
    expectNear(position(moved), position(m), 1e-3f, "rest pose");

    // Away from the rest pose, a new influence takes the rest position as where it stands now.
    bend("right_elbow", 0.7f);
    landmark->setInfluence(0, forearm, 1);
    // Clearing slot 1 leaves the forearm alone with weight 1. Otherwise the palm's 0.7 would be
    // added and the position would no longer match.
    landmark->setInfluence(1, nullptr, 0);
    EXPECT_EQ(1, landmark->getInfluenceWeight(0));
    landmark->getGlobal(m);
    expectNear(position(moved), position(m), 1e-3f, "set while bent");
    // The bent frame now plays the part of the rest frame in carried, since that is the pose in
    // which the new offset was taken. Straightening the elbow therefore moves the landmark away
    // from where it was set.
    gMatrix bent;
    forearm->getGlobal(bent);
    bend("right_elbow", 0);
    landmark->getGlobal(m);
    expectNear(carried(bent, forearm, position(moved)), position(m), 1e-3f, "straightened");

    // Slots outside 0..3 read as empty and are not set.
    landmark->setInfluence(4, palm, 1);
    landmark->setInfluence(-1, palm, 1);
    EXPECT_EQ(nullptr, landmark->getInfluenceSegment(4));
    EXPECT_EQ(nullptr, landmark->getInfluenceSegment(-1));
    EXPECT_EQ(0, landmark->getInfluenceWeight(4));
    EXPECT_EQ(nullptr, landmark->getInfluenceSegment(1));
}

TEST_F(LandmarkTest, NamesPeersAndVisibility)
{
    // The factory has to be in place before the landmarks are made, because the counts below
    // include their make and build calls.
    RecordingFactory factory;
    tnLandmarkImpl* first = make("knee", gMatrix(), {segment("left_shank")}, {1});
    // An unmatched first bone leaves slot 0 empty: the next slot with a segment names the figure.
    tnLandmarkImpl* later = make("hip", gMatrix(), {nullptr, segment("left_thigh")}, {1, 1});
    tnLandmarkImpl* none = make("loose", gMatrix(), {}, {});
    EXPECT_STREQ("human.knee", first->getFullName());
    EXPECT_STREQ("human.hip", later->getFullName());
    EXPECT_STREQ("loose", none->getFullName());
    EXPECT_STREQ("knee", first->getName());

    EXPECT_EQ(3, factory.count("make", "landmark"));
    EXPECT_EQ(3, factory.count("build", "landmark"));
    EXPECT_EQ(first->getSG(), RecordingFactory::nodeOf("landmark", first));
    // The test asks only that the stamp changes with the visibility, not by how much or in which
    // direction.
    const int stamp = first->getTimestamp();
    first->setVisibility(1);
    EXPECT_EQ(1, first->getVisibility());
    EXPECT_NE(stamp, first->getTimestamp());

    tnLandmarkImpl::destroy(first);
    // The destroyed landmark is taken out of the list, or TearDown would destroy it a second time.
    made.erase(made.begin());
    EXPECT_EQ(1, factory.count("unBuild", "landmark"));
    EXPECT_EQ(1, factory.count("delete", "landmark"));
    // Destroying null is allowed and does nothing: the factory's count stays at 1.
    tnLandmarkImpl::destroy(nullptr);
    EXPECT_EQ(1, factory.count("unBuild", "landmark"));
}

}  // namespace

namespace {

using LandmarkRig = tnParseMeshTest::LandmarkRig;

// A landmark record with its position and influence lines ("bone weight" each).
std::string landmarkText(const std::string& name, const char* at, const std::vector<std::string>& influences)
{
    // numInfluences is taken from the list, so it agrees with the records below it. The position
    // is raw text, which lets a test write "nan 2 3".
    std::string text = "<Landmark name=\"" + name + "\" numInfluences=\"" + std::to_string(influences.size()) +
                       "\">\n  <Pos>" + at + "</Pos>\n";
    for (size_t i = 0; i < influences.size(); i++) {
        // An entry splits at its first blank: "shank.L 0.75" gives the bone shank.L and the weight
        // 0.75. The weight stays text, so that one too large for a float can be written.
        const size_t blank = influences[i].find(' ');
        text += "  <Influence id=\"" + std::to_string(i) + "\" bone=\"" + influences[i].substr(0, blank) + "\">" +
                influences[i].substr(blank + 1) + "</Influence>\n";
    }
    return text + "</Landmark>\n";
}

// The counts are what the record claims; tests also pass ones that the records do not meet.
// numSubmeshes is fixed at 3, the number of meshes LandmarkFileTest makes.
std::string human(int landmarks, int normals, int lines, int planes, int bodySections)
{
    return "<Human id=\"0\" name=\"test\" numLandmarks=\"" + std::to_string(landmarks) + "\" numNormals=\"" +
           std::to_string(normals) + "\" numLines=\"" + std::to_string(lines) + "\" numPlanes=\"" +
           std::to_string(planes) + "\" numSubmeshes=\"3\" numBodySections=\"" + std::to_string(bodySections) +
           "\">\n";
}

// Two landmarks, two normals, a landmark line and two planes of each kind, ready for a case's
// submesh and body-section sections.
const std::string kLandmarks = landmarkText("knee_left", "1 2 3", {"shank.L 1"}) +
                               "# a comment between records\n\n" +
                               landmarkText("ankle_left", "4 -5 6", {"shank.L 1"});
const std::string kNormals = "<Normal id=\"0\" name=\"up\">0 1 0</Normal>\n"
                             "<Normal id=\"1\" name=\"forward\">0 0 1</Normal>\n";
// The line calls its ends knee and ankle while the landmarks are knee_left and ankle_left: names
// in the file are matched by prefix. The first one is the head, the second the tail.
const std::string kLines = "<LandmarkLine id=\"0\" name=\"shin\">\n  <Landmark name=\"knee\"/>\n"
                           "  <Landmark name=\"ankle\"/>\n</LandmarkLine>\n";
// One plane of each type. The rig keeps them in two separate arrays, twoLine and pointNormal, so
// each of them is entry 0 of its own array whatever its id.
const std::string kPlanes =
    "<CrossSectionPlane id=\"0\" name=\"thighplane\" type=\"breadth_and_depth\" breadthType=\"LandmarkLine\" "
    "depthType=\"Normal\">\n  <Breadth name=\"shin\"/>\n  <Depth name=\"forward\"/>\n</CrossSectionPlane>\n"
    "<CrossSectionPlane id=\"1\" name=\"kneeplane\" type=\"point_and_normal\" pointType=\"Landmark\">\n"
    "  <Landmark name=\"knee\"/>\n  <Normal name=\"up\"/>\n</CrossSectionPlane>\n";
const std::string kSubmeshes = "<Submesh name=\"torso\" numLandmarks=\"0\" numAdjacentSubmeshes=\"0\">\n</Submesh>\n"
                               "<Submesh name=\"legs\" numLandmarks=\"0\" numAdjacentSubmeshes=\"0\">\n</Submesh>\n"
                               "<Submesh name=\"arms\" numLandmarks=\"0\" numAdjacentSubmeshes=\"0\">\n</Submesh>\n"
                               "</Submeshes>\n";
// Strings at namespace scope are initialized in the order they are defined within a source file,
// so kRig has to stay below the pieces it joins.
const std::string kRig = human(2, 2, 1, 2, 1) + kLandmarks + kNormals + kLines + kPlanes + kSubmeshes;

// The lines hold the plane records of the section and come before its Mesh record. How many there
// must be depends on the bounding kind in the attributes. One mesh with one submesh always closes
// the section.
std::string bodySection(const std::string& attributes, const std::string& lines, const std::string& meshes = "legs")
{
    return "<BodySection id=\"0\" name=\"piece\" " + attributes + " numMeshes=\"1\">\n" + lines +
           "  <Mesh name=\"m\" id=\"0\" numSubmeshes=\"1\">\n    <Submesh name=\"" + meshes + "\"/>\n  </Mesh>\n"
           "</BodySection>\n";
}

class LandmarkFileTest : public TestHumanTest {
protected:
    void SetUp() override
    {
        TestHumanTest::SetUp();
        // No materials and three submeshes, to match the meshes made next. Their order matters,
        // since the tests index them: torso is 0, legs 1 and arms 2.
        reader.setCounts(0, 3, -1);
        for (const char* name : {"torso", "legs", "arms"}) {
            meshes.push_back(new tnMeshGeometry(3, 1, figure));
            meshes.back()->setName(name);
        }
    }
    void TearDown() override
    {
        // Called even when a test has already freed the rig itself, so freeing an emptied rig has
        // to be harmless.
        reader.freeLandmarkRig(rig);
        for (tnMeshGeometry* mesh : meshes)
            delete mesh;
        TestHumanTest::TearDown();
    }
    int read(const std::string& text)
    {
        // Clearing first ties errorText to the latest read alone. The rig is not emptied here: a
        // test that reads more than once frees it in between.
        messages.clear();
        return reader.readLandmarkFile(scratch.write("landmarks.txt", text), figure, meshes.data(), rig);
    }
    // Joined into one string, so a test can search for a piece wherever it was reported, or
    // compare the whole with "" to show that nothing was.
    std::string errorText() const
    {
        std::string all;
        for (const std::string& e : messages.errors())
            all += e;
        return all;
    }
    // Null for an index past the landmarks that were made. A negative index is not caught.
    tnLandmarkImpl* landmark(int i) const { return i < rig.nLandmarks ? rig.landmarks[i] : nullptr; }

    ScratchDir scratch;
    tnParseMeshTest reader;
    LandmarkRig rig;
    std::vector<tnMeshGeometry*> meshes;
};

std::vector<std::string> names(tnMeshGeometry* mesh)
{
    std::vector<std::string> out;
    for (int i = 0; i < mesh->getNumLandmarks(); i++)
        out.push_back(mesh->getLandmark(i) ? mesh->getLandmark(i)->getName() : "<none>");
    return out;
}

}  // namespace

TEST_F(LandmarkFileTest, ReadsEachSectionAndReportsWhatItCannotMatch)
{
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> errors;  // each must appear in the messages, in any order
        // Runs after the read and before the rig is freed, so it can look at both the rig and the
        // meshes of its case.
        std::function<void()> check;
    };
    const Case cases[] = {
        {"no Human record", "<Landmark name=\"knee\" numInfluences=\"0\">\n<Pos>1 2 3</Pos>\n", {},
         [this] {
             // Without a Human record nothing is made and nothing is reported, yet the read
             // returns 1. The result 0 turns up further down, for a file that cannot be found.
             EXPECT_EQ(0, this->rig.nLandmarks + this->rig.nNormalLines + this->rig.nLandmarkLines + this->rig.nTwoLine +
                              this->rig.nPointNormal + this->rig.nBodySections);
             EXPECT_EQ(nullptr, this->rig.landmarks);
         }},
        {"a Human record with no landmarks, then a second",
         human(0, 5, 5, 5, 5) + "<Human id=\"1\" name=\"b\" numLandmarks=\"1\" numNormals=\"0\" numLines=\"0\" "
                                "numPlanes=\"0\" numSubmeshes=\"0\" numBodySections=\"0\">\n" +
             landmarkText("knee", "1 2 3", {"shank.L 1"}),
         {},
         [this] {
             // The first Human record claims no landmarks, so its other counts of 5 are passed
             // over without a message and the second record is used. The 0 normals come from that
             // second one.
             ASSERT_EQ(1, this->rig.nLandmarks);
             EXPECT_EQ(0, this->rig.nNormalLines);
             gMatrix m;
             this->landmark(0)->getTPoseMatrix(m);
             expectNear(gVector(1, 2, 3), position(m), 0, "rest position");
         }},
        {"positions that are not finite",
         human(3, 0, 0, 0, 0) + landmarkText("knee", "nan 2 3", {"shank.L 1"}) +
             landmarkText("hip", "1 inf 3", {"pelvis 1"}) +
             landmarkText("ankle", "4 -5 6", {"shank.L 1"}),
         {"error: landmark knee: unreadable position", "error: landmark hip: unreadable position"},
         [this] {
             ASSERT_EQ(3, this->rig.nLandmarks);
             // A bad number spoils the whole position: "1 inf 3" leaves the origin and does not
             // keep the 1. The landmark is made all the same, and the one after it is read as
             // usual.
             const gVector expected[3] = {gVector(0, 0, 0), gVector(0, 0, 0), gVector(4, -5, 6)};
             for (int i = 0; i < 3; i++) {
                 gMatrix m;
                 this->landmark(i)->getTPoseMatrix(m);
                 expectNear(expected[i], position(m), 0, ("landmark " + std::to_string(i)).c_str());
             }
         }},
        {"two influences, an unmatched bone and more than four",
         human(3, 0, 0, 0, 0) + landmarkText("hip", "0 0 0", {"pelvis 0.25", "shank.L 0.75"}) +
             landmarkText("odd", "0 0 0", {"nobone.X 0.5", "head 0.5"}) +
             landmarkText("many", "0 0 0", {"pelvis 0.1", "head 0.2", "shank.L 0.3", "hand.R 0.3", "upperarm.R 0.1"}),
         {"error: landmark construction: could not match bone name nobone.X to a segment\n",
          "error: landmark many has more than 4 influences: taking the first 4\n"},
         [this] {
             ASSERT_EQ(3, this->rig.nLandmarks);
             tnLandmarkImpl* hip = this->landmark(0);
             EXPECT_EQ(this->segment("lower_torso"), hip->getInfluenceSegment(0));
             EXPECT_EQ(this->segment("left_shank"), hip->getInfluenceSegment(1));
             EXPECT_EQ(0.75f, hip->getInfluenceWeight(1));
             // Two influences were given, so slots 2 and 3 are unused and read null with weight
             // -1.
             for (int k : {2, 3}) {
                 EXPECT_EQ(nullptr, hip->getInfluenceSegment(k));
                 EXPECT_EQ(-1, hip->getInfluenceWeight(k));
             }
             // The unmatched bone leaves slot 0 without a segment but with its weight of 0.5, and
             // the next bone stays in slot 1 instead of moving up.
             tnLandmarkImpl* odd = this->landmark(1);
             EXPECT_EQ(nullptr, odd->getInfluenceSegment(0));
             EXPECT_EQ(0.5f, odd->getInfluenceWeight(0));
             EXPECT_EQ(this->segment("bottom_head"), odd->getInfluenceSegment(1));
             // hand.R is the fourth of five influences and the last one taken; upperarm.R is
             // dropped.
             tnLandmarkImpl* many = this->landmark(2);
             EXPECT_EQ(this->segment("right_palm"), many->getInfluenceSegment(3));
             EXPECT_STREQ("many", many->getName());
         }},
        {"normals parsed or not",
         human(1, 2, 0, 0, 0) + landmarkText("knee", "1 2 3", {}) +
             "<Normal id=\"0\" name=\"tilted\">0.5 7 1</Normal>\n<Normal name=\"fine\">1 -2 3</Normal>\n",
         {"error: unable to parse Normal values <Normal id=\"0\" name=\"tilted\">0.5 7 1</Normal>\n"},
         [this] {
             // Both normals are made, so the count and the order hold. Components are read as
             // whole numbers, so 0.5 is refused and the first direction stays zero. The second
             // record has no id and is read all the same.
             ASSERT_EQ(2, this->rig.nNormalLines);
             EXPECT_STREQ("tilted", this->rig.normalLines[0]->getName());
             const gVector bad = this->rig.normalLines[0]->getDirection();
             expectNear(gVector(0, 0, 0), bad, 0, "unparsed");
             expectNear(gVector(1, -2, 3), this->rig.normalLines[1]->getDirection(), 0, "parsed");
         }},
        {"lines, planes and a prefix head name", kRig + bodySection("bounding=\"submeshes\"", ""), {},
         [this] {
             ASSERT_EQ(1, this->rig.nLandmarkLines);
             EXPECT_EQ(this->landmark(0), this->rig.landmarkLines[0]->getHead()) << "knee finds knee_left";
             EXPECT_EQ(this->landmark(1), this->rig.landmarkLines[0]->getTail());
             ASSERT_EQ(1, this->rig.nTwoLine);
             ASSERT_EQ(1, this->rig.nPointNormal);
             EXPECT_STREQ("thighplane", this->rig.twoLine[0]->getName());
             EXPECT_STREQ("kneeplane", this->rig.pointNormal[0]->getName());
             // The breadth line's head is the plane's point, the depth normal fixed.
             for (int i = 0; i < this->rig.nLandmarks; i++)
                 this->landmark(i)->initialize();
             // The landmarks are initialized before this call, because build places the plane
             // where the head of the line stands, at 1 2 3.
             this->rig.twoLine[0]->build();
             expectNear(gVector(1, 2, 3), this->rig.twoLine[0]->m_point, 1e-4f, "two-line point");
             this->rig.pointNormal[0]->build();
             expectNear(gVector(0, 1, 0), this->rig.pointNormal[0]->m_normal, 1e-6f, "point-normal normal");
         }},
        {"a mirrored breadth and missing names",
         human(2, 2, 1, 3, 0) + kLandmarks + kNormals + kLines +
             "<CrossSectionPlane id=\"0\" name=\"mirror\" type=\"breadth_and_depth\" "
             "breadthType=\"mirroredLandmarkLine\" depthType=\"Normal\">\n  <Breadth name=\"shin\"/>\n"
             "  <Depth name=\"up\"/>\n</CrossSectionPlane>\n"
             "<CrossSectionPlane id=\"2\" name=\"lost\" type=\"breadth_and_depth\" "
             "breadthType=\"LandmarkLine\" depthType=\"Normal\">\n  <Breadth name=\"calf\"/>\n"
             "  <Depth name=\"sideways\"/>\n</CrossSectionPlane>\n"
             "<CrossSectionPlane id=\"1\" name=\"pn\" type=\"point_and_normal\">\n  <Landmark name=\"hip\"/>\n"
             "  <Normal name=\"up\"/>\n</CrossSectionPlane>\n",
         {"error: unable to find normal line sideways for depth of Cross Section lost",
          "error: unable to find landmark line calf for breadth of Cross Section lost",
          "error: unable to find landmark hip for cross section planes pn"},
         [this] {
             // The plane "lost" counts here although neither its line nor its normal was found.
             // Only the mirrored plane, entry 0, is built below.
             ASSERT_EQ(2, this->rig.nTwoLine);
             for (int i = 0; i < this->rig.nLandmarks; i++)
                 this->landmark(i)->initialize();
             this->rig.twoLine[0]->build();
             // Mirroring turns the sign of x: the head of the line at 1 2 3 gives a point at -1 2
             // 3, with y and z unchanged.
             expectNear(gVector(-1, 2, 3), this->rig.twoLine[0]->m_point, 1e-4f, "mirrored head");
         }},
        {"an unknown plane type and the count check",
         human(2, 2, 1, 3, 0) + kLandmarks + kNormals + kLines + kPlanes +
             "<CrossSectionPlane id=\"2\" name=\"odd\" type=\"slanted\">\n</CrossSectionPlane>\n",
         {"unexpected CrossSectionPlane type identifier 3 <CrossSectionPlane id=\"2\" name=\"odd\" type=\"slanted\">\n",
          "error: parsed 1 line planes, 1 point normal planes; expected 3 planes total"},
         [this] { EXPECT_EQ(2, this->rig.nTwoLine + this->rig.nPointNormal); }},
        {"bad line types and a plane of two normals",
         human(2, 2, 1, 1, 0) + kLandmarks + kNormals + kLines +
             "<CrossSectionPlane id=\"0\" name=\"flat\" type=\"breadth_and_depth\" breadthType=\"Normal\" "
             "depthType=\"Normal\">\n  <Depth name=\"up\"/>\n  <Breadth name=\"forward\"/>\n"
             "</CrossSectionPlane>\n",
         {"no point has been defined for CrossSection plane 1\n", "error: expected breadth identifier for plane 1\n",
          "error: expected depth identifier for plane 1\n"},
         [this] { EXPECT_EQ(1, this->rig.nTwoLine) << "made all the same"; }},
        {"submesh landmark lists",
         human(2, 2, 1, 2, 0) + kLandmarks + kNormals + kLines + kPlanes +
             "<Submesh name=\"legs\" numLandmarks=\"3\" numAdjacentSubmeshes=\"1\">\n"
             "  <AdjacentSubmesh name=\"torso\">\n  <a/>\n  <b/>\n  </AdjacentSubmesh>\n"
             "  <Landmark name=\"ankle\"/>\n  <Landmark name=\"heel\"/>\n  <Landmark name=\"knee\"/>\n"
             "</Submesh>\n"
             "<Submesh name=\"wings\" numLandmarks=\"1\" numAdjacentSubmeshes=\"1\">\n  <a/>\n  <b/>\n  <c/>\n"
             "  <d/>\n  <Landmark name=\"knee\"/>\n<Oops/>\n"
             "<Submesh name=\"arms\" numLandmarks=\"0\" numAdjacentSubmeshes=\"0\">\n</Submesh>\n",
         {"error: unable to find landmark heel", "unable to find submesh wings",
          "/AdjacentSubmesh expected;   <d/> found at submesh #2\n", "/Submesh expected; <Oops/> found at submesh wings\n"},
         [this] {
             // The list keeps the order of the file, and heel, which matches no landmark, holds
             // its place as a null entry. The submesh wings matches no mesh, so its knee ends up
             // in none of the three lists.
             EXPECT_EQ((std::vector<std::string>{"ankle_left", "<none>", "knee_left"}), names(this->meshes[1]));
             EXPECT_TRUE(names(this->meshes[0]).empty());
             EXPECT_TRUE(names(this->meshes[2]).empty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The result is 1 however many faults the case reports.
        EXPECT_EQ(1, read(c.text));
        for (const std::string& e : c.errors)
            EXPECT_NE(std::string::npos, errorText().find(e)) << "missing: " << e << "\nin: " << errorText();
        // A case that lists no errors must report none at all. The other cases only name the
        // messages they look for and may report more.
        if (c.errors.empty()) {
            EXPECT_EQ("", errorText());
        }
        c.check();
        reader.freeLandmarkRig(rig);
        // The meshes outlive the rig and still refer to the landmarks just freed. Emptying their
        // lists also keeps one case's landmarks out of the next.
        for (tnMeshGeometry* mesh : meshes)
            mesh->getMeshInternals()->setLandmarkRefs({});
    }
}

// A weight whose blend cannot stay finite is refused as the mesh reader refuses it: reported, its
// slot left without a segment, the rest of the file read. One within the bound is kept. Either way
// the landmark's blend stays finite.
TEST_F(LandmarkFileTest, AnInfluenceWeightWhoseBlendCannotStayFiniteIsRefused)
{
    // The reported text is the float as printed. 1e39 is too large for a float and shows as inf,
    // while 1e38 still fits and is refused for its size. The rows place the bound between 1e6,
    // which is kept, and 1e7, which is not.
    const struct {
        const char* weight;
        const char* reported;  // null for a weight that is kept
    } cases[] = {{"nan", "nan"},     {"-inf", "-inf"},   {"1e39", "inf"},      {"1e38", "1e+38"},
                 {"3e38", "3e+38"},  {"-1e38", "-1e+38"}, {"1e7", "1e+07"},    {"0.5", nullptr},
                 {"1e6", nullptr},   {"-1e6", nullptr},   {"999999.9", nullptr}};
    // Has to repeat the position written in the landmark's text, since the expected blend is
    // worked out from it.
    const gVector at(40, 90, 10);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.weight);
        const std::string text = human(2, 0, 0, 0, 0) +
                                 landmarkText("knee", "40 90 10", {"pelvis 0.5", std::string("shank.L ") + c.weight}) +
                                 landmarkText("ankle", "4 -5 6", {"shank.L 1"});
        EXPECT_EQ(1, read(text));
        ASSERT_EQ(2, rig.nLandmarks);
        tnLandmarkImpl* knee = landmark(0);
        EXPECT_EQ(segment("lower_torso"), knee->getInfluenceSegment(0));
        // Starts with the 0.5 of the pelvis, which is kept in each row; the second weight is added
        // only if it was accepted.
        float share = 0.5f;
        if (c.reported) {
            EXPECT_EQ(std::string("error: landmark knee influence weight ") + c.reported +
                          " out of range for bone shank.L\n",
                      errorText());
            EXPECT_EQ(nullptr, knee->getInfluenceSegment(1));
            // A refused weight leaves 0 in the slot. That differs from an unmatched bone, which
            // keeps its weight, and from an unused slot, which reads -1.
            EXPECT_EQ(0, knee->getInfluenceWeight(1));
        } else {
            EXPECT_EQ("", errorText());
            EXPECT_EQ(segment("left_shank"), knee->getInfluenceSegment(1));
            // Compared after the same rounding to float. The text 999999.9 has no exact float and
            // becomes 999999.875 on both sides.
            EXPECT_EQ(std::strtof(c.weight, nullptr), knee->getInfluenceWeight(1));
            share += knee->getInfluenceWeight(1);
        }
        EXPECT_EQ(segment("left_shank"), landmark(1)->getInfluenceSegment(0)) << "the next landmark is read";
        // At rest each slot carries the rest position: the blend is it times the kept weights.
        knee->initialize();
        gMatrix m;
        knee->getGlobal(m);
        for (int k = 0; k < 3; k++) {
            ASSERT_TRUE(std::isfinite(m.m[3][k])) << "component " << k;
            // The tolerance grows with the value. For the weight 1e6 the share is 1000000.5 and y
            // should be about 9e7, where about 900 is allowed; for the weight 0.5 the share is 1
            // and y is 90, where about 0.002 is.
            EXPECT_NEAR(share * at[k], m.m[3][k], 1e-5f * std::fabs(share * at[k]) + 1e-3f) << "component " << k;
        }
        reader.freeLandmarkRig(rig);
    }
}

TEST_F(LandmarkFileTest, BodySectionsByBoundingKind)
{
    struct Case {
        std::string attributes;
        std::string lines;
        // The rows fix the numbers: planeAndDirection is 0, twoPlane 1, fourPlane 2, submeshes 3,
        // splitTwoPlane 4 and splitPlaneAndDirection 5. A bounding kind the reader does not know
        // is reported and ends as 1.
        int type;
        // "up" gives 0 and "left" gives 2. A section whose attributes name no direction also reads
        // 0.
        int direction;
        std::vector<std::string> sections;  // slots 1 to 4, "" for none
        std::vector<std::string> meshes;
        std::vector<std::string> errors;
    };
    // A filler line in the place of a plane record. The split kinds take three and two such lines
    // without looking for planes in them; with another number of lines the Mesh record would not
    // be where the reader expects it.
    const std::string sp = "  <x/>\n";
    // In the row with four planes the file gives thigh, knee, thigh, knee, and the slots come back
    // as thigh, knee, knee, thigh, so they do not follow the order of the file. In the row with a
    // Plane record the wrong record name is reported, but the plane it names is still used.
    const Case cases[] = {
        {"bounding=\"planeAndDirection\" direction=\"up\"", "  <CrossSectionPlane name=\"knee\"/>\n", 0, 0,
         {"kneeplane", "", "", ""}, {"legs"}, {}},
        {"bounding=\"planeAndDirection\" direction=\"left\"", "  <Plane name=\"thigh\"/>\n", 0, 2,
         {"thighplane", "", "", ""}, {"legs"}, {"error: expect CrossSectionPlane record   <Plane name=\"thigh\"/>\n"}},
        {"bounding=\"twoPlane\"",
         "  <StartCrossSectionPlane name=\"thigh\"/>\n  <EndCrossSectionPlane name=\"shoulder\"/>\n", 1, 0,
         {"thighplane", "", "", ""}, {"legs"}, {"error: unable to find End cross section shoulder\n"}},
        {"bounding=\"fourPlane\"",
         "  <TopCrossSectionPlane name=\"thigh\"/>\n  <LeftCrossSectionPlane name=\"knee\"/>\n"
         "  <RightCrossSectionPlane name=\"thighplane\"/>\n  <BottomCrossSectionPlane name=\"kneeplane\"/>\n",
         2, 0, {"thighplane", "kneeplane", "kneeplane", "thighplane"}, {"legs"}, {}},
        {"bounding=\"submeshes\"", "", 3, 0, {"", "", "", ""}, {"legs"}, {}},
        {"bounding=\"splitTwoPlane\" side=\"left\"", sp + sp + sp, 4, 0, {"", "", "", ""}, {"legs"}, {}},
        {"bounding=\"splitPlaneAndDirection\" side=\"middle\" direction=\"left\"", sp + sp, 5, 2,
         {"", "", "", ""}, {"legs"}, {"unknown side identifier middle\n"}},
        {"bounding=\"sideways\"", "", 1, 0, {"", "", "", ""}, {"legs"},
         {"error: unknown record type in parsing body sections<BodySection id=\"0\" name=\"piece\" "
          "bounding=\"sideways\" numMeshes=\"1\">\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // kRig claims one body section, so exactly one is added here.
        EXPECT_EQ(1, read(kRig + bodySection(c.attributes, c.lines)));
        for (const std::string& e : c.errors)
            EXPECT_NE(std::string::npos, errorText().find(e)) << "missing: " << e << "\nin: " << errorText();
        if (c.errors.empty()) {
            EXPECT_EQ("", errorText());
        }
        ASSERT_EQ(1, rig.nBodySections);
        tnBodySection* section = rig.bodySections[0];
        EXPECT_EQ(c.type, section->getBoundaryType());
        EXPECT_EQ(c.direction, section->getDirection());
        EXPECT_STREQ("human.piece", section->getFullName());
        // The four cross sections come back through references, and a slot without one is null.
        // The comparison below turns that null into an empty name.
        tnCrossSection* cs[4];
        section->getCrossSections(cs[0], cs[1], cs[2], cs[3]);
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(c.sections[size_t(k)], cs[k] ? cs[k]->getName() : "") << "cross section " << k + 1;
        std::list<tnMeshGeometry*> list;
        section->getMeshList(list);
        std::vector<std::string> meshNames;
        for (tnMeshGeometry* mesh : list)
            meshNames.push_back(mesh->getName());
        EXPECT_EQ(c.meshes, meshNames);
        reader.freeLandmarkRig(rig);
    }

    // A missing mesh and misplaced records are reported; the section is still made.
    EXPECT_EQ(1, read(kRig + "<Section bounding=\"submeshes\" numMeshes=\"1\" name=\"odd\">\n"
                             "<Block numSubmeshes=\"2\">\n<Submesh name=\"arms\"/>\n<Submesh name=\"tail\"/>\n"
                             "<End/>\n<Close/>\n"));
    ASSERT_EQ(1, rig.nBodySections);
    std::list<tnMeshGeometry*> list;
    rig.bodySections[0]->getMeshList(list);
    // arms is mesh 2 and is found. tail matches nothing and adds no entry, not even a null one.
    EXPECT_EQ(std::list<tnMeshGeometry*>{meshes[2]}, list);
    for (const char* e : {"error: BodySection expected; <Section", "error: expect Mesh record at end of body section odd; "
                          "actual: <Block numSubmeshes=\"2\">\n",
                          "error: bodySection Parsing: unable to find mesh tail\n",
                          "error: expect /Mesh record at end of body section odd; actual: <End/>\n",
                          "error: expect /BodySection record <Close/>\n"})
        EXPECT_NE(std::string::npos, errorText().find(e)) << e;
}

// Cut after every line, the file gives a prefix of what the whole file gives, and never reads on.
TEST_F(LandmarkFileTest, AFileEndingInsideAnySectionKeepsWhatItMade)
{
    const std::string whole = kRig + bodySection("bounding=\"twoPlane\"",
                                                 "  <StartCrossSectionPlane name=\"thigh\"/>\n"
                                                 "  <EndCrossSectionPlane name=\"knee\"/>\n");
    // In the order of counts below: landmarks, normals, landmark lines, breadth-and-depth planes,
    // point-and-normal planes and body sections.
    const std::vector<int> full = {2, 2, 1, 1, 1, 1};
    std::vector<int> last(6, 0);
    // Starts with the Human line alone and adds one line at a time. The text ends in a newline, so
    // the last round reads the whole file.
    for (size_t cut = whole.find('\n'); cut != std::string::npos; cut = whole.find('\n', cut + 1)) {
        SCOPED_TRACE(whole.substr(0, cut + 1));
        ASSERT_EQ(1, read(whole.substr(0, cut + 1)));
        const std::vector<int> counts = {rig.nLandmarks, rig.nNormalLines, rig.nLandmarkLines,
                                         rig.nTwoLine,   rig.nPointNormal, rig.nBodySections};
        for (size_t k = 0; k < counts.size(); k++) {
            // One more line may not take away a record that a shorter file gave, and may not push
            // a count beyond that of the whole file.
            EXPECT_GE(counts[k], last[k]) << "kind " << k;
            EXPECT_LE(counts[k], full[k]) << "kind " << k;
        }
        last = counts;
        reader.freeLandmarkRig(rig);
    }
    // After the last round the counts are those of the whole file, so this shows that the checks
    // above did not pass merely because nothing was made.
    EXPECT_EQ(full, last);

    // Counts beyond the records, negative counts and a file that cannot be found.
    EXPECT_EQ(1, read(human(9, -3, 0, 0, 70000) + kLandmarks));
    EXPECT_EQ(2, rig.nLandmarks);
    EXPECT_EQ(0, rig.nNormalLines);
    EXPECT_EQ(0, rig.nBodySections);
    reader.freeLandmarkRig(rig);
    // A path that does not exist is the case where the read returns 0, and the rig freed just
    // before stays empty.
    EXPECT_EQ(0, reader.readLandmarkFile("/nonexistent/landmarks_absent.txt", figure, meshes.data(), rig));
    EXPECT_NE(std::string::npos, errorText().find("ERROR: can't find landmark file")) << errorText();
    EXPECT_EQ(nullptr, rig.landmarks);
}

namespace {

class SkinLandmarkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        ASSERT_TRUE(files.started());
        const std::string data = std::string(TARN_TEST_DATA) + "/skin";
        // The installation paths are set before the figure is read and the human made from it.
        // Each step is checked with an ASSERT, since the next one uses its result.
        ASSERT_NE(setinstallationpaths(data.c_str(), sourceRoot()), 0);
        figure = tnFigureImp::readFromFile((data + "/skin_human.fig").c_str(), "human");
        ASSERT_NE(figure, nullptr);
        int ok = 0;
        human = tnHuman::initHuman(figure, &ok);
        ASSERT_EQ(1, ok);
        // The tests need the implementation class. If the human has no smooth skin, or one of
        // another class, the cast gives null and the test stops here.
        skin = dynamic_cast<tnSmoothSkinImpl*>(human->getSmoothSkin());
        ASSERT_NE(nullptr, skin);
    }
    // A segment without a bone in the skin gives false, just as a bone without the landmark does.
    // An EXPECT_FALSE on this alone does not show that the bone exists.
    bool carries(const char* segmentName, tnLandmark* landmark)
    {
        tnSegmentBone* bone = skin->getBone(figure->findSegment(segmentName));
        for (int i = 0; bone && i < bone->getNLandmarks(); i++)
            if (bone->getLandmark(i) == landmark)
                return true;
        return false;
    }
    gVector at(tnLandmark* landmark)
    {
        gMatrix m;
        landmark->getGlobal(m);
        return position(m);
    }

    ScriptFileFinding files;
    MessageCapture messages;
    tnFigureImp* figure = nullptr;
    // Inside this fixture and its tests the member hides the free function human that writes the
    // Human record.
    tnHuman* human = nullptr;
    tnSmoothSkinImpl* skin = nullptr;
};

}  // namespace

TEST_F(SkinLandmarkTest, TheRigsLandmarksHangOnTheirBonesAndStandAtRestInTheRigPose)
{
    // gtest evaluates the streamed part only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(messages.errors().empty()) << messages.errors().front();
    ASSERT_EQ(5, skin->getNumLandmarks());
    // The name is a prefix: "knee" fits both knee_left and knee_right, and the first one is
    // returned. The casts are there because the lookup takes a char pointer that is not const; it
    // does not make a literal writable.
    tnLandmark* knee = skin->getLandmark(const_cast<char*>("knee"));
    tnLandmark* right = skin->getLandmark(const_cast<char*>("acromion_right"));
    tnLandmark* left = skin->getLandmark(const_cast<char*>("acromion_left"));
    ASSERT_NE(nullptr, knee);
    ASSERT_NE(nullptr, right);
    EXPECT_STREQ("knee_left", knee->getName());
    EXPECT_STREQ("human.acromion_right", right->getFullName());
    EXPECT_EQ(nullptr, skin->getLandmark(const_cast<char*>("elbow")));
    // There are five landmarks, so index 5 is the first one past the end and must give null.
    EXPECT_EQ(nullptr, skin->getLandmark(5));

    // The knee hangs on two bones, the upper and the lower leg, so both have to list it.
    EXPECT_TRUE(carries("left_upper_leg", knee));
    EXPECT_TRUE(carries("left_lower_leg", knee));
    EXPECT_TRUE(carries("right_upper_arm", right));
    EXPECT_FALSE(carries("left_upper_arm", right));
    tnMeshGeometry* legs = skin->getMeshGeometry(const_cast<char*>("legs"));
    ASSERT_NE(nullptr, legs);
    EXPECT_EQ((std::vector<std::string>{"knee_left", "knee_right"}), names(legs));

    // Back in the rig pose at the rig root every landmark stands at its rest frame.
    human->poseBody("TPose");
    // The rig's root frame becomes the human's location. Without it the landmarks would be offset
    // from their rest frames by wherever the human happens to stand.
    gMatrix root;
    skin->getRigRoot(root);
    human->setLocation(root);
    for (int i = 0; i < skin->getNumLandmarks(); i++) {
        gMatrix rest;
        skin->getLandmark(i)->getTPoseMatrix(rest);
        expectNear(position(rest), at(skin->getLandmark(i)), 1e-3f, skin->getLandmark(i)->getName());
    }
    // Both positions are taken before the right shoulder turns: the left one must stay within
    // 1e-4, while the right one must move by more than 0.1, summed over its three components.
    const gVector leftBefore = at(left), rightBefore = at(right);
    float raised[6] = {0.6f, 0.2f, 0};
    figure->findJoint("right_shoulder")->setAngles(raised, 0);
    expectNear(leftBefore, at(left), 1e-4f, "the other shoulder");
    EXPECT_GT(std::fabs(at(right)[1] - rightBefore[1]) + std::fabs(at(right)[0] - rightBefore[0]) +
                  std::fabs(at(right)[2] - rightBefore[2]),
              0.1f);
}

TEST(RigText, KeyedAndNamedValues)
{
    const char* const keys[] = {"a", "b", "c", "name"};
    std::string values[4] = {"", "", "kept", "old"};
    // The first token is never a value; the first piece of a key wins; names must match whole.
    getKeyedValues("<R\ta=\"1\" b=\"two\"/> a=\"3\" names=\"x\" name", 4, keys, values);
    EXPECT_EQ("1", values[0]);
    EXPECT_EQ("two", values[1]);
    // The key c does not occur in the line, so its value is left as it was. A caller can therefore
    // fill in defaults beforehand.
    EXPECT_EQ("kept", values[2]);
    EXPECT_EQ("old", values[3]) << "neither names= nor a piece without '=' is the key";
    getKeyedValues("<a=\"5\"/>", 1, keys, values);
    EXPECT_EQ("1", values[0]);

    std::string named;
    // Unlike the keyed lookup, this one also takes a piece whose key merely begins with the name,
    // and joins the values: knee and _l give knee_l. numInfluences does not begin with it and adds
    // nothing.
    EXPECT_EQ(1, getNamedValue("<Landmark name=\"knee\" nameSuffix=\"_l\" numInfluences=\"2\">", "name", named));
    EXPECT_EQ("knee_l", named);
    // The first token is passed over here too, so its name is not found and the string keeps its
    // earlier knee_l.
    EXPECT_EQ(0, getNamedValue("<name=\"x\" other=\"1\">", "name", named));
    EXPECT_EQ("knee_l", named);

    int ints[3] = {7, 7, 7};
    // Reading stops at the x. The result is the 2 numbers found, and the third entry is set to 0
    // instead of keeping its 7.
    EXPECT_EQ(2, readTaggedInts("<Normal>1 -2 x</Normal>", ints));
    EXPECT_EQ((std::vector<int>{1, -2, 0}), std::vector<int>(ints, ints + 3));
    // Even a line without a tag clears the three entries, so no values from an earlier call
    // remain.
    EXPECT_EQ(0, readTaggedInts("no tag", ints));
    EXPECT_EQ((std::vector<int>{0, 0, 0}), std::vector<int>(ints, ints + 3));
}

TEST(RigText, MeshesAreFoundByNamePrefixPassingOverEmptySlots)
{
    tnMeshGeometry first(3, 1, nullptr), second(3, 1, nullptr);
    first.setName("legs_upper");
    second.setName("legs");
    tnMeshGeometry* meshes[] = {nullptr, &first, &second};
    // The first match wins, not the best one: "legs" finds legs_upper in slot 1 although slot 2 is
    // called exactly legs.
    EXPECT_EQ(&first, findMeshByName("legs", meshes, 3));
    // An empty name is a prefix of any name and so finds the first slot that is not null.
    EXPECT_EQ(&first, findMeshByName("", meshes, 3));
    EXPECT_EQ(nullptr, findMeshByName("legs_upper_x", meshes, 3));
    // The count limits the search to slot 0, which is null, so the meshes behind it are not seen.
    EXPECT_EQ(nullptr, findMeshByName("legs", meshes, 1));
    EXPECT_FALSE(rigNameMatches(nullptr, ""));
}

// The planes are placed where the rest-pose landmarks stand, so the landmarks are ready first.
TEST_F(SkinLandmarkTest, CrossSectionsStandOnTheRestLandmarks)
{
    tnCrossSection* waist = skin->getCrossSection(const_cast<char*>("waist"));
    tnCrossSection* chest = skin->getCrossSection(const_cast<char*>("chest"));
    ASSERT_NE(nullptr, waist);
    ASSERT_NE(nullptr, chest);
    // The test itself calls neither initialize nor build, so the planes must have been placed
    // while the human was set up.
    expectNear(gVector(0, 100, 10), waist->m_point, 1e-3f, "the navel");
    expectNear(gVector(0, 1, 0), waist->m_normal, 1e-5f, "up");
    expectNear(gVector(18, 146, -1), chest->m_point, 1e-3f, "the left shoulder");
}
