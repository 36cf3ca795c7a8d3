// The readers of description-language text and the clean-up after every parse.
#include "tnReaders.h"

#include <algorithm>
#include <functional>
#include <string>

#include "gList.h"
#include "gMatrix.h"
#include "language/tnParserActions.h"
#include "language/tnTamselFiles.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnDeferredDestruction.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnHumanImp.h"
#include "tnFindfile.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnKeywords.h"
#include "tnLexer.h"
#include "tnMaterialImp.h"
#include "tnMatrix.h"
#include "tnMessages.h"
#include "tnParser.h"
#include "tnParserState.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnTree.h"

char* TNLdir = nullptr;

namespace {

const char* const PREFIX = "tamsel: ";

// One parse at a time: the generated parser and the block-state stack are global.
bool reading = false;

bool refuseNested()
{
    if (!reading)
        return false;
    error("can't read description text while another is being read\n");
    return true;
}

class ReadingMark {
public:
    ReadingMark() { reading = true; }
    ~ReadingMark() { reading = false; }
    ReadingMark(const ReadingMark&) = delete;
    ReadingMark& operator=(const ReadingMark&) = delete;
};

tnValue* answer()
{
    return tamlasterrors == 0 && parsevalue.kind != tnValue::V_UNDEFINED ? &parsevalue : nullptr;
}

std::string withSlashes(const char* path)
{
    std::string copy = path ? path : "";
    std::replace(copy.begin(), copy.end(), '\\', '/');
    return copy;
}

bool filled(tnFigureImp* figure)
{
    return figure->getNSegments() > 0 || figure->getNSites() > 0 || figure->getNJoints() > 0;
}

// Figures still being read that the text never filled are deleted; the others are finished.
// Figures that were complete before the parse are left alone even when empty.
void finishFigures()
{
    for (bool again = true; again;) {
        again = false;
        for (tnFigureImp* figure : gList::snapshot<tnFigureImp>(env->getFigures())) {
            if (!filled(figure) && figure->isBeingRead()) {
                std::string message = std::string("Bad figure file for \"") +
                                      (figure->getName() ? figure->getName() : "") + "\"\n";
                DeleteFigure(figure);
                error("%s", message.c_str());
                again = true;
                break;
            }
            if (filled(figure)) {
                figure->applyVisibility();
                figure->cleanUpParser();
            }
            figure->setBeingRead(0);
        }
    }
}

void dropMalformedJoints()
{
    for (bool again = true; again;) {
        again = false;
        for (tnJoint* joint : gList::snapshot<tnJoint>(env->getJoints())) {
            auto* imp = static_cast<tnJointImp*>(joint);
            if (imp->site(1) && imp->site(2))
                continue;
            error("malformed joint: %s\n", joint->getFullName() ? joint->getFullName() : "");
            deletejoint(imp);
            again = true;
            break;
        }
    }
}

bool isWorldBase(tnSite* site)
{
    return site->getFullName() && std::string(site->getFullName()) == "world.base";
}

// Roots the figure that the constraint holds to "world.base"; false when neither site lies on a
// figure.
bool reroot(tnConstraint* constraint, tnSite* end, tnSite* goal)
{
    gMatrix displacement;
    constraint->getGoalDisplacement(&displacement);
    tnFigure* figure = end->getFigure();
    tnSite* root = end;
    gMatrix location = displacement;
    if (!figure) {
        figure = goal->getFigure();
        root = goal;
        inverthomomatrix(location.m, displacement.m);
    }
    if (!figure)
        return false;
    info("replacing constraint `%s' by rerooting figure %s", constraint->getName(),
         figure->getName());
    // Null once the placement at the new root destroyed the figure, and with it the constraint
    // when the figure held it.
    tnHandle<tnFigure> placed(figure);
    tnHandle<tnConstraint> replaced(constraint);
    SetFigureRoot(figure, root);
    if (tnDeferredDestruction::standing(placed.get()))
        SetFigureLocation(figure, &location);
    if (replaced.get())
        DeleteConstraint(replaced.get());
    return true;
}

void registerNewConstraints()
{
    for (tnConstraint* constraint : gList::snapshot<tnConstraint>(env->getConstraints()))
        if (constraint->hasFlag(tnConstraint::CF_UNREGISTERED))
            AddConstraintToGlobalList(constraint);
}

}  // namespace

namespace {

// Where file finding puts the name, also beside TNLdir; 0 when nowhere.
int findPlace(std::string& found, const std::string& name, const char* parent)
{
    char path[TN_PATH_MAX];
    int where = findfile(path, name.c_str(), parent);
    if (!where && TNLdir && *TNLdir && isparentfile(path, name.c_str(), TNLdir))
        where = 4;
    if (where)
        found = path;
    return where;
}

// The name a file is found under: as given, else with its backslashes made slashes (a name
// written on Windows); empty when neither finds it. A backslash is a character of a file name
// here, so a file that exists under the name given is that file.
std::string foundName(const char* name, const char* parent, std::string& found, int& where)
{
    where = 0;
    if (!name || !*name)
        return std::string();
    if ((where = findPlace(found, name, parent)) != 0)
        return name;
    const std::string slashed = withSlashes(name);
    if (slashed == name || (where = findPlace(found, slashed, parent)) == 0)
        return std::string();
    found = withSlashes(found.c_str());
    return slashed;
}

}  // namespace

int tamfindfile(std::string& found, const char* name, const char* parent)
{
    int where = 0;
    foundName(name, parent, found, where);
    return where;
}

tnValue* ReadTamselString(const char* text)
{
    tnDeferredDestruction deferred;
    if (refuseNested())
        return nullptr;
    ReadingMark mark;
    parsevalue.nil();
    sinitlex(text ? text : "", PREFIX);
    initparser(0);
    tamparse();
    tnValue* result = answer();
    terminatelex();
    tnMaterialImp::loadStatement();
    return result;
}

tnValue* ReadTamselStatement(FILE* file)
{
    tnDeferredDestruction deferred;
    if (refuseNested())
        return nullptr;
    ReadingMark mark;
    parsevalue.nil();
    if (!finitlex(file, "rps", 1, PREFIX))
        return nullptr;
    initparser(1);
    tamparse();
    tnValue* result = answer();
    terminatelex();
    tnMaterialImp::loadStatement();
    return result;
}

// The figure file is read as the reference figure ["path"] name; would read it, with the path
// and the name handed over as they are, never made into text.
tnFigureImp* ReadFigure(const char* name, const char* path)
{
    tnDeferredDestruction deferred;
    if (refuseNested())
        return nullptr;
    std::string found;
    int where = 0;
    const std::string file = foundName(path, TNLdir, found, where);
    if (!where) {
        error("can't find figure file \"%s\"\n", path ? path : "");
        return nullptr;
    }
    ReadingMark mark;
    parsevalue.nil();
    sinitlex("", PREFIX);
    initparser(0);
    int saved = seterrorcnt(0);
    int depth = gettamdepth();
    tamfileref("figure", file.c_str(), nullptr, name);
    tamclose(depth);
    int early = seterrorcnt(saved);
    tamparse();
    tamlasterrors += early;
    tnValue* result = answer();
    terminatelex();
    tnFigure* figure = nullptr;
    if (parsevalue.kind == tnValue::V_FIGURE && !parsevalue.isStale())
        parsevalue.get(figure);
    // A figure that a placement made go while it was read is no answer.
    if (tnDeferredDestruction::isGoing(figure))
        return nullptr;
    if (figure)
        tnMaterialImp::loadFigure(figure);
    return result ? static_cast<tnFigureImp*>(figure) : nullptr;
}

namespace {

// Parses what the lexer holds inside a figure block of the figure, as if the text stood there.
tnValue* parseInFigure(tnFigureImp* figure, const std::function<void()>& prepare)
{
    parsevalue.nil();
    initparser(0);
    int outer = gettamdepth();
    if (pushtamstate())
        settamstate(TK_FIGURE, figure, 0);
    int saved = seterrorcnt(0);
    prepare();
    int early = seterrorcnt(saved);
    tamparse();
    tamlasterrors += early;
    tamclose(outer);
    tnValue* result = answer();
    terminatelex();
    return result;
}

}  // namespace

tnValue* ReadPostureFile(tnFigureImp* figure, const char* name, const char* path, tnValue* arguments)
{
    tnDeferredDestruction deferred;
    if (!figure || !name || !path || refuseNested())
        return nullptr;
    ReadingMark mark;
    std::string file = withSlashes(path);
    sinitlex("", PREFIX);
    tnValue* result = parseInFigure(figure, [&] {
        int depth = gettamdepth();
        tamfileref("posture", file.c_str(), arguments, name);
        tamclose(depth);
    });
    return tnDeferredDestruction::isGoing(figure) ? nullptr : result;
}

tnValue* ReadPostureText(tnFigureImp* figure, tnPosture* posture, const char* text)
{
    tnDeferredDestruction deferred;
    if (!figure || !posture || refuseNested())
        return nullptr;
    ReadingMark mark;
    sinitlex(text ? text : "", PREFIX);
    tnValue* result = parseInFigure(figure, [&] { tamexpectconstruct("posture", posture); });
    return tnDeferredDestruction::isGoing(figure) ? nullptr : result;
}

tnValue* ReadEnvironment(const char* path)
{
    tnDeferredDestruction deferred;
    return ReadEnvironment(path, nullptr);
}

tnValue* ReadEnvironment(const char* path, bool* readCleanly)
{
    tnDeferredDestruction deferred;
    if (readCleanly)
        *readCleanly = false;
    if (refuseNested())
        return nullptr;
    std::string found;
    if (!tamfindfile(found, path, TNLdir)) {
        error("can't find environment file \"%s\"\n", path ? path : "");
        return nullptr;
    }
    ReadingMark mark;
    parsevalue.nil();
    initparser(0);
    if (!initlex(found.c_str(), PREFIX)) {
        env->inParser = 0;
        return nullptr;
    }
    infofile("env", nullptr, found.c_str(), nullptr);
    tamparse();
    tnValue* result = answer();
    if (readCleanly)
        *readCleanly = tamlasterrors == 0;
    terminatelex();
    rerootheldfigures();
    registerNewConstraints();
    tnHumanImp::settleBalancesRead();
    return result;
}

void tamcleanup()
{
    tnDeferredDestruction deferred;
    if (!env)
        return;
    finishFigures();
    env->inParser = 0;
    dropMalformedJoints();
    if (!env->isCleanTree())
        MkTamselTree();
}

// A constraint whose sites both lack a figure holds nothing to re-root and is passed over.
int rerootheldfigures()
{
    tnDeferredDestruction deferred;
    if (!env)
        return 1;
    for (bool again = true; again;) {
        again = false;
        for (tnConstraint* constraint : gList::snapshot<tnConstraint>(env->getConstraints())) {
            if (!constraint->hasFlag(tnConstraint::CF_UNTOUCHED) ||
                constraint->getEndEffectorType() != tnValue::V_SITE ||
                constraint->getGoalType() != tnValue::V_SITE)
                continue;
            tnSite* end = constraint->getEndEffectorSite();
            tnSite* goal = constraint->getGoalSite();
            if (!end || !goal || !(isWorldBase(end) || isWorldBase(goal)))
                continue;
            if (reroot(constraint, end, goal)) {
                again = true;
                break;
            }
        }
    }
    return 1;
}
