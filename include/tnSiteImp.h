#pragma once
// tnSiteImp: the site record behind tnSite. A site keeps its location on its segment, a cached
// global transform computed on demand, the joints that meet at it, the root joints of figures that
// hang from it, its display flag, physics record and display node.
#include <memory>
#include <vector>

#include "tnSite.h"

class tnNamedList;

class tnBone;
class tnPath;
class tnSegmentImp;
class tnType;

class tnSiteImp : public tnSite {
public:
    // Condition subjects: stamped when a site is made or ended (the host observes them).
    static tnObject s_siteNumObject;
    static tnObject s_siteCreateObject;
    static tnObject s_siteDeleteObject;

    // segment is never null in the library's own calls.
    tnSiteImp(const char* name, tnSegmentImp* segment);
    ~tnSiteImp() override;
    tnSiteImp(const tnSiteImp&) = delete;
    tnSiteImp& operator=(const tnSiteImp&) = delete;

    static tnType* getClassType();
    static tnSiteImp* create(const char* name, tnSegment* segment);
    static tnSiteImp* find(tnSegment* segment, char** path);
    static tnSiteImp* resolve(gList* node);

    int setName(const char* name) override;
    void setTimestamp(long timestamp) override;
    void setTimestamp() override;
    int searchProperty(const char* name, tnValue* value) override;

    tnFigure* getFigure() override;
    void getGlobal(gMatrix& m) override;
    void getGlobal(gMatrix* m) override;
    void setGlobal(gMatrix* m) override;
    void setGlobal(gMatrix m) override;
    using tnSite::getLocation;
    using tnSite::setLocation;
    void getLocation(gMatrix* m) override;
    void setLocation(gMatrix* m) override;
    void setDisplay(int show, int quiet) override;
    int getDisplay() override;
    sgSite* getSG() override;
    int getNumJoints() override;
    tnSegment* getSegment() override;
    tnJoint* getRootJoint() final { return m_rootJoint; }
    tnSitePhys* getPhysical() override;
    void setPosition(gVector v) override;
    void getPosition(gVector& v) override;
    void setOrientation(gVector a) override;
    void getOrientation(gVector& a) override;
    void setGlobalPosition(gVector v) override;
    void getGlobalPosition(gVector& v) override;
    void setGlobalOrientation(gVector a) override;
    void getGlobalOrientation(gVector& a) override;
    gList* getJoints() override;

    // Stamps the skin meshes of the site's bones when its figure's human has a rig skin.
    void setMeshTimestamps();
    void addBone(tnBone* bone);
    void clearBones();
    const std::vector<tnBone*>& getBones() const { return m_bones; }

    // Plain fields for the joints' connectivity, the rooting, the tree builder, the transform
    // updates and the writers.
    tnSegmentImp* getSegmentImp() const { return m_segment; }
    // Only the merge of two segments moves a site.
    void setSegment(tnSegmentImp* segment) { m_segment = segment; }
    gList** jointsRef() { return &m_joints; }
    // The root joints of other figures that hang from this site (not owned).
    gList* getHangingJoints() const;
    void addHangingJoint(tnJoint* joint);
    // Takes off the joint's first node: 1, or 0 when the site holds none.
    int removeHangingJoint(tnJoint* joint);
    void setRootJoint(tnJoint* joint) { m_rootJoint = joint; }
    const gMatrix& getLocationRef() const { return m_location; }
    // The rigid inverse of the location, renewed with it.
    const gMatrix& getLocationInverse() const { return m_locationInverse; }
    // The location is exactly the identity (a site at its segment's origin), so products with it
    // or its inverse can be skipped.
    bool locationIsIdentity() const { return m_locationIsIdentity; }
    // The cached global transform as it stands, whether valid or not.
    const gMatrix& getCachedGlobal() const { return m_global; }
    gMatrix* getCachedGlobalPtr() { return &m_global; }
    void setCachedGlobal(const gMatrix& m) { m_global = m; }
    // The location given by the first setLocation; null before.
    const gMatrix* getFirstLocation() const { return m_firstLocation.get(); }
    // The paths whose points or moving site this site is, once per reference; tnPath keeps the
    // list, so that a site going visits only those and looks nothing up.
    std::vector<tnPath*>& pathReferrers() { return m_pathReferrers; }

protected:
    // The figure's file does not hold the changed list: the figure is written whole.
    void propertiesChanged() override;

private:
    static void initClass();
    void nameUnchecked(const char* name);
    // setName's work; follow: the figure hears of the new name (not while the site is made).
    int rename(const char* name, bool follow);
    void structureChanged();
    void markSegmentKeeper();
    void bringUpToDate();
    void placeFigure(gMatrix* m);
    void leaveLists();
    void storeLocation(const gMatrix& m);
    void stampMovedFigures();
    void dropChannel();

    tnSegmentImp* m_segment;
    gList* m_joints;         // data: tnJoint*, not owned
    // Made with the first joint: most sites hold none. Indexed, since the world's base site holds
    // every figure's.
    std::unique_ptr<tnNamedList> m_hangingJoints;
    tnJoint* m_rootJoint;
    std::unique_ptr<tnSitePhys> m_physical;
    unsigned m_siteFlags : 4;      // bit 0: shown
    unsigned m_siblingTested : 1;  // the segment was asked to keep its transform
    bool m_locationIsIdentity = true;
    gMatrix m_location;
    gMatrix m_locationInverse;
    gMatrix m_global;
    std::unique_ptr<gMatrix> m_firstLocation;
    std::unique_ptr<sgSite> m_sg;
    std::vector<tnBone*> m_bones;  // not owned
    std::vector<tnPath*> m_pathReferrers;  // not owned

    static tnType* s_classType;
};
