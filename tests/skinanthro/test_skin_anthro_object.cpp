// The skin scaler's object on the skinned test human: construction, sex, units and weight (read as
// the segmented scaler reads them), the operations it does not offer, and its place as the human's
// scaler.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "skinanthro/SkinScalerHuman.h"
#include "tnAnthroScaleImp.h"
#include "tnValue.h"

namespace {

using S = tnSmoothSkinAnthroImp;

// Fixture whose tests build their own scalers on the inherited human, except the last one, which
// goes through the human's own initAnthroscale. The figure's text properties are the input, and a
// scaler's answers and recorded state are the output.
class SkinAnthroObjectTest : public SkinScalerHuman {
protected:
    // The value is stored as text even when it is a number, as with "72.5", so reading a weight
    // also exercises the parsing.
    void setText(const char* name, const char* text) { figure->setProperty(name, tnValue(text)); }
    // The caller owns the result, which is separate from the scaler the human keeps for itself.
    // Null is a legal database name here.
    std::unique_ptr<SkinScalerUnderTest> makeScaler(const char* database = "ANSUR")
    {
        return std::make_unique<SkinScalerUnderTest>(human, database);
    }
};

TEST_F(SkinAnthroObjectTest, OnlyTheExactTextMaleMakesAManForBothScalers)
{
    struct Case {
        const char* gender;  // null: no property
        S::HUMAN_TYPE type;
    };
    // The match is exact: a capital letter, a trailing space or an empty text each give the female
    // type, the same as having no property.
    const Case cases[] = {{nullptr, S::HUMAN_FEMALE}, {"male", S::HUMAN_MALE},  {"Male", S::HUMAN_FEMALE},
                          {"female", S::HUMAN_FEMALE}, {"male ", S::HUMAN_FEMALE}, {"", S::HUMAN_FEMALE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gender ? c.gender : "(none)");
        // Clears the text left by the case before, so that the null case runs with no property at
        // all instead of an old one.
        figure->removeProperty("gender");
        if (c.gender)
            setText("gender", c.gender);
        EXPECT_EQ(c.type, makeScaler()->getHumanType());
        tnAnthroScaleImp segmented(human, "ANSUR");
        EXPECT_EQ(c.type, segmented.getHumanType());
    }
}

TEST_F(SkinAnthroObjectTest, StartsInCentimetresAndKilogramsWithNothingRecorded)
{
    setText("gender", "male");
    auto scaler = makeScaler("NHANES");
    EXPECT_EQ(human, scaler->getHuman());
    EXPECT_EQ(skin, scaler->smoothSkin);
    EXPECT_STREQ("NHANES", scaler->getAntrhoDatabaseName());
    EXPECT_EQ(S::HUMAN_MALE, scaler->getHumanType());
    EXPECT_EQ(tnScene::cm, scaler->getAnthroDistUnits());
    EXPECT_EQ(tnScene::kg, scaler->getAnthroWeightUnits());
    EXPECT_EQ(nullptr, scaler->anchorSite.get());
    EXPECT_TRUE(scaler->lockedMeasurements.empty());
    EXPECT_FALSE(scaler->scaledNodeCheck);
    // -1 marks a dimension with no value; 0 would not pass as unset.
    for (int i = 0; i < anthroDimensions::count; ++i)
        EXPECT_EQ(-1.0f, scaler->scalingDimensions[i]) << anthroDimensionNames[i];
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(-1.0f, scaler->mocapTargetDims[i]) << i;
        EXPECT_EQ(-1.0f, scaler->mocapSensorDims[i]) << i;
    }
    EXPECT_TRUE(scaler->originalNodeCoords.empty());
    EXPECT_TRUE(scaler->originalSiteLocations.empty());
    EXPECT_TRUE(scaler->originalSegmentMasses.empty());
    EXPECT_TRUE(scaler->originalSegmentCOMs.empty());
    EXPECT_TRUE(scaler->originalLandmarkTPoses.empty());
    // No name is the empty name.
    EXPECT_STREQ("", makeScaler(nullptr)->getAntrhoDatabaseName());
}

TEST_F(SkinAnthroObjectTest, WeightIsTheFigurePropertyInKilogramsGivenInEachUnit)
{
    // The scaler is built before the property exists and is not rebuilt afterwards, so going from
    // 0 to 72.5 shows that the weight is read at the call and not stored at construction.
    auto scaler = makeScaler();
    EXPECT_EQ(0.0f, scaler->getWeight()) << "no property is no weight";
    setText("weight", "72.5");
    struct Case {
        tnScene::massUnits units;
        float weight;
    };
    // The pound figure follows the factor used below: 72.5 * 2.202643 = 159.6916. The everyday
    // factor 2.20462 would give about 159.835 and fail the 1e-4 tolerance. At 72500 neighbouring
    // floats are about 0.008 apart, so there the tolerance demands the exact value.
    const Case cases[] = {{tnScene::gram, 72500.0f}, {tnScene::kg, 72.5f}, {tnScene::lb, 159.6916f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        ASSERT_TRUE(scaler->setAnthroWeightUnits(c.units));
        EXPECT_NEAR(c.weight, scaler->getWeight(), 1e-4f);
        EXPECT_FLOAT_EQ(static_cast<float>(72.5 * 2.202643171806167), scaler->getWeight(tnScene::lb));
        // Asked in a unit, the scaler's own does not matter.
        EXPECT_FLOAT_EQ(72.5f, scaler->getWeight(tnScene::kg));
        EXPECT_FLOAT_EQ(72500.0f, scaler->getWeight(tnScene::gram));
    }
    // These values lie outside 9 to 11, the range the weight unit setter accepts. 0 and 6 are
    // valid as distance units, yet as mass units they still answer -1.
    for (int units : {-1, 0, 6, 8, 12})
        EXPECT_EQ(-1.0f, scaler->getWeight(static_cast<tnScene::massUnits>(units))) << units;
}

// The segmented scaler and this one read the property through the same code: any text gives both
// the same answer, a finite weight or -1.
TEST_F(SkinAnthroObjectTest, WeightTextsReadAlikeByBothScalers)
{
    auto scaler = makeScaler();
    tnAnthroScaleImp segmented(human, "ANSUR");
    // The texts cover empty and non-numeric input, a negative, values too large or too small for a
    // float, non-finite words, a hex form, and a number with a leading space and a trailing unit.
    const char* const texts[] = {"72.5", "", "abc", "-3", "1e39", "-1e39", "inf", "nan", "0x20", " 81kg", "1e-50"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        setText("weight", text);
        for (tnScene::massUnits units : {tnScene::gram, tnScene::kg, tnScene::lb}) {
            const float weight = scaler->getWeight(units);
            // Infinity and NaN both fail here, so a caller has just -1 to check for.
            EXPECT_TRUE(weight == -1.0f || std::isfinite(weight)) << weight;
            EXPECT_EQ(segmented.getWeight(units), weight) << "unit " << units;
            // With the scaler's own unit set to the one just asked for, the call without an
            // argument must give exactly the same float.
            ASSERT_TRUE(scaler->setAnthroWeightUnits(units));
            EXPECT_EQ(weight, scaler->getWeight());
        }
    }
    // The largest float is about 3.4e38, so 1e39 kilograms, or 1e42 grams, must come back as -1
    // and not as infinity.
    setText("weight", "1e39");
    EXPECT_EQ(-1.0f, scaler->getWeight(tnScene::gram)) << "no float holds it";
}

TEST_F(SkinAnthroObjectTest, UnitSettersRefuseOutsideTheirRangesAndKeepTheOldUnit)
{
    auto scaler = makeScaler();
    // Tracks the last accepted unit, starting at the default. The refused -1 must leave cm in
    // place, and 7 and 8 must leave 6.
    tnScene::distUnits dist = tnScene::cm;
    for (int units = -1; units <= 8; ++units) {
        const bool valid = units >= 0 && units <= 6;
        EXPECT_EQ(valid, scaler->setAnthroDistUnits(static_cast<tnScene::distUnits>(units))) << units;
        if (valid)
            dist = static_cast<tnScene::distUnits>(units);
        EXPECT_EQ(dist, scaler->getAnthroDistUnits()) << units;
    }
    tnScene::massUnits mass = tnScene::kg;
    // The order mixes accepted and refused values so that a refusal follows each accepted one: 7
    // and 8 must keep 11, 12 must keep 9, and -10 must keep 10.
    for (int units : {11, 7, 8, 9, 12, 10, -10}) {
        const bool valid = units >= 9 && units <= 11;
        EXPECT_EQ(valid, scaler->setAnthroWeightUnits(static_cast<tnScene::massUnits>(units))) << units;
        if (valid)
            mass = static_cast<tnScene::massUnits>(units);
        EXPECT_EQ(mass, scaler->getAnthroWeightUnits()) << units;
    }
}

TEST_F(SkinAnthroObjectTest, ConversionsUseTheSceneUnitTable)
{
    auto scaler = makeScaler();
    // Centimetres in one unit, indexed by the enum value, so the table order must match the enum.
    // 250 cm becomes 2500 at index 0, 2.5 at index 2 and about 98.43 at index 3.
    const double centimetres[] = {0.1, 1, 100, 2.54, 30.48, 91.44, 160934.4};
    for (int units = 0; units <= 6; ++units) {
        ASSERT_TRUE(scaler->setAnthroDistUnits(static_cast<tnScene::distUnits>(units)));
        EXPECT_FLOAT_EQ(static_cast<float>(250.0 / centimetres[units]), scaler->_convertCMtoAnthroDistUnits_(250))
            << units;
    }
    // Unlike the table above, these are the expected answers for 1000 grams, not factors; index 0
    // belongs to enum value 9.
    const float grams[] = {1000.0f, 1.0f, 2.202643171806167f};
    for (int units = 9; units <= 11; ++units) {
        ASSERT_TRUE(scaler->setAnthroWeightUnits(static_cast<tnScene::massUnits>(units)));
        EXPECT_FLOAT_EQ(grams[units - 9], scaler->_convertGtoAnthroWtUnits_(1000)) << units;
    }
}

TEST_F(SkinAnthroObjectTest, PartsAndSingleMeasurementsAreNotOfferedAndChangeNothing)
{
    auto scaler = makeScaler();
    tnSite* top = site("bottom_head.top");
    ASSERT_NE(nullptr, top);
    // The site at the top of the head serves as witness: had any of the scaling calls below taken
    // effect on it, its global position would differ at the end.
    const gVector before = global(top).getTranslation();
    for (int part = S::PART_HEAD; part <= S::PART_FOOT; ++part) {
        EXPECT_EQ(S::ANTHRO_NOT_SUPPORTED,
                  scaler->scaleBodyPart(static_cast<S::BODY_PART>(part), gVector(2, 2, 2), top));
        // Runs one step past both ends of the three axes 0 to 2; valid and invalid components
        // alike answer 0.
        for (int component = -1; component <= 3; ++component)
            EXPECT_EQ(0, scaler->getBodyPartDim(static_cast<S::BODY_PART>(part), component));
    }
    for (int m = S::MEAS_STATURE; m <= S::MEAS_THUMBTIP_REACH_LENGTH; ++m) {
        const auto measurement = static_cast<S::MEASUREMENT>(m);
        // Locking has no effect, so the query right after it must still say unlocked, and the
        // unlock at the end of the loop acts on something that was never locked.
        scaler->lockMeasurement(measurement);
        EXPECT_FALSE(scaler->isMeasurementLocked(measurement)) << m;
        EXPECT_EQ(S::ANTHRO_NOT_SUPPORTED, scaler->scaleMeasurement(measurement, 50, true, top)) << m;
        EXPECT_FALSE(scaler->validateScaleValue(measurement, 50)) << m;
        EXPECT_EQ(-1.0f, scaler->_getMeasurement_(measurement)) << m;
        scaler->unlockMeasurement(measurement);
    }
    EXPECT_TRUE(scaler->lockedMeasurements.empty());
    // The list is filled beforehand to show that the call neither clears nor appends to the
    // caller's vector.
    std::vector<S::MEASUREMENT> list = {S::MEAS_STATURE, S::MEAS_THUMBTIP_REACH_LENGTH};
    scaler->getLockedMeasurementsList(list);
    EXPECT_EQ((std::vector<S::MEASUREMENT>{S::MEAS_STATURE, S::MEAS_THUMBTIP_REACH_LENGTH}), list);
    const gVector after = global(top).getTranslation();
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(before[k], after[k]) << k;
}

TEST_F(SkinAnthroObjectTest, DatabaseNameChangesAloneAndNoNameIsEmpty)
{
    setText("gender", "male");
    auto scaler = makeScaler();
    // Inches and the male type both differ from the defaults, so a database change that reset the
    // scaler would show up below.
    ASSERT_TRUE(scaler->setAnthroDistUnits(tnScene::in));
    char nhanes[] = "NHANES";
    scaler->changeAnthroDatabase(nhanes);
    nhanes[0] = 'X';  // a copy is kept
    EXPECT_STREQ("NHANES", scaler->getAntrhoDatabaseName());
    EXPECT_EQ(S::HUMAN_MALE, scaler->getHumanType());
    EXPECT_EQ(tnScene::in, scaler->getAnthroDistUnits());
    scaler->changeAnthroDatabase(nullptr);
    EXPECT_STREQ("", scaler->getAntrhoDatabaseName());
}

TEST_F(SkinAnthroObjectTest, TheSkinnedHumanMakesThisScalerOnceAndKeepsIt)
{
    tnAnthroScale* first = human->initAnthroscale("ANSUR");
    ASSERT_NE(nullptr, first);
    // The two casts tell the implementations apart behind the common interface: the skin scaler
    // must match and the segmented one must not.
    EXPECT_NE(nullptr, dynamic_cast<S*>(first));
    EXPECT_EQ(nullptr, dynamic_cast<tnAnthroScaleImp*>(first));
    EXPECT_EQ(first, human->getAnthroscale());
    EXPECT_EQ(human, first->getHuman());
    // Metres differ from the default cm, so a scaler rebuilt by the second initAnthroscale call
    // would be noticed.
    ASSERT_TRUE(first->setAnthroDistUnits(tnScene::m));
    // Asked again with another database, the human keeps its scaler, name and units included.
    EXPECT_EQ(first, human->initAnthroscale("NHANES"));
    EXPECT_STREQ("ANSUR", first->getAntrhoDatabaseName());
    EXPECT_EQ(tnScene::m, first->getAnthroDistUnits());
    // From here on the pointer in first is not used again, since the human has given up that
    // scaler.
    EXPECT_EQ(1, human->destroyAnthroscale());
    EXPECT_EQ(nullptr, human->getAnthroscale());
    // A new object may land at the old address, so comparing pointers would prove nothing; the new
    // name and the return to cm show that this scaler starts afresh.
    tnAnthroScale* second = human->initAnthroscale("NHANES");
    ASSERT_NE(nullptr, dynamic_cast<S*>(second));
    EXPECT_STREQ("NHANES", second->getAntrhoDatabaseName());
    EXPECT_EQ(tnScene::cm, second->getAnthroDistUnits());
}

}  // namespace
