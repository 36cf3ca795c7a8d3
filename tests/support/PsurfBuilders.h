#pragma once
// Polygon surfaces built in memory for the geometry tests, filled as the psurf reader fills a
// surface of one csurf: nodes, faces with attributes, zeroed node and face marks, scale 1 and the
// essential fields present.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "gList.h"
#include "psurf.h"
#include "tnPsurf.h"

using PsurfPtr = std::unique_ptr<tnPsurf>;
using Point = std::array<float, 3>;
using FaceList = std::vector<std::vector<int>>;

// attributes: one per face (all 0 when empty).
inline PsurfPtr buildPsurf(const std::vector<Point>& nodes, const FaceList& faces,
                           const std::vector<int>& attributes = {})
{
    PsurfPtr s(new tnPsurf());
    int nn = static_cast<int>(nodes.size());
    int nf = static_cast<int>(faces.size());
    s->nnodes = nn;
    s->nodes = psurfalloc<float[3]>(nn);
    s->nodeflags = psurfalloc<int>(nn);
    for (int i = 0; i < nn; i++)
        std::memcpy(s->nodes[i], nodes[i].data(), sizeof(float[3]));
    s->nfaces = nf;
    s->facenodes = psurfalloc<int*>(nf);
    s->nfacenodes = psurfalloc<int>(nf);
    s->faceattributes = psurfalloc<int>(nf);
    s->faceflags = psurfalloc<int>(nf);
    for (int f = 0; f < nf; f++) {
        int n = static_cast<int>(faces[f].size());
        s->nfacenodes[f] = n;
        s->facenodes[f] = psurfalloc<int>(n);
        for (int k = 0; k < n; k++)
            s->facenodes[f][k] = faces[f][k];
        s->faceattributes[f] = attributes.empty() ? 0 : attributes[f];
        if (s->faceattributes[f] + 1 > s->nattributes)
            s->nattributes = s->faceattributes[f] + 1;
    }
    s->ncsurfs = 1;
    s->csurfs = psurfalloc<Pscsurf>(1);
    s->csurfs[0].ncount = nn;
    s->csurfs[0].fcount = nf;
    s->scale[0] = s->scale[1] = s->scale[2] = 1;
    s->globaltime = -1;
    s->flags = nf > 0 ? ESSENTIAL_FIELDS : tnGeometry::NODE_COORDINATES;
    return s;
}

// The unit square in z = 0, wound counter-clockwise seen from +z.
inline PsurfPtr unitSquare(int attribute = 0)
{
    return buildPsurf({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}, {attribute});
}

// The unit cube [0,1]^3; node x + 2y + 4z; six quads wound counter-clockwise seen from outside:
// -z, +z, -y, +y, -x, +x.
inline const FaceList& cubeFaces()
{
    static const FaceList faces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                   {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    return faces;
}

inline std::vector<Point> cubeNodes()
{
    std::vector<Point> nodes;
    for (int i = 0; i < 8; i++)
        nodes.push_back({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
    return nodes;
}

inline PsurfPtr unitCube() { return buildPsurf(cubeNodes(), cubeFaces()); }

// The faces wound the other way: a closed surface then faces inward and encloses a negative volume.
inline FaceList reversed(FaceList faces)
{
    for (auto& face : faces)
        std::reverse(face.begin(), face.end());
    return faces;
}

// Two disjoint unit cubes in one csurf, the second 3 along x, each wound as unitCube.
inline PsurfPtr twoCubes()
{
    std::vector<Point> nodes = cubeNodes();
    FaceList faces = cubeFaces();
    for (int i = 0; i < 8; i++)
        nodes.push_back({nodes[i][0] + 3, nodes[i][1], nodes[i][2]});
    for (int f = 0; f < 6; f++) {
        std::vector<int> shifted;
        for (int v : faces[f])
            shifted.push_back(v + 8);
        faces.push_back(shifted);
    }
    return buildPsurf(nodes, faces);
}

// Face f's vertex list.
inline std::vector<int> faceNodes(const tnPsurf& s, int f)
{
    return std::vector<int>(s.facenodes[f], s.facenodes[f] + s.nfacenodes[f]);
}

// An L-shaped hexagon in z = 0, counter-clockwise seen from +z, whose second vertex is the reflex
// corner: the first corner the face-normal walk examines turns the wrong way.
inline PsurfPtr concaveHexagon()
{
    return buildPsurf({{2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}, {0, 0, 0}, {2, 0, 0}},
                      {{0, 1, 2, 3, 4, 5}});
}

// A strip of count unit quads along x in z = 0, all wound counter-clockwise seen from +z.
inline PsurfPtr quadStrip(int count)
{
    std::vector<Point> nodes;
    FaceList faces;
    for (int i = 0; i <= count; i++) {
        nodes.push_back({float(i), 0, 0});
        nodes.push_back({float(i), 1, 0});
    }
    for (int i = 0; i < count; i++)
        faces.push_back({2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1});
    return buildPsurf(nodes, faces);
}

// A torus of side x side quads, wound outward; node i * side + j lies at angle i around the ring
// and j around the tube.
inline PsurfPtr quadTorus(int side)
{
    std::vector<Point> nodes;
    FaceList faces;
    const float turn = 6.2831853f / static_cast<float>(side);
    for (int i = 0; i < side; i++)
        for (int j = 0; j < side; j++) {
            float ring = 3 + std::cos(turn * j);
            nodes.push_back(
                {ring * std::cos(turn * i), ring * std::sin(turn * i), std::sin(turn * j)});
        }
    auto at = [side](int i, int j) { return (i % side) * side + j % side; };
    for (int i = 0; i < side; i++)
        for (int j = 0; j < side; j++)
            faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
    return buildPsurf(nodes, faces);
}

// A list of node indices as createFace takes it; freed with the holder.
class NodeList {
public:
    explicit NodeList(const std::vector<int>& nodes)
    {
        for (int v : nodes)
            gList::append(&m_list, reinterpret_cast<void*>(static_cast<intptr_t>(v)));
    }
    ~NodeList() { gList::destroy(&m_list, nullptr); }
    NodeList(const NodeList&) = delete;
    NodeList& operator=(const NodeList&) = delete;
    gList* get() const { return m_list; }

private:
    gList* m_list = nullptr;
};
