#pragma once
// Reporters shared by the field actions, so that every field reports a wrong value in the same
// words.

class tnValue;

// "invalid vector element: expecting a <kind>, got: <value>".
void invalidvecelem(const char* kind, tnValue* value);
