/*
 * Keeps one shared stack of 4x4 matrices whose top is the current transform. A push duplicates the
 * top and a pop uncovers the one below. Each entry point runs the setup first, so callers need no
 * starting call.
 */
#include "tnMatrixStack.h"

#include <cstring>

#include "tnMatrix.h"
#include "tnMessages.h"

namespace {

constexpr int SLOTS = 512;

float slots[SLOTS][4][4];
int top = -1;
bool notSetUp = true;

void setUp()
{
    if (!notSetUp)
        return;
    for (auto& slot : slots)
        std::memcpy(slot, idmat, sizeof slot);
    top = 0;
    notSetUp = false;
}

}  // namespace

int expushmatrix(const char* /*label*/)
{
    setUp();
    // The base matrix takes one of the 512 slots, so 511 pushes fit.
    if (top >= SLOTS - 1) {
        error("stackoverflow!");
        return 0;
    }
    std::memcpy(slots[top + 1], slots[top], sizeof slots[0]);
    ++top;
    return 1;
}

int expopmatrix(const char* /*label*/)
{
    setUp();
    if (top <= 0) {
        error("stackunderflow!");
        return 0;
    }
    --top;
    return 1;
}

void exmultmatrix(const float m[4][4])
{
    setUp();
    // m stands on the left, so it acts before the transform already there.
    matmult(slots[top], m, slots[top]);
}

void exloadmatrix(const float m[4][4])
{
    setUp();
    std::memcpy(slots[top], m, sizeof slots[0]);
}

void exgetmatrix(float out[4][4])
{
    setUp();
    std::memcpy(out, slots[top], sizeof slots[0]);
}

void multmatrixinv(const float m[4][4])
{
    setUp();
    float inverse[4][4];
    inverthomomatrix(inverse, m);
    // Chosen wording: the report names the routine and says it is not for use.
    error("multmatrixinv: should not be called\n");
}
