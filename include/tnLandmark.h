#pragma once
// Landmarks: named points of a smooth skin carried by up to four segments. The rig's landmark file
// makes them; skin meshes keep references to the landmarks that lie on them.
#include "gMatrix.h"
#include "tnObject.h"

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

// The landmarks of the rig files; their members come with the rig.
class tnLandmarkImpl : public tnLandmark {
protected:
    tnLandmarkImpl() = default;
    ~tnLandmarkImpl() override = default;
};
