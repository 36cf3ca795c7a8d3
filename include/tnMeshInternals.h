#pragma once
// tnMeshInternals: the rig data of one skin mesh: per vertex the (up to four) bones that move it
// with their weights, offsets and frames; the neighbouring meshes it shares seam vertices with;
// the landmarks on it; the segments whose bones influence it; and a vertex-to-face table. Seams
// stay closed: coincident vertices of neighbouring meshes are paired once, made to agree in bones
// and weights, and copied onto the neighbour after every change of this mesh.
#include <list>
#include <vector>

#include "gMatrix.h"
#include "gVector.h"
#include "tnDisplayFlags.h"
#include "tnHandle.h"
#include "tnSegment.h"

class tnLandmark;
class tnLandmarkImpl;
class tnMeshGeometry;
class tnSegment;

class tnMeshInternals {
public:
    // What the deformation reads of one vertex, in one small record: the rest position and rest
    // normal (in the skin frame) and per slot the bone and weight. A bone of -1, or any index not
    // below the skin's bone count, marks an empty slot.
    struct BlendRecord {
        float rest[3];
        float restNormal[3];
        float weights[4];
        int bones[4];
    };

    // Zero-filled rig records for every vertex of the mesh.
    explicit tnMeshInternals(tnMeshGeometry* mesh);
    ~tnMeshInternals() = default;
    // The rig data belong to one mesh.
    tnMeshInternals(const tnMeshInternals&) = delete;
    tnMeshInternals& operator=(const tnMeshInternals&) = delete;

    // One neighbour record per mesh, in list order, none paired yet.
    void setNeighbors(std::list<tnMeshGeometry*> meshes);
    int getNNeighbors() const { return static_cast<int>(m_neighbors.size()); }
    // Null outside 0 .. count - 1.
    tnMeshGeometry* getNeighbor(int i) const;
    // Pairs every vertex of this mesh with every vertex of neighbour i within the seam tolerance
    // on every axis, ordered by this mesh's vertex, then the neighbour's; once per neighbour. A
    // vertex takes at most 16 partners, its nearest (a warning says when one had more). The skin
    // calls it for every neighbour while it is built.
    void _identifySharedVertices(int i);
    // Appends the pairs with neighbour i: this mesh's vertices to own, the neighbour's to theirs.
    void getSharedVertices(int i, std::list<int>& own, std::list<int>& theirs) const;
    // Gives every paired neighbour vertex this mesh's position, normal and rig record.
    void synchroniseBoundaries();
    // Makes bones and weights agree across every seam pair (nothing for a rigid mesh).
    void validateSharedVertices();

    void resetRigInfo(int v);
    // Bone and weight of one slot alone, as a mesh file gives them; the frames come at the build.
    void setInfluence(int v, int slot, int bone, float weight);
    // One influence: bone and weight of the slot, the offset of position from the frame's origin
    // in the frame's axes, and the frame's inverse rotation. The rest normal is the last given.
    void setRigInfo(int v, int slot, int bone, float weight, gMatrix frame, gVector restNormal,
                    gVector position);
    // Binds vertex v at rest to the bones of its slots below boneCount: position and normal become
    // the rest data, each slot taking its bone's inverse rest rotation and the offset of position
    // from the bone's origin in the bone's axes. The deformation blends the bones' moves from
    // their rest frames, which gives each slot's offset and frame.
    void bindAtRest(int v, const float position[3], const float normal[3],
                    const gMatrix* boneMatrices, const gMatrix* inverseRotations, int boneCount);
    // One record per vertex, in vertex order.
    const BlendRecord* getBlendRecords() const { return m_blend.data(); }
    // Each 1, or 0 when v is not a vertex of the mesh.
    int getVertexBones(int v, int bones[4]) const;
    int getVertexWeights(int v, float weights[4]) const;
    int getVertexOffsets(int v, gVector& o0, gVector& o1, gVector& o2, gVector& o3) const;
    int getVertexFrames(int v, gMatrix& f0, gMatrix& f1, gMatrix& f2, gMatrix& f3) const;
    int getVertexRestNormal(int v, gVector& n) const;
    // The whole record of one vertex onto another (of the same or another mesh).
    static void copyRigInfo(tnMeshGeometry* to, int toVertex, tnMeshGeometry* from,
                            int fromVertex);

    // Builds the vertex-to-face table when missing.
    void recomputeNormals();
    // Face corners using v; the faces using v, ascending (a face naming v twice, twice).
    int getNVertex2Faces(int v);
    void getVertex2Faces(int v, std::list<int>& faces);
    void freeVertex2Faces();

    void setLandmarkRefs(std::list<tnLandmarkImpl*> landmarks);
    int getNumLandmarks() const { return static_cast<int>(m_landmarks.size()); }
    tnLandmark* getLandmark(int i) const;

    int getNSegments() const { return static_cast<int>(m_segments.size()); }
    // Null outside 0 .. count - 1 and once the segment went.
    tnSegment* getSegment(int i) const;
    // The rig appends the influencing segments here.
    std::vector<tnHandle<tnSegment>>& getSegments() { return m_segments; }

    tnDisplayFlagsImp& getDisplayFlags() { return m_displayFlags; }

private:
    struct Neighbor {
        tnMeshGeometry* mesh;  // of the same skin, which deletes its meshes together
        std::vector<int> own;     // pair k: this mesh's vertex
        std::vector<int> theirs;  // pair k: the neighbour's vertex
        int identified;
    };

    // Each slot's rest data as the rig's bookkeeping reads them.
    struct VertexRig {
        float offsets[4][3];    // rest position from the bone frame's origin, in its axes
        float frames[4][3][3];  // inverse rotation of the bone frame at rest
    };

    bool isVertex(int v) const { return v >= 0 && v < static_cast<int>(m_rig.size()); }
    void _matchWeights(int a, int b, tnMeshGeometry* neighbor);
    void buildVertex2Faces();

    tnDisplayFlagsImp m_displayFlags;
    tnMeshGeometry* m_mesh;
    std::vector<Neighbor> m_neighbors;
    std::vector<tnLandmarkImpl*> m_landmarks;  // the skin's, which outlive its meshes
    std::vector<VertexRig> m_rig;
    std::vector<BlendRecord> m_blend;
    bool m_vertex2FacesBuilt = false;
    std::vector<std::vector<int>> m_vertex2Faces;
    // A deleted segment reads null: it influences the mesh no more.
    std::vector<tnHandle<tnSegment>> m_segments;
};
