#pragma once
// tnParseMesh: the loader of a human's smooth-skin rig. It reads the rig's files, line by line in
// the layouts of the Cal3D XML files and the library's own, and makes the skin's materials and
// meshes. This part holds the counts the configuration gives, the materials array, the Cal3D mesh
// and material readers and the mesh-name reader.
#include <vector>

#include "tnHandle.h"

class tnFigure;
class tnMaterial;
class tnMeshGeometry;

class tnParseMesh {
public:
    // No counts read yet: the submesh total and the bone count are -1, no materials.
    tnParseMesh();
    ~tnParseMesh();
    tnParseMesh(const tnParseMesh&) = delete;
    tnParseMesh& operator=(const tnParseMesh&) = delete;

    // The counts as the configuration and skeleton give them; counts outside 0..32767 are 0 (the
    // bone count keeps -1 for a skeleton not read). Makes an empty materials array.
    void setCounts(int materialCount, int submeshTotal, int boneCount);
    // The mesh-name file's name as the configuration gives it (copied); null for none.
    void setMeshNameFile(const char* name);
    short getMaterialCount() const { return m_materialCount; }
    short getSubmeshTotal() const { return m_submeshTotal; }
    short getBoneCount() const { return m_boneCount; }
    // Material k; null outside the array, when none was read, or once it went.
    tnMaterial* getMaterial(int k) const;
    // Sets material k (a figure's own, or one read); nothing outside the array.
    void setMaterial(int k, tnMaterial* material);

    // One Cal3D XML material file into a new material of the figure. 1 when read, 0 when the file
    // cannot be found or opened.
    int readMaterialFile(char* fileName, tnMaterial** material, tnFigure* figure);
    // Every submesh of one Cal3D XML mesh file into (*meshes)[*counter], counting on. 1 when read,
    // 0 when the file cannot be found or opened.
    int readMeshFile(tnMeshGeometry*** meshes, char* fileName, int* counter, tnFigure* figure);
    // The submesh names, one heap string (malloc) per submesh into a new array of the submesh
    // total. 1, or 0 when the file cannot be found or opened (names untouched).
    int readMeshNames(char*** names);
    // Frees names made by readMeshNames and nulls the array.
    static void freeMeshNames(char*** names, int count);

private:
    struct MeshReading;
    void readSubmesh(MeshReading& reading, int s);
    void readVertices(MeshReading& reading, tnMeshGeometry* mesh, int vertexCount);
    void readInfluences(MeshReading& reading, tnMeshGeometry* mesh, int id, int count);
    void readFaces(MeshReading& reading, tnMeshGeometry* mesh, int vertexCount, int faceCount);
    tnMaterial* submeshMaterial(const MeshReading& reading, int number) const;

    short m_submeshTotal = -1;
    short m_materialCount = 0;
    short m_boneCount = -1;
    char* m_meshNameFile = nullptr;
    // Null once a material goes: meshes made afterwards get none.
    std::vector<tnHandle<tnMaterial>> m_materials;
};
