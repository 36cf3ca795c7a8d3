// Polygon surfaces of about a million faces: a closed torus of 1000 x 1000 quadrilaterals (40 x 40
// under TARN_BENCH_SMOKE). Both sides start from the same nodes and faces, made outside the timed
// loops.
// - BM_PsurfDerivedFields: from a surface as read (nodes, faces, attributes), Tarn computes face
//   normals, node normals, the edges with their head, tail, left and right faces, the node-face,
//   node-edge and face-edge lists.
// - BM_OpenMeshHalfEdgesAndNormals (when OpenMesh is at hand): OpenMesh adds the nodes and faces to
//   an empty mesh, which builds its half-edge structure (its edges with the faces on either side, and
//   the links its circulators walk for the faces and edges around a node and along a face), then
//   computes face and vertex normals. Building that structure is the work Tarn's edges and lists
//   do, so it is timed; only its input is made beforehand.
// - BM_PsurfOrient: the consistent winding of all faces, with every other ring reversed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "benchHost.h"
#include "psurf.h"
#include "support/PsurfBuilders.h"
#include "tnPsurf.h"

#if TARN_BENCH_OPENMESH
// OpenMesh's properties default-construct their vectors uninitialised on purpose.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>
#endif

namespace {

bool smoke() { return std::getenv("TARN_BENCH_SMOKE") != nullptr; }

const int RINGS = smoke() ? 40 : 1000;     // around the tube's centre line
const int SEGMENTS = smoke() ? 40 : 1000;  // around the tube

// The torus's nodes and faces, shared by both sides.
struct Torus {
    std::vector<Point> nodes;
    FaceList faces;  // wound outward

    Torus()
    {
        const float big = 10, small = 3, step = 6.2831853f;
        for (int i = 0; i < RINGS; i++)
            for (int j = 0; j < SEGMENTS; j++) {
                float u = step * i / RINGS, v = step * j / SEGMENTS;
                float r = big + small * std::cos(v);
                nodes.push_back({r * std::cos(u), r * std::sin(u), small * std::sin(v)});
            }
        auto node = [](int i, int j) { return (i % RINGS) * SEGMENTS + j % SEGMENTS; };
        for (int i = 0; i < RINGS; i++)
            for (int j = 0; j < SEGMENTS; j++)
                faces.push_back({node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)});
    }
};

const Torus& torus()
{
    static const Torus t;
    return t;
}

// The torus as a surface read from a file would be: nodes, faces and attributes present.
PsurfPtr torusSurface() { return buildPsurf(torus().nodes, torus().faces); }

// Face and node normals, the four edge arrays, node-face, node-edge and face-edge references.
constexpr unsigned PIPELINE = 0x4000 | 0x2 | 0x3C0 | 0x8 | 0x10 | 0x20000;

// A closed torus of quadrilaterals has two edges per face.
bool edgesRight(long edges, long faces) { return edges == 2 * faces; }

// The library boots as a host boots it, quietly: progress messages are not part of the work timed.
void quiet() { benchStart(); }

void BM_PsurfDerivedFields(benchmark::State& state)
{
    quiet();
    PsurfPtr s = torusSurface();
    for (auto _ : state) {
        zappsurf(s.get(), 0, -1, -1);
        if (getpsurffields(s.get(), PIPELINE) != 0) {
            state.SkipWithError("fields missing");
            return;
        }
        benchmark::DoNotOptimize(s->nodenormals);
    }
    if (!edgesRight(s->nedges, s->nfaces))
        state.SkipWithError("wrong edge count");
    state.counters["faces"] = s->nfaces;
    state.counters["edges"] = s->nedges;
}
BENCHMARK(BM_PsurfDerivedFields)->Unit(benchmark::kMillisecond);

void BM_PsurfOrient(benchmark::State& state)
{
    quiet();
    PsurfPtr s = torusSurface();
    // Every other ring wound the wrong way: the first walk turns them, later walks check them.
    for (int f = SEGMENTS; f < s->nfaces; f += 2 * SEGMENTS)
        for (int k = 0; k < SEGMENTS; k++)
            reverseface(s.get(), f + k);
    if (getpsurffields(s.get(), 0x20BC8) != 0) {
        state.SkipWithError("fields missing");
        return;
    }
    for (auto _ : state)
        if (orientpsurf(s.get()) != 1) {
            state.SkipWithError("orientation refused");
            return;
        }
    state.counters["faces"] = s->nfaces;
}
BENCHMARK(BM_PsurfOrient)->Unit(benchmark::kMillisecond);

#if TARN_BENCH_OPENMESH
void BM_OpenMeshHalfEdgesAndNormals(benchmark::State& state)
{
    using Mesh = OpenMesh::PolyMesh_ArrayKernelT<>;
    const Torus& t = torus();
    size_t edges = 0;
    for (auto _ : state) {
        Mesh mesh;
        mesh.reserve(t.nodes.size(), 2 * t.faces.size(), t.faces.size());
        std::vector<Mesh::VertexHandle> vertices;
        vertices.reserve(t.nodes.size());
        for (const Point& p : t.nodes)
            vertices.push_back(mesh.add_vertex(Mesh::Point(p[0], p[1], p[2])));
        std::vector<Mesh::VertexHandle> face(4);
        for (const std::vector<int>& corners : t.faces) {
            for (int k = 0; k < 4; k++)
                face[k] = vertices[corners[k]];
            if (!mesh.add_face(face).is_valid()) {
                state.SkipWithError("face refused");
                return;
            }
        }
        mesh.request_face_normals();
        mesh.request_vertex_normals();
        mesh.update_normals();
        edges = mesh.n_edges();
        benchmark::DoNotOptimize(mesh.normal(vertices[0]));
    }
    if (!edgesRight(static_cast<long>(edges), static_cast<long>(t.faces.size())))
        state.SkipWithError("wrong edge count");
    state.counters["faces"] = static_cast<double>(t.faces.size());
    state.counters["edges"] = static_cast<double>(edges);
}
BENCHMARK(BM_OpenMeshHalfEdgesAndNormals)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
