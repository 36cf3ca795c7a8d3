#pragma once
// tnFigureImp: the one implementation of tnFigure. It owns its segments, joints, root joint, joint
// groups, human, physics record and display node; sites belong to their segments.
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "tnFigure.h"
#include "tnNamedList.h"

class tnGroupJoints;
class tnJointImp;
class tnSegPhys;
class tnSiteImp;
class tnMaterialImp;
class tnType;

class tnFigureImp : public tnFigure {
public:
    // Called by the environment writer right after the figure's attachment line.
    typedef int (*WriteHook)(tnFigureImp* figure, FILE* file, int indent, long flag);

    // Bits of the flags word.
    enum figureFlag : unsigned {
        FF_BEING_READ = 0x10,
        FF_NO_WRITE = 0x20,
        FF_DONT_PICK = 0x100,
        FF_CAMERA = 0x400,
        FF_CLEAN_TREE = 0x8000,
    };

    explicit tnFigureImp(const char* name);
    ~tnFigureImp() override;

    static tnType* getClassType();

    // Final so that posing stamps the figure without a virtual call.
    using tnObject::setTimestamp;
    void setTimestamp() final { tnObject::setTimestamp(); }

    // Deletes the figure with its constraints and recording channel; 1 (a null figure does nothing).
    static int destroy(tnFigure* figure);
    // Takes the next part off the dotted path and returns the scene figure of that name; the path is
    // left after the separator, or null when the part ended it.
    static tnFigureImp* find(char** path);
    static tnFigureImp* find(gList* figures, const char* name);
    static tnFigureImp* resolve(gList* node);
    static tnFigure* editSplit(tnJoint* joint);
    static tnFigureImp* readFromFile(const char* path, const char* name);

    int setName(const char* name) override;
    int searchProperty(const char* name, tnValue* value) override;

    int saveToFile(const char* path, int withMaterials, int b) override;
    // WriteFigureFile's result; unless keep, the figure then refers to the written file.
    int saveToFileImp(const char* path, int withMaterials, int b, const char* refPath, int keep);
    int savePositions(const char* path, int force) override;
    int saveGlobalPositions(const char* path) override;
    // Every joint's displacement statement, then a "jointcouple" statement per valid group; 1.
    int writeJointDisplacements(FILE* f, int indent, long fullNames);
    int writeJointDisplacements(std::string& out, int indent, long fullNames);
    // "figure f->attachment = site;": 1, or 0 without force for a figure hung from the world's
    // "base" (nothing written). The two ints have no effect.
    int writeAttachmentLine(FILE* f, int, int, int force);
    int writeAttachmentLine(std::string& out, int, int, int force);
    // Packs the figure's files into the open archive: the number of files, -1 when one failed.
    int saveToArchive(int all, int ownFolder);
    // Adds one archive step's result r to count (reporting a failure); the new count.
    static int countArchivedFiles(int count, int r, const char* kind, const char* name);

    // Parser aids: the part entered under the name in the parse-time name map; an unknown name is
    // entered without a part and null returned.
    tnSegment* findSegmentParser(const char* name);
    tnJoint* findJointParser(const char* name);
    // Empties both name maps and the three parser counters.
    void cleanUpParser();
    // Parser counters: top-level figure blocks opened for the figure, figure blocks closed directly
    // inside one of its figure blocks, and file references through which it was read.
    void inPushFig() { ++m_numPushFig; }
    int numPushFig() const { return m_numPushFig; }
    void inPopFigFig() { ++m_numPopFigFig; }
    int numPopFigFig() const { return m_numPopFigFig; }
    void inFileRef() { ++m_numFileRef; }
    int numFileRef() const { return m_numFileRef; }
    // A renamed segment or joint moves to its new name in the parse-time name map.
    void partRenamed(tnSegment* segment, const char* oldName);
    void partRenamed(tnJoint* joint, const char* oldName);
    // A centre-of-mass site renamed is the figure's no longer and is made again on next need.
    void partRenamed(tnSite* site);

    void addJoint(tnJoint* joint) override;
    void addSegment(tnSegment* segment) override;
    void addSite(tnSite* site) override;
    int delJoint(tnJoint* joint) override;
    int delSegment(tnSegment* segment) override;
    int delSite(tnSite* site) override;
    // Whether the joint is on the figure's joint list, without walking it.
    bool listsJoint(const tnJoint* joint) const;
    // A joint of this figure that leaves its joint list alive (detached, or made in memory) is
    // kept apart (unlisted true) until it is listed again, moves to another figure or goes.
    void noteUnlisted(tnJointImp* joint, bool unlisted);
    // The figure's joints that are off its joint list, in no particular order.
    std::vector<tnJointImp*> unlistedJoints() const;
    // Every unlisted joint becomes the other figure's, still unlisted, under its own name made
    // unique there.
    void passUnlistedJoints(tnFigureImp* to);

    void getLocation(gMatrix& m) override;
    // The root site's global transform into m when given; a pointer to the root site's own cached
    // global transform, null while the figure has no root site.
    gMatrix* getLocation(gMatrix* m);
    void reset() override;
    void applyScale(float s[3], long world, int fast) override;

    gList* getAttached() override { return m_attached; }
    tnSite* getAttachedTo() override;

    void getCOM(gVector& c) override;
    void calcCOM(gVector* c, int withAttached) override;

    gList* getConstraints() override { return m_constraints; }
    char* getFileName() override { return m_fileName; }
    void clearFileName() override;
    tnJoint* findJoint(const char* name) override;
    tnSegment* findSegment(const char* name) override;
    tnSite* findSite(const char* name) override;
    gList* getJoints() override { return m_joints; }
    tnHuman* getHuman() override { return m_human; }
    float getHumanVersion() override { return m_humanVersion; }
    int getNDOFs() override;
    int getNEdges() override;
    int getNFaces() override;
    int getNJoints() override;
    int getNNodes() override;
    int getNSegments() override;
    int getNSites() override;
    tnSite* getRoot() override { return m_rootSite; }
    tnJoint* getRootJoint() override;
    gList* getSegments() override { return m_segments; }
    gList* getSites() override { return m_sites; }

    void setCOM() override;
    // setCOM, with a missing centre-of-mass site found or made on that segment instead of the
    // root's.
    void setCOMOn(tnSegment* segment);

    int setLocation(gMatrix m) override;
    int setLocation(gMatrix* m) override;

    void setModified(int m) override;
    int getModified() override;
    // A part changed what the figure file holds of it (structure, names, locations, joint
    // definitions, properties): the figure is marked modified, unless it is still being read.
    // Posing is not such a change: positions are written apart from the figure file.
    void partChanged();
    int getNoWrite() override { return hasFlag(FF_NO_WRITE); }

    int setRoot() override;
    int setRoot(tnSite* site) override;
    int setRootJoint() override;
    int setRootJoint(tnSite* site) override;

    sgFigure* getSG() override { return m_sg; }
    // Gives a figure that has none the node the display rebuild made for it.
    void setSG(sgFigure* node);

    gList* getPostures() override { return m_postures; }
    std::list<tnPosture*>* getPostureList() override;
    std::list<tnMaterial*>* getMaterialList() override;
    int updateMaterials(int n) override;
    int pose(tnPosture* posture) override;
    int pose(const char* name) override;
    int poseFromFile(const char* name, const char* file) override;

    void setPosition(gVector* p) override;
    void getPosition(gVector* p) override;
    void setOrientation(gVector* a) override;
    void getOrientation(gVector* a) override;
    int getScale(gVector* s) override;
    int setScale(gVector* s) override;

    void inertia(int force) override;
    tnFigPhys* getPhysical() override { return m_physics; }
    int isSegmentInForceTreeFID(tnSegment* segment) override;
    int isSiteInForceTreeFID(tnSite* site) override;
    int attachForceToSiteFID(tnSite* site, gVector& force) override;
    int attachWeightToSiteFID(tnSite* site, float weight) override;
    int getSegmentForceFID(tnSegment* segment, gVector& force, gVector& moment) override;
    int getExternalSegmentForceFID(tnSegment* segment, gVector& force, gVector& moment) override;
    int clearSegmentForcesFID(tnSegment* segment) override;
    int getJointTorquesFID(tnJoint* joint, float* torques) override;
    int defineRootForForceTreeFID(tnSite* site) override;
    int addBranchToForceTreeFID(tnSegment* end) override;
    void setRecalcInertiaParamFID() override;
    void setNotRecalcInertiaParamFID() override;
    int createForceTreeFID() override;
    int computeForceTreeInDynamicModeFID() override;
    int computeForceTreeInStaticModeFID() override;
    int deleteForceTreeFID() override;

    int isCamera() override { return hasFlag(FF_CAMERA); }
    int getDontPickMe() override { return hasFlag(FF_DONT_PICK); }
    void setSmoothSkin(int mark) override { m_smoothSkin = mark; }
    int getSmoothSkin() override { return m_smoothSkin; }
    void setVisibility(visibilityState state) override;
    visibilityState getVisibility() override { return m_visibility; }

    int getCentroid(gVector* c, int world) override;
    int getBoundingBox(gVector* min, gVector* max, int world) override;

    float getVRPD() override;

    void setGeometry(tnGeometry* geometry) override { m_geometry = geometry; }
    tnGeometry* getGeometry() override { return m_geometry; }

    // Applies the "visibility" properties a file gave the figure, its segments and their sites,
    // without marking the figure modified.
    void applyVisibility();

    // Tells the observers of the figure and of each of its segments, sites and joints that they go,
    // and takes their display nodes down (destruction, merging into another figure).
    void releaseDisplay();

    // Bit 0 of clean; setting stamps the figure, clearing spreads to the attached figures.
    void setCleanTree(int clean);
    int isCleanTree() const { return hasFlag(FF_CLEAN_TREE); }

    // The being-read flag: set while the parser or a creator still builds the figure.
    int isBeingRead() const { return hasFlag(FF_BEING_READ); }
    void setBeingRead(int on) { setFlag(FF_BEING_READ, on); }
    unsigned getFlags() const { return m_flags; }

    // Stores the root site without re-placing anything (the tree builder and the reader).
    void setRootSite(tnSite* site) { m_rootSite = site; }
    // A figure without a root site takes its most recently added site (none when it has none).
    void chooseRootSite();
    // The root site leaves the figure (it goes, or moves to another figure): nothing of the figure
    // reaches for it any more, and the figure takes the root the tree builder would give it.
    void dropRootSite();
    tnJointImp* getRootJointImp() { return m_rootJoint; }

    // The human model installs and removes the human; the figure owns it.
    void setHuman(tnHuman* human);
    // Makes a figure that an edit left with every part of a human into one, as reading its file
    // back would (a load offers its figures itself). One whose parts make no human stays plain and
    // one whose skin cannot be built stays a human without it, each with a warning. A human's
    // figure has its human follow the edit instead (tnHumanImp::followStructure).
    void becomeHumanWhenComplete();
    // Held across a part's rename by its setName. A human finds its parts by name, as reading the
    // written figure does: a human follows the new names, and a plain figure that the rename gave
    // every human part becomes one. Nothing while a MovingParts lives.
    class PartRename {
    public:
        PartRename(tnFigureImp* figure, bool renaming);
        ~PartRename();
        PartRename(const PartRename&) = delete;
        PartRename& operator=(const PartRename&) = delete;

    private:
        tnFigureImp* m_figure;  // the part's own figure, which outlives its rename
        bool m_wasComplete = false;
    };
    // Held while an edit renames the parts it moves: the edit has the figures follow once it is
    // done, on parts that are all in place.
    class MovingParts {
    public:
        MovingParts() { ++s_movingParts; }
        ~MovingParts() { --s_movingParts; }
        MovingParts(const MovingParts&) = delete;
        MovingParts& operator=(const MovingParts&) = delete;
    };
    WriteHook getWriteHook() const { return m_writeHook; }
    void setWriteHook(WriteHook hook) { m_writeHook = hook; }

    // A copy of the name of the file the figure came from (null clears it).
    void setFileName(const char* name);
    char* getArchive() const { return m_archive; }
    void setArchive(const char* archive);
    char* getMesh() const { return m_mesh; }
    void setMesh(const char* mesh);
    char* getFilePath() const { return m_filePath; }
    // A copy of the path the figure's file was found at (null clears it).
    void setFilePath(const char* path);
    // The arguments of the file reference that read the figure, as text; null when none.
    const char* getArgumentText() const { return m_argumentText.empty() ? nullptr : m_argumentText.c_str(); }
    void setArgumentText(const char* text) { m_argumentText = text ? text : ""; }
    // A value that is not finite is refused with an error (as by setMass, setBBox).
    void setHumanVersion(float version);

    // 1 when the site lies on a figure that hangs from this one, directly or through others.
    int hangsBelow(tnSite* site);
    // The default materials that segments without materials of their own share (updateMaterials).
    const std::vector<tnMaterialImp*>& getMaterialPool() const { return m_materialPool; }
    // The list getMaterialList last made, or null.
    const std::list<tnMaterial*>* listedMaterials() const { return m_materialList; }
    // A material that goes leaves the pool (its place is filled again at the next need) and the
    // material list.
    void dropMaterial(tnMaterial* material);
    // dropMaterial for each of them, in one pass over the pool and the list.
    void dropMaterials(const std::set<tnMaterialImp*>& doomed);
    float getMass() const { return m_mass; }
    void setMass(float mass);
    // Brings each surfaced segment's mass properties up to date (all of them again when forced)
    // and sums the segments' masses.
    float segmentMasses(int force);
    // The mass-weighted centre of the figure's own segments in world coordinates, weighted by the
    // stored figure mass (the origin while that is 0).
    void computeCOM(float c[3]);
    // 1 when the figure or one of its joints changed since the centre of mass was computed.
    int isCOMOutOfDate();
    tnSite* getCOMSite() const { return m_comSite; }
    int getCOMStamp() const { return m_comStamp; }
    void setCOMStamp(int stamp) { m_comStamp = stamp; }

    // The global bounding box kept by collision detection; stamp -1 until first computed.
    int getBBoxStamp() const { return m_bboxStamp; }
    void getBBox(float min[3], float max[3]) const;
    // A null box or one that is not finite is refused with an error.
    void setBBox(int stamp, const float min[3], const float max[3]);

    // The list heads that joint groups, constraints and postures join and leave.
    gList* getGroups() { return m_groups; }
    gList** groupsRef() { return &m_groups; }
    tnNamedList& constraintList() { return m_constraints; }
    const tnNamedList& segmentList() const { return m_segments; }
    gList** posturesRef() { return &m_postures; }
    gList** attachedRef() { return &m_attached; }
    // The root joint leaves the site the figure hangs from, and the figure its owner's list.
    void leaveHangingSite();

    int getPostureTransition() const { return m_postureTransition; }
    void setPostureTransition(int on) { m_postureTransition = on; }

private:
    void placeCOMSite();
    static void initClass();

    int hasFlag(unsigned flag) const { return (m_flags & flag) ? 1 : 0; }
    void setFlag(unsigned flag, int on) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
    void makeRootJoint();
    void renameParts();
    void deleteStartingConstraints();
    void rehangAttached();
    void deleteParts();
    void freeRecord();
    void applySiteVisibility(tnSite* site);
    void reversePath(gList* path);
    void deleteDepartedConstraints();
    gVector combinedCOM(float* total);
    // True, after reporting, for a null part (unless nullText is null) and a part of another
    // figure; otherText names the part and the figure.
    bool refuseSegment(tnSegment* segment, const char* nullText, const char* otherText);
    bool refuseSite(tnSite* site, const char* nullText, const char* otherText);
    int segmentForce(tnSegment* segment, const char* nullText, const char* otherText,
                     int (tnSegPhys::*query)(double*, double*), gVector& force, gVector& moment);

    gList* m_postures = nullptr;  // data: tnPosture*
    tnNamedList m_segments;  // data: tnSegment*, owned
    // Parse-time name maps; they own their keys and follow removals and renames of their parts.
    std::map<std::string, tnSegment*> m_segmentNames;
    std::map<std::string, tnJoint*> m_jointNames;
    int m_numPopFigFig = 0;
    int m_numPushFig = 0;
    int m_numFileRef = 0;
    tnNamedList m_sites;             // data: tnSite*, owned by their segments
    tnNamedList m_joints;            // data: tnJoint*, owned; the root joint is not on it
    // Owned too: a joint that goes leaves it (~tnJointImp), the rest go with the figure.
    std::unordered_set<tnJointImp*> m_unlistedJoints;
    tnNamedList m_constraints;       // data: tnConstraint* whose end effector lies here
    char* m_fileName = nullptr;
    char* m_archive = nullptr;
    tnSite* m_rootSite = nullptr;  // a root site that goes clears it (tnSiteImp::leaveLists)
    tnJointImp* m_rootJoint = nullptr;
    // A material that goes is taken out by tnMaterialImp::releaseHolders (dropMaterial).
    std::vector<tnMaterialImp*> m_materialPool;
    int m_bboxStamp = -1;
    float m_bboxMin[3] = {0, 0, 0};
    float m_bboxMax[3] = {0, 0, 0};
    unsigned m_flags = FF_BEING_READ;
    // A centre-of-mass site that goes is forgotten here (delSite) and made again on need.
    tnSite* m_comSite = nullptr;
    char* m_filePath = nullptr;
    std::string m_argumentText;
    tnHuman* m_human = nullptr;
    float m_mass = 0.0f;
    gList* m_groups = nullptr;  // data: tnGroupJoints*, owned
    int m_comStamp = 0;
    // data: tnFigureImp*; a figure that goes leaves it (leaveHangingSite).
    gList* m_attached = nullptr;
    WriteHook m_writeHook = nullptr;
    float m_scale[3] = {1, 1, 1};
    int m_smoothSkin = 0;
    sgFigure* m_sg = nullptr;
    tnFigPhys* m_physics = nullptr;
    tnGeometry* m_geometry = nullptr;
    char* m_mesh = nullptr;
    float m_humanVersion = -1.0f;
    std::list<tnPosture*>* m_postureList = nullptr;
    std::list<tnMaterial*>* m_materialList = nullptr;  // a material that goes leaves it (dropMaterial)
    visibilityState m_visibility = VIS_SHOWN;
    int m_postureTransition = 0;

    static tnType* s_classType;
    static int s_movingParts;

public:
    // Condition subjects stamped when figures are made (number, create) and deleted (number,
    // delete); defined with the other subjects in one place so their order is fixed.
    static tnObject s_figureNumObject;
    static tnObject s_figureCreateObject;
    static tnObject s_figureDeleteObject;
};
