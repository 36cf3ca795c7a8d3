#pragma once
// The lexer shared by the description language and the psurf format: token kinds, a stack of inputs
// (files, strings, regions of an open file, included files) and the position services read by the
// message functions.
#include <cstdio>

// Token kinds. Kinds 21 to 25 have no LX_ name; the LEX_KIND_ constants name them here.
enum LexKind {
    LX_EOF = 0,
    LX_COMMA,
    LX_LPAREN,
    LX_RPAREN,
    LX_LBRACKET,
    LX_RBRACKET,
    LX_LBRACE,
    LX_RBRACE,
    LX_SEMI,
    LX_ARROW,
    LX_ASSIGN,
    LX_PLUS,
    LX_MINUS,
    LX_TIMES,
    LX_DIVIDE,
    LX_STRING,
    LX_NUMBER,
    LX_IDENTIFIER,
    LX_INVALID,
    LX_DOLLARSIGN,
    LX_NEWLINE
};
constexpr int LEX_KIND_COLON = 21;
constexpr int LEX_KIND_CARET = 22;
constexpr int LEX_KIND_HEXNUMBER = 23;
constexpr int LEX_KIND_ATSIGN = 24;
constexpr int LEX_KIND_PUNCT = 25;  // ! # % & | ~

// "LX_EOF" .. "LX_NEWLINE": kind n is entry n.
extern const char* const lextokennames[LX_NEWLINE + 1];

// A service that writes into the caller's out refuses a null out with an error and answers 0.

// Room of lextext. A longer token keeps its first LEX_TEXT_SIZE - 1 characters and lexleng stops at
// LEX_TEXT_SIZE, so lexleng == LEX_TEXT_SIZE tells a cut token and never reaches beyond the buffer.
constexpr int LEX_TEXT_SIZE = 8096;
// Text of the last string (without its quotes), number or identifier, zero-terminated.
extern char lextext[LEX_TEXT_SIZE];
extern int lexleng;

// How many times the current source line was echoed in a message (0: not shown yet).
extern int lexechocount;
// When set, dolex answers LX_EOF at once (the parser's statement mode). Starting or ending an
// input clears it.
extern int lexend;

// Deepest chain of included files below one input; a deeper pushlexfile is an error.
constexpr int LEX_INCLUDE_MAX = 64;

// Reads the next token and returns its kind.
int dolex();

// Starts a file that the lexer opens, reads in blocks and closes; line numbers start at 1.
// 0 with "can't open file %s!!!\n" when the file cannot be opened.
int initlex(const char* path, const char* prefix);
// Starts a file that the caller opened and keeps, read one character at a time so that nothing
// beyond the last token is taken from it. 0 for a null file, else 1.
int finitlex(FILE* file, const char* name, int line, const char* prefix);
// Starts a string input; text is not copied and must stay unchanged until the input ends.
int sinitlex(const char* text, const char* prefix);
// Starts a region input: the next length bytes of file from its current position. The lexer takes
// the file over and closes it. Returns the start position (-1 for a null file, nothing started).
int ainitlex(const char* path, const char* name, FILE* file, int length, const char* prefix);
// Includes a file on top of the current input; reading resumes in the includer at its end.
// 0 when there is no input, the file cannot be opened or includes nest too deep.
int pushlexfile(const char* path);
// Ends an included file: 0 when its includer is current again, 1 at the true end of input.
int poplex();
int yywrap();
// Ends the current input (and the files it still includes) and resumes the outer one.
// 0 when there is no input.
int terminatelex();

// The position line of a message, once per source line: prefix, kind text (such as "error: "),
// file and line, newline. Returns its length plus 2, or 0 when no input is open or the line was
// already given a position. out must hold 2050 bytes; a longer line is cut.
int getlexprefix(char* out, const char* text);
// The current source line read so far plus a newline; raises lexechocount. 0 without input.
// out must hold 2050 bytes.
int getlexline(char* out);
// Room a caller gives getcurrentlexfile, getcurrentlexdir and getauxpath; longer texts are cut.
constexpr int LEX_NAME_MAX = 4096;

// The name of the file being read; 0 (out untouched) when there is none.
int getcurrentlexfile(char* out);
// The directory the file being read really lies in (links to it followed); for a name that leads
// to no file, the name up to its last '/' or '\\'. 0 with an empty text when there is none.
int getcurrentlexdir(char* out);
// Auxiliary search path of the current input; 0 when there is no input.
int setauxpath(const char* path);
// The auxiliary paths of the current input and its includers outward, each followed by ':';
// returns the length written.
int getauxpath(char* out);

// Sends the reading progress ("<prefix>file \"<name>\", line <n> (<p>%)") through info.
void reportlex();
// The same message for a file read by other means: done of whole bytes read, no share when whole
// is not positive or either count is not finite. A null prefix or name reads as empty.
void reportlexat(const char* prefix, const char* name, int line, double done, double whole);
// Marks the current read position as the start of a new source line; returns 1.
int resetlexline();
