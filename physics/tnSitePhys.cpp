#include "tnSitePhys.h"

#include "tnMessages.h"

tnSitePhys::tnSitePhys() : m_site(nullptr) {}

tnSitePhys::tnSitePhys(tnSite* site) : m_site(site)
{
    if (site == nullptr)
        error("ERROR in SitePhys::SitePhys(Site inSite): No site associated with phys\n");
}

// No force tree exists yet, so none holds the site's segment.
int tnSitePhys::FIDAttachForceToSite(float* /*force*/) { return 0; }

int tnSitePhys::FIDAttachWeightToSite(float /*weight*/) { return 0; }
