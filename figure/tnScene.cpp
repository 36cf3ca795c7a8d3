#include "tnScene.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "InvDynamics.h"
#include "gList.h"
#include "tnASMXMLObject.h"
#include "tnChannelSet.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnDeferredDestruction.h"
#include "tnFigureImp.h"
#include "tnFindfile.h"
#include "tnGlobal.h"
#include "tnHandle.h"
#include "tnHuman.h"
#include "tnJointImp.h"
#include "tnMaterialImp.h"
#include "tnMessages.h"
#include "tnMotion.h"
#include "tnNames.h"
#include "tnReaders.h"
#include "tnSceneFigureNames.h"
#include "tnSegmentImp.h"
#include "tnSim.h"
#include "tnSite.h"
#include "tnSiteImp.h"
#include "tnSymbolTable.h"
#include "tnTree.h"
#include "tnType.h"

tnScene* env = nullptr;
tnScene* tnscene = nullptr;
tnType* tnScene::s_classType = nullptr;

namespace {

struct UnitWord {
    const char* word;
    short row;
};

const UnitWord distanceWords[] = {
    {"mm", tnScene::mm}, {"cm", tnScene::cm}, {"m", tnScene::m},    {"in", tnScene::in},
    {"ft", tnScene::ft}, {"yd", tnScene::yd}, {"yds", tnScene::yd},
};
const UnitWord angleWords[] = {{"rad", 7}, {"deg", 8}};
const UnitWord massWords[] = {{"gram", tnScene::gram}, {"kg", tnScene::kg}, {"lb", tnScene::lb}};

// Exact, case-sensitive match; an unknown word leaves the setting as it was.
template <size_t N>
void setUnit(short& setting, const UnitWord (&words)[N], const char* unit)
{
    if (unit == nullptr)
        return;
    for (const UnitWord& w : words)
        if (strcmp(w.word, unit) == 0) {
            setting = w.row;
            return;
        }
}

void installNumber(const char* name, float value)
{
    SYMBOL* symbol = installsymbol(name);
    if (symbol)
        symbol->value.set(value);
}

// The lookups by dotted path advance a pointer through the text, so they work on a copy of any
// length.
template <class Lookup>
auto findByPath(const char* name, Lookup lookup) -> decltype(lookup(nullptr))
{
    if (name == nullptr)
        return nullptr;
    std::string copy(name);
    char* path = &copy[0];
    return lookup(&path);
}

bool spared(tnFigure* figure)
{
    const char* name = figure->getName();
    bool camera = name && strncmp(name, "camera", 6) == 0;
    return camera || figure->getSmoothSkin() != 0;
}

bool hasEnvExtension(const char* path)
{
    if (path == nullptr)
        return false;
    std::vector<char> extension(strlen(path) + 1);
    getFileExtension(path, extension.data());
    return strcmp(extension.data(), ".env") == 0;
}

}  // namespace

// The scene keeps tnObject's descriptor as its run-time type; its own is made only when asked for.
void tnScene::initClass() { s_classType = new tnType(tnObject::getClassType(), "tnScene"); }

tnType* tnScene::getClassType()
{
    if (s_classType == nullptr)
        initClass();
    return s_classType;
}

tnScene::tnScene()
    : cleanTree(0), asmxmlObjects(nullptr), world(nullptr), figures(nullptr),
      forceTrees(nullptr), humans(nullptr), changeTimestamp(tnGlobal::setTimestamp()),
      constraintSets(nullptr), modified(0), skipSurfaceFiles(0), inParser(0),
      transformsDeferred(0), gravity(9.8067f), m_figureNames(new tnSceneFigureNames)
{
    setFullName(nullptr, "scene");
}

tnScene::~tnScene() = default;

const tnSceneUnits& tnScene::units()
{
    static const tnSceneUnits initial;
    if (env)
        return *env;
    return initial;
}

// A second call finds the scene made and leaves it: there is only ever one world.
void tnScene::Init()
{
    if (env)
        return;
    env = new tnScene;
    tnSegmentImp* world = new tnSegmentImp("world", nullptr);
    env->world = world;
    world->setRootSite(NewSite("base", world));
    tnscene = env;
    installNumber("yes", 1.0f);
    installNumber("no", 0.0f);
}

gList* tnScene::getMaterials() { return tnMaterialImp::list(); }

gList* tnScene::getChannelSets() { return tnChannelSet::globalList; }

tnSite* tnScene::getRootSite() { return world ? world->getRootSite() : nullptr; }

void tnScene::addFigure(tnFigure* figure)
{
    gList::append(&figures, figure);
    m_figureNames->add(figure, figures);
}
void tnScene::addSegment(tnSegment* segment) { segments.append(segment); }
void tnScene::addSite(tnSite* site) { sites.append(site); }
void tnScene::addJoint(tnJoint* joint) { joints.append(joint); }
void tnScene::addASMXMLObject(tnASMXMLObject* document) { gList::append(&asmxmlObjects, document); }
void tnScene::addForceTreeID(InvDynamics* tree) { gList::append(&forceTrees, tree); }

int tnScene::delFigure(tnFigure* figure)
{
    return gList::deleteNode(&figures, m_figureNames->remove(figure), nullptr);
}

void tnScene::figuresRearranged() { m_figureNames->relisted(figures); }

std::uint64_t tnScene::figurePlace(const tnFigure* figure) const
{
    return m_figureNames->place(figure);
}

std::string tnScene::uniqueFigureName(const std::string& wanted, size_t size)
{
    auto taken = [this](const std::string& candidate) { return m_figureNames->taken(candidate); };
    return tnObject::uniqueNameFor(wanted, taken, size, &m_figureNames->hints());
}

void tnScene::figureRenamed(tnFigure* figure) { m_figureNames->renamed(figure); }

tnFigure* tnScene::findListedFigure(const char* name) { return m_figureNames->find(figures, name); }

int tnScene::delSegment(tnSegment* segment)
{
    return segments.remove(segment);
}

int tnScene::delSite(tnSite* site) { return sites.remove(site); }

int tnScene::delJoint(tnJoint* joint) { return joints.remove(joint); }

int tnScene::delASMXMLObject(tnASMXMLObject* document)
{
    return deletecirclistdata(&asmxmlObjects, document, nullptr, nullptr);
}

int tnScene::delForceTreeID(InvDynamics* tree)
{
    return deletecirclistdata(&forceTrees, tree, nullptr, nullptr);
}

int tnScene::destroyAllForceTreesID()
{
    // Each tree leaves the list as it goes; its builder's handle reads null from then on.
    for (InvDynamics* tree : gList::snapshot<InvDynamics>(forceTrees))
        delete tree;
    killcirclist(&forceTrees, nullptr);
    return 1;
}

tnFigure* tnScene::findFigure(const char* name)
{
    return name ? tnFigureImp::find(figures, name) : nullptr;
}

tnHuman* tnScene::findHuman(const char* name)
{
    tnFigure* figure = findFigure(name);
    return figure ? figure->getHuman() : nullptr;
}

tnSegment* tnScene::findSegment(const char* name)
{
    return findByPath(name, [](char** path) { return tnSegment::find(nullptr, path); });
}

tnSite* tnScene::findSite(const char* name)
{
    return findByPath(name, [](char** path) { return tnSite::find(nullptr, path); });
}

tnJoint* tnScene::findJoint(const char* name)
{
    return findByPath(name, [](char** path) { return tnJointImp::find(nullptr, path); });
}

tnConstraint* tnScene::findConstraint(const char* name)
{
    return static_cast<tnConstraint*>(tnObject::find(constraints, name));
}

tnASMXMLObject* tnScene::findASMXMLObject(const char* name)
{
    return name ? tnASMXMLObject::find(asmxmlObjects, name) : nullptr;
}

void tnScene::setGravity(float g)
{
    if (!std::isfinite(g)) {
        error("scene: a gravity that is not finite is refused\n");
        return;
    }
    gravity = g;
}

void tnScene::setCleanTree(int clean)
{
    cleanTree = clean & 1;
    if (!cleanTree)
        SceneTreeChangedAnywhere();
    if (clean == 1)
        setTimestamp();
}

void tnScene::setDistanceUnits(const char* unit) { setUnit(distanceUnit, distanceWords, unit); }

void tnScene::setAngleUnits(const char* unit) { setUnit(angleUnit, angleWords, unit); }

void tnScene::setMassUnits(const char* unit) { setUnit(massUnit, massWords, unit); }

int tnScene::load(const char* path)
{
    tnDeferredDestruction deferred;
    if (!hasEnvExtension(path))
        return 0;
    int solver = tn.constraintSolver;
    tn.constraintSolver = 0;  // nothing is solved while the file creates objects
    // Only the holds the scene had before are re-captured: one read from the file keeps the goal
    // written for it, which re-capturing at its end effector would lose.
    // Held by handle: one the read deletes is skipped.
    std::vector<tnHandle<tnConstraint>> earlier;
    for (tnConstraint* c : gList::snapshot<tnConstraint>(constraints))
        earlier.emplace_back(c);
    bool read = false;
    ReadEnvironment(path, &read);
    if (read)
        setDirectory(path);
    gList* held = nullptr;
    for (const tnHandle<tnConstraint>& c : earlier)
        if (c.get() != nullptr)
            gList::append(&held, c.get());
    SetActiveHoldConstraints(held);
    gList::destroy(&held, nullptr);
    tn.constraintSolver = solver;
    tnMaterialImp::loadScene();
    // A figure deleted here was read but is lost: the load fails, the messages having said why.
    bool lost = initHumans() > 0;
    tnSim::execCallbacks("load_post", nullptr);
    return read && !lost ? 1 : 0;
}

// Human creation re-sorts the figure list, so the walk goes over a copy: every figure present at
// the start is offered once, in list order. Failed figures go only after the walk, each checked
// to be still listed. The number of figures deleted.
int tnScene::initHumans()
{
    tnDeferredDestruction deferred;
    std::vector<tnFigure*> failed;
    const std::vector<tnFigure*> offered = gList::snapshot<tnFigure>(figures);
    const std::vector<tnHandle<tnFigure>> held(offered.begin(), offered.end());
    for (const tnHandle<tnFigure>& handle : held) {
        tnFigure* figure = tnDeferredDestruction::standing(handle.get());
        if (figure == nullptr)
            continue;
        int ok = 1;
        tnHuman::initHuman(figure, &ok);
        // One that a placement made go is lost as a failed one is, and goes with the guard.
        if (tnDeferredDestruction::isGoing(figure)) {
            failed.push_back(figure);
            continue;
        }
        if (ok == 0) {
            const char* name = figure->getName();
            error("error: human did not initialize successfully; deleting figure %s.\n",
                  name ? name : "");
            failed.push_back(figure);
        }
    }
    destroyListed(failed);
    return static_cast<int>(failed.size());
}

void tnScene::destroyListed(const std::vector<tnFigure*>& doomed)
{
    for (tnFigure* figure : doomed)
        if (m_figureNames->lists(figure))
            tnFigureImp::destroy(figure);
}

int tnScene::clear()
{
    tnDeferredDestruction deferred;
    std::vector<tnFigure*> doomed;
    for (tnFigure* figure : gList::snapshot<tnFigure>(figures))
        if (!spared(figure))
            doomed.push_back(figure);
    destroyListed(doomed);
    tnMotion::destroyAll();
    return 1;
}
