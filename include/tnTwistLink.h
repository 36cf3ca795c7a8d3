#pragma once
// Twist links: the twist of one joint angle spread over a chain of twist bones along a limb, so
// that the limb's skin twists gradually between two sites. A link owns its twist bones, hands the
// vertices of its twist mesh (and of the meshes beyond its ends) over to them, and can give them
// back before the rest shape is edited.
#include <list>
#include <utility>
#include <vector>

#include "gMatrix.h"
#include "gVector.h"
#include "tnHandle.h"
#include "tnJoint.h"
#include "tnSegment.h"
#include "tnSite.h"

class tnBone;
class tnMeshGeometry;
class tnTwistBone;

class tnTwistLink {
public:
    // Makes nBones twist bones from the offsets and scales (copied). Gap modes other than 0 and 1
    // are 2; the computed angle is on only for a flag of exactly 1.
    tnTwistLink(tnJoint* joint, int twistAngleIndex, tnSite* fromSite, tnSite* toSite,
                int axisNumber, tnMeshGeometry* twistMesh, tnMeshGeometry* fromMesh,
                tnMeshGeometry* toMesh, int fromGapMode, tnSegment* fromSegment, int toGapMode,
                tnSegment* toSegment, int outgoingBoneMode, int computedAngleFlag,
                tnSite* angleSite1, int angleAxis1, tnSite* angleSite2, int angleAxis2,
                tnSite* angleSite3, int angleAxis3, tnSite* angleSite4, int angleAxis4,
                int nBones, float* offsets, float* scales);
    // Deletes its twist bones.
    ~tnTwistLink();
    tnTwistLink(const tnTwistLink&) = delete;
    tnTwistLink& operator=(const tnTwistLink&) = delete;

    // In the rig posture: rest angle, sign, length, bone lists (first time only), the bones'
    // neighbours among the segment bones, and the vertex weighting.
    void initialize(tnBone** bones, int nSegmentBones);
    // The twist angle from the joint, or from the four angle sites.
    void update();
    // Gives the vertices handed to the twist bones back to the segment bones.
    void resetVertexWeights();
    // Inserts the link's bones into list in ascending offset order.
    void getBones(std::list<tnTwistBone*>& list);
    void setBoneIndex(tnTwistBone* bone, int index);
    int getNBones() const { return static_cast<int>(m_orderedBones.size()); }
    // Null, with an error, outside 0 .. count - 1.
    tnTwistBone* getBone(int id);
    void getComputedAngleInfo(float& angle, gVector& twistAxis, gVector& firstReference,
                              gVector& secondReference);
    void setManualComputation(int on) { m_manual = on; }
    int getManualComputation() const { return m_manual; }

    tnJoint* getJoint() const { return m_joint.get(); }
    tnMeshGeometry* getTwistMesh() const { return m_twistMesh; }
    tnMeshGeometry* getToMesh() const { return m_toMesh; }
    tnMeshGeometry* getFromMesh() const { return m_fromMesh; }
    float getLinkLength() const { return m_linkLength; }
    tnSite* getFromSite() const { return m_fromSite.get(); }
    tnSite* getToSite() const { return m_toSite.get(); }
    int getFromSiteAxisID() const { return m_axisNumber; }
    // What the twist bones read of the link.
    int getTwistAngleIndex() const { return m_twistAngleIndex; }
    float getRestAngle() const { return m_restAngle; }
    int getSign() const { return m_sign; }
    int getOutgoingBoneMode() const { return m_outgoingBoneMode; }

private:
    void _setVertexWeights();
    void _weightTerminalGap(int vertex, tnMeshGeometry* mesh, float lastOffset, float x,
                            int lastBone, int toSegmentBone, gMatrix lastBoneFrame,
                            gMatrix toSegmentBoneFrame);
    void _weightInternalBones(int vertex, tnMeshGeometry* mesh, float x);
    void _replaceBoneID(int vertex, tnMeshGeometry* mesh, int oldBone, int newBone,
                        gMatrix newBoneFrame);
    void _resetToSingleSegment(int vertex, tnMeshGeometry* mesh, int bone, gMatrix boneFrame);
    void _computeAngle();
    // The recorded index of one of the link's bones; -1 for none.
    int indexOf(const tnTwistBone* bone) const;
    // A point's distance along the link's axis from the from site's origin.
    float positionAlong(const gVector& globalPosition) const;
    // _replaceBoneID over a mesh and its neighbours other than the twist mesh.
    void replaceAround(tnMeshGeometry* mesh, int oldBone, int newBone, const gMatrix& frame);

    // Null once the joint, a site or a segment goes: the link then stands still and hands nothing
    // over at that end.
    tnHandle<tnJoint> m_joint;
    int m_twistAngleIndex;
    tnHandle<tnSite> m_fromSite;
    tnHandle<tnSite> m_toSite;
    int m_axisNumber;
    // Every bone with its index in the skin's bone array, in file order.
    std::vector<std::pair<tnTwistBone*, int>> m_boneIndices;
    float m_restAngle = 0;
    int m_sign = 1;
    float m_linkLength = 0;
    tnHandle<tnSegment> m_toSegment;
    tnHandle<tnSegment> m_fromSegment;
    int m_toGapMode;
    int m_fromGapMode;
    int m_toSegmentBoneIndex = -1;
    int m_lastBoneIndex = -1;
    int m_fromSegmentBoneIndex = -1;
    int m_firstBoneIndex = -1;
    int m_baseBoneIndex = -1;
    // The skin's bones, which live as long as the link.
    tnBone* m_toSegmentBone = nullptr;
    tnBone* m_fromSegmentBone = nullptr;
    tnBone* m_baseBone = nullptr;
    float m_firstOffset = 0;
    float m_lastOffset = 0;
    // The skin's meshes, which live as long as the link.
    tnMeshGeometry* m_twistMesh;
    tnMeshGeometry* m_fromMesh;
    tnMeshGeometry* m_toMesh;
    std::list<tnTwistBone*> m_orderedBones;
    int m_outgoingBoneMode;
    int m_computedAngle;
    tnHandle<tnSite> m_angleSites[4];
    int m_angleAxes[4];
    gVector m_twistAxis;
    gVector m_firstReference;
    gVector m_secondReference;
    float m_twistAngle = 0;
    int m_manual = 0;
    int m_initialized = 0;
};
