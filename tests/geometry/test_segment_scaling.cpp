// Non-uniform segment scaling: the taper of nodes and sites, undoing it for the writer (set beside
// the walk per record and site it replaced), and the scale lines the writer prints.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "NonUniformScale.h"
#include "gList.h"
#include "support/MathAssertions.h"
#include "support/MessageCapture.h"
#include "support/RefusalRows.h"
#include "support/ScratchDir.h"
#include "support/SceneBuilders.h"
#include "support/StartUp.h"
#include "support/SurfacedSegments.h"
#include "tnBlockWriters.h"
#include "tnFigureFunctions.h"
#include "tnJointFunctions.h"
#include "tnKeywords.h"
#include "tnFinite.h"
#include "tnScene.h"
#include "support/ValueTrees.h"

namespace {

using Vec = std::array<float, 3>;

// Attaching a record and scaling the surface are separate steps here: the attach helpers only add
// to the segment's attachment list, and a test that wants nodes and sites to move must also call
// the matching scaling function with the same ends, scales and axis.
class SegmentScaling : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        figure = new tnFigureImp("fig");
        // Along x, nodes 0 and 1 lie at 0 and 10, where sites a and b also lie, so either pair of
        // ends gives the same taper. Node 2 sits halfway at 5, and node 3 at 20 lies beyond the
        // second end, which shows that the line of factors is extended and not clamped. Site p
        // shares node 2's position, so both must come out alike.
        arm = surfacedSegment(figure, "arm",
                              buildPsurf({{0, 0, 0}, {10, 1, 1}, {5, 1, 1}, {20, 1, 1}},
                                         {{0, 1, 2}, {0, 2, 3}}));
        base = site("base", arm);
        figure->setRootSite(base);
        figure->setBeingRead(0);
        a = site("a", arm);
        b = site("b", arm, translation(10, 0, 0));
        p = site("p", arm, translation(5, 1, 1));
    }
    void TearDown() override { tnFigure::destroy(figure); }

    tnPsurf* surface() { return arm->getPsurf(); }
    Vec node(int n) { return {surface()->nodes[n][0], surface()->nodes[n][1], surface()->nodes[n][2]}; }
    // The site's location in its segment, read from the translation row of the matrix. It is a
    // copy taken at the time of the call, so it does not follow later scalings.
    static Vec at(tnSite* s)
    {
        gMatrix m;
        GetSiteLocation(s, &m);
        return {m.m[3][0], m.m[3][1], m.m[3][2]};
    }
    // A record between two sites, attached as the "site_scale" field attaches it.
    NonUniformScale* attachSites(tnSite* s1, tnSite* s2, int axis, Vec k1, Vec k2)
    {
        auto* record = new NonUniformScale(arm, s1, s2, axis, k1.data(), k2.data());
        record->attach(arm->getAttachmentList());
        return record;
    }
    // Node numbers count from 0 here, while the written form counts from 1.
    NonUniformScale* attachNodes(int n1, int n2, int axis, Vec k1, Vec k2)
    {
        auto* record = new NonUniformScale(arm, n1, n2, axis, k1.data(), k2.data());
        record->attach(arm->getAttachmentList());
        return record;
    }

    tnFigureImp* figure = nullptr;
    tnSegmentImp* arm = nullptr;
    tnSiteImp* base = nullptr;
    tnSiteImp* a = nullptr;
    tnSiteImp* b = nullptr;
    tnSiteImp* p = nullptr;
};

// A braced value passed as expected needs parentheses around it, as in (Vec{5, 1, 1}), or the
// preprocessor would split it at its commas.
#define EXPECT_VEC_NEAR(actual, expected) \
    EXPECT_TRUE(componentsNear((actual).data(), Vec(expected).data(), 3, 1e-4f))

}  // namespace

TEST_F(SegmentScaling, TaperAlongXScalesAcrossByTheLineAndAlongByTheFirstScale)
{
    struct Case {
        Vec s1, s2;
        Vec n1, n2, n3, site;  // nodes (10,1,1), (5,1,1), (20,1,1) and site p (5,1,1)
    };
    // In the first case the y and z factors grow from 1 at x = 0 to 2 at x = 10, so the factor is
    // 1 + x / 10: 1.5 at x = 5 and 3 at x = 20. The x factor is s1's 1 throughout.
    const Case cases[] = {
        {{1, 1, 1}, {1, 2, 2}, {10, 2, 2}, {5, 1.5f, 1.5f}, {20, 3, 3}, {5, 1.5f, 1.5f}},
        // s2's axis component plays no part: every x is doubled.
        {{2, 1, 1}, {5, 1, 1}, {20, 1, 1}, {10, 1, 1}, {40, 1, 1}, {10, 1, 1}},
    };
    for (const Case& c : cases) {
        // Scaling rewrites nodes and sites in place, so each case needs newly built geometry to
        // start from.
        SetUp();
        Vec p1{0, 0, 0}, p2{10, 0, 0}, s1 = c.s1, s2 = c.s2;
        ASSERT_EQ(TwoEndsScaledSegment(arm, p1.data(), s1.data(), p2.data(), s2.data(), 0, 0), 1);
        EXPECT_VEC_NEAR(node(1), c.n1);
        EXPECT_VEC_NEAR(node(2), c.n2);
        EXPECT_VEC_NEAR(node(3), c.n3);
        EXPECT_VEC_NEAR(at(p), c.site);
        // Derived fields follow the moved nodes.
        EXPECT_NEAR(surface()->localmax[0], c.n3[0], 1e-4f);
        TearDown();
    }
    // The loop ends with its figure destroyed, and the fixture's own TearDown runs after the test
    // body, so it must be given a figure again.
    SetUp();
}

TEST_F(SegmentScaling, EndsAtTheSamePositionAlongTheAxisScaleNothing)
{
    MessageCapture messages;
    // Both ends have x = 3. The span along the axis is 0 and no slope can be formed, although the
    // ends differ in y and z.
    Vec p1{3, 0, 0}, p2{3, 5, 5}, s1{1, 1, 1}, s2{2, 2, 2};
    EXPECT_EQ(TwoEndsScaledSegment(arm, p1.data(), s1.data(), p2.data(), s2.data(), 0, 0), 0);
    EXPECT_EQ(messages.errors(), (std::vector<std::string>{"same position in scaling axis"}));
    EXPECT_VEC_NEAR(node(3), (Vec{20, 1, 1}));

    // Recorded all the same, such a record undoes nothing.
    attachSites(a, base, 0, s1, s2);
    gMatrix unscaled;
    GetUnscaledSiteLocation(p, &unscaled);
    EXPECT_VEC_NEAR((Vec{unscaled.m[3][0], unscaled.m[3][1], unscaled.m[3][2]}), (Vec{5, 1, 1}));
}

// The surface has nodes 0 to 3, so 4 is the first number past the end and -1 the first before the
// start. Each refused call reports one error and moves nothing.
TEST_F(SegmentScaling, NodeEndsAreCheckedAndNeedAFigure)
{
    MessageCapture messages;
    Vec s1{1, 1, 1}, s2{1, 2, 2};
    EXPECT_EQ(TwoNodesScaledSegment(arm, 0, s1.data(), 4, s2.data(), 0, 0), 0);
    EXPECT_EQ(TwoNodesScaledSegment(arm, -1, s1.data(), 1, s2.data(), 0, 0), 0);
    EXPECT_EQ(messages.errors().size(), 2u);
    EXPECT_VEC_NEAR(node(3), (Vec{20, 1, 1}));

    ASSERT_EQ(TwoNodesScaledSegment(arm, 0, s1.data(), 1, s2.data(), 0, 0), 1);
    EXPECT_VEC_NEAR(node(2), (Vec{5, 1.5f, 1.5f}));

    messages.clear();
    // A segment made with a null figure is refused. It belongs to no figure that TearDown
    // destroys, so the test deletes it itself.
    auto* loose = new tnSegmentImp("loose", nullptr);
    EXPECT_EQ(TwoNodesScaledSegment(loose, 0, s1.data(), 1, s2.data(), 0, 0), 0);
    // The spelling is compared as the code reports it, so it must change here and there together.
    EXPECT_EQ(messages.errors(), (std::vector<std::string>{"Virtural segment"}));
    delete loose;
}

TEST_F(SegmentScaling, GlobalModeScalesAlongTheWorldAxes)
{
    // The segment turned 90 degrees about z: its y axis lies along global -x.
    figure->setLocation(transform(0, 0, PI / 2, 0, 0, 0));
    gMatrix g;
    GetSegmentGlobal(arm, &g);
    // Row 1 of the matrix is the image of the local y axis, which confirms the direction of the
    // turn before the expected numbers rely on it.
    ASSERT_TRUE(componentsNear(g.m[1], Vec{-1, 0, 0}.data(), 3, 1e-5f));
    gVector moved(0, -4, 2);  // global (4, 0, 2)
    surface()->nodes[2][0] = moved[0];
    surface()->nodes[2][1] = moved[1];
    surface()->nodes[2][2] = moved[2];

    // Ends and scales are given in global terms in this mode. Global (4, 0, 2) becomes (8, 0,
    // 3.6), which is (0, -8, 3.6) back in the segment's own axes.
    Vec p1{0, 0, 0}, p2{10, 0, 0}, s1{2, 1, 1}, s2{2, 3, 3};
    ASSERT_EQ(TwoEndsScaledSegment(arm, p1.data(), s1.data(), p2.data(), s2.data(), 0, 1), 1);
    // Along global x (local -y) by s1's x; across by the factor of global x = 4: 1 + 0.2 * 4.
    EXPECT_VEC_NEAR(node(2), (Vec{0, -8, 3.6f}));
}

TEST_F(SegmentScaling, UnscaledSiteLocationsUndoEveryRecordedScaling)
{
    // Random sites and nodes, then three scalings between sites and nodes along random axes; the
    // sites' unscaled locations must be where they were before any of them.
    std::mt19937 random(20240517);
    std::uniform_real_distribution<float> coordinate(-20, 20), factor(0.5f, 2.0f);
    std::vector<tnSiteImp*> sites{a, b, p};
    for (int i = 0; i < 5; i++)
        sites.push_back(site(("s" + std::to_string(i)).c_str(), arm,
                             translation(coordinate(random), coordinate(random),
                                         coordinate(random))));
    for (int n = 0; n < 4; n++)
        for (int j = 0; j < 3; j++)
            surface()->nodes[n][j] = coordinate(random);
    std::vector<Vec> before;
    for (tnSite* s : sites)
        before.push_back(at(s));

    for (int round = 0; round < 3; round++) {
        int axis = int(random() % 3);
        Vec s1{factor(random), factor(random), factor(random)};
        Vec s2{factor(random), factor(random), factor(random)};
        // The middle round scales between nodes, and the outer two between sites 3 and 4 and then
        // 5 and 6. The ends of the last round have already been moved by the first two, so undoing
        // has to allow for ends that are not where they began.
        if (round == 1) {
            attachNodes(1, 3, axis, s1, s2);
            ASSERT_EQ(TwoNodesScaledSegment(arm, 1, s1.data(), 3, s2.data(), axis, 0), 1);
        } else {
            tnSite* e1 = sites[3 + round];
            tnSite* e2 = sites[4 + round];
            attachSites(e1, e2, axis, s1, s2);
            // The ends are read before the call because the call moves every site on the segment,
            // these two included.
            Vec p1 = at(e1), p2 = at(e2);
            ASSERT_EQ(TwoEndsScaledSegment(arm, p1.data(), s1.data(), p2.data(), s2.data(), axis, 0),
                      1);
        }
    }
    for (size_t i = 0; i < sites.size(); i++) {
        gMatrix unscaled;
        GetUnscaledSiteLocation(sites[i], &unscaled);
        // Three scalings and their undoing each round, so the tolerance is wider than in the tests
        // with a single taper.
        EXPECT_TRUE(componentsNear(unscaled.m[3], before[i].data(), 3, 2e-3f))
            << "site " << sites[i]->getName();
    }
}

TEST_F(SegmentScaling, RecordsAreFoundAndDetachedWithTheSurface)
{
    EXPECT_EQ(HasNonUniformScale(arm), 0);
    attachSites(a, b, 0, {1, 1, 1}, {1, 2, 2});
    attachNodes(0, 1, 1, {1, 1, 1}, {1, 2, 2});
    EXPECT_EQ(HasNonUniformScale(arm), 1);
    // The return value is the number of records detached, site and node records counted together.
    EXPECT_EQ(DetachNonUniformScales(arm), 2);
    EXPECT_EQ(HasNonUniformScale(arm), 0);
    EXPECT_EQ(*arm->getAttachmentList(), nullptr);
}

TEST_F(SegmentScaling, ScaleLinesReadAsTheFieldsWithFixedNumbers)
{
    attachSites(a, b, 0, {1, 1, 1}, {1, 2, 2});
    // The surface has no node 9, and the line is still written, so the writer takes the recorded
    // numbers as they are. Numbers 0 and 9 print as arm.1 and arm.10.
    attachNodes(0, 9, 2, {0.5f, 1e6f, -0.0001f}, {1.25f, 3, 1e-7f});
    char buf[1024];
    // The last argument is the indentation level: 1 gives four spaces, and 0 gives none. The
    // scales must print without an exponent at both ends of the range, so 1e6 reads 1000000 and
    // 1e-7 reads 0.0000001.
    int length = sprintsegmentscales(buf, arm, 1);
    EXPECT_STREQ(buf,
                 "    site_scale = ((site)a,(site)b,(1,1,1),(1,2,2),\"x\");\n"
                 "    node_scale = ((node)arm.1,(node)arm.10,(0.5,1000000,-0.0001),"
                 "(1.25,3,0.0000001),\"z\");\n");
    EXPECT_EQ(length, int(std::strlen(buf)));
}

TEST_F(SegmentScaling, DeletedEndSiteLeavesTheRecordInert)
{
    attachSites(a, p, 0, {1, 1, 1}, {1, 2, 2});
    Vec p1 = at(a), p2 = at(p), s1{1, 1, 1}, s2{1, 2, 2};
    ASSERT_EQ(TwoEndsScaledSegment(arm, p1.data(), s1.data(), p2.data(), s2.data(), 0, 0), 1);
    gMatrix moved;
    GetSiteLocation(b, &moved);
    // With one end gone the record has no taper to rebuild. Site b must then report its present
    // location exactly, hence the tolerance of 0, and no scale line may name the deleted site.
    DeleteSite(p);
    gMatrix unscaled;
    GetUnscaledSiteLocation(b, &unscaled);
    EXPECT_TRUE(matricesNear(unscaled, moved, 0));
    char buf[256];
    EXPECT_EQ(sprintsegmentscales(buf, arm, 0), 0);
}

namespace {

tnValue* siteValue(tnSite* s) { return new tnValue(s); }
// The node number counts from 0, so nodeValue(arm, 4) is what the field function reports as node
// 5.
tnValue* nodeValue(tnSegment* segment, int n)
{
    tnValue* v = new tnValue();
    v->setItem(tnValue::V_NODE, segment, n);
    return v;
}
tnValue* vec3(float x, float y, float z) { return vec({num(x), num(y), num(z)}); }

}  // namespace

// One call of the field function does both steps that the other tests do by hand: it attaches the
// record and scales the surface. The arguments are the two ends, the two scales and the axis
// label, in that order.
TEST_F(SegmentScaling, SiteScaleFieldRecordsScalesAndMarksTheSurface)
{
    MessageCapture messages;
    Values values;
    Tamkey* key = tamfield("site_scale", TK_SEGMENT);
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(key->callback.fieldfn, &sitescalefield);
    key->callback.fieldfn(key, values.keep(vec({siteValue(a), siteValue(b), vec3(1, 1, 1),
                                                vec3(1, 2, 2), str("x")})),
                          arm, 0);
    EXPECT_TRUE(messages.errors().empty());
    EXPECT_EQ(HasNonUniformScale(arm), 1);
    EXPECT_NE(surface()->flags & tnGeometry::SITE_SCALE, 0u);
    EXPECT_VEC_NEAR(node(1), (Vec{10, 2, 2}));
    EXPECT_VEC_NEAR(at(p), (Vec{5, 1.5f, 1.5f}));
    gMatrix unscaled;
    GetUnscaledSiteLocation(p, &unscaled);
    EXPECT_TRUE(componentsNear(unscaled.m[3], Vec{5, 1, 1}.data(), 3, 1e-5f));
}

// Each row breaks one argument of an otherwise valid field: a missing axis, a number in place of a
// site, a scale of two components, an unknown label, a node past the end, and a label with a
// trailing space, which shows that labels must match exactly.
TEST_F(SegmentScaling, MalformedScaleFieldsAreRefusedWithTheirMessages)
{
    struct Case {
        const char* field;
        tnValue* value;
        const char* lastError;
    };
    MessageCapture messages;
    Values values;
    const Case cases[] = {
        {"site_scale", vec({siteValue(a), siteValue(b), vec3(1, 1, 1), vec3(1, 2, 2)}),
         "invalid number of site_scale args\n"},
        {"site_scale", vec({siteValue(a), num(3), vec3(1, 1, 1), vec3(1, 2, 2), str("x")}),
         "invalid site 2 in site_scale\n"},
        {"site_scale", vec({siteValue(a), siteValue(b), vec3(1, 1, 1), vec({num(1), num(2)}),
                            str("x")}),
         "invalid scale vector 2 in site_scale\n"},
        {"site_scale", vec({siteValue(a), siteValue(b), vec3(1, 1, 1), vec3(1, 2, 2), str("w")}),
         "invalid axis label (\"x\", \"y\", or \"z\") in site_scale\n"},
        {"node_scale", vec({nodeValue(arm, 0), nodeValue(arm, 4), vec3(1, 1, 1), vec3(1, 2, 2),
                            str("x")}),
         "invalid node 5: 4 nodes in psurf \"\" for segment 'fig.arm'\n"},
        {"node_scale", vec({nodeValue(arm, 0), nodeValue(arm, 1), vec3(1, 1, 1), vec3(1, 2, 2),
                            str("y ")}),
         "invalid axis label (\"x\", \"y\", or \"z\") in node_scale\n"},
    };
    for (const Case& c : cases) {
        // Clearing first keeps the previous row's message from satisfying this row. Only the last
        // error is compared, so a field function may report more than one.
        messages.clear();
        Tamkey* key = tamfield(c.field, TK_SEGMENT);
        key->callback.fieldfn(key, values.keep(c.value), arm, 0);
        ASSERT_FALSE(messages.errors().empty()) << c.lastError;
        EXPECT_EQ(messages.errors().back(), c.lastError);
    }
    // Checked once after all rows: not one refused field may have left a record behind or moved a
    // node or site.
    EXPECT_EQ(HasNonUniformScale(arm), 0);
    EXPECT_VEC_NEAR(node(3), (Vec{20, 1, 1}));
    EXPECT_VEC_NEAR(at(p), (Vec{5, 1, 1}));
}

TEST_F(SegmentScaling, NodeScaleFieldScalesBetweenItsNodes)
{
    MessageCapture messages;
    Values values;
    Tamkey* key = tamfield("node_scale", TK_SEGMENT);
    key->callback.fieldfn(key, values.keep(vec({nodeValue(arm, 0), nodeValue(arm, 1),
                                                vec3(1, 1, 1), vec3(1, 2, 2), str("x")})),
                          arm, 0);
    EXPECT_TRUE(messages.errors().empty());
    EXPECT_VEC_NEAR(node(2), (Vec{5, 1.5f, 1.5f}));
    // Only the site form of the field sets this flag on the surface.
    EXPECT_EQ(surface()->flags & tnGeometry::SITE_SCALE, 0u);
    char buf[256];
    sprintsegmentscales(buf, arm, 0);
    EXPECT_STREQ(buf, "node_scale = ((node)arm.1,(node)arm.2,(1,1,1),(1,2,2),\"x\");\n");
}

// Scale lines between long-named sites are as long as they need to be in the written scene.
TEST_F(SegmentScaling, ManyScaleLinesBetweenLongNamedSitesAreWrittenWhole)
{
    // Each line holds two names of 1000 characters, so forty of them come to more than 80,000
    // characters. A writer with a fixed buffer for the scale lines would cut them short.
    const std::string longA(1000, 'a'), longB(1000, 'b');
    tnSiteImp* from = site(longA.c_str(), arm);
    tnSiteImp* to = site(longB.c_str(), arm, translation(10, 0, 0));
    const int records = 40;
    for (int i = 0; i < records; i++)
        attachSites(from, to, 0, {1, 1, 1}, {1, 1.01f, 1.01f});
    ScratchDir dir;
    const std::string path = dir.path() + "/scene.env";
    ASSERT_EQ(1, env->save(path.c_str(), 1));
    const std::string text = dir.read("scene.env");
    // The text stops before the scales, so the count depends on both names being whole and in
    // order, and not on how the numbers are printed.
    const std::string line = "site_scale = ((site)" + longA + ",(site)" + longB + ",";
    int found = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        found++;
    EXPECT_EQ(records, found);
}

// Ends and scales that are missing or not finite are refused before any node moves.
TEST_F(SegmentScaling, RefusalsLeaveTheSurfaceAsItWas)
{
    using refusal::Says;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    float one[3] = {1, 1, 1}, two[3] = {1, 2, 2};
    float nanScale[3] = {nan, 2, 2}, infScale[3] = {1, inf, 1};
    float p1[3] = {0, 0, 0}, p2[3] = {10, 0, 0}, nanEnd[3] = {0, nan, 0};
    const Vec before = node(1);
    // Node 1 is compared exactly, and a NaN in it would also fail since NaN equals nothing. Node 3
    // lies beyond the second end, where a bad slope would show as well.
    auto kept = [&] { return node(1) == before && allFinite(&surface()->nodes[3][0], 3); };
    auto nodes = [&](float* s1, float* s2, long global) {
        return TwoNodesScaledSegment(arm, 0, s1, 1, s2, 0, global) == 0 && kept();
    };
    auto ends = [&](float* e1, float* s1, float* e2, int axis) {
        return TwoEndsScaledSegment(arm, e1, s1, e2, two, axis, 0) == 0 && kept();
    };
    // The row with a null segment expects an empty string in this buffer as well as a length of 0.
    char buffer[256];
    const Vec one3{1, 1, 1}, two3{1, 2, 2};
    // The fixture's helpers build records from arm and two real scale vectors, so records with a
    // null scale or a null segment have to be made directly and attached here.
    auto attach = [&](NonUniformScale* record) {
        record->attach(arm->getAttachmentList());
        return record;
    };
    // A record refused on making is neither undone nor written.
    auto inert = [&](NonUniformScale*) {
        gMatrix unscaled;
        GetUnscaledSiteLocation(p, &unscaled);
        return segmentScaleLines(arm, 0).empty() && allFinite(unscaled) &&
               Vec{unscaled.m[3][0], unscaled.m[3][1], unscaled.m[3][2]} == at(p);
    };
    refusal::run({
        {"TwoNodesScaledSegment NaN scale", [&] { return nodes(one, nanScale, 0); }},
        {"TwoNodesScaledSegment inf scale global", [&] { return nodes(infScale, two, 1); }},
        {"TwoNodesScaledSegment null scale", [&] { return nodes(nullptr, two, 0); }},
        {"TwoNodesScaledSegment null segment",
         [&] { return TwoNodesScaledSegment(nullptr, 0, one, 1, two, 0, 0) == 0; }},
        {"TwoNodesScaledSegment node past the end",
         [&] { return TwoNodesScaledSegment(arm, 0, one, 4, two, 0, 0) == 0 && kept(); }},
        {"TwoEndsScaledSegment NaN end", [&] { return ends(nanEnd, one, p2, 0); }},
        {"TwoEndsScaledSegment inf scale", [&] { return ends(p1, infScale, p2, 0); }},
        {"TwoEndsScaledSegment null end", [&] { return ends(p1, one, nullptr, 0); }},
        {"TwoEndsScaledSegment axis 3", [&] { return ends(p1, one, p2, 3); }},
        {"TwoEndsScaledSegment null segment",
         [&] { return TwoEndsScaledSegment(nullptr, p1, one, p2, two, 0, 0) == 0; }},
        {"sprintsegmentscales null buffer",
         [&] { return sprintsegmentscales(nullptr, arm, 0) == 0; }},
        {"sprintsegmentscales null segment",
         [&] { return sprintsegmentscales(buffer, nullptr, 0) == 0 && buffer[0] == '\0'; },
         Says::Nothing},
        {"HasNonUniformScale null", [] { return HasNonUniformScale(nullptr) == 0; }, Says::Nothing},
        {"DetachNonUniformScales null", [] { return DetachNonUniformScales(nullptr) == 0; },
         Says::Nothing},
        {"GetUnscaledSiteLocation null",
         [] { return GetUnscaledSiteLocation(nullptr, nullptr), true; }, Says::Nothing},
        {"record NaN scale", [&] { return inert(attachSites(a, b, 0, {nan, 1, 1}, two3)); }},
        {"record inf scale", [&] { return inert(attachNodes(0, 1, 0, one3, {1, 1, -inf})); }},
        {"record axis 5", [&] { return inert(attachSites(a, b, 5, one3, two3)); }},
        {"record axis -1", [&] { return inert(attachNodes(0, 1, -1, one3, two3)); }},
        {"record null scale",
         [&] { return inert(attach(new NonUniformScale(arm, a, b, 0, nullptr, two))); }},
        {"record null segment",
         [&] { return inert(attach(new NonUniformScale(nullptr, 0, 1, 0, one, two))); }},
    });
}

namespace {

// The walk that undid the scalings before they were undone once for all sites: each record's
// taper made again from its ends with every later record undone on them, then the site undone by
// each taper, the last first. Kept to the float operation.
struct ReferenceTaper {
    int axis = 0;
    float p1[3] = {}, s1[3] = {}, k[3] = {};
    bool make(const float* start, const float* end, const float* startScale,
              const float* endScale, int a)
    {
        float span = end[a] - start[a];
        // Ends closer than this along the axis give no usable slope, and the record then undoes
        // nothing. The absolute value lets the second end lie below the first.
        if (std::fabs(span) < 1e-4f)
            return false;
        axis = a;
        for (int j = 0; j < 3; j++) {
            p1[j] = start[j];
            s1[j] = startScale[j];
            k[j] = (endScale[j] - startScale[j]) / span;
        }
        return true;
    }
    void undo(float* x) const
    {
        // All three factors are worked out before any division, because the factors across depend
        // on x[axis] while it is still scaled. Dividing that component first would shift the point
        // along the line and give wrong factors for the others.
        float f[3];
        for (int j = 0; j < 3; j++)
            f[j] = j == axis ? s1[j] : s1[j] + k[j] * (x[axis] - p1[axis]);
        for (int j = 0; j < 3; j++)
            if (f[j] != 0)
                x[j] /= f[j];
    }
};

gMatrix referenceUnscaled(tnSegmentImp* segment, tnSite* site)
{
    std::vector<NonUniformScale*> records;
    // The attachment list can hold other kinds of object, so the kind is checked before the cast.
    // The walk relies on the list giving records in the order their scalings were applied.
    for (tnRefObject* r : gList::snapshot<tnRefObject>(*segment->getAttachmentList()))
        if (r->getKind() == NonUniformScale::KIND)
            records.push_back(static_cast<NonUniformScale*>(r));
    // One slot per record, left null for a record that undoes nothing, so that positions here
    // still match those in records.
    std::vector<std::unique_ptr<ReferenceTaper>> tapers(records.size());
    // The last record comes first, since a taper can only be made once all later ones exist.
    for (size_t i = records.size(); i-- > 0;) {
        float p1[3], p2[3];
        // An axis outside 0 to 2 would index past the vectors, and currentEnds fails when an end
        // cannot be found.
        if (records[i]->axis < 0 || records[i]->axis > 2 || !records[i]->currentEnds(p1, p2))
            continue;
        // The record's ends have been moved by every later scaling too. Undoing those, the last
        // first, puts the ends back where they stood just after this record's own scaling. With
        // three records, the ends of the first have the third undone and then the second.
        for (size_t later = records.size(); later-- > i + 1;)
            if (tapers[later]) {
                tapers[later]->undo(p1);
                tapers[later]->undo(p2);
            }
        auto taper = std::make_unique<ReferenceTaper>();
        if (taper->make(p1, p2, records[i]->scale1, records[i]->scale2, records[i]->axis))
            tapers[i] = std::move(taper);
    }
    gMatrix location;
    GetSiteLocation(site, &location);
    for (size_t i = tapers.size(); i-- > 0;)
        if (tapers[i])
            tapers[i]->undo(location.m[3]);
    return location;
}

// Comparing bytes is stricter than comparing floats: 0 and -0 differ, so even a changed order of
// operations that only flips a sign is caught.
bool sameBits(const gMatrix& a, const gMatrix& b) { return std::memcmp(a.m, b.m, sizeof a.m) == 0; }

}  // namespace

// Random records between sites and nodes, some sharing ends, some inert, one losing an end site:
// each site's unscaled location, asked alone or with the others, is bit for bit the one walk per
// record and site gives, and the segment's block writes each site as its own line does.
TEST_F(SegmentScaling, DifferentialUndoingOnceMatchesTheWalkPerRecordAndSite)
{
    // Random ends may coincide along the axis, and such scalings are refused with a message. That
    // is part of the mix, so the messages are captured and the results of the scaling calls are
    // not asserted.
    MessageCapture quiet;
    std::mt19937 random(113);
    std::uniform_real_distribution<float> coordinate(-20, 20), factor(0.5f, 2.0f);
    std::vector<tnSiteImp*> sites{a, b, p};
    for (int i = 0; i < 6; i++)
        sites.push_back(site(("s" + std::to_string(i)).c_str(), arm,
                             translation(coordinate(random), coordinate(random),
                                         coordinate(random))));
    for (int n = 0; n < 4; n++)
        for (int j = 0; j < 3; j++)
            surface()->nodes[n][j] = coordinate(random);
    auto pickSite = [&] { return sites[random() % sites.size()]; };
    for (int record = 1; record <= 40; record++) {
        const int axis = int(random() % 3);
        Vec s1{factor(random), factor(random), factor(random)};
        Vec s2{factor(random), factor(random), factor(random)};
        const int kind = int(random() % 6);
        if (kind == 0) {
            const int n1 = int(random() % 4), n2 = int(random() % 4);
            attachNodes(n1, n2, axis, s1, s2);
            TwoNodesScaledSegment(arm, n1, s1.data(), n2, s2.data(), axis, 0);
        } else if (kind == 1) {
            // Axis 3 is out of range, so the record is attached without any scaling being applied,
            // and undoing must pass over it.
            attachSites(pickSite(), pickSite(), 3, s1, s2);  // inert
        } else {
            tnSite* e1 = pickSite();
            tnSite* e2 = pickSite();
            attachSites(e1, e2, axis, s1, s2);
            // Read before the scaling moves the sites. A site picked for both ends gives a span of
            // 0, which leaves the surface alone and the record inert.
            Vec p1 = at(e1), p2 = at(e2);
            TwoEndsScaledSegment(arm, p1.data(), s1.data(), p2.data(), s2.data(), axis, 0);
        }
        if (record == 25) {
            // The site may be an end of several earlier records, which all turn inert at once. It
            // must leave the list as well, or later picks would use a deleted site. Record 25 is
            // also a checking step, so the effect is compared at once.
            DeleteSite(sites.back());
            sites.pop_back();
        }
        // The comparison runs after every fifth record, eight times in all, on lists of 5 to 40
        // records.
        if (record % 5 != 0)
            continue;
        const std::vector<tnSite*> asked(sites.begin(), sites.end());
        // The results come back in the order the sites were asked for, so index i means the same
        // site in both lists.
        const std::vector<gMatrix> together = GetUnscaledSiteLocations(arm, asked);
        std::string block;
        sprintsegment(block, arm, nullptr, nullptr, 0, 0, 0);
        for (size_t i = 0; i < sites.size(); i++) {
            const gMatrix expected = referenceUnscaled(arm, sites[i]);
            gMatrix alone;
            GetUnscaledSiteLocation(sites[i], &alone);
            EXPECT_TRUE(sameBits(alone, expected)) << "record " << record << " site " << i;
            EXPECT_TRUE(sameBits(together[i], expected)) << "record " << record << " site " << i;
            std::string line;
            // The single line is written at the indentation the block uses, since it has to be
            // found in the block character for character.
            sprintsite(line, sites[i], nullptr, 1, 1);
            EXPECT_NE(block.find(line), std::string::npos) << line << "\nin\n" << block;
        }
    }
}
