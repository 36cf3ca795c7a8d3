/*
 * Checks how named callback lists are bound, fired, searched and unbound, and how per-tick
 * simulation functions ride on the "tn_simfunc" list. Most callbacks append their datum, a text
 * label, to one shared list, so a test can compare the exact order of calls, including the repeats
 * caused when an unbind restarts a running walk. Bindings, the call and tick lists and the static
 * flags inside tests live as long as the process, and nothing here resets them between tests. Each
 * test therefore counts on starting with no bindings and empty lists, as it does in a process of
 * its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Dstruct.h"
#include "gList.h"
#include "tnGlobal.h"
#include "tnSim.h"

namespace {

using Calls = std::vector<std::string>;

// What the callbacks did, in order; their datum is their own label.
Calls& calls()
{
    static Calls list;
    return list;
}

const char* label(void* data) { return static_cast<const char*>(data); }
// The cast only lets a literal pass as a datum of type void*. The text must never be written
// through that pointer.
void* tag(const char* text) { return const_cast<char*>(text); }

// The callback record is ignored, so callers may pass null for it, as one of the simulation
// function tests does.
int record(void* data, tnCallback*)
{
    calls().push_back(label(data));
    return 1;
}

int recordWithArg(void* data, void* arg, tnCallback*)
{
    calls().push_back(std::string(label(data)) + "(" + label(arg) + ")");
    return 1;
}

int unbindSelf(void* data, tnCallback* self)
{
    // Recording comes first, and the record is not touched again once it has been unbound.
    record(data, self);
    tnSim::unbindCallback(self);
    return 1;
}

tnCallback* bind(const char* where, const char* name, tnCallback::Func func = record)
{
    // The name doubles as the datum, so the call list reads as callback names. Only the pointer is
    // handed over as the datum, so the text should outlive the binding; the tests pass literals.
    return tnSim::bindCallback(where, name, func, tag(name));
}

TEST(Callbacks, FiringBeforeAnyBindDoesNothing)
{
    tnSim::execCallbacks("tn_simfunc", nullptr);
    EXPECT_EQ(tnSim::findCallback("tn_simfunc", "A SimFunc", nullptr), nullptr);
    EXPECT_EQ(ExecuteSimulationFunctions(), 1);
    EXPECT_TRUE(calls().empty());
}

TEST(Callbacks, CallsItsOwnListInBindingOrder)
{
    bind("L", "a");
    bind("L", "b");
    bind("other", "x");
    bind("L", "c");
    tnSim::execCallbacks("L", nullptr);
    EXPECT_EQ(calls(), (Calls{"a", "b", "c"}));
    calls().clear();
    tnSim::execCallbacks("other", nullptr);
    tnSim::execCallbacks("empty", nullptr);
    EXPECT_EQ(calls(), (Calls{"x"}));
}

TEST(Callbacks, BindingTheSameFunctionTwiceCallsItTwice)
{
    bind("L", "a");
    bind("L", "a");
    tnSim::execCallbacks("L", nullptr);
    EXPECT_EQ(calls(), (Calls{"a", "a"}));
}

// A firing with an argument calls the two-argument form; one without calls the one-argument form;
// a callback of the other form is skipped. Both receive their own record.
TEST(Callbacks, OneAndTwoArgumentForms)
{
    // Static, so that the lambdas can set it without a capture; a capturing lambda would not
    // convert to a function pointer.
    static tnCallback* seen = nullptr;
    auto one = [](void* data, tnCallback* self) {
        seen = self;
        return record(data, self);
    };
    auto two = [](void* data, void* arg, tnCallback* self) {
        seen = self;
        return recordWithArg(data, arg, self);
    };
    // The unary plus turns each lambda into a plain function pointer, whose type then selects the
    // one-argument or the two-argument overload. The record keeps the other form's pointer null.
    tnCallback* oneRecord = tnSim::bindCallback("L", "one", +one, tag("one"));
    tnCallback* twoRecord = tnSim::bindCallback("L", "two", +two, tag("two"));
    EXPECT_EQ(oneRecord->func2, nullptr);
    EXPECT_EQ(twoRecord->func, nullptr);

    tnSim::execCallbacks("L", tag("arg"));
    EXPECT_EQ(calls(), (Calls{"two(arg)"}));
    EXPECT_EQ(seen, twoRecord);
    calls().clear();
    tnSim::execCallbacks("L", nullptr);
    EXPECT_EQ(calls(), (Calls{"one"}));
    EXPECT_EQ(seen, oneRecord);
}

TEST(Callbacks, UnbindRestartsTheWalkFromTheFirst)
{
    bind("tn_simfunc", "first");
    bind("tn_simfunc", "second", unbindSelf);
    bind("tn_simfunc", "third");
    tnSim::execCallbacks("tn_simfunc", nullptr);
    // "second" removes itself, so the walk begins again: "first" runs a second time before "third"
    // is reached. A callback on a list must therefore tolerate being called more than once in a
    // firing.
    EXPECT_EQ(calls(), (Calls{"first", "second", "first", "third"}));
    calls().clear();
    tnSim::execCallbacks("tn_simfunc", nullptr);
    EXPECT_EQ(calls(), (Calls{"first", "third"}));
    EXPECT_EQ(tnSim::findCallback("tn_simfunc", "second", tag("second")), nullptr);
}

TEST(Callbacks, UnbindOnAnotherListRestartsToo)
{
    static tnCallback* victim = nullptr;
    victim = bind("other", "victim");
    bind("L", "first");
    bind("L", "second", [](void* data, tnCallback* self) {
        record(data, self);
        if (victim)
            tnSim::unbindCallback(victim);
        // Clearing the pointer limits the unbind to the first pass. Any unbind restarts the walk,
        // so repeating it on every pass would never let the walk reach "third".
        victim = nullptr;
        return 1;
    });
    bind("L", "third");
    tnSim::execCallbacks("L", nullptr);
    EXPECT_EQ(calls(), (Calls{"first", "second", "first", "second", "third"}));
    EXPECT_EQ(tnSim::findCallback("other", "victim", tag("victim")), nullptr);
}

// An unbind that finds nothing still signals the running walk.
TEST(Callbacks, UnbindThatFindsNothingStillRestarts)
{
    static int unbinds = 1;
    bind("L", "first");
    bind("L", "second", [](void* data, tnCallback* self) {
        record(data, self);
        // The counter goes from 1 to 0 on the first visit, which unbinds, and the next visit finds
        // 0 and lets the walk finish.
        if (unbinds-- > 0) {
            EXPECT_EQ(tnSim::unbindCallback(nullptr), 1);
        }
        return 1;
    });
    bind("L", "third");
    tnSim::execCallbacks("L", nullptr);
    EXPECT_EQ(calls(), (Calls{"first", "second", "first", "second", "third"}));
}

TEST(Callbacks, UnbindInANestedFiringRestartsTheOuterWalk)
{
    bind("outer", "first");
    bind("outer", "fire inner", [](void* data, tnCallback* self) {
        record(data, self);
        tnSim::execCallbacks("inner", nullptr);
        return 1;
    });
    bind("outer", "last");
    bind("inner", "inner1");
    bind("inner", "inner once", unbindSelf);
    tnSim::execCallbacks("outer", nullptr);
    // The inner unbind restarts both walks. The inner one repeats "inner1" and ends, then the
    // outer one starts over from "first"; on that pass nothing is unbound, so it runs through to
    // "last".
    EXPECT_EQ(calls(), (Calls{"first", "fire inner", "inner1", "inner once", "inner1", "first",
                              "fire inner", "inner1", "last"}));
}

TEST(Callbacks, CallbackBoundDuringAWalkIsReachedByIt)
{
    static bool bound = false;
    bind("L", "a");
    bind("L", "binder", [](void* data, tnCallback* self) {
        record(data, self);
        if (!bound) {
            bound = true;
            bind("L", "late");
            bind("other", "elsewhere");
        }
        return 1;
    });
    bind("L", "b");
    tnSim::execCallbacks("L", nullptr);
    // A new binding joins the end of its list, so "late" follows "b". Binding does not restart the
    // walk, and "elsewhere" stays uncalled because its list was not fired.
    EXPECT_EQ(calls(), (Calls{"a", "binder", "b", "late"}));
}

TEST(Callbacks, SecondUnbindOfTheSameRecordIsHarmless)
{
    tnCallback* callback = bind("L", "gone");
    EXPECT_EQ(tnSim::unbindCallback(callback), 1);
    // The result is 1 whether or not a record was removed, so it cannot tell a caller if anything
    // was bound.
    EXPECT_EQ(tnSim::unbindCallback(callback), 1);
    EXPECT_EQ(tnSim::unbindCallback(nullptr), 1);
    bind("L", "kept");
    tnSim::execCallbacks("L", nullptr);
    EXPECT_EQ(calls(), (Calls{"kept"}));
}

TEST(Callbacks, FindCallbackMatchesListNameAndDatum)
{
    int d1 = 0;
    int d2 = 0;
    tnCallback* first = tnSim::bindCallback("tn_simfunc", "n", record, &d1);
    tnSim::bindCallback("tn_simfunc", "n", record, &d1);
    tnCallback* other = tnSim::bindCallback("tn_simfunc", "n", record, &d2);
    // Of two equal bindings the earlier one is returned. The data are matched by address: both
    // integers hold 0, yet each finds its own record. A null datum matches only a null datum here
    // and is no wildcard.
    EXPECT_EQ(tnSim::findCallback("tn_simfunc", "n", &d1), first);
    EXPECT_EQ(tnSim::findCallback("tn_simfunc", "n", &d2), other);
    EXPECT_EQ(tnSim::findCallback("tn_simfunc", "n", nullptr), nullptr);
    EXPECT_EQ(tnSim::findCallback("tn_simfunc", "m", &d1), nullptr);
    EXPECT_EQ(tnSim::findCallback("simulation_pre", "n", &d1), nullptr);
    EXPECT_EQ(first->name, "n");
    EXPECT_EQ(first->where, "tn_simfunc");
}

struct Tick {
    void* data;
    int frame;
};

std::vector<Tick>& ticks()
{
    static std::vector<Tick> list;
    return list;
}

int perTick(void* data, int frame)
{
    ticks().push_back({data, frame});
    // Returning 0 does not end the binding; the test below sees the function called again on the
    // next frame.
    return 0;
}

TEST(SimulationFunctions, CalledWithTheCurrentFrame)
{
    tnGlobal::setStartValues();
    int datum = 0;
    SimFunc* simFunc = BindSimulationFunction(perTick, &datum);
    ASSERT_NE(simFunc, nullptr);
    // The underlying callback carries the SimFunc record as its datum, not the user's pointer, so
    // a search with the user's pointer finds nothing.
    EXPECT_EQ(tnSim::findCallback("tn_simfunc", "A SimFunc", simFunc), simFunc->callback);
    EXPECT_EQ(tnSim::findCallback("tn_simfunc", "A SimFunc", &datum), nullptr);
    EXPECT_EQ(circlistlength(tn.simFuncs), 1);

    // The frame is read from the global state at each firing. Either entry point reaches the
    // function, which gives one tick for frame 7 and one for frame 8.
    tn.currentTime = 7;
    EXPECT_EQ(ExecuteSimulationFunctions(), 1);
    tn.currentTime = 8;
    tnSim::execCallbacks("tn_simfunc", nullptr);
    ASSERT_EQ(ticks().size(), 2u);
    EXPECT_EQ(ticks()[0].data, &datum);
    EXPECT_EQ(ticks()[0].frame, 7);
    EXPECT_EQ(ticks()[1].frame, 8);

    EXPECT_EQ(UnbindSimulationFunction(simFunc), 1);
    EXPECT_EQ(tn.simFuncs, nullptr);
    EXPECT_EQ(tnSim::findCallback("tn_simfunc", "A SimFunc", simFunc), nullptr);
    ExecuteSimulationFunctions();
    EXPECT_EQ(ticks().size(), 2u);
}

TEST(SimulationFunctions, UnbindRefusesNullAndRecordsNoLongerBound)
{
    tnGlobal::setStartValues();
    EXPECT_EQ(UnbindSimulationFunction(nullptr), 0);
    SimFunc* simFunc = BindSimulationFunction(perTick, nullptr);
    EXPECT_EQ(UnbindSimulationFunction(simFunc), 1);
    // Unlike the callback unbind, this one reports 0 for a record that is no longer bound.
    EXPECT_EQ(UnbindSimulationFunction(simFunc), 0);
    SimFunc unbound{perTick, nullptr, nullptr};
    EXPECT_EQ(UnbindSimulationFunction(&unbound), 0);
}

// A per-tick function may end itself; the firing restarts and reaches the others once each.
TEST(SimulationFunctions, FunctionMayUnbindItselfWhileCalled)
{
    static SimFunc* once = nullptr;
    tnGlobal::setStartValues();
    bind("tn_simfunc", "before");
    once = BindSimulationFunction(
        [](void* data, int) {
            calls().push_back(label(data));
            UnbindSimulationFunction(once);
            return 0;
        },
        tag("once"));
    BindSimulationFunction([](void* data, int) { return record(data, nullptr); }, tag("after"));
    ExecuteSimulationFunctions();
    // "before" appears twice because the restart goes back to the head of the list. It was bound
    // directly as a callback, so only "after" remains among the simulation functions counted
    // below.
    EXPECT_EQ(calls(), (Calls{"before", "once", "before", "after"}));
    EXPECT_EQ(circlistlength(tn.simFuncs), 1);
}

TEST(Callbacks, UpdateSwitchTracesEveryCall)
{
    bind("L", "traced");
    bind("other", "quiet");
    parsedebugs("update");
    testing::internal::CaptureStdout();
    tnSim::execCallbacks("L", nullptr);
    // Firing with an argument skips the one-argument callback, so "quiet" leaves neither a trace
    // line nor a call.
    tnSim::execCallbacks("other", tag("arg"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "tnSim::execCallbacks(): where[L] func[traced]\n");
    EXPECT_EQ(calls(), (Calls{"traced"}));
}

}  // namespace
