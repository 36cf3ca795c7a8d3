// The joint table's block action.
#include "language/tnBlocks.h"
#include "tnJointImp.h"
#include "tnKeywords.h"
#include "tnMessages.h"
#include "tnParserState.h"

int tamblock_joint(Tamkey* key, const char* name)
{
    int enclosing = tamenclosingblock();
    Tamkey* posture = tamkey("posture");
    if (enclosing != TK_FIGURE && enclosing != TK_UNDEF && !(posture && enclosing == posture->id))
        error("invalid joint block\n");
    tnJointImp* joint = lookupjoint(name, 1);
    if (!joint) {
        error("invalid joint %s: could not be created or found\n", name ? name : "");
        settamstate(TK_UNDEF, nullptr, 0);
        return 0;
    }
    settamstate(key->id, joint, 0);
    return 1;
}
