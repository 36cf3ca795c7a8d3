#pragma once
// tnJoint: the exported interface of a joint, which connects two sites and carries the motion
// between them as a chain of degrees of freedom. tnJointImp is its only implementation.
#include "tnNode.h"

class gList;
class gMatrix;
class gVector;
class sgJoint;
class tnFigure;
class tnJointPhys;
class tnSite;
class tnValue;

class tnJoint : public tnNode {
public:
    // The kind of one DOF; 0 stands for a DOF that does not exist.
    enum DOFType : int {
        rotational = 1,
        translational = 2,
    };

    tnJoint() = default;
    ~tnJoint() override = default;

    int setName(const char* name) override = 0;
    int searchProperty(const char* name, tnValue* value) override = 0;

    virtual int assignConnectivity(tnSite* first, tnSite* second) = 0;
    virtual int getAngles(float* values, int order) = 0;
    virtual int getDOFAxis(int n, gVector& axis) = 0;
    virtual DOFType getDOFType(int n) = 0;
    virtual int clearDOFs() = 0;
    virtual int appendDOF(DOFType type, gVector& axis) = 0;
    virtual tnFigure* getFigure() = 0;
    virtual tnSite* getFromSite() = 0;
    virtual int getFrozen() = 0;
    virtual int getLowerLimits(float* values, int order) = 0;
    virtual int getNDOFs() = 0;
    virtual int getUpperLimits(float* values, int order) = 0;
    virtual int isReverse() = 0;
    virtual tnSite* getOtherSite(tnSite* site) = 0;
    virtual tnSite* getRootSite() = 0;
    virtual int setAngles(const float* values, int order) = 0;
    virtual int clampToLimits() = 0;
    virtual int setFrozen(int frozen) = 0;
    virtual int setLowerLimits(const float* values) = 0;
    virtual int setUpperLimits(const float* values) = 0;
    virtual tnSite* getToSite() = 0;
    virtual tnSite* site(int n) = 0;
    virtual int getDisplacement(gMatrix* displacement, gMatrix* inverse) = 0;
    virtual int setDisplacement(const gMatrix* displacement, const gMatrix* inverse) = 0;
    virtual sgJoint* getSG() = 0;
    virtual int setTolerance(const float* values) = 0;
    virtual int getTolerance(float* values) = 0;
    virtual int setRest(const float* values) = 0;
    virtual int getRest(float* values) = 0;
    virtual int setStiffness(const float* values) = 0;
    virtual int getStiffness(float* values) = 0;
    virtual int setDamp(const float* values) = 0;
    virtual int getDamp(float* values) = 0;
    virtual tnJointPhys* getPhysical() = 0;

    // The next part of the dotted path names a joint of the figure (taken from the path when null).
    static tnJoint* find(tnFigure* figure, char** path);
    // The joint held by a list node; null for a null node.
    static tnJoint* resolve(gList* node);
    // Splits the figure at the joint; the new figure.
    static tnFigure* editRemove(tnJoint* joint);
    // Joins site b rigidly to site a; the joint that now connects them, or null.
    static tnJoint* createBetweenSites(tnSite* a, tnSite* b);
    // Detaches, unlists and deletes the joint; 1.
    static int destroy(tnJoint* joint);
    // A joint of the figure, listed nowhere and connected to nothing; null without a figure.
    static tnJoint* createInMemory(tnFigure* figure, const char* name);
};
