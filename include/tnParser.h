#pragma once
// The description-language parser: the driver the readers run, its token reader and error
// reporter, the per-statement pools its values and texts come from, and the value of the last
// statement parsed.
#include "tnValue.h"

// Room of each parse stack; the stacks do not grow.
constexpr int TAM_STACK_SIZE = 200;

// The value of the last statement parsed (also set when a block closes). What it refers to in the
// pools stays readable until the next parse begins.
extern tnValue parsevalue;
// Errors reported through error() during the last run of tamparse.
extern int tamlasterrors;

// Runs one parse over the current lexer input with the parser state already set up, then the
// post-parse clean-up. Errors counted during it go to tamlasterrors; the message functions' own
// count is restored. Returns 1.
int tamparse();
// The generated parser: 0 when the input was accepted, 1 when recovery gave up, 2 after a stack
// overflow.
int tamyyparse();
// The next parser token; sets the token value.
int tamyylex();
// Reports a parser message through error(); "syntax error" is dropped (0), else 1.
int tamyyerror(const char* message);

// A fresh undefined value from the statement's value pool.
tnValue* newtamval();
// A zero-terminated copy of the first length bytes of text in the statement's string pool.
char* newtamstring(const char* text, int length);

class tnDOF;

// DOF records made while text is read ("R" and "T", and the copy a variable's chain gives each
// time it is used) belong to the reading; those that no taker kept are freed when the next parse
// begins, so a chain left in a statement's value stays readable until then.
tnDOF* newtamdof(char kind, const float axis[3]);
// A copy of the chain, made the same way; null for null.
tnDOF* tamcopydofs(const tnDOF* chain);
// A taker (a joint's "type") keeps the chain: its records are no longer freed by the reading.
void tamkeepdofs(tnDOF* chain);
// Gives every DOF chain in the value tree a kept copy of its own, so that the value outlives the
// reading; tamreleasedofs deletes those copies again (the value's own storage stays the caller's).
void tamowndofs(tnValue* value);
void tamreleasedofs(tnValue* value);
