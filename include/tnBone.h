#pragma once
// Bones: what skin vertices are bound to. A bone gives its global transform and says whether it
// changed since it was last asked. A segment bone follows one segment of the figure; twist bones
// come with their twist links. Each bone lists the meshes and landmarks it influences, so that a
// moving segment, joint or site can stamp those meshes and the skin can notify those landmarks.
#include <vector>

#include "gMatrix.h"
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
