#pragma once
// Refusing arguments a public call cannot use: each check reports an error naming the call and
// answers whether the call may go on, so that the call returns its "nothing done" answer.

// True when p is given; else "<call>: no <what>" is reported.
bool tnGiven(const void* p, const char* call, const char* what);
// True when 0 <= index < count; else "<call>: no <what> <index> (<count> of them)" is reported.
bool tnInRange(long index, long count, const char* call, const char* what);
// True when value is finite; else "<call>: <what> <value> is not finite" is reported.
bool tnFiniteArg(double value, const char* call, const char* what);
