#include "tnFieldReports.h"

#include "tnMessages.h"
#include "tnWriter.h"

// The value is cut to the message's own room, so no value can overrun it.
void invalidvecelem(const char* kind, tnValue* value)
{
    char text[1024];
    snprintvalue(text, sizeof text, value);
    error("invalid vector element: expecting a %s, got: %s\n", kind ? kind : "", text);
}
