#pragma once
// Pointer texts, the form in which a library address travels to and from scripts:
// "_<address in hexadecimal>_<class>_p", or "NULL".
#include <string>

// The text of an address of a class.
std::string pointerText(const void* address, const char* className);
// The address that a pointer text of that class names; null for "NULL", another class or a text of
// any other form. Whether an object lives there is the caller's question.
const void* pointerTextAddress(const std::string& text, const char* className);
