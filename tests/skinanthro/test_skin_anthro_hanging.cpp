// A skinned human whose figure hangs from no site: seating or placing it would destroy the figure,
// the human and the skin, so every entry of the smooth-skin scaler that would move it refuses it
// with one error and changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "skinanthro/SkinScaleBody.h"
#include "skinanthro/SkinScaleRig.h"
#include "tnJoint.h"

namespace {

using Scaler = tnSmoothSkinAnthroImp;

// Runs 13 entries one after another on the same detached human, so each also proves that the
// refusals before it left the figure usable.
TEST_F(SkinScaleRig, AHumanHangingFromNothingIsRefusedByEveryEntryThatMovesIt)
{
    auto s = std::make_unique<SkinDriverScaler>(human, "ANSUR");
    float lengths[5] = {30, 30, 40, 40, 20};
    // The lambdas capture by reference and run only in the loop below, after the figure has been
    // detached.
    const struct {
        const char* what;
        // True when the answer says refused.
        std::function<bool()> refused;
    } cases[] = {
        {"scalePercentileHeight", [&] { return s->scalePercentileHeight(50, nullptr) != Scaler::ANTHRO_OK; }},
        {"scalePercentileWeight", [&] { return s->scalePercentileWeight(50, nullptr) != Scaler::ANTHRO_OK; }},
        {"scalePercentileHeightNWeight",
         [&] { return s->scalePercentileHeightNWeight(50, 50, nullptr) != Scaler::ANTHRO_OK; }},
        {"scaleHeightNpercentileWeight",
         [&] { return s->scaleHeightNpercentileWeight(170, 50, nullptr) != Scaler::ANTHRO_OK; }},
        {"scaleWeightNpercentileHeight",
         [&] { return s->scaleWeightNpercentileHeight(70, 50, nullptr) != Scaler::ANTHRO_OK; }},
        {"scaleHeightNweight", [&] { return s->scaleHeightNweight(170, 70, nullptr) != Scaler::ANTHRO_OK; }},
        {"scaleHeight", [&] { return s->scaleHeight(170, nullptr) != Scaler::ANTHRO_OK; }},
        {"scaleWeight", [&] { return s->scaleWeight(70, nullptr) != Scaler::ANTHRO_OK; }},
        {"getMeasurement", [&] { return s->getMeasurement(Scaler::MEAS_STATURE, tnScene::cm) == -1.0f; }},
        {"getScalingMeasurements",
         [&] {
             float out[anthroDimensions::count];
             s->getScalingMeasurements(out);
             return out[0] == -1.0f;
         }},
        {"computeAndUpdateSegmentsMass",
         [&] {
             // This entry returns nothing, so its refusal shows only in the error count and the
             // unchanged body.
             s->computeAndUpdateSegmentsMass();
             return true;
         }},
        {"scaleForMocap", [&] { return !s->scaleForMocap(170, 70, lengths); }},
        {"scaleBodyPartForMocap", [&] { return !s->scaleBodyPartForMocap(0, 30); }},
    };
    // Copied while the figure surely exists, so that the lookup by name needs no access to a
    // figure that might have been destroyed.
    const std::string name = figure->getName();
    figure->getRootJoint()->assignConnectivity(nullptr, nullptr);
    // Taken after detaching, so that any effect of the detaching itself is not blamed on the
    // scaler.
    const SkinScaleBody before = SkinScaleBody::of(figure, skin);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t errors = messages.errors().size();
        EXPECT_TRUE(c.refused());
        // Fatal, because the remaining cases would work on a destroyed human.
        ASSERT_EQ(figure, env->findFigure(name.c_str())) << "the figure went";
        // Exactly one more error per entry: neither silence nor a repeated report passes.
        EXPECT_EQ(errors + 1, messages.errors().size());
    }
    expectSameBody(before, SkinScaleBody::of(figure, skin), 0);
}

}  // namespace
