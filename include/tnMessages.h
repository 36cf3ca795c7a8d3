#pragma once
// Diagnostics of the library: errors, warnings, information and file reports, each handed to one of
// four host-supplied handlers with a kind character ('e' position line, 't' source line, 'm' message,
// 'i' information).

// A message handler: called with the text and the kind character; its result is the call's answer.
typedef int (*tnMsgHandler)(char* text, int kind);

// The slot value that silences a kind of message.
inline tnMsgHandler tnMsgSilenced() { return reinterpret_cast<tnMsgHandler>(-1L); }

// Report an error (counted) or a warning; while text is read the first message of a source line is
// preceded by its position line and the line itself. Result 0 when the handler refused the position.
// A null format (or a null text for domsg) is reported as an error and sends nothing else: 0.
int error(const char* format, ...) __attribute__((format(printf, 1, 2)));
int warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void info(const char* format, ...) __attribute__((format(printf, 1, 2)));
void tnLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

int domsg(char* text, tnMsgHandler handler, int kind);
void infofile(const char* kind, const char* name, const char* path, const char* archive);

tnMsgHandler seterrorhandler(tnMsgHandler handler);
tnMsgHandler setwarninghandler(tnMsgHandler handler);
tnMsgHandler setinfohandler(tnMsgHandler handler);
tnMsgHandler setfileinfohandler(tnMsgHandler handler);

int seterrorcnt(int count);
char* setparsername(char* name);

// Progress pacing by the processor clock.
int setmessageinterval(int ticks);
void resetmessagetimer();
int timeformessage(int n);
