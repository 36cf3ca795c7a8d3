// The host-level services of tnKit; the boot is in tnKitInit.cpp.
#include "tnKit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Dstruct.h"
#include "tnFindfile.h"
#include "tnMessages.h"

namespace {

constexpr int SLOTS = 4;

// Starts as a literal and later points to a copy, so the text getHostName() hands out is for
// reading only.
const char* hostName = "neutral";
tnKit::selector selectors[SLOTS];

bool inSlots(int type) { return type >= 0 && type < SLOTS; }

// Indexed by message type: 0 is error, 1 warning, 2 info, 3 file info. The order must follow the
// type numbers.
tnMsgHandler (*const setters[SLOTS])(tnMsgHandler) = {seterrorhandler, setwarninghandler,
                                                      setinfohandler, setfileinfohandler};

}  // namespace

// The previous name is kept: a caller may still hold it.
void tnKit::setHostName(const char* name)
{
    if (name)
        hostName = strdup(name);
}

char* tnKit::getHostName() { return const_cast<char*>(hostName); }

char* tnKit::getCopyright()
{
    static char notice[] = "Tarn human-figure simulation library. Copyright (c) the Tarn authors.\n";
    return notice;
}

char* tnKit::getVersion()
{
    static char line[128];
    snprintf(line, sizeof line, "Version %s.%s (%s) (%s-%s)\n", "6", "0.6", "20053", "x64",
             "release");
    return line;
}

int tnKit::setMsgHandler(msgHandler handler, int type)
{
    if (!inSlots(type))
        return 0;
    setters[type](handler);
    return 1;
}

// The message slots only swap, so the handler is read by swapping it out and back.
tnKit::msgHandler tnKit::getMsgHandler(int type)
{
    if (!inSlots(type))
        return nullptr;
    tnMsgHandler handler = setters[type](nullptr);
    setters[type](handler);
    return handler;
}

// Zero means a bad argument. A missing or silenced handler still counts as success, since the
// message was valid and merely not shown.
int tnKit::sendMsg(const char* text, int type)
{
    if (text == nullptr || !inSlots(type))
        return 0;
    msgHandler handler = getMsgHandler(type);
    if (handler == nullptr || handler == tnMsgSilenced())
        return 1;
    // The handler takes writable text, so it gets a private copy, which is gone once this call
    // returns; a handler that keeps the text must copy it.
    std::string copy(text);
    handler(&copy[0], type <= MSG_WARNING ? 'm' : 'i');
    return 1;
}

int tnKit::setSelector(selector function, int type)
{
    if (!inSlots(type))
        return 0;
    selectors[type] = function;
    return 1;
}

char* tnKit::selectEntity(int type)
{
    if (!inSlots(type) || selectors[type] == nullptr)
        return nullptr;
    return selectors[type]();
}

void tnKit::changeCWD() { changecwd(); }

int tnKit::toggleDebug(const char* names) { return names ? parsedebugs(names) : 0; }

// Follows the C convention, unlike its neighbours: 0 is success and 1 a refusal or failure.
int tnKit::putenv(const char* assignment)
{
    // The first '=' splits the text, so "A=b=c" sets A to "b=c" and "A=" sets it to empty, while
    // "=x" is refused for having no name.
    const char* equals = assignment ? strchr(assignment, '=') : nullptr;
    if (equals == nullptr || equals == assignment)
        return 1;
    std::string name(assignment, equals);
    return setenv(name.c_str(), equals + 1, 1) == 0 ? 0 : 1;
}
