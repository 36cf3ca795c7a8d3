// The site table's block action and its fields.
#include <cstring>

#include "gMatrix.h"
#include "language/tnBlocks.h"
#include "tnEval.h"
#include "tnKeywords.h"
#include "tnMessages.h"
#include "tnParserState.h"
#include "tnSiteImp.h"
#include "tnSitePhys.h"
#include "tnStatements.h"

int tamblock_site(Tamkey* key, const char* name)
{
    tnSiteImp* site = lookupsite(name, 1);
    if (!site) {
        error("invalid site %s: could not be created or found\n", name ? name : "");
        settamstate(TK_UNDEF, nullptr, 0);
        return 0;
    }
    settamstate(key->id, site, 0);
    return 1;
}

// The site's location relative to its segment.
int tamfield_sitelocation(Tamkey* key, tnValue* value, void* object, int)
{
    if (!object)
        return 0;
    tnValue v;
    evalval(&v, value);
    if (!checktype(&v, tnValue::V_MATRIX, key->name))
        return 1;
    gMatrix m(v.matrix);
    SetSiteLocation(static_cast<tnSiteImp*>(object), &m);
    return 1;
}

// Forces and moments are stored as given, in the frame the field names.
int tamfield_siteforce(Tamkey* key, tnValue* value, void* object, int)
{
    if (!object)
        return 0;
    tnSitePhys* phys = static_cast<tnSiteImp*>(object)->getPhysical();
    float v[3];
    if (!phys || !preparevec3(key, value, v))
        return 1;
    const char* name = key->name;
    if (!std::strcmp(name, "globalforce"))
        phys->setGlobalForce(v);
    else if (!std::strcmp(name, "globalmoment"))
        phys->setGlobalMoment(v);
    else if (!std::strcmp(name, "localforce"))
        phys->setLocalForce(v);
    else
        phys->setLocalMoment(v);  // "localmoment" and "moment"
    return 1;
}
