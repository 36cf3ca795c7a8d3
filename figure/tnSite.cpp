/*
 * Gives callers a way to sites without the implementation class: creation and lookup forward to
 * tnSiteImp, and the free functions ignore a null site.
 */
#include "tnSite.h"

#include "tnDeferredDestruction.h"
#include "tnSiteImp.h"

tnSite* tnSite::create(const char* name, tnSegment* segment)
{
    return tnSiteImp::create(name, segment);
}

tnSite* tnSite::find(tnSegment* segment, char** path) { return tnSiteImp::find(segment, path); }

tnSite* tnSite::resolve(gList* node) { return tnSiteImp::resolve(node); }

// With a null site m is left unchanged, so the caller cannot tell from the call that nothing was
// read.
void GetSiteLocation(tnSite* site, gMatrix* m)
{
    if (site != nullptr)
        site->getLocation(m);
}

void SetSiteLocation(tnSite* site, gMatrix* m)
{
    if (site != nullptr)
        site->setLocation(m);
}

void GetSiteGlobal(tnSite* site, gMatrix* m)
{
    if (site != nullptr)
        site->getGlobal(m);
}

void SetSiteGlobal(tnSite* site, gMatrix* m)
{
    tnDeferredDestruction deferred;
    if (site != nullptr)
        site->setGlobal(m);
}

void SetSiteDisplay(tnSite* site, int show)
{
    if (site != nullptr)
        site->setDisplay(show, 1);
}
