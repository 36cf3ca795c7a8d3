#pragma once
// Bones: what skin vertices are bound to. A bone gives its global transform and says whether it
// changed since it was last asked. A segment bone follows one segment of the figure; a twist bone
// stands along a twist link and takes a share of its joint's twist. Each bone lists the meshes and landmarks it influences, so that a
// moving segment, joint or site can stamp those meshes and the skin can notify those landmarks.
#include <vector>

#include "gMatrix.h"
#include "gVector.h"
#include "tnHandle.h"
#include "tnSegment.h"

class tnLandmark;
class tnMeshGeometry;

class tnBone {
public:
    tnBone() = default;
    virtual ~tnBone() = default;
    tnBone(const tnBone&) = delete;
    tnBone& operator=(const tnBone&) = delete;

    // The current global transform; a plain bone leaves m as it was.
    virtual void getGlobal(gMatrix& m);
    // Non-zero when the transform has not changed since the previous call (which it records);
    // a plain bone answers -1.
    virtual int upToDate();

    int getNMeshes() const { return static_cast<int>(m_meshes.size()); }
    // Null outside 0 .. count - 1.
    tnMeshGeometry* getMesh(int i) const;
    int getNLandmarks() const { return static_cast<int>(m_landmarks.size()); }
    // Null outside 0 .. count - 1.
    tnLandmark* getLandmark(int i) const;
    void addMesh(tnMeshGeometry* mesh) { m_meshes.push_back(mesh); }
    void addLandmark(tnLandmark* landmark) { m_landmarks.push_back(landmark); }

private:
    // Both lists hold the skin's own objects, which the skin frees after its bones.
    std::vector<tnLandmark*> m_landmarks;
    std::vector<tnMeshGeometry*> m_meshes;
};

class tnSegmentBone : public tnBone {
public:
    // A null segment makes a bone with no transform (a skeleton bone that matched no segment).
    explicit tnSegmentBone(tnSegment* segment);

    // The segment's global transform; the identity without a segment.
    void getGlobal(gMatrix& m) override;
    // 0 on the first call after the segment changed, then the segment's global-valid flag.
    // Without a segment: 0 once, then 1.
    int upToDate() override;
    tnSegment* getSegment() const { return m_segment.get(); }

private:
    // Null once the segment goes: the bone then stands still at the identity.
    tnHandle<tnSegment> m_segment;
    int m_timestamp = -1;
};

class tnTwistLink;

// A bone at a fixed fraction of its twist link's length, taking a share of the link joint's twist.
class tnTwistBone : public tnBone {
public:
    tnTwistBone(tnTwistLink* link, float relativeOffset, float scale);

    void getGlobal(gMatrix& m) override;
    // 0 on the first call after the from-site's segment, the link joint or the from-site changed,
    // then that segment's global-valid flag.
    int upToDate() override;
    // The offsets from the link's current length and from-site.
    void initialize();
    tnTwistLink* getLink() const { return m_link; }
    float getScale() const { return m_scale; }
    float getRelativeOffset() const { return m_relativeOffset; }
    // The offset distance along the link (relative offset x link length).
    float getOffsetDistance() const { return m_offsetDistance; }
    // With local set, the offset in the from-site's frame; otherwise the world offset.
    void getOffset(int local, gVector& offset);
    // The transform used while the link computes manually.
    void setGlobalLocation(gMatrix m) { m_manual = m; }

private:
    void _getOutgoingBoneGlobal(gMatrix& m);

    // The link owns the bone.
    tnTwistLink* m_link;
    int m_segmentTimestamp = -1;
    int m_jointTimestamp = -1;
    int m_siteTimestamp = -1;
    gVector m_worldOffset;
    float m_scale;
    gVector m_localOffset;
    float m_offsetDistance = 0;
    float m_relativeOffset;
    gMatrix m_manual;
};
