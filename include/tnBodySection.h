#pragma once
// Body sections: named pieces of the skin cut from its meshes by cross-section planes (one plane
// and a direction, a slab between two planes, the inside of four planes) or taken whole. Each build
// makes new meshes from the source meshes' current vertices and faces; the section owns them.
#include <list>
#include <map>
#include <vector>

#include "tnDisplayFlags.h"
#include "tnObject.h"

class gVector;
class tnCrossSection;
class tnMeshGeometry;

class tnBodySection : public tnObject {
public:
    enum boundaryType : int {
        PLANE_AND_DIRECTION = 0,
        TWO_PLANE = 1,
        FOUR_PLANE = 2,
        SUBMESHES = 3,
        SPLIT_TWO_PLANE = 4,
        SPLIT_PLANE_AND_DIRECTION = 5
    };
    enum direction : int { UP = 0, DOWN = 1, LEFT = 2, RIGHT = 3 };

    // Keeps a copy of the source list; an empty one means every mesh given to build.
    tnBodySection(char* figureName, char* name, boundaryType type, direction dir,
                  tnCrossSection* cs1, tnCrossSection* cs2, tnCrossSection* cs3,
                  tnCrossSection* cs4, std::list<tnMeshGeometry*> sourceMeshes);
    // Deletes the built meshes (not their materials, which are the source meshes').
    ~tnBodySection() override;
    tnBodySection(const tnBodySection&) = delete;
    tnBodySection& operator=(const tnBodySection&) = delete;

    // Cuts every source mesh into a new mesh, replacing (and deleting) those of the last build;
    // appends each to madeMeshes. faceMarks[row] gets 1 for a face taken inside and 2 for one taken
    // whole across a plane. The last argument is not used.
    void build(tnMeshGeometry**& meshes, int nMeshes, std::list<tnMeshGeometry*>& madeMeshes,
               short** faceMarks, int splitFaces, float tolerance, int ignored);
    // Writes the meshes of the last build as "<directory>/<mesh name>.pss".
    void outputToPsurfs(char* directory, int indexBase, float tolerance);

    int getNMeshes() const { return m_nBuilt; }
    // Null outside 0 .. count - 1.
    tnMeshGeometry* getMesh(int i) const;
    // There is no lookup by name: always null.
    tnMeshGeometry* getMesh(char* name) const;
    void getMeshList(std::list<tnMeshGeometry*>& meshes) const { meshes = m_sources; }
    void getCrossSections(tnCrossSection*& cs1, tnCrossSection*& cs2, tnCrossSection*& cs3,
                          tnCrossSection*& cs4) const;
    boundaryType getBoundaryType() const { return m_type; }
    direction getDirection() const { return m_direction; }
    tnDisplayFlags* getDisplayFlags() { return &m_displayFlags; }

private:
    // New vertex index -> position; corner slot (3 f + c) -> vertex index.
    using NewVertices = std::map<int, std::vector<float>>;
    using NewCorners = std::map<int, int>;

    void _getFaces(float planes[][3], tnMeshGeometry* mesh, std::list<int>& keptFaces,
                   short**& faceMarks, int row, NewVertices& newVertices, NewCorners& newCorners,
                   int splitFaces, float tolerance, int ignored);
    void _copyMesh(tnMeshGeometry* target, tnMeshGeometry* source, std::list<int> keptFaces,
                   int selected);
    // The oriented normals of the planes the boundary uses; false, with the error given, when a
    // cross section it needs is missing or the type has no build.
    bool _orientPlanes(float planes[4][3]);
    // One source mesh cut into a new mesh; null when nothing of it is taken.
    tnMeshGeometry* _cutMesh(float planes[][3], tnMeshGeometry* source, short** faceMarks, int row,
                             int splitFaces, float tolerance, int ignored);
    void _clearBuilt();

    tnMeshGeometry** m_built = nullptr;
    int m_nBuilt = 0;
    tnDisplayFlagsImp m_displayFlags;
    boundaryType m_type;
    direction m_direction;
    // The skin's, freed after its body sections.
    tnCrossSection* m_crossSections[4];
    // The skin's meshes, deleted after its body sections.
    std::list<tnMeshGeometry*> m_sources;
};
