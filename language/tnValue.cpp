#include "tnValue.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "gMatrix.h"
#include "gVector.h"
#include "tnConstraint.h"
#include "tnFigure.h"
#include "tnJoint.h"
#include "tnMaterial.h"
#include "tnMessages.h"
#include "tnSegment.h"
#include "tnSite.h"

namespace {

static_assert(offsetof(tnValue, next) - offsetof(tnValue, text) == tnValue::STRING_SIZE,
              "the payload is 256 bytes");

// How one heap family makes and frees a single record.
struct Family {
    tnValue* (*make)();
    void (*release)(tnValue*);
};

tnValue* makeNew() { return new tnValue(); }
void releaseNew(tnValue* v) { delete v; }

tnValue* makeCalloc()
{
    void* room = std::calloc(1, sizeof(tnValue));
    return room ? new (room) tnValue() : nullptr;
}
void releaseCalloc(tnValue* v) { std::free(v); }

const Family newFamily{makeNew, releaseNew};
const Family callocFamily{makeCalloc, releaseCalloc};

char* duptext(const char* text) { return text ? strdup(text) : nullptr; }

// The owned links of a value: its next, an operator's operands, a vector's elements and a call's
// arguments. A long string's text and a call's name are texts, not values.
template <typename Visit>
void forEachOwned(tnValue* v, Visit visit)
{
    visit(v->next);
    switch (v->kind) {
    case tnValue::V_OPERATOR:
        visit(v->op.left);
        visit(v->op.right);
        break;
    case tnValue::V_VECTOR: {
        auto* first = static_cast<tnValue*>(v->ref.object);
        visit(first);
        v->ref.object = first;
        break;
    }
    case tnValue::V_FUNCALL: visit(v->call.args); break;
    default: break;
    }
}

// Operator chains of the reader grow as deep as they are long, so trees are walked with a work
// list of their own and never by recursion.

// v is a member-wise copy of a source value; each of its owned links still points into the
// source and is replaced by a copy of its own, down the whole tree.
void copyOwned(tnValue* v, const Family& family)
{
    std::vector<tnValue*> pending{v};
    while (!pending.empty()) {
        tnValue* copy = pending.back();
        pending.pop_back();
        if (copy->kind == tnValue::V_FUNCALL)
            copy->call.name = duptext(copy->call.name);
        else if (copy->kind == tnValue::V_LONGSTRING || copy->kind == tnValue::V_LONGVARIABLE)
            // A copy may outlive the parser's string pool, so it keeps a text of its own.
            copy->ref.object = duptext(static_cast<char*>(copy->ref.object));
        forEachOwned(copy, [&](tnValue*& link) {
            if (!link)
                return;
            tnValue* made = family.make();
            *made = *link;
            link = made;
            pending.push_back(made);
        });
    }
}

tnValue* copyChain(const tnValue* source, const Family& family)
{
    if (!source)
        return nullptr;
    tnValue* head = family.make();
    *head = *source;
    copyOwned(head, family);
    return head;
}

void releaseChain(tnValue* v, const Family& family)
{
    std::vector<tnValue*> pending;
    if (v)
        pending.push_back(v);
    while (!pending.empty()) {
        tnValue* value = pending.back();
        pending.pop_back();
        forEachOwned(value, [&](tnValue*& link) {
            if (link)
                pending.push_back(link);
        });
        if (value->kind == tnValue::V_FUNCALL)
            std::free(value->call.name);
        else if (value->kind == tnValue::V_LONGSTRING || value->kind == tnValue::V_LONGVARIABLE)
            std::free(value->ref.object);
        family.release(value);
    }
}

}  // namespace

tnValue::tnValue() { nil(); }
tnValue::tnValue(float n) { nil(); set(n); }
tnValue::tnValue(const char* s) { nil(); set(s); }
tnValue::tnValue(tnFigure* p) { nil(); set(p); }
tnValue::tnValue(tnSegment* p) { nil(); set(p); }
tnValue::tnValue(tnSite* p) { nil(); set(p); }
tnValue::tnValue(tnJoint* p) { nil(); set(p); }
tnValue::tnValue(tnConstraint* p) { nil(); set(p); }
tnValue::tnValue(tnMaterial* p) { nil(); set(p); }
tnValue::tnValue(tnTexture* p) { nil(); set(p); }
tnValue::tnValue(tnDOF* p) { nil(); set(p); }
tnValue::tnValue(tnGlyph* p) { nil(); set(p); }

// A null source gives an undefined value.
tnValue::tnValue(const tnValue* source)
{
    nil();
    if (!source)
        return;
    *this = *source;
    copyOwned(this, newFamily);
}

void tnValue::nil()
{
    kind = V_UNDEFINED;
    std::memset(text, 0, sizeof text);
    next = nullptr;
}

void tnValue::set(float n)
{
    kind = V_NUMBER;
    number = n;
}

void tnValue::set(const char* s)
{
    if (!s) {
        kind = V_UNDEFINED;
        return;
    }
    size_t length = std::strlen(s);
    if (length < static_cast<size_t>(STRING_SIZE)) {
        kind = V_STRING;
        std::memcpy(text, s, length + 1);
    } else {
        kind = V_LONGSTRING;
        ref.object = strdup(s);
    }
}

namespace {

// Checked handles: the address and the serial from tnObject's registry, one hash lookup per use.

// The serial of a live object, 0 for null or an address where no object lives.
std::uint64_t serialOf(const tnObject* object) { return object ? tnObject::liveSerial(object) : 0; }

// The scene object a checked reference names, or null for other kinds. Derived-to-base casts of
// these single-inheritance classes only adjust the address, so a deleted object is not touched.
const tnObject* referredObject(const tnValue& v)
{
    switch (v.kind) {
    case tnValue::V_FIGURE: return static_cast<tnFigure*>(v.ref.object);
    case tnValue::V_SEGMENT:
    case tnValue::V_NODE:
    case tnValue::V_EDGE:
    case tnValue::V_FACE:
    case tnValue::V_CURVE:
    case tnValue::V_PATCH: return static_cast<tnSegment*>(v.ref.object);
    case tnValue::V_SITE: return static_cast<tnSite*>(v.ref.object);
    case tnValue::V_JOINT: return static_cast<tnJoint*>(v.ref.object);
    case tnValue::V_CONSTRAINT: return static_cast<tnConstraint*>(v.ref.object);
    case tnValue::V_ATTRIBUTE: return static_cast<tnMaterial*>(v.ref.object);
    case tnValue::V_DOFREF: return v.dofref.joint;
    default: return nullptr;
    }
}

template <typename T>
void setChecked(tnValue& v, tnValue::vType kind, T* object)
{
    v.kind = kind;
    v.ref.object = object;
    v.ref.serial = serialOf(object);
}

}  // namespace

void tnValue::set(tnFigure* p) { setChecked(*this, V_FIGURE, p); }
void tnValue::set(tnSegment* p) { setChecked(*this, V_SEGMENT, p); }
void tnValue::set(tnSite* p) { setChecked(*this, V_SITE, p); }
void tnValue::set(tnJoint* p) { setChecked(*this, V_JOINT, p); }
void tnValue::set(tnMaterial* p) { setChecked(*this, V_ATTRIBUTE, p); }
void tnValue::set(tnConstraint* p) { setChecked(*this, V_CONSTRAINT, p); }
void tnValue::set(tnTexture* p) { kind = V_TEXTURE; ref.object = p; }
void tnValue::set(tnDOF* p) { kind = V_DOF; ref.object = p; }
void tnValue::set(tnGlyph* p) { kind = V_GLYPH; ref.object = p; }

void tnValue::set(tnJoint* joint, short dof)
{
    if (dof < -1) {
        error("reference to DOF %d of a joint: no such DOF\n", dof);
        kind = V_UNDEFINED;
        return;
    }
    kind = V_DOFREF;
    dofref.joint = joint;
    dofref.dof = dof;
    dofref.serial = serialOf(joint);
}

void tnValue::setItem(vType item, tnSegment* segment, int index)
{
    if (item < V_NODE || item > V_PATCH) {
        kind = V_UNDEFINED;
        return;
    }

    setChecked(*this, item, segment);
    ref.index = index;
}

// The address alone could belong to a later object; the serial tells them apart.
bool tnValue::isStale() const
{
    const tnObject* object = referredObject(*this);
    if (object == nullptr)
        return false;
    std::uint64_t serial = kind == V_DOFREF ? dofref.serial : ref.serial;
    return serial == 0 || tnObject::liveSerial(object) != serial;
}

int reportstale(const tnValue* value)
{
    if (value == nullptr || !value->isStale())
        return 0;
    error("reference to a deleted %s\n",
          value->kind == tnValue::V_DOFREF ? "joint" : valname(value->kind));
    return 1;
}

void tnValue::set(gMatrix* m)
{
    if (!m) {
        kind = V_UNDEFINED;
        return;
    }
    kind = V_MATRIX;
    std::memcpy(matrix, m->m, sizeof matrix);
}

void tnValue::set(gVector* v)
{
    if (!v) {
        kind = V_UNDEFINED;
        return;
    }
    tnValue* z = new tnValue(v->v[2]);
    tnValue* y = new tnValue(v->v[1]);
    tnValue* x = new tnValue(v->v[0]);
    y->next = z;
    x->next = y;
    kind = V_VECTOR;
    ref.object = x;
}

int tnValue::get(float& n)
{
    if (kind != V_NUMBER)
        return 0;
    n = number;
    return 1;
}

int tnValue::get(char*& s)
{
    if (kind == V_STRING)
        s = text;
    else if (kind == V_LONGSTRING)
        s = static_cast<char*>(ref.object);
    else
        return 0;
    return 1;
}

namespace {

// The object of a reference of the wanted kind, unless that object was deleted.
template <typename T>
int getObject(const tnValue& v, tnValue::vType wanted, T*& out)
{
    if (v.kind != wanted || reportstale(&v))
        return 0;
    out = static_cast<T*>(v.ref.object);
    return 1;
}

}  // namespace

int tnValue::get(tnFigure*& p) { return getObject(*this, V_FIGURE, p); }
int tnValue::get(tnSegment*& p) { return getObject(*this, V_SEGMENT, p); }
int tnValue::get(tnSite*& p) { return getObject(*this, V_SITE, p); }
int tnValue::get(tnJoint*& p) { return getObject(*this, V_JOINT, p); }
int tnValue::get(tnMaterial*& p) { return getObject(*this, V_ATTRIBUTE, p); }
int tnValue::get(tnConstraint*& p) { return getObject(*this, V_CONSTRAINT, p); }
int tnValue::get(tnTexture*& p) { return getObject(*this, V_TEXTURE, p); }
int tnValue::get(tnDOF*& p) { return getObject(*this, V_DOF, p); }
int tnValue::get(tnGlyph*& p) { return getObject(*this, V_GLYPH, p); }

// A null destination takes nothing.
int tnValue::get(gMatrix*& m)
{
    if (kind != V_MATRIX || !m)
        return 0;
    std::memcpy(m->m, matrix, sizeof matrix);
    return 1;
}

const char* tnValue::getTypeName() const { return valname(kind); }

tnValue* tnValue::copy() const { return new tnValue(this); }

void tnValue::destroy(tnValue* value) { releaseChain(value, newFamily); }

tnValue* dupval(const tnValue* value) { return copyChain(value, callocFamily); }

void freeval(tnValue* value) { releaseChain(value, callocFamily); }

const char* valname(tnValue::vType kind)
{
    switch (kind) {
    case tnValue::V_UNDEFINED: return "undefined";
    case tnValue::V_UNSUPPLIED: return "unsupplied";
    case tnValue::V_NUMBER: return "number";
    case tnValue::V_MATRIX: return "matrix";
    case tnValue::V_STRING: return "string";
    case tnValue::V_DOF: return "dof";
    case tnValue::V_VECTOR: return "vector";
    case tnValue::V_FUNCALL: return "funcall";
    case tnValue::V_FIGURE: return "figure";
    case tnValue::V_SEGMENT: return "segment";
    case tnValue::V_LIGHT: return "light";
    case tnValue::V_SITE: return "site";
    case tnValue::V_JOINT: return "joint";
    case tnValue::V_CONSTRAINT: return "constraint";
    case tnValue::V_NODE: return "node";
    case tnValue::V_EDGE: return "edge";
    case tnValue::V_FACE: return "face";
    case tnValue::V_CURVE: return "curve";
    case tnValue::V_PATCH: return "patch";
    case tnValue::V_ATTRIBUTE: return "attribute";
    case tnValue::V_GLYPH: return "glyph";
    default: return "?";
    }
}
