#include "tnPyImp.h"

#include <unordered_map>

namespace {

// Never freed: static library objects release their peers while the process ends.
std::unordered_map<PyObject*, long>& references()
{
    static auto* table = new std::unordered_map<PyObject*, long>;
    return *table;
}

}  // namespace

PyObject* tnPyImp::None()
{
    static char sentinel;
    return reinterpret_cast<PyObject*>(&sentinel);
}

void tnPyImp::incRef(PyObject* object)
{
    if (object)
        ++references()[object];
}

// An object whose last reference goes is forgotten, as the interpreter would free it.
void tnPyImp::decRef(PyObject* object)
{
    auto found = references().find(object);
    if (found == references().end())
        return;
    if (--found->second <= 0)
        references().erase(found);
}

long tnPyImp::refCount(PyObject* object)
{
    auto found = references().find(object);
    return found == references().end() ? 0 : found->second;
}

// Without an interpreter no object has methods.
int tnPyImp::Run_Method(PyObject*, const char*, const char*, void*, const char*, ...)
{
    return -1;
}
