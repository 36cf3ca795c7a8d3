// The figure table: "figure", "posture" and "postureref" blocks and their fields.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "gList.h"
#include "gMatrix.h"
#include "language/tnBlocks.h"
#include "language/tnTamselFiles.h"
#include "tnEval.h"
#include "tnFieldReports.h"
#include "tnFigureImp.h"
#include "tnGlobal.h"
#include "tnJointFunctions.h"
#include "tnKeywords.h"
#include "tnLexer.h"
#include "tnMatrix.h"
#include "tnMessages.h"
#include "tnParserState.h"
#include "tnPosture.h"
#include "tnRotation.h"
#include "tnScene.h"
#include "tnSim.h"
#include "tnSiteImp.h"
#include "tnStatements.h"
#include "tnTree.h"

namespace {

// Taken when a posture block opens; read by the posture's "location".
gMatrix posturetoetip;
// Where the head faced when the posture block opened; keepFooting turns the figure until its head
// faces this way again.
float postureheading[3] = {0, 0, 0};
// Set by a "user_defined" field and cleared when the next posture block opens. It affects a
// "location" read after it, so the order of the two fields in a block matters.
int postureuserdefined = 0;

// Looks a site up by its full name, so "right_toes.toetip" of a figure named fig1 is sought as
// "fig1.right_toes.toetip". Callers must expect null for a figure without that site.
tnSite* humanSite(tnFigureImp* figure, const char* part)
{
    std::string name = std::string(figure->getName() ? figure->getName() : "") + "." + part;
    return lookupsite(name.c_str(), 0);
}

// The horizontal heading of a z axis: y dropped, unit length (zero stays zero).
void heading(float out[3], const float z[3])
{
    // A z axis with y exactly 1 points straight up and has no horizontal part, so x stands in for
    // it and the heading is (1,0,0). A tilted one such as (0.6,0.8,0) also ends as (1,0,0), by
    // scaling.
    out[0] = z[1] == 1.0f ? 1.0f : z[0];
    out[1] = 0.0f;
    out[2] = z[2];
    if (out[0] != 0.0f || out[2] != 0.0f)
        unitize(out);
}

// Has to run before the fields of the block are read: a later "location" is fitted to where the
// toe and head were at this moment, and the figure may have moved by then.
void takePostureMarks(tnFigureImp* figure)
{
    posturetoetip = gMatrix();
    postureuserdefined = 0;
    if (!figure || !figure->getHuman())
        return;
    if (tnSite* toe = humanSite(figure, "right_toes.toetip"))
        toe->getGlobal(posturetoetip);
    if (tnSite* sight = humanSite(figure, "bottom_head.sight")) {
        gMatrix m;
        sight->getGlobal(m);
        heading(postureheading, m.m[2]);
    }
}

// The dot product of two unit vectors can round to just above 1, where acos gives nan; that case
// is taken as no turn, so no nan reaches the figure's matrix.
float safeacos(float x)
{
    if (x > 1.0f || x < -1.0f) {
        std::printf("FPE! acos(domain)\n");
        return 0.0f;
    }
    return x == 1.0f ? 0.0f : std::acos(x);
}

// The pointer carries no type of its own: the enclosing block tells whether it is a figure or a
// posture. Calling this once another block is open would cast to the wrong class.
tnFigureImp* figureOfBlock(void* object)
{
    if (!object)
        return nullptr;
    if (tamenclosingblock() == TK_FIGURE)
        return static_cast<tnFigureImp*>(object);
    return static_cast<tnFigureImp*>(static_cast<tnPosture*>(object)->getFigure());
}

// A human keeps its right toe tip where it was and its head's heading.
void keepFooting(tnFigureImp* figure, gMatrix& M)
{
    gMatrix L, Linv;
    GetFigureLocation(figure, &L);
    // Translations sit in row 3 and products apply left to right, so multiplying a global matrix
    // by Linv gives it relative to the figure, and multiplying that by M gives it as the new
    // location would place it.
    inverthomomatrix(Linv.m, L.m);
    tnSite* toe = humanSite(figure, "right_toes.toetip");
    tnSite* sight = humanSite(figure, "bottom_head.sight");
    if (!toe || !sight)
        return;
    gMatrix A, B;
    toe->getGlobal(A);
    hmatmult(A.m, A.m, Linv.m);
    sight->getGlobal(B);
    hmatmult(B.m, B.m, Linv.m);
    hmatmult(B.m, B.m, M.m);
    float v[3];
    heading(v, B.m[2]);
    float angle = safeacos(dotproduct(v, postureheading));
    float axis[3];
    // Both headings lie in the horizontal plane, so the axis is vertical and the turn leaves the
    // figure's tilt alone. The order of the operands sets the direction of the turn.
    crossproduct(axis, v, postureheading);
    unitize(axis);
    gMatrix turn;
    axisangletomatrix(turn.m, axis, angle);
    hmatmult(M.m, M.m, turn.m);
    gMatrix placed;
    // Computed after the turn, because the turn also swings the toe about the origin. What is left
    // is a shift: a toe now at x 5 that was marked at x 2 moves the figure by -3 in x.
    hmatmult(placed.m, A.m, M.m);
    for (int i = 0; i < 3; ++i)
        M.m[3][i] -= placed.m[3][i] - posturetoetip.m[3][i];
}

void locationField(Tamkey* key, tnValue* value, void* object)
{
    tnValue v;
    evalval(&v, value);
    if (!checktype(&v, tnValue::V_MATRIX, key->name))
        return;
    tnFigureImp* figure = figureOfBlock(object);
    if (!figure)
        return;
    gMatrix M(v.matrix);
    // In a posture block a plain figure, or a user-defined posture, takes its rotation and height
    // from the value but keeps its present x and z. In a figure block the matrix is used as given.
    if (key->block != TK_FIGURE) {
        if (!figure->getHuman() || postureuserdefined) {
            gMatrix L;
            GetFigureLocation(figure, &L);
            M.m[3][0] = L.m[3][0];
            M.m[3][2] = L.m[3][2];
        } else {
            keepFooting(figure, M);
        }
    } else if (figure->getAttached() && !figure->isBeingRead()) {
        // Walks a copy of the list, so the loop holds even if setRootJoint changes which figures
        // are attached.
        for (tnFigureImp* attached : gList::snapshot<tnFigureImp>(figure->getAttached()))
            attached->setRootJoint();
    }
    // Taken first: a figure that cannot be placed is destroyed by the placement.
    const std::string name = figure->getName() ? figure->getName() : "";
    if (!SetFigureLocation(figure, &M))
        error("figure %s: no root to place it from\n", name.c_str());
}

void rootField(Tamkey* key, tnValue* value, void* object)
{
    const char* name = valtostring(value);
    if (!name) {
        invalidexpr(key->name);
        return;
    }
    tnSiteImp* site = lookupsite(name, 0);
    if (!site) {
        error("figure root: no such site '%s'\n", name);
        return;
    }
    tnFigureImp* figure = figureOfBlock(object);
    if (!figure)
        return;
    // The two ways differ in who is told: after setRootSite the scene must be informed that the
    // tree changed, while the optimized path leaves that to setRoot.
    if (tnSim::getOptimizeSetRoot()) {
        figure->setRoot(site);
    } else {
        figure->setRootSite(site);
        SceneTreeChangedIn(figure);
    }
}

// A bad name or an unknown site is reported and still returns 1; 0 is kept for a missing figure or
// a root joint that could not be set.
int attachmentField(Tamkey* key, tnValue* value, tnFigureImp* figure)
{
    if (!figure)
        return 0;
    const char* name = valtostring(value);
    if (!name) {
        invalidexpr(key->name);
        return 1;
    }
    tnSiteImp* site = lookupsite(name, 0);
    if (!site) {
        error("figure attachment: no such site '%s'\n", name);
        return 1;
    }
    if (!figure->setRootJoint(site)) {
        error("figure attachment: figure '%s' invalid", figure->getName() ? figure->getName() : "");
        return 0;
    }
    if (tnSim::getOptimizeSetRoot())
        figure->setCleanTree(0);
    SceneTreeChangedIn(figure);
    return 1;
}

int meshField(Tamkey* key, tnValue* value, tnFigureImp* figure)
{
    // The text returned by checkstring may belong to v, so v has to outlive the file search.
    tnValue v;
    evalval(&v, value);
    const char* file = checkstring(&v, key->name);
    if (!file)
        return 1;
    // After the current folder, beside the file read, where the writer names it from.
    char directory[LEX_NAME_MAX] = "";
    getcurrentlexdir(directory);
    std::string found;
    if (!tamfindfile(found, file, directory)) {
        error("Cannot find Cal3D config file %s in path %s \n", file, found.c_str());
        return 0;
    }
    figure->setMesh(found.c_str());
    return 1;
}

}  // namespace

// TK_UNDEF stands for the top level, where no block is open; tamblock_figure relies on it to tell
// a misplaced figure block.
int tamenclosingblock() { return tamstate ? tamstate->block : TK_UNDEF; }

int tamblockid(const char* keyword)
{
    Tamkey* key = tamkey(keyword);
    return key ? key->id : -1;
}

// A figure is found or made by its name; a new one stays flagged as being read until the parse
// ends.
int tamblock_figure(Tamkey* key, const char* name)
{
    // The error does not end the block: the figure still becomes the current object, so the fields
    // that follow are read into it.
    if (tamenclosingblock() != TK_UNDEF)
        error("invalid figure block\n");
    if (tnFigureImp* figure = lookupfigurename(name, 1))
        settamstate(key->id, figure, 0);
    return 1;
}

// Outside a figure block the posture has no figure to pose: its content is read into nothing.
int tamblock_posture(Tamkey* key, const char* name)
{
    tnFigureImp* figure = nullptr;
    if (tamenclosingblock() != TK_FIGURE)
        error("invalid posture/postureref block\n");
    else
        figure = static_cast<tnFigureImp*>(tamstate->object.get());
    if (!figure) {
        // The state is pushed even without an object, so the fields inside still have a block to
        // belong to; tamfield_figure returns 0 for them on the null object.
        settamstate(key->id, nullptr, 0);
        return 1;
    }
    takePostureMarks(figure);
    // A posture of the same name is reused, so a repeated block changes it instead of adding a
    // second one.
    tnPosture* posture = tnPosture::find(figure, name);
    if (!posture)
        posture = new tnPosture(figure, name);
    settamstate(key->id, posture, 0);
    return 1;
}

int tamfield_figure(Tamkey* key, tnValue* value, void* object, int)
{
    if (!object)
        return 0;
    const char* name = key->name;
    if (!std::strcmp(name, "location")) {
        locationField(key, value, object);
        return 1;
    }
    if (!std::strcmp(name, "root")) {
        rootField(key, value, object);
        return 1;
    }
    if (!std::strcmp(name, "user_defined")) {
        postureuserdefined = 1;
        return 1;
    }
    // From here on the object is taken to be a figure. A field that a posture block may also hold
    // belongs above this cast, and must get its figure through figureOfBlock.
    auto* figure = static_cast<tnFigureImp*>(object);
    if (!std::strcmp(name, "attachment"))
        return attachmentField(key, value, figure);
    if (!std::strcmp(name, "mesh"))
        return meshField(key, value, figure);
    // Only "yes" has an effect; another text leaves the skin as it was, without an error.
    if (!std::strcmp(name, "Smooth")) {
        const char* text = valtostring(value);
        if (!text)
            invalidexpr(name);
        else if (!std::strcmp(text, "yes"))
            figure->setSmoothSkin(1);
        return 1;
    }
    tnValue v;
    evalval(&v, value);
    if (!std::strcmp(name, "archive")) {
        // Whatever name was not matched above ends in the number branch and sets the human
        // version, so a new field needs a branch of its own before this one.
        if (const char* archive = checkstring(&v, name))
            figure->setArchive(archive);
    } else if (checktype(&v, tnValue::V_NUMBER, name)) {
        figure->setHumanVersion(v.number);  // "human_version"
    }
    return 1;
}
