#pragma once
// Builders of unevaluated value trees, as the parser makes them, for tests.
#include <cstring>
#include <initializer_list>
#include <vector>

#include "tnValue.h"

// Owns the new-family trees a test builds and releases them at the end.
class Values {
public:
    ~Values()
    {
        for (tnValue* v : roots_)
            tnValue::destroy(v);
    }
    tnValue* keep(tnValue* v)
    {
        roots_.push_back(v);
        return v;
    }

private:
    std::vector<tnValue*> roots_;
};

inline tnValue* num(float f) { return new tnValue(f); }
inline tnValue* str(const char* s) { return new tnValue(s); }

inline tnValue* ofKind(tnValue::vType kind)
{
    tnValue* v = new tnValue();
    v->kind = kind;
    return v;
}

inline tnValue* var(const char* name)
{
    tnValue* v = ofKind(tnValue::V_VARIABLE);
    std::strcpy(v->text, name);
    return v;
}

// A call of a function the reader does not know, as the parser keeps it.
inline tnValue* call(const char* name, tnValue* args)
{
    tnValue* v = ofKind(tnValue::V_FUNCALL);
    v->call.name = strdup(name);
    v->call.args = args;
    return v;
}

inline tnValue* op(char oper, tnValue* left, tnValue* right = nullptr)
{
    tnValue* v = ofKind(tnValue::V_OPERATOR);
    v->op.oper = oper;
    v->op.left = left;
    v->op.right = right;
    return v;
}

inline tnValue* chain(std::initializer_list<tnValue*> values)
{
    tnValue* head = nullptr;
    tnValue** tail = &head;
    for (tnValue* v : values) {
        *tail = v;
        tail = &v->next;
    }
    return head;
}

inline tnValue* vec(std::initializer_list<tnValue*> elements)
{
    tnValue* v = ofKind(tnValue::V_VECTOR);
    v->ref.object = chain(elements);
    return v;
}
