#pragma once
// Smooth skins: meshes deformed by a human's bones. This layer holds what the figure, the mesh
// geometry and the simulation step call on a skin; the rig files, bones and deformation build on it.
#include <vector>

#include "tnSegment.h"

class gVector;
class tnHuman;
class tnMeshGeometry;

// The interface; it has no virtual destructor, so owners delete a skin as a tnSmoothSkinImpl.
class tnSmoothSkin {
public:
    virtual int getBoundingBox(gVector* min, gVector* max, int world) = 0;

    // Writes every mesh as "<directory>/<mesh name>.pss", face numbers from indexBase, leaving out
    // faces two of whose vertices lie within 5e-5 on every axis. Sections (bySections) and the rest
    // shape (meshState) come with the rig.
    void outputToPsurfs(char* directory, float tolerance, int buildArgument, int indexBase,
                        int bySections, int meshState);

    // Per-axis distance within which vertices of neighbouring meshes are one seam vertex.
    static float s_seamVertexEpsilon;

protected:
    ~tnSmoothSkin() = default;
};

// The skin built from rig files.
class tnSmoothSkinImpl : public tnSmoothSkin {
public:
    tnSmoothSkinImpl() = default;
    // Deletes its meshes.
    virtual ~tnSmoothSkinImpl();
    tnSmoothSkinImpl(const tnSmoothSkinImpl&) = delete;
    tnSmoothSkinImpl& operator=(const tnSmoothSkinImpl&) = delete;

    // The human's skin from its rig files; null while no rig can be built (the rig loaders are
    // still to come).
    static tnSmoothSkinImpl* create(tnHuman* human);
    // Marks the skin of every human of the scene out of date.
    static void setOutOfDate();
    // Brings the deformed meshes up to date; nothing while a mesh edit is open.
    void update();

    int getNumMeshes() const { return static_cast<int>(m_meshes.size()); }
    // Mesh i; null with an error outside 0 .. count - 1.
    tnMeshGeometry* getMeshGeometry(int i);

    // The box over every mesh; 0 while the skin has none.
    int getBoundingBox(gVector* min, gVector* max, int world) override;
    // Sets a display type on every mesh.
    void setDisplay(tnSegment::segDisplayType type, int value);
    // Builds the display node of every mesh once; nothing while they are built.
    void buildSceneGraph();
    // Takes down the display nodes of the meshes; nothing while they are not built.
    void unBuildSceneGraph();

protected:
    std::vector<tnMeshGeometry*> m_meshes;  // owned, in the skin's order
    int m_outOfDate = 1;
    int m_editsOpen = 0;
    int m_sceneGraphBuilt = 0;
};
