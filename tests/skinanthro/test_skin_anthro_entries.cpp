// The scaling entries of the smooth-skin scaler on the skin-scaling rig: what each refuses before
// anything changes, the stature and weight regressions, the units, the percentile lookups, and a
// rig that lacks an element.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "anthro/ScriptLog.h"
#include "skinanthro/SkinScaleBody.h"
#include "skinanthro/SkinScaleRig.h"
#include "tnPy.h"
#include "tnValue.h"

namespace {

using MSG = tnAnthroScale::ANTHRO_MSG;

// Calls the scaler's entries on a human from the rig and judges each call by its return code, the
// height and weight kept in the scaler's record, the properties left on the figure, and snapshots
// of the body. Refusals must leave the body, the properties and the record as they were; accepted
// calls must record centimetres and kilograms whatever units the arguments came in. The fixture
// builds the scaler on top of the rig's own set-up, and a derived fixture adds a Python module
// that answers percentile queries and logs them, so the tests can also check which lookups were
// made and in what order.
class SkinScaleEntries : public SkinScaleRig {
protected:
    void SetUp() override
    {
        SkinScaleRig::SetUp();
        // A fatal assertion in the base set-up only returns from that function, so without this
        // check the scaler would be built on a rig that failed to load.
        if (HasFatalFailure())
            return;
        s = std::make_unique<SkinDriverScaler>(human, "ANSUR");
    }
    bool hasProperty(const char* name)
    {
        tnValue value;
        // Only presence counts here: a property with any value, even an empty one, is enough.
        return figure->getProperty(name, &value) != 0;
    }
    // The stature (cm) and weight (kg) the last scaling took, from the scaler's record.
    float scaledStature() { return s->scalingDimensions.HT; }
    float scaledWeight() { return s->scalingDimensions.WT; }

    // Built anew for each test, so its record starts without a scaling; stays null when the rig's
    // set-up fails.
    std::unique_ptr<SkinDriverScaler> s;
};

TEST_F(SkinScaleEntries, RefusedValuesChangeNothing)
{
    // NaN compares false with both limits, so a check that only asks whether a value is below or
    // above them would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A -1 asks for the value to be derived from the other one. The finite cases sit just outside
    // 120 to 250 cm and 25 to 250 kg. With a weight of 400 the male ANSUR regression gives 149.80
    // + 0.3284 * 400, about 281 cm, so the derived stature is out of range as well as the weight.
    const struct {
        float stature, weight;
        const char* what;
    } cases[] = {
        {-1, -1, "nothing to derive from"}, {nan, 70, "stature NaN"},       {170, nan, "weight NaN"},
        {inf, 70, "stature infinite"},      {170, -inf, "weight infinite"}, {119.99f, 70, "stature below"},
        {250.01f, 70, "stature above"},     {170, 24.99f, "weight below"},  {170, 250.01f, "weight above"},
        {-1, 400, "derived stature above"}, {100, -1, "stature below, weight derived"},
    };
    const SkinScaleBody before = SkinScaleBody::of(figure, skin);
    for (const auto& c : cases) {
        EXPECT_EQ(s->scaleHeightNweight(c.stature, c.weight, nullptr), tnAnthroScale::ANTHRO_INVALID_VALUE)
            << c.what;
    }
    // Zero tolerance: a refused call may not even scale and restore, since rounding would show.
    expectSameBody(before, SkinScaleBody::of(figure, skin), 0);
    EXPECT_FALSE(hasProperty("height"));
    EXPECT_FALSE(hasProperty("HEAD_B"));
    // The record still holds the -1 it has before a first scaling, so the refusals come before the
    // targets are stored.
    EXPECT_EQ(scaledStature(), -1);
}

// The derived value's own range counts: a woman of 110 cm regresses to 25.27 kg, but 110 cm is out.
TEST_F(SkinScaleEntries, ADerivedWeightDoesNotRescueAStatureOutOfRange)
{
    s->changeAnthroDatabase(const_cast<char*>("ANSUR"));
    // Set before the new scaler is created; the assertion on its human type confirms that it sees
    // a woman, whose regression the test depends on.
    figure->setProperty("gender", tnValue("female"));
    tnSmoothSkinAnthroImp female(human, "ANSUR");
    ASSERT_EQ(female.getHumanType(), tnAnthroScale::HUMAN_FEMALE);
    // 25.27 kg lies above the 25 kg limit, so only the check on the given stature can refuse this
    // call.
    EXPECT_EQ(female.scaleHeightNweight(110, -1, nullptr), tnAnthroScale::ANTHRO_INVALID_VALUE);
    EXPECT_FALSE(hasProperty("height"));
}

TEST_F(SkinScaleEntries, TheRegressionsSupplyTheMissingValue)
{
    ASSERT_EQ(s->getHumanType(), tnAnthroScale::HUMAN_MALE);
    ASSERT_EQ(s->scaleHeightNweight(-1, 70, nullptr), tnAnthroScale::ANTHRO_OK);
    EXPECT_NEAR(scaledStature(), 149.803264825353 + 0.328431149790883 * 70, 1e-4);
    EXPECT_NEAR(scaledStature(), 172.79, 0.01);
    EXPECT_FLOAT_EQ(scaledWeight(), 70);

    // The expected coefficients below belong to this database, so the switch has to come before
    // the second scaling.
    s->changeAnthroDatabase(const_cast<char*>("NHANES"));
    ASSERT_EQ(s->scaleHeightNweight(175, -1, nullptr), tnAnthroScale::ANTHRO_OK);
    EXPECT_NEAR(scaledWeight(), 0.97371526315591 * 175 - 82.5788838932234, 1e-4);
    EXPECT_NEAR(scaledWeight(), 87.82, 0.01);
    EXPECT_FLOAT_EQ(scaledStature(), 175);
}

// The limits themselves are accepted, and an extreme body stays finite.
TEST_F(SkinScaleEntries, TheLimitsAreAccepted)
{
    // Opposite corners of the accepted range, the shortest with the heaviest and the tallest with
    // the lightest; both ends are inclusive.
    const struct {
        float stature, weight;
    } cases[] = {{120, 250}, {250, 25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stature);
        ASSERT_EQ(s->scaleHeightNweight(c.stature, c.weight, nullptr), tnAnthroScale::ANTHRO_OK);
        EXPECT_FLOAT_EQ(scaledStature(), c.stature);
        EXPECT_FLOAT_EQ(scaledWeight(), c.weight);
        EXPECT_TRUE(SkinScaleBody::of(figure, skin).finite());
    }
}

TEST_F(SkinScaleEntries, ValuesArriveInTheScalersUnits)
{
    ASSERT_TRUE(s->setAnthroDistUnits(tnScene::ft));
    ASSERT_TRUE(s->setAnthroWeightUnits(tnScene::lb));
    ASSERT_EQ(s->scaleHeightNweight(5.75f, 154, nullptr), tnAnthroScale::ANTHRO_OK);
    // 5.75 ft * 30.48 = 175.26 cm, and 154 lb * 0.454 = 69.916 kg. The tolerance is tight enough
    // to tell 0.454 from the exact pound, which would give 69.853.
    EXPECT_NEAR(scaledStature(), 175.26, 1e-3);
    EXPECT_NEAR(scaledWeight(), 69.916, 1e-3);

    // Grams: the figure's 72.5 kg reads 72500 g and comes back as 72.5 kg.
    figure->setProperty("weight", tnValue("72.5"));
    ASSERT_TRUE(s->setAnthroDistUnits(tnScene::cm));
    ASSERT_TRUE(s->setAnthroWeightUnits(tnScene::gram));
    EXPECT_FLOAT_EQ(s->getWeight(), 72500);
    // The weight is not passed, so it comes from the figure. Taken as kilograms, 72500 would fail
    // the range check, so an accepted call shows that the grams were converted.
    ASSERT_EQ(s->scaleHeight(180, nullptr), tnAnthroScale::ANTHRO_OK);
    EXPECT_FLOAT_EQ(scaledStature(), 180);
    EXPECT_NEAR(scaledWeight(), 72.5, 1e-4);

    // Inches: the weight entry keeps the present stature, passed in inches.
    ASSERT_TRUE(s->setAnthroDistUnits(tnScene::in));
    // Read before the scaling, which reshapes the body. Naming a unit overrides the scaler's own;
    // the call without one, below, answers in inches.
    const float cm = s->getMeasurement(tnAnthroScale::MEASUREMENT(0), tnScene::cm);
    EXPECT_NEAR(s->getMeasurement(tnAnthroScale::MEASUREMENT(0)), cm / 2.54, 1e-3);
    // Weight units are still grams, so this is 80 kg.
    ASSERT_EQ(s->scaleWeight(80000, nullptr), tnAnthroScale::ANTHRO_OK);
    EXPECT_NEAR(scaledStature(), cm, 0.01);
    EXPECT_NEAR(scaledWeight(), 80, 1e-4);
}

// A stand-in tnAnthro answers the percentile lookups and logs them.
class SkinScalePercentiles : public SkinScaleEntries {
protected:
    void SetUp() override
    {
        SkinScaleEntries::SetUp();
        if (HasFatalFailure())
            return;
        // Has to precede the import below, because pctl.py itself imports eqlog and is read from
        // this directory.
        startScriptWithModules(dir);
        // Answers are linear in the percentile, so the expected values can be worked out by hand:
        // height 150 + p / 2 cm and weight 50 + p / 4 kg. Percentile 13 returns -1, the answer for
        // no value.
        dir.file("pctl.py",
                 "import eqlog\n"
                 "def getPercentileHeight(db, p, sex):\n"
                 "    eqlog.calls.append('height|%s|%g|%s' % (db, p, sex))\n"
                 "    return -1 if p == 13 else 150 + p / 2.0\n"
                 "def getPercentileWeight(db, p, sex):\n"
                 "    eqlog.calls.append('weight|%s|%g|%s' % (db, p, sex))\n"
                 "    return -1 if p == 13 else 50 + p / 4.0\n");
        // The scaler's lookups go through the name tnAnthro, so the module is bound to that name.
        ASSERT_EQ(tnPy::evalSimple("import pctl as tnAnthro"), 1);
    }
    ScratchDir dir;
};

TEST_F(SkinScalePercentiles, AnUnansweredPercentileReturns4WithoutTouchingTheHuman)
{
    const SkinScaleBody before = SkinScaleBody::of(figure, skin);
    EXPECT_EQ(s->scalePercentileHeightNWeight(13, 50, nullptr), tnAnthroScale::ANTHRO_NO_PERCENTILE_VALUE);
    // The height is asked for first, and its failure ends the call before any weight query.
    EXPECT_EQ(takeScriptLog(), std::vector<std::string>({"height|ANSUR|13|male"}));
    EXPECT_EQ(s->scalePercentileHeightNWeight(50, 13, nullptr), tnAnthroScale::ANTHRO_NO_PERCENTILE_VALUE);
    EXPECT_EQ(takeScriptLog(), std::vector<std::string>({"height|ANSUR|50|male", "weight|ANSUR|13|male"}));
    EXPECT_EQ(s->scalePercentileHeight(13, nullptr), tnAnthroScale::ANTHRO_NO_PERCENTILE_VALUE);
    EXPECT_EQ(s->scalePercentileWeight(13, nullptr), tnAnthroScale::ANTHRO_NO_PERCENTILE_VALUE);
    EXPECT_EQ(s->scaleHeightNpercentileWeight(170, 13, nullptr), tnAnthroScale::ANTHRO_NO_PERCENTILE_VALUE);
    EXPECT_EQ(s->scaleWeightNpercentileHeight(70, 13, nullptr), tnAnthroScale::ANTHRO_NO_PERCENTILE_VALUE);
    expectSameBody(before, SkinScaleBody::of(figure, skin), 0);
    EXPECT_FALSE(hasProperty("height"));
}

TEST_F(SkinScalePercentiles, PercentilesScaleToTheDatabasesValues)
{
    ASSERT_TRUE(s->setAnthroDistUnits(tnScene::in));
    ASSERT_TRUE(s->setAnthroWeightUnits(tnScene::lb));
    // The script answers 150 + 40 / 2 = 170 cm and 50 + 80 / 4 = 70 kg. Those units are fixed,
    // although the scaler is set to inches and pounds.
    ASSERT_EQ(s->scalePercentileHeightNWeight(40, 80, nullptr), tnAnthroScale::ANTHRO_OK);
    EXPECT_EQ(takeScriptLog(), std::vector<std::string>({"height|ANSUR|40|male", "weight|ANSUR|80|male"}));
    EXPECT_NEAR(scaledStature(), 170, 1e-3);
    // Into pounds and back by the two factors the scalers have always used.
    EXPECT_NEAR(scaledWeight(), 70, 0.1);

    ASSERT_TRUE(s->setAnthroDistUnits(tnScene::cm));
    ASSERT_TRUE(s->setAnthroWeightUnits(tnScene::kg));
    ASSERT_EQ(s->scaleHeightNpercentileWeight(180, 60, nullptr), tnAnthroScale::ANTHRO_OK);
    EXPECT_FLOAT_EQ(scaledStature(), 180);
    EXPECT_FLOAT_EQ(scaledWeight(), 65);
    ASSERT_EQ(s->scaleWeightNpercentileHeight(75, 20, nullptr), tnAnthroScale::ANTHRO_OK);
    EXPECT_FLOAT_EQ(scaledStature(), 160);
    EXPECT_FLOAT_EQ(scaledWeight(), 75);
    // One query per call: the value given directly is never looked up.
    EXPECT_EQ(takeScriptLog(), std::vector<std::string>({"weight|ANSUR|60|male", "height|ANSUR|20|male"}));
}

// A failed lookup answers 0, which the range check refuses.
TEST_F(SkinScalePercentiles, ALookupThatFailsIsOutOfRange)
{
    ASSERT_EQ(tnPy::evalSimple("del tnAnthro"), 1);
    // Unlike the -1 of an unanswered percentile, which has its own return code, the 0 fails as a
    // stature below 120 cm.
    EXPECT_EQ(s->scalePercentileHeight(50, nullptr), tnAnthroScale::ANTHRO_INVALID_VALUE);
    EXPECT_FALSE(hasProperty("height"));
}

// Elements renamed in memory: the rig is incomplete, the call refused, each missing name reported
// once.
TEST_F(SkinScaleEntries, ARigWithoutAnElementIsNotSupported)
{
    // All three are fetched before any renaming, since they are found by the names about to
    // change.
    tnMeshGeometry* calf = mesh("calf_left");
    tnSite* ankle = site("right_lower_leg.distal");
    tnLandmark* buttock = landmark("buttock_right");
    ASSERT_NE(calf, nullptr);
    ASSERT_NE(ankle, nullptr);
    ASSERT_NE(buttock, nullptr);
    ASSERT_NE(0, calf->setName("shin_left"));
    ASSERT_NE(0, ankle->setName("ankle"));
    ASSERT_NE(0, buttock->setName("seat_right"));
    // Taken after the renaming, so both snapshots see the same names and differ only if the call
    // moves something.
    const SkinScaleBody before = SkinScaleBody::of(figure, skin);
    messages.clear();
    EXPECT_EQ(s->scaleHeightNweight(180, 80, nullptr), tnAnthroScale::ANTHRO_NOT_SUPPORTED);
    const std::vector<std::string> errors = messages.errors();
    for (const char* expected : {"ERROR: smooth-skin scaling: no mesh calf_left\n",
                                 "ERROR: smooth-skin scaling: no site right_lower_leg.distal\n",
                                 "ERROR: smooth-skin scaling: no landmark buttock_right\n"})
        EXPECT_EQ(std::count(errors.begin(), errors.end(), expected), 1) << expected;
    // With the count of one for each message, this rules out repeats and further complaints, and
    // shows that the check goes on past the first missing element.
    EXPECT_EQ(errors.size(), 3u);
    expectSameBody(before, SkinScaleBody::of(figure, skin), 0);
    EXPECT_FALSE(hasProperty("height"));
    EXPECT_EQ(scaledStature(), -1);
}

// The ear site "bottom_head.tragion_right" and a landmark "calf_left" are nothing the scaling needs:
// without them every entry scales, and the head's centre of mass takes the head's right side for
// the ear, so the body is the one a rig with its ear site on the head's right side gets.
TEST_F(SkinScaleEntries, ARigWithoutTheEarSiteOrALeftCalfLandmarkIsScaled)
{
    tnSite* tragion = site("bottom_head.tragion_right");
    tnLandmark* calf = landmark("calf_left");
    ASSERT_NE(tragion, nullptr);
    ASSERT_NE(calf, nullptr);
    gMatrix right;
    site("bottom_head.right")->getLocation(&right);
    // Puts the ear where the scaling is expected to fall back to, which makes this first body the
    // reference for the rig without the site.
    tragion->setLocation(&right);
    ASSERT_EQ(s->scaleHeightNweight(-1, 70, nullptr), tnAnthroScale::ANTHRO_OK);
    SkinScaleBody onTheRight = SkinScaleBody::of(figure, skin);
    // Sites are compared by name and the second body will lack this one, so it is dropped from the
    // reference.
    onTheRight.sites.erase("bottom_head.tragion_right");

    delete tragion;
    ASSERT_NE(0, calf->setName("shin_left"));
    messages.clear();
    // The same request as for the reference. Each scaling starts from the unscaled rig, so the
    // earlier one does not affect the comparison.
    EXPECT_EQ(s->scaleHeightNweight(-1, 70, nullptr), tnAnthroScale::ANTHRO_OK);
    EXPECT_NEAR(scaledStature(), 172.79, 0.01);
    expectSameBody(onTheRight, SkinScaleBody::of(figure, skin), 1e-4f);

    float lengths[5] = {36, 28, 46, 44, 47};
    EXPECT_TRUE(s->scaleForMocap(180, 70, lengths));
    EXPECT_TRUE(s->scaleBodyPartForMocap(0, 40));
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(messages.errors().empty()) << messages.errors().front();
}

}  // namespace
