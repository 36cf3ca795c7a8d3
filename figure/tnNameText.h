#pragma once
// Texts for messages and files: a null text as "(nil)" or as empty, and an object's full name.
#include "tnObject.h"

namespace {

inline const char* printable(const char* text) { return text ? text : "(nil)"; }

inline const char* orEmpty(const char* text) { return text ? text : ""; }

inline const char* fullNameOf(const tnObject* object)
{
    const char* name = object ? object->getFullName() : nullptr;
    return name ? name : "(nil)";
}

}  // namespace
