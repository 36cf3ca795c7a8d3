#pragma once
// Product-structure documents: one object per placed part of an assembly document in the scene.
#include "tnSubject.h"

class gList;

class tnASMXMLObject : public tnSubject {
public:
    // The object of the list whose name or id equals the text; null if none.
    static tnASMXMLObject* find(gList* list, const char* name);

private:
    // Made only by the document that holds it.
    tnASMXMLObject() = default;
};
