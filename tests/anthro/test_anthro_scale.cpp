// The segmented human's scaler: its sex from the figure's "gender", its units, its weight.
#include <cmath>
#include <string>

#include "support/TestHuman.h"
#include "tnAnthroScaleImp.h"
#include "tnValue.h"

namespace {

using A = tnAnthroScale;

class AnthroScaleTest : public MadeHumanTest {
protected:
    void setWeightText(const char* text) { figure->setProperty("weight", tnValue(text)); }
};

TEST_F(AnthroScaleTest, OnlyTheExactTextMaleMakesAMan)
{
    // The comparison neither folds case nor trims blanks, and whatever fails it counts as female,
    // including a missing property.
    const struct {
        const char* gender;  // null: no property
        A::HUMAN_TYPE type;
    } rows[] = {{"male", A::HUMAN_MALE}, {"female", A::HUMAN_FEMALE}, {"Male", A::HUMAN_FEMALE},
                {"male ", A::HUMAN_FEMALE}, {"", A::HUMAN_FEMALE}, {nullptr, A::HUMAN_FEMALE}};
    for (const auto& row : rows) {
        if (row.gender)
            figure->setProperty("gender", tnValue(row.gender));
        else
            figure->removeProperty("gender");
        // Made anew after the property has changed, so the result does not depend on whether the
        // scaler reads the gender when built or when asked.
        tnAnthroScaleImp scaler(human, "ANSUR");
        EXPECT_EQ(row.type, scaler.getHumanType()) << (row.gender ? row.gender : "(none)");
    }
    figure->setProperty("gender", tnValue(1.0f));  // not text
    EXPECT_EQ(A::HUMAN_FEMALE, tnAnthroScaleImp(human, "ANSUR").getHumanType());
}

TEST_F(AnthroScaleTest, TakesDistanceUnitsUpToMilesAndTheThreeWeightUnits)
{
    tnAnthroScaleImp scaler(human, "ANSUR");
    EXPECT_EQ(tnScene::cm, scaler.getAnthroDistUnits());
    EXPECT_EQ(tnScene::kg, scaler.getAnthroWeightUnits());
    // Runs one step past both ends of the accepted numbers, 0 to 6 for distance and 9 to 11 for
    // weight, and passes each number to both setters, so a unit of the wrong kind is tried as
    // well.
    for (int u = -1; u <= 13; ++u) {
        const bool distance = u >= 0 && u <= 6;
        const bool weight = u >= 9 && u <= 11;
        // Starting from known units shows that a refused unit leaves the old one in place.
        scaler.setAnthroDistUnits(tnScene::cm);
        scaler.setAnthroWeightUnits(tnScene::kg);
        EXPECT_EQ(distance, scaler.setAnthroDistUnits(static_cast<tnScene::distUnits>(u))) << u;
        EXPECT_EQ(distance ? u : int(tnScene::cm), int(scaler.getAnthroDistUnits())) << u;
        EXPECT_EQ(weight, scaler.setAnthroWeightUnits(static_cast<tnScene::massUnits>(u))) << u;
        EXPECT_EQ(weight ? u : int(tnScene::kg), int(scaler.getAnthroWeightUnits())) << u;
    }
    // The factor is centimetres per unit: a mile is 1609.344 m.
    EXPECT_DOUBLE_EQ(160934.4, tnAnthroScaleImp::distanceFactor(tnScene::mi));
}

TEST_F(AnthroScaleTest, ReadsTheWeightPropertyInAnyWeightUnit)
{
    tnAnthroScaleImp scaler(human, "ANSUR");
    // A missing property gives 0, whereas a unit that is no weight unit, or text beyond a finite
    // number, gives -1.
    EXPECT_EQ(0.0f, scaler.getWeight());  // no property
    setWeightText("72.5");
    EXPECT_FLOAT_EQ(72.5f, scaler.getWeight(tnScene::kg));
    EXPECT_FLOAT_EQ(72500.0f, scaler.getWeight(tnScene::gram));
    EXPECT_FLOAT_EQ(static_cast<float>(72.5 * 2.202643171806167), scaler.getWeight(tnScene::lb));
    for (int bad : {8, 12, 1, -1})
        EXPECT_EQ(-1.0f, scaler.getWeight(static_cast<tnScene::massUnits>(bad))) << bad;
    // Without an argument the scaler's own unit applies, so the same property now reads in pounds.
    ASSERT_TRUE(scaler.setAnthroWeightUnits(tnScene::lb));
    EXPECT_FLOAT_EQ(static_cast<float>(72.5 * 2.202643171806167), scaler.getWeight());
    // Text that is no finite number gives no weight rather than an infinite one.
    setWeightText("1e999");
    EXPECT_EQ(-1.0f, scaler.getWeight(tnScene::kg));
}

TEST_F(AnthroScaleTest, KeepsItsOwnCopyOfTheDatabaseName)
{
    char name[] = "NHANES";
    tnAnthroScaleImp scaler(human, "ANSUR");
    scaler.setAnthroDistUnits(tnScene::in);
    scaler.changeAnthroDatabase(name);
    // Had the scaler kept the pointer, the name would now read XHANES.
    name[0] = 'X';
    EXPECT_STREQ("NHANES", scaler.getAntrhoDatabaseName());
    EXPECT_EQ(tnScene::in, scaler.getAnthroDistUnits());  // units stay
    EXPECT_EQ(human, scaler.getHuman());
}

TEST_F(AnthroScaleTest, RefusesBothValuesMissingAndNonPositiveBodyPartFactors)
{
    tnAnthroScaleImp scaler(human, "ANSUR");
    EXPECT_EQ(A::ANTHRO_INVALID_VALUE, scaler.scaleHeightNweight(-1, -1, nullptr));
    // One bad component out of three is enough to refuse the vector. NaN compares false with
    // everything, so a bare test for zero or less would let it through.
    for (const gVector& v : {gVector(1, 0, 1), gVector(-1, 1, 1), gVector(1, 1, NAN)})
        EXPECT_EQ(A::ANTHRO_BAD_SCALE_FACTOR, scaler.scaleBodyPart(A::PART_HEAD, v, nullptr));
}

}  // namespace
