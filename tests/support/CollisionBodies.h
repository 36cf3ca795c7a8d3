#pragma once
// Figures whose segments carry boxes and other surfaces built in memory, placed in the world, for
// the collision tests. Every segment of a body hangs from the root segment by a joint at rest, so
// all of them share the body's world transform and their surfaces are placed by their nodes.
#include <string>
#include <vector>

#include "support/PsurfBuilders.h"
#include "support/SceneBuilders.h"
#include "support/SurfaceSegment.h"
#include "tnFigureImp.h"

// The axis-aligned box from lo to hi, wound as unitCube.
inline PsurfPtr box(const Point& lo, const Point& hi)
{
    std::vector<Point> nodes = cubeNodes();
    for (Point& p : nodes)
        for (int k = 0; k < 3; k++)
            p[k] = p[k] == 0 ? lo[k] : hi[k];
    return buildPsurf(nodes, cubeFaces());
}

// An L-shaped prism: the L of (0,0) (2,0) (2,1) (1,1) (1,2) (0,2) in xy, from z = 0 to 1; faces
// wound counter-clockwise seen from outside, so its inner corner at (1,1) is concave.
inline PsurfPtr lPrism()
{
    const float l[6][2] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    std::vector<Point> nodes;
    for (int z = 0; z < 2; z++)
        for (const auto& c : l)
            nodes.push_back({c[0], c[1], float(z)});
    FaceList faces = {{5, 4, 3, 2, 1, 0}, {6, 7, 8, 9, 10, 11}};
    for (int i = 0; i < 6; i++) {
        int j = (i + 1) % 6;
        faces.push_back({i, j, j + 6, i + 6});
    }
    return buildPsurf(nodes, faces);
}

class Body {
public:
    // A figure whose segments sit at world.
    Body(const std::string& name, const gMatrix& world = gMatrix())
    {
        figure = new tnFigureImp(name.c_str());
        m_world = world;
    }
    ~Body() { tnFigure::destroy(figure); }
    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;

    // A new segment with the surface; the first becomes the root, the others hang from it.
    SurfaceSegment* add(const std::string& name, PsurfPtr surface)
    {
        auto* segment = new SurfaceSegment(name.c_str(), figure, std::move(surface));
        tnSiteImp* in = site("in", segment);
        if (segments.empty()) {
            root = in;
            figure->setRootSite(in);
            figure->setBeingRead(0);
            place(m_world);
        } else {
            std::string joinName = "to_" + name;
            tnSiteImp* out = site(("out_" + name).c_str(), segments.front());
            joints.push_back(joint(joinName.c_str(), figure, out, in));
        }
        segments.push_back(segment);
        return segment;
    }
    // Moves the body: its root segment sits at world, a root site at the inverse.
    void place(const gMatrix& world)
    {
        m_world = world;
        gMatrix location = inverse(world);
        root->setLocation(&location);
    }

    tnFigureImp* figure = nullptr;
    tnSiteImp* root = nullptr;
    std::vector<SurfaceSegment*> segments;
    std::vector<tnJointImp*> joints;

private:
    gMatrix m_world;
};
