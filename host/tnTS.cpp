// Script-object handles: classification, the getters back to library objects, quiet evaluation
// and calls with their error flags, and variables of the main module.
#include "tnPyInternal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "gMatrix.h"
#include "gVector.h"
#include "host/tnPointerText.h"
#include "tnConstraint.h"
#include "tnArguments.h"
#include "tnDeferredDestruction.h"
#include "tnFigure.h"
#include "tnJoint.h"
#include "tnMessages.h"
#include "tnObject.h"
#include "tnPy.h"
#include "tnSegment.h"
#include "tnSite.h"
#include "tnTS.h"

using tnPyInternal::Ref;

namespace {

// Counts the terminating null, so the longest accepted expression has 8095 characters.
constexpr int TS_EXPRESSION_SIZE = 8096;

// Shared by every handle: the two maps (each key holds one reference) and the error flags. Never
// freed: the interpreter may outlive the library's statics.
struct Shared {
    // Both maps are keyed by the address of a type object. The reference held for each key keeps
    // that address from being reused by another type while the entry exists.
    std::unordered_map<PyObject*, tnTS::e_type> classes;
    std::unordered_map<PyObject*, tnTS::e_type> types;
    PyObject* errorType = nullptr;
    PyObject* errorValue = nullptr;
    PyObject* errorTraceback = nullptr;
    // Tells whether the latest recorded operation failed. The three objects above may still be
    // those of an earlier error while this is 0.
    int errorFlag = 0;
};

Shared& shared()
{
    // Created at the first call, so handles built during static initialization find it ready
    // whatever the order of the source files.
    static Shared* state = new Shared;
    return *state;
}

void clearErrorFlags()
{
    Shared& s = shared();
    // Py_CLEAR empties the field before it releases the object, so a finalizer that comes back to
    // this state finds no dying object in it.
    Py_CLEAR(s.errorType);
    Py_CLEAR(s.errorValue);
    Py_CLEAR(s.errorTraceback);
    s.errorFlag = 0;
}

// After a lookup, an evaluation or a call: the pending error, if any, becomes the stored one.
void setErrorFlags()
{
    Shared& s = shared();
    if (!PyErr_Occurred()) {
        // With no error pending only the flag is reset. The objects of the last error stay until
        // another error or clearErrorFlags replaces them, so errorOccurred must be asked before
        // getErrorFlags is believed.
        s.errorFlag = 0;
        return;
    }
    // PyErr_Fetch overwrites the three fields without releasing them, so the earlier error has to
    // go first. The fetch also leaves the interpreter with no error pending, which later calls
    // into it rely on.
    clearErrorFlags();
    PyErr_Fetch(&s.errorType, &s.errorValue, &s.errorTraceback);
    s.errorFlag = 1;
}

// A call refused before it reaches the script keeps its reason as a TypeError, as the interpreter
// would have raised it.
void refuseCall(const char* format, PyObject* object)
{
    // format needs exactly one string conversion, which receives the name of the object's type.
    PyErr_Format(PyExc_TypeError, format, Py_TYPE(object)->tp_name);
    setErrorFlags();
}

// The wrapper classes, by their names in the main module, with their codes.
const struct {
    const char* name;
    tnTS::e_type type;
} wrapperClasses[] = {
    {"Matrix4", tnTS::TS_MATRIX4},     {"Vector3", tnTS::TS_VECTOR3},
    {"Human", tnTS::TS_HUMAN},         {"Path", tnTS::TS_PATH},
    {"Scene", tnTS::TS_SCENE},         {"Figure", tnTS::TS_FIGURE},
    {"Segment", tnTS::TS_SEGMENT},     {"Site", tnTS::TS_SITE},
    {"ChannelSet", tnTS::TS_CHANNELSET}, {"Constraint", tnTS::TS_CONSTRAINT},
    {"BoundChannelSet", tnTS::TS_BOUNDCHANNELSET}, {"Face", tnTS::TS_FACE},
    {"Vertex", tnTS::TS_VERTEX},       {"Edge", tnTS::TS_EDGE},
    {"AngleSet", tnTS::TS_ANGLESET},
};

void enterType(PyObject* type, tnTS::e_type code)
{
    if (type == nullptr)
        return;
    // This is the map's own reference to its key; forgetScriptObjects gives it back.
    Py_INCREF(type);
    shared().types.emplace(type, code);
}

void fillTypes()
{
    const struct {
        PyTypeObject* type;
        tnTS::e_type code;
    } builtins[] = {
        {&PyModule_Type, tnTS::TS_MODULE},   {&PyMethod_Type, tnTS::TS_METHOD},
        {&PyFunction_Type, tnTS::TS_FUNCTION}, {&PyCFunction_Type, tnTS::TS_BUILTIN},
        {&PyLong_Type, tnTS::TS_INT},        {&PyFloat_Type, tnTS::TS_FLOAT},
        {&PyComplex_Type, tnTS::TS_COMPLEX}, {&PyList_Type, tnTS::TS_LIST},
        {&PyDict_Type, tnTS::TS_DICT},       {&PyTuple_Type, tnTS::TS_TUPLE},
        {&PyUnicode_Type, tnTS::TS_STR},     {&PyBytes_Type, tnTS::TS_BYTES},
        {&PyType_Type, tnTS::TS_TYPE},       {&PySlice_Type, tnTS::TS_SLICE},
        {&PyTraceBack_Type, tnTS::TS_TRACEBACK}, {&PyCapsule_Type, tnTS::TS_CAPSULE},
    };
    // Types are matched exactly, not through their bases. bool derives from int but has no entry,
    // so True is classified as TS_UNCLASSIFIED and not as TS_INT.
    for (const auto& entry : builtins)
        enterType(reinterpret_cast<PyObject*>(entry.type), entry.code);
    // Files are the io module's objects.
    Ref io(PyImport_ImportModule("io"));
    for (const char* name : {"FileIO", "BufferedReader", "BufferedWriter", "BufferedRandom",
                             "TextIOWrapper"}) {
        Ref type(io ? PyObject_GetAttrString(io.get(), name) : nullptr);
        // A failed import or a missing name leaves a null type, which enterType passes over; the
        // error is cleared after the loop.
        enterType(type.get(), tnTS::TS_FILE);
    }
    PyErr_Clear();
}

// Tried at every classification until the wrapper classes can be evaluated; each failed try
// reports, as evaluations through tnPy do.
void fillClasses()
{
    // One class stands for all: if it cannot be evaluated, the map stays empty and the next
    // classification tries again, without a report for each of the other names.
    Ref probe(tnPy::eval("Matrix4"));
    if (probe == nullptr)
        return;
    for (const auto& wrapper : wrapperClasses) {
        PyObject* cls = tnPy::evalString(wrapper.name);
        // evalString's reference becomes the key's. When two names are bound to one class, the
        // first code stays and the second reference is released.
        if (cls && !shared().classes.emplace(cls, wrapper.type).second)
            Py_DECREF(cls);
    }
}

// Examples: a script's class C gives TS_CLASS and an object of it TS_INSTANCE; the builtin int
// itself gives TS_TYPE and the value 5 TS_INT. An object of a class derived from a wrapper class
// also gives TS_INSTANCE, because the class must match exactly.
tnTS::e_type classify(PyObject* object)
{
    if (object == nullptr)
        return tnTS::TS_EMPTY;
    if (object == Py_None)
        return tnTS::TS_NONE;
    // Null and None are settled before this test, as they need no interpreter; everything below
    // does. Filling the empty tables can run script code.
    if (!tnPyInternal::running())
        return tnTS::TS_UNCLASSIFIED;
    Shared& s = shared();
    if (s.classes.empty())
        fillClasses();
    if (s.types.empty())
        fillTypes();
    // Classes defined by scripts are classes; the interpreter's own are types.
    if (PyType_Check(object) &&
        PyType_HasFeature(reinterpret_cast<PyTypeObject*>(object), Py_TPFLAGS_HEAPTYPE))
        return tnTS::TS_CLASS;
    PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(object));
    // The table is asked before the heap-type flag is looked at, so a listed type keeps its code
    // whichever way the interpreter allocated it.
    auto known = s.types.find(type);
    if (known != s.types.end())
        return known->second;
    if (PyType_HasFeature(Py_TYPE(object), Py_TPFLAGS_HEAPTYPE)) {
        auto wrapper = s.classes.find(type);
        return wrapper != s.classes.end() ? wrapper->second : tnTS::TS_INSTANCE;
    }
    return tnTS::TS_UNCLASSIFIED;
}

// A handle of a new reference, which the handle's own reference replaces.
tnTS handleOf(PyObject* result)
{
    tnTS handle(result);
    Py_XDECREF(result);
    return handle;
}

// Unlike tnPy's evaluations this prints nothing: an error goes into the shared flags. When text is
// null or the main module cannot be had, it returns before touching the flags, which then still
// describe an earlier operation. The result is a new reference.
PyObject* quietEval(const char* text, int start)
{
    PyObject* ns = tnPyInternal::moduleNamespace(nullptr);
    if (ns == nullptr || text == nullptr)
        return nullptr;
    PyObject* result = PyRun_String(text, start, ns, ns);
    setErrorFlags();
    return result;
}

bool formatTsExpression(std::string& text, const char* form, va_list args)
{
    if (!tnGiven(form, "tnTS::eval", "expression"))
        return false;
    std::string buffer(TS_EXPRESSION_SIZE, '\0');
    // vsnprintf returns the length the whole text needs, even when it had to cut it. 8095 fits and
    // 8096 is refused, since a cut expression might still evaluate, to something else.
    int length = vsnprintf(&buffer[0], buffer.size(), form, args);
    if (length < 0 || length >= TS_EXPRESSION_SIZE) {
        error("tnTS: expression longer than %d characters refused\n", TS_EXPRESSION_SIZE - 1);
        return false;
    }
    // Drops the unused tail of the buffer, which is still filled with nulls.
    text.assign(buffer, 0, static_cast<size_t>(length));
    return true;
}

// A script wrapper of a heap copy: the copy is on the live-object registry under its class, and the
// wrapper's pointer object owns it through a capsule, so the copy goes when the pointer does.
template <class T>
void releaseCopy(PyObject* capsule)
{
    // A capsule stores the pointer to its name, not a copy of the text, so className has to
    // outlive the capsule. The constructors below pass string literals.
    const char* className = PyCapsule_GetName(capsule);
    T* copy = static_cast<T*>(PyCapsule_GetPointer(capsule, className));
    // The registry entry goes before the memory does; otherwise a lookup could still find an
    // address whose object has been deleted.
    tnObject::leaveLive(copy, className);
    delete copy;
}

template <class T>
PyObject* wrapCopy(const T& value, const char* className, const char* pointerClass,
                   const char* wrapperClass)
{
    if (!tnPyInternal::running())
        return nullptr;
    // The script gets a copy, so later changes to the caller's value do not show in the wrapper,
    // nor the other way round.
    T* copy = new T(value);
    tnObject::enterLive(copy, className);
    Ref capsule(PyCapsule_New(copy, className, releaseCopy<T>));
    // Until the capsule exists nothing else owns the copy, so this path must undo both steps by
    // hand. After it, releasing the capsule's last reference does that work.
    if (capsule == nullptr) {
        tnObject::leaveLive(copy, className);
        delete copy;
        setErrorFlags();
        return nullptr;
    }
    Ref pointerType(quietEval(pointerClass, Py_eval_input));
    // The pointer object is made from the text form of the address. address() and the getters read
    // the same form back and look the address up in the registry.
    Ref pointer(pointerType ? PyObject_CallFunction(pointerType.get(), "s",
                                                    pointerText(copy, className).c_str())
                            : nullptr);
    // Once "_owner" is set, the pointer object keeps the capsule, and with it the copy, alive
    // beyond this function. If this step fails, the local references are the last ones and the
    // copy is freed on return.
    if (pointer == nullptr || PyObject_SetAttrString(pointer.get(), "_owner", capsule.get()) != 0) {
        setErrorFlags();
        return nullptr;
    }
    Ref wrapperType(quietEval(wrapperClass, Py_eval_input));
    PyObject* wrapper = wrapperType ? PyObject_CallFunctionObjArgs(wrapperType.get(), pointer.get(),
                                                                   nullptr)
                                    : nullptr;
    setErrorFlags();
    return wrapper;
}

// The live tnObject of class T at the address, or null.
template <class T>
T* liveAs(const void* address)
{
    T* object = dynamic_cast<T*>(tnObject::liveObject(address));
    // The cast may yield a T that starts at a different address than the one asked for, since
    // base-class parts of an object can lie at different offsets. Only an exact match is accepted.
    return object && static_cast<const void*>(object) == address ? object : nullptr;
}

// The live object entered under the class name at the address, or null.
template <class T>
T* liveEntered(const void* address, const char* className)
{
    // The static_cast checks nothing, so the class name is the only proof of type: T and className
    // must belong together. The lookup compares the address without reading what it points to.
    return address && tnObject::isLive(address, className)
               ? static_cast<T*>(const_cast<void*>(address))
               : nullptr;
}

bool isGeometry(tnTS::e_type type)
{
    return type == tnTS::TS_FACE || type == tnTS::TS_EDGE || type == tnTS::TS_VERTEX;
}

}  // namespace

void tnPyInternal::forgetScriptObjects()
{
    Shared& s = shared();
    // Must run while the interpreter still does, as tnPyImp::restart arranges, because releasing a
    // key may destroy a type. The emptied maps make the next classification fill them from the new
    // interpreter.
    for (auto& entry : s.classes)
        Py_DECREF(entry.first);
    for (auto& entry : s.types)
        Py_DECREF(entry.first);
    s.classes.clear();
    s.types.clear();
    clearErrorFlags();
}

tnTS::tnTS() : m_object(nullptr), m_type(TS_EMPTY), m_linkedName(nullptr), m_generation(0) {}

// The handle adds its own reference; the caller keeps the one it passed in.
tnTS::tnTS(PyObject* object) : tnTS() { take(object); }

// The type code is copied instead of being worked out again. A linked variable stays with the
// original handle, so destroying the copy does not remove it. A source whose interpreter ended
// gives an empty handle.
tnTS::tnTS(const tnTS& other) : tnTS() { hold(other.getPyObject(), other.m_type); }

tnTS::tnTS(const gMatrix& m) : tnTS()
{
    PyObject* wrapper = wrapCopy(m, "gMatrix", "ts.kit.gMatrixPtr", "ts.Matrix4");
    // wrapCopy returns a new reference and take adds the handle's own, so the first is released. A
    // failed wrapping leaves an empty handle.
    take(wrapper);
    Py_XDECREF(wrapper);
}

tnTS::tnTS(const gVector& v) : tnTS()
{
    PyObject* wrapper = wrapCopy(v, "gVector", "ts.kit.gVectorPtr", "ts.Vector3");
    take(wrapper);
    Py_XDECREF(wrapper);
}

tnTS::tnTS(tnFigure* figure) : tnTS() { takePeer(figure); }

tnTS::tnTS(tnSegment* segment) : tnTS() { takePeer(segment); }

tnTS::tnTS(tnJoint* joint) : tnTS() { takePeer(joint); }

tnTS::tnTS(tnSite* site) : tnTS() { takePeer(site); }

void tnTS::takePeer(tnObject* object)
{
    if (object == nullptr)
        return;
    PyObject* peer = object->getScriptObject();
    // The reference from getScriptObject is given back once the handle has one of its own.
    take(peer);
    tnPyImp::decRef(peer);
}

tnTS& tnTS::operator=(const tnTS& other)
{
    PyObject* object = other.getPyObject();
    // Assigning the same object changes nothing, so a variable linked to this handle stays linked.
    if (object == getPyObject())
        return *this;
    Py_XINCREF(object);  // other may be held only through this handle
    // The link has to go while the old object is still held, because unlinkVar compares the
    // variable with it.
    unlinkVar();
    release();
    hold(object, other.m_type);
    Py_XDECREF(object);
    return *this;
}

tnTS::~tnTS()
{
    unlinkVar();
    release();
}

void tnTS::take(PyObject* object) { hold(object, classify(object)); }

// Overwrites m_object without releasing it, so it may be called only on an empty or just released
// handle. A null object always gets TS_EMPTY, whatever type was passed.
void tnTS::hold(PyObject* object, e_type type)
{
    m_object = object;
    m_type = object ? type : TS_EMPTY;
    m_generation = tnPyInternal::generation();
    Py_XINCREF(m_object);
}

// A handle whose interpreter ended holds nothing it may release.
void tnTS::release()
{
    if (getPyObject())
        Py_DECREF(m_object);
    m_object = nullptr;
    m_type = TS_EMPTY;
}

// Returns a borrowed reference, or null once the object's interpreter has ended. A handle taken at
// generation 0 yields null after a restart has raised the count to 1, even though m_object still
// holds the old address; that address must not be dereferenced. Other methods therefore go through
// here and do not read m_object themselves.
PyObject* tnTS::getPyObject() const
{
    if (m_object == nullptr || m_generation != tnPyInternal::generation() ||
        !tnPyInternal::running())
        return nullptr;
    return m_object;
}

char* tnTS::asString() const { return tnPy::asString(getPyObject()); }

// Follows two attributes: for a segment, the wrapper's "_segment" and then its "this", whose text
// carries the address. A missing attribute gives null, with the error cleared and the shared flags
// left alone. The address is not proof that the object still exists, so the getters check it
// against the registry.
const void* tnTS::address(const char* attribute, const char* className) const
{
    PyObject* object = getPyObject();
    if (object == nullptr)
        return nullptr;
    Ref holder(PyObject_GetAttrString(object, attribute));
    Ref self(holder ? PyObject_GetAttrString(holder.get(), "this") : nullptr);
    PyErr_Clear();
    return self ? pointerTextAddress(tnPyInternal::text(self.get()), className) : nullptr;
}

tnHuman* tnTS::getHuman() const
{
    return m_type == TS_HUMAN ? liveEntered<tnHuman>(address("_human", "tnHuman"), "tnHuman")
                              : nullptr;
}

tnFigure* tnTS::getFigure() const
{
    // A human also carries "_figure", so its handle serves as a figure as well.
    if (m_type != TS_FIGURE && m_type != TS_HUMAN)
        return nullptr;
    return liveAs<tnFigure>(address("_figure", "tnFigure"));
}

tnPath* tnTS::getPath() const
{
    return m_type == TS_PATH ? liveEntered<tnPath>(address("_path", "tnPath"), "tnPath") : nullptr;
}

tnSegment* tnTS::getSegment() const
{
    // Faces, edges and vertices name their segment in the same attribute, so this returns the
    // segment they belong to.
    if (m_type != TS_SEGMENT && !isGeometry(m_type))
        return nullptr;
    return liveAs<tnSegment>(address("_segment", "tnSegment"));
}

tnSegment* tnTS::getGeometrySegment() const { return getSegment(); }

tnJoint* tnTS::getJoint() const
{
    return m_type == TS_JOINT ? liveAs<tnJoint>(address("_joint", "tnJoint")) : nullptr;
}

tnSite* tnTS::getSite() const
{
    return m_type == TS_SITE ? liveAs<tnSite>(address("_site", "tnSite")) : nullptr;
}

tnConstraint* tnTS::getConstraint() const
{
    return m_type == TS_CONSTRAINT ? liveAs<tnConstraint>(address("_c", "tnConstraint")) : nullptr;
}

tnChannelSet* tnTS::getChannelSet() const
{
    return m_type == TS_CHANNELSET
               ? liveEntered<tnChannelSet>(address("_chset", "tnChannelSet"), "tnChannelSet")
               : nullptr;
}

tnBoundChannelSet* tnTS::getBoundChannelSet() const
{
    return m_type == TS_BOUNDCHANNELSET
               ? liveEntered<tnBoundChannelSet>(address("_bcs", "tnBoundChannelSet"),
                                                "tnBoundChannelSet")
               : nullptr;
}

// No wrapper class stands for the collision queue; a wrapper would keep it in "_queue".
tnCollisionQueue* tnTS::getCollisionQueue() const
{
    return m_type == TS_COLLISIONQUEUE
               ? liveEntered<tnCollisionQueue>(address("_queue", "tnCollisionQueue"),
                                               "tnCollisionQueue")
               : nullptr;
}

gMatrix* tnTS::getMatrix() const
{
    const gMatrix* m =
        m_type == TS_MATRIX4 ? liveEntered<gMatrix>(address("_m", "gMatrix"), "gMatrix") : nullptr;
    // Returns a new copy that the caller must delete, unlike the getters above, which return the
    // registered object itself. The copy stays valid when the script's matrix goes.
    return m ? new gMatrix(*m) : nullptr;
}

gVector* tnTS::getVector() const
{
    const gVector* v =
        m_type == TS_VECTOR3 ? liveEntered<gVector>(address("_v", "gVector"), "gVector") : nullptr;
    return v ? new gVector(*v) : nullptr;
}

int tnTS::getGeometryNum() const
{
    PyObject* object = isGeometry(m_type) ? getPyObject() : nullptr;
    Ref number(object ? PyObject_GetAttrString(object, "_number") : nullptr);
    PyErr_Clear();
    // 0 also stands for a handle that is not geometry and for a missing "_number", so check the
    // type first where the difference matters.
    return number ? static_cast<int>(tnPyInternal::number(number.get())) : 0;
}

// Every matrix returned is a new one that the caller must delete; null means the handle gives no
// goal or its library object is gone.
gMatrix* tnTS::parseGoal() const
{
    gMatrix goal;
    switch (m_type) {
    case TS_FIGURE:
        if (tnFigure* figure = getFigure()) {
            figure->getLocation(goal);
            return new gMatrix(goal);
        }
        return nullptr;
    case TS_SEGMENT:
        if (tnSegment* segment = getSegment()) {
            segment->getGlobal(goal);
            return new gMatrix(goal);
        }
        return nullptr;
    case TS_SITE:
        if (tnSite* site = getSite()) {
            site->getGlobal(goal);
            return new gMatrix(goal);
        }
        return nullptr;
    case TS_MATRIX4:
        // getMatrix already returns a fresh copy, so it is passed on as it is.
        return getMatrix();
    case TS_VECTOR3:
        if (gVector* v = getVector()) {
            // A vector sets only the translation; the rest of the goal stays as gMatrix's default
            // constructor made it. v is getVector's copy and is deleted here.
            goal.setTranslation(*v);
            delete v;
            return new gMatrix(goal);
        }
        return nullptr;
    default:
        return nullptr;
    }
}

int tnTS::evalSimple(const char* statements)
{
    tnDeferredDestruction deferred;
    Ref result(quietEval(statements, Py_file_input));
    // Statements that ran give None, which counts as success; only null means failure, and its
    // error is in the shared flags.
    return result ? 1 : 0;
}

// Takes the text as it stands, so a % in it needs no doubling, and the size limit of the
// formatting variants does not apply.
tnTS tnTS::evalString(const char* text)
{
    tnDeferredDestruction deferred;
    return handleOf(quietEval(text, Py_eval_input));
}

tnTS tnTS::eval(const char* form, ...)
{
    tnDeferredDestruction deferred;
    std::string text;
    va_list args;
    va_start(args, form);
    bool fits = formatTsExpression(text, form, args);
    va_end(args);
    // An expression refused for its length never reaches the interpreter: the result is an empty
    // handle and the error flags keep their earlier state.
    return fits ? evalString(text.c_str()) : tnTS();
}

tnTS tnTS::evalToThis(const char* form, ...)
{
    tnDeferredDestruction deferred;
    std::string text;
    va_list args;
    va_start(args, form);
    bool fits = formatTsExpression(text, form, args);
    va_end(args);
    *this = fits ? evalString(text.c_str()) : tnTS();
    // The assignment above drops the handle's old object and its linked variable unless the new
    // value is the same object; a failed evaluation leaves the handle empty. What is returned is a
    // second handle on the same object.
    return *this;
}

// With a name, calls that method of the object; without one, calls the object itself. Errors are
// stored in the shared flags and not printed, so an empty result has to be read together with
// errorOccurred.
tnTS tnTS::call(const char* name, const tnTS* args, const tnTS* keywords)
{
    tnDeferredDestruction deferred;
    clearErrorFlags();
    PyObject* object = getPyObject();
    if (object == nullptr) {
        m_type = TS_UNCLASSIFIED;
        return tnTS();
    }
    // An empty keywords handle counts as no keywords at all.
    PyObject* kw = keywords ? keywords->getPyObject() : nullptr;
    if (kw && !PyDict_Check(kw)) {
        refuseCall("keyword arguments must be a dict, not '%.200s'", kw);
        return tnTS();
    }
    Ref callable;
    if (name) {
        callable.reset(PyObject_GetAttrString(object, name));
        setErrorFlags();
    } else if (PyCallable_Check(object)) {
        Py_INCREF(object);
        callable.reset(object);
    } else {
        refuseCall("'%.200s' object is not callable", object);
    }
    // Covers a failed attribute lookup as well as the refusal just above; in both cases the reason
    // is already stored.
    if (callable == nullptr || errorOccurred())
        return tnTS();
    PyObject* given = args ? args->getPyObject() : nullptr;
    // No argument handle, or an empty one, gives f(); a handle on 5 gives f(5), and one on the
    // tuple (1, 2) gives f(1, 2). To pass a tuple as one argument, wrap it in another. The given
    // tuple gets an extra reference because arguments releases one when it goes.
    Ref arguments(given == nullptr       ? PyTuple_New(0)
                  : PyTuple_Check(given) ? (Py_INCREF(given), given)
                                         : PyTuple_Pack(1, given));
    PyObject* result = arguments ? PyObject_Call(callable.get(), arguments.get(), kw) : nullptr;
    setErrorFlags();
    return handleOf(result);
}

tnTS tnTS::callFunc(const char* name, const tnTS* args, const tnTS* keywords)
{
    tnDeferredDestruction deferred;
    clearErrorFlags();
    PyObject* ns = tnPyInternal::moduleNamespace(nullptr);
    if (ns == nullptr || name == nullptr)
        return tnTS();
    PyObject* function = PyDict_GetItemString(ns, name);  // borrowed
    // The dictionary lookup sets no error for a missing name, so one is raised here for
    // setErrorFlags to store.
    if (function == nullptr)
        PyErr_Format(PyExc_NameError, "name '%s' is not defined", name);
    setErrorFlags();
    if (function == nullptr)
        return tnTS();
    // Accepts only functions written in Python and bound in the main module; a class or a builtin
    // bound there is refused, although call would accept it.
    if (!PyFunction_Check(function)) {
        refuseCall("'%.200s' object is not a plain function", function);
        return tnTS();
    }
    // The temporary handle keeps the function alive during the call, even if the script rebinds
    // its name meanwhile.
    return tnTS(function).call(nullptr, args, keywords);
}

void tnTS::getErrorFlags(PyObject*& type, PyObject*& value, PyObject*& traceback)
{
    // These are borrowed references, good until the next error or clearing; a caller that keeps
    // them longer must add its own.
    type = shared().errorType;
    value = shared().errorValue;
    traceback = shared().errorTraceback;
}

int tnTS::errorOccurred() { return shared().errorFlag; }

int tnTS::linkVar(const char* name)
{
    PyObject* object = getPyObject();
    PyObject* ns = object ? tnPyInternal::moduleNamespace(nullptr) : nullptr;
    if (name == nullptr || ns == nullptr)
        return 0;
    // A handle links one variable at a time, so the earlier one is removed first. It stays removed
    // even when the new assignment fails.
    unlinkVar();
    if (PyDict_SetItemString(ns, name, object) != 0) {
        PyErr_Clear();
        return 0;
    }
    // The name is copied, as the caller's text may not last; unlinkVar frees it.
    m_linkedName = strdup(name);
    return 1;
}

// The variable goes too, unless a script has bound the name to something else meanwhile.
int tnTS::unlinkVar()
{
    if (m_linkedName == nullptr)
        return 0;
    PyObject* object = getPyObject();
    PyObject* ns = object ? tnPyInternal::moduleNamespace(nullptr) : nullptr;
    // Compares identity, not equality: after a script runs x = other, the variable x is left
    // alone.
    if (ns && PyDict_GetItemString(ns, m_linkedName) == object)
        PyDict_DelItemString(ns, m_linkedName);
    PyErr_Clear();
    free(m_linkedName);
    m_linkedName = nullptr;
    // 1 means that the main module was reached, even if the variable had been rebound and was left
    // there. Once the object's interpreter has ended, only the stored name is freed and the answer
    // is 0.
    return ns ? 1 : 0;
}
