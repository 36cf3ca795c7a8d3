#pragma once
// Smooth skins: meshes deformed by a human's bones. For now only what a figure calls on its human's
// skin; no skin is built yet.
#include "tnSegment.h"

class gVector;

// The interface; it has no virtual destructor, so owners delete a skin as a tnSmoothSkinImpl.
class tnSmoothSkin {
public:
    virtual int getBoundingBox(gVector* min, gVector* max, int world) = 0;

protected:
    ~tnSmoothSkin() = default;
};

// The skin built from rig files.
class tnSmoothSkinImpl : public tnSmoothSkin {
public:
    tnSmoothSkinImpl() = default;
    virtual ~tnSmoothSkinImpl() = default;

    // The box over every mesh; 0 while the skin has none.
    int getBoundingBox(gVector* min, gVector* max, int world) override;
    // Sets a display type on every mesh.
    void setDisplay(tnSegment::segDisplayType type, int value);
    // Takes down the display nodes of the meshes.
    void unBuildSceneGraph();
    // Marks every skin's deformed vertices as out of date.
    static void setOutOfDate();
};
