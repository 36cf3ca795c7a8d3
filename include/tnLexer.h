#pragma once
// The description-language lexer: position services read by the message functions.

// How many times the current source line was echoed in a message (0: not shown yet).
extern int lexechocount;

// The position line of a message, once per source line: prefix, kind text (such as "error: "),
// file and line, newline. Returns its length plus 2, or 0 when no input is open or the line was
// already given a position. out must hold 2050 bytes; a longer line is cut.
int getlexprefix(char* out, const char* text);
// The current source line read so far plus a newline; raises lexechocount. 0 without input.
// out must hold 2050 bytes.
int getlexline(char* out);
// Room a caller gives getcurrentlexfile and getcurrentlexdir; longer names are cut.
constexpr int LEX_NAME_MAX = 4096;

// The name of the file being read; 0 (out untouched) when there is none.
int getcurrentlexfile(char* out);
// The directory of the file being read; 0 with an empty text when there is none.
int getcurrentlexdir(char* out);
