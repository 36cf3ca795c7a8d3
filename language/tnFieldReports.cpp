/*
 * Words the errors for bad fields, vector elements and segment items; each function sends one
 * message to error and returns nothing, so stopping or going on is left to the caller.
 */
#include "tnFieldReports.h"

#include "tnMessages.h"
#include "tnNameText.h"
#include "tnSegmentImp.h"
#include "tnString.h"
#include "tnWriter.h"


// The value is cut to the message's own room, so no value can overrun it.
void invalidvecelem(const char* kind, tnValue* value)
{
    char printed[1024];
    snprintvalue(printed, sizeof printed, value);
    error("invalid vector element: expecting a %s, got: %s\n", orEmpty(kind), printed);
}

void invaliditem(const char* kind, int index, int count, tnSegmentImp* segment)
{
    // A null segment or file name becomes an empty text, so the %s below is not given a null
    // pointer.
    const char* file = segment && segment->getFileName() ? segment->getFileName() : "";
    // The index counts from 0 and the message from 1: index 3 prints as item 4.
    error("invalid %s %d: %d %s%s in psurf \"%s\" for segment '%s'\n", orEmpty(kind), index + 1, count,
          orEmpty(kind), plural(count, kind), file, fullName(segment));
}

void invaliditemblock(const char* kind, tnSegmentImp* segment)
{
    error("invalid %s block: segment '%s' has no psurf\n", orEmpty(kind), fullName(segment));
}

void invalidblock(const char* field) { error("invalid placement of '%s' field\n", orEmpty(field)); }

void invalidexpr(const char* field)
{
    error("invalid type of expression in '%s' assignment\n", orEmpty(field));
}

void invalidfield(const char* block, const char* field)
{
    error("invalid %s field: '%s'\n", orEmpty(block), orEmpty(field));
}

void invalidveclen(const char* field, int expected)
{
    error("invalid length of '%s' vector: expecting %d elements\n", orEmpty(field), expected);
}
