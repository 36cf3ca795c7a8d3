#pragma once
// What the rig fuzz targets check of every mesh the rig made: its faces name its own vertices and
// its vertices' slots name bones of the rig (or none).
#include "FuzzSupport.h"
#include "tnMeshGeometry.h"
#include "tnMeshInternals.h"

inline void checkRigMesh(tnMeshGeometry* mesh, int boneCount)
{
    check(mesh != nullptr);
    const int v = mesh->getNumNodes();
    const unsigned short* faces = mesh->getFaces();
    for (int i = 0; i < 3 * mesh->getNumFaces(); i++)
        check(faces[i] < v);
    for (int j = 0; j < v; j++) {
        int bones[4];
        check(mesh->getMeshInternals()->getVertexBones(j, bones) == 1);
        for (int bone : bones)
            check(bone >= -1 && bone < (boneCount > 0 ? boneCount : 1));
    }
}
