#pragma once
// Motions as description-language text: the "motion" block and the writers of the data arguments
// that each motion class puts in its one "data" field.
//
// Each argument writer formats one argument, puts a comma first unless the character before the
// cursor is "(", copies the text with its terminating NUL and leaves the cursor on that NUL, so the
// next piece overwrites it. Arguments longer than 1023 characters are cut. While a motion writes
// itself into a growing text (sprintmotion, serialize), a cursor into that text gets the room it
// needs; a cursor into a caller's own buffer is the caller's to size.
#include <string>

class gMatrix;
class tnMotion;

// Sets the template switch (kept until the next call) and writes the motion's block after the text
// already in the buffer; the motion's tamsprint result.
int sprintmotion(char* buffer, tnMotion* motion, int indent, int templateMode);
// The same, appended to a text that grows to hold it.
int sprintmotion(std::string& out, tnMotion* motion, int indent, int templateMode);
// The switch as the last sprintmotion left it.
int motionTemplateMode();

void RecordArgument(char** cursor, const char* text);
void RecordArgumentString(char** cursor, const char* text);
// Quoted as the language writes strings, so that the lexer reads the text back whole; a text it
// could not (8,096 characters or more, a backslash before a quote or at the end) is refused with
// an error and written empty.
void RecordArgumentQuoteString(char** cursor, const char* text);
void RecordArgumentInt(char** cursor, int value);
void RecordArgumentFloat(char** cursor, float value);
// Frames written as seconds with "sec".
void RecordArgumentTime(char** cursor, int frames);
void RecordArgumentTransform(char** cursor, gMatrix* transform);
void RecordArgumentVector(char** cursor, const float* values, int n);
void RecordArgumentPartialVector(char** cursor, const float* values, const int* given, int n);
// Copies the text at the cursor without a comma.
void RecordString(char** cursor, const char* text);

// Frames as seconds: "2sec", "1.5000sec" with the scene's distance decimals. Returns the length.
int sprintframes(char* buffer, long frames);
