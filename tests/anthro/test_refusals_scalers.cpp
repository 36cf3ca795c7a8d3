// The anthropometric scaler, its tables and queries, the figure anthropometry and the segment mass
// model called with what they cannot use: parts, measurements, databases, percentiles and units
// out of range, no human, figure, name or result, values that are not finite. Each row runs in a
// child of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "anthro/AnthroHuman.h"
#include "support/RefusalRows.h"
#include "tnAnthroPercentiles.h"
#include "tnAnthroQuery.h"
#include "tnAnthroScaleImp.h"
#include "tnFigureAnthropometry.h"
#include "tnSegmentMassModel.h"

namespace {

using refusal::Says;
using A = tnAnthroScale;

// Runs tables of bad calls through refusal::run, one test for each family of functions. A row is a
// label, a callable that makes the call and returns true when the answer is the expected refusal,
// and in many rows Says::Nothing. The fixture adds nothing of its own: the rows take human, scaler
// and figure from tnAnthroScaleImpTest. What counts as a refusal differs by family: an error code
// from the scaling calls, a negative number, zero or false from lookups, and finite joint values
// after a reset.
class ScalerRefusals : public tnAnthroScaleImpTest {};

// The rows differ in strictness. A height, weight or measurement that is not finite must give
// exactly ANTHRO_INVALID_VALUE and a bad scale vector ANTHRO_BAD_SCALE_FACTOR, while the
// percentile and unknown part rows take any code but ANTHRO_OK. Rows that end in return true ask
// only that the call comes back.
TEST_F(ScalerRefusals, AnthroScale)
{
    // NaN compares false with every number, so a range check written as v < low || v > high lets
    // it through. It therefore needs rows apart from those for infinity.
    const float nan = std::nanf("");
    // scaleBodyPart must not answer ANTHRO_OK for this part, and getBodyPartDim must answer 0 for
    // it.
    const auto part = static_cast<A::BODY_PART>(42);
    // getMeasurement must answer this with a negative number, which no real length can be;
    // unlockMeasurement has no answer to check and only has to return.
    const auto measurement = static_cast<A::MEASUREMENT>(99);
    // Most lambdas hold the locals above by reference, so the table has to run inside this scope.
    // The first two rows build their own scaler because the bad argument belongs to the
    // constructor; the one without a database must still give a name that is not null.
    refusal::run({
        {"null human", [] { tnAnthroScaleImp s(nullptr, "ANSUR"); return s.scaleHeight(170, nullptr) != A::ANTHRO_OK; }},
        {"null database", [&] { tnAnthroScaleImp s(human, nullptr); return s.getAntrhoDatabaseName() != nullptr; },
         Says::Nothing},
        {"scaleHeight not finite", [&] { return scaler->scaleHeight(nan, nullptr) == A::ANTHRO_INVALID_VALUE; },
         Says::Nothing},
        {"scaleWeight not finite", [&] { return scaler->scaleWeight(INFINITY, nullptr) == A::ANTHRO_INVALID_VALUE; },
         Says::Nothing},
        {"scaleHeightNweight not finite",
         [&] { return scaler->scaleHeightNweight(nan, nan, nullptr) == A::ANTHRO_INVALID_VALUE; },
         Says::Nothing},
        {"scalePercentileHeight out of range",
         [&] { return scaler->scalePercentileHeight(250, nullptr) != A::ANTHRO_OK; },
         Says::Nothing},
        {"scalePercentileWeight not finite",
         [&] { return scaler->scalePercentileWeight(nan, nullptr) != A::ANTHRO_OK; },
         Says::Nothing},
        {"scaleBodyPart unknown part",
         [&] { return scaler->scaleBodyPart(part, gVector(1, 1, 1), nullptr) != A::ANTHRO_OK; }},
        {"scaleBodyPart negative part",
         [&] { return scaler->scaleBodyPart(static_cast<A::BODY_PART>(-1), gVector(1, 1, 1), nullptr) != A::ANTHRO_OK; }},
        {"scaleBodyPart scale not finite",
         [&] { return scaler->scaleBodyPart(A::PART_HEAD, gVector(nan, 1, 1), nullptr) == A::ANTHRO_BAD_SCALE_FACTOR; },
         Says::Nothing},
        {"getBodyPartDim unknown part",
         [&] { return static_cast<int>(scaler->getBodyPartDim(part, 0)) == 0; }},
        {"getBodyPartDim component out of range",
         [&] { return static_cast<int>(scaler->getBodyPartDim(A::PART_HEAD, 7)) == 0; }},
        {"getMeasurement unknown", [&] { return scaler->getMeasurement(measurement) < 0; }},
        {"getMeasurement unknown units",
         [&] { return scaler->getMeasurement(A::MEAS_STATURE, static_cast<tnScene::distUnits>(99)) == 0.0f; },
         Says::Nothing},
        {"getWeight unknown units", [&] { return scaler->getWeight(static_cast<tnScene::massUnits>(99)) < 0; },
         Says::Nothing},
        {"unlockMeasurement unknown", [&] { scaler->unlockMeasurement(measurement); return true; },
         Says::Nothing},
        {"isMeasurementLocked unknown",
         [&] { return !scaler->isMeasurementLocked(static_cast<A::MEASUREMENT>(-3)); }, Says::Nothing},
        {"scaleMeasurement not finite",
         [&] { return scaler->scaleMeasurement(A::MEAS_STATURE, nan, false, nullptr) == A::ANTHRO_INVALID_VALUE; },
         Says::Nothing},
        {"changeAnthroDatabase null", [&] { scaler->changeAnthroDatabase(nullptr); return true; },
         Says::Nothing},
        {"setAnthroDistUnits unknown",
         [&] { return !scaler->setAnthroDistUnits(static_cast<tnScene::distUnits>(99)); },
         Says::Nothing},
        {"setAnthroWeightUnits unknown",
         [&] { return !scaler->setAnthroWeightUnits(static_cast<tnScene::massUnits>(-1)); },
         Says::Nothing},
        {"copyAnthroscale null", [&] { return !scaler->copyAnthroscale(nullptr); }},
        {"getScalingMeasurements null", [&] { scaler->getScalingMeasurements(nullptr); return true; }},
        {"scaleHeight inf",
         [&] { return scaler->scaleHeight(INFINITY, nullptr) == A::ANTHRO_INVALID_VALUE; },
         Says::Nothing},
        {"scaleWeight NaN",
         [&] { return scaler->scaleWeight(nan, nullptr) == A::ANTHRO_INVALID_VALUE; },
         Says::Nothing},
        {"scaleHeightNweight inf weight",
         [&] { return scaler->scaleHeightNweight(170, INFINITY, nullptr) == A::ANTHRO_INVALID_VALUE;
         },
         Says::Nothing},
        {"scalePercentileHeight NaN",
         [&] { return scaler->scalePercentileHeight(nan, nullptr) != A::ANTHRO_OK; },
         Says::Nothing},
        {"scalePercentileHeight inf",
         [&] { return scaler->scalePercentileHeight(INFINITY, nullptr) != A::ANTHRO_OK; },
         Says::Nothing},
        {"scalePercentileWeight inf",
         [&] { return scaler->scalePercentileWeight(INFINITY, nullptr) != A::ANTHRO_OK; },
         Says::Nothing},
        {"scaleBodyPart scale inf",
         [&] {
             // Only y is infinite here, while the NaN row spoils x, so a check of the first
             // component alone would fail this row.
             return scaler->scaleBodyPart(A::PART_HEAD, gVector(1, INFINITY, 1), nullptr) ==
                    A::ANTHRO_BAD_SCALE_FACTOR;
         },
         Says::Nothing},
        {"scaleMeasurement inf",
         [&] {
             // Negative infinity passes a check against an upper limit, so the refusal has to come
             // from a lower limit or a test for finiteness.
             return scaler->scaleMeasurement(A::MEAS_STATURE, -INFINITY, false, nullptr) ==
                    A::ANTHRO_INVALID_VALUE;
         },
         Says::Nothing},
    });
}

// The value lookups exist in two forms, by enum and by database name; nullptr or a float
// percentile selects the second. They refuse with a negative number, which cannot be mistaken for
// a height or weight. Counts refuse with 0, and a database name may come back null or empty.
TEST_F(ScalerRefusals, AnthroPercentiles)
{
    // Used for the stature limits, where the row asks only for low <= high, so both at -1 would
    // pass as well as an ordinary range.
    const auto db = static_cast<ANTHRO_DATABASE>(9);
    // Goes to both enum lookups, stature with MALE and weight with FEMALE, and each must answer
    // below zero.
    const auto p = static_cast<ANTHRO_PERCENTILE>(9);
    // Used for the weight limits, again judged only by low <= high.
    const auto sex = static_cast<tnHuman::gender>(7);
    // Shared by the two rows that ask for low <= high. A NaN in either would make that comparison
    // false and fail the row.
    double low = 0, high = 0;
    // The limits for a measure that is not finite: both answers -1.
    const auto noLimits = [](auto limits, double measure) {
        // Start at 0 and not at -1, so the check passes only if the call really wrote both.
        double lo = 0, hi = 0;
        // The measure is a weight for getStatureLimits and a stature for getWeightLimits. Passing
        // either by name to an auto parameter compiles only while it has a single overload.
        limits(measure, ANTHRO_DB_ANSUR, tnHuman::MALE, lo, hi);
        // An exact comparison is right here, since -1 is stored in a double without rounding.
        return lo == -1 && hi == -1;
    };
    refusal::run({
        {"stature unknown percentile", [&] { return getStatureValueInCM(ANTHRO_DB_ANSUR, p, tnHuman::MALE) < 0; },
         Says::Nothing},
        {"weight unknown percentile", [&] { return getWeightValueInKG(ANTHRO_DB_ANSUR, p, tnHuman::FEMALE) < 0; },
         Says::Nothing},
        {"stature limits unknown database",
         [&] { getStatureLimits(70, db, tnHuman::MALE, low, high); return low <= high; },
         Says::Nothing},
        {"weight limits unknown sex",
         [&] { getWeightLimits(170, ANTHRO_DB_ANSUR, sex, low, high); return low <= high; },
         Says::Nothing},
        {"database name out of range", [] { const char* n = getAnthroDatabaseName(99); return !n || !*n; },
         Says::Nothing},
        {"database name negative", [] { const char* n = getAnthroDatabaseName(-1); return !n || !*n; },
         Says::Nothing},
        {"percentile count null database", [] { return getNumPercentiles(nullptr) == 0; },
         Says::Nothing},
        {"percentile count unknown database", [] { return getNumPercentiles("NOSUCH") == 0; },
         Says::Nothing},
        {"percentile null database", [] { return getPercentile(nullptr, 0) < 0; },
         Says::Nothing},
        {"percentile out of range", [] { return getPercentile("ANSUR", 99) < 0; },
         Says::Nothing},
        {"stature null database", [] { return getStatureValueInCM(nullptr, 50.0f, tnHuman::MALE) < 0; },
         Says::Nothing},
        {"stature percentile not finite",
         [] { return getStatureValueInCM("ANSUR", std::nanf(""), tnHuman::MALE) < 0; },
         Says::Nothing},
        {"weight null database", [] { return getWeightValueInKG(nullptr, 50.0f, tnHuman::MALE) < 0; },
         Says::Nothing},
        {"stature percentile inf",
         [] { return getStatureValueInCM("ANSUR", INFINITY, tnHuman::MALE) < 0; }, Says::Nothing},
        {"weight percentile NaN",
         [] { return getWeightValueInKG("ANSUR", std::nanf(""), tnHuman::MALE) < 0; },
         Says::Nothing},
        {"weight percentile inf",
         [] { return getWeightValueInKG("ANSUR", -INFINITY, tnHuman::MALE) < 0; }, Says::Nothing},
        {"stature limits NaN weight", [&] { return noLimits(getStatureLimits, std::nan("")); },
         Says::Nothing},
        {"stature limits inf weight", [&] { return noLimits(getStatureLimits, INFINITY); },
         Says::Nothing},
        {"weight limits NaN stature", [&] { return noLimits(getWeightLimits, std::nan("")); },
         Says::Nothing},
        {"weight limits inf stature", [&] { return noLimits(getWeightLimits, INFINITY); },
         Says::Nothing},
    });
}

TEST_F(ScalerRefusals, AnthroQuery)
{
    // Each row makes its answer object inside the lambda, so what it checks cannot be left over
    // from another row.
    refusal::run({
        {"askAnthroDatabase null database",
         [] { tnAnthroAnswers a; askAnthroDatabase(nullptr, "human", 170, 70, a); return !a.instance; },
         Says::Nothing},
        {"askAnthroDimensions null names",
         [] { tnAnthroNamedAnswers a; askAnthroDimensions("ANSUR", "human", 170, 70, nullptr, 3, a);
              // The count says 3 but there is no array, so a loop guided by the count alone would
              // read through the null pointer.
              return a.values.empty(); },
         Says::Nothing},
        {"askAnthroDimensions negative count",
         [] { tnAnthroNamedAnswers a; const char* n[1] = {"x"};
              // The array is good and only the count is wrong. Turned into an unsigned size, -2
              // becomes a huge number, so it has to be refused before it sizes or bounds anything.
              askAnthroDimensions("ANSUR", "human", 170, 70, n, -2, a); return a.values.empty(); },
         Says::Nothing},
        {"anthroAnswerValue null", [] { return anthroAnswerValue(nullptr) < 0; }, Says::Nothing},
    });
}

// getfigureanthropometry refuses with 0, but the row with null results accepts 0 or more, as
// leaving out the outputs is no error. The rows for resetfigurejoints expect 0 for a missing
// figure, missing values or too short a count.
TEST_F(ScalerRefusals, FigureAnthropometry)
{
    float dims[3];
    gMatrix frame;
    const char* label = nullptr;
    // The pointer form is given no length, so the array must have room for the most segments a
    // part can have.
    tnSegment* segments[FIGURE_ANTHRO_MAX_SEGMENTS];
    refusal::run({
        {"null figure",
         [&] { return getfigureanthropometry(nullptr, tnHuman::anthroPart(0), segments, dims, &frame, &label) == 0; }},
        {"part out of range",
         [&] { return getfigureanthropometry(figure, static_cast<tnHuman::anthroPart>(99), segments, dims, &frame, &label) == 0; }},
        {"null results",
         [&] { return getfigureanthropometry(figure, tnHuman::anthroPart(0), static_cast<tnSegment**>(nullptr), nullptr, nullptr, nullptr) >= 0; },
         Says::Nothing},
        {"vector form null figure",
         [&] { std::vector<tnSegment*> v; return getfigureanthropometry(nullptr, tnHuman::anthroPart(0), v, dims, &frame, &label) == 0; }},
        {"resetfigurejoints null figure", [] { float v[4] = {}; return resetfigurejoints(nullptr, v, 4) == 0; },
         Says::Nothing},
        {"resetfigurejoints null values", [&] { return resetfigurejoints(figure, nullptr, 4) == 0; },
         Says::Nothing},
        {"resetfigurejoints short count", [&] { float v[1] = {}; return resetfigurejoints(figure, v, 1) == 0; },
         Says::Nothing},
    });
    // Values that are not finite never reach the joints.
    std::vector<refusal::Row> rows;
    // The lambda copies bad because it runs after the loop, when the loop variable is gone.
    for (float bad : {std::nanf(""), INFINITY})
        rows.push_back({std::isnan(bad) ? "resetfigurejoints NaN" : "resetfigurejoints inf",
                        [this, bad] {
            const int n = figure->getNDOFs();
            std::vector<float> values(static_cast<size_t>(n), 0.0f);
            // Needs a figure with at least one degree of freedom. The other values stay 0, so slot
            // 0 is the only source of a bad number.
            values[0] = bad;
            // The answer is not checked: refusing the whole set and skipping the one bad value are
            // both acceptable, as long as the joints stay finite.
            resetfigurejoints(figure, values.data(), n);
            std::vector<float> now(static_cast<size_t>(n), 0.0f);
            // The buffer has room for all n values although the count passed is 0; the loop below
            // judges what it holds after the call.
            resetfigurejoints(figure, now.data(), 0);
            for (float v : now)
                if (!std::isfinite(v))
                    return false;
            return true;
        }});
    refusal::run(rows);
}

// splitRegions refuses with false and headGirth with exactly 0, while headCentre only has to
// survive a null flag. Each splitRegions row spoils one argument: the null result comes with a
// valid sex, and the unknown sex with a buffer of ENTRY_COUNT values.
TEST_F(ScalerRefusals, SegmentMassModel)
{
    using namespace segmentMassModel;
    refusal::run({
        {"splitRegions null result", [] { return !splitRegions(MALE, Regions{}, SplitInputs{}, nullptr); }},
        {"splitRegions unknown sex",
         [] { float kg[ENTRY_COUNT]; return !splitRegions(static_cast<Sex>(5), Regions{}, SplitInputs{}, kg); }},
        {"headCentre null ok", [] { headCentre(HeadInputs{}, nullptr); return true; }, Says::Nothing},
        {"headGirth unknown sex", [] { return headGirth(static_cast<Sex>(9), 20, 15) == 0.0f; }},
    });
}

}  // namespace
