// The "path" field of a segment block: read through the description language, written back and
// read again.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "gList.h"
#include "language/tnPathBlocks.h"
#include "support/MathAssertions.h"
#include "support/PathFigure.h"
#include "support/SceneBuilders.h"
#include "support/SceneRoundTrip.h"
#include "support/TamselText.h"
#include "tnFigure.h"
#include "tnPath.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"

namespace {

// The points of a path field over sites pnt0 .. pnt(n-1), t evenly spaced, directions as given.
std::string pointsText(int n, bool withDirections = true)
{
    std::string text;
    for (int i = 0; i < n; i++) {
        // The divisor n - 1 makes the last t exactly 1, and a single point takes 0.00 to avoid
        // dividing by zero. For n = 3 the items are "(site)pnt0, 0.00, 1", "(site)pnt1, 0.50, 0"
        // and "(site)pnt2, 1.00, 1". Up to 101 points the step is at least 0.01, so two decimals
        // still tell neighbours apart.
        char item[80];
        // Decimals enough for every point to rise above the one before.
        std::snprintf(item, sizeof item, "%s(site)pnt%d, %.*f", i ? ", " : "", i, n > 101 ? 4 : 2,
                      n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f);
        text += item;
        if (withDirections)
            text += i % 2 ? ", 0" : ", 1";
    }
    return text;
}

// Gives the path field of the segment as text, indented by level. A segment without a path gives
// an empty string.
std::string written(tnSegmentImp* segment, int level)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&buffer, &size);
    WritePathField(file, segment, level);
    // The stream must be closed before buffer and size are read: open_memstream brings them up to
    // date only on a flush or close.
    std::fclose(file);
    std::string text(buffer, size);
    // The memory of the stream belongs to the caller, so it is released once the text has been
    // copied.
    std::free(buffer);
    return text;
}

// Both helpers look their object up by name on each call, so they follow a figure that was
// destroyed and read again. They stop finding it once the figure is no longer called "walk".
class PathFieldTest : public TamselTest {
protected:
    tnSegmentImp* segment()
    {
        tnFigure* figure = tnFigureImp::find(env->getFigures(), "walk");
        return figure ? static_cast<tnSegmentImp*>(figure->findSegment("paths")) : nullptr;
    }
    // Needs a segment that exists, since the result of segment() is used without a check.
    tnSite* siteNamed(const char* name)
    {
        return static_cast<tnSite*>(tnObject::find(segment()->getSites(), name));
    }
};

TEST_F(PathFieldTest, FieldMakesThePathOfItsSegment)
{
    read(walkFigure({"trans(0, 0, 0)", "trans(10, 0, 0)"},
                    "path = (\"spline\", 10, (site)point, (site)pnt0, 0.00, 1, "
                    "(site)pnt1, 1.00, 0);"));
    EXPECT_TRUE(errors().empty()) << errors()[0];
    ASSERT_NE(nullptr, segment());
    tnPath* path = segment()->getPath();
    ASSERT_NE(nullptr, path);
    // Kind 3 marks a segment that holds a path; the tests of refused fields below find kind 1
    // instead.
    EXPECT_EQ(3, segment()->getKind());
    EXPECT_STREQ("walk", path->getName());
    EXPECT_EQ(path, tnPath::find("walk"));
    EXPECT_EQ(2, path->getInterpolationType());
    // The field asks for 10 samples but the path holds 31, and the written field further down
    // carries 31, not the 10 that was read.
    EXPECT_EQ(31, path->numInterpPoints());
    ASSERT_EQ(2, path->numPoints());
    EXPECT_EQ(siteNamed("pnt0"), path->nthPoint(0));
    EXPECT_EQ(1, path->point(0).direction);
    EXPECT_EQ(0, path->point(1).direction);
    EXPECT_EQ(siteNamed("point"), path->getMovingSite());
    // Read points are shown; the moving site stands at the end of the curve.
    EXPECT_EQ(1, path->nthPoint(1)->getDisplay());
    gMatrix moving;
    path->getMovingSite()->getLocation(&moving);
    EXPECT_TRUE(matricesNear(translation(10, 0, 0), moving, 1e-4f));
    EXPECT_NEAR(10, path->getLength(1), 1e-3f);

    EXPECT_EQ("    path = (\"spline\", 31, (site)point,\n"
              "        (site)pnt0, 0.00, 1,\n"
              "        (site)pnt1, 1.00, 0);\n",
              written(segment(), 1));
}

TEST_F(PathFieldTest, LinearTypeAndMoreSamplesAreKept)
{
    read(walkFigure({"trans(0, 0, 0)", "trans(0, 5, 0)"},
                    "path = (\"linear\", 100, (site)point, " + pointsText(2) + ");"));
    tnPath* path = segment()->getPath();
    ASSERT_NE(nullptr, path);
    EXPECT_EQ(0, path->getInterpolationType());
    EXPECT_EQ(127, path->numInterpPoints());
    // Comparing the result of find with 0 checks how the text begins and leaves the points after
    // it open. At level 0 the field has no indentation.
    EXPECT_EQ(0u, written(segment(), 0).find("path = (\"linear\", 127, (site)point,\n"));
}

TEST_F(PathFieldTest, PointsWithoutDirectionsAreWarnedAboutOneByOne)
{
    read(walkFigure({"trans(0, 0, 0)", "trans(5, 0, 0)", "trans(9, 0, 0)"},
                    "path = (\"spline\", 31, (site)point, " + pointsText(3, false) + ");"));
    // One error comes along with the three warnings, yet the path is made with all three points,
    // each taking direction 0.
    EXPECT_EQ(1u, errors().size());
    EXPECT_EQ(3u, warnings().size());
    EXPECT_EQ("missing path point direction component.\n", warnings().at(0));
    tnPath* path = segment()->getPath();
    ASSERT_NE(nullptr, path);
    ASSERT_EQ(3, path->numPoints());
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(0, path->point(i).direction);
}

// Without a moving site the points follow the sample count; the path then moves no site and is
// written without one.
TEST_F(PathFieldTest, MovingSiteMayBeLeftOut)
{
    // The interpolation type is left out here as well as the moving site; the text written below
    // shows that "spline" takes its place.
    read(walkFigure({"trans(0, 0, 0)", "trans(5, 0, 0)"}, "path = (31, " + pointsText(2) + ");"));
    EXPECT_TRUE(errors().empty());
    tnPath* path = segment()->getPath();
    ASSERT_NE(nullptr, path);
    EXPECT_EQ(nullptr, path->getMovingSite());
    EXPECT_EQ(2, path->numPoints());
    // Evaluating has to work with a null moving site.
    path->eval(0.5f, 1);
    EXPECT_EQ("path = (\"spline\", 31,\n    (site)pnt0, 0.00, 1,\n    (site)pnt1, 1.00, 0);\n",
              written(segment(), 0));
}

TEST_F(PathFieldTest, FieldsWithTooFewOrTooManyPointsAreRefused)
{
    const int many = tnPath::maxNumPoints() + 1;
    // As many sites as the largest case names, so each point refers to a site that exists and the
    // number of points alone decides the refusal.
    std::vector<std::string> locations(static_cast<size_t>(many), "trans(1, 2, 3)");
    for (int n : {0, 1, many}) {
        // Messages gather across reads, so they are cleared for the count of one error to hold in
        // each round.
        messages.clear();
        read(walkFigure(locations, "path = (\"spline\", 31, (site)point, " + pointsText(n) + ");"));
        ASSERT_NE(nullptr, segment());
        EXPECT_EQ(1, segment()->getKind()) << n << " points";
        EXPECT_EQ(nullptr, segment()->getPath()) << n << " points";
        EXPECT_EQ(1u, errors().size()) << n << " points";
        // A refused field must not leave a half-made path behind in the global list.
        EXPECT_EQ(0, circlistlength(tnPath::_list));
        EXPECT_EQ("", written(segment(), 0));
        // The next round reads a figure of the same name, which has to start without the sites and
        // segment of this one.
        tnFigure::destroy(segment()->getFigure());
    }
}

TEST_F(PathFieldTest, RefusedFieldLeavesTheOldPathAsItWas)
{
    // 63 samples differ from both the default of 31 and the count in the refused field, so a reset
    // to defaults would show as clearly as a partial overwrite.
    read(walkFigure({"trans(0, 0, 0)", "trans(5, 0, 0)"},
                    "path = (\"spline\", 63, (site)point, " + pointsText(2) + ");"));
    tnPath* path = segment()->getPath();
    ASSERT_NE(nullptr, path);
    // One point is too few, so the whole field is refused. Its type and count are valid and differ
    // from the old ones, which shows that neither is applied ahead of the refusal.
    read("figure walk { segment paths {\n"
         "    path = (\"linear\", 31, (site)point, (site)pnt0, 0, 1);\n} }");
    EXPECT_EQ(path, segment()->getPath());
    EXPECT_EQ(2, path->getInterpolationType());
    EXPECT_EQ(63, path->numInterpPoints());
    EXPECT_EQ(2, path->numPoints());
    EXPECT_EQ(1, circlistlength(tnPath::_list));
}

TEST_F(PathFieldTest, PointsOfAnotherSegmentAreRefused)
{
    // The last block names no moving site: pnt0 is followed by a number and so is read as the
    // first point. The site of segment "other" is dropped with one error, and pnt0 and pnt2 are
    // enough to replace the earlier path of three points.
    read(walkFigure({"trans(0, 0, 0)", "trans(5, 0, 0)", "trans(9, 0, 0)"},
                    "path = (\"spline\", 31, (site)point, " + pointsText(3) + ");") +
         "figure walk { segment other { } site other.far { } }\n"
         "figure walk { segment paths {\n"
         "    path = (\"spline\", 31, (site)pnt0, 0, 1, (site)walk.other.far, 0.5, 1,\n"
         "            (site)pnt2, 1, 1);\n} }\n");
    EXPECT_EQ(1u, errors().size());
    tnPath* path = segment()->getPath();
    ASSERT_NE(nullptr, path);
    EXPECT_EQ(2, path->numPoints());
    EXPECT_EQ(1, circlistlength(tnPath::_list));
}

// A path segment read again replaces its path, also when its figure was renamed since and the
// path's name no longer leads to it.
TEST_F(PathFieldTest, ReadingAgainReplacesThePath)
{
    read(walkFigure({"trans(0, 0, 0)", "trans(5, 0, 0)"},
                    "path = (\"spline\", 31, (site)point, " + pointsText(2) + ");"));
    // This pointer is checked here and not used again, since the next read replaces the path it
    // points to.
    tnPath* first = segment()->getPath();
    ASSERT_NE(nullptr, first);
    read("figure walk { segment paths { path = (\"spline\", 31, (site)point, " + pointsText(2) +
         "); } }");
    ASSERT_NE(nullptr, segment()->getPath());
    EXPECT_EQ(1, circlistlength(tnPath::_list));

    // From here on segment() finds nothing, as it looks for a figure called "walk"; the checks
    // below go through the path's name instead.
    segment()->getFigure()->setName("stroll");
    read("figure stroll { segment paths { path = (\"spline\", 31, (site)point, " + pointsText(2) +
         "); } }");
    // A second entry would mean that the old path was searched for by the figure's new name,
    // missed, and left in the list beside the new one.
    EXPECT_EQ(1, circlistlength(tnPath::_list));
    EXPECT_EQ(nullptr, tnPath::find("walk"));
    ASSERT_NE(nullptr, tnPath::find("stroll"));
    EXPECT_STREQ("paths", tnPath::find("stroll")->getSegment()->getName());
}

// Paths built through the library, written as their field and read back into a fresh segment,
// give the same curve (the field keeps t to two decimals: the points stand at quarters).
TEST_F(PathFieldTest, WrittenFieldReadsBackToTheSameCurve)
{
    // The fixed seed gives the same poses on each run, so a failing round can be repeated.
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> coordinate(-50, 50);
    std::uniform_real_distribution<float> angle(-3, 3);
    for (int round = 0; round < 4; round++) {
        std::vector<std::string> locations;
        std::vector<gMatrix> matrices;
        for (int i = 0; i < 5; i++) {
            float a[3] = {angle(random), angle(random), angle(random)};
            float p[3] = {coordinate(random), coordinate(random), coordinate(random)};
            char text[200];
            // The angles are drawn in radians and the text takes degrees, hence the factor: 3
            // radians are written as about 171.887.
            std::snprintf(text, sizeof text, "xyz(%.6f, %.6f, %.6f) * trans(%.6f, %.6f, %.6f)",
                          a[0] * 57.29578049, a[1] * 57.29578049, a[2] * 57.29578049, p[0], p[1],
                          p[2]);
            locations.push_back(text);
        }
        read(walkFigure(locations, ""));
        tnSegmentImp* original = segment();
        auto* path = new tnPath(original, siteNamed("point"));
        path->setName("walk");
        for (int i = 0; i < 5; i++) {
            std::string name = "pnt" + std::to_string(i);
            // Directions alternate and the round shifts them, so round 0 gives 0, 1, 0, 1, 0 and
            // round 1 gives 1, 0, 1, 0, 1.
            path->addpoint(0.25f * i, siteNamed(name.c_str()), (round + i) % 2);
        }
        // A path built by hand needs its samples computed before they are compared below; a path
        // read from a field arrives with them.
        path->init(0);
        path->interpolate();
        const std::string field = written(original, 2);
        ASSERT_FALSE(field.empty());

        // The copy gets the same site locations under another figure name, so both paths exist
        // side by side and can be compared sample by sample.
        read(walkFigure(locations, field, "copy"));
        tnSegmentImp* copy = static_cast<tnSegmentImp*>(
            tnFigureImp::find(env->getFigures(), "copy")->findSegment("paths"));
        tnPath* back = copy->getPath();
        ASSERT_NE(nullptr, back) << field;
        EXPECT_EQ(field, written(copy, 2));
        ASSERT_EQ(path->numInterpPoints(), back->numInterpPoints());
        for (int i = 0; i < path->numInterpPoints(); i++)
            EXPECT_TRUE(matricesNear(path->getInterp()->sample(i), back->getInterp()->sample(i),
                                     2e-3f))
                << "round " << round << " sample " << i;
        EXPECT_NEAR(path->getLength(1), back->getLength(1), 1e-2f);
        tnFigure::destroy(original->getFigure());
        tnFigure::destroy(copy->getFigure());
        // The paths go with their figures, including the one made here with new, so nothing
        // deletes it separately.
        EXPECT_EQ(0, circlistlength(tnPath::_list));
    }
}

// A new path hides its last point; reading a path field shows every point, so the writer hides
// it again after the field.
TEST_F(PathFieldTest, ANewPathsHiddenPointReadsBackHidden)
{
    // Creating a path by name also makes a figure of that name, with a segment "paths" and two
    // points.
    tnPath* path = tnPath::create("route");
    ASSERT_NE(nullptr, path);
    ASSERT_EQ(0, path->point(1).site->getDisplay());
    std::string first, second;
    ASSERT_EQ(1, SceneRoundTrip().readBack(first, second));
    // The closing brace is part of the searched text, so the visibility line must be the last one
    // in the segment block and thus follow the path field. Placed before the field, it would be
    // undone when the field shows its points.
    const std::string hidden = "        site pnt1->visibility = 0;\n    }\n";
    EXPECT_NE(std::string::npos, first.find(hidden)) << first;
    EXPECT_NE(std::string::npos, second.find(hidden)) << second;
    // The figure is looked up again because the scene has been read back, and the checks concern
    // the objects that reading made.
    tnFigure* route = tnFigureImp::find(env->getFigures(), "route");
    ASSERT_NE(nullptr, route);
    tnPath* back = static_cast<tnSegmentImp*>(route->findSegment("paths"))->getPath();
    ASSERT_NE(nullptr, back);
    ASSERT_EQ(2, back->numPoints());
    EXPECT_EQ(1, back->point(0).site->getDisplay());
    EXPECT_EQ(0, back->point(1).site->getDisplay());
}

}  // namespace

TEST_F(PathFieldTest, SampleCountsBeyondAnyPathAreRefusedAndTheDefaultKept)
{
    // 65535 is the largest count taken. One more, a negative number, a large exponent and a number
    // too long for an integer each give one error and the default of 31.
    const struct {
        const char* count;
        int samples;
        size_t errors;
    } cases[] = {
        {"65535", 65535, 0},
        {"65536", 31, 1},
        {"-5", 31, 1},
        {"1e9", 31, 1},
        {"31555555555555555555555555555555555555555555", 31, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        env->clear();
        // Messages are not cleared between cases, so each case counts the errors added since this
        // point.
        const size_t before = errors().size();
        read(walkFigure({"trans(0, 0, 0)", "trans(10, 0, 0)"},
                        std::string("path = (\"spline\", ") + c.count + ", (site)point, " +
                            pointsText(2) + ");"));
        EXPECT_EQ(c.errors, errors().size() - before);
        ASSERT_NE(nullptr, segment());
        // A bad sample count costs just the count: the path is still made from its points.
        ASSERT_NE(nullptr, segment()->getPath());
        EXPECT_EQ(c.samples, segment()->getPath()->numInterpPoints());
    }
}

namespace {

// Points whose parameter does not rise above the one before are refused: the curve through them
// would divide by nothing. Parameters closer than two decimals are written apart.
TEST_F(PathFieldTest, ParametersThatDoNotRiseAreRefusedAndCloseOnesKeptApart)
{
    const std::vector<std::string> at = {"trans(0, 0, 0)", "trans(5, 0, 0)", "trans(9, 0, 0)"};
    read(walkFigure(at, "path = (\"spline\", 31, (site)point, (site)pnt0, 0, 1, "
                        "(site)pnt1, 0, 1, (site)pnt2, 1, 0);"));
    EXPECT_EQ(1u, errors().size());
    ASSERT_NE(nullptr, segment());
    tnPath* path = segment()->getPath();
    ASSERT_NE(nullptr, path);
    EXPECT_EQ(2, path->numPoints());
    // A zero step in t would show up as infinite or NaN entries. k runs through the 4 by 4 matrix
    // row by row, so k = 6 is row 1, column 2.
    for (int i = 0; i < path->numInterpPoints(); i++)
        for (int k = 0; k < 16; k++)
            ASSERT_TRUE(std::isfinite(path->getInterp()->sample(i).m[k / 4][k % 4])) << i;
    tnFigure::destroy(segment()->getFigure());
    messages.clear();

    // With two decimals both 0.001 and 0.004 would be written as 0.00, and reading that back would
    // refuse the second point.
    read(walkFigure(at, "path = (\"spline\", 31, (site)point, (site)pnt0, 0.001, 1, "
                        "(site)pnt1, 0.004, 1, (site)pnt2, 1, 0);"));
    EXPECT_TRUE(errors().empty()) << errors().front();
    const std::string field = written(segment(), 2);
    read(walkFigure(at, field, "copy"));
    EXPECT_TRUE(errors().empty()) << errors().front() << field;
    // The path carries the name of the figure it was read into, so the copy is found without going
    // through its segment.
    tnPath* back = tnPath::find("copy");
    ASSERT_NE(nullptr, back);
    ASSERT_EQ(3, back->numPoints()) << field;
    // Compared exactly, not within a tolerance: the written digits must lead back to the same
    // float.
    EXPECT_EQ(0.001f, back->point(0).t);
    EXPECT_EQ(0.004f, back->point(1).t);
    EXPECT_EQ(field, written(back->getSegment(), 2));
}

}  // namespace
