#pragma once
// tnSitePhys: a site's physics record, owned by the site. It gathers the forces attached at the
// site for the inverse-dynamics force trees; until force trees exist it only knows its site.

class tnSite;

class tnSitePhys {
public:
    tnSitePhys();
    // A null site is reported; the record is made all the same.
    explicit tnSitePhys(tnSite* site);
    ~tnSitePhys() = default;

    tnSitePhys(const tnSitePhys&) = delete;
    tnSitePhys& operator=(const tnSitePhys&) = delete;

    tnSite* getSite() const { return m_site; }

    // Attach a world-axes force (newtons), or the weight of a mass (kilograms), at the site for the
    // force tree that holds its segment; 0 when no tree holds it.
    int FIDAttachForceToSite(float* force);
    int FIDAttachWeightToSite(float weight);

private:
    tnSite* m_site;
};
