// Handles: null once their object goes, also for an object whose object part does not start it,
// and readable where the held class is only declared (a source compiled on its own, outside a
// unity unit, often sees no more).
#include <gtest/gtest.h>

#include "tnHandle.h"
#include "tnObject.h"

namespace {

// Declared, never defined here: reading a handle must not need the class.
class DeclaredOnly;

bool readsWithoutTheClass(const tnHandle<DeclaredOnly>& handle)
{
    return handle.get() == nullptr && !handle && !handle.gone() && !handle.holds(nullptr) &&
           handle.address() == nullptr;
}

// Something before the object part, so that its address is not the object's.
struct Padding {
    double before[3] = {1, 2, 3};
    virtual ~Padding() = default;
};
struct Held : Padding, tnObject {
};

TEST(Handle, ReadsWhereTheHeldClassIsOnlyDeclared)
{
    EXPECT_TRUE(readsWithoutTheClass(tnHandle<DeclaredOnly>()));
}

TEST(Handle, FollowsAnObjectWhoseObjectPartIsNotFirstUntilItGoes)
{
    auto* held = new Held;
    ASSERT_NE(static_cast<const void*>(held), static_cast<const void*>(static_cast<tnObject*>(held)));
    tnHandle<Held> handle(held), copy;
    copy = held;
    EXPECT_EQ(held, handle.get());
    EXPECT_TRUE(copy.holds(held));
    delete held;
    EXPECT_EQ(nullptr, handle.get());
    EXPECT_TRUE(handle.gone());
    EXPECT_TRUE(copy.gone());
    copy.reset();
    EXPECT_FALSE(copy.gone());
}

}  // namespace
