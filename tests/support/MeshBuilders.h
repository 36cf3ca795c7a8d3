#pragma once
// Skin meshes filled in memory, as the rig loader fills them, for the mesh tests and benchmarks.
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "tnMeshGeometry.h"

using MeshPtr = std::unique_ptr<tnMeshGeometry>;

// A mesh without figure holding the vertices (normals (0, 0, 1)) and triangles.
inline MeshPtr buildMesh(const std::vector<std::array<float, 3>>& vertices,
                         const std::vector<std::array<int, 3>>& faces = {},
                         const char* name = "mesh")
{
    MeshPtr mesh(new tnMeshGeometry(int(vertices.size()), int(faces.size()), nullptr));
    mesh->setName(name);
    float* v = mesh->getVertices();
    float* n = mesh->getNormals();
    for (size_t i = 0; i < vertices.size(); i++) {
        std::memcpy(v + 3 * i, vertices[i].data(), 3 * sizeof(float));
        n[3 * i] = n[3 * i + 1] = 0;
        n[3 * i + 2] = 1;
    }
    unsigned short* f = mesh->getFaces();
    for (size_t i = 0; i < faces.size(); i++)
        for (int k = 0; k < 3; k++)
            f[3 * i + k] = static_cast<unsigned short>(faces[i][k]);
    return mesh;
}
