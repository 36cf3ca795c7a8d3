#pragma once
// tnSite: the interface of a site, a named frame fixed on a segment. Joints connect segments at
// sites, constraints aim at them and other figures hang from them. tnSiteImp is its only
// implementation.
#include "gMatrix.h"
#include "gVector.h"
#include "tnNode.h"

class gList;
class sgSite;
class tnFigure;
class tnJoint;
class tnSegment;
class tnSitePhys;
class tnValue;

class tnSite : public tnNode {
public:
    tnSite() = default;
    ~tnSite() override = default;
    // Copies only set up a fresh node part: objects are never copied member-wise.
    tnSite(const tnSite&) : tnNode() {}
    tnSite& operator=(const tnSite&) { return *this; }

    int setName(const char* name) override = 0;
    int searchProperty(const char* name, tnValue* value) override = 0;

    // The segment's figure; null on the world segment.
    virtual tnFigure* getFigure() = 0;
    // The frame in world coordinates, brought up to date first; a null matrix only updates.
    virtual void getGlobal(gMatrix& m) = 0;
    virtual void getGlobal(gMatrix* m) = 0;
    // Places the site in the world: a world site changes its location, any other moves its figure.
    virtual void setGlobal(gMatrix* m) = 0;
    virtual void setGlobal(gMatrix m) = 0;
    // The frame relative to the segment; a null matrix is ignored.
    virtual void getLocation(gMatrix* m) = 0;
    virtual void setLocation(gMatrix* m) = 0;
    // quiet 0 also marks the site modified.
    virtual void setDisplay(int show, int quiet) = 0;
    virtual int getDisplay() = 0;
    virtual sgSite* getSG() = 0;
    virtual int getNumJoints() = 0;
    virtual tnSegment* getSegment() = 0;
    // The joint through which the environment tree reaches the site; null through its segment.
    virtual tnJoint* getRootJoint() = 0;
    virtual tnSitePhys* getPhysical() = 0;
    // Positions are translations; orientations are angles (radians) about X, Y, Z in order "XYZ".
    virtual void setPosition(gVector v) = 0;
    virtual void getPosition(gVector& v) = 0;
    virtual void setOrientation(gVector a) = 0;
    virtual void getOrientation(gVector& a) = 0;
    virtual void setGlobalPosition(gVector v) = 0;
    virtual void getGlobalPosition(gVector& v) = 0;
    virtual void setGlobalOrientation(gVector a) = 0;
    virtual void getGlobalOrientation(gVector& a) = 0;
    // The joints of the site's figure connected here (the list itself).
    virtual gList* getJoints() = 0;

    void getLocation(gMatrix& m) { getLocation(&m); }
    void setLocation(gMatrix m) { setLocation(&m); }

    // A new site on the segment, its figure marked modified; null for a null name or segment.
    static tnSite* create(const char* name, tnSegment* segment);
    // The site named by a dotted path ("fig.seg.site", "world.site"); without a segment the path
    // first names it. The path is left after the consumed component, or null at its end.
    static tnSite* find(tnSegment* segment, char** path);
    // The site held by a list node; null for a null node.
    static tnSite* resolve(gList* node);
};

// The flat site functions; a null site is ignored.
void GetSiteLocation(tnSite* site, gMatrix* m);
void SetSiteLocation(tnSite* site, gMatrix* m);
void GetSiteGlobal(tnSite* site, gMatrix* m);
void SetSiteGlobal(tnSite* site, gMatrix* m);
// Shows or hides the site without marking it modified.
void SetSiteDisplay(tnSite* site, int show);
