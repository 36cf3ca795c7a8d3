// Copying a scaling from another human onto the anthropometric test human.
#include <array>
#include <cmath>
#include <map>
#include <string>

#include "anthro/AnthroHuman.h"
#include "tnPropertyList.h"
#include "tnPsurf.h"
#include "tnSegPhys.h"
#include "tnSmoothSkinAnthroImp.h"
#include "tnValue.h"

namespace {

using Locations = std::map<std::string, gMatrix>;

struct CopyTest : public tnAnthroScaleImpTest {
    void SetUp() override
    {
        tnAnthroScaleImpTest::SetUp();
        // The file roots its figure by the name "human": the second copy is read under that name
        // while the first is away.
        const std::string path = std::string(TARN_TEST_DATA) + "/human/anthro_human.fig";
        figure->setName("away");
        otherFigure = tnFigureImp::readFromFile(path.c_str(), "human");
        ASSERT_NE(nullptr, otherFigure);
        otherFigure->setName("other");
        figure->setName("human");
        ASSERT_STREQ("other", otherFigure->getName());
        other = InitHumanFigureConstraints(otherFigure);
        ASSERT_NE(nullptr, other);
    }

    // Every site's local location by "segment.site".
    static Locations locations(tnFigure* f)
    {
        Locations out;
        for (tnSegment* segment : gList::snapshot<tnSegment>(f->getSegments()))
            for (tnSite* s : gList::snapshot<tnSite>(segment->getSites())) {
                gMatrix m;
                s->getLocation(&m);
                out[std::string(segment->getName()) + "." + s->getName()] = m;
            }
        return out;
    }
    static gVector scaleOf(tnFigure* f, const char* segment)
    {
        gVector v;
        static_cast<tnSegmentImp*>(f->findSegment(segment))->getPsurf()->getScaleVector(&v);
        return v;
    }
    static std::string text(tnFigure* f, const char* name)
    {
        tnValue value;
        if (f->getProperty(name, &value) != 1 || value.kind != tnValue::V_STRING)
            return "(none)";
        return value.text;
    }
    static void expectSame(const gMatrix& a, const gMatrix& b, const std::string& what)
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-4) << what << " " << r << c;
    }

    // A measurement in the scaling pose.
    float measured(const std::string& a, const std::string& b, int axis)
    {
        Saved frame;
        open(frame);
        const float d = distance(full(a), full(b), axis);
        close(frame);
        return d;
    }
    float measuredLink(S::LINK l)
    {
        Saved frame;
        open(frame);
        const float d = link(l);
        close(frame);
        return d;
    }
    // The 49 measurements of a skinned scaler that has measured nothing.
    std::array<float, 49> unmeasured()
    {
        std::array<float, 49> m;
        m.fill(0);
        tnSmoothSkinAnthroImp skin(other, "ANSUR");
        skin.getScalingMeasurements(m.data());
        return m;
    }

    tnFigureImp* otherFigure = nullptr;
    tnHuman* other = nullptr;
};

}  // namespace

TEST_F(CopyTest, NullAndSelfCopyNothing)
{
    const Locations before = locations(figure);
    EXPECT_FALSE(human->copyAnthroscale(nullptr));
    EXPECT_FALSE(human->copyAnthroscale(human));
    EXPECT_FALSE(scaler->copyAnthroscale(nullptr));
    EXPECT_FALSE(scaler->copyAnthroscale(human));
    EXPECT_STREQ("ANSUR", scaler->getAntrhoDatabaseName());
    const Locations after = locations(figure);
    for (const auto& [name, m] : before)
        expectSame(m, after.at(name), name);
}

// Surface scales are copied as ratios, the sites of a segment without a surface one to one; then
// the database name, the two properties and every namesake's mass and centre.
TEST_F(CopyTest, FromASegmentedHuman)
{
    ASSERT_NE(nullptr, other->initAnthroscale("NHANES"));
    gVector v(1.1f, 1.0f, 0.9f);
    otherFigure->findSegment("t10")->applyScale(v, 0);
    auto* otherNeck = static_cast<tnSegmentImp*>(otherFigure->findSegment("neck"));
    otherNeck->takePsurf(nullptr);
    gMatrix moved;
    moved.setTranslation(gVector(7, 1, -4));
    otherFigure->findSite("other.neck.front")->setLocation(&moved);
    otherFigure->setProperty("weight", tnValue("80.5"));
    figure->setProperty("stature", tnValue("170"));
    const float centre[3] = {0.1f, 0.2f, 0.3f};
    otherFigure->findSegment("right_finger12")->setMass(12.5f);
    otherFigure->findSegment("right_finger12")->getPhysical()->setCenterOfMass(centre);
    otherNeck->setMass(300);
    const Locations before = locations(figure);

    ASSERT_TRUE(human->copyAnthroscale(other));

    const gVector t10 = scaleOf(figure, "t10");
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(v[k], t10[k], 1e-5);
        EXPECT_NEAR(1.0f, scaleOf(figure, "l5")[k], 1e-6);
        EXPECT_NEAR(1.0f, scaleOf(figure, "neck")[k], 1e-6);  // the source's neck has no surface
    }
    const Locations after = locations(figure);
    for (const char* name : {"t10.base", "t10.top", "t10.back"})
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(before.at(name).m[3][k] * v[k], after.at(name).m[3][k], 1e-4) << name << k;
    expectSame(moved, after.at("neck.front"), "neck.front");
    expectSame(before.at("l5.front"), after.at("l5.front"), "l5.front");

    EXPECT_STREQ("NHANES", scaler->getAntrhoDatabaseName());
    EXPECT_EQ("80.500000", text(figure, "weight"));
    EXPECT_EQ("170", text(figure, "stature"));  // the source has none
    for (tnSegment* s : gList::snapshot<tnSegment>(figure->getSegments())) {
        tnSegment* o = otherFigure->findSegment(s->getName());
        EXPECT_EQ(o->getMass(), s->getMass()) << s->getName();
        gVector a, b;
        o->getCenterOfMass(a);
        s->getCenterOfMass(b);
        EXPECT_EQ(a, b) << s->getName();
    }
    EXPECT_EQ(12.5f, figure->findSegment("right_finger12")->getMass());
    EXPECT_EQ(300.0f, figure->findSegment("neck")->getMass());
    EXPECT_TRUE(errors().empty());
}

// A source without a scaler is named "ANSUR"; a numeric "stature" is taken as its number.
TEST_F(CopyTest, SourceWithoutScalerAndNumericProperty)
{
    ASSERT_NE(nullptr, other->initAnthroscale("NHANES"));
    ASSERT_TRUE(scaler->copyAnthroscale(other));
    EXPECT_STREQ("NHANES", scaler->getAntrhoDatabaseName());
    other->destroyAnthroscale();
    otherFigure->setProperty("stature", tnValue(181.25f));
    ASSERT_TRUE(scaler->copyAnthroscale(other));
    EXPECT_STREQ("ANSUR", scaler->getAntrhoDatabaseName());
    EXPECT_EQ(nullptr, other->getAnthroscale());
    EXPECT_EQ("181.250000", text(figure, "stature"));
}

// The skinned path on a human whose scaler is not a skinned one: refused, the scaler it needed made.
TEST_F(CopyTest, SkinnedCopyNeedsASkinnedScaler)
{
    const Locations before = locations(figure);
    EXPECT_FALSE(copyFromSkin(other));
    ASSERT_NE(nullptr, other->getAnthroscale());
    EXPECT_STREQ("ANSUR", other->getAnthroscale()->getAntrhoDatabaseName());
    const Locations after = locations(figure);
    for (const auto& [name, m] : before)
        expectSame(m, after.at(name), name);
}

// Targets the skinned scaler could not give (-1) leave every link and dimension and the weight.
TEST_F(CopyTest, UnmeasuredTargetsLeaveTheBodyAlone)
{
    figure->setProperty("weight", tnValue("65"));
    const Locations before = locations(figure);
    const auto m = unmeasured();
    for (float value : m)
        EXPECT_EQ(-1.0f, value);
    scaleToMeasurements(m.data());
    const Locations after = locations(figure);
    for (const auto& [name, location] : before)
        expectSame(location, after.at(name), name);
    for (const char* segment : {"t10", "right_foot", "right_upper_arm", "bottom_head", "lower_torso"})
        EXPECT_EQ(gVector(1, 1, 1), scaleOf(figure, segment)) << segment;
    EXPECT_EQ("65", text(figure, "weight"));
}

// Given targets are met one by one; a ratio to a site the body lacks leaves its component alone
// while the other component of the same part still scales.
TEST_F(CopyTest, GivenTargetsAreMetAndMissingSitesLeaveTheirComponent)
{
    auto m = unmeasured();
    const float foot = measuredLink(S::LINK_FOOT_LENGTH);
    const float head = measuredLink(S::LINK_HEAD_BREADTH);
    const float breadth = measured("right_upper_arm.left", "right_upper_arm.right", 0);
    m[44] = 1.2f * foot;
    m[47] = 72.5f;
    m[6] = 1.1f * breadth;
    m[7] = 5;  // a depth target whose measurement lacks a site
    site("right_upper_arm.front")->setName("gone");
    scaleToMeasurements(m.data());
    EXPECT_NEAR(1.2f * foot, measuredLink(S::LINK_FOOT_LENGTH), 0.05f);
    EXPECT_NEAR(head, measuredLink(S::LINK_HEAD_BREADTH), 1e-4f);
    EXPECT_NEAR(1.1f * breadth, measured("right_upper_arm.left", "right_upper_arm.right", 0), 1e-3f);
    EXPECT_EQ("72.500000", text(figure, "weight"));
}
