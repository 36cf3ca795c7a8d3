// The segment table's block action.
#include "language/tnBlocks.h"
#include "tnKeywords.h"
#include "tnMessages.h"
#include "tnParserState.h"
#include "tnSegmentImp.h"

int tamblock_segment(Tamkey* key, const char* name)
{
    int enclosing = tamenclosingblock();
    if (enclosing != TK_FIGURE && enclosing != TK_UNDEF)
        error("invalid segment block\n");
    tnSegmentImp* segment = lookupsegment(name, 1);
    if (!segment) {
        error("invalid segment %s: could not be created or found\n", name ? name : "");
        settamstate(TK_UNDEF, nullptr, 0);
        return 0;
    }
    settamstate(key->id, segment, 0);
    return 1;
}
