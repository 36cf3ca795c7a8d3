#pragma once
// tnSitePhys: a site's physics record, owned by the site: the force and the moment applied at the
// site, each held in the site's frame and in world axes, velocity and acceleration slots, the marks
// of what was attached there for the inverse-dynamics force trees, and two small records that
// describe an attached load and an attached force to the host. Forces are in newtons, weights in
// kilograms; the record converts no units.
#include <memory>

class tnSite;

// What the host shows of a load attached at a site. The library only fills in these starting
// values; the host gives the other fields their meaning.
struct attachedloadinfo {
    explicit attachedloadinfo(tnSite* owner) : site(owner) {}
    int active = 1;
    tnSite* site;  // the owning site: the record goes with the site's physics record
    void* hostData[4] = {nullptr, nullptr, nullptr, nullptr};
    float scale = 20.0f;
    float values[4] = {0, 0, 0, 0};
    int flags = 0;
};

// What the host shows of a force attached at a site; starting values as for the load.
struct attachedforceinfo {
    explicit attachedforceinfo(tnSite* owner) : site(owner) {}
    tnSite* site;  // the owning site: the record goes with the site's physics record
    void* hostData = nullptr;
    int flags = 0;
    float vector[3] = {0, 0, 0};
    float scale = 4.0f;
    void* hostSlots[2] = {nullptr, nullptr};
};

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
    void getVelocity(float out[3]) const;
    void getAcceleration(float out[3]) const;
    // Store three floats as given, without converting to the other frame.
    void setLocalForce(const float v[3]);
    void setGlobalForce(const float v[3]);
    void setLocalMoment(const float v[3]);
    void setGlobalMoment(const float v[3]);

    attachedloadinfo* getAttachedLoadInfo() const { return &m_loadInfo; }
    attachedforceinfo* getAttachedForceInfo() const { return &m_forceInfo; }

    int isForceAttached() const { return (m_flags & FORCE_ATTACHED) ? 1 : 0; }
    int isMomentAttached() const { return (m_flags & MOMENT_ATTACHED) ? 1 : 0; }
    int isWeightAttached() const { return (m_flags & WEIGHT_ATTACHED) ? 1 : 0; }

    // Accumulate a force or moment given in the site's frame (kind 1) or in world axes (any other
    // kind) into both vectors; 0 without a site or when the site's global transform cannot be
    // inverted (the world-axes vector has then already grown).
    int addForce(int kind, const float force[3]);
    int addMoment(int kind, const float moment[3]);

    // Attach a world-axes force, or the weight of a mass under the scene's gravity, at the site
    // for the force tree that holds its segment; the record keeps the force either way. 1 when a
    // tree took it, 0 when none holds the segment.
    int FIDAttachForceToSite(float* force);
    int FIDAttachWeightToSite(float weight);

private:
    enum : unsigned { MOMENT_ATTACHED = 0x80, FORCE_ATTACHED = 0x100, WEIGHT_ATTACHED = 0x200 };

    // The addForce/addMoment step on one pair of vectors; false when the global transform is
    // singular.
    bool accumulate(int kind, const float in[3], float local[3], float global[3]);
    // Hands the world-axes force to the first force tree that holds the site's segment.
    int giveToForceTree(const float force[3]);

    tnSite* m_site;  // the owner, which deletes the record before it goes
    float m_localForce[3] = {0, 0, 0};
    float m_localMoment[3] = {0, 0, 0};
    float m_globalForce[3] = {0, 0, 0};
    float m_globalMoment[3] = {0, 0, 0};
    float m_velocity[3] = {0, 0, 0};
    float m_acceleration[3] = {0, 0, 0};
    unsigned m_flags = 0;
    // The host writes these through the record's const getters.
    mutable attachedloadinfo m_loadInfo;
    mutable attachedforceinfo m_forceInfo;
};
