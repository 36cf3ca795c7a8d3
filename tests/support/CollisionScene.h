#pragma once
// Figures of boxes placed in the world for the collision pair and queue tests: each box is a
// segment carrying an axis-aligned box surface from its origin, hung from a root site that puts the
// segment at a world transform.
#include <vector>

#include "support/PsurfBuilders.h"
#include "support/SceneBuilders.h"
#include "support/SurfacedSegments.h"
#include "tnFigureImp.h"
#include "tnSegmentImp.h"

// The box [0,sx] x [0,sy] x [0,sz], wound as unitCube.
inline PsurfPtr boxSurface(float sx, float sy, float sz)
{
    std::vector<Point> nodes = cubeNodes();
    for (Point& p : nodes) {
        p[0] *= sx;
        p[1] *= sy;
        p[2] *= sz;
    }
    return buildPsurf(nodes, cubeFaces());
}

// A figure whose isCamera says so.
class CameraFigure : public tnFigureImp {
public:
    using tnFigureImp::tnFigureImp;
    int isCamera() override { return 1; }
};

struct PlacedBox {
    tnFigureImp* figure;
    tnSegmentImp* segment;
    tnSiteImp* base;

    // A figure rooted at a site of its segment puts that site at the origin: a root site at the
    // inverse of m puts the segment at m.
    void place(const gMatrix& m)
    {
        gMatrix location = inverse(m);
        base->setLocation(&location);
    }
    void moveTo(float x, float y, float z) { place(translation(x, y, z)); }
};

// A new figure of one segment "box" carrying the surface, placed at (x, y, z).
inline PlacedBox placedSurface(tnFigureImp* figure, PsurfPtr surface, float x, float y, float z)
{
    tnSegmentImp* segment = surfacedSegment(figure, "box", std::move(surface));
    PlacedBox box{figure, segment, site("base", segment)};
    figure->setRootSite(box.base);
    figure->setBeingRead(0);
    box.moveTo(x, y, z);
    return box;
}

// A cube of the given side with its lowest corner at (x, y, z), alone in a new figure.
inline PlacedBox placedBox(const char* name, float x, float y, float z, float side = 1)
{
    return placedSurface(new tnFigureImp(name), boxSurface(side, side, side), x, y, z);
}
