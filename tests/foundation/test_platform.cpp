/*
 * Checks the platform layer by what its callers can observe: elapsed time, processor ticks, float
 * maths, byte clearing and two text helpers. The clock test calls Init before it reads the time.
 * Both timing tests really sleep and use loose bounds, which tell units and kinds of clock apart
 * rather than measure precision.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "support/MessageCapture.h"
#include "tnKit.h"
#include "tnPlatform.h"

namespace {

TEST(Platform, GetTimeCountsMicroseconds)
{
    // Must exist before Init runs, or an error reported there would go unseen.
    MessageCapture capture;
    tnPlatform::Init();
    EXPECT_TRUE(capture.errors().empty());
    double start = tnPlatform::getTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    double elapsed = tnPlatform::getTime() - start;
    // 200 ms is 200,000 microseconds; a clock counting milliseconds would give about 200 and fail
    // here.
    EXPECT_GT(elapsed, 190000.0);
    EXPECT_LT(elapsed, 2000000.0);
}

TEST(Platform, TicksCountProcessorTimeNotWallTime)
{
    int start = tnPlatform::getTicks();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // A sleeping process uses next to no processor time, while a wall clock in milliseconds would
    // advance by about 200.
    EXPECT_LT(tnPlatform::getTicks() - start, 100);
}

TEST(Platform, FloatWrappers)
{
    EXPECT_NEAR(fatan2(1.0f, 0.0f), 1.5708f, 1e-4f);
    float c = fceil(-0.5f);
    EXPECT_EQ(c, 0.0f);
    // Negative zero compares equal to 0.0f, so only the sign bit shows that it was kept.
    EXPECT_TRUE(std::signbit(c));
    EXPECT_FLOAT_EQ(fsqrt(2.0f), 1.41421356f);
    EXPECT_FLOAT_EQ(fsin(0.5f), static_cast<float>(std::sin(0.5)));
    EXPECT_FLOAT_EQ(fcos(0.5f), static_cast<float>(std::cos(0.5)));
    EXPECT_FLOAT_EQ(ftan(0.5f), static_cast<float>(std::tan(0.5)));
    EXPECT_FLOAT_EQ(fasin(0.5f), static_cast<float>(std::asin(0.5)));
    EXPECT_FLOAT_EQ(facos(0.5f), static_cast<float>(std::acos(0.5)));
    EXPECT_FLOAT_EQ(fatan(0.5f), static_cast<float>(std::atan(0.5)));
}

TEST(Platform, BzeroClearsExactlyTheGivenBytes)
{
    unsigned char bytes[6];
    memset(bytes, 0xAB, sizeof bytes);
    const size_t none = 0;
    bzero(bytes + 1, none);
    EXPECT_EQ(bytes[1], 0xAB);
    bzero(bytes + 1, 4);
    const unsigned char expected[6] = {0xAB, 0, 0, 0, 0, 0xAB};
    EXPECT_EQ(memcmp(bytes, expected, sizeof bytes), 0);
}

TEST(Platform, Gettxt)
{
    EXPECT_STREQ(gettxt("a", "b"), "parser getxt: a b\n");
}

TEST(Platform, BuildInfoIsOneReusedLine)
{
    char* first = tnKit::getBuildInfo();
    // Copied, because the next call hands back the same buffer.
    std::string line = first;
    EXPECT_EQ(tnKit::getBuildInfo(), first);
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\n');
    EXPECT_NE(line.find(__DATE__), std::string::npos) << line;
    EXPECT_NE(line.find(" (tarn@builder) "), std::string::npos) << line;
}

}  // namespace
