#pragma once
// Landmarks: named points of a smooth skin carried by up to four segments with weights. In the
// rest (T) pose a landmark's frame is known; in any other pose its position is the weighted blend
// of where each carrying segment takes it, and it keeps its rest orientation.
#include "gMatrix.h"
#include "tnHandle.h"
#include "tnObject.h"
#include "tnSegment.h"

class sgLandmark;

class tnLandmark : public tnObject {
public:
    // The frame in the rest (T) pose, in world coordinates.
    virtual void getTPoseMatrix(gMatrix& m) = 0;
    // The current frame: the rest orientation at the position its segments carry it to.
    virtual void getGlobal(gMatrix& m) = 0;
    virtual void setVisibility(int visible) = 0;
    virtual int getVisibility() = 0;
    virtual sgLandmark* getSG() = 0;

protected:
    tnLandmark() = default;
    ~tnLandmark() override = default;

    gMatrix m_tPose;
};

// The landmarks of the rig's landmark file; made and deleted only through create and destroy.
class tnLandmarkImpl : public tnLandmark {
public:
    // Reads four entries of each array (a null segment is an empty slot); the display peer is made
    // and built at once. The offsets wait for initialize, in the rest pose.
    static tnLandmarkImpl* create(char* name, gMatrix tPose, tnSegment** segments, float* weights);
    // Null is ignored.
    static void destroy(tnLandmarkImpl* landmark);

    // Each slot's offset from the T-pose position and its segment's current global transform.
    void initialize();
    void setTPoseMatrix(gMatrix m);
    void getTPoseMatrix(gMatrix& m) override { m = m_tPose; }
    void getGlobal(gMatrix& m) override;
    void setVisibility(int visible) override;
    int getVisibility() override { return m_visible; }
    sgLandmark* getSG() override { return m_sg; }

    // Slot i (0..3): null, 0 or nothing outside that range.
    tnSegment* getInfluenceSegment(int i);
    float getInfluenceWeight(int i);
    void getInfluenceOffset(int i, gMatrix& m);
    // Sets slot i's segment and weight, then initialize; nothing outside 0..3.
    void setInfluence(int i, tnSegment* segment, float weight);

private:
    tnLandmarkImpl(char* name, gMatrix tPose, tnSegment** segments, float* weights);
    ~tnLandmarkImpl() override;

    // A slot whose segment went reads as empty.
    tnHandle<tnSegment> m_segments[4];
    float m_weights[4];
    gMatrix m_offsets[4];
    int m_visible = 0;
    sgLandmark* m_sg = nullptr;
};
