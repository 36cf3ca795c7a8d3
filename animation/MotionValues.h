#pragma once
// What a motion takes into its data: a value that is not finite would reach the objects it drives
// at every frame and its written text, and a code that the text cannot name would be written as
// "" and lose the motion on reading. Each is refused with an error naming the motion.
struct NamedType;
class tnMotion;

bool finiteMotionValues(const tnMotion* motion, bool finite);
// value must lie in first..last, or be named by the table (or the older table) when one is given.
bool knownMotionCode(const tnMotion* motion, const char* what, int value, const NamedType* table,
                     const NamedType* older = nullptr);
bool knownMotionCode(const tnMotion* motion, const char* what, int value, int first, int last);
