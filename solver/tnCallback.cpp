#include "tnCallback.h"

#include <algorithm>
#include <cstdio>

#include "Dstruct.h"
#include "gList.h"
#include "tnArguments.h"
#include "tnDeferredDestruction.h"
#include "tnGlobal.h"
#include "tnMessages.h"
#include "tnSim.h"

int tnSim::simFuncDeleted = 0;
// Never freed: static objects may still bind or unbind while the process ends.
std::list<tnCallback*>* tnSim::callbacks = nullptr;

namespace {

// A null name counts as the empty name.
const char* text(const char* name) { return name ? name : ""; }

// A callback lacking the form its list is fired in is skipped.
void call(tnCallback* callback, const std::string& where, void* arg)
{
    if (arg ? callback->func2 == nullptr : callback->func == nullptr)
        return;
    if (debugOn(dbg::update))
        printf("tnSim::execCallbacks(): where[%s] func[%s]\n", where.c_str(), callback->name.c_str());
    if (arg)
        callback->func2(callback->data, arg, callback);
    else
        callback->func(callback->data, callback);
}

int callSimFunc(void* data, tnCallback*)
{
    SimFunc* simFunc = static_cast<SimFunc*>(data);
    if (simFunc->function)
        simFunc->function(simFunc->data, tn.currentTime);
    return 1;
}

}  // namespace

tnCallback::tnCallback(const char* where, const char* name, Func func, Func2 func2, void* data)
    : func(func), func2(func2), data(data), name(text(name)), where(text(where))
{
}

tnCallback* tnSim::append(tnCallback* callback)
{
    if (callbacks == nullptr)
        callbacks = new std::list<tnCallback*>;
    callbacks->push_back(callback);
    return callback;
}

tnCallback* tnSim::bindCallback(const char* where, const char* name, tnCallback::Func func,
                                void* data)
{
    if (!tnGiven(where, "tnSim::bindCallback", "list name") || !func) {
        if (!func)
            error("tnSim::bindCallback: no function\n");
        return nullptr;
    }
    return append(new tnCallback(where, name, func, nullptr, data));
}

tnCallback* tnSim::bindCallback(const char* where, const char* name, tnCallback::Func2 func,
                                void* data)
{
    if (!tnGiven(where, "tnSim::bindCallback", "list name") || !func) {
        if (!func)
            error("tnSim::bindCallback: no function\n");
        return nullptr;
    }
    return append(new tnCallback(where, name, nullptr, func, data));
}

// Only a record found on the list is deleted, so unbinding a record twice does no harm; every
// unbind still makes a running firing restart.
int tnSim::unbindCallback(tnCallback* callback)
{
    bool listed = callbacks && std::find(callbacks->begin(), callbacks->end(), callback) !=
                                   callbacks->end();
    if (listed)
        callbacks->remove(callback);
    simFuncDeleted++;
    if (listed)
        delete callback;
    return 1;
}

tnCallback* tnSim::findCallback(const char* where, const char* name, void* data)
{
    if (callbacks == nullptr)
        return nullptr;
    for (tnCallback* callback : *callbacks)
        if (callback->where == text(where) && callback->name == text(name) && callback->data == data)
            return callback;
    return nullptr;
}

tnCallback* tnSim::findCallbackByFunction(const char* where, tnCallback::Func func, void* data)
{
    if (callbacks == nullptr || func == nullptr)
        return nullptr;
    for (tnCallback* callback : *callbacks)
        if (callback->where == text(where) && callback->func == func && callback->data == data)
            return callback;
    return nullptr;
}

// After any unbind the walk starts again at the first callback, so it never steps onto a deleted
// record. It moves on only after a call returns, so a callback appended meanwhile is still reached.
void tnSim::execCallbacks(const char* where, void* arg)
{
    tnDeferredDestruction deferred;
    if (callbacks == nullptr)
        return;
    const std::string list = text(where);
    const int remembered = simFuncDeleted;
    simFuncDeleted = 0;
    bool unbound = false;
    for (auto it = callbacks->begin(); it != callbacks->end();) {
        if ((*it)->where != list) {
            ++it;
            continue;
        }
        call(*it, list, arg);
        if (simFuncDeleted != 0) {
            simFuncDeleted = 0;
            unbound = true;
            it = callbacks->begin();
        } else {
            ++it;
        }
    }
    // A firing that called this one restarts too when something was unbound here.
    simFuncDeleted = unbound && remembered == 0 ? 1 : remembered;
}

SimFunc* BindSimulationFunction(SimFunc::Function function, void* data)
{
    if (!function) {
        error("BindSimulationFunction: no function\n");
        return nullptr;
    }
    SimFunc* simFunc = new SimFunc{function, data, nullptr};
    gList::append(&tn.simFuncs, simFunc);
    simFunc->callback = tnSim::bindCallback("tn_simfunc", "A SimFunc", callSimFunc, simFunc);
    return simFunc;
}

// A record that is not listed was freed already or never bound here: it is not touched.
int UnbindSimulationFunction(SimFunc* simFunc)
{
    if (simFunc == nullptr || findcirclistnode(tn.simFuncs, simFunc, nullptr) == nullptr)
        return 0;
    tnSim::unbindCallback(simFunc->callback);
    deletecirclistdata(&tn.simFuncs, simFunc, nullptr, nullptr);
    delete simFunc;
    return 1;
}

int ExecuteSimulationFunctions()
{
    tnDeferredDestruction deferred;
    tnSim::execCallbacks("tn_simfunc", nullptr);
    return 1;
}
