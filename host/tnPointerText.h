#pragma once
// Pointer texts, the form in which a library address travels to and from scripts:
// "_<address>_<serial>_<class>_p" (address and serial in hexadecimal), or "NULL". The serial is
// that of the object living at the address when the text was made, so a text kept past its object
// names nothing, even once a newer object takes the same address.
#include <string>

// The text of an address of a class.
std::string pointerText(const void* address, const char* className);
// The address that a pointer text of that class names; null for "NULL", another class, a text of any
// other form (the older form without a serial included: it cannot tell a stale address), or a
// serial that is not that of what lives at the address now. Whether an object of the class lives
// there is still the caller's question.
const void* pointerTextAddress(const std::string& text, const char* className);
