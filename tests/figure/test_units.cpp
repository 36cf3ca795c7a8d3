/*
 * Pins the unit table's names, factors and row order, then checks the scene's starting unit
 * settings by using them as indexes into that table. Moving a row would therefore change what a
 * stored setting means.
 */
#include <gtest/gtest.h>

#include <string>

#include "Unit.h"
#include "support/StartUp.h"
#include "tnScene.h"

TEST(UnitTable, SixteenRowsInTheirFixedOrder)
{
    struct Row {
        const char* name;
        // For lengths this is the size in cm: 2 ft is 2 * 30.48 = 60.96 cm.
        float factor;
    } rows[] = {
        {"mm", 0.1f},   {"cm", 1.0f},   {"m", 100.0f},    {"in", 2.54f},
        {"ft", 30.48f}, {"yd", 91.44f}, {"mi", 160934.4f}, {"rad", 57.29578f},
        {"deg", 1.0f},  {"g", 1.0f},    {"kg", 1000.0f},  {"lb", 454.0f},
        {"xyz", 0.0f},  {"quat", 0.0f}, {"sec", 30.0f},   {"f", 30.0f},
    };
    static_assert(NUNITS == 16, "the scene's settings are row numbers of a 16-row table");
    for (int i = 0; i < NUNITS; ++i) {
        EXPECT_STREQ(rows[i].name, unitvalues[i].name) << i;
        EXPECT_EQ(rows[i].factor, unitvalues[i].factor) << i;
    }
}

TEST(SceneSettings, OneSceneAfterStartUpWithTheInitialUnits)
{
    startUp();
    // Stops the test on null, since the checks below read through env.
    ASSERT_NE(nullptr, env);
    EXPECT_EQ(env, tnscene);
    EXPECT_STREQ("cm", unitvalues[env->distanceUnit].name);
    EXPECT_EQ(4, env->distanceDecimals);
    EXPECT_STREQ("deg", unitvalues[env->angleUnit].name);
    EXPECT_EQ(4, env->angleDecimals);
    EXPECT_STREQ("g", unitvalues[env->massUnit].name);
    EXPECT_EQ(4, env->massDecimals);
    EXPECT_STREQ("xyz", unitvalues[env->rotationNotation].name);
}
