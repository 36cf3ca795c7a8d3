#pragma once
// Evaluation of the description language's values: variables, operator nodes and conversions of
// evaluated values into floats, texts and value arrays. Evaluation copies shallowly (kind, payload
// and next), so a result shares vector elements, names and arguments with its source and must not
// be released on its own.
#include <string>

#include "tnValue.h"

// Writes the value of value into result and returns the result's kind (undefined, with an error,
// for no result). A bare name is looked up
// as a variable (an undeclared one gives the number 0 and a warning); an operator node is computed;
// a reference to a deleted object gives undefined and an error.
int evalval(tnValue* result, tnValue* value);
// As evalval without its messages about names, keeping result's next after an operator node.
int evalvalquiet(tnValue* result, tnValue* value);

// Computes an operator node into result; an unknown operator character leaves result alone.
int evalop(tnValue* result, tnValue* node);
// The operators evaluate their operands first; a wrong operand, or a number result that is not
// finite made from finite operands (an overflow, 0^-1), reports and makes result undefined. Each
// returns 1, or 0 with an error for no result.
int addval(tnValue* result, tnValue* left, tnValue* right);
int subval(tnValue* result, tnValue* left, tnValue* right);  // right null: unary minus
int mulval(tnValue* result, tnValue* left, tnValue* right);
int divval(tnValue* result, tnValue* left, tnValue* right);
int powval(tnValue* result, tnValue* left, tnValue* right);
int absval(tnValue* result, tnValue* operand);

// A number or a vector of numbers into out (room for n); the count of elements, which may exceed
// n, or 0 after reporting an element that is no number (or no room when n is positive).
int valtovec(float out[], int n, tnValue* value);
// As valtovec, but an unsupplied element ("$") clears its flag in supplied and leaves out alone.
int valtopartialvec(float out[], int supplied[], int n, tnValue* value);
// Texts of a string, a name or a vector of them, taken as written (no evaluation); pointers into
// the values. The count of texts, or 0.
int valtostringvec(char* out[], int n, tnValue* value);
// The inline text of a string or a name (a long name's text), else null.
char* valtostring(tnValue* value);
// The name of a variable as written, however long; null for any other kind.
char* valtovarname(const tnValue* value);
// The evaluated value, or the evaluated elements of a vector, into out (room for n); the count.
int valtoarray(tnValue out[], int n, tnValue* value);
// 0 for null or undefined, a vector's element count, else 1; nothing is evaluated.
int countvals(tnValue* value);

// Takes the next argument of a chain when it evaluates to kind, stores it through out and advances
// *list; else reports and returns 0. out receives: a number as a float; a matrix as 16 floats; a
// string or long string as a malloc'd copy the caller frees; a vector as the evaluated tnValue
// (sharing its elements); a figure, site or constraint as its pointer; a segment as tnSegmentImp* and
// a joint as tnJointImp* (null when implemented otherwise). Another kind is reported as one that
// cannot be taken, and the list still advances. A reference to a deleted object evaluates to
// undefined and is refused like any other wrong kind.
int GetValue(tnValue** list, int kind, void* out);
// The next argument's text through GetValue; empty when it is no string (reported by GetValue).
std::string GetString(tnValue** list);
// The text of the value evaluated, when it is a string of any length; false for another kind,
// without a message.
bool evaltext(tnValue* value, std::string& text);
