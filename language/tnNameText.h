#pragma once
// Texts for messages and files: a null text as empty, and an object's full name or "(nil)".
#include "tnObject.h"

namespace {

inline const char* orEmpty(const char* text) { return text ? text : ""; }

inline const char* fullName(const tnObject* object)
{
    return object && object->getFullName() ? object->getFullName() : "(nil)";
}

}  // namespace
