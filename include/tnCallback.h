#pragma once
// Named callback lists: callbacks bound under a list name run, in binding order, whenever that list
// is fired (tnSim::bindCallback, tnSim::execCallbacks). Per-tick functions that want the current
// frame are bound on "tn_simfunc" as SimFunc records.
#include <string>

class gList;

class tnCallback {
public:
    // The form called when the list is fired without an argument; the callback's own record comes
    // last. The result is ignored.
    typedef int (*Func)(void* data, tnCallback* self);
    // The form called when the list is fired with an argument.
    typedef int (*Func2)(void* data, void* arg, tnCallback* self);

    tnCallback(const char* where, const char* name, Func func, Func2 func2, void* data);

    Func func;    // null in a two-argument callback
    Func2 func2;  // null in a one-argument callback
    void* data;
    std::string name;
    std::string where;  // the list name
};

// A per-tick function, called as function(data, current frame) on every "tn_simfunc" firing.
struct SimFunc {
    typedef int (*Function)(void* data, int frame);

    Function function;
    void* data;
    tnCallback* callback;  // the "A SimFunc" callback that calls it
};

// Binds the function on "tn_simfunc" and keeps the record in tn's simFuncs.
SimFunc* BindSimulationFunction(SimFunc::Function function, void* data);
// Unbinds and frees a record bound by BindSimulationFunction: 1; 0 for null or a record that is not
// (or no longer) bound, which is left untouched.
int UnbindSimulationFunction(SimFunc* simFunc);
// Fires "tn_simfunc"; returns 1.
int ExecuteSimulationFunctions();
