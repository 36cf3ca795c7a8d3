// Paths: the keyframe interpolator's sampling, sample counts, arc length, the curve's own frame,
// point editing and what happens when the path's sites or segment go away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Interp.h"
#include "gList.h"
#include "support/MathAssertions.h"
#include "support/MessageCapture.h"
#include "support/SceneBuilders.h"
#include "support/StartUp.h"
#include "tnFigure.h"
#include "tnFigureImp.h"
#include "tnMatrix.h"
#include "tnPath.h"
#include "tnRotation.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"

namespace {

// Tests count on SetUp leaving no paths behind: PathGoesWithItsFigure makes two and expects
// exactly two on the list.
class PathTest : public ::testing::Test {
protected:
    void SetUp() override { startUp(); }

    // A path figure whose points sit at the given locations, renumbered.
    static tnPath* pathThrough(const std::vector<gMatrix>& locations)
    {
        // A new path already has two points, so only locations from the third on need newPoint.
        // Fewer than two locations would still give a path of two points.
        tnPath* path = tnPath::create("route");
        for (size_t i = 2; i < locations.size(); i++)
            path->newPoint(static_cast<int>(i));
        // Locations are set once all the points exist, because newPoint places its point on the
        // curve of that moment. Each changed location rebuilds the curve, so the last one leaves
        // it fitted to them all.
        for (size_t i = 0; i < locations.size(); i++) {
            gMatrix m = locations[i];
            path->nthPoint(static_cast<int>(i))->setLocation(&m);
        }
        return path;
    }

    static std::vector<std::string> pointNames(tnPath* path)
    {
        std::vector<std::string> names;
        for (int i = 0; i < path->numPoints(); i++)
            names.push_back(path->nthPoint(i)->getName());
        return names;
    }

    // The direction flags in path order. A point made by create starts at 1, and reversepoint
    // toggles the flag between 1 and 0.
    static std::vector<int> directions(tnPath* path)
    {
        std::vector<int> out;
        for (int i = 0; i < path->numPoints(); i++)
            out.push_back(path->point(i).direction);
        return out;
    }
};

TEST_F(PathTest, SampleIndexRoundsToTheNearestSampleAndClamps)
{
    Interp interp(31, 7);
    const struct {
        float t;
        int index;
    } cases[] = {{0.5f, 15}, {0.51f, 15}, {0.52f, 16}, {-3, 0}, {7, 30}, {0, 0}, {1, 30}};
    // 31 samples span 30 steps: 0.51 * 30 = 15.3 rounds to 15 and 0.52 * 30 = 15.6 to 16.
    // Parameters outside 0 to 1 land on sample 0 or 30.
    for (const auto& c : cases)
        EXPECT_EQ(c.index, interp.sampleIndex(c.t)) << "t = " << c.t;
}

// A parameter that is not finite names no sample: evaluating there is refused with an error and
// answers the path's start, leaving the samples and the moving site alone.
TEST_F(PathTest, ParametersThatAreNotFiniteAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    tnPath* path = pathThrough({translation(1, 2, 3), translation(10, 0, 0)});
    tnSite* moving = path->getMovingSite();
    ASSERT_NE(nullptr, moving);
    gMatrix site;
    moving->getLocation(&site);
    const gMatrix start = path->getInterp()->sample(0);
    // Sample 15 is kept as a copy, since an evaluation writes its result into the nearest sample
    // and the test must notice if a refused one does so.
    const gMatrix middle = path->getInterp()->sample(15);
    EXPECT_EQ(0, path->getInterp()->sampleIndex(nan));
    for (float t : {nan, inf, -inf}) {
        MessageCapture capture;
        for (int withRotation = 0; withRotation < 2; ++withRotation)
            EXPECT_TRUE(matricesNear(start, path->eval(t, withRotation), 0)) << t;
        EXPECT_EQ(0, path->addpoint(t, path->nthPoint(0), 0));
        path->settime(path->nthPoint(1), t);
        // One error for each refusal: two evaluations, addpoint and settime.
        EXPECT_EQ(4u, capture.errors().size()) << t;
        EXPECT_EQ(2, path->numPoints());
        EXPECT_EQ(1.0f, path->time(path->nthPoint(1)));
        // These two come after the error count, so the test asks only for a finite answer and not
        // whether they report anything.
        EXPECT_TRUE(std::isfinite(path->getLength(t)));
        EXPECT_TRUE(std::isfinite(path->getTime(t)));
    }
    gMatrix after;
    moving->getLocation(&after);
    EXPECT_TRUE(matricesNear(site, after, 0));
    EXPECT_TRUE(matricesNear(middle, path->getInterp()->sample(15), 0));
}

TEST_F(PathTest, InterpolatorWithoutFitEvaluatesNothing)
{
    Interp interp(31, 7);
    EXPECT_EQ(0, interp.eval(0.5f));
    EXPECT_EQ(0, interp.sampleAll());
    float d[7] = {};
    EXPECT_EQ(0, interp.evalDerivatives(0.5f, d, d, d));
    // Samples that were never computed read as the identity.
    EXPECT_TRUE(matricesNear(gMatrix(), interp.getSample(0.5f), 0));
}

TEST_F(PathTest, KeyframesReplaceByKeyAndStayInOrderOfT)
{
    Interp interp(31, 7);
    interp.addKeyframe(0, 0.8f, translation(8, 0, 0), 1);
    interp.addKeyframe(1, 0.2f, translation(2, 0, 0), 1);
    // Key 0 is used again, so this replaces the first keyframe instead of adding a third: its t
    // goes from 0.8 to 0.9, its x from 8 to 9 and its direction from 1 to 0.
    interp.addKeyframe(0, 0.9f, translation(9, 0, 0), 0);
    ASSERT_EQ(2, interp.numKeyframes());
    EXPECT_FLOAT_EQ(0.2f, interp.keyframes()[0].t);
    EXPECT_FLOAT_EQ(0.9f, interp.keyframes()[1].t);
    EXPECT_FLOAT_EQ(9, interp.keyframes()[1].transform.m[3][0]);
    EXPECT_EQ(0, interp.keyframes()[1].direction);
    // Deletion goes by t, not by key, and a t that no keyframe has, such as 0.25, removes nothing.
    EXPECT_EQ(1, interp.deleteKeyframe(0.2f));
    EXPECT_EQ(0, interp.deleteKeyframe(0.25f));
    EXPECT_EQ(1, interp.numKeyframes());
}

TEST_F(PathTest, NewPathIsAFigureWithTwoPointsAtTheOrigin)
{
    tnPath* path = tnPath::create("p");
    ASSERT_NE(nullptr, path);
    EXPECT_STREQ("p", path->getName());
    EXPECT_STREQ("p", path->getFullName());
    EXPECT_EQ(path, tnPath::find("p"));
    tnFigure* figure = path->getFigure();
    ASSERT_NE(nullptr, figure);
    EXPECT_STREQ("p", figure->getName());
    tnSegmentImp* segment = path->getSegment();
    EXPECT_STREQ("paths", segment->getName());
    EXPECT_EQ(3, segment->getKind());
    EXPECT_EQ(path, segment->getPath());
    // The moving site lies on the path's segment but is not one of its points, so the point names
    // below leave it out.
    EXPECT_STREQ("point", path->getMovingSite()->getName());
    EXPECT_EQ((std::vector<std::string>{"pnt0", "pnt1"}), pointNames(path));
    EXPECT_EQ((std::vector<int>{1, 1}), directions(path));
    EXPECT_EQ(1, path->nthPoint(0)->getDisplay());
    EXPECT_EQ(0, path->nthPoint(1)->getDisplay());
    EXPECT_EQ(31, path->numInterpPoints());
    // Both points lie at the origin without rotation, so each sample between them is the identity.
    for (int i = 0; i < 31; i++)
        EXPECT_TRUE(matricesNear(gMatrix(), path->getInterp()->sample(i), 1e-6f)) << i;
    EXPECT_FLOAT_EQ(0, path->getLength(1));
    // The curve has length 0, so a length of 5 is already past its end and gives time 1, with no
    // division by the zero length.
    EXPECT_FLOAT_EQ(1, path->getTime(5));
}

TEST_F(PathTest, RebuildsRaiseTheSampleCount)
{
    tnPath* path = tnPath::create("p");
    // Counts grow from n to 2n + 1. The expected values fit five samples a point: 6 points need 30
    // and stay at 31, 7 need 35 and go to 63, 13 need 65 and go to 127.
    const struct {
        int points;
        int samples;
    } cases[] = {{6, 31}, {7, 63}, {12, 63}, {13, 127}, {26, 255}};
    for (const auto& c : cases) {
        // The same path grows through the cases, so their point counts must be in rising order.
        while (path->numPoints() < c.points)
            ASSERT_EQ(1, path->newPoint(0));
        EXPECT_EQ(c.samples, path->numInterpPoints()) << c.points << " points";
        EXPECT_EQ(c.samples, path->getInterp()->numSamples());
    }
    // A lower minimum does not take away samples that the path already has.
    path->setMinInterp(10);
    EXPECT_EQ(255, path->numInterpPoints());
}

TEST_F(PathTest, StraightPathIsEvenlySampledAndMeasured)
{
    tnPath* path = pathThrough({gMatrix(), translation(10, 0, 0)});
    // Equal steps of t must give equal steps of distance: sample 15 of 30 lies at x = 5.
    for (int i = 0; i <= 30; i++) {
        gVector p = path->getInterp()->sample(i).getTranslation();
        EXPECT_NEAR(10.0f * i / 30, p.v[0], 1e-4f) << i;
        EXPECT_NEAR(0, p.v[1], 1e-6f);
        EXPECT_NEAR(0, p.v[2], 1e-6f);
    }
    EXPECT_NEAR(10, path->getLength(1), 1e-4f);
    EXPECT_NEAR(5, path->getLength(0.5f), 1e-4f);
    // getTime inverts getLength: 5 of the 10 units is time 0.5 and 2.5 is 0.25. Lengths before the
    // start or past the end clamp to 0 and 1.
    EXPECT_NEAR(0.5f, path->getTime(5), 1e-5f);
    EXPECT_NEAR(0.25f, path->getTime(2.5f), 1e-5f);
    EXPECT_FLOAT_EQ(0, path->getTime(-1));
    EXPECT_FLOAT_EQ(1, path->getTime(11));
}

// The rotation channels are quaternions kept on one side from point to point: between turns of
// 170 and -170 degrees about z the samples take the short way through 180 degrees.
TEST_F(PathTest, SamplesInterpolateThePointsRotationsTheShortWay)
{
    // The half angles are 85 and -85 degrees, so the two quaternions have a dot product of cos
    // 170, which is negative. Flipping the sign of one makes their middle a half turn about z;
    // without the flip the sine parts would cancel and the middle would be no rotation at all.
    const float turn = 170 * PI / 180;
    tnPath* path = pathThrough({transform(0, 0, turn, 0, 0, 0), transform(0, 0, -turn, 10, 0, 0)});
    Interp* interp = path->getInterp();
    EXPECT_TRUE(matricesNear(transform(0, 0, -turn, 10, 0, 0), interp->sample(30), 1e-4f));
    gMatrix middle = interp->sample(15);
    EXPECT_EQ(1, ishomo(middle.m));
    gVector axis;
    EXPECT_NEAR(PI, middle.toAxisAngle(axis), 1e-3f);
    // A half turn about z and one about -z are the same rotation, so either sign of the axis is
    // accepted.
    EXPECT_NEAR(1, std::fabs(axis.v[2]), 1e-4f);
}

TEST_F(PathTest, EvaluationBetweenSamplesLandsInTheNearestSample)
{
    tnPath* path = pathThrough({gMatrix(), translation(10, 20, 0), translation(30, 0, 0)});
    const gMatrix before = path->getInterp()->sample(15);
    // 0.51 * 30 = 15.3, so the result overwrites sample 15, which stands for t = 0.5. From here on
    // getSample(0.5) answers the curve at 0.51, and the moving site is there too.
    gMatrix at = path->eval(0.51f, 0);
    EXPECT_FALSE(matricesNear(before, at, 1e-3f));
    EXPECT_TRUE(matricesNear(at, path->getInterp()->getSample(0.5f), 0));
    gMatrix site;
    path->getMovingSite()->getLocation(&site);
    EXPECT_TRUE(matricesNear(at, site, 0));
    // Resampling puts the sample's own value back and leaves the moving site at the end.
    EXPECT_EQ(1, path->interpolate());
    EXPECT_TRUE(matricesNear(before, path->getInterp()->getSample(0.5f), 1e-6f));
    path->getMovingSite()->getLocation(&site);
    EXPECT_TRUE(matricesNear(path->getInterp()->sample(30), site, 0));
}

TEST_F(PathTest, StraightPathFrameLooksAlongTheCurveWithYUp)
{
    tnPath* path = pathThrough({gMatrix(), translation(10, 0, 0)});
    // The rows of the frame are its axes and row 3 its position. The path runs along x, so z is
    // (1, 0, 0); with y up, x is y cross z, which is (0, 0, -1).
    for (float t : {0.0f, 0.5f, 1.0f}) {
        gMatrix m = path->eval(t, 1);
        EXPECT_TRUE(near3(m.m[0], 0, 0, -1, 1e-5f)) << t;
        EXPECT_TRUE(near3(m.m[1], 0, 1, 0, 1e-5f)) << t;
        EXPECT_TRUE(near3(m.m[2], 1, 0, 0, 1e-5f)) << t;
        EXPECT_NEAR(10 * t, m.m[3][0], 1e-4f);
    }
}

// On a bent curve the frame's z follows the curve (the chord between neighbouring samples), y is
// the binormal (perpendicular to the plane of the bend) and never points down.
TEST_F(PathTest, BentPathFrameFollowsTheCurve)
{
    // The fixed seed gives the same curves on each run with the same library.
    std::mt19937 random(23);
    std::uniform_real_distribution<float> coordinate(-20, 20);
    for (int round = 0; round < 5; round++) {
        std::vector<gMatrix> points;
        // x advances by 30 a point while y and z stay within 20 of zero, so the points never
        // double back along x.
        for (int i = 0; i < 4; i++)
            points.push_back(translation(30.0f * i, coordinate(random), coordinate(random)));
        tnPath* path = pathThrough(points);
        Interp* interp = path->getInterp();
        const int n = interp->numSamples();
        // The checks reach two samples to either side of k, so k stays at least two away from both
        // ends.
        for (int k = 2; k < n - 2; k += 3) {
            // This t falls on sample k itself, so the evaluation stores sample k's own value again
            // and leaves the samples used for the chords as they were.
            float t = static_cast<float>(k) / static_cast<float>(n - 1);
            gMatrix m = path->eval(t, 1);
            EXPECT_EQ(1, ishomo(m.m)) << "sample " << k;
            float chord[3];
            vecsub(chord, interp->sample(k + 1).m[3], interp->sample(k - 1).m[3]);
            unitize(chord);
            EXPECT_NEAR(1, dotproduct(chord, m.m[2]), 2e-3f) << "sample " << k;
            EXPECT_GE(m.m[1][1], 0) << "sample " << k;
            float back[3];
            float ahead[3];
            vecsub(back, interp->sample(k).m[3], interp->sample(k - 2).m[3]);
            vecsub(ahead, interp->sample(k + 2).m[3], interp->sample(k).m[3]);
            float normal[3];
            // The cross product of the steps before and after sample k is perpendicular to the
            // plane of the bend. Its length over the product of the two step lengths is the sine
            // of the angle between them.
            crossproduct(normal, back, ahead);
            const float bend =
                unitize(normal) / std::sqrt(dotproduct(back, back) * dotproduct(ahead, ahead));
            // Where the curve is almost straight the plane of the bend is poorly defined, so the
            // binormal is compared only above a sine of 0.05. The absolute value allows for y
            // being turned over to keep it from pointing down.
            if (bend > 0.05f) {
                EXPECT_NEAR(1, std::fabs(dotproduct(normal, m.m[1])), 2e-2f) << "sample " << k;
            }
        }
        // The path goes before the next round creates another one named route.
        tnFigure::destroy(path->getFigure());
    }
}

TEST_F(PathTest, ReverseRenumbersThePointsInTheOppositeOrder)
{
    tnPath* path = tnPath::create("p");
    tnSite* first = path->nthPoint(0);
    tnSite* last = path->nthPoint(1);
    tnSite* middle = site("middle", path->getSegment(), translation(3, 0, 0));
    // t = 0.3 puts the new point between the two at 0 and 1, and its direction starts at 0.
    path->addpoint(0.3f, middle, 0);
    path->reversepoint(first);
    EXPECT_EQ((std::vector<int>{0, 0, 1}), directions(path));

    // Reversing also sets the directions to 1: swapping 0, 0, 1 would give 1, 0, 0, and toggling
    // that 0, 1, 1. The times are spread evenly again, so the middle point moves from 0.3 to 0.5,
    // and its site is renamed pnt1.
    EXPECT_EQ(1, path->reverse());
    EXPECT_EQ(last, path->nthPoint(0));
    EXPECT_EQ(middle, path->nthPoint(1));
    EXPECT_EQ(first, path->nthPoint(2));
    EXPECT_EQ((std::vector<std::string>{"pnt0", "pnt1", "pnt2"}), pointNames(path));
    EXPECT_EQ((std::vector<int>{1, 1, 1}), directions(path));
    EXPECT_FLOAT_EQ(0, path->time(last));
    EXPECT_FLOAT_EQ(0.5f, path->time(middle));
    EXPECT_FLOAT_EQ(1, path->time(first));
}

TEST_F(PathTest, PointQueriesAndDirectionToggles)
{
    tnPath* path = tnPath::create("p");
    path->newPoint(0);
    path->newPoint(0);
    ASSERT_EQ(4, path->numPoints());
    tnSite* second = path->nthPoint(1);
    // reversepoints toggles the given point and those after it, while reversepoint toggles one
    // point alone.
    EXPECT_EQ(1, path->reversepoints(second));
    EXPECT_EQ((std::vector<int>{1, 0, 0, 0}), directions(path));
    EXPECT_EQ(1, path->reversepoint(second));
    EXPECT_EQ((std::vector<int>{1, 1, 0, 0}), directions(path));

    // This site is on the path's own segment but was never added as a point, so sharing the
    // segment must not make it a member.
    tnSite* stranger = site("stranger", path->getSegment());
    EXPECT_EQ(0, path->member(stranger));
    EXPECT_EQ(1, path->member(second));
    // -1 marks a site that is not a point of the path; it cannot be mistaken for a time between 0
    // and 1.
    EXPECT_FLOAT_EQ(-1, path->time(stranger));
    EXPECT_EQ(0, path->reversepoint(stranger));
    EXPECT_EQ(0, path->reversepoints(stranger));
    EXPECT_EQ(0, path->deletePoint(stranger));
    EXPECT_EQ(nullptr, path->nthPoint(-1));
    EXPECT_EQ(nullptr, path->nthPoint(4));
    // settime changes the point but answers -1 all the same.
    EXPECT_EQ(-1, path->settime(second, 0.4f));
    EXPECT_FLOAT_EQ(0.4f, path->time(second));
}

TEST_F(PathTest, NewAndDeletedPointsRenumberThePath)
{
    tnPath* path = pathThrough({gMatrix(), translation(10, 0, 0)});
    ASSERT_EQ(1, path->newPoint(0));
    ASSERT_EQ(3, path->numPoints());
    // The new point lies on the old curve, a quarter of the way along.
    gMatrix inserted;
    path->nthPoint(1)->getLocation(&inserted);
    EXPECT_NEAR(2.5f, inserted.m[3][0], 0.2f);
    EXPECT_EQ((std::vector<std::string>{"pnt0", "pnt1", "pnt2"}), pointNames(path));

    // Indices before the first point and past the last are accepted, and each call still adds a
    // point.
    ASSERT_EQ(1, path->newPoint(-1));
    ASSERT_EQ(1, path->newPoint(10));
    EXPECT_EQ(5, path->numPoints());
    // Renumbering spreads the times evenly over the path: with five points, the second is at 1/4.
    EXPECT_FLOAT_EQ(0.25f, path->time(path->nthPoint(1)));

    tnSite* doomed = path->nthPoint(2);
    // The count is taken before the deletion, since deletePoint must remove the site from the
    // segment as well as the point from the path.
    int sites = circlistlength(path->getSegment()->getSites());
    EXPECT_EQ(1, path->deletePoint(doomed));
    EXPECT_EQ(4, path->numPoints());
    EXPECT_EQ(sites - 1, circlistlength(path->getSegment()->getSites()));
    EXPECT_EQ((std::vector<std::string>{"pnt0", "pnt1", "pnt2", "pnt3"}), pointNames(path));
}

// A point whose site a joint connects or a figure hangs from stays, as DeleteSite keeps such a
// site: deleting it left the joint reaching for a freed site.
TEST_F(PathTest, APointThatAJointConnectsIsNotDeleted)
{
    tnPath* path = tnPath::create("p");
    tnSegmentImp* paths = path->getSegment();
    tnFigureImp* figure = paths->getFigureImp();
    tnSite* held = path->nthPoint(1);
    // The joint ties the path's second point to a site on another segment of the same figure.
    tnJointImp* j = joint("j", figure, held, site("base", NewSegment("arm", figure)));
    MessageCapture capture;
    EXPECT_EQ(0, path->deletePoint(held));
    const std::vector<std::string> refused{
        "can't delete site p.paths.pnt1: joints are connected to it\n"};
    EXPECT_EQ(refused, capture.errors());
    EXPECT_EQ(2, path->numPoints());
    EXPECT_EQ(held, j->site(1));
    EXPECT_EQ(1, circlistlength(static_cast<tnSiteImp*>(held)->getJoints()));
    // No joint holds the first point, so it can go, even though that leaves the path with a single
    // point.
    EXPECT_EQ(1, path->deletePoint(path->nthPoint(0)));
    EXPECT_EQ(1, path->numPoints());
}

TEST_F(PathTest, NewPointRefusesAtTheSplinesLimit)
{
    tnPath* path = tnPath::create("p");
    // Points are added at the end until the limit of 200; the next request must answer 0 and leave
    // the count alone.
    while (path->numPoints() < tnPath::maxNumPoints())
        ASSERT_EQ(1, path->newPoint(path->numPoints()));
    EXPECT_EQ(200, path->numPoints());
    EXPECT_EQ(0, path->newPoint(0));
    EXPECT_EQ(200, path->numPoints());
    // 1023 is the next count in the series 31, 63, 127, 255, 511, and 200 points at five samples
    // each need 1000.
    EXPECT_EQ(1023, path->numInterpPoints());
}

TEST_F(PathTest, MovingAPointSiteRebuildsTheCurve)
{
    tnPath* path = tnPath::create("p");
    int stamp = path->getRebuildStamp();
    // The point is at the origin already, so this write changes nothing.
    path->nthPoint(1)->setLocation(translation(0, 0, 0));
    EXPECT_EQ(stamp, path->getRebuildStamp()) << "an unchanged location rebuilds nothing";
    path->nthPoint(1)->setLocation(translation(0, 8, 0));
    EXPECT_GT(path->getRebuildStamp(), stamp);
    EXPECT_NEAR(8, path->getLength(1), 1e-4f);
    // Other sites of the segment do not bend the curve.
    stamp = path->getRebuildStamp();
    // Evaluating the path moves this site, so a rebuild in answer to its moves would follow each
    // evaluation.
    path->getMovingSite()->setLocation(translation(1, 2, 3));
    EXPECT_EQ(stamp, path->getRebuildStamp());
}

TEST_F(PathTest, BoxOfTheSamples)
{
    tnPath* path = pathThrough({gMatrix(), translation(10, 0, 0)});
    float low[3] = {};
    float high[3] = {};
    // With a last argument of 0 the box is computed afresh, and the values passed in do not count.
    ASSERT_EQ(1, path->bbox(gMatrix(), low, high, 0));
    EXPECT_TRUE(near3(low, 0, 0, 0, 1e-5f));
    EXPECT_TRUE(near3(high, 10, 0, 0, 1e-4f));

    float wideLow[3] = {-5, -5, -5};
    float wideHigh[3] = {5, 5, 5};
    // With 1 the given box is only widened: the high x goes from 5 to 10 while the other sides,
    // which already enclose the path, stay.
    ASSERT_EQ(1, path->bbox(gMatrix(), wideLow, wideHigh, 1));
    EXPECT_TRUE(near3(wideLow, -5, -5, -5, 0));
    EXPECT_TRUE(near3(wideHigh, 10, 5, 5, 1e-4f));

    // The matrix is applied to the samples first, so the box rises by 7 in y.
    ASSERT_EQ(1, path->bbox(translation(0, 7, 0), low, high, 0));
    EXPECT_TRUE(near3(low, 0, 7, 0, 1e-5f));

    // The segment's box is the path's.
    gVector min;
    gVector max;
    ASSERT_EQ(1, path->getSegment()->getBoundingBox(&min, &max, 0, 0, nullptr));
    EXPECT_NEAR(10, max.v[0], 1e-4f);

    // A path that never had two points has no box.
    tnSegmentImp* bare = NewSegment("bare", static_cast<tnFigureImp*>(path->getFigure()));
    tnPath lonely(bare, nullptr);
    // The same array stands for both corners, so one check shows that a refused call writes to
    // neither.
    float kept[3] = {1, 2, 3};
    EXPECT_EQ(0, lonely.bbox(gMatrix(), kept, kept, 0));
    EXPECT_TRUE(near3(kept, 1, 2, 3, 0));
    EXPECT_EQ(0, bare->getBoundingBox(&min, &max, 0, 0, nullptr));
}

TEST_F(PathTest, PathWithoutCurveEvaluatesNothing)
{
    tnFigureImp* figure = NewFigure("f");
    tnSegmentImp* segment = NewSegment("s", figure);
    tnSiteImp* moving = site("moving", segment, translation(1, 2, 3));
    auto* path = new tnPath(segment, moving);
    // One point is not enough for a curve, so init succeeds and sets up the samples but fits no
    // spline.
    path->addpoint(0, site("only", segment, translation(4, 0, 0)), 1);
    EXPECT_EQ(1, path->init(1));
    EXPECT_EQ(31, path->numInterpPoints());
    EXPECT_FALSE(path->getInterp()->hasSpline());
    // Without a curve the evaluation answers the identity and must leave the moving site at (1, 2,
    // 3); resampling must do the same.
    EXPECT_TRUE(matricesNear(gMatrix(), path->eval(0.5f, 1), 0));
    EXPECT_EQ(1, path->interpolate());
    gMatrix m;
    moving->getLocation(&m);
    EXPECT_TRUE(matricesNear(translation(1, 2, 3), m, 0));
    EXPECT_FLOAT_EQ(0, path->getLength(1));
    // Here any length gives time 0, whereas a fitted curve of zero length gives 1 for a length
    // past its end.
    EXPECT_FLOAT_EQ(0, path->getTime(3));
}

// Deleting a point site or the moving site by itself leaves the path with no reference to it.
TEST_F(PathTest, DeletedSitesLeaveThePath)
{
    tnPath* path = tnPath::create("p");
    path->newPoint(0);
    tnSite* doomed = path->nthPoint(1);
    // The site is deleted directly, not through deletePoint, so its own destruction has to take it
    // out of the path.
    delete doomed;
    EXPECT_EQ(2, path->numPoints());
    EXPECT_EQ(0, path->member(doomed));
    delete path->getMovingSite();
    EXPECT_EQ(nullptr, path->getMovingSite());
    // Building and evaluating must work with no moving site to place. The remaining points, once
    // pnt0 and pnt2, are numbered without a gap by the end.
    EXPECT_EQ(1, path->init(1));
    path->eval(0.5f, 1);
    EXPECT_EQ((std::vector<std::string>{"pnt0", "pnt1"}), pointNames(path));
}

TEST_F(PathTest, PathGoesWithItsFigure)
{
    tnPath* path = tnPath::create("p");
    tnPath* other = tnPath::create("q");
    EXPECT_EQ(2, circlistlength(tnPath::_list));
    tnFigure::destroy(path->getFigure());
    EXPECT_EQ(nullptr, tnPath::find("p"));
    EXPECT_EQ(other, tnPath::find("q"));
    EXPECT_EQ(1, circlistlength(tnPath::_list));
}

// Paths given points on sites of their own and of other paths' segments, while sites, points and
// whole path figures go and paths are renamed at random: every path keeps the points and moving
// site a walk of all paths would leave it, and each lookup by name gives the first path of the name
// on the list.
TEST_F(PathTest, SitesGoingAndLookupsMatchAPlainWalkOnRandomChanges)
{
    std::mt19937 random(7);
    // What the test expects of one path. The sites are a multiset because the same site can be
    // added to a path as several points.
    struct Model {
        tnPath* path;
        std::multiset<tnSite*> sites;
        tnSite* moving;
    };
    std::vector<Model> models;
    // Loose sites made by the test, which any path may take as points whichever path's segment
    // they are on.
    std::vector<tnSite*> pool;
    auto makePath = [&](const std::string& name) {
        tnPath* path = tnPath::create(name.c_str());
        Model m{path, {}, path->getMovingSite()};
        for (int i = 0; i < path->numPoints(); i++)
            m.sites.insert(path->nthPoint(i));
        models.push_back(m);
    };
    // Records the end of a site in the whole model: erasing by value drops each use of it in every
    // path, and the pool loses it so that no later step picks a freed site.
    auto siteGoes = [&](tnSite* site) {
        for (Model& m : models) {
            m.sites.erase(site);
            if (m.moving == site)
                m.moving = nullptr;
        }
        pool.erase(std::remove(pool.begin(), pool.end(), site), pool.end());
    };
    auto segmentOf = [](tnPath* path) { return path->getSegment(); };
    for (int i = 0; i < 4; i++)
        makePath("p" + std::to_string(i));
    const std::vector<std::string> names = {"p0", "p1", "p2", "p3", "q"};
    for (int step = 0; step < 1500; step++) {
        Model& some = models[random() % models.size()];
        // 0 and 1 make a site, 2 adds a point, 3 deletes a site, 4 deletes a point, 5 reverses, 6
        // renames, and 7 destroys a path one time in four. An empty pool turns any action into
        // making a site, and 4 on a path without points falls through to the last branch.
        const int action = static_cast<int>(random() % 8);
        if (action < 2 || pool.empty()) {
            pool.push_back(new tnSiteImp(("s" + std::to_string(step)).c_str(),
                                         segmentOf(models[random() % models.size()].path)));
        } else if (action == 2) {
            tnSite* site = pool[random() % pool.size()];
            // t is one of 0, 0.25, 0.5, 0.75 and 1, so points with equal times come up often.
            some.path->addpoint(static_cast<float>(random() % 5) / 4, site, 1);
            some.sites.insert(site);
        } else if (action == 3) {
            tnSite* site = pool[random() % pool.size()];
            siteGoes(site);
            delete site;
        } else if (action == 4 && some.path->numPoints() > 0) {
            tnSite* site = some.path->nthPoint(static_cast<int>(random() % some.path->numPoints()));
            some.sites.erase(some.sites.find(site));
            // deletePoint destroys the site, so the other paths that use it lose it too, not only
            // the one asked.
            siteGoes(site);
            EXPECT_EQ(1, some.path->deletePoint(site));
        } else if (action == 5) {
            some.path->reverse();
        } else if (action == 6) {
            some.path->setName(names[random() % names.size()].c_str());
        } else if (random() % 4 == 0) {
            tnSegmentImp* going = segmentOf(some.path);
            // The figure takes down all sites on its segment, including loose ones that serve
            // other paths as points, so each is recorded before the figure goes.
            for (tnSite* site : gList::snapshot<tnSite>(going->getSites()))
                siteGoes(site);
            tnFigure::destroy(some.path->getFigure());
            // The last model fills the gap and a new path is added, so the number of paths stays
            // at four. The reference is not used after makePath, whose push_back may move the
            // vector's elements.
            some = models.back();
            models.pop_back();
            makePath("n" + std::to_string(step));
        }
        for (const Model& m : models) {
            std::multiset<tnSite*> points;
            for (int i = 0; i < m.path->numPoints(); i++)
                points.insert(m.path->nthPoint(i));
            // Multisets compare which sites are used and how often, but not their order, which
            // reversing changes.
            ASSERT_EQ(m.sites, points) << "step " << step;
            ASSERT_EQ(m.moving, m.path->getMovingSite()) << "step " << step;
        }
        for (const std::string& name : names) {
            // The plain walk takes the first path of that name on the list and stays null if there
            // is none, so find must also answer null for a name not in use.
            tnPath* walked = nullptr;
            for (tnPath* path : gList::snapshot<tnPath>(tnPath::_list))
                if (!walked && path->getName() && name == path->getName())
                    walked = path;
            ASSERT_EQ(walked, tnPath::find(name.c_str())) << "step " << step;
        }
    }
    EXPECT_EQ(static_cast<int>(models.size()), circlistlength(tnPath::_list));
}

TEST_F(PathTest, RenamingThePathRenamesItsFigure)
{
    tnPath* path = tnPath::create("p");
    // The path and its figure share one name, so renaming the path must show in the figure and in
    // the full name as well.
    EXPECT_EQ(1, path->setName("road"));
    EXPECT_STREQ("road", path->getFigure()->getName());
    EXPECT_STREQ("road", path->getName());
    EXPECT_STREQ("road", path->getFullName());
    // A second path asking for the same name gets its figure's unique one.
    tnPath* second = tnPath::create("road");
    EXPECT_STREQ(second->getFigure()->getName(), second->getName());
    EXPECT_STRNE("road", second->getName());
}

}  // namespace
