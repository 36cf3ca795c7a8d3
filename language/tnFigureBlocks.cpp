// The figure table's block action.
#include "language/tnBlocks.h"
#include "tnFigureImp.h"
#include "tnKeywords.h"
#include "tnMessages.h"
#include "tnParserState.h"

int tamenclosingblock() { return tamstate ? tamstate->block : TK_UNDEF; }

// A figure is found or made by its name; a new one stays flagged as being read until the parse
// ends.
int tamblock_figure(Tamkey* key, const char* name)
{
    if (tamenclosingblock() != TK_UNDEF)
        error("invalid figure block\n");
    if (tnFigureImp* figure = lookupfigurename(name, 1))
        settamstate(key->id, figure, 0);
    return 1;
}
