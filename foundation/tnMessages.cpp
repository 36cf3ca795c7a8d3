#include "tnMessages.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "Dstruct.h"
#include "tnLexer.h"
#include "tnPlatform.h"

namespace {

enum { ERROR_SLOT, WARNING_SLOT, INFO_SLOT, FILEINFO_SLOT };

tnMsgHandler handlers[4];
int errorCount = 0;
char* parserName = nullptr;
int messageInterval = 1000;
int messageTimer = 0;

constexpr size_t LINE_SIZE = 1024;
constexpr size_t INFO_SIZE = 64000;

bool usable(tnMsgHandler h) { return h != nullptr && h != tnMsgSilenced(); }

tnMsgHandler swapSlot(int slot, tnMsgHandler handler)
{
    tnMsgHandler previous = handlers[slot];
    handlers[slot] = handler;
    return previous;
}

// Sends a diagnostic: its position line and source line first when the line was not shown yet.
int report(tnMsgHandler handler, const char* kindText, const char* format, va_list args)
{
    char message[LINE_SIZE];
    vsnprintf(message, sizeof message, format, args);
    if (lexechocount == 0) {
        char line[2 * LINE_SIZE + 2];
        if (getlexprefix(line, kindText) > 0) {
            if (domsg(line, handler, 'e') == 0)
                return 0;
            getlexline(line);
            domsg(line, handler, 't');
        }
    }
    domsg(message, handler, 'm');
    return 1;
}

// Formats an information text and hands it to standard output (under "msg") and its handler.
void inform(int slot, const char* echoFormat, const char* format, va_list args)
{
    // Sized to the text (at most INFO_SIZE with its end): zeroing the whole limit per message was
    // most of the cost of a short one.
    va_list measure;
    va_copy(measure, args);
    const int length = vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    const size_t kept = std::min(static_cast<size_t>(std::max(length, 0)), INFO_SIZE - 1);
    std::string text(kept + 1, '\0');
    vsnprintf(&text[0], text.size(), format, args);
    if (debugOn(dbg::msg))
        printf(echoFormat, text.c_str());
    if (usable(handlers[slot]))
        handlers[slot](&text[0], 'i');
}

}  // namespace

namespace {

// A message without its text is a caller's fault, said as an error in its place.
int noFormat(const char* call, const char* what = "message format")
{
    error("%s: no %s\n", call, what);
    return 0;
}

}  // namespace

int error(const char* format, ...)
{
    if (format == nullptr)
        return noFormat(__func__);
    va_list args;
    va_start(args, format);
    ++errorCount;
    int result = report(handlers[ERROR_SLOT], "error: ", format, args);
    va_end(args);
    return result;
}

int warning(const char* format, ...)
{
    if (format == nullptr)
        return noFormat(__func__);
    va_list args;
    va_start(args, format);
    int result = report(handlers[WARNING_SLOT], "warning: ", format, args);
    va_end(args);
    return result;
}

void info(const char* format, ...)
{
    if (format == nullptr) {
        noFormat(__func__);
        return;
    }
    va_list args;
    va_start(args, format);
    inform(INFO_SLOT, "info: %s\n", format, args);
    va_end(args);
}

void tnLog(const char* format, ...)
{
    if (format == nullptr) {
        noFormat(__func__);
        return;
    }
    va_list args;
    va_start(args, format);
    inform(FILEINFO_SLOT, "file: %s\n", format, args);
    va_end(args);
}

int domsg(char* text, tnMsgHandler handler, int kind)
{
    if (text == nullptr)
        return noFormat(__func__, "message text");
    if (handler == nullptr) {
        tnLog("%s\n", text);
        return 1;
    }
    if (handler == tnMsgSilenced())
        return 0;
    return handler(text, kind);
}

void infofile(const char* kind, const char* name, const char* path, const char* archive)
{
    tnMsgHandler handler = handlers[FILEINFO_SLOT];
    if (!usable(handler))
        return;
    std::string line = "reading ";
    if (kind) {
        line += kind;
        line += ' ';
        if (name) {
            line += '`';
            line += name;
            line += "' ";
        }
        line += "from \"";
    } else {
        line += '"';
    }
    if (archive) {
        line += archive;
        line += '(';
        line += path ? path : "";
        line += ')';
    } else if (path) {
        line += path;
    } else {
        char current[LEX_NAME_MAX] = "";
        getcurrentlexfile(current);
        line += current;
    }
    line += "\"\n";
    if (line.size() > LINE_SIZE - 1)
        line.resize(LINE_SIZE - 1);
    handler(&line[0], 'i');
}

tnMsgHandler seterrorhandler(tnMsgHandler handler) { return swapSlot(ERROR_SLOT, handler); }
tnMsgHandler setwarninghandler(tnMsgHandler handler) { return swapSlot(WARNING_SLOT, handler); }
tnMsgHandler setinfohandler(tnMsgHandler handler) { return swapSlot(INFO_SLOT, handler); }
tnMsgHandler setfileinfohandler(tnMsgHandler handler) { return swapSlot(FILEINFO_SLOT, handler); }

int seterrorcnt(int count)
{
    int previous = errorCount;
    errorCount = count;
    return previous;
}

char* setparsername(char* name)
{
    char* previous = parserName;
    parserName = name;
    return previous;
}

int setmessageinterval(int ticks)
{
    int previous = messageInterval;
    messageInterval = ticks;
    return previous;
}

void resetmessagetimer() { messageTimer = tnPlatform::getTicks(); }

namespace {

// Processor time costs a system call and the lexer asks at every line, so within a millisecond of
// wall time the last reading stands: one thread's processor time cannot move on further meanwhile.
constexpr double MICROSECONDS_PER_MILLISECOND = 1000.0;  // tnPlatform::getTime counts microseconds

int messageTicks()
{
    static double lastRead = -1.0;
    static int lastTicks = 0;
    const double wall = tnPlatform::getTime();
    if (debugOn(dbg::time) || lastRead < 0.0 || wall - lastRead >= MICROSECONDS_PER_MILLISECOND) {
        lastTicks = tnPlatform::getTicks();
        lastRead = wall;
    }
    return lastTicks;
}

}  // namespace

int timeformessage(int n)
{
    int now = messageTicks();
    int elapsed = now - messageTimer;
    if (debugOn(dbg::time))
        printf("timeformessage: %d\n", elapsed);
    if (static_cast<long long>(elapsed) > static_cast<long long>(n) * messageInterval) {
        messageTimer = now;
        return 1;
    }
    return 0;
}
