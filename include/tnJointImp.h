#pragma once
// tnJointImp: the joint. Its displacement is the transform of the second site's frame relative to
// the first's (row vectors: second global = displacement x first global), the product of its DOF
// transforms in chain order, computed lazily behind the node's valid flag. A figure's root joint
// has no DOF records: its six values live in the displacement itself.
#include <string>
#include <vector>

#include "gMatrix.h"
#include "tnJoint.h"

class tnBone;
class tnDOF;
class tnFigureImp;
class tnGroupJoints;
class tnSegmentImp;
class tnSiteImp;
class tnSite;
class tnType;

class tnJointImp : public tnJoint {
public:
    // Joint flags.
    static constexpr unsigned JF_ROOT = 0x1;      // a figure's root joint
    static constexpr unsigned JF_FROZEN = 0x2;    // the solver leaves the joint alone
    static constexpr unsigned JF_WORKMARK = 0x4;  // the constraint-set builder's working mark
    static constexpr unsigned JF_EXCLUDED = 0x8;  // left out of solving

    // The name is made unique among the figure's joints unless the parser reads the figure with its
    // optimised lookup. The joint is connected to nothing and listed nowhere.
    tnJointImp(const char* name, tnFigureImp* figure);
    // Deletes the recording channels, the display node, the physics record and the DOF chain; the
    // joint must have been detached and unlisted first (tnJoint::destroy).
    ~tnJointImp() override;

    static tnType* getClassType();

    // Unique among the figure's joints; the full name follows the figure; the recording channel and
    // the display node follow the full name. A null name only refreshes the full name.
    int setName(const char* name) override;
    void setTimestamp(long timestamp) override;
    void setTimestamp() final;
    int searchProperty(const char* name, tnValue* value) override;

    int assignConnectivity(tnSite* first, tnSite* second) override;
    int getAngles(float* values, int order) override;
    int getDOFAxis(int n, gVector& axis) override;
    DOFType getDOFType(int n) override;
    int clearDOFs() override;
    int appendDOF(DOFType type, gVector& axis) override;
    tnFigure* getFigure() override;
    tnSite* getFromSite() override;
    int getFrozen() override;
    int getLowerLimits(float* values, int order) override;
    int getNDOFs() override;
    int getUpperLimits(float* values, int order) override;
    int isReverse() override;
    tnSite* getOtherSite(tnSite* site) override;
    tnSite* getRootSite() final { return m_rootSite; }
    int setAngles(const float* values, int order) final;
    int clampToLimits() override;
    // Brings each value (one per DOF, chain order) whose DOF has limits in force into them, as a
    // read displacement is brought; true when one changed. DOFs without limits keep theirs.
    bool clampIntoLimitsInForce(float* values);
    // The joint's own values brought into its limits in force the same way (not a group member's,
    // which may stand outside them); 1 when something moved, else 0.
    int keepWithinLimitsInForce();
    int setFrozen(int frozen) override;
    int setLowerLimits(const float* values) override;
    int setUpperLimits(const float* values) override;
    tnSite* getToSite() override;
    tnSite* site(int n) final { return n == 1 ? m_first : m_second; }
    int getDisplacement(gMatrix* displacement, gMatrix* inverse) override;
    int setDisplacement(const gMatrix* displacement, const gMatrix* inverse) override;
    sgJoint* getSG() override;
    // Gives a joint that has none the node the display rebuild made for it.
    void setSG(sgJoint* node);
    int setTolerance(const float* values) override;
    int getTolerance(float* values) override;
    int setRest(const float* values) override;
    int getRest(float* values) override;
    int setStiffness(const float* values) override;
    int getStiffness(float* values) override;
    int setDamp(const float* values) override;
    int getDamp(float* values) override;
    tnJointPhys* getPhysical() override;

    // Construction and lookup.
    // A joint of the figure listed in the figure and the scene, connected to nothing.
    static tnJointImp* create(const char* name, tnFigureImp* figure);
    static tnJoint* find(tnFigure* figure, char** path);
    static tnJoint* find(gList* list, const char* name);
    static tnJoint* resolve(gList* node);
    static tnFigure* editRemove(tnJoint* joint);
    static tnJoint* createBetweenSites(tnSite* a, tnSite* b);
    static int destroy(tnJoint* joint);

    // The displacement as it stands, current or not (GetJointDisplacement brings it up to date).
    const gMatrix& getCachedDisplacement() const { return m_displacement; }
    // The site away from the root site, and whether the root site is the first site: the tree
    // carries the displacement (not its inverse) from first to second.
    tnSite* getFarSite() const { return m_rootSite == m_first ? m_second : m_first; }
    bool rootIsFirst() const { return m_rootSite == m_first; }
    // The first DOF record of the chain, null when none.
    tnDOF* getDOFs() { return m_dofs; }
    // Stamps the skin meshes of the joint's bones when the figure's human has a rig skin.
    void setMeshTimestamps();
    void addBone(tnBone* bone) { m_bones.push_back(bone); }
    void clearBones() { m_bones.clear(); }

    // The record as the figure, the tree builder, the readers and the solver use it.
    unsigned getJointFlags() const { return m_jointFlags; }
    int isRootJoint() const { return (m_jointFlags & JF_ROOT) ? 1 : 0; }
    // A root joint has six values held in its displacement and no DOF records; the flag is meant
    // for a joint without DOF records.
    void setRootJointFlag(int on);
    int getWorkMark() const { return (m_jointFlags & JF_WORKMARK) ? 1 : 0; }
    void setWorkMark(int on);
    int getExcluded() const { return (m_jointFlags & JF_EXCLUDED) ? 1 : 0; }
    // Drops the scene's constraint sets when the flag changes, as freezing does.
    void setExcluded(int on);
    // Sets the first site (n = 1) or the second site (any other n) without touching any list.
    void setSite(int n, tnSite* site);
    void setRootSite(tnSite* site) { m_rootSite = site; }
    int getDepth() const { return m_depth; }
    void setDepth(int depth) { m_depth = depth; }
    // Moves the joint to another figure (a merge or a split); nothing else changes but which
    // figure keeps it while it is off a joint list.
    void setFigure(tnFigureImp* figure);
    int getSpecialKind() const { return m_special; }
    void setSpecialKind(int kind) { m_special = kind; }
    // The caches GetJointAxes fills: three floats per DOF, one kind letter per DOF, one weight per
    // DOF (null while every weight is 1).
    float* getAxisCache() const { return m_axisCache; }
    char* getKindCache() const { return m_kindCache; }
    float* getWeightCache() const { return m_weightCache; }
    void setAxisCaches(float* axes, char* kinds);
    void setWeightCache(float* weights);
    // Frees the axis and kind caches (the tree builder orients the joint, the figure is re-rooted).
    void freeAxisCaches();
    tnGroupJoints* getGroup() const { return m_group; }
    int getMemberIndex() const { return m_memberIndex; }
    void setGroup(tnGroupJoints* group, int memberIndex);
    // The joint-limit-spring constraints made for the joint; the nodes are owned, the constraints
    // not. A spring takes itself off when it is deleted or starts elsewhere; the joint's going
    // deletes its springs (the solver watches the joint).
    gList** getLimitSprings() { return &m_limitSprings; }
    // The "pstrength" and "nstrength" values: dupval copies, which the joint takes over and frees.
    tnValue* getPositiveStrength() const { return m_pstrength; }
    tnValue* getNegativeStrength() const { return m_nstrength; }
    void setPositiveStrength(tnValue* value);
    void setNegativeStrength(tnValue* value);

protected:
    // The figure's file does not hold the changed list: the figure is written whole.
    void propertiesChanged() override { definitionChanged(); }

private:
    // setName's work; follow: a figure's human re-derives its parts (not while the joint is made).
    int rename(const char* name, bool follow);
    static void initClass();

    // Walks the DOFs in tree order (order non-zero) or chain order, calling visit(dof, index).
    template <class Visit>
    void forEachDOF(int order, Visit visit);
    void freeChain();
    // Lists the joint on both sites, searching their lists first when it may be on them already.
    void listAt(tnSiteImp* first, tnSiteImp* second, bool searched);
    tnSegmentImp* segmentBeyond() const;
    void announceChange(bool invalidateGroup);
    bool announceRepeatedChange();
    // The DOF chain, limits, rest values, tolerances or stiffness changed: the figure file no
    // longer holds the joint (values changed by posing are not such a change).
    void definitionChanged();
    // setAngles for every joint but the common one it handles itself.
    int setAnglesInTurn(const float* values, int order);

    tnFigureImp* m_figure;  // listed there or kept apart (noteUnlisted): the joint goes with it
    tnSite* m_first;
    tnSite* m_second;
    tnSite* m_rootSite;
    unsigned m_jointFlags;
    // What a repeated change of the common joint reads, kept beside the sites and flags so that
    // the change touches few cache lines.
    tnDOF* m_dofs;
    tnGroupJoints* m_group;
    std::vector<tnBone*> m_bones;
    tnValue* m_pstrength;
    tnValue* m_nstrength;
    int m_ndofs;
    float* m_axisCache;
    char* m_kindCache;
    int m_special;
    tnJointPhys* m_phys;
    int m_depth;
    float* m_weightCache;
    int m_memberIndex;
    gList* m_limitSprings;
    sgJoint* m_sg;
    gMatrix m_displacement;

    static tnType* s_classType;

    friend int updatejoint(tnJointImp* joint);
    friend int SetJointDisplacement(tnJointImp* joint, const gMatrix* displacement,
                                    const gMatrix* inverse, int force);
};

// The displacement, brought up to date when the valid flag is clear, and its rigid inverse; either
// pointer may be null. 1.
int GetJointDisplacement(tnJointImp* joint, gMatrix* displacement, gMatrix* inverse);
// Stores a displacement (or the rigid inverse of inverse when displacement is null; with both null
// it only marks the joint valid). A joint with DOF records is refused unless force is non-zero.
int SetJointDisplacement(tnJointImp* joint, const gMatrix* displacement, const gMatrix* inverse,
                         int force);
// Recomputes the displacement from the DOFs: 1 when the general product was formed, 0 without DOF
// records or for a closed-form chain.
int updatejoint(tnJointImp* joint);
// The closed-form class of the chain: 2 "xyz", 3 "zy", 7 "zxy", 4 "yzx", 5 "xy", 6 "zxzx" (all
// rotations, letters in chain order); 0 for any other chain.
int specialcasejoint(tnJointImp* joint);

// Connection.
int AssignJointConnectivity(tnJointImp* joint, tnSite* first, tnSite* second);
// Takes the joint off the site's joint list (reporting when it was not there) and off the joint
// list of the site's figure; 0 for a null site, else 1.
int unrefjoint(tnSite* site, tnJointImp* joint);

// Visitors of the environment walk (tnTree.h) that tell the observers of a figure's parts that they
// are gone and take their display down; each returns 1.
int invalidatesegmentvisitor(tnSegmentImp* segment, void** data);
int invalidatesitevisitor(tnSite* site, void** data);
int invalidatejointvisitor(tnJointImp* joint, void** data);

// Path parts: copies src into dst up to the end or the first '.', ' ' or ','; the position after
// that separator, or null when the end of the text stopped the copy. dst must hold the part.
char* nextpathpart(char* src, char* dst);
// The same into a string, for parts of any length: part receives the next part of *path, and *path
// moves past the separator or becomes null at the end of the text. A null *path gives "".
void nextpathpart(char** path, std::string& part);
// "figure.segment", the segment's name without a figure, "(nil)" for null; 1.
int segmentitemname(char* dst, tnSegmentImp* segment);
