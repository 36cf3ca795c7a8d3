// A human whose figure hangs from no site: placing it would destroy the figure, the human and its
// scaler, so every scaling and measuring entry refuses it up front with one error and changes nothing.
#include <functional>
#include <string>

#include "AnthroHuman.h"

// Each case reads its own figure and gets its own human and scaler, so whatever one entry does
// cannot affect the next. The answer, the error count and the body's state are checked separately,
// since an entry could refuse and still have changed something.
TEST_F(tnAnthroScaleImpTest, AHumanHangingFromNothingIsRefusedByEveryScalingEntry)
{
    using Scaler = tnAnthroScaleImp;
    struct Case {
        const char* what;
        // True when the answer says refused.
        std::function<bool(Scaler*, tnHuman*)> refused;
    };
    const gVector wider(1.1f, 1.0f, 1.0f);
    // The copy source is the fixture's own human, which is still attached, so a refusal by
    // copyAnthroscale must come from the hanging target.
    tnHuman* source = human;
    const Case cases[] = {
        {"scalePercentileHeight", [](Scaler* s, tnHuman*) { return s->scalePercentileHeight(50, nullptr) != S::ANTHRO_OK; }},
        {"scalePercentileWeight", [](Scaler* s, tnHuman*) { return s->scalePercentileWeight(50, nullptr) != S::ANTHRO_OK; }},
        {"scalePercentileHeightNWeight",
         [](Scaler* s, tnHuman*) { return s->scalePercentileHeightNWeight(50, 50, nullptr) != S::ANTHRO_OK; }},
        {"scaleHeightNpercentileWeight",
         [](Scaler* s, tnHuman*) { return s->scaleHeightNpercentileWeight(70, 50, nullptr) != S::ANTHRO_OK; }},
        {"scaleWeightNpercentileHeight",
         [](Scaler* s, tnHuman*) { return s->scaleWeightNpercentileHeight(160, 50, nullptr) != S::ANTHRO_OK; }},
        {"scaleHeightNweight", [](Scaler* s, tnHuman*) { return s->scaleHeightNweight(70, 160, nullptr) != S::ANTHRO_OK; }},
        {"scaleHeight", [](Scaler* s, tnHuman*) { return s->scaleHeight(70, nullptr) != S::ANTHRO_OK; }},
        {"scaleWeight", [](Scaler* s, tnHuman*) { return s->scaleWeight(160, nullptr) != S::ANTHRO_OK; }},
        {"scaleBodyPart",
         [&](Scaler* s, tnHuman*) { return s->scaleBodyPart(S::PART_HEAD, wider, nullptr) != S::ANTHRO_OK; }},
        {"scaleMeasurement",
         [](Scaler* s, tnHuman*) { return s->scaleMeasurement(S::MEAS_FOOT_LENGTH, 11, false, nullptr) != S::ANTHRO_OK; }},
        {"validateScaleValue", [](Scaler* s, tnHuman*) { return !s->validateScaleValue(S::MEAS_FOOT_LENGTH, 11); }},
        {"getMeasurement", [](Scaler* s, tnHuman*) { return s->getMeasurement(S::MEAS_STATURE) == -1.0f; }},
        {"getMeasurement in units",
         [](Scaler* s, tnHuman*) { return s->getMeasurement(S::MEAS_STATURE, tnScene::cm) == -1.0f; }},
        {"getScalingMeasurements",
         [](Scaler* s, tnHuman*) {
             // The call fills 49 floats, so a shorter array would be overrun. Slot 46 is the
             // stature, and -1 there is the mark of a refused measurement.
             float out[49];
             s->getScalingMeasurements(out);
             return out[46] == -1.0f;
         }},
        {"computeAndUpdateSegmentsMass",
         [](Scaler* s, tnHuman*) {
             // This entry returns nothing to test, so the case reports a refusal unconditionally
             // and relies on the error count and state comparison in the loop.
             s->computeAndUpdateSegmentsMass();
             return true;
         }},
        {"copyAnthroscale", [&](Scaler* s, tnHuman*) { return !s->copyAnthroscale(source); }},
        {"setAnthroScale",
         [](Scaler*, tnHuman* h) { return h->setAnthroScale(tnHuman::ANTHRO_HEAD, gVector(20, 20, 25)) == 0; }},
        {"getAnthroScale",
         [](Scaler*, tnHuman* h) {
             gVector dims;
             return h->getAnthroScale(tnHuman::ANTHRO_HEAD, dims) == 0;
         }},
    };
    const std::string path = std::string(TARN_TEST_DATA) + "/human/anthro_human.fig";
    // The file roots its figure by the name "human": each copy is read under it, then renamed.
    figure->setName("source");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tnFigureImp* hanging = tnFigureImp::readFromFile(path.c_str(), "human");
        ASSERT_NE(nullptr, hanging);
        // A name of its own frees "human" for the next read and lets the lookup after the call
        // find exactly this copy.
        const std::string name = "hanging" + std::to_string(n++);
        hanging->setName(name.c_str());
        tnHuman* h = InitHumanFigureConstraints(hanging);
        ASSERT_NE(nullptr, h);
        auto* s = static_cast<Scaler*>(h->initAnthroscale("ANSUR"));
        ASSERT_NE(nullptr, s);
        // The figure is detached only after its human and scaler exist, so the refusal tested is
        // that of the scaling entry and not of the setup.
        hanging->getRootJoint()->assignConnectivity(nullptr, nullptr);
        // Taken after detaching, so that the missing root connection is not itself counted as a
        // change.
        const BodyState before(hanging);
        const size_t errorsBefore = errors().size();
        EXPECT_TRUE(c.refused(s, h));
        // Looks the figure up by name, because the pointer could be dangling by now; the ASSERT
        // stops the test before the state comparison below would read through it.
        ASSERT_EQ(hanging, env->findFigure(name.c_str())) << "the figure went";
        // Exactly one more error: an entry that calls other entries must not report the same
        // refusal twice.
        EXPECT_EQ(errorsBefore + 1, errors().size());
        before.expectSame(BodyState(hanging));
    }
}
