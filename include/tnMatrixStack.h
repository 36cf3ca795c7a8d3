#pragma once
// The one global stack of 4x4 transforms on which tree walks accumulate global transforms: push
// before descending, multiply a local transform onto the top, read it, pop on return. It holds 512
// transforms and sets itself up (every slot the identity, top at slot 0) on first use. Labels name
// the caller's purpose and have no effect. The tree walks run on it: their transforms are the
// caller's to give (never null; values refused where they are set), and nothing is checked but
// the stack's depth.

// Copies the top into the next slot and makes it the top. 1, or 0 with "stackoverflow!" reported
// and the stack unchanged when it is full.
int expushmatrix(const char* label);
// Drops the top. 1, or 0 with "stackunderflow!" reported and the stack unchanged at slot 0.
int expopmatrix(const char* label);
// top = m x top: m acts before the accumulated transform.
void exmultmatrix(const float m[4][4]);
void exloadmatrix(const float m[4][4]);
void exgetmatrix(float out[4][4]);
// Must not be called: reports so and leaves the stack alone.
void multmatrixinv(const float m[4][4]);
