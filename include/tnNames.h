#pragma once
// Creating and renaming the parts of figures by name.

class tnSegmentImp;
class tnSite;
class tnSiteImp;

// A new site on the segment.
tnSiteImp* NewSite(const char* name, tnSegmentImp* segment);
// The site's setName: unique among its segment's sites; a null name keeps the name and only
// refreshes the full name. 0 for a null site.
int RenameSite(tnSite* site, const char* name);
