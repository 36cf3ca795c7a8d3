#pragma once
// tnSitePhys: a site's physics record, owned by the site: the force applied at the site, held in
// the site's frame and in world axes, and the marks of what was attached there for the
// inverse-dynamics force trees. Forces are in newtons, weights in kilograms; the record converts
// no units.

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

    void getLocalForce(float out[3]) const;
    void getGlobalForce(float out[3]) const;
    void getLocalMoment(float out[3]) const;
    void getGlobalMoment(float out[3]) const;
    // Store three floats as given, without converting to the other frame.
    void setLocalForce(const float v[3]);
    void setGlobalForce(const float v[3]);
    void setLocalMoment(const float v[3]);
    void setGlobalMoment(const float v[3]);
    int isForceAttached() const { return (m_flags & FORCE_ATTACHED) ? 1 : 0; }
    int isWeightAttached() const { return (m_flags & WEIGHT_ATTACHED) ? 1 : 0; }

    // Accumulates a force given in the site's frame (kind 1) or in world axes (any other kind)
    // into both vectors; 0 without a site or when the site's global transform cannot be inverted
    // (the world-axes vector has then already grown).
    int addForce(int kind, const float force[3]);

    // Attach a world-axes force, or the weight of a mass under the scene's gravity, at the site
    // for the force tree that holds its segment; the record keeps the force either way. 1 when a
    // tree took it, 0 when none holds the segment.
    int FIDAttachForceToSite(float* force);
    int FIDAttachWeightToSite(float weight);

private:
    enum : unsigned { FORCE_ATTACHED = 0x100, WEIGHT_ATTACHED = 0x200 };

    // Hands the world-axes force to the first force tree that holds the site's segment.
    int giveToForceTree(const float force[3]);

    tnSite* m_site;
    float m_localForce[3] = {0, 0, 0};
    float m_globalForce[3] = {0, 0, 0};
    float m_localMoment[3] = {0, 0, 0};
    float m_globalMoment[3] = {0, 0, 0};
    unsigned m_flags = 0;
};
