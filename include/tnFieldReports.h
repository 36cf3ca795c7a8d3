#pragma once
// Reporters shared by the field actions, so that every field reports a wrong value in the same
// words. Each reports through error().

class tnValue;
class tnSegmentImp;

// "invalid vector element: expecting a <kind>, got: <value>".
void invalidvecelem(const char* kind, tnValue* value);
// A psurf item number out of range: index is zero-based, count the items of that kind.
void invaliditem(const char* kind, int index, int count, tnSegmentImp* segment);
// An item block in a segment that has no psurf.
void invaliditemblock(const char* kind, tnSegmentImp* segment);
// A field in a block where it does not belong.
void invalidblock(const char* field);
// A value of the wrong kind for the field.
void invalidexpr(const char* field);
void invalidfield(const char* block, const char* field);
void invalidveclen(const char* field, int expected);
