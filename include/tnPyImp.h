#pragma once
// The embedded script interpreter's object layer: the peers that library objects hold, their
// reference counts, and method calls on them.
//
// No interpreter is embedded yet. Until then a script object is an opaque pointer that is never
// dereferenced, None is a sentinel of this layer, reference counts are kept in a table of the layer,
// and every method call fails as a missing method. PyObject is declared as the interpreter declares
// it, so the interpreter's own header can take over without changing the callers.

struct _object;
typedef struct _object PyObject;

class tnPyImp {
public:
    // The interpreter's None object.
    static PyObject* None();
    // Take and release one reference; a null object is ignored.
    static void incRef(PyObject* object);
    static void decRef(PyObject* object);
    // The references held on the object (0 for null or an object nobody holds).
    static long refCount(PyObject* object);

    // Calls the object's method with the arguments that argumentFormat describes ("()" for none)
    // and converts its result by resultFormat into result (nothing is converted for a null
    // resultFormat). Returns 0 on success, -1 when the method is missing or the arguments cannot
    // be built.
    static int Run_Method(PyObject* object, const char* method, const char* resultFormat,
                          void* result, const char* argumentFormat, ...);
};
