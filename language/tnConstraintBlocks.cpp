// The constraint table's block action.
#include "language/tnBlocks.h"
#include "tnConstraint.h"
#include "tnKeywords.h"
#include "tnMessages.h"
#include "tnParserState.h"

int tamblock_constraint(Tamkey* key, const char* name)
{
    int enclosing = tamenclosingblock();
    Tamkey* posture = tamkey("posture");
    if (enclosing != TK_UNDEF && !(posture && enclosing == posture->id))
        error("invalid constraint block\n");
    if (tnConstraint* constraint = lookupconstraint(name, 1))
        settamstate(key->id, constraint, 0);
    return 1;
}
