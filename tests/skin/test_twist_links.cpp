// Twist links: the twist file read into links, the links' vertex weighting and its reset, twist
// bone frames and the computed angle against recomputations, neighbour files, and a skin with a
// twist link deforming as each slot's bone moves from the frame it was bound with.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <cmath>
#include <cstdlib>
#include <list>
#include <random>
#include <string>
#include <vector>

#include "ParseMeshAccess.h"
#include "gList.h"
#include "skin/SkinAccess.h"
#include "support/MessageCapture.h"
#include "support/ScratchDir.h"
#include "support/ScriptFileFinding.h"
#include "support/StartUp.h"
#include "tnBone.h"
#include "tnFigureImp.h"
#include "tnFindfile.h"
#include "tnHuman.h"
#include "tnJointImp.h"
#include "tnMeshGeometry.h"
#include "tnMeshInternals.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnSmoothSkin.h"
#include "tnTwistLink.h"

namespace {

const std::string kTwistData = std::string(TARN_TEST_DATA) + "/skin";

using Vec = std::array<double, 3>;
using Rot = std::array<Vec, 3>;  // rows: the frame's axes

Vec vec(const gVector& v) { return {v[0], v[1], v[2]}; }
Vec row(const gMatrix& m, int i) { return {m.m[i][0], m.m[i][1], m.m[i][2]}; }
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec cross(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec add(const Vec& a, const Vec& b, double s = 1) { return {a[0] + s * b[0], a[1] + s * b[1], a[2] + s * b[2]}; }
Vec unitOf(const Vec& v)
{
    const double l = std::sqrt(dot(v, v));
    return l > 0 ? Vec{v[0] / l, v[1] / l, v[2] / l} : v;
}
// v turned about the unit axis a by angle (right-handed).
Vec turn(const Vec& v, const Vec& a, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return add(add(Vec{v[0] * c, v[1] * c, v[2] * c}, cross(a, v), s), a, dot(a, v) * (1 - c));
}
Rot rotOf(const gMatrix& m) { return {row(m, 0), row(m, 1), row(m, 2)}; }
// The angle of the rotation taking frame a to frame b.
double angleBetween(const Rot& a, const Rot& b)
{
    double trace = 0;
    for (int i = 0; i < 3; i++)
        trace += dot(a[i], b[i]);
    return std::acos(std::max(-1.0, std::min(1.0, (trace - 1) / 2)));
}
void expectFrame(const gMatrix& m, const Rot& r, const Vec& t, double tolerance, const std::string& what)
{
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            EXPECT_NEAR(m.m[i][j], r[i][j], tolerance) << what << " row " << i;
    for (int j = 0; j < 3; j++)
        EXPECT_NEAR(m.m[3][j], t[j], 1e-3) << what << " translation";
}

// The skinned test human's figure, with no skin unless a test makes one.
class TwistFigure : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        ASSERT_TRUE(files.started());
        ASSERT_NE(setinstallationpaths(kTwistData.c_str(), sourceRoot()), 0);
        figure = tnFigureImp::readFromFile((kTwistData + "/skin_human.fig").c_str(), "human");
        ASSERT_NE(figure, nullptr);
    }
    void TearDown() override
    {
        tnSmoothSkin::setSkinFrame(tnSmoothSkin::FIGURE_FRAME);
        // The links' bones hang on the figure's joints, sites and segments, as a skin's do.
        for (tnJoint* joint : gList::snapshot<tnJoint>(figure->getJoints()))
            static_cast<tnJointImp*>(joint)->clearBones();
        for (tnSite* s : gList::snapshot<tnSite>(figure->getSites()))
            static_cast<tnSiteImp*>(s)->clearBones();
        for (tnSegment* s : gList::snapshot<tnSegment>(figure->getSegments()))
            static_cast<tnSegmentImp*>(s)->clearBones();
        for (tnTwistLink* link : links)
            delete link;
        for (tnMeshGeometry* mesh : meshes)
            delete mesh;
        for (tnBone* bone : segmentBones)
            delete bone;
    }

    tnSite* site(const std::string& name) { return figure->findSite(("human." + name).c_str()); }
    gMatrix global(const std::string& siteName)
    {
        gMatrix m;
        site(siteName)->getGlobal(m);
        return m;
    }
    tnSegment* segment(const char* name) { return figure->findSegment(name); }
    tnMeshGeometry* mesh(const char* name, const std::vector<Vec>& points)
    {
        auto* made = new tnMeshGeometry(static_cast<int>(points.size()), 0, figure);
        made->setName(name);
        for (size_t v = 0; v < points.size(); v++)
            for (int j = 0; j < 3; j++) {
                made->getVertices()[3 * v + j] = static_cast<float>(points[v][static_cast<size_t>(j)]);
                made->getNormals()[3 * v + j] = j == 0 ? 1.0f : 0.0f;
            }
        meshes.push_back(made);
        return made;
    }
    // Binds every vertex of the mesh to the bones with the weights.
    static void bind(tnMeshGeometry* m, std::vector<std::pair<int, float>> influences)
    {
        for (int v = 0; v < m->getNumNodes(); v++) {
            m->getMeshInternals()->resetRigInfo(v);
            for (int k = 0; k < 4; k++) {
                const bool given = k < static_cast<int>(influences.size());
                m->getMeshInternals()->setInfluence(v, k, given ? influences[static_cast<size_t>(k)].first : -1,
                                                    given ? influences[static_cast<size_t>(k)].second : 0.0f);
            }
        }
    }
    static std::vector<int> bonesOf(tnMeshGeometry* m, int v)
    {
        int bones[4];
        m->getMeshInternals()->getVertexBones(v, bones);
        return std::vector<int>(bones, bones + 4);
    }
    static std::vector<float> weightsOf(tnMeshGeometry* m, int v)
    {
        float weights[4];
        m->getMeshInternals()->getVertexWeights(v, weights);
        return std::vector<float>(weights, weights + 4);
    }
    // Segment bones 0 (lower torso), 1 (left upper arm), 2 (left lower arm).
    void makeSegmentBones()
    {
        for (const char* name : {"lower_torso", "left_upper_arm", "left_lower_arm"})
            segmentBones.push_back(new tnSegmentBone(segment(name)));
    }
    // A link along the left forearm: the elbow's first angle from the upper arm's distal site to
    // the forearm's, along z; its bones take indices 3, 4, ... in file order.
    tnTwistLink* forearmLink(std::vector<float> offsets, int toGap, int fromGap, tnMeshGeometry* twistMesh,
                             tnMeshGeometry* fromMesh = nullptr, tnMeshGeometry* toMesh = nullptr,
                             bool toSegment = true, int outgoing = 0, int computed = 0)
    {
        std::vector<float> scales = offsets;
        auto* link = new tnTwistLink(
            figure->findJoint("left_elbow"), 0, site("left_upper_arm.distal"), site("left_lower_arm.distal"), 2,
            twistMesh, fromMesh, toMesh, fromGap, segment("left_upper_arm"), toGap,
            toSegment ? segment("left_lower_arm") : nullptr, outgoing, computed, site("left_upper_arm.distal"), 2,
            site("left_lower_arm.proximal"), 2, site("left_upper_arm.distal"), 1, site("left_lower_arm.distal"), 1,
            static_cast<int>(offsets.size()), offsets.data(), scales.data());
        links.push_back(link);
        std::list<tnTwistBone*> bones;
        link->getBones(bones);
        // Before the first initialization every offset is 0: the list comes out reversed.
        int index = 3 + static_cast<int>(offsets.size());
        for (tnTwistBone* bone : bones)
            link->setBoneIndex(bone, --index);
        return link;
    }
    void initialize(tnTwistLink* link) { link->initialize(segmentBones.data(), static_cast<int>(segmentBones.size())); }
    // A point at fraction x of the forearm link's length along it, a little off its axis.
    std::vector<Vec> alongForearm(const std::vector<double>& fractions)
    {
        const gMatrix from = global("left_upper_arm.distal");
        const double length = std::sqrt(
            dot(add(vec(global("left_lower_arm.distal").getTranslation()), vec(from.getTranslation()), -1),
                add(vec(global("left_lower_arm.distal").getTranslation()), vec(from.getTranslation()), -1)));
        std::vector<Vec> points;
        for (double x : fractions)
            points.push_back(add(add(vec(from.getTranslation()), row(from, 2), x * length), row(from, 0), 2.0));
        return points;
    }

    ScriptFileFinding files;
    ScratchDir scratch;
    tnFigureImp* figure = nullptr;
    std::vector<tnTwistLink*> links;
    std::vector<tnMeshGeometry*> meshes;
    std::vector<tnBone*> segmentBones;
};

}  // namespace

// ---- the twist file ----

namespace {

// One region's lines; bones are "offset scale" pairs.
std::string region(const std::string& joint, const std::string& toSegment, const std::string& fromSegment,
                   const std::string& outgoingBlock, const std::vector<std::pair<float, float>>& bones,
                   const std::string& twistMesh = "forearm")
{
    std::string text = "smesh " + twistMesh + "\nfrommesh arms\ntomesh torso\njoint " + joint +
                       "\nangle 0\nfromsite left_upper_arm.distal\ntosite left_lower_arm.distal\naxis 2\n"
                       "tosegment " + toSegment + "\nfromsegment " + fromSegment + "\ntogap 1\nfromgap 1\n" +
                       outgoingBlock + "nbones " + std::to_string(bones.size()) + "\n";
    for (const auto& bone : bones)
        text += std::to_string(bone.first) + " " + std::to_string(bone.second) + "\n";
    return text;
}

const std::string kNoOutgoing = "outgoing 0\n";

class TwistFile : public TwistFigure {
protected:
    void SetUp() override
    {
        TwistFigure::SetUp();
        for (const char* name : {"arms", "forearm", "torso"})
            mesh(name, {{0, 0, 0}});
        access.setCounts(0, 3, 10);
        access.setTwistBoneCount(6);
    }
    void TearDown() override
    {
        access.freeTwistLinks(&read);
        TwistFigure::TearDown();
    }
    int readTwist(const std::string& text)
    {
        access.freeTwistLinks(&read);
        path = scratch.write("twist.txt", text);
        access.setTwistFile(path);
        messages.clear();
        testing::internal::CaptureStdout();
        const int result = access.readTwistFile(figure, &read, meshes.data());
        printed = testing::internal::GetCapturedStdout();
        return result;
    }
    std::vector<tnTwistBone*> bonesOf(tnTwistLink* link)
    {
        std::list<tnTwistBone*> list;
        link->getBones(list);
        return std::vector<tnTwistBone*>(list.begin(), list.end());
    }

    tnParseMeshTest access;
    tnTwistLink** read = nullptr;
    std::string path, printed;
    MessageCapture messages;
};

}  // namespace

// The count line: "nregions 0" means no links; other words count, negative counts are passed over.
// Two regions of 3 and 4 bones against 6 configured are reported on standard output and kept.
TEST_F(TwistFile, CountLinesAndTwistBoneTotals)
{
    ASSERT_EQ(readTwist("# none\n\nnregions 0\n" + region("left_elbow", "NULL", "NULL", kNoOutgoing, {{0, 0}})), 1);
    EXPECT_EQ(printed, "0 twist bones: exiting\n");
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(access.twistLinkCount(), 0);

    const std::string twoRegions =
        "# two regions\nregions -1\nregions 2\n" +
        region("left_elbow", "left_lower_arm", "left_upper_arm", kNoOutgoing, {{0, 0}, {0.5f, 0.5f}, {1, 1}}) +
        "# a comment between regions\n" +
        region("right_elbow", "NULL", "right_upper_arm", kNoOutgoing, {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.6f, 0.7f}, {0.9f, 1}});
    ASSERT_EQ(readTwist(twoRegions), 1);
    EXPECT_EQ(printed, "error expected twist bones: 6; actual: 7\n");
    EXPECT_TRUE(messages.errors().empty()) << messages.errors().front();
    ASSERT_EQ(access.twistLinkCount(), 2);
    EXPECT_EQ(access.twistBoneCount(), 7);
    tnTwistLink* first = read[0];
    tnTwistLink* second = read[1];
    EXPECT_EQ(first->getJoint(), figure->findJoint("left_elbow"));
    EXPECT_EQ(first->getFromSite(), site("left_upper_arm.distal"));
    EXPECT_EQ(first->getToSite(), site("left_lower_arm.distal"));
    EXPECT_EQ(first->getFromSiteAxisID(), 2);
    EXPECT_EQ(first->getTwistMesh(), meshes[1]);
    EXPECT_EQ(first->getFromMesh(), meshes[0]);
    EXPECT_EQ(first->getToMesh(), meshes[2]);
    EXPECT_EQ(first->getOutgoingBoneMode(), 0);
    EXPECT_EQ(second->getJoint(), figure->findJoint("right_elbow"));
    // Bones in file order with their offsets and scales (all at offset 0 until initialized, so the
    // list comes out reversed).
    const std::vector<tnTwistBone*> bones = bonesOf(second);
    ASSERT_EQ(bones.size(), 4u);
    const float offsets[4] = {0.9f, 0.6f, 0.3f, 0.1f}, scales[4] = {1, 0.7f, 0.4f, 0.2f};
    for (size_t b = 0; b < 4; b++) {
        EXPECT_FLOAT_EQ(bones[b]->getRelativeOffset(), offsets[b]);
        EXPECT_FLOAT_EQ(bones[b]->getScale(), scales[b]);
        EXPECT_EQ(bones[b]->getLink(), second);
    }
}

// Segments written NULL give none silently; a misspelt one is reported by its text. A missing
// mesh is reported and the link made without it.
TEST_F(TwistFile, SegmentsAndMeshesThatAreNotThere)
{
    ASSERT_EQ(readTwist("nregions 1\n" + region("left_elbow", "lft_lower_arm", "NULL", kNoOutgoing, {{0.5f, 1}}, "nomesh")),
              1);
    EXPECT_TRUE(anyContains(messages.errors(), "ERROR: parsing neighbor: invalid twist mesh nomesh\n"));
    EXPECT_TRUE(anyContains(messages.errors(), "unable to find toSegment lft_lower_arm, using default gap weigthing \n"));
    EXPECT_FALSE(anyContains(messages.errors(), "fromSegment"));
    ASSERT_EQ(access.twistLinkCount(), 1);
    EXPECT_EQ(read[0]->getTwistMesh(), nullptr);

    ASSERT_EQ(readTwist("nregions 1\n" + region("left_elbow", "left_lower_arm", "upper_arm", kNoOutgoing, {{0.5f, 1}})), 1);
    EXPECT_EQ(messages.errors(),
              std::vector<std::string>{"unable to find fromSegment upper_arm,using default gap weighting\n"});
}

// Angle sites follow a non-zero outgoing mode and computed-angle flag; one missing site reports all
// four texts and the link takes the joint's angle instead.
TEST_F(TwistFile, AngleSites)
{
    const std::string sites = "outgoing 1\ncomputed 1\ns1 left_upper_arm.distal\na1 2\ns2 left_lower_arm.proximal\n"
                              "a2 2\ns3 left_upper_arm.distal\na3 0\ns4 left_lower_arm.distal\na4 0\n";
    ASSERT_EQ(readTwist("nregions 1\n" + region("left_elbow", "NULL", "NULL", sites, {{0.5f, 1}})), 1);
    EXPECT_TRUE(messages.errors().empty()) << messages.errors().front();
    ASSERT_EQ(access.twistLinkCount(), 1);
    EXPECT_EQ(read[0]->getOutgoingBoneMode(), 1);
    float angle = 0;
    gVector axis, first, second;
    float bent[2] = {0, 0.8f};
    figure->findJoint("left_elbow")->setAngles(bent, 0);
    read[0]->update();
    read[0]->getComputedAngleInfo(angle, axis, first, second);
    EXPECT_NEAR(axis.mag(), 1, 1e-5) << "the angle is computed from the sites";

    std::string missing = sites;
    missing.replace(missing.find("left_upper_arm.distal\na3"), std::string("left_upper_arm.distal").size(),
                    "left_upper_arm.nosite");
    ASSERT_EQ(readTwist("nregions 1\n" + region("left_elbow", "NULL", "NULL", missing, {{0.5f, 1}})), 1);
    EXPECT_EQ(messages.errors(),
              std::vector<std::string>{"TwistLink parser: unable to find plane/proj sites left_upper_arm.distal "
                                       "and/or left_lower_arm.proximal and/or left_upper_arm.nosite and/or "
                                       "left_lower_arm.distal, using joint angle \n"});
    ASSERT_EQ(access.twistLinkCount(), 1);
    read[0]->update();
    read[0]->getComputedAngleInfo(angle, axis, first, second);
    EXPECT_EQ(axis.mag(), 0.0f);
    EXPECT_FLOAT_EQ(angle, 0.0f) << "the elbow's first angle";
}

// A missing joint or site, a short file or a missing file fail the read and leave no links.
TEST_F(TwistFile, FailuresLeaveNoLinks)
{
    const std::string good = region("left_elbow", "NULL", "NULL", kNoOutgoing, {{0.5f, 1}});
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"nregions 2\n" + good + region("left_elbw", "NULL", "NULL", kNoOutgoing, {{0.5f, 1}}),
         "unable to find joint left_elbw and/or fromsite and /or tosite human.left_lower_arm.distal, abandoning "
         "twist link usage\n"},
        {"nregions 2\n" + good, "ends after 1 of 2 regions\n"},
        {"nregions 1\n" + good.substr(0, good.rfind('\n', good.size() - 2) + 1), "ends after 0 of 1 regions\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(readTwist(c.text), 0);
        EXPECT_TRUE(anyContains(messages.errors(), c.message)) << messages.errors().size();
        EXPECT_EQ(read, nullptr);
        EXPECT_EQ(access.twistLinkCount(), 0);
    }
    access.setTwistFile(scratch.path() + "/none.txt");
    messages.clear();
    EXPECT_EQ(access.readTwistFile(figure, &read, meshes.data()), 0);
    EXPECT_TRUE(anyContains(messages.errors(), "ERROR: can't find twist configuration file "));
}

// ---- the vertex weighting ----

// Each row: a link along the left forearm (offsets relative, in file order, bones 3, 4, ...), one
// vertex at fraction x of its length first bound half to the upper arm (1), half to the forearm
// (2), and the two slots it ends with.
TEST_F(TwistFigure, WeightingAlongALink)
{
    tnSmoothSkin::setSkinFrame(tnSmoothSkin::WORLD_FRAME);
    makeSegmentBones();
    struct Case {
        const char* what;
        std::vector<float> offsets;
        int toGap, fromGap;
        bool toSegment;
        double x;
        std::array<int, 2> bones;
        std::array<float, 2> weights;
    } cases[] = {
        {"from region handed over", {0.75f, 0.25f, 0.5f}, 0, 1, true, 0.1, {4, 2}, {0.5f, 0.5f}},
        {"behind the from site", {0.75f, 0.25f, 0.5f}, 0, 1, true, -0.2, {4, 2}, {0.5f, 0.5f}},
        {"from region kept (mode 0)", {0.75f, 0.25f, 0.5f}, 0, 0, true, 0.1, {1, 2}, {0.5f, 0.5f}},
        {"from region kept (mode 2)", {0.75f, 0.25f, 0.5f}, 0, 2, true, 0.1, {1, 2}, {0.5f, 0.5f}},
        {"first pair", {0.75f, 0.25f, 0.5f}, 1, 1, true, 0.375, {4, 5}, {0.5f, 0.5f}},
        {"second pair", {0.75f, 0.25f, 0.5f}, 1, 1, true, 0.6, {5, 3}, {0.6f, 0.4f}},
        {"near the last bone", {0.75f, 0.25f, 0.5f}, 1, 1, true, 0.74, {5, 3}, {0.04f, 0.96f}},
        {"to region handed over", {0.75f, 0.25f, 0.5f}, 1, 0, true, 0.9, {1, 3}, {0.5f, 0.5f}},
        {"to region kept", {0.75f, 0.25f, 0.5f}, 0, 0, true, 0.9, {1, 2}, {0.5f, 0.5f}},
        {"blended gap", {0.75f, 0.25f, 0.5f}, 2, 0, true, 0.9, {3, 2}, {0.4f, 0.6f}},
        {"beyond the to site", {0.75f, 0.25f, 0.5f}, 2, 0, true, 1.2, {3, 2}, {-0.8f, 1.8f}},
        {"blended gap without a to segment", {0.75f, 0.25f, 0.5f}, 2, 0, false, 0.9, {1, 2}, {0.5f, 0.5f}},
        {"last bone at the to site", {0.5f, 1.0f}, 2, 0, true, 1.1, {4, 2}, {0, 1}},
        {"one bone, before it", {0.5f}, 1, 1, true, 0.3, {3, 2}, {0.5f, 0.5f}},
        {"one bone, after it", {0.5f}, 1, 1, true, 0.7, {1, 3}, {0.5f, 0.5f}},
        {"equal offsets passed over", {0.5f, 0.5f, 0.8f}, 1, 1, true, 0.6, {3, 5}, {2.0f / 3, 1.0f / 3}},
    };
    MessageCapture quiet;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tnMeshGeometry* twist = mesh("twist", alongForearm({c.x}));
        bind(twist, {{1, 0.5f}, {2, 0.5f}});
        tnTwistLink* link = forearmLink(c.offsets, c.toGap, c.fromGap, twist, nullptr, nullptr, c.toSegment);
        initialize(link);
        EXPECT_EQ(link->getNBones(), static_cast<int>(c.offsets.size()));
        EXPECT_EQ(bonesOf(twist, 0), (std::vector<int>{c.bones[0], c.bones[1], -1, -1}));
        const std::vector<float> weights = weightsOf(twist, 0);
        EXPECT_NEAR(weights[0], c.weights[0], 1e-4);
        EXPECT_NEAR(weights[1], c.weights[1], 1e-4);
    }
}

// With hand-over at both ends the to and from meshes and their neighbours pass to the end bones,
// the twist mesh only by its regions; a reset gives the segment bones back, and initializing
// again gives the same slots.
TEST_F(TwistFigure, EndMeshesNeighboursAndResetThenInitialize)
{
    tnSmoothSkin::setSkinFrame(tnSmoothSkin::WORLD_FRAME);
    makeSegmentBones();
    for (int toGap : {1, 2}) {
        SCOPED_TRACE(toGap);
        // Twist mesh: from region on the forearm bone (not handed over), internal, to region.
        tnMeshGeometry* twist = mesh("twist", alongForearm({0.1, 0.1, 0.3, 0.6, 0.9}));
        bind(twist, {{1, 0.5f}, {2, 0.5f}});
        twist->getMeshInternals()->setInfluence(0, 0, 2, 0.5f);
        tnMeshGeometry* to = mesh("to", alongForearm({1.5, 1.6}));
        tnMeshGeometry* toNeighbor = mesh("hand", alongForearm({1.8}));
        tnMeshGeometry* from = mesh("from", alongForearm({-0.5, -0.6}));
        bind(to, {{2, 1}});
        bind(toNeighbor, {{2, 0.7f}, {0, 0.3f}});
        bind(from, {{1, 1}});
        to->getMeshInternals()->setNeighbors({twist, toNeighbor});
        from->getMeshInternals()->setNeighbors({twist});
        tnTwistLink* link = forearmLink({0.2f, 0.8f}, toGap, 1, twist, from, to);
        // Ordered bones: offset 0.2 is bone 3 (first), 0.8 bone 4 (last).
        initialize(link);
        EXPECT_EQ(bonesOf(twist, 0), (std::vector<int>{2, 2, -1, -1})) << "the walk skips the twist mesh";
        EXPECT_EQ(bonesOf(twist, 1), (std::vector<int>{3, 2, -1, -1}));
        EXPECT_EQ(bonesOf(to, 0)[0], toGap == 1 ? 4 : 2);
        EXPECT_EQ(bonesOf(toNeighbor, 0), toGap == 1 ? (std::vector<int>{4, 0, -1, -1}) : (std::vector<int>{2, 0, -1, -1}));
        EXPECT_EQ(bonesOf(from, 1)[0], 3);

        std::vector<tnMeshGeometry*> all = {twist, to, toNeighbor, from};
        std::vector<std::vector<int>> bones;
        std::vector<std::vector<float>> weights;
        for (tnMeshGeometry* m : all)
            for (int v = 0; v < m->getNumNodes(); v++) {
                bones.push_back(bonesOf(m, v));
                weights.push_back(weightsOf(m, v));
            }

        link->resetVertexWeights();
        EXPECT_EQ(bonesOf(twist, 1), (std::vector<int>{1, 2, -1, -1}));
        EXPECT_EQ(bonesOf(twist, 2), (std::vector<int>{1, -1, -1, -1})) << "internal: the from site's segment bone";
        EXPECT_EQ(weightsOf(twist, 2), (std::vector<float>{1, 0, 0, 0}));
        EXPECT_EQ(bonesOf(twist, 4), toGap == 1 ? (std::vector<int>{1, 2, -1, -1}) : (std::vector<int>{2, 2, -1, -1}));
        EXPECT_EQ(bonesOf(to, 0)[0], 2);
        EXPECT_EQ(bonesOf(toNeighbor, 0)[0], 2);
        EXPECT_EQ(bonesOf(from, 0)[0], 1);

        initialize(link);
        EXPECT_EQ(link->getNBones(), 2);
        size_t k = 0;
        for (tnMeshGeometry* m : all)
            for (int v = 0; v < m->getNumNodes(); v++, k++) {
                EXPECT_EQ(bonesOf(m, v), bones[k]) << m->getName() << " vertex " << v;
                for (int s = 0; s < 4; s++)
                    EXPECT_NEAR(weightsOf(m, v)[static_cast<size_t>(s)], weights[k][static_cast<size_t>(s)], 1e-6);
            }
    }
}

// A link without a twist mesh is initialized and weights nothing; getBone outside its bones is
// reported.
TEST_F(TwistFigure, LinkWithoutTwistMeshAndBoneLookups)
{
    makeSegmentBones();
    tnMeshGeometry* to = mesh("to", alongForearm({1.5}));
    bind(to, {{2, 1}});
    MessageCapture messages;
    tnTwistLink* link = forearmLink({0.2f, 0.8f}, 1, 1, nullptr, nullptr, to);
    EXPECT_EQ(messages.errors(), std::vector<std::string>{"ERROR: for twist joint left_elbow: no FROM mesh defined\n"});
    EXPECT_EQ(link->getNBones(), 0);
    initialize(link);
    link->resetVertexWeights();
    EXPECT_EQ(bonesOf(to, 0)[0], 2);
    EXPECT_GT(link->getLinkLength(), 20.0f);
    ASSERT_EQ(link->getNBones(), 2);
    EXPECT_FLOAT_EQ(link->getBone(0)->getRelativeOffset(), 0.2f);
    EXPECT_FLOAT_EQ(link->getBone(1)->getRelativeOffset(), 0.8f);
    messages.clear();
    EXPECT_EQ(link->getBone(2), nullptr);
    EXPECT_EQ(link->getBone(-1), nullptr);
    EXPECT_EQ(messages.errors(), (std::vector<std::string>{"ERROR: unable to find bone with ID 2; max index is 1\n",
                                                           "ERROR: unable to find bone with ID -1; max index is 1\n"}));
}

// ---- twist bone frames and the computed angle ----

// Twist bones against their frames recomputed in double precision over random joint angles: the
// from site's frame turned about the link axis by the scaled twist since the rest angle (the other
// way for a joint whose twist axis is negative), standing at its offset along the axis.
TEST_F(TwistFigure, BoneFramesAgainstARecomputation)
{
    struct Case {
        const char* joint;
        const char* from;
        const char* to;
        int axis;
        double sign;
    } cases[] = {
        {"left_elbow", "left_upper_arm.distal", "left_lower_arm.distal", 2, 1},
        {"waist", "lower_torso.waist", "upper_torso.top", 1, -1},
    };
    std::mt19937 random(20261216);
    std::uniform_real_distribution<float> angle(-0.7f, 0.7f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.joint);
        tnJoint* joint = figure->findJoint(c.joint);
        float offsets[3] = {0, 0.5f, 1}, scales[3] = {1, 0.5f, -0.25f};
        auto* link = new tnTwistLink(joint, 0, site(c.from), site(c.to), c.axis, nullptr, nullptr, nullptr, 0, nullptr,
                                     0, nullptr, 0, 0, nullptr, -1, nullptr, -1, nullptr, -1, nullptr, -1, 3, offsets,
                                     scales);
        links.push_back(link);
        float rest[6] = {};
        joint->getAngles(rest, 0);
        link->initialize(nullptr, 0);
        EXPECT_EQ(link->getSign(), c.sign);
        const double length = std::sqrt(dot(add(vec(global(c.to).getTranslation()), vec(global(c.from).getTranslation()), -1),
                                            add(vec(global(c.to).getTranslation()), vec(global(c.from).getTranslation()), -1)));
        EXPECT_NEAR(link->getLinkLength(), length, 1e-4);
        // A bone answers 0 once after its joint moved, then whether the figure is computed.
        tnTwistBone* bone = link->getBone(1);
        bone->upToDate();
        gMatrix settled;
        site(c.from)->getGlobal(settled);
        EXPECT_EQ(bone->upToDate(), 1);
        float moved[6] = {0.1f};
        joint->setAngles(moved, 0);
        EXPECT_EQ(bone->upToDate(), 0);
        for (int round = 0; round < 6; round++) {
            float now[6] = {};
            for (int d = 0; d < joint->getNDOFs(); d++)
                now[d] = angle(random);
            joint->setAngles(now, 0);
            joint->getAngles(now, 0);
            const gMatrix from = global(c.from);
            const Vec axis = row(from, c.axis);
            for (int b = 0; b < 3; b++) {
                const double theta = (now[0] - rest[0]) * c.sign * scales[b];
                Rot expected;
                for (int i = 0; i < 3; i++)
                    expected[static_cast<size_t>(i)] = turn(row(from, i), axis, theta);
                const Vec t = add(vec(from.getTranslation()), axis, offsets[b] * length);
                gMatrix m;
                link->getBone(b)->getGlobal(m);
                expectFrame(m, expected, t, 1e-5, "bone " + std::to_string(b));
            }
        }
    }
}

// In outgoing-bone mode a bone interpolates from the joint's from-site frame swung onto the
// to-site's z axis (scale 0) to the to-site's frame (scale 1), standing along the to-site's axis.
TEST_F(TwistFigure, OutgoingBoneFramesAndManualComputation)
{
    tnJoint* elbow = figure->findJoint("left_elbow");
    float offsets[3] = {0, 0.5f, 1}, scales[3] = {0, 0.5f, 1};
    auto* link = new tnTwistLink(elbow, 0, site("left_upper_arm.distal"), site("left_lower_arm.distal"), 2, nullptr,
                                 nullptr, nullptr, 0, nullptr, 0, nullptr, 1, 0, nullptr, -1, nullptr, -1, nullptr, -1,
                                 nullptr, -1, 3, offsets, scales);
    links.push_back(link);
    link->initialize(nullptr, 0);
    const double length = link->getLinkLength();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> angle(-1, 1);
    for (int round = 0; round < 5; round++) {
        float now[2] = {angle(random), 1.2f * (angle(random) + 1)};
        elbow->setAngles(now, 0);
        gMatrix a, b;
        elbow->getFromSite()->getGlobal(a);
        elbow->getToSite()->getGlobal(b);
        const Vec zA = row(a, 2), zB = row(b, 2);
        const Vec n = unitOf(cross(zA, zB));
        Rot swung;
        for (int i = 0; i < 3; i++)
            swung[static_cast<size_t>(i)] = turn(row(a, i), n, std::acos(std::max(-1.0, std::min(1.0, dot(zA, zB)))));
        gMatrix m[3];
        for (int k = 0; k < 3; k++) {
            link->getBone(k)->getGlobal(m[k]);
            const Vec t = add(vec(b.getTranslation()), row(b, 2), offsets[k] * length);
            for (int j = 0; j < 3; j++)
                EXPECT_NEAR(m[k].m[3][j], t[static_cast<size_t>(j)], 1e-3);
        }
        expectFrame(m[0], swung, vec(m[0].getTranslation()), 1e-4, "scale 0");
        expectFrame(m[2], rotOf(b), vec(m[2].getTranslation()), 1e-4, "scale 1");
        const double whole = angleBetween(swung, rotOf(b));
        EXPECT_NEAR(angleBetween(swung, rotOf(m[1])), whole / 2, 1e-3);
        EXPECT_NEAR(angleBetween(rotOf(m[1]), rotOf(b)), whole / 2, 1e-3);
    }

    // Manual computation: the bones take the frame set from outside, the angle stands still.
    float before = 0, after = 0;
    gVector v, w, u;
    link->update();
    link->getComputedAngleInfo(before, v, w, u);
    link->setManualComputation(1);
    gMatrix placed;
    placed.setRotation(gVector(0.3f, 0.2f, 0.1f));
    placed.setTranslation(gVector(1, 2, 3));
    link->getBone(1)->setGlobalLocation(placed);
    gMatrix m;
    link->getBone(1)->getGlobal(m);
    EXPECT_TRUE(m == placed);
    float bent[2] = {0.4f, 0.3f};
    elbow->setAngles(bent, 0);
    link->update();
    link->getComputedAngleInfo(after, v, w, u);
    EXPECT_EQ(after, before);
    link->setManualComputation(0);
    link->update();
    link->getComputedAngleInfo(after, v, w, u);
    EXPECT_FLOAT_EQ(after, 0.4f);
}

// The computed angle against a recomputation: the signed angle about the limb axis (a2 without its
// part along a1) between the two references (the arm segments' y axes) projected across it.
// Parallel limb axes give pi/2.
TEST_F(TwistFigure, ComputedAngleAgainstARecomputation)
{
    tnTwistLink* link = forearmLink({0.5f}, 0, 0, nullptr, nullptr, nullptr, false, 1, 1);
    tnJoint* elbow = figure->findJoint("left_elbow");
    tnJoint* shoulder = figure->findJoint("left_shoulder");
    std::mt19937 random(11);
    std::uniform_real_distribution<float> angle(-1.2f, 1.2f);
    for (int round = 0; round < 12; round++) {
        float e[2] = {angle(random), 0.2f + std::fabs(angle(random))};
        float s[3] = {angle(random), angle(random), angle(random)};
        elbow->setAngles(e, 0);
        shoulder->setAngles(s, 0);
        link->update();
        float measured = 0;
        gVector v, w, u;
        link->getComputedAngleInfo(measured, v, w, u);
        const Vec a1 = row(global("left_upper_arm.distal"), 2), a2 = row(global("left_lower_arm.proximal"), 2);
        const Vec axis = unitOf(add(a2, a1, -dot(a1, a2) / dot(a1, a1)));
        auto across = [&](const Vec& r) { return unitOf(add(r, axis, -dot(axis, r))); };
        const Vec first = across(row(global("left_upper_arm.distal"), 1));
        const Vec second = across(row(global("left_lower_arm.distal"), 1));
        const double expected = std::atan2(dot(cross(first, second), axis), dot(first, second));
        EXPECT_NEAR(measured, expected, 2e-3) << "round " << round;
        for (int j = 0; j < 3; j++) {
            EXPECT_NEAR(v[j], axis[static_cast<size_t>(j)], 1e-4);
            EXPECT_NEAR(w[j], first[static_cast<size_t>(j)], 1e-4);
            EXPECT_NEAR(u[j], second[static_cast<size_t>(j)], 1e-4);
        }
    }
    float straight[2] = {0.3f, 0};
    elbow->setAngles(straight, 0);
    link->update();
    float measured = 0;
    gVector v, w, u;
    link->getComputedAngleInfo(measured, v, w, u);
    EXPECT_EQ(v.mag(), 0.0f);
    EXPECT_FLOAT_EQ(measured, 1.5707963f);
}

// ---- neighbour lines ----

TEST_F(TwistFigure, NeighbourLines)
{
    for (const char* name : {"arms", "armsLeft", "torso", "legs"})
        mesh(name, {{0, 0, 0}});
    struct Case {
        const char* line;
        const char* main;
        std::vector<const char*> neighbors;
        std::vector<std::string> errors;
    } cases[] = {
        {"arms torso, legs\n", "arms", {"torso", "legs"}, {}},
        {"armsLeft\t ,torso,,legs  arms\n", "armsLeft", {"torso", "legs", "arms"}, {}},
        {"tor ar\n", "torso", {"arms"}, {}},
        {"legs torso,hands arms\n", "legs", {"torso", "arms"}, {"ERROR: could not find neighbor hands"}},
        {"hands torso legs\n", nullptr, {}, {"could not find main mesh hands\n"}},
    };
    MessageCapture messages;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        messages.clear();
        tnMeshGeometry* mainMesh = nullptr;
        std::list<tnMeshGeometry*> neighbors;
        tnParseMeshTest::parseNeighborLine(c.line, mainMesh, neighbors, meshes.data(), static_cast<int>(meshes.size()));
        EXPECT_EQ(mainMesh ? std::string(mainMesh->getName()) : "<none>", c.main ? c.main : "<none>");
        std::vector<std::string> names;
        for (tnMeshGeometry* n : neighbors)
            names.push_back(n->getName());
        EXPECT_EQ(names, std::vector<std::string>(c.neighbors.begin(), c.neighbors.end()));
        EXPECT_EQ(messages.errors(), c.errors);
    }

    // A file: comments and empty lines skipped, a later line replaces a mesh's neighbours.
    tnParseMeshTest access;
    access.setCounts(0, 4, 0);
    access.setNeighborFile(scratch.write("neighbors.txt", "# seams\n\narms torso\nlegs torso\r\narms legs, torso\n"));
    EXPECT_EQ(access.readMeshNeighbors(meshes.data()), 1);
    tnMeshInternals* arms = meshes[0]->getMeshInternals();
    ASSERT_EQ(arms->getNNeighbors(), 2);
    EXPECT_EQ(arms->getNeighbor(0), meshes[3]);
    EXPECT_EQ(arms->getNeighbor(1), meshes[2]);
    EXPECT_EQ(meshes[3]->getMeshInternals()->getNNeighbors(), 1);
    EXPECT_EQ(meshes[2]->getMeshInternals()->getNNeighbors(), 0);
    messages.clear();
    access.setNeighborFile(scratch.path() + "/none.txt");
    EXPECT_EQ(access.readMeshNeighbors(meshes.data()), 0);
    EXPECT_TRUE(anyContains(messages.errors(), "ERROR: can't find mesh neighbor configuration file "));
}

// ---- the skin with a twist link ----

namespace {

class TwistSkin : public TwistFigure {
protected:
    tnSmoothSkinImpl* makeSkin(const std::string& config = kTwistData + "/twist_rig.cfg")
    {
        figure->setMesh(config.c_str());
        int ok = 0;
        human = tnHuman::initHuman(figure, &ok);
        return human ? dynamic_cast<tnSmoothSkinImpl*>(human->getSmoothSkin()) : nullptr;
    }
    // The twist rig's configuration with one line replaced.
    std::string configWith(const std::string& line, const std::string& replacement)
    {
        std::ifstream in(kTwistData + "/twist_rig.cfg");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        text.replace(text.find(line), line.size(), replacement);
        return scratch.write("twist_rig.cfg", text);
    }

    tnHuman* human = nullptr;
};

}  // namespace

// The twist rig's link: its bones fill the slots after the segment bones, hang on the joint's side
// of the figure and leave it with the skin.
TEST_F(TwistSkin, TwistBonesJoinTheSkinAndLeaveWithIt)
{
    MessageCapture messages;
    testing::internal::CaptureStdout();
    tnSmoothSkinImpl* skin = makeSkin();
    testing::internal::GetCapturedStdout();
    ASSERT_NE(skin, nullptr);
    EXPECT_TRUE(messages.errors().empty()) << messages.errors().front();
    EXPECT_EQ(skin->getNumBones(), 13);
    EXPECT_EQ(skin->getNumTwistBones(), 3);
    tnTwistLink* link = skin->getTwistLink(figure->findJoint("left_elbow"));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(skin->getTwistLink(figure->findJoint("right_elbow")), nullptr);
    EXPECT_STREQ(link->getTwistMesh()->getName(), "forearm");
    // Filled before the link knew its length: the file's bones in reverse.
    for (int b = 10; b < 13; b++) {
        auto* bone = dynamic_cast<tnTwistBone*>(skin->getBone(b));
        ASSERT_NE(bone, nullptr);
        EXPECT_EQ(bone, link->getBone(12 - b));
        EXPECT_EQ(skin->twistBone2tarnSegID(b), 6) << "the upper arm's bone";
    }
    EXPECT_EQ(skin->twistBone2tarnSegID(9), -1);
    EXPECT_EQ(skin->twistBone2tarnSegID(13), -1);
    // The forearm's inner rings follow the twist bones; its neighbours came from the file.
    tnMeshGeometry* forearm = skin->getMeshGeometry(const_cast<char*>("forearm"));
    EXPECT_EQ(bonesOf(forearm, 24), (std::vector<int>{12, 11, -1, -1}));
    ASSERT_EQ(forearm->getMeshInternals()->getNNeighbors(), 1);
    EXPECT_STREQ(forearm->getMeshInternals()->getNeighbor(0)->getName(), "arms");
    EXPECT_EQ(skin->getMeshGeometry(const_cast<char*>("arms"))->getMeshInternals()->getNNeighbors(), 2);

    auto* fromSite = static_cast<tnSiteImp*>(site("left_upper_arm.distal"));
    auto* upperArm = static_cast<tnSegmentImp*>(segment("left_upper_arm"));
    auto holds = [&](const std::vector<tnBone*>& list) {
        return std::count(list.begin(), list.end(), skin->getBone(10)) == 1;
    };
    EXPECT_TRUE(holds(fromSite->getBones()));
    EXPECT_TRUE(holds(upperArm->getBones()));
    EXPECT_EQ(skin->getBone(10)->getNMeshes(), 3) << "twist, from and to mesh";

    tnSmoothSkinTest::give(human, nullptr);
    delete skin;
    EXPECT_TRUE(fromSite->getBones().empty());
    EXPECT_TRUE(upperArm->getBones().empty());
    // Moving the joint after the skin went touches no twist bone.
    float bent[2] = {0.3f, 0.5f};
    figure->findJoint("left_elbow")->setAngles(bent, 0);
}

// Twist-file failures fail the rig; a file with fewer twist bones than configured fits the array.
TEST_F(TwistSkin, RigFailuresAndTwistBoneCounts)
{
    const std::string broken = scratch.write(
        "twist_broken.txt", "nregions 1\n" + region("left_elbw", "NULL", "NULL", kNoOutgoing, {{0.5f, 1}}));
    MessageCapture messages;
    EXPECT_EQ(makeSkin(configWith("twist=twist_arm.txt", "twist=" + broken)), nullptr);
    EXPECT_TRUE(anyContains(messages.errors(), "error: twist file parse failed."));
    EXPECT_TRUE(anyContains(messages.errors(), "error: unable to create smoothskin figure.\n"));

    testing::internal::CaptureStdout();
    tnSmoothSkinImpl* skin = makeSkin(configWith("ntwistbones=3", "ntwistbones=6"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "error expected twist bones: 6; actual: 3\n");
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->getNumBones(), 13);
    EXPECT_EQ(skin->getNumTwistBones(), 3);
    EXPECT_NE(dynamic_cast<tnTwistBone*>(skin->getBone(12)), nullptr);
}

// A twist bone's place along its link and its share of the twist are fractions: one whose blend
// cannot stay finite is refused, as an influence weight is, and the bone left out; the rest of the
// file is read. Within the bound the bone is kept. Either way the bent arm's skin stays finite.
TEST_F(TwistSkin, ATwistBoneWhoseFractionsCannotStayFiniteIsLeftOut)
{
    std::ifstream in(kTwistData + "/twist_arm.txt");
    const std::string twist((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string middle = "\n0.5 0.5\n";
    ASSERT_NE(twist.find(middle), std::string::npos);
    const struct {
        const char *offset, *scale;
        bool refused;
    } cases[] = {{"1e+38", "0.5", true}, {"-1e+38", "0.5", true}, {"-inf", "0.5", true}, {"nan", "0.5", true},
                 {"0.5", "nan", true},   {"0.5", "3e+38", true},  {"0.5", "-1e+07", true}, {"0.5", "0.25", false},
                 {"1e6", "0.5", false},  {"0.5", "-1e6", false}};  // refused ones written as reported
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.offset) + " " + c.scale);
        std::string text = twist;
        text.replace(text.find(middle), middle.size(), std::string("\n") + c.offset + " " + c.scale + "\n");
        const std::string config = configWith("twist=twist_arm.txt", "twist=" + scratch.write("twist_odd.txt", text));
        MessageCapture messages;
        testing::internal::CaptureStdout();
        tnSmoothSkinImpl* skin = makeSkin(config);
        const std::string printed = testing::internal::GetCapturedStdout();
        ASSERT_NE(skin, nullptr);
        tnTwistLink* link = skin->getTwistLink(figure->findJoint("left_elbow"));
        ASSERT_NE(link, nullptr);
        if (c.refused) {
            ASSERT_EQ(messages.errors().size(), 1u);
            EXPECT_EQ(messages.errors()[0], std::string("error: twist bone 1 of joint left_elbow out of range: ") +
                                                "offset " + c.offset + ", scale " + c.scale + "\n");
            EXPECT_EQ(printed, "error expected twist bones: 3; actual: 2\n");
            EXPECT_EQ(link->getNBones(), 2);
        } else {
            EXPECT_TRUE(messages.errors().empty()) << messages.errors().front();
            ASSERT_EQ(link->getNBones(), 3);
            std::vector<std::pair<float, float>> bones;
            for (int b = 0; b < 3; b++)
                bones.emplace_back(link->getBone(b)->getRelativeOffset(), link->getBone(b)->getScale());
            const std::pair<float, float> read(std::strtof(c.offset, nullptr), std::strtof(c.scale, nullptr));
            EXPECT_EQ(std::count(bones.begin(), bones.end(), read), 1);
        }
        float bent[2] = {0.6f, 0.4f};
        figure->findJoint("left_elbow")->setAngles(bent, 0);
        skin->update();
        for (int i = 0; i < skin->getNumMeshes(); i++) {
            tnMeshGeometry* mesh = skin->getMeshGeometry(i);
            for (int v = 0; v < mesh->getNumNodes(); v++)
                for (int k = 0; k < 3; k++) {
                    ASSERT_TRUE(std::isfinite(mesh->getVertices()[3 * v + k])) << mesh->getName() << " vertex " << v;
                    ASSERT_TRUE(std::isfinite(mesh->getNormals()[3 * v + k])) << mesh->getName() << " normal " << v;
                }
        }
        float straight[2] = {0, 0};
        figure->findJoint("left_elbow")->setAngles(straight, 0);
        tnSmoothSkinTest::give(human, nullptr);
        delete skin;
    }
}

// ---- deformation with a twist link ----

namespace {

class TwistSkinFrames : public TwistSkin, public ::testing::WithParamInterface<int> {
protected:
    // A bone's frame as the skin holds it, in double precision: rows 0..2 and the origin.
    std::array<Vec, 4> frameOf(tnBone* bone, const gMatrix& location)
    {
        gMatrix g;
        bone->getGlobal(g);
        if (tnSmoothSkin::getSkinFrame() == tnSmoothSkin::FIGURE_FRAME) {
            // g x location^-1 for a rigid location: rows turned back, origin moved back.
            const Rot l = rotOf(location);
            const Vec origin = vec(location.getTranslation());
            auto back = [&](const Vec& v) { return Vec{dot(v, l[0]), dot(v, l[1]), dot(v, l[2])}; };
            return {back(row(g, 0)), back(row(g, 1)), back(row(g, 2)), back(add(row(g, 3), origin, -1))};
        }
        return {row(g, 0), row(g, 1), row(g, 2), row(g, 3)};
    }
    std::vector<std::array<Vec, 4>> frames(tnSmoothSkinImpl* skin)
    {
        gMatrix location;
        figure->getLocation(location);
        std::vector<std::array<Vec, 4>> out;
        for (int b = 0; b < skin->getNumBones(); b++)
            out.push_back(frameOf(skin->getBone(b), location));
        return out;
    }
};

}  // namespace

// Random poses and placements: every vertex is the weighted sum over its slots of its offset from
// the frame the slot was bound with (the bone's frame in the rig posture at the rig root, twist
// bones placed by their link) carried by the bone's frame now, in double precision. A rest-shape
// edit in between resets and re-initializes the link and changes nothing.
TEST_P(TwistSkinFrames, DeformationMatchesThePerSlotFormula)
{
    tnSmoothSkin::setSkinFrame(static_cast<tnSmoothSkin::tnSkinFrame>(GetParam()));
    testing::internal::CaptureStdout();
    tnSmoothSkinImpl* skin = makeSkin();
    testing::internal::GetCapturedStdout();
    ASSERT_NE(skin, nullptr);
    const int nBones = skin->getNumBones();
    skin->initializeToMeshState(0);
    const std::vector<std::array<Vec, 4>> bound = frames(skin);

    struct Slots {
        std::vector<int> bones;
        std::vector<float> weights;
        Vec rest;
    };
    auto slotsOf = [&](tnMeshGeometry* mesh, int v) {
        const tnMeshInternals::BlendRecord& r = mesh->getMeshInternals()->getBlendRecords()[v];
        return Slots{bonesOf(mesh, v), weightsOf(mesh, v), {r.rest[0], r.rest[1], r.rest[2]}};
    };
    std::vector<std::vector<Slots>> slots;
    for (int m = 0; m < skin->getNumMeshes(); m++) {
        tnMeshGeometry* mesh = skin->getMeshGeometry(m);
        slots.emplace_back();
        for (int v = 0; v < mesh->getNumNodes(); v++)
            slots.back().push_back(slotsOf(mesh, v));
    }
    // The offsets of each slot from its bound frame, the frame's rotation being rigid.
    auto offsetOf = [&](const Vec& rest, int b) {
        const std::array<Vec, 4>& f = bound[static_cast<size_t>(b)];
        const Vec d = add(rest, f[3], -1);
        return Vec{dot(d, f[0]), dot(d, f[1]), dot(d, f[2])};
    };

    std::vector<tnJoint*> joints;
    for (const char* name : {"left_elbow", "left_shoulder", "left_wrist", "right_elbow", "waist", "left_hip"})
        if (tnJoint* joint = figure->findJoint(name))
            joints.push_back(joint);
    std::mt19937 random(20261217);
    std::uniform_real_distribution<float> unit(-1, 1);
    for (int round = 0; round < 16; round++) {
        SCOPED_TRACE(round);
        if (round == 8) {
            // An edit that changes nothing: the link gives its vertices back and takes them again.
            skin->notifyEditsOn();
            skin->notifyEditsComplete();
            for (int m = 0; m < skin->getNumMeshes(); m++)
                for (int v = 0; v < skin->getMeshGeometry(m)->getNumNodes(); v++) {
                    const Slots now = slotsOf(skin->getMeshGeometry(m), v);
                    EXPECT_EQ(now.bones, slots[static_cast<size_t>(m)][static_cast<size_t>(v)].bones)
                        << skin->getMeshGeometry(m)->getName() << " vertex " << v;
                    for (int k = 0; k < 4; k++)
                        EXPECT_NEAR(now.weights[static_cast<size_t>(k)],
                                    slots[static_cast<size_t>(m)][static_cast<size_t>(v)].weights[static_cast<size_t>(k)], 1e-5)
                            << skin->getMeshGeometry(m)->getName() << " vertex " << v;
                }
        }
        for (int j = 0; j < 3; j++) {
            tnJoint* joint = joints[random() % joints.size()];
            float angles[6] = {};
            for (int d = 0; d < joint->getNDOFs() && d < 6; d++)
                angles[d] = 0.8f * unit(random);
            joint->setAngles(angles, 0);
        }
        if (round % 3 == 2) {
            gMatrix location;
            location.setRotation(gVector(0.3f * unit(random), 0.3f * unit(random), 0.3f * unit(random)));
            location.setTranslation(gVector(40 * unit(random), 5 * unit(random), 40 * unit(random)));
            human->setLocation(location);
        }
        skin->update();
        const std::vector<std::array<Vec, 4>> now = frames(skin);
        for (int m = 0; m < skin->getNumMeshes(); m++) {
            tnMeshGeometry* mesh = skin->getMeshGeometry(m);
            if (mesh->getRigidSegment())
                continue;
            const float* vertices = mesh->getVertices();
            for (int v = 0; v < mesh->getNumNodes(); v++) {
                const Slots& s = slots[static_cast<size_t>(m)][static_cast<size_t>(v)];
                Vec expected{0, 0, 0};
                for (int k = 0; k < 4; k++) {
                    const int b = s.bones[static_cast<size_t>(k)];
                    if (b < 0 || b >= nBones)
                        continue;
                    const Vec o = offsetOf(s.rest, b);
                    const std::array<Vec, 4>& g = now[static_cast<size_t>(b)];
                    const Vec moved = add(add(add(g[3], g[0], o[0]), g[1], o[1]), g[2], o[2]);
                    expected = add(expected, moved, s.weights[static_cast<size_t>(k)]);
                }
                for (int j = 0; j < 3; j++)
                    EXPECT_NEAR(vertices[3 * v + j], expected[static_cast<size_t>(j)], 2e-3)
                        << mesh->getName() << " vertex " << v;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SkinFrames, TwistSkinFrames, ::testing::Values(1, 0));
