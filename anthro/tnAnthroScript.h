#pragma once
// Calls into the host's anthropometric script module tnAnthro and the equation objects it leads to.
// tnAnthro is looked up in the main namespace at each call, so a host may replace it at any time.
// Names and numbers travel as call arguments, never as script text.
#include "tnPyImp.h"

// One reference on a script object, let go with the holder.
class tnScriptRef {
public:
    tnScriptRef() = default;
    ~tnScriptRef() { tnPyImp::decRef(m_object); }
    tnScriptRef(const tnScriptRef&) = delete;
    tnScriptRef& operator=(const tnScriptRef&) = delete;

    PyObject* get() const { return m_object; }
    // Whether it holds an object other than None.
    bool holds() const { return m_object && m_object != tnPyImp::None(); }
    // The target of an "O" conversion, which hands over a new reference; the old one goes.
    PyObject** target()
    {
        tnPyImp::decRef(m_object);
        m_object = nullptr;
        return &m_object;
    }
    void swap(tnScriptRef& other)
    {
        PyObject* mine = m_object;
        m_object = other.m_object;
        other.m_object = mine;
    }

private:
    PyObject* m_object = nullptr;
};

// Reports, while the interpreter runs, that owner (named ownerName) has no member called name;
// with a null owner, that the main namespace has no tnAnthro.
void reportMissingScriptMember(PyObject* owner, const char* ownerName, const char* name);

// owner.method(arguments built from argFormat) into answer. False when it failed: a script error
// is reported by the bridge with its traceback, a missing method here.
template <typename... Args>
bool callScriptMethod(PyObject* owner, const char* ownerName, const char* method, tnScriptRef& answer,
                      const char* argFormat, Args... args)
{
    if (tnPyImp::Run_Method(owner, method, "O", answer.target(), argFormat, args...) == 0)
        return true;
    if (owner && tnPyImp::Get_Member(owner, method, "O", nullptr) != 0)
        reportMissingScriptMember(owner, ownerName, method);
    return false;
}

// tnAnthro.function(arguments) into answer, as callScriptMethod.
template <typename... Args>
bool callAnthro(const char* function, tnScriptRef& answer, const char* argFormat, Args... args)
{
    tnScriptRef module;
    if (tnPyImp::Get_Global(nullptr, "tnAnthro", "O", module.target()) != 0) {
        reportMissingScriptMember(nullptr, "tnAnthro", function);
        return false;
    }
    return callScriptMethod(module.get(), "tnAnthro", function, answer, argFormat, args...);
}
