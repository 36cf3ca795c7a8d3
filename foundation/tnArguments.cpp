#include "tnArguments.h"

#include "tnMessages.h"

bool tnGiven(const void* p, const char* call, const char* what)
{
    if (p == nullptr)
        error("%s: no %s\n", call, what);
    return p != nullptr;
}
