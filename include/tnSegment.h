#pragma once
// tnSegment: the interface of one rigid body of a figure (or of the world segment), with its sites,
// joints, display flags, mass properties and geometry. tnSegmentImp is its only implementation.
#include "gMatrix.h"
#include "gVector.h"
#include "tnNode.h"

class gList;
class sgSegment;
class tnDisplayFlags;
class tnFigure;
class tnGeometry;
class tnMaterial;
class tnSegPhys;
class tnSite;
class tnValue;

class tnSegment : public tnNode {
public:
    // 0 to 8 are tnDisplayFlags::e_displayType (0 visible, 4 display mode); 9 to 12 are one-byte
    // flags of the segment's own, 10 "surface has curves" and 11 "surface has patches" (the names
    // are ours).
    enum segDisplayType : int {
        SEG_VISIBLE = 0,
        SEG_DISPLAY_1 = 1,
        SEG_DISPLAY_2 = 2,
        SEG_DISPLAY_3 = 3,
        SEG_DISPLAY_MODE = 4,
        SEG_DISPLAY_5 = 5,
        SEG_DISPLAY_6 = 6,
        SEG_DISPLAY_7 = 7,
        SEG_DISPLAY_8 = 8,
        SEG_OWN_9 = 9,
        SEG_HAS_CURVES = 10,
        SEG_HAS_PATCHES = 11,
        SEG_OWN_12 = 12
    };

    // How editSplit cuts a surface: into its connected sets of faces, or (any other value) into
    // its parts (names are ours).
    enum segSplitType : int {
        SPLIT_CONNECTED = 0,
        SPLIT_PARTS = 1
    };

    tnSegment() = default;
    ~tnSegment() override = default;
    // Copies only set up a fresh node part: objects are never copied member-wise.
    tnSegment(const tnSegment&) : tnNode() {}
    tnSegment& operator=(const tnSegment&) { return *this; }

    int setName(const char* name) override = 0;
    int searchProperty(const char* name, tnValue* value) override = 0;

    virtual tnFigure* getFigure() = 0;
    virtual int getModified() = 0;
    virtual void setModified(int modified) = 0;
    virtual void getGlobal(gMatrix& m) = 0;
    virtual void getGlobal(gMatrix* m) = 0;
    virtual int getNJoints() = 0;
    virtual gList* getJoints() = 0;
    virtual int getNSites() = 0;
    virtual gList* getSites() = 0;
    virtual void setGlobal(gMatrix* m) = 0;
    virtual void setCoordGlobal(gVector point, gMatrix* target) = 0;
    virtual int loadMaterials() = 0;
    virtual void applyScale(gVector& v, int fast) = 0;
    virtual void scaleGeometry(gVector& v) = 0;
    virtual void scaleFast(gVector& v) = 0;
    virtual void getAbsoluteScale(gVector& v) = 0;
    virtual void setDisplay(segDisplayType type, int value, int down) = 0;
    virtual int getDisplay(segDisplayType type) = 0;
    virtual const tnDisplayFlags& getDisplayFlags() const = 0;
    virtual tnSegPhys* getPhysical() = 0;
    virtual tnSegPhys* newSegPhys() = 0;
    virtual int updateMassDensityVolume() = 0;
    virtual int updatePhysical(int force) = 0;
    virtual float getMass() = 0;
    virtual float getDensity() = 0;
    virtual float getVolume() = 0;
    virtual void getCenterOfMass(gVector& c) = 0;
    virtual void getInertiaMatrix(float m[3][3]) = 0;
    virtual int getHascom() = 0;
    virtual int getMassFlag() = 0;
    virtual int getDensityFlag() = 0;
    virtual void setMass(float mass) = 0;
    virtual void setDensity(float density) = 0;
    virtual int setMaterials(tnMaterial** materials, int count) = 0;
    virtual int setMaterial(tnMaterial* material) = 0;
    virtual int setFaceMaterial(int face, tnMaterial* material) = 0;
    virtual int replaceMaterial(tnMaterial* old, tnMaterial* repl) = 0;
    virtual tnSite* getRootSite() = 0;
    virtual void addSite(tnSite* site) = 0;
    virtual int delSite(tnSite* site) = 0;
    virtual tnGeometry* getGeometry() = 0;
    virtual sgSegment* getSG() = 0;
    virtual void genTexCoordsFace(tnSite* site, int face, tnSegment* segment, int flags) = 0;
    virtual void transformGeometry(gMatrix m) = 0;
    virtual int getClosestNode(gVector& p) = 0;
    virtual int getClosestNode(gVector* p) = 0;
    virtual int getNodeGlobal(int node, gMatrix* m) = 0;
    virtual int saveGeometryToFile(const char* path, int global) = 0;
    virtual int setGeometry(tnGeometry* geometry) = 0;
    virtual int getMinDistance(tnSegment* other, float* dist, float v[3], float eps) = 0;
    virtual void setNodeLocation(int node, gVector& v) = 0;
    virtual int getBoundingBox(gVector* min, gVector* max, int global, int grow, gMatrix* m) = 0;
    virtual int getCentroid(gVector* c, int global) = 0;
    virtual void setPsurfScaleSaved() = 0;

    // A new segment of that name in the figure; error and null for a null figure.
    static tnSegment* createInMemory(tnFigure* figure, const char* name);
    // The segment named by a dotted path ("world", "fig.seg", "fig.seg.site"); the path is left
    // after the consumed components, or null when they ended the text.
    static tnSegment* find(tnFigure* figure, char** path);
    // The first segment of the list with that name, or null.
    static tnSegment* find(gList* list, const char* name);
    // The segment held by a list node; null for a null node.
    static tnSegment* resolve(gList* node);

    // Structural edits (tnSegmentImp): take the segment out of its figure; fuse b into a (1, or 0
    // when either has no surface); cut the surface into pieces hung from the segment's root site,
    // their files written into dir (1 when cut).
    static void editRemove(tnSegment* segment);
    static int editMerge(tnSegment* a, tnSegment* b);
    static int editSplit(tnSegment* segment, const char* dir, segSplitType type);

    // 1 while the display shows the segment highlighted; collision detection sets and clears it,
    // and the display and the collision queue may read it before any test ran.
    unsigned char highlight = 0;
};
