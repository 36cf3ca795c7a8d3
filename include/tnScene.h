#pragma once
// The scene: the one environment the library holds. It keeps the world segment with its site
// "base", the lists through which every figure, segment, site, joint, human figure, constraint,
// product-structure document and force tree can be found, the writer's units and the flags that
// readers and the tree builder consult. Made once at start-up by tnScene::Init, never destroyed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tnNamedList.h"
#include "tnObject.h"

class gList;
class tnASMXMLObject;
class tnConstraint;
class tnFigure;
class tnHuman;
class tnJoint;
class tnSegment;
class tnSite;
class tnSceneFigureNames;
class tnType;
class InvDynamics;

// The settings by which the writer prints numbers, at their initial values. Units are row numbers
// of unitvalues (Unit.h); decimals are the digits written after the point.
struct tnSceneUnits {
    short distanceUnit = 1;       // "cm"
    short distanceDecimals = 4;
    short angleUnit = 8;          // "deg"
    short angleDecimals = 4;
    short massUnit = 9;           // "g"
    short massDecimals = 4;
    short rotationNotation = 12;  // "xyz"; 13 "quat"
};

class tnScene : public tnObject, public tnSceneUnits {
public:
    // Row numbers of the unit table (Unit.h) for distances and masses.
    // A fixed base: callers pass any int and the scaler refuses what is not a unit.
    enum distUnits : int { mm = 0, cm = 1, m = 2, in = 3, ft = 4, yd = 5, mi = 6 };
    enum massUnits : int { gram = 9, kg = 10, lb = 11 };

    // Makes the scene, its world segment and the site "base", and the variables "yes" and "no";
    // run once by the start-up.
    static void Init();
    static tnType* getClassType();
    // The scene's settings, or the initial ones before the scene is made.
    static const tnSceneUnits& units();

    tnScene();
    ~tnScene() override;

    // The lists themselves, not copies; null while empty.
    gList* getFigures() { return figures; }
    gList* getSegments() { return segments; }
    gList* getSites() { return sites; }
    gList* getJoints() { return joints; }
    gList* getHumans() { return humans; }
    gList* getConstraints() { return constraints; }
    gList* getForceTreesID() { return forceTrees; }
    gList* getASMXMLObjects() { return asmxmlObjects; }
    // Kept by their own classes; the scene only hands them out.
    gList* getMaterials();
    gList* getChannelSets();
    tnSegment* getWorld() { return world; }
    // The world segment's root site: "base".
    tnSite* getRootSite();

    // Append without a duplicate test.
    void addFigure(tnFigure* figure);
    void addSegment(tnSegment* segment);
    void addSite(tnSite* site);
    void addJoint(tnJoint* joint);
    void addASMXMLObject(tnASMXMLObject* document);
    void addForceTreeID(InvDynamics* tree);
    // Remove the first node holding the pointer: 1, or 0 when it is not listed.
    int delFigure(tnFigure* figure);
    // The figure list's nodes were given other figures (its order rearranged).
    void figuresRearranged();
    // Orders figures as the list has them; 0 for a figure not listed.
    std::uint64_t figurePlace(const tnFigure* figure) const;
    int delSegment(tnSegment* segment);
    int delSite(tnSite* site);
    int delJoint(tnJoint* joint);
    int delASMXMLObject(tnASMXMLObject* document);
    int delForceTreeID(InvDynamics* tree);
    // Destroys every tree of the list, which leaves it empty; 1.
    int destroyAllForceTreesID();

    // The wanted name made unique among the listed figures, as tnObject::uniqueNameFor makes it
    // with the figure list.
    std::string uniqueFigureName(const std::string& wanted, size_t size);
    // Keeps the figures' name index current after the figure's name changed; nothing for a
    // figure that is not listed.
    void figureRenamed(tnFigure* figure);
    // The first listed figure of that name, as tnObject::find finds it in the list; null if none.
    tnFigure* findListedFigure(const char* name);

    // Null for a null or unknown name. Segments, sites and joints are named by dotted paths
    // ("bob.torso.top", "world", "world.base").
    tnFigure* findFigure(const char* name);
    tnHuman* findHuman(const char* name);
    tnSegment* findSegment(const char* name);
    tnSite* findSite(const char* name);
    tnJoint* findJoint(const char* name);
    tnConstraint* findConstraint(const char* name);
    tnASMXMLObject* findASMXMLObject(const char* name);

    int isCleanTree() const { return cleanTree; }
    // Stores bit 0; exactly 1 also stamps the scene so that its observers hear of the rebuild.
    void setCleanTree(int clean);
    int getInParser() const { return inParser; }
    void setModified(int on) { modified = on & 1; }
    float getGravity() const { return gravity; }
    // A gravity that is not finite is refused with an error, the old one kept: every weight and
    // load computed from it would be NaN.
    void setGravity(float g);
    // Unknown words leave the unit unchanged, silently.
    void setDistanceUnits(const char* unit);
    void setAngleUnits(const char* unit);
    void setMassUnits(const char* unit);

    // Reads an ".env" file into the scene, adding to what it holds: 1 when the file was read
    // without errors, an empty one too, and no figure was deleted for a human that failed, else 0
    // (any other extension: 0 at once, nothing read).
    int load(const char* path);
    // Destroys every figure but the cameras and the smooth-marked ones, and the motions; 1.
    int clear();

    // Writing the scene; each 1 for success, 0 for failure. save and saveFigureState take only
    // ".env" paths.
    int save(const char* path, int withPostures);
    int saveFigureState(const char* path, tnFigure* figure);
    // Every polygon surface in world coordinates (cameras left out); the surfaces are restored.
    int saveToPsurf(const char* path);
    int savePositions(const char* path, int includeCameras, int attachmentFlag);
    int saveMotions(const char* path, const char* mode, int timelineOnly, int withHeader);
    // The text saveMotions writes into the file at path: 1, 0 with an error when a motion would
    // not read back.
    int motionsText(std::string& out, const char* path, int timelineOnly, int withHeader);
    // An archive folder of everything needed to read the scene back; flags: 0x1 installed files
    // too, 0x2 a folder per figure, 0x8 motions, 0x10 (with 0x8) the recording channels, 0x80
    // pack into the file path, 0x100 move to the directory path.
    int saveToArchive(const char* path, int flags);

    // The directory of the file the scene was last read from or saved to; empty when none.
    static const std::string& getDirectory();
    static void setDirectory(const char* path);
    // 1 when an archive may collect the file as one the scene names but did not load as its
    // kind: it lies in an installed data directory, under TNLdir or under the scene's directory.
    // Any other path is named in a warning and 0 returned.
    static int archiveCollects(const char* path);

    // The lists own nothing: objects add and remove themselves. The named ones change only
    // through the add and del members, which keep their indexes.
    unsigned cleanTree : 1;        // the environment tree is current
    gList* asmxmlObjects;          // tnASMXMLObject*
    tnSegment* world;              // "world", the segment of no figure
    gList* figures;                // tnFigure*, human figures first
    tnNamedList segments;          // every tnSegment*, the world's included
    tnNamedList sites;             // every tnSite*, "base" included
    tnNamedList joints;            // every tnJoint*
    tnNamedList constraints;       // every tnConstraint*
    gList* forceTrees;             // InvDynamics*
    gList* humans;                 // the tnFigure* that carry a human

    int changeTimestamp;           // global timestamp of the last part made; nothing reads it
    gList* constraintSets;         // the solver's ordered groups of constraints

    unsigned modified : 1;            // only ever set
    unsigned skipSurfaceFiles : 1;    // segments read no surface files while set
    unsigned inParser : 1;            // the description-language parser is reading
    unsigned transformsDeferred : 1;  // invalidations waited for the tree rebuild

    float gravity;                 // 9.8067

private:
    static void initClass();
    // Offers every figure to the human model; destroys those whose human failed and answers how
    // many it destroyed.
    int initHumans();
    // Destroys, in order, each figure still listed: one an earlier destruction took along has left
    // the names index, which is asked by address alone and answers without walking the list.
    void destroyListed(const std::vector<tnFigure*>& figures);

    // The figures by name; add/delFigure and figureRenamed keep it.
    std::unique_ptr<tnSceneFigureNames> m_figureNames;

    static tnType* s_classType;
};

// The scene, and the same pointer under its second exported name; null until tnScene::Init.
extern tnScene* env;
extern tnScene* tnscene;
