#pragma once
// Smooth skins: a human's triangle meshes, bound to its bones by linear blend skinning and
// deformed lazily when somebody reads them after the skeleton moved. The skin owns its rig: the
// rig reader, the bones, the meshes and the rig's landmarks, lines and sections.
#include <string>

#include "gMatrix.h"
#include "tnHandle.h"
#include "tnPosture.h"
#include "tnSegment.h"

class gVector;
class tnBodySection;
class tnBone;
class tnCrossSection;
class tnHuman;
class tnLandmark;
class tnLandmarkImpl;
class tnLandmarkLine;
class tnMeshGeometry;
class tnNormalLine;
class tnParseMesh;
class tnSegmentBone;
class tnJoint;
class tnTwistLink;

// The interface; it has no virtual destructor, so owners delete a skin as a tnSmoothSkinImpl.
class tnSmoothSkin {
public:
    enum tnSkinFrame : int { WORLD_FRAME = 0, FIGURE_FRAME = 1 };

    virtual int getNumMeshes() = 0;
    virtual tnMeshGeometry* getMeshGeometry(char* name) = 0;
    virtual tnMeshGeometry* getMeshGeometry(int i) = 0;
    virtual int getNumLandmarks() = 0;
    virtual tnLandmark* getLandmark(char* name) = 0;
    virtual tnLandmark* getLandmark(int i) = 0;
    virtual int getBoundingBox(gVector* min, gVector* max, int world) = 0;
    virtual int getNumBodySections() = 0;
    virtual tnBodySection* getBodySection(char* name) = 0;
    virtual tnBodySection* getBodySection(int i) = 0;
    virtual void initializeToMeshState(int deform) = 0;
    virtual void getRigRoot(gMatrix& m) = 0;

    // The segment of segment bone i; null for any other index.
    tnSegment* getSegmentFromBoneID(int i);
    // Writes every mesh as "<directory>/<mesh name>.pss" (or, by sections, every body section),
    // face numbers from indexBase; with meshState the rest shape, leaving the figure in the rig
    // posture at the rig root.
    void outputToPsurfs(char* directory, float tolerance, int buildArgument, int indexBase,
                        int bySections, int meshState);

    // Updates the skin of every human of the scene.
    static void updateAll();
    static void setSkinFrame(tnSkinFrame frame) { s_skinFrame = frame; }
    static tnSkinFrame getSkinFrame() { return s_skinFrame; }
    static void computeBBoxes(int on) { s_computeBBoxes = on; }
    static int bboxesComputed() { return s_computeBBoxes; }
    static void disableRigidMeshSkinning(int on) { s_disableRigidMeshSkinning = on; }
    static int rigidMeshSkinningDisabled() { return s_disableRigidMeshSkinning; }

    // 1: bone matrices and mesh coordinates relative to the figure's location; else world.
    static tnSkinFrame s_skinFrame;
    // Deforming a mesh also keeps its stored bounding box.
    static int s_computeBBoxes;
    // Meshes bound rigidly to one segment are not deformed.
    static int s_disableRigidMeshSkinning;
    // Per-axis distance within which vertices of neighbouring meshes are one seam vertex.
    static float s_seamVertexEpsilon;

protected:
    ~tnSmoothSkin() = default;
};

// The skin built from rig files.
class tnSmoothSkinImpl : public tnSmoothSkin {
public:
    // The human's skin, built in the rig posture "TPose"; null, with the figure's posture and
    // location as they were, when the figure has no such posture or the rig cannot be read.
    static tnSmoothSkinImpl* create(tnHuman* human);
    // Frees the rig and the meshes and clears the figure's bone lists. Virtual so that a skin
    // made by a derived class goes whole.
    virtual ~tnSmoothSkinImpl();
    tnSmoothSkinImpl(const tnSmoothSkinImpl&) = delete;
    tnSmoothSkinImpl& operator=(const tnSmoothSkinImpl&) = delete;

    // Marks the skin of every human of the scene out of date.
    static void setOutOfDate();
    // Deforms the meshes when anything moved since the last update; nothing while an edit is open.
    void update();
    // Open and close a change of the rest shape (mesh vertices, landmark frames, sites).
    void notifyEditsOn();
    void notifyEditsComplete();
    void disableMeshUpdates(int on) { m_editsOpen = on; }
    void initializeToMeshState(int deform) override;
    double getVtxUpdateStartTime() const { return m_vtxUpdateStart; }
    double getVtxUpdateEndTime() const { return m_vtxUpdateEnd; }

    int getNumMeshes() override { return m_nMeshes < 0 ? 0 : m_nMeshes; }
    // The first mesh whose name begins with name.
    tnMeshGeometry* getMeshGeometry(char* name) override;
    // Null with an error outside 0 .. count - 1.
    tnMeshGeometry* getMeshGeometry(int i) override;
    int getNumBones() const { return m_nBones < 0 ? 0 : m_nBones; }
    int getNumTwistBones() const { return m_nTwistBones < 0 ? 0 : m_nTwistBones; }
    // Null with an error outside 0 .. count - 1.
    tnBone* getBone(int i);
    // The first segment bone following segment.
    tnSegmentBone* getBone(tnSegment* segment);
    tnTwistLink* getTwistLink(tnJoint* joint);
    int getNumLandmarks() override { return m_nLandmarks; }
    // The first landmark whose name begins with name.
    tnLandmark* getLandmark(char* name) override;
    tnLandmark* getLandmark(int i) override;
    int getNLandmarkLines() const { return m_nLandmarkLines; }
    tnLandmarkLine* getLandmarkLine(int i);
    int getNNormalLines() const { return m_nNormalLines; }
    tnNormalLine* getNormalLine(int i);
    int getNCrossSections() const { return m_nTwoLineSections + m_nPointNormalSections; }
    // Exact name; point-and-normal sections first.
    tnCrossSection* getCrossSection(char* name);
    int getNumBodySections() override { return m_nBodySections; }
    tnBodySection* getBodySection(char* name) override;
    tnBodySection* getBodySection(int i) override;
    void getRigRoot(gMatrix& m) override;
    // The segment bone carrying twist bone i's twist; -1 for any other index.
    int twistBone2tarnSegID(int i);

    int isSceneGraphBuilt() const { return m_sceneGraphBuilt; }
    // Builds the display node of every mesh once; nothing while they are built.
    void buildSceneGraph();
    // Takes down the display nodes of the meshes; nothing while they are not built.
    void unBuildSceneGraph();
    // Sets a display type on every mesh (types 9 to 12 refused).
    void setDisplay(tnSegment::segDisplayType type, int value);
    // Min and max corners over every mesh, in the skin frame or (world) in world coordinates. 1.
    int getBoundingBox(gVector* min, gVector* max, int world) override;

protected:
    // An empty skin with no rig, for skins made by derived classes.
    tnSmoothSkinImpl();
    // Appends a mesh that the skin then owns; for skins made by derived classes.
    void addMesh(tnMeshGeometry* mesh);

private:
    friend class tnSmoothSkin;
    friend struct tnSmoothSkinTest;

    tnSmoothSkinImpl(int& ok, tnHuman* human);
    // With the figure in the rest pose: the per-bone arrays, seams, meshes into the skin frame,
    // rest data and bookkeeping, and every mesh's box.
    void bindRig();
    void fillTwistBones();
    void updateTwistLinks();
    // The twist bones' rest frames recorded anew once their links have placed them.
    void bindTwistBones();
    // In the rest pose at the rig root: landmark offsets, and each landmark on its segment bones.
    void initializeLandmarks();
    void _pushState();
    void _popState();
    void _initializeBodySections(tnMeshGeometry** meshes);
    // Builds every body section from the meshes as they stand and writes its meshes.
    void outputBodySections(char* directory, float tolerance, int buildArgument, int indexBase);
    void _initializeRigInfo(int* counters);
    void _updateSegments();
    void _updateMeshes();
    int segmentBoneCount() const;
    // Segment bone b, or null when b is no segment bone index.
    tnSegmentBone* segmentBone(int b) const;
    // Bone b's matrix and rotation from its current transform, in the skin frame.
    void computeBoneMatrix(int b, const gMatrix& inverseLocation, const gMatrix& inverseRotation);
    void figureInverses(gMatrix& inverseLocation, gMatrix& inverseRotation);
    void clearFigureBoneLists();
    tnPosture* savedPosture() const;
    void freeRig();

    // The human owns the skin and deletes it before it goes.
    tnHuman* m_human = nullptr;
    tnParseMesh* m_parser = nullptr;
    short m_nBones = -1;
    short m_nMeshes = -1;
    tnMeshGeometry** m_meshes = nullptr;
    tnBone** m_bones = nullptr;
    short* m_boneChanged = nullptr;
    int m_figureTimestamp = -1;
    gMatrix* m_boneMatrices = nullptr;
    gMatrix* m_boneRotations = nullptr;
    // Per bone: the inverse of its matrix at the last binding, and its move since (that inverse
    // times the bone matrix), which the deformation blends.
    gMatrix* m_restInverses = nullptr;
    gMatrix* m_boneMoves = nullptr;
    int m_outOfDate = 1;
    double m_vtxUpdateStart = 0;
    double m_vtxUpdateEnd = 0;
    // The saved posture, looked up by this name when used: once it went the pop restores the
    // location alone. Empty while no state is pushed.
    std::string m_savedPosture;
    gMatrix m_savedLocation;
    int m_statePushed = 0;
    tnTwistLink** m_twistLinks = nullptr;
    int m_nTwistLinks = -1;
    int m_nTwistBones = -1;
    int m_editsOpen = 0;
    int m_sceneGraphBuilt = 0;
    // Set while the meshes deform: reading their arrays would update the skin again.
    int m_updating = 0;
    // The bone that answered 0 while update looked for a change; recomputed without asking again.
    int m_staleBone = -1;
    tnLandmarkImpl** m_landmarks = nullptr;
    int m_nLandmarks = 0;
    tnNormalLine** m_normalLines = nullptr;
    int m_nNormalLines = 0;
    tnLandmarkLine** m_landmarkLines = nullptr;
    int m_nLandmarkLines = 0;
    tnCrossSection** m_twoLineSections = nullptr;
    int m_nTwoLineSections = 0;
    tnCrossSection** m_pointNormalSections = nullptr;
    int m_nPointNormalSections = 0;
    int m_nBodySections = 0;
    tnBodySection** m_bodySections = nullptr;
};
