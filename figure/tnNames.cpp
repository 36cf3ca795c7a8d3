#include "tnNames.h"

#include <new>

#include "tnSiteImp.h"

tnSiteImp* NewSite(const char* name, tnSegmentImp* segment)
{
    return new (std::nothrow) tnSiteImp(name, segment);
}

int RenameSite(tnSite* site, const char* name) { return site ? site->setName(name) : 0; }
