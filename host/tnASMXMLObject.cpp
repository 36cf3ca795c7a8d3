#include "tnASMXMLObject.h"

// No document can be loaded yet, so no list holds an object.
tnASMXMLObject* tnASMXMLObject::find(gList* list, const char* name)
{
    (void)list;
    (void)name;
    return nullptr;
}
