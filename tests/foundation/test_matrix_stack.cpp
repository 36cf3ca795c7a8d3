/*
 * Drives one global stack of 4x4 float transforms through load, push, multiply, get and pop, and
 * compares the top with matrices worked out separately. A push copies the top into a new slot, a
 * multiply changes that slot alone, and a pop uncovers the one below. Refused operations are
 * checked through the captured error text, the error count and a top that has not changed.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/MessageCapture.h"
#include "tnMatrix.h"
#include "tnMatrixStack.h"
#include "tnRotation.h"

// Each test runs in its own process, so each starts from a stack that is not set up yet.
namespace {

typedef float Mat[4][4];

bool equal(const float a[4][4], const float b[4][4])
{
    // Compares bits, not values, so 0.0f and -0.0f differ and an expected matrix has to come from
    // the same arithmetic as the stack's.
    return std::memcmp(a, b, sizeof(Mat)) == 0;
}

// Makes a translation that is different for each value: 3 gives (3, -3, 6).
void marker(float m[4][4], float value)
{
    transtomatrix(m, value, -value, 2 * value);
}

TEST(MatrixStack, FirstUseSetsUpAnIdentity)
{
    Mat top;
    // Cleared first, so an identity found afterwards can only have come from the stack.
    std::memset(top, 0, sizeof top);
    exgetmatrix(top);
    EXPECT_TRUE(equal(top, idmat));
}

TEST(MatrixStack, PushMultiplyGetPop)
{
    Mat below, local, top;
    const float axis[3] = {0, 1, 0};
    axisangletomatrix(below, axis, 0.6f);
    below[3][0] = 10;
    exloadmatrix(below);
    EXPECT_EQ(expushmatrix("update segment"), 1);
    exgetmatrix(top);
    EXPECT_TRUE(equal(top, below));  // the new top starts as a copy

    transtomatrix(local, 1, 2, 3);
    exmultmatrix(local);
    exgetmatrix(top);
    Mat expected;
    matmult(expected, local, below);
    EXPECT_TRUE(equal(top, expected));

    EXPECT_EQ(expopmatrix("update segment"), 1);
    exgetmatrix(top);
    EXPECT_TRUE(equal(top, below));
}

TEST(MatrixStack, MultiplyPutsTheLocalTransformFirst)
{
    Mat loaded, m, top, expected;
    transtomatrix(loaded, 5, 0, 0);
    const float z[3] = {0, 0, 1};
    axisangletomatrix(m, z, 1.0f);
    exloadmatrix(loaded);
    exmultmatrix(m);
    exgetmatrix(top);
    matmult(expected, m, loaded);
    EXPECT_TRUE(equal(top, expected));
    exmultmatrix(m);
    exgetmatrix(top);
    // The destination is also the right operand, so this line relies on matmult accepting that
    // overlap.
    matmult(expected, m, expected);
    EXPECT_TRUE(equal(top, expected));
}

TEST(MatrixStack, HoldsFiveHundredTwelveTransforms)
{
    MessageCapture capture;
    Mat m, top;
    // Slot 0 exists before any push, so 511 pushes fill slots 1 to 511.
    for (int slot = 1; slot < 512; ++slot) {
        ASSERT_EQ(expushmatrix("walk"), 1) << slot;
        marker(m, static_cast<float>(slot));
        exloadmatrix(m);
    }
    EXPECT_TRUE(capture.errors().empty());

    // seterrorcnt returns the old count as it sets the new one, which is how the count is read
    // below.
    seterrorcnt(0);
    EXPECT_EQ(expushmatrix("walk"), 0);
    ASSERT_EQ(capture.errors().size(), 1u);
    EXPECT_EQ(capture.errors()[0], "stackoverflow!");
    EXPECT_EQ(seterrorcnt(0), 1);
    exgetmatrix(top);
    marker(m, 511);
    EXPECT_TRUE(equal(top, m));  // still slot 511, unchanged

    // Every slot below is intact on the way back down.
    for (int slot = 510; slot >= 0; --slot) {
        ASSERT_EQ(expopmatrix("walk"), 1) << slot;
        exgetmatrix(top);
        // Nothing was loaded into slot 0, so it still holds the identity.
        if (slot == 0)
            std::memcpy(m, idmat, sizeof m);
        else
            marker(m, static_cast<float>(slot));
        ASSERT_TRUE(equal(top, m)) << slot;
    }
    EXPECT_EQ(capture.errors().size(), 1u);
}

TEST(MatrixStack, PopOnAFreshStackUnderflows)
{
    MessageCapture capture;
    seterrorcnt(0);
    EXPECT_EQ(expopmatrix("walk"), 0);
    ASSERT_EQ(capture.errors().size(), 1u);
    EXPECT_EQ(capture.errors()[0], "stackunderflow!");
    EXPECT_EQ(seterrorcnt(0), 1);

    // The stack is still usable at slot 0.
    Mat m, top;
    marker(m, 3);
    exloadmatrix(m);
    EXPECT_EQ(expushmatrix(nullptr), 1);
    EXPECT_EQ(expopmatrix(nullptr), 1);
    // The push and pop above cancel out, so this pop meets slot 0 again and must leave the loaded
    // matrix there.
    EXPECT_EQ(expopmatrix(nullptr), 0);
    exgetmatrix(top);
    EXPECT_TRUE(equal(top, m));
}

TEST(MatrixStack, RigidInverseMultiplyIsRefused)
{
    MessageCapture capture;
    Mat m, top;
    marker(m, 4);
    exloadmatrix(m);
    Mat other;
    marker(other, 9);
    multmatrixinv(other);
    EXPECT_EQ(capture.errors().size(), 1u);
    exgetmatrix(top);
    EXPECT_TRUE(equal(top, m));
}

}  // namespace
