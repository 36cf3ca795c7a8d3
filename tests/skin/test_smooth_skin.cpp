// The smooth skin's life: creation, lazy updates, rest-shape edits, display, lookups, the figure
// model's bone lists and mesh stamps, writing out and going away.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <fstream>
#include <sstream>

#include "gList.h"
#include "skin/SkinAccess.h"
#include "support/MessageCapture.h"
#include "support/ScratchDir.h"
#include "support/TestHuman.h"
#include "tnMeshInternals.h"
#include "tnPosture.h"

namespace {

// The test human with a skin of three segment bones (upper torso region, right upper arm and
// forearm) over two meshes: "arm/skin" of vertices bound to the arm bones, "torso" rigid on the
// lower torso. A "TPose" posture holds the pose the skin was bound in.
class HandSkin : public MadeHumanTest {
protected:
    void SetUp() override
    {
        MadeHumanTest::SetUp();
        tnPosture* rest = tnPosture::create(figure, "TPose");
        ASSERT_NE(nullptr, rest);
        rest->saveToBuffer();
        // Bound as the rig binds: in the rig posture as posing the body gives it, at the rig root
        // (the identity without a rig reader).
        human->poseBody("TPose");
        human->setLocation(gMatrix());
        torso = segment("lower_torso");
        upper = segment("right_upperarm");
        fore = segment("right_forearm");
        ASSERT_TRUE(torso && upper && fore);
        elbow = joint("right_elbow");
        ASSERT_NE(nullptr, elbow);

        arm = new tnMeshGeometry(4, 2, figure);
        arm->setName("arm/skin");
        const float points[4][3] = {{-30, 140, 0}, {-40, 130, 2}, {-50, 120, -2}, {-45, 125, 5}};
        // Vertex 0 on the upper arm, 1 on the forearm, 2 on both, 3 on no bone at all.
        const int bones[4][2] = {{1, -1}, {2, -1}, {1, 2}, {-1, -1}};
        for (int v = 0; v < 4; v++) {
            for (int j = 0; j < 3; j++) {
                arm->getVertices()[3 * v + j] = points[v][j];
                arm->getNormals()[3 * v + j] = j == 1 ? 1.0f : 0.0f;
            }
            arm->getMeshInternals()->resetRigInfo(v);
            for (int k = 0; k < 2; k++)
                if (bones[v][k] >= 0)
                    arm->getMeshInternals()->setInfluence(v, k, bones[v][k], bones[v][1] >= 0 ? 0.5f : 1.0f);
        }
        const unsigned short faces[6] = {0, 1, 2, 0, 2, 3};
        std::copy_n(faces, 6, arm->getFaces());

        body = new tnMeshGeometry(2, 0, figure);
        body->setName("torso");
        for (int v = 0; v < 2; v++) {
            for (int j = 0; j < 3; j++) {
                body->getVertices()[3 * v + j] = static_cast<float>(v * 10 + j);
                body->getNormals()[3 * v + j] = 0;
            }
            body->getMeshInternals()->resetRigInfo(v);
            body->getMeshInternals()->setInfluence(v, 0, 0, 1.0f);
        }
        skin = tnSmoothSkinTest::build(human, {torso, upper, fore}, {arm, body});

    }

    gVector vertex(tnMeshGeometry* mesh, int v)
    {
        gVector p;
        mesh->getNodeCoords(v, p);
        return p;
    }
    void bendElbow(float angle)
    {
        float angles[6] = {angle, 0, 0, 0, 0, 0};
        elbow->setAngles(angles, 0);
    }
    // Writes a mark into the arm's raw array; a deformation of vertex 1 overwrites it.
    // Written with updates off, so that the write itself deforms nothing.
    void markForearmVertex()
    {
        const int off = tnSmoothSkinTest::editsOpen(skin);
        skin->disableMeshUpdates(1);
        arm->getVertices()[3] = 12345.0f;
        skin->disableMeshUpdates(off);
    }
    bool forearmVertexMarked() { return vertex(arm, 1)[0] == 12345.0f; }

    tnSegmentImp* torso = nullptr;
    tnSegmentImp* upper = nullptr;
    tnSegmentImp* fore = nullptr;
    tnJointImp* elbow = nullptr;
    tnMeshGeometry* arm = nullptr;
    tnMeshGeometry* body = nullptr;
    tnSmoothSkinImpl* skin = nullptr;
};

TEST_F(MadeHumanTest, CreationWithoutARigPostureLeavesTheFigureAlone)
{
    MessageCapture messages;
    const size_t postures = gList::snapshot<tnPosture>(figure->getPostures()).size();
    EXPECT_EQ(nullptr, tnSmoothSkinImpl::create(human));
    EXPECT_EQ(messages.errors(),
              std::vector<std::string>{"error: unable to find rig initialization posture (TPose) on this figure.\n"});
    EXPECT_EQ(postures, gList::snapshot<tnPosture>(figure->getPostures()).size());
}

TEST_F(MadeHumanTest, AFailingRigRestoresPostureAndLocation)
{
    tnPosture::create(figure, "TPose")->saveToBuffer();
    float bent[6] = {0.7f};
    joint("right_elbow")->setAngles(bent, 0);
    gMatrix placed = gMatrix().setTranslation(gVector(3, 0, -8));
    human->setLocation(placed);
    figure->setMesh("/nonexistent/rig.cfg");
    MessageCapture messages;
    EXPECT_EQ(nullptr, tnSmoothSkinImpl::create(human));
    const std::vector<std::string> errors = messages.errors();
    ASSERT_GE(errors.size(), 2u);
    EXPECT_EQ(errors.back(), "error: unable to create smoothskin figure.\n");
    float angles[6] = {};
    joint("right_elbow")->getAngles(angles, 0);
    EXPECT_NEAR(angles[0], 0.7f, 1e-5f);
    gMatrix location;
    figure->getLocation(location);
    EXPECT_FLOAT_EQ(location.m[3][0], 3);
    EXPECT_FLOAT_EQ(location.m[3][2], -8);
    EXPECT_EQ(nullptr, tnPosture::find(figure, "__originalPost"));
}

TEST_F(HandSkin, UpdatesOnlyWhenSomethingMoved)
{
    skin->update();
    const double start = skin->getVtxUpdateStartTime();
    markForearmVertex();
    skin->update();
    EXPECT_EQ(start, skin->getVtxUpdateStartTime());
    EXPECT_TRUE(forearmVertexMarked()) << "nothing moved: no deformation";

    bendElbow(0.5f);
    EXPECT_FALSE(forearmVertexMarked()) << "reading the arm after the elbow moved deforms it";

    // Marked out of date by the step, the next read deforms whatever moved.
    markForearmVertex();
    tnSmoothSkinImpl::setOutOfDate();
    EXPECT_EQ(1, tnSmoothSkinTest::outOfDate(skin));
    tnSmoothSkin::updateAll();
    EXPECT_EQ(0, tnSmoothSkinTest::outOfDate(skin));

    // Nothing while updates are off, even when the skeleton moved.
    skin->disableMeshUpdates(1);
    markForearmVertex();
    bendElbow(1.0f);
    EXPECT_TRUE(forearmVertexMarked());
    skin->disableMeshUpdates(0);
    EXPECT_FALSE(forearmVertexMarked());
}

TEST_F(HandSkin, ABoneThatToldOfItsChangeIsRecomputed)
{
    skin->update();
    // The segment changes alone (the figure's stamp stays) and its global is read before the
    // skin looks: the bone answered 0 once and would answer "valid" when asked again.
    markForearmVertex();
    fore->setTimestamp();
    gMatrix global;
    fore->getGlobal(global);
    skin->update();
    EXPECT_FALSE(forearmVertexMarked());
}

TEST_F(HandSkin, EditsRebindTheRestShape)
{
    MessageCapture messages;
    bendElbow(0.6f);
    gMatrix placed = gMatrix().setTranslation(gVector(10, 0, 0));
    human->setLocation(placed);
    skin->update();

    skin->notifyEditsOn();
    EXPECT_EQ(1, tnSmoothSkinTest::editsOpen(skin));
    EXPECT_NE(nullptr, tnPosture::find(figure, "__originalPost"));
    // The rest shape shows (in the skin frame) while the edit is open.
    EXPECT_NEAR(arm->getVertices()[3], -40, 1e-3);
    // Vertex 1 moves and goes over to the upper arm; the skeleton moves meanwhile too.
    arm->getVertices()[3] = -42;
    arm->getMeshInternals()->resetRigInfo(1);
    arm->getMeshInternals()->setInfluence(1, 0, 1, 1.0f);
    bendElbow(1.2f);
    markForearmVertex();
    skin->update();
    EXPECT_TRUE(forearmVertexMarked()) << "no update while the edit is open";
    arm->getVertices()[3] = -42;
    skin->notifyEditsComplete();
    EXPECT_EQ(0, tnSmoothSkinTest::editsOpen(skin));
    EXPECT_EQ(nullptr, tnPosture::find(figure, "__originalPost"));
    float angles[6] = {};
    elbow->getAngles(angles, 0);
    EXPECT_NEAR(angles[0], 0.6f, 1e-5f) << "the posture from before the edit is back";

    // Bound to the upper arm now, the vertex ignores the elbow.
    const gVector before = vertex(arm, 1);
    bendElbow(-0.3f);
    EXPECT_NEAR(vertex(arm, 1)[0], before[0], 1e-4f);
    EXPECT_NEAR(vertex(arm, 1)[1], before[1], 1e-4f);
    EXPECT_TRUE(messages.errors().empty());
}

TEST_F(HandSkin, SavedStatesTakeFreeNamesAndReportMisuse)
{
    MessageCapture messages;
    tnPosture::create(figure, "__originalPost");
    tnSmoothSkinTest::push(skin);
    EXPECT_NE(nullptr, tnPosture::find(figure, "__originalPost0"));
    tnSmoothSkinTest::pop(skin);
    tnPosture::create(figure, "__originalPost0");
    tnSmoothSkinTest::push(skin);
    EXPECT_NE(nullptr, tnPosture::find(figure, "__originalPost1"));

    // A second push replaces the saved state; the first saved posture stays on the figure.
    bendElbow(0.9f);
    tnSmoothSkinTest::push(skin);
    EXPECT_NE(nullptr, tnPosture::find(figure, "__originalPost2"));
    bendElbow(0.1f);
    tnSmoothSkinTest::pop(skin);
    float angles[6] = {};
    elbow->getAngles(angles, 0);
    EXPECT_NEAR(angles[0], 0.9f, 1e-5f);
    EXPECT_NE(nullptr, tnPosture::find(figure, "__originalPost1"));
    EXPECT_EQ(nullptr, tnPosture::find(figure, "__originalPost2"));
    tnSmoothSkinTest::pop(skin);
    EXPECT_EQ(messages.errors(), (std::vector<std::string>{"error tsSmoothSkinImpl:state already pushed\n",
                                                             "error: tnSmoothSkinImpl - no state pushed\n"}));
}

TEST_F(HandSkin, LookupsAndRanges)
{
    MessageCapture messages;
    EXPECT_EQ(2, skin->getNumMeshes());
    EXPECT_EQ(arm, skin->getMeshGeometry(const_cast<char*>("")));
    EXPECT_EQ(body, skin->getMeshGeometry(const_cast<char*>("tor")));
    EXPECT_EQ(nullptr, skin->getMeshGeometry(const_cast<char*>("leg")));
    EXPECT_EQ(nullptr, skin->getMeshGeometry(-1));
    EXPECT_EQ(nullptr, skin->getMeshGeometry(2));
    EXPECT_EQ(nullptr, skin->getBone(3));
    EXPECT_EQ(messages.errors(), (std::vector<std::string>{"ERROR: invalid mesh ID - must lie b/n 0..1",
                                                             "ERROR: invalid mesh ID - must lie b/n 0..1",
                                                             "ERROR: invalid bone ID - must lie b/n 0..2"}));
    EXPECT_EQ(skin->getBone(2), skin->getBone(fore));
    EXPECT_EQ(nullptr, skin->getBone(static_cast<tnSegment*>(nullptr)));
    EXPECT_EQ(fore, skin->getSegmentFromBoneID(2));
    EXPECT_EQ(nullptr, skin->getSegmentFromBoneID(3));
    EXPECT_EQ(-1, skin->twistBone2tarnSegID(0));
    EXPECT_EQ(nullptr, skin->getLandmark(0));
    EXPECT_EQ(nullptr, skin->getLandmark(const_cast<char*>("")));
}

TEST_F(HandSkin, BoneListsAndRigidMeshes)
{
    // Each segment bone hangs on its segment once for every mesh it moves.
    ASSERT_EQ(1u, fore->getBones().size());
    EXPECT_EQ(skin->getBone(2), fore->getBones()[0]);
    ASSERT_EQ(1u, torso->getBones().size());
    EXPECT_EQ(1, skin->getBone(1)->getNMeshes());
    EXPECT_EQ(arm, skin->getBone(1)->getMesh(0));
    EXPECT_EQ(2, arm->getMeshInternals()->getNSegments());
    EXPECT_EQ(upper, arm->getMeshInternals()->getSegment(0));
    EXPECT_EQ(torso, body->getRigidSegment());
    EXPECT_EQ(nullptr, arm->getRigidSegment());
    gMatrix initial, global;
    body->getInitialState(initial);
    torso->getGlobal(global);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_FLOAT_EQ(initial.m[i][j], global.m[i][j]);
}

TEST_F(HandSkin, MovingPartsStampTheirBonesMeshes)
{
    skin->update();
    int stamp = arm->getTimestamp();
    // A change and a repeated change before anything reads: both stamp the meshes.
    bendElbow(0.3f);
    EXPECT_GT(arm->getTimestamp(), stamp);
    stamp = arm->getTimestamp();
    bendElbow(0.4f);
    EXPECT_GT(arm->getTimestamp(), stamp);
    EXPECT_EQ(body->getTimestamp(), body->getTimestamp());

    // A site or joint carrying a bone stamps that bone's meshes.
    tnSiteImp* proximal = static_cast<tnSiteImp*>(fore->getRootSite());
    ASSERT_NE(nullptr, proximal);
    proximal->addBone(skin->getBone(0));
    stamp = body->getTimestamp();
    proximal->setTimestamp();
    EXPECT_GT(body->getTimestamp(), stamp);
    elbow->addBone(skin->getBone(0));
    stamp = body->getTimestamp();
    elbow->setTimestamp();
    EXPECT_GT(body->getTimestamp(), stamp);

    // The skin's end empties every bone list.
    tnSmoothSkinTest::give(human, nullptr);
    delete skin;
    EXPECT_TRUE(fore->getBones().empty());
    EXPECT_TRUE(proximal->getBones().empty());
    bendElbow(0.2f);
}

TEST_F(HandSkin, DisplayTypesAndBoxes)
{
    MessageCapture messages;
    auto& flags = arm->getMeshInternals()->getDisplayFlags();
    const int before = flags.get(tnDisplayFlags::e_displayType(4));
    for (int type = 9; type <= 12; type++)
        skin->setDisplay(static_cast<tnSegment::segDisplayType>(type), 1);
    EXPECT_EQ(4u, messages.errors().size());
    EXPECT_EQ(messages.errors()[0], "tnSmoothSkin::setDisplay - invalid display type for smoothskin");
    EXPECT_EQ(before, flags.get(tnDisplayFlags::e_displayType(4)));
    skin->setDisplay(tnSegment::SEG_VISIBLE, 0);
    EXPECT_EQ(0, flags.get(tnDisplayFlags::e_displayType(0)));
    skin->setDisplay(tnSegment::SEG_VISIBLE, 1);
    EXPECT_EQ(1, body->getMeshInternals()->getDisplayFlags().get(tnDisplayFlags::e_displayType(0)));

    // The box merges the stored boxes in the skin frame, or boxes the vertices in the world.
    gMatrix placed = gMatrix().setTranslation(gVector(100, 0, 0));
    human->setLocation(placed);
    gVector low, high, worldLow, worldHigh;
    EXPECT_EQ(1, skin->getBoundingBox(&low, &high, 0));
    EXPECT_EQ(1, skin->getBoundingBox(&worldLow, &worldHigh, 1));
    EXPECT_NEAR(worldLow[0], low[0] + 100, 1e-3f);
    EXPECT_NEAR(worldHigh[0], high[0] + 100, 1e-3f);
    EXPECT_FLOAT_EQ(low[1], 1) << "the rigid torso mesh's box counts from the build on";
}

TEST(EmptySkin, BoxOfNothing)
{
    struct Empty : tnSmoothSkinImpl {
    } skin;
    gVector low, high;
    EXPECT_EQ(1, skin.getBoundingBox(&low, &high, 1));
    EXPECT_EQ(FLT_MAX, low[0]);
    EXPECT_EQ(-FLT_MAX, high[2]);
    MessageCapture messages;
    EXPECT_EQ(nullptr, skin.getMeshGeometry(0));
    EXPECT_EQ(messages.errors(), std::vector<std::string>{"ERROR: invalid mesh ID - must lie b/n 0..-1"});
}

TEST_F(HandSkin, WritesMeshesAsPsurfs)
{
    ScratchDir dir;
    bendElbow(0.7f);
    gMatrix placed = gMatrix().setTranslation(gVector(0, 0, 50));
    human->setLocation(placed);
    skin->outputToPsurfs(const_cast<char*>(dir.path().c_str()), 0, 0, 1, 0, 0);
    std::ifstream posed(dir.path() + "/arm_skin.pss");
    ASSERT_TRUE(posed.good()) << "'/' in a mesh name becomes '_'";
    std::stringstream posedText;
    posedText << posed.rdbuf();
    EXPECT_NE(std::string::npos, posedText.str().find("1 2 3 [attribute 0];"));
    EXPECT_TRUE(std::ifstream(dir.path() + "/torso.pss").good());

    // The rest shape, leaving the figure at the rig root in the rig posture.
    skin->outputToPsurfs(const_cast<char*>(dir.path().c_str()), 0, 0, 0, 0, 1);
    std::ifstream rest(dir.path() + "/arm_skin.pss");
    std::string first;
    std::getline(rest, first);
    std::getline(rest, first);
    EXPECT_NE(posedText.str().substr(0, 40), first.substr(0, 40));
    float angles[6] = {};
    elbow->getAngles(angles, 0);
    EXPECT_FLOAT_EQ(angles[0], 0);
    gMatrix location;
    figure->getLocation(location);
    EXPECT_FLOAT_EQ(location.m[3][2], 0);
}

TEST_F(HandSkin, PartsGoUnderTheSkin)
{
    skin->update();
    // A segment that goes leaves its bone standing still; the skin keeps deforming the rest.
    const gVector before = vertex(arm, 1);
    tnSegment::editRemove(fore);
    fore = nullptr;
    elbow = nullptr;
    float angles[6] = {0.3f, 0.2f, 0.1f};
    joint("right_shoulder")->setAngles(angles, 0);
    const gVector after = vertex(arm, 1);
    EXPECT_TRUE(std::isfinite(after[0]) && std::isfinite(after[1]) && std::isfinite(after[2]));
    EXPECT_GT(std::fabs(after[0] - before[0]) + std::fabs(after[1] - before[1]), 1e-3f)
        << "the forearm's bone went to the identity";
    const gVector still = vertex(arm, 1);
    EXPECT_EQ(after[0], still[0]);
    // The whole figure goes, with its human and skin.
    tnFigure::destroy(figure);
    figure = nullptr;
}

}  // namespace
