#pragma once
// tnSegmentImp: the segment record behind tnSegment. A segment owns its sites, its surface or other
// geometry, its physics record and its display node; its global transform is cached and brought up
// to date on demand from the environment tree.
#include <memory>
#include <string>
#include <vector>

#include "NamedType.h"
#include "tnDisplayFlags.h"
#include "tnNamedList.h"
#include "tnSegment.h"

class tnBone;
class tnConstraint;
class tnFigureImp;
class tnLightSource;
class tnPath;
class tnPsurf;
class tnSite;
class tnType;

class tnSegmentImp : public tnSegment {
public:
    // Display-mode words of display type 4, ended by a null name.
    static const NamedType display_mode[];

    // Condition subjects: stamped when a segment is made or ended (the host observes them).
    static tnObject s_segmentNumObject;
    static tnObject s_segmentCreateObject;
    static tnObject s_segmentDeleteObject;

    // figure is null only for the world segment.
    tnSegmentImp(const char* name, tnFigureImp* figure);
    ~tnSegmentImp() override;
    tnSegmentImp(const tnSegmentImp&) = delete;
    tnSegmentImp& operator=(const tnSegmentImp&) = delete;

    static tnType* getClassType();
    static tnSegment* createInMemory(tnFigure* figure, const char* name);
    static tnSegment* find(tnFigure* figure, char** path);
    static tnSegment* find(gList* list, const char* name);
    static tnSegment* resolve(gList* node);

    int setName(const char* name) override;
    void setTimestamp(long timestamp) override;
    void setTimestamp() final
    {
        tnObject::setTimestamp();
        setMeshTimestamps();
    }
    int searchProperty(const char* name, tnValue* value) override;

    tnFigure* getFigure() override;
    int getModified() override;
    void setModified(int modified) override;
    void getGlobal(gMatrix& m) override;
    void getGlobal(gMatrix* m) override;
    int getNJoints() override;
    gList* getJoints() override;
    int getNSites() override;
    gList* getSites() override;
    void setGlobal(gMatrix* m) override;
    void setCoordGlobal(gVector point, gMatrix* target) override;
    int loadMaterials() override;
    void applyScale(gVector& v, int fast) override;
    void scaleGeometry(gVector& v) override;
    void scaleFast(gVector& v) override;
    void getAbsoluteScale(gVector& v) override;
    void setDisplay(segDisplayType type, int value, int down) override;
    int getDisplay(segDisplayType type) override;
    const tnDisplayFlags& getDisplayFlags() const override;
    tnSegPhys* getPhysical() override;
    tnSegPhys* newSegPhys() override;
    int updateMassDensityVolume() override;
    int updatePhysical(int force) override;
    float getMass() override;
    float getDensity() override;
    float getVolume() override;
    void getCenterOfMass(gVector& c) override;
    void getInertiaMatrix(float m[3][3]) override;
    int getHascom() override;
    int getMassFlag() override;
    int getDensityFlag() override;
    void setMass(float mass) override;
    void setDensity(float density) override;
    int setMaterials(tnMaterial** materials, int count) override;
    int setMaterial(tnMaterial* material) override;
    int setFaceMaterial(int face, tnMaterial* material) override;
    int replaceMaterial(tnMaterial* old, tnMaterial* repl) override;
    // The material goes: each entry of it falls back to the figure's default material for that
    // index, as a segment without materials of its own takes. The number of entries replaced.
    int dropMaterial(tnMaterial* material);
    // Notes the segment among the holders of every material its arrays (its own and its surface's)
    // hold; whatever changes an array calls it.
    void noteMaterialHolders();
    tnSite* getRootSite() final { return m_rootSite; }
    void addSite(tnSite* site) override;
    int delSite(tnSite* site) override;
    tnGeometry* getGeometry() override;
    sgSegment* getSG() override;
    // Gives a segment that has none the node the display rebuild made for it.
    void setSG(sgSegment* node);
    void genTexCoordsFace(tnSite* site, int face, tnSegment* segment, int flags) override;
    void transformGeometry(gMatrix m) override;
    int getClosestNode(gVector& p) override;
    int getClosestNode(gVector* p) override;
    int getNodeGlobal(int node, gMatrix* m) override;
    int saveGeometryToFile(const char* path, int global) override;
    int setGeometry(tnGeometry* geometry) override;
    int getMinDistance(tnSegment* other, float* dist, float v[3], float eps) override;
    void setNodeLocation(int node, gVector& v) override;
    int getBoundingBox(gVector* min, gVector* max, int global, int grow, gMatrix* m) override;
    int getCentroid(gVector* c, int global) override;
    void setPsurfScaleSaved() override;

    // Reads the surface file (".pss" added when missing) and makes it the segment's surface,
    // releasing the one it replaces: 1, or 0 with the segment unchanged.
    int setPsurf(const char* file, float* scale);
    // Gives the segment a surface already read, releasing the one it replaces.
    void takePsurf(tnPsurf* surface);
    // A copy of the name (null clears it); the stored copy.
    const char* setFileName(const char* name);
    void transformPsurf(gMatrix m);
    // Rescales the surface's nodes and recomputes the mass properties.
    void scalePsurf(gVector& v);
    // Stamps the segment and its figure after its nodes moved.
    void nodesMoved();
    int isPsurfScaleSaved();
    // Writes the surface as psurf text, in world coordinates when global is non-zero: 1 when
    // written.
    int savePsurfToFile(const char* path, int global);
    int saveToArchive(int flag, char* dir);

    static void editRemove(tnSegment* segment);
    static int editMerge(tnSegment* a, tnSegment* b);
    static int editSplit(tnSegment* segment, const char* dir, segSplitType type);

    // Stamps the skin meshes of the segment's bones when its figure's human has a rig skin; a
    // segment without bones (most of them) stops at the test.
    void setMeshTimestamps()
    {
        if (!m_bones.empty())
            stampBoneMeshes();
    }
    void addBone(tnBone* bone);
    void clearBones();
    const std::vector<tnBone*>& getBones() const { return m_bones; }
    // Ends or releases every constraint aimed at the segment, its sites, nodes or faces; the count.
    int removeConnectedConstraints();

    // Plain fields for the tree builder, the transform updates, the readers and writers.
    tnPsurf* getPsurf() const { return m_psurf; }
    const char* getFileName() const { return m_fileName.get(); }
    tnMaterial** getMaterials() const { return m_materials; }
    short getNMaterials() const { return m_nmaterials; }
    tnFigureImp* getFigureImp() const { return m_figure; }
    // Only moves the field: the figures' lists and the names are the caller's to keep.
    void setFigureImp(tnFigureImp* figure) { m_figure = figure; }
    // 1 ordinary, 3 path segment.
    int getKind() const { return m_kind; }
    void setKind(int kind) { m_kind = kind; }
    tnPath* getPath() const { return m_path; }
    // The segment owns the path while its kind is 3.
    void setPath(tnPath* path) { m_path = path; }
    tnLightSource* getLight() const { return m_light; }
    void setLight(tnLightSource* light) { m_light = light; }
    void setRootSite(tnSite* site) { m_rootSite = site; }
    // The cached global transform as it stands, whether valid or not.
    const gMatrix& getCachedGlobal() const { return m_global; }
    void setCachedGlobal(const gMatrix& m) { m_global = m; }
    // Set when a transform below was computed from this segment without storing its own.
    int getDerivedUse() const { return m_derivedUse; }
    void setDerivedUse(int on) { m_derivedUse = on ? 1 : 0; }
    // Values the segment block reads and the writer prints back; nothing else uses the inertia or
    // the sphere value, the figure reads its vrpd.
    const gVector& getInertiaVector() const { return m_inertiaVector; }
    void setInertiaVector(const gVector& inertia);
    float getSphere() const { return m_sphere; }
    void setSphere(float sphere);
    float getVRPD() const { return m_vrpd; }
    void setVRPD(float vrpd);
    // A value the segment's block writes changed, so a figure file written before no longer holds
    // the figure: the figure is marked modified (not while it is being read).
    void blockValueChanged();
    // The human model's mark of the segments above the waist; the figure model only keeps it.
    int getUpperBody() const { return m_upperBody; }
    void setUpperBody(int on) { m_upperBody = on ? 1 : 0; }

protected:
    void propertiesChanged() override { blockValueChanged(); }

private:
    static void initClass();
    void nameUnchecked(const char* name);
    // setName's work; follow: a figure's human re-derives its parts (not while the segment is made).
    int rename(const char* name, bool follow);
    void structureChanged();
    int changeDisplay(segDisplayType type, int value);
    void setVisible(int value);
    void applyDisplay(segDisplayType type, int value, int down,
                      std::vector<tnSegmentImp*>& visited, int depth);
    int constraintAimsHere(tnConstraint* constraint);
    void recomputeCarrierCOM();
    void showSurfaceKinds();
    void installMaterials(tnMaterial** array, int count);
    void shareMaterials();
    int materialIndex(tnMaterial* material);
    void geometryChanged(int flag);
    int checkNode(int node, const char* operation);
    void releasePsurf();
    void dropPsurf();
    void takeSites(tnSegmentImp* merged);
    void takeSurface(tnSegmentImp* merged, const gMatrix& keptGlobal, const gMatrix& mergedGlobal);
    void addPiece(const std::string& base, int i);

    // What a repeated joint change reads of the segment beyond it, beside the node flags.
    std::vector<tnBone*> m_bones;  // not owned
    unsigned char m_derivedUse;
    tnPsurf* m_psurf;
    tnGeometry* m_geometry;
    std::unique_ptr<char[]> m_fileName;
    tnNamedList m_sites;  // data: tnSite*, owned
    tnLightSource* m_light;
    // The array is owned, the materials are not: one that goes is replaced in it (dropMaterial).
    tnMaterial** m_materials;
    short m_nmaterials;
    tnFigureImp* m_figure;
    int m_kind;
    tnPath* m_path;
    tnDisplayFlagsImp m_displayFlags;
    tnSite* m_rootSite;
    unsigned char m_upperBody = 0;
    gMatrix m_global;
    tnSegPhys* m_phys;
    sgSegment* m_sg;
    gVector m_absScale;
    void stampBoneMeshes();

    gVector m_inertiaVector{0, 0, 0};
    float m_sphere = 0.0f;
    float m_vrpd = 0.0f;

    static tnType* s_classType;
    // The list that getJoints empties and refills on every call.
    static gList* s_joints;
};

// Marks the segment's transform and everything below it out of date (only noted while a file is
// read: 0). 1 otherwise.
int outofdatefromsegment(tnSegmentImp* segment);
// Marks out of date the segments below the joints that the tree enters through this site.
int outofdatefromsite(tnSite* site);

// The flat layer's forwarders.
int SetSegmentPsurf(tnSegmentImp* segment, const char* file, float* scale);
int GetSegmentAttributes(tnSegmentImp* segment);
int SetSegmentAttributes(tnSegmentImp* segment, tnMaterial** materials, int count);
int SetFaceAttribute(tnSegmentImp* segment, short face, tnMaterial* material);
int SetSegmentAttribute(tnSegmentImp* segment, tnMaterial* material);
