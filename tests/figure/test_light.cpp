// Light sources: defaults, numbering of unnamed lights, deletion, and the segment they renew.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "gList.h"
#include "gVector.h"
#include "support/StartUp.h"
#include "tnFigureImp.h"
#include "tnLightSource.h"
#include "tnSegmentImp.h"
#include "tnType.h"

namespace {

// startUp() runs before each test of this fixture. The tests depend on it for a clean slate: one
// expects CountLights() to be 0 on entry, and another expects numbering to begin at bud-light-0.
class LightTest : public ::testing::Test {
protected:
    void SetUp() override { startUp(); }
};

// The getter writes through its argument, so this wrapper lets an origin stand inside a single
// comparison. The light is dereferenced and must not be null.
gVector originOf(const tnLightSource* light)
{
    gVector v;
    light->getOrigin(v);
    return v;
}

}  // namespace

TEST_F(LightTest, ALightWithoutArgumentsTakesTheDefaults)
{
    EXPECT_EQ(0, CountLights());
    tnLightSource* light = NewLight(nullptr, nullptr, nullptr);
    // The nines are marks: a getter that left its argument untouched would fail the checks below,
    // where a zero default could otherwise pass by accident.
    gVector direction(9, 9, 9), color, ambient(9, 9, 9), attenuation(9, 9, 9);
    light->getDirection(direction);
    light->getColor(color);
    light->getAmbient(ambient);
    light->getAttenuation(attenuation);
    EXPECT_EQ(gVector(1000, 1000, 1000), originOf(light));
    EXPECT_EQ(gVector(0, 0, 0), direction);
    EXPECT_EQ(gVector(1, 1, 1), color);
    EXPECT_EQ(gVector(0, 0, 0), ambient);
    EXPECT_EQ(gVector(0, 0, 0), attenuation);
    EXPECT_FLOAT_EQ(1.0f, light->getIntensity());
    EXPECT_EQ(0, light->getConcentration());
    EXPECT_EQ(0.0f, light->getRadius());
    EXPECT_EQ(0, light->isInfinite());
    EXPECT_EQ(0, light->getMaterialindex());
    EXPECT_EQ(nullptr, light->getSegment());
    EXPECT_STREQ("tnLightSource", light->getType()->getName());
    EXPECT_EQ(light->getType(), tnLightSource::getClassType());

    const float origin[3] = {1, 2, 3}, toward[3] = {0, -1, 0};
    tnLightSource* lamp = NewLight("lamp", origin, toward);
    EXPECT_STREQ("lamp", lamp->getName());
    EXPECT_EQ(gVector(1, 2, 3), originOf(lamp));
    lamp->getDirection(direction);
    EXPECT_EQ(gVector(0, -1, 0), direction);
    // Named and unnamed lights are counted together.
    EXPECT_EQ(2, CountLights());
}

TEST_F(LightTest, UnnamedLightsKeepTheirNumbersAfterADeletion)
{
    tnLightSource* first = NewLight(nullptr, nullptr, nullptr);
    tnLightSource* second = NewLight(nullptr, nullptr, nullptr);
    tnLightSource* third = NewLight(nullptr, nullptr, nullptr);
    EXPECT_STREQ("bud-light-0", first->getName());
    EXPECT_STREQ("bud-light-1", second->getName());
    EXPECT_STREQ("bud-light-2", third->getName());
    NewLight("named", nullptr, nullptr);  // a named light takes a number too
    // Four lights exist here. Deleting the second leaves three, and the null deletion must change
    // nothing.
    DeleteLight(second);
    DeleteLight(nullptr);
    EXPECT_EQ(3, CountLights());
    EXPECT_EQ(3, tnLightSource::getCount());
    // Numbers 0 to 3 are used up, the named light having taken 3, so the next is 4. A number drawn
    // from the three live lights would give 3.
    EXPECT_STREQ("bud-light-4", NewLight(nullptr, nullptr, nullptr)->getName());
    // lightCount goes by lights made, five by now, and does not fall on deletion as getCount()
    // does.
    EXPECT_EQ(5, tnLightSource::lightCount);
}

TEST_F(LightTest, LightingChangesRenewTheSegmentsTimestamp)
{
    auto* figure = new tnFigureImp("lights");
    auto* segment = new tnSegmentImp("lamp", figure);
    tnLightSource* light = NewLight(nullptr, nullptr, nullptr);
    // The link has two halves, one pointer on each side, and both are set by hand.
    light->setSegment(segment);
    segment->setLight(light);

    struct Change {
        const char* what;
        // A plain function pointer suffices because the lambdas capture nothing; a row that needed
        // a capture would not convert.
        void (*apply)(tnLightSource*);
        bool renews;
    };
    const Change changes[] = {
        {"origin", [](tnLightSource* l) { l->setOrigin(gVector(1, 1, 1)); }, true},
        {"direction", [](tnLightSource* l) { l->setDirection(gVector(0, 0, 1)); }, true},
        {"color", [](tnLightSource* l) { l->setColor(gVector(1, 0, 0)); }, true},
        {"ambient", [](tnLightSource* l) { l->setAmbient(gVector(0.1f, 0.1f, 0.1f)); }, true},
        {"attenuation", [](tnLightSource* l) { l->setAttenuation(gVector(1, 2, 0)); }, true},
        {"intensity", [](tnLightSource* l) { l->setIntensity(0.5f); }, true},
        {"radius", [](tnLightSource* l) { l->setRadius(3); }, false},
        {"concentration", [](tnLightSource* l) { l->setConcentration(2); }, false},
        {"infinite", [](tnLightSource* l) { l->makeInfinite(1); }, false},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // The stamp is read afresh for each row, so a renewal by an earlier row cannot count for a
        // later one.
        int before = segment->getTimestamp();
        change.apply(light);
        // The comparison works both ways: a row marked false fails if the stamp does grow.
        EXPECT_EQ(change.renews, segment->getTimestamp() > before);
    }
    gVector color;
    light->getColor(color);
    // Values set in the loop are read back, including those whose setters left the stamp alone.
    EXPECT_EQ(gVector(1, 0, 0), color);
    EXPECT_FLOAT_EQ(0.5f, light->getIntensity());
    EXPECT_EQ(3.0f, light->getRadius());
    EXPECT_EQ(2, light->getConcentration());
    // The results follow the lowest bit of the argument: 3 gives 1, and 2 gives 0.
    light->makeInfinite(3);
    EXPECT_EQ(1, light->isInfinite());
    light->makeInfinite(2);
    EXPECT_EQ(0, light->isInfinite());
}

TEST_F(LightTest, ASegmentEndsItsLightAndForgetsOneDeletedBeforeIt)
{
    auto* figure = new tnFigureImp("lights");
    auto* first = new tnSegmentImp("first", figure);
    auto* second = new tnSegmentImp("second", figure);
    for (tnSegmentImp* segment : {first, second}) {
        tnLightSource* light = NewLight(nullptr, nullptr, nullptr);
        light->setSegment(segment);
        segment->setLight(light);
    }
    // Two lights are alive; deleting the segment takes its light along and leaves one.
    delete first;
    EXPECT_EQ(1, CountLights());
    // This time the light goes first, so the segment's pointer has to be cleared before the
    // segment itself is deleted.
    DeleteLight(second->getLight());
    EXPECT_EQ(nullptr, second->getLight());
    delete second;  // no second deletion of the light
    EXPECT_EQ(0, CountLights());
}

// Lights made and deleted in a fixed random order (oldest, newest or any first): the list holds
// the live lights in the order they were made, as a walk of it finds them.
TEST_F(LightTest, TheListFollowsLightsMadeAndDeletedInRandomOrder)
{
    // The fixed seed gives the same sequence on each run, so a failing step number can be
    // reproduced.
    std::mt19937 random(20261217);
    // Gives 0 to n - 1. n must not be 0, which is why the empty list is handled before pick is
    // called.
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    std::vector<tnLightSource*> live;
    for (int step = 0; step < 400; ++step) {
        // With no lights the action is forced to 0, a creation. Otherwise 0 to 2 create, 3 deletes
        // the oldest, 4 the newest, and 5 or 6 any one. Deletions are likelier, 4 in 7, so the
        // list stays short and the empty case comes up again.
        const size_t action = live.empty() ? 0 : pick(7);
        if (action < 3) {
            live.push_back(NewLight(pick(2) ? "lamp" : nullptr, nullptr, nullptr));
        } else {
            const size_t at = action == 3 ? 0 : action == 4 ? live.size() - 1 : pick(live.size());
            DeleteLight(live[at]);
            live.erase(live.begin() + static_cast<long>(at));
        }
        const auto listed = gList::snapshot<tnLightSource>(tnLightSource::lightList);
        // Pointers are compared in order, so a light that is missing, left over or out of place
        // stops the test at the first step that shows it.
        ASSERT_EQ(live, listed) << "step " << step;
        ASSERT_EQ(static_cast<int>(live.size()), CountLights()) << "step " << step;
    }
}
