#include "tnFieldReports.h"

#include "tnMessages.h"
#include "tnSegmentImp.h"
#include "tnString.h"
#include "tnWriter.h"

namespace {

const char* text(const char* s) { return s ? s : ""; }

const char* fullName(tnSegmentImp* segment)
{
    return segment && segment->getFullName() ? segment->getFullName() : "(nil)";
}

}  // namespace

// The value is cut to the message's own room, so no value can overrun it.
void invalidvecelem(const char* kind, tnValue* value)
{
    char printed[1024];
    snprintvalue(printed, sizeof printed, value);
    error("invalid vector element: expecting a %s, got: %s\n", text(kind), printed);
}

void invaliditem(const char* kind, int index, int count, tnSegmentImp* segment)
{
    const char* file = segment && segment->getFileName() ? segment->getFileName() : "";
    error("invalid %s %d: %d %s%s in psurf \"%s\" for segment '%s'\n", text(kind), index + 1, count,
          text(kind), plural(count, kind), file, fullName(segment));
}

void invaliditemblock(const char* kind, tnSegmentImp* segment)
{
    error("invalid %s block: segment '%s' has no psurf\n", text(kind), fullName(segment));
}

void invalidblock(const char* field) { error("invalid placement of '%s' field\n", text(field)); }

void invalidexpr(const char* field)
{
    error("invalid type of expression in '%s' assignment\n", text(field));
}

void invalidfield(const char* block, const char* field)
{
    error("invalid %s field: '%s'\n", text(block), text(field));
}

void invalidveclen(const char* field, int expected)
{
    error("invalid length of '%s' vector: expecting %d elements\n", text(field), expected);
}
