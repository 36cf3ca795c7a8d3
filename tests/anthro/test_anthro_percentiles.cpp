/*
 * Checks the percentile table lookups and the stature and weight limits against figures worked out
 * here independently. The lookups are compared with a second copy of the tables through small
 * wrappers taking plain ints, so that indexes outside the enums can be passed too. The limits come
 * from a bivariate normal model: a given stature or weight cuts an ellipse of constant Mahalanobis
 * distance at a low and a high value of the other. In lookups and limits alike, -1 stands for no
 * value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tnAnthroPercentiles.h"

namespace {

// One database and sex, with a column per percentile in the order 1, 5, 50, 95, 99. The column
// number is what the lookups take, not the percentile itself.
struct TableRow {
    int db;
    int sex;
    float stature[5];
    float weight[5];
};

// The published tables, written out again so that a slipped digit in the library shows.
const TableRow kRows[] = {
    {0, 0, {160, 165, 175, 187, 191}, {55, 63, 79, 101, 108}},
    {0, 1, {148, 153, 163, 174, 178}, {45, 51, 63, 79, 85}},
    {1, 0, {157, 164, 177, 186, 192}, {53, 62, 86, 123, 136}},
    {1, 1, {145, 152, 163, 174, 177}, {43, 50, 71, 115, 130}},
    {2, 0, {162.4f, 165.9f, 177.5f, 188.7f, 192.8f}, {57, 65, 89, 121, 143}},
    {2, 1, {148.8f, 153.0f, 163.5f, 174.2f, 178.8f}, {46, 52, 77, 117, 136}},
    {3, 0, {162, 165, 175, 186, 191}, {56, 62, 81, 103, 117}},
    {3, 1, {151, 155, 163, 173, 178}, {48, 53, 65, 91, 104}},
};

float stature(int db, int p, int sex)
{
    return getStatureValueInCM(static_cast<ANTHRO_DATABASE>(db), static_cast<ANTHRO_PERCENTILE>(p),
                               static_cast<tnHuman::gender>(sex));
}

float weight(int db, int p, int sex)
{
    return getWeightValueInKG(static_cast<ANTHRO_DATABASE>(db), static_cast<ANTHRO_PERCENTILE>(p),
                              static_cast<tnHuman::gender>(sex));
}

// The model's parameters, as published.
constexpr double mS = 175.5808, mW = 78.4868, sS = 6.6788, sW = 11.1033, r = 0.546, c = 23.0855003;

// Squared Mahalanobis distance of a stature-weight pair from the model's mean.
double mahalanobis2(double s, double w)
{
    // Both deviations are put in standard deviations first; the cross term then accounts for the
    // correlation r. A pair lies on the limiting ellipse when the result equals c.
    const double x = (s - mS) / sS, y = (w - mW) / sW;
    return (x * x - 2 * r * x * y + y * y) / (1 - r * r);
}

}  // namespace

TEST(AnthroPercentiles, TablesHoldTheEightyValues)
{
    for (const TableRow& row : kRows) {
        for (int p = 0; p < 5; ++p) {
            SCOPED_TRACE(testing::Message() << "db " << row.db << " sex " << row.sex << " p " << p);
            // Compared without tolerance: the table entries and the library's answers are floats
            // and must agree to the last bit.
            EXPECT_EQ(row.stature[p], stature(row.db, p, row.sex));
            EXPECT_EQ(row.weight[p], weight(row.db, p, row.sex));
        }
    }
    // Exactly the float nearest 162.4, not a value that merely rounds to it.
    EXPECT_EQ(162.4f, stature(2, PERCENTILE_1, tnHuman::MALE));
    EXPECT_EQ(130.0f, weight(1, PERCENTILE_99, tnHuman::FEMALE));
}

TEST(AnthroPercentiles, UnknownDatabasesReadTableZeroAndAnyOtherSexTheFemaleRow)
{
    for (int db : {-1, 4, 5, 7}) {
        for (int sex : {0, 1}) {
            for (int p = 0; p < 5; ++p) {
                SCOPED_TRACE(testing::Message() << "db " << db << " sex " << sex << " p " << p);
                EXPECT_EQ(stature(0, p, sex), stature(db, p, sex));
                EXPECT_EQ(weight(0, p, sex), weight(db, p, sex));
            }
        }
    }
    // A literal from table zero, so that the fallback is not merely checked by comparing the
    // lookup with itself.
    EXPECT_EQ(160.0f, stature(7, PERCENTILE_1, tnHuman::MALE));
    for (int sex : {2, -1, 99}) {
        EXPECT_EQ(163.5f, stature(2, PERCENTILE_50, sex));
        EXPECT_EQ(136.0f, weight(2, PERCENTILE_99, sex));
    }
}

TEST(AnthroPercentiles, PercentileIndexOutsideTheColumnsHasNoValue)
{
    // 50 is the likely slip: the median is column 2, and passing the percentile in place of its
    // column gives -1.
    for (int p : {-1, 5, 50, -1000}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(-1.0f, stature(0, p, 0));
        EXPECT_EQ(-1.0f, weight(3, p, 1));
    }
}

TEST(AnthroPercentiles, StatureLimitsAtTheMeanWeight)
{
    double low = 0, high = 0;
    getStatureLimits(78.4868, ANTHRO_DB_ANSUR, tnHuman::MALE, low, high);
    EXPECT_NEAR(148.70, low, 0.005);
    EXPECT_NEAR(202.47, high, 0.005);
    // At the mean weight the correlation shifts nothing, so the limits lie evenly around the mean
    // stature: the half width is about 26.88, giving 148.70 and 202.47.
    const double half = 6.6788 * std::sqrt((1 - 0.546 * 0.546) * 23.0855003);
    EXPECT_NEAR(175.5808 - half, low, 1e-9);
    EXPECT_NEAR(175.5808 + half, high, 1e-9);
}

TEST(AnthroPercentiles, LimitsOnlyForTableZeroMenInsideTheEllipse)
{
    struct Case {
        double value;
        int db;
        int sex;
    };
    // The ellipse spans weights of about 25.1 to 131.8 and statures of about 143.5 to 207.7. So 78
    // is a usable weight and 170 a usable stature, and in those calls the database or sex alone
    // must cause the -1.
    const Case cases[] = {
        {170, 0, 1}, {78, 1, 0}, {78, 5, 0}, {78, 7, 0}, {78, 0, 2},
        // Beyond the ellipse, on either side, and a value that is not a number.
        {1000, 0, 0}, {-1000, 0, 0}, {NAN, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.value << " db " << k.db << " sex " << k.sex);
        double low = 0, high = 0;
        getStatureLimits(k.value, static_cast<ANTHRO_DATABASE>(k.db), static_cast<tnHuman::gender>(k.sex),
                         low, high);
        EXPECT_EQ(-1.0, low);
        EXPECT_EQ(-1.0, high);
        // Cleared so that the -1 left by the stature call cannot pass for an answer of the weight
        // call.
        low = high = 0;
        getWeightLimits(k.value, static_cast<ANTHRO_DATABASE>(k.db), static_cast<tnHuman::gender>(k.sex),
                        low, high);
        EXPECT_EQ(-1.0, low);
        EXPECT_EQ(-1.0, high);
    }
}

// Both limits against the closed form, and each limit lying on the ellipse itself.
TEST(AnthroPercentiles, RandomLimitsMatchTheClosedFormAndLieOnTheEllipse)
{
    std::mt19937 rng(4817);
    // A little wider than the ellipse, so that values without a crossing come up too.
    std::uniform_real_distribution<double> weights(mW - 5.2 * sW, mW + 5.2 * sW);
    std::uniform_real_distribution<double> statures(mS - 5.2 * sS, mS + 5.2 * sS);
    int inside = 0, outside = 0;
    for (int i = 0; i < 2000; ++i) {
        const double w = weights(rng), s = statures(rng);
        SCOPED_TRACE(testing::Message() << "weight " << w << " stature " << s);
        double low = 0, high = 0;

        getStatureLimits(w, ANTHRO_DB_ANSUR, tnHuman::MALE, low, high);
        // What stands under the root when the ellipse equation is solved for stature at weight w.
        // It turns negative once w is more than sqrt(c), about 4.8, standard deviations from the
        // mean, where no stature meets the ellipse.
        const double radS = sS * sS * (1 - r * r) * (c * sW * sW - (w - mW) * (w - mW));
        if (radS < 0) {
            ++outside;
            EXPECT_EQ(-1.0, low);
            EXPECT_EQ(-1.0, high);
        } else {
            ++inside;
            EXPECT_NEAR(mS + (r * sS * (w - mW) - std::sqrt(radS)) / sW, low, 1e-9);
            EXPECT_NEAR(mS + (r * sS * (w - mW) + std::sqrt(radS)) / sW, high, 1e-9);
            EXPECT_LE(low, high);
            EXPECT_NEAR(c, mahalanobis2(low, w), 1e-6);
            EXPECT_NEAR(c, mahalanobis2(high, w), 1e-6);
        }

        getWeightLimits(s, ANTHRO_DB_ANSUR, tnHuman::MALE, low, high);
        const double radW = sW * sW * (1 - r * r) * (c * sS * sS - (s - mS) * (s - mS));
        if (radW < 0) {
            EXPECT_EQ(-1.0, low);
            EXPECT_EQ(-1.0, high);
        } else {
            EXPECT_NEAR(mW + (r * sW * (s - mS) - std::sqrt(radW)) / sS, low, 1e-9);
            EXPECT_NEAR(mW + (r * sW * (s - mS) + std::sqrt(radW)) / sS, high, 1e-9);
            EXPECT_NEAR(c, mahalanobis2(s, low), 1e-6);
            EXPECT_NEAR(c, mahalanobis2(s, high), 1e-6);
        }
    }
    // Guards the test itself: with 5.2 deviations drawn against 4.8 inside, about 8 in 100 weights
    // fall outside, so both branches must have run often.
    EXPECT_GT(inside, 1000);
    EXPECT_GT(outside, 50);
}
