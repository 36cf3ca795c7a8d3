// The smooth-skin scaler called with what it cannot use: values that are not finite, parts,
// measurements, units and motion-capture segments out of range, no human, result or lengths.
// Each row runs in a child of its own; a refused scaling leaves every vertex of the skin where
// it was.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "skinanthro/SkinScaleRig.h"
#include "support/RefusalRows.h"

namespace {

using refusal::Says;
using A = tnAnthroScale;

// Fixture for the refusal rows. The test body fills s and before ahead of the rows, whose lambdas
// then call the scaler through s and pass its answer to kept(), which reads the skin again and
// compares it with before.
class SkinScalerRefusals : public SkinScaleRig {
protected:
    // Every vertex of the skin, which any scaling moves.
    std::vector<float> vertices()
    {
        // Coordinates are appended mesh by mesh and node by node, three floats each, so a mesh of
        // 2 nodes adds 6. The fixed order lets two readings be compared element by element.
        std::vector<float> out;
        for (int i = 0; i < skin->getNumMeshes(); ++i) {
            tnMeshGeometry* mesh = skin->getMeshGeometry(i);
            for (int v = 0; v < mesh->getNumNodes(); ++v) {
                gVector p;
                mesh->getNodeCoords(v, p);
                out.insert(out.end(), p.v, p.v + 3);
            }
        }
        return out;
    }
    // The call's refusal answer, and the skin where it was.
    bool kept(bool refused) { return refused && vertices() == before; }

    // Null until the test body assigns it; nothing here deletes it.
    tnSmoothSkinAnthroImp* s = nullptr;
    // Compared exactly, with no tolerance. A NaN written into a vertex also shows up, since NaN is
    // unequal even to itself.
    std::vector<float> before;
};

// Rows that scale check both the answer and the skin through kept(); rows that query, lock or set
// units check the answer alone. Where a row ends in ", true", the call's result is not looked at
// and the row asks only that the call returns.
TEST_F(SkinScalerRefusals, SmoothSkinAnthroImp)
{
    // NaN makes every ordered comparison false, so a check written as x < low || x > high lets it
    // through; infinity passes any check that has only a lower bound.
    const float nan = std::nanf("");
    const float inf = HUGE_VALF;
    // Only the scaleHeight and scaleWeight rows demand this very code; the other status rows
    // accept anything but ANTHRO_OK.
    const auto invalid = A::ANTHRO_INVALID_VALUE;
    const auto part = static_cast<A::BODY_PART>(42);
    const auto measurement = static_cast<A::MEASUREMENT>(99);
    // All five start finite, so in the NaN stature row the stature is the only bad argument.
    float lengths[5] = {30, 25, 45, 40, 50};
    s = scaler();
    ASSERT_NE(nullptr, s);
    // Must be read before any row runs, as it is the state each kept() compares with.
    before = vertices();
    // Two empty vectors are equal, so with no vertices kept() would pass without having compared
    // anything.
    ASSERT_FALSE(before.empty());
    refusal::run({
        {"null human",
         [] {
             // Builds its own scaler because s has a human; construction and destruction with a
             // null human are exercised along with the call.
             tnSmoothSkinAnthroImp none(nullptr, "ANSUR");
             return none.scaleHeight(170, nullptr) != A::ANTHRO_OK;
         },
         Says::Nothing},
        {"scaleHeight NaN", [&] { return kept(s->scaleHeight(nan, nullptr) == invalid); },
         Says::Nothing},
        {"scaleWeight inf", [&] { return kept(s->scaleWeight(inf, nullptr) == invalid); },
         Says::Nothing},
        {"scalePercentileHeight NaN",
         [&] { return kept(s->scalePercentileHeight(nan, nullptr) != A::ANTHRO_OK); },
         Says::Nothing},
        {"scalePercentileWeight inf",
         [&] { return kept(s->scalePercentileWeight(inf, nullptr) != A::ANTHRO_OK); },
         Says::Nothing},
        {"scalePercentileHeightNWeight NaN weight",
         [&] { return kept(s->scalePercentileHeightNWeight(50, nan, nullptr) != A::ANTHRO_OK); },
         Says::Nothing},
        {"scaleHeightNpercentileWeight inf stature",
         [&] { return kept(s->scaleHeightNpercentileWeight(inf, 50, nullptr) != A::ANTHRO_OK); },
         Says::Nothing},
        {"scaleWeightNpercentileHeight NaN percentile",
         [&] { return kept(s->scaleWeightNpercentileHeight(70, nan, nullptr) != A::ANTHRO_OK); },
         Says::Nothing},
        {"scaleBodyPart unknown part",
         [&] { return kept(s->scaleBodyPart(part, gVector(1, 1, 1), nullptr) != A::ANTHRO_OK); },
         Says::Nothing},
        {"scaleBodyPart NaN scale",
         [&] {
             // Only the middle component is bad, so a check of the first one alone would not
             // refuse it.
             return kept(s->scaleBodyPart(A::PART_HEAD, gVector(1, nan, 1), nullptr) !=
                         A::ANTHRO_OK);
         },
         Says::Nothing},
        {"scaleMeasurement NaN",
         [&] {
             // The measurement is a named one, leaving the value as the only fault; the next row
             // pairs an unknown measurement with a finite 30.
             return kept(s->scaleMeasurement(A::MEAS_STATURE, nan, false, nullptr) != A::ANTHRO_OK);
         },
         Says::Nothing},
        {"scaleMeasurement unknown",
         [&] { return kept(s->scaleMeasurement(measurement, 30, false, nullptr) != A::ANTHRO_OK); },
         Says::Nothing},
        {"validateScaleValue inf", [&] { return !s->validateScaleValue(A::MEAS_STATURE, inf); },
         Says::Nothing},
        {"getBodyPartDim unknown part",
         [&] { return static_cast<int>(s->getBodyPartDim(part, 0)) == 0; },
         Says::Nothing},
        {"getMeasurement unknown", [&] { return s->getMeasurement(measurement) < 0; },
         Says::Nothing},
        {"getMeasurement unknown units",
         [&] {
             // Zero counts as a refusal here, whereas the unknown measurement above must give a
             // negative answer.
             return s->getMeasurement(A::MEAS_STATURE, static_cast<tnScene::distUnits>(99)) <= 0;
         },
         Says::Nothing},
        {"getWeight unknown units",
         [&] { return s->getWeight(static_cast<tnScene::massUnits>(-1)) <= 0; }, Says::Nothing},
        {"lockMeasurement unknown",
         [&] { return s->lockMeasurement(measurement), !s->isMeasurementLocked(measurement); },
         Says::Nothing},
        {"setAnthroDistUnits unknown",
         [&] { return !s->setAnthroDistUnits(static_cast<tnScene::distUnits>(99)); },
         Says::Nothing},
        {"setAnthroWeightUnits unknown",
         [&] { return !s->setAnthroWeightUnits(static_cast<tnScene::massUnits>(-1)); },
         Says::Nothing},
        {"copyAnthroscale null", [&] { return !s->copyAnthroscale(nullptr); },
         Says::Nothing},
        {"changeAnthroDatabase null", [&] { return s->changeAnthroDatabase(nullptr), true; },
         Says::Nothing},
        {"getScalingMeasurements null", [&] { return s->getScalingMeasurements(nullptr), true; },
         Says::Nothing},
        {"scaleForMocap null lengths", [&] { return kept(!s->scaleForMocap(170, 70, nullptr)); }},
        {"scaleForMocap NaN stature", [&] { return kept(!s->scaleForMocap(nan, 70, lengths)); }},
        {"scaleForMocap inf length",
         [&] {
             // Replaces the 45 through the reference capture, inside the lambda, so the array is
             // still finite when the rows are built.
             lengths[2] = inf;
             return kept(!s->scaleForMocap(170, 70, lengths));
         }},
        {"scaleBodyPartForMocap segment 8", [&] { return kept(!s->scaleBodyPartForMocap(8, 30)); }},
        {"scaleBodyPartForMocap NaN", [&] { return kept(!s->scaleBodyPartForMocap(0, nan)); }},
        {"s_resetFigureJoints_ null human",
         [] { return tnSmoothSkinAnthroImp::s_resetFigureJoints_(nullptr, nullptr, 1) == 0; },
         Says::Nothing},
        {"s_resetFigureJoints_ NaN values",
         [&] {
             // Parentheses select the count-and-value constructor. The buffer has the size the
             // class itself reports for this human, so the NaN contents are at fault and not a
             // short buffer.
             std::vector<float> v(
                 static_cast<size_t>(tnSmoothSkinAnthroImp::s_jointBufferSize_(human)), nan);
             return tnSmoothSkinAnthroImp::s_resetFigureJoints_(human, v.data(), 1) == 0;
         }},
    });
}

}  // namespace
