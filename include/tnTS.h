#pragma once
// tnTS: the library's handle on one script object. It holds one reference, knows what kind of object
// it holds (a wrapper of a library class of the ts package, or an interpreter type), and turns a
// wrapper back into the library object it stands for. Its evaluations and calls never report:
// the error of the last one is kept in the static error flags instead.
//
// A wrapper names its library object by pointer text, "_<address>_<class>_p" (or "NULL"). A getter
// answers an object only when the text names, by address and class, an object on the live-object
// registry (tnObject::isLive, tnObject::liveObject) of the class the getter expects: a forged,
// stale or mistyped text gives null.

struct _object;
typedef struct _object PyObject;

class gMatrix;
class gVector;
class tnBoundChannelSet;
class tnChannelSet;
class tnCollisionQueue;
class tnConstraint;
class tnFigure;
class tnHuman;
class tnJoint;
class tnObject;
class tnPath;
class tnSegment;
class tnSite;

class tnTS {
public:
    enum e_type {
        TS_UNCLASSIFIED = 0,
        TS_SCENE = 1,
        TS_FIGURE = 2,
        TS_HUMAN = 3,
        TS_SEGMENT = 4,
        TS_JOINT = 5,
        TS_SITE = 6,
        TS_CONSTRAINT = 7,
        TS_CHANNELSET = 8,
        TS_BOUNDCHANNELSET = 9,
        TS_PATH = 10,
        TS_COLLISIONQUEUE = 11,
        TS_FACE = 12,
        TS_EDGE = 13,
        TS_VERTEX = 14,
        TS_ANGLESET = 17,
        TS_MATRIX4 = 20,
        TS_VECTOR3 = 21,
        TS_MODULE = 22,
        TS_CLASS = 23,
        TS_METHOD = 24,
        TS_FUNCTION = 25,
        TS_BUILTIN = 26,
        TS_INT = 27,
        TS_LONG = 28,  // unused: one integer type
        TS_FLOAT = 29,
        TS_COMPLEX = 30,
        TS_LIST = 31,
        TS_DICT = 32,
        TS_TUPLE = 33,
        TS_STR = 34,
        TS_BYTES = 35,
        TS_UNICODE = 36,  // unused: one string type
        TS_TYPE = 37,
        TS_FILE = 38,
        TS_INSTANCE = 39,
        TS_SLICE = 40,
        TS_TRACEBACK = 41,
        TS_CAPSULE = 42,
        TS_NONE = 43,
        TS_EMPTY = 44
    };

    // An empty handle.
    tnTS();
    // Takes a reference to the object and classifies it; null gives an empty handle.
    explicit tnTS(PyObject* object);
    // Shares the other's object and code, not its linked name.
    tnTS(const tnTS& other);
    // A Matrix4 or Vector3 wrapper of a heap copy, which lives as long as the wrapper's pointer.
    explicit tnTS(const gMatrix& m);
    explicit tnTS(const gVector& v);
    // The object's script peer; a null object gives an empty handle.
    explicit tnTS(tnFigure* figure);
    explicit tnTS(tnSegment* segment);
    explicit tnTS(tnJoint* joint);
    explicit tnTS(tnSite* site);
    tnTS& operator=(const tnTS& other);
    // Unlinks its variable and releases its object.
    ~tnTS();

    e_type getType() const { return m_type; }
    // 1 for an empty handle (code 44).
    int isEmpty() const { return m_type == TS_EMPTY ? 1 : 0; }
    // The object, no new reference; null for an empty handle or one whose interpreter ended.
    PyObject* getPyObject() const;
    // The object's text form (tnPy::asString, in its shared buffer).
    char* asString() const;

    // The library object a wrapper stands for; null when the code does not fit or the pointer text
    // names no live object of the class.
    tnHuman* getHuman() const;
    // A Figure, or a Human's figure.
    tnFigure* getFigure() const;
    tnPath* getPath() const;
    // A Segment, or the segment of a Face, Edge or Vertex.
    tnSegment* getSegment() const;
    tnSegment* getGeometrySegment() const;
    tnJoint* getJoint() const;
    tnSite* getSite() const;
    tnConstraint* getConstraint() const;
    tnChannelSet* getChannelSet() const;
    tnBoundChannelSet* getBoundChannelSet() const;
    // Read from the wrapper's "_queue".
    tnCollisionQueue* getCollisionQueue() const;
    // New heap copies, owned by the caller.
    gMatrix* getMatrix() const;
    gVector* getVector() const;
    // The number of a Face, Edge or Vertex; 0 for any other handle.
    int getGeometryNum() const;
    // The handle as a goal, a new heap matrix owned by the caller: a Figure's location, a Segment's
    // or Site's global transform, a Matrix4's copy, a Vector3's translation; null otherwise.
    gMatrix* parseGoal() const;

    // Runs statements in the main module; 1, or 0 on an error.
    static int evalSimple(const char* statements);
    // Evaluates an expression in the main module: a handle of the result, empty on failure.
    static tnTS evalString(const char* text);
    // evalString of the expression formatted printf-style (refused with an error, empty, beyond
    // 8095 characters or without a format).
    static tnTS eval(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // As eval, and this handle takes the result; a copy of the handle.
    tnTS evalToThis(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Calls the object, or its attribute of that name, with args (a tuple, else one argument) and
    // keywords (a dictionary); a handle of the result, empty on failure.
    tnTS call(const char* name, const tnTS* args, const tnTS* keywords);
    // Calls a plain script function of the main module by name.
    static tnTS callFunc(const char* name, const tnTS* args, const tnTS* keywords);
    // The error of the last evaluation, lookup or call (no new references), and whether there was
    // one.
    static void getErrorFlags(PyObject*& type, PyObject*& value, PyObject*& traceback);
    static int errorOccurred();

    // Publishes the object in the main module under the name (forgetting an earlier name); 1, or 0
    // for a null name, an empty handle or no main module.
    int linkVar(const char* name);
    // Forgets the linked name and removes the variable while it still holds this object; 1, or 0
    // when no name is linked or there is no main module.
    int unlinkVar();

private:
    // Takes a reference to the object: classified, or with a code already known.
    void take(PyObject* object);
    void hold(PyObject* object, e_type type);
    // The library object's script peer.
    void takePeer(tnObject* object);
    void release();
    // The library address in the pointer text of the wrapper's attribute when it names a live object
    // of the class; null otherwise.
    const void* address(const char* attribute, const char* className) const;

    PyObject* m_object;
    e_type m_type;
    char* m_linkedName;
    unsigned long m_generation;
};
