#pragma once
// Figures: trees of segments and joints with a root site, a location and postures. tnFigure is the
// interface the host and the other subsystems use; tnFigureImp (tnFigureImp.h) implements it.
#include <list>

#include "gMatrix.h"
#include "gVector.h"
#include "tnNode.h"

class gList;
class sgFigure;
class tnFigPhys;
class tnGeometry;
class tnHuman;
class tnJoint;
class tnMaterial;
class tnPosture;
class tnSegment;
class tnSite;

// How far (centimetres) a figure's computed centre of mass must move before its "center_of_mass"
// site follows; 1.0 at load.
extern float COMEpsilon;

class tnFigure : public tnNode {
public:
    // What the figure's "visibility" property holds (the names are ours).
    enum visibilityState : int {
        VIS_SHOWN = 0,
        VIS_HIDDEN = 1,
        VIS_PER_SEGMENT = 2,  // each segment keeps its own visible flag
    };

    tnFigure();
    ~tnFigure() override;

    int setName(const char* name) override = 0;
    int searchProperty(const char* name, tnValue* value) override = 0;

    // Files.
    virtual int saveToFile(const char* path, int withMaterials, int b) = 0;
    virtual int savePositions(const char* path, int force) = 0;
    virtual int saveGlobalPositions(const char* path) = 0;

    // The parts registry.
    virtual void addJoint(tnJoint* joint) = 0;
    virtual void addSegment(tnSegment* segment) = 0;
    virtual void addSite(tnSite* site) = 0;
    virtual int delJoint(tnJoint* joint) = 0;
    virtual int delSegment(tnSegment* segment) = 0;
    virtual int delSite(tnSite* site) = 0;

    // Placement and scaling.
    virtual void getLocation(gMatrix& m) = 0;
    virtual void reset() = 0;
    virtual void applyScale(float s[3], long world, int fast) = 0;

    virtual gList* getAttached() = 0;
    virtual tnSite* getAttachedTo() = 0;

    // Mass properties.
    virtual void getCOM(gVector& c) = 0;
    virtual void calcCOM(gVector* c, int withAttached) = 0;

    virtual gList* getConstraints() = 0;
    virtual char* getFileName() = 0;
    virtual void clearFileName() = 0;
    virtual tnJoint* findJoint(const char* name) = 0;
    virtual tnSegment* findSegment(const char* name) = 0;
    virtual tnSite* findSite(const char* name) = 0;
    virtual gList* getJoints() = 0;
    virtual tnHuman* getHuman() = 0;
    virtual float getHumanVersion() = 0;
    virtual int getNDOFs() = 0;
    virtual int getNEdges() = 0;
    virtual int getNFaces() = 0;
    virtual int getNJoints() = 0;
    virtual int getNNodes() = 0;
    virtual int getNSegments() = 0;
    virtual int getNSites() = 0;
    virtual tnSite* getRoot() = 0;
    virtual tnJoint* getRootJoint() = 0;
    virtual gList* getSegments() = 0;
    virtual gList* getSites() = 0;

    virtual void setCOM() = 0;

    virtual int setLocation(gMatrix m) = 0;
    virtual int setLocation(gMatrix* m) = 0;

    virtual void setModified(int m) = 0;
    virtual int getModified() = 0;
    virtual int getNoWrite() = 0;

    // Rooting.
    virtual int setRoot() = 0;
    virtual int setRoot(tnSite* site) = 0;
    virtual int setRootJoint() = 0;
    virtual int setRootJoint(tnSite* site) = 0;

    virtual sgFigure* getSG() = 0;

    // Postures and materials.
    virtual gList* getPostures() = 0;
    virtual std::list<tnPosture*>* getPostureList() = 0;
    virtual std::list<tnMaterial*>* getMaterialList() = 0;
    virtual int updateMaterials(int n) = 0;
    virtual int pose(tnPosture* posture) = 0;
    virtual int pose(const char* name) = 0;
    virtual int poseFromFile(const char* name, const char* file) = 0;

    // Position, orientation and scale.
    virtual void setPosition(gVector* p) = 0;
    virtual void getPosition(gVector* p) = 0;
    virtual void setOrientation(gVector* a) = 0;
    virtual void getOrientation(gVector* a) = 0;
    virtual int getScale(gVector* s) = 0;
    virtual int setScale(gVector* s) = 0;

    // Mass properties and force trees.
    virtual void inertia(int force) = 0;
    virtual tnFigPhys* getPhysical() = 0;
    virtual int isSegmentInForceTreeFID(tnSegment* segment) = 0;
    virtual int isSiteInForceTreeFID(tnSite* site) = 0;
    virtual int attachForceToSiteFID(tnSite* site, gVector& force) = 0;
    virtual int attachWeightToSiteFID(tnSite* site, float weight) = 0;
    virtual int getSegmentForceFID(tnSegment* segment, gVector& force, gVector& moment) = 0;
    virtual int getExternalSegmentForceFID(tnSegment* segment, gVector& force,
                                           gVector& moment) = 0;
    virtual int clearSegmentForcesFID(tnSegment* segment) = 0;
    virtual int getJointTorquesFID(tnJoint* joint, float* torques) = 0;
    virtual int defineRootForForceTreeFID(tnSite* site) = 0;
    virtual int addBranchToForceTreeFID(tnSegment* end) = 0;
    virtual void setRecalcInertiaParamFID() = 0;
    virtual void setNotRecalcInertiaParamFID() = 0;
    virtual int createForceTreeFID() = 0;
    virtual int computeForceTreeInDynamicModeFID() = 0;
    virtual int computeForceTreeInStaticModeFID() = 0;
    virtual int deleteForceTreeFID() = 0;

    // Marks and visibility.
    virtual int isCamera() = 0;
    virtual int getDontPickMe() = 0;
    virtual void setSmoothSkin(int mark) = 0;
    virtual int getSmoothSkin() = 0;
    virtual void setVisibility(visibilityState state) = 0;
    virtual visibilityState getVisibility() = 0;

    virtual int getCentroid(gVector* c, int world) = 0;
    virtual int getBoundingBox(gVector* min, gVector* max, int world) = 0;

    virtual float getVRPD() = 0;

    virtual void setGeometry(tnGeometry* geometry) = 0;
    virtual tnGeometry* getGeometry() = 0;

    static tnFigure* createInMemory(const char* name);
    static tnFigure* editSplit(tnJoint* joint);
    static tnFigure* readFromFile(const char* path, const char* name);
    // Deletes the figure with the constraints and the recording channel that refer to it; 1.
    static int destroy(tnFigure* figure);
    // The figure held by a list node; null for a null node.
    static tnFigure* resolve(gList* node);
};
