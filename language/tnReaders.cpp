#include "tnReaders.h"

#include "tnMessages.h"

// Until the parser exists no environment file can be found and read.
tnValue* ReadEnvironment(const char* path)
{
    error("can't find environment file \"%s\"\n", path ? path : "");
    return nullptr;
}
