// The polygon-surface functions, the surface and mesh classes and the polygon helpers called with
// what they cannot use: no surface, node, edge, face and curve indices out of range, no result.
// Each row runs in a child of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gMatrix.h"
#include "gVector.h"
#include "psurf.h"
#include "support/PsurfBuilders.h"
#include "support/RefusalRows.h"
#include "support/StartUp.h"
#include "tnGeometryHandler.h"
#include "tnMeshGeometry.h"
#include "tnMeshInternals.h"
#include "tnPolygon.h"
#include "tnPsurf.h"

namespace {

using refusal::Says;

// Gives each test a unit cube with eight nodes and six faces, so 8 is the first node index and 6
// the first face index that does not exist. The rows below lean on these two numbers; a different
// shape here would turn many of the refused calls into valid ones. The tests share nothing else:
// result variables are declared in each test body and captured by reference.
class GeometryRefusals : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The start-up call comes first, ahead of the cube and of every row that calls into the
        // library.
        startUp();
        // The smart pointer keeps the surface alive for the whole test, and cube is only a plain
        // view of it for calls that take a raw pointer. Code that frees or replaces the surface
        // through cube would leave the owner with a stale pointer.
        owned = unitCube();
        cube = owned.get();
    }
    PsurfPtr owned;
    tnPsurf* cube = nullptr;
};

// Every flat function that takes a surface, given none.
TEST_F(GeometryRefusals, PsurfWithoutSurface)
{
    // Valid places for points, distances, a matrix and an index. With these in order, the missing
    // surface is the one thing wrong with a call, so a refusal cannot be put down to a null
    // result. The values are all zero and are not checked afterwards; the rows look at the return
    // value only.
    float p[3] = {}, q[3] = {}, d = 0;
    float m[4][4] = {};
    int index = 0;
    // A row has a name, a call that yields true when the refusal has the expected form, and
    // optionally Says::Nothing for a call that refuses without a message. The expected value
    // depends on the function. Most return 0. Those that return an index, such as newnode, newface
    // and findedge, use -1, because 0 is a valid index, and so do the distance functions.
    // Functions that return a pointer give null, and the two field getters report failure with a
    // value other than 0. A new row has to follow the convention of its own function.
    refusal::run({
        {"getpsurffields", [] { return getpsurffields(nullptr, ESSENTIAL_FIELDS) != 0; },
         Says::Nothing},
        {"getessentialpsurffields", [] { return getessentialpsurffields(nullptr) != 0; },
         Says::Nothing},
        {"whatpsurfhas", [] { return whatpsurfhas(nullptr) == 0; }, Says::Nothing},
        {"psurffacenormals", [] { return psurffacenormals(nullptr) == 0; }},
        {"psurffacenormal", [] { return psurffacenormal(nullptr, 0) == 0; }},
        {"psurfnodenormals", [] { return psurfnodenormals(nullptr) == 0; }},
        {"psurfnodenormal", [] { return psurfnodenormal(nullptr, 0) == 0; }},
        {"psurfnormals", [] { return psurfnormals(nullptr) == 0; }},
        {"psurfnodetofaceref", [] { return psurfnodetofaceref(nullptr) == 0; }},
        {"psurfnodetoedgeref", [] { return psurfnodetoedgeref(nullptr) == 0; }},
        {"psurffacetoedgeref", [] { return psurffacetoedgeref(nullptr) == 0; }},
        {"psurfrefs", [] { return psurfrefs(nullptr) == 0; }},
        {"connectedfaces", [] { int out[8]; return connectedfaces(nullptr, 0, out) == 0; }},
        {"psurfdimensions", [] { return psurfdimensions(nullptr) == 0; }},
        {"psurffacecenters", [] { return psurffacecenters(nullptr) == 0; }},
        {"psurffacecenter", [] { return psurffacecenter(nullptr, 0) == 0; }},
        {"psurfedgecenter", [&] { return psurfedgecenter(nullptr, 0, p) == 0; }},
        {"computefaceeqns", [] { return computefaceeqns(nullptr) == 0; }},
        {"psurfedges", [] { return psurfedges(nullptr) == 0; }},
        {"genedgedl", [] { return genedgedl(nullptr) == 0; }},
        {"printedgedl", [] { return printedgedl(nullptr) == 0; }},
        {"ptinface", [&] { return ptinface(nullptr, 0, p) == 0; }},
        {"rayfaceintersection", [&] { return rayfaceintersection(p, p, q, nullptr, 0) == 0; }},
        {"pt_to_face_distance", [&] { return pt_to_face_distance(nullptr, 0, p, &d, q, &index) == -1; }},
        {"line_to_face_distance",
         [&] { return line_to_face_distance(nullptr, 0, p, q, &d, q, &index) == -1; }},
        {"plane_to_face_distance",
         [&] { return plane_to_face_distance(nullptr, 0, p, q, &d, q, &index) == -1; }},
        {"psurfclippingplanes",
         [&] { return psurfclippingplanes(nullptr, m, p, q, &d, &d) == 0; }},
        {"psurfbbox", [&] { return psurfbbox(nullptr, m, p, q) == 0; }},
        {"newnode", [] { return newnode(nullptr, 1) == -1; }},
        {"newface", [] { return newface(nullptr, 3) == -1; }},
        {"deleteface", [] { return deleteface(nullptr, 0) == 0; }},
        {"deleteedge", [] { return deleteedge(nullptr, 0) == 0; }},
        {"deletenode", [] { return deletenode(nullptr, 0, 1) == 0; }},
        {"addvertex", [] { return addvertex(nullptr, 0, 0, 1, 2) == 0; }},
        {"splitface", [] { return splitface(nullptr, 0, 0, 2) == 0; }},
        {"splitedge", [] { return splitedge(nullptr, 0) == 0; }},
        {"reverseface", [] { return reverseface(nullptr, 0) == 0; }},
        {"fixfaceorientation", [] { return fixfaceorientation(nullptr, 0) == 0; }},
        {"findedge", [] { return findedge(nullptr, 0, 1) == -1; }},
        {"zappsurf", [] { return zappsurf(nullptr, 0, 0, 0) == 0; }},
        {"zapedgepsurf", [] { return zapedgepsurf(nullptr, 0) == 0; }},
        {"checkpsurf", [] { return checkpsurf(nullptr) == 0; }},
        {"splitedgeforextrusion", [] { return splitedgeforextrusion(nullptr, 0, 0, 1) == 0; }},
        {"splitfaceatextrudednode", [] { return splitfaceatextrudednode(nullptr, 0, 0, 0) == 0; }},
        {"splitfaceatextrudededge", [] { return splitfaceatextrudededge(nullptr, 0, 0, 1) == 0; }},
        {"extrudenode", [] { return extrudenode(nullptr, 0, 1, 1) == 0; }},
        {"extrudeedge", [] { return extrudeedge(nullptr, 0, 1, 1) == 0; }},
        {"extrudeface", [] { return extrudeface(nullptr, 0, 1) == 0; }},
        {"triangulateface", [] { return triangulateface(nullptr, 0) == 0; }},
        {"convexifyface", [] { return convexifyface(nullptr, 0) == 0; }},
        {"dividefaceatedges", [] { return dividefaceatedges(nullptr, 0) == 0; }},
        {"dividefaceatvertices", [] { return dividefaceatvertices(nullptr, 0) == 0; }},
        {"orientpsurf", [] { return orientpsurf(nullptr) == 0; },
         Says::Nothing},
        {"orientface", [] { return orientface(nullptr, 0) == 0; },
         Says::Nothing},
        {"properlyoriented", [] { return properlyoriented(nullptr, 0, 0, 1) == 0; },
         Says::Nothing},
        {"reorientface", [] { return reorientface(nullptr, 0) == 0; },
         Says::Nothing},
        {"csurfize", [] { return csurfize(nullptr, nullptr, "b") == 0; },
         Says::Nothing},
        {"splitAlongCsurfs", [] { return splitAlongCsurfs(nullptr, nullptr, "b") == 0; },
         Says::Nothing},
        {"evalpsurfcurve", [&] { return evalpsurfcurve(nullptr, 0, 0.5f, p) == 0; },
         Says::Nothing},
        {"evalbeziercurve", [&] { return evalbeziercurve(nullptr, 0, 0.5f, p) == 0; }},
        {"evalbeziercurve_tangent", [&] { return evalbeziercurve_tangent(nullptr, 0, 0.5f, p) == 0; }},
        {"evalbeziercurve_normal", [&] { return evalbeziercurve_normal(nullptr, 0, 0.5f, p) == 0; }},
        {"approxbeziercurve_tan_norm",
         [&] { return approxbeziercurve_tan_norm(nullptr, 0, 0.5f, p, q) == 0; }},
        {"evalruledsurface", [&] { return evalruledsurface(nullptr, 0, 0.5f, 0.5f, p) == 0; }},
        {"evalsurfrev", [&] { return evalsurfrev(nullptr, 0, 0.5f, 0.5f, 0, q, p) == 0; }},
        {"evalcoonspatch", [&] { return evalcoonspatch(nullptr, 0, 0.5f, 0.5f, p) == 0; }},
        {"evalbezierpatch", [&] { return evalbezierpatch(nullptr, 0, 0.5f, 0.5f, 0, q, p) == 0; }},
        {"evalpsurftube", [&] { return evalpsurftube(nullptr, 0, 0.5f, 0.5f, 0, q, p) == 0; }},
        {"copypsurf", [] { return copypsurf(nullptr) == nullptr; },
         Says::Nothing},
        {"copypsurfcurves", [] { return copypsurfcurves(nullptr, nullptr) == 0; },
         Says::Nothing},
        {"transformpsurf", [&] { return transformpsurf(nullptr, m) == 0; },
         Says::Nothing},
        {"scalepsurf", [&] { return scalepsurf(nullptr, p) == 0; },
         Says::Nothing},
        {"getpsurfattributes", [] { return getpsurfattributes(nullptr) == nullptr; },
         Says::Nothing},
        {"getfaceattribute", [] { return getfaceattribute(nullptr, 0) == nullptr; },
         Says::Nothing},
        {"facearea", [] { return facearea(nullptr, 0) == 0.0f; }},
        {"mergepsurfs", [] { return mergepsurfs(nullptr, nullptr) == 0; },
         Says::Nothing},
        {"fwritepsurf", [] { return fwritepsurf(nullptr, stdout, 0, 0) == 0; },
         Says::Nothing},
    });
}

// Indices a surface does not have, and missing results, on a unit cube.
TEST_F(GeometryRefusals, PsurfIndices)
{
    // As in the rows without a surface, these are usable arguments, so that each row has one kind
    // of mistake: an index that does not exist, or a result or input that is null.
    float p[3] = {}, q[3] = {}, d = 0;
    int index = 0;
    // Several rows use the first index past the end, 6 for faces and 8 for nodes, which is what an
    // off-by-one bound check would let through; others use -1 or a number far outside. In the row
    // on a bad corner the face is valid and only corner 9 is not. The last rows need no surface.
    // Two of them go the other way: wherepsurf and psurffieldname must return some text even for a
    // code they do not know, so that a caller can print the answer without testing it for null.
    refusal::run({
        {"psurffacenormal face out of range", [&] { return psurffacenormal(cube, 99) == 0; }},
        {"psurfnodenormal node negative", [&] { return psurfnodenormal(cube, -1) == 0; }},
        {"connectedfaces face out of range", [&] { int out[8]; return connectedfaces(cube, 6, out) == 0; },
         Says::Nothing},
        {"connectedfaces null result", [&] { return connectedfaces(cube, 0, nullptr) == 0; }},
        {"psurffacecenter face out of range", [&] { return psurffacecenter(cube, 6) == 0; }},
        {"psurfedgecenter edge out of range", [&] { return psurfedgecenter(cube, 999, p) == 0; },
         Says::Nothing},
        {"psurfedgecenter null result", [&] { return psurfedgecenter(cube, 0, nullptr) == 0; }},
        {"ptinface face out of range", [&] { return ptinface(cube, 6, p) == 0; },
         Says::Nothing},
        {"ptinface null point", [&] { return ptinface(cube, 0, nullptr) == 0; }},
        {"rayfaceintersection face out of range", [&] { return rayfaceintersection(p, p, q, cube, 6) == 0; },
         Says::Nothing},
        {"pt_to_face_distance face out of range",
         [&] { return pt_to_face_distance(cube, -1, p, &d, q, &index) == -1; }, Says::Nothing},
        {"pt_to_face_distance null results",
         [&] { return pt_to_face_distance(cube, 0, p, nullptr, nullptr, nullptr) == -1; }},
        {"line_to_face_distance face out of range",
         [&] { return line_to_face_distance(cube, 60, p, q, &d, q, &index) == -1; }, Says::Nothing},
        {"plane_to_face_distance face out of range",
         [&] { return plane_to_face_distance(cube, 60, p, q, &d, q, &index) == -1; }, Says::Nothing},
        {"psurfbbox null bounds", [&] { return psurfbbox(cube, nullptr, nullptr, nullptr) == 0; }},
        {"newnode negative count", [&] { return newnode(cube, -4) == -1; },
         Says::Nothing},
        {"newface too few nodes", [&] { return newface(cube, -1) == -1; },
         Says::Nothing},
        {"deleteface out of range", [&] { return deleteface(cube, 6) == 0; },
         Says::Nothing},
        {"deleteedge out of range", [&] { return deleteedge(cube, 400) == 0; },
         Says::Nothing},
        {"deletenode out of range", [&] { return deletenode(cube, 8, 1) == 0; },
         Says::Nothing},
        {"addvertex face out of range", [&] { return addvertex(cube, 6, 0, 1, 2) == 0; },
         Says::Nothing},
        {"splitface face out of range", [&] { return splitface(cube, 9, 0, 2) == 0; },
         Says::Nothing},
        {"splitface corner out of range", [&] { return splitface(cube, 0, 0, 9) == 0; },
         Says::Nothing},
        {"reverseface out of range", [&] { return reverseface(cube, 6) == 0; },
         Says::Nothing},
        {"fixfaceorientation out of range", [&] { return fixfaceorientation(cube, 6) == 0; },
         Says::Nothing},
        {"findedge node out of range", [&] { return findedge(cube, 0, 99) == -1; }},
        {"extrudenode out of range", [&] { return extrudenode(cube, 8, 1, 1) == 0; },
         Says::Nothing},
        {"extrudeedge out of range", [&] { return extrudeedge(cube, 999, 1, 1) == 0; },
         Says::Nothing},
        {"extrudeface out of range", [&] { return extrudeface(cube, 6, 1) == 0; },
         Says::Nothing},
        {"triangulateface out of range", [&] { return triangulateface(cube, 6) == 0; },
         Says::Nothing},
        {"dividefaceatedges out of range", [&] { return dividefaceatedges(cube, 6) == 0; },
         Says::Nothing},
        {"dividefaceatvertices out of range", [&] { return dividefaceatvertices(cube, 6) == 0; },
         Says::Nothing},
        {"orientface out of range", [&] { return orientface(cube, 6) == 0; },
         Says::Nothing},
        {"properlyoriented face out of range", [&] { return properlyoriented(cube, 6, 0, 1) == 0; },
         Says::Nothing},
        {"reorientface out of range", [&] { return reorientface(cube, 6) == 0; },
         Says::Nothing},
        {"evalpsurfcurve curve out of range", [&] { return evalpsurfcurve(cube, 3, 0.5f, p) == 0; },
         Says::Nothing},
        {"evalbeziercurve curve out of range", [&] { return evalbeziercurve(cube, 3, 0.5f, p) == 0; },
         Says::Nothing},
        {"evalruledsurface patch out of range", [&] { return evalruledsurface(cube, 3, 0.5f, 0.5f, p) == 0; },
         Says::Nothing},
        {"evalcoonspatch patch out of range", [&] { return evalcoonspatch(cube, 3, 0.5f, 0.5f, p) == 0; },
         Says::Nothing},
        {"evalbezierpatch patch out of range",
         [&] { return evalbezierpatch(cube, 3, 0.5f, 0.5f, 0, q, p) == 0; },
         Says::Nothing},
        {"evalsurfrev patch out of range", [&] { return evalsurfrev(cube, 3, 0.5f, 0.5f, 0, q, p) == 0; },
         Says::Nothing},
        {"evalpsurftube patch out of range", [&] { return evalpsurftube(cube, 3, 0.5f, 0.5f, 0, q, p) == 0; },
         Says::Nothing},
        {"transformpsurf null matrix", [&] { return transformpsurf(cube, nullptr) == 0; }},
        {"scalepsurf null scale", [&] { return scalepsurf(cube, nullptr) == 0; },
         Says::Nothing},
        {"getfaceattribute out of range", [&] { return getfaceattribute(cube, 6) == nullptr; },
         Says::Nothing},
        {"facearea out of range", [&] { return facearea(cube, 6) == 0.0f; },
         Says::Nothing},
        {"mergepsurfs null second", [&] { return mergepsurfs(cube, nullptr) == 0; },
         Says::Nothing},
        {"fwritepsurf null file", [&] { return fwritepsurf(cube, nullptr, 0, 0) == 0; },
         Says::Nothing},
        {"csurfize null file", [&] { return csurfize(cube, nullptr, nullptr) == 0; }},
        {"readpsurf null name", [] { return readpsurf(nullptr, nullptr, nullptr, nullptr) == nullptr; },
         Says::Nothing},
        {"wherepsurf unknown code", [] { return wherepsurf(-7) != nullptr; }, Says::Nothing},
        {"psurffieldname no field", [] { return psurffieldname(0) != nullptr; }, Says::Nothing},
        {"sprintpsurffields null buffer", [] { return sprintpsurffields(nullptr, 0, 3) == nullptr; },
         Says::Nothing},
        {"psurfalloclists null lengths", [] { return psurfalloclists(3, nullptr) == nullptr; }},
        {"printindices null values", [] { return printindices("x", nullptr, 3) == 0; }},
        {"triarea null point", [] { const float a[3] = {}; return triarea(a, nullptr, a) == 0.0f; }},
        {"bernstein negative order", [] { return bernstein(-2, 5, 0.5f) == 0.0f; }, Says::Nothing},
    });
}

// The surface class's accessors with indices it does not have.
TEST_F(GeometryRefusals, PsurfClass)
{
    // Receives coordinates, normals and centres from the accessors that take a vector by
    // reference. Nothing is asserted about its content after a refused call.
    gVector v;
    float u = 0, w = 0, f3[3] = {};
    // An accessor without a return value has nothing to compare, so its row calls it and then
    // returns true: the row passes if the call comes back and the message is as expected. Where a
    // method is overloaded, as getNodeCoords and write are, the null is cast to float*, char* or
    // FILE* to choose the overload under test; a bare nullptr would not say which one is meant. A
    // row for another overload needs a cast of its own.
    refusal::run({
        {"getMaterial out of range", [&] { return cube->getMaterial(9) == nullptr; },
         Says::Nothing},
        {"getNodeCoordinates out of range", [&] { return cube->getNodeCoordinates(8, &v) == 0; },
         Says::Nothing},
        {"getNodeCoordinates null result", [&] { return cube->getNodeCoordinates(0, nullptr) == 0; },
         Says::Nothing},
        {"getNodeCoords out of range", [&] { cube->getNodeCoords(8, v); return true; },
         Says::Nothing},
        {"getNodeCoords float null", [&] { cube->getNodeCoords(0, static_cast<float*>(nullptr)); return true; },
         Says::Nothing},
        {"getNodeNormal out of range", [&] { cube->getNodeNormal(-1, v); return true; },
         Says::Nothing},
        {"getNodeColor out of range", [&] { cube->getNodeColor(8, f3); return true; },
         Says::Nothing},
        {"getFaceNormal out of range", [&] { cube->getFaceNormal(6, v); return true; },
         Says::Nothing},
        {"getFaceTexCoords out of range", [&] { return cube->getFaceTexCoords(6, 0, u, w) == 0; },
         Says::Nothing},
        {"getNumFaceVertices out of range", [&] { return cube->getNumFaceVertices(6) == 0; }, Says::Nothing},
        {"getNumFaceEdges out of range", [&] { return cube->getNumFaceEdges(6) == 0; },
         Says::Nothing},
        {"getNumNodeFaces out of range", [&] { return cube->getNumNodeFaces(8) == 0; },
         Says::Nothing},
        {"getNumNodeEdges out of range", [&] { return cube->getNumNodeEdges(-2) == 0; },
         Says::Nothing},
        {"getFaceCenter out of range", [&] { return cube->getFaceCenter(6, v) == 0; },
         Says::Nothing},
        {"getFaceSmoothShade out of range", [&] { return cube->getFaceSmoothShade(6) == 0; },
         Says::Nothing},
        {"getFaceArea out of range", [&] { return cube->getFaceArea(6) == 0.0f; },
         Says::Nothing},
        {"bbox null bounds", [&] { return cube->bbox(gMatrix(), nullptr, nullptr, 0) == 0; }},
        {"setNodeLocation out of range", [&] { gVector p(1, 1, 1); cube->setNodeLocation(8, p); return true; },
         Says::Nothing},
        {"deleteNode out of range", [&] { return cube->deleteNode(8, 1) == 0; },
         Says::Nothing},
        {"deleteEdge out of range", [&] { return cube->deleteEdge(99) == 0; },
         Says::Nothing},
        {"deleteFace out of range", [&] { return cube->deleteFace(6) == 0; },
         Says::Nothing},
        {"reverseFace out of range", [&] { return cube->reverseFace(6) == 0; },
         Says::Nothing},
        {"write null path", [&] { return cube->write(static_cast<char*>(nullptr), 0, 0) == 0; }},
        {"write null file", [&] { return cube->write(static_cast<FILE*>(nullptr), 0, 0) == 0; },
         Says::Nothing},
        {"saveToArchive null owner", [&] { return cube->saveToArchive(nullptr, nullptr, 0) == 0; },
         Says::Nothing},
        {"initTexCoordsFace out of range", [&] { cube->initTexCoordsFace(6); return true; },
         Says::Nothing},
        {"setTexCoord out of range", [&] { cube->setTexCoord(6, 0, 0, 0); return true; },
         Says::Nothing},
        {"getScaleVector null", [&] { cube->getScaleVector(nullptr); return true; }, Says::Nothing},
        {"readFromFile null", [] { return tnPsurf::readFromFile(nullptr, nullptr) == nullptr; },
         Says::Nothing},
        {"read null name", [] { return tnGeometry::read(nullptr, nullptr) == nullptr; },
         Says::Nothing},
    });
}

TEST_F(GeometryRefusals, MeshGeometry)
{
    // Builds a new mesh on each call, with three nodes and one face. Valid nodes are therefore 0
    // to 2 and the only valid face is 0, so the rows use node 3 and face 1 as the first indices
    // out of range. As no mesh is shared, a row cannot be affected by what an earlier one did to
    // it.
    auto mesh = [] { return new tnMeshGeometry(3, 1, nullptr); };
    gVector v;
    float u = 0, w = 0;
    // The first row builds its own mesh with negative counts and expects both to read as 0, so
    // that later loops over nodes and faces do nothing. For getFaceNode the face and the corner
    // are tested apart: face 1 with corner 0, then face 0 with corner 3, which is one past the
    // last corner of a triangle. A check on the face alone would pass the first and miss the
    // second. Methods that return an index answer -1, since 0 is a real node or edge.
    refusal::run({
        {"negative counts", [] { tnMeshGeometry m(-3, -1, nullptr); return m.getNumNodes() == 0 && m.getNumFaces() == 0; },
         Says::Nothing},
        {"getNodeCoords out of range", [&] { mesh()->getNodeCoords(3, v); return true; },
         Says::Nothing},
        {"getNodeNormal out of range", [&] { mesh()->getNodeNormal(-1, v); return true; },
         Says::Nothing},
        {"getNodeColor out of range", [&] { mesh()->getNodeColor(3, v); return true; },
         Says::Nothing},
        {"getFaceNormal out of range", [&] { mesh()->getFaceNormal(1, v); return true; },
         Says::Nothing},
        {"getFaceNode face out of range", [&] { return mesh()->getFaceNode(1, 0) == -1; },
         Says::Nothing},
        {"getFaceNode corner out of range", [&] { return mesh()->getFaceNode(0, 3) == -1; },
         Says::Nothing},
        {"getFaceEdge out of range", [&] { return mesh()->getFaceEdge(4, 0) == -1; },
         Says::Nothing},
        {"getFaceTexCoords out of range", [&] { return mesh()->getFaceTexCoords(1, 0, u, w) == 0; },
         Says::Nothing},
        {"getFaceCenter out of range", [&] { return mesh()->getFaceCenter(1, v) == 0; },
         Says::Nothing},
        {"getMaterial out of range", [&] { return mesh()->getMaterial(5) == nullptr; },
         Says::Nothing},
        {"getLandmark out of range", [&] { return mesh()->getLandmark(0) == nullptr; },
         Says::Nothing},
        {"getVertexBones out of range", [&] { int b[4]; return mesh()->getVertexBones(3, b) == 0; },
         Says::Nothing},
        {"getVertexBones null result", [&] { return mesh()->getVertexBones(0, nullptr) == 0; }},
        {"getEdgeHead out of range", [&] { return mesh()->getEdgeHead(99) == -1; },
         Says::Nothing},
        {"setNodeLocation out of range", [&] { gVector p(1, 1, 1); mesh()->setNodeLocation(3, p); return true; },
         Says::Nothing},
        {"bbox null bounds", [&] { return mesh()->bbox(gMatrix(), nullptr, nullptr, 0) == 0; }},
        {"writeToPsurf null path", [&] { mesh()->writeToPsurf(nullptr, 0, 0); return true; },
         Says::Nothing},
        {"getScaleVector null", [&] { mesh()->getScaleVector(nullptr); return true; }, Says::Nothing},
    });
}

TEST_F(GeometryRefusals, MeshInternals)
{
    // Each call makes a new mesh with three nodes and one face and hands out its internals. The
    // mesh itself is left alive, so the pointer remains usable for the rest of the row.
    auto rig = [] { return (new tnMeshGeometry(3, 1, nullptr))->getMeshInternals(); };
    gVector o;
    gMatrix f;
    // A vertex has four influence slots, 0 to 3. This is why slot 4 is refused for the valid
    // vertex 0, why the result arrays have four elements, and why offsets and frames are asked for
    // in fours. Vertex and slot are tested in separate rows, so that each check is shown to exist
    // without the other. The same o and f are passed for all four results, which does no harm
    // because only the return value is looked at. In the two rows that fill a list, an empty list
    // is the sign of the refusal.
    refusal::run({
        {"getNeighbor out of range", [&] { return rig()->getNeighbor(2) == nullptr; },
         Says::Nothing},
        {"getSharedVertices out of range",
         [&] { std::list<int> a, b; rig()->getSharedVertices(4, a, b); return a.empty(); },
         Says::Nothing},
        {"_identifySharedVertices out of range", [&] { rig()->_identifySharedVertices(4); return true; },
         Says::Nothing},
        {"resetRigInfo out of range", [&] { rig()->resetRigInfo(3); return true; },
         Says::Nothing},
        {"setInfluence vertex out of range", [&] { rig()->setInfluence(3, 0, 0, 1); return true; },
         Says::Nothing},
        {"setInfluence slot out of range", [&] { rig()->setInfluence(0, 4, 0, 1); return true; },
         Says::Nothing},
        {"setRigInfo slot out of range",
         [&] { rig()->setRigInfo(0, -1, 0, 1, f, o, o); return true; },
         Says::Nothing},
        {"bindAtRest null position",
         [&] { rig()->bindAtRest(0, nullptr, nullptr, nullptr, nullptr, 0); return true; }},
        {"bindAtRest vertex out of range",
         [&] { const float p[3] = {}; rig()->bindAtRest(7, p, p, &f, &f, 1); return true; },
         Says::Nothing},
        {"getVertexBones out of range", [&] { int b[4]; return rig()->getVertexBones(3, b) == 0; },
         Says::Nothing},
        {"getVertexWeights out of range", [&] { float w[4]; return rig()->getVertexWeights(-1, w) == 0; },
         Says::Nothing},
        {"getVertexOffsets out of range", [&] { return rig()->getVertexOffsets(3, o, o, o, o) == 0; },
         Says::Nothing},
        {"getVertexFrames out of range", [&] { return rig()->getVertexFrames(3, f, f, f, f) == 0; },
         Says::Nothing},
        {"getVertexRestNormal out of range", [&] { return rig()->getVertexRestNormal(3, o) == 0; },
         Says::Nothing},
        {"copyRigInfo null meshes", [] { tnMeshInternals::copyRigInfo(nullptr, 0, nullptr, 0); return true; },
         Says::Nothing},
        {"copyRigInfo vertex out of range",
         [] { tnMeshGeometry a(2, 0, nullptr), b(2, 0, nullptr);
              // The meshes have two nodes and no faces. Vertex 5 does not exist on the first,
              // while vertex 0 of the second is valid, so the refusal must come from the first
              // pair of arguments.
              tnMeshInternals::copyRigInfo(&a, 5, &b, 0); return true; },
         Says::Nothing},
        {"getNVertex2Faces out of range", [&] { return rig()->getNVertex2Faces(3) == 0; },
         Says::Nothing},
        {"getVertex2Faces out of range", [&] { std::list<int> l; rig()->getVertex2Faces(-1, l); return l.empty(); },
         Says::Nothing},
        {"getLandmark out of range", [&] { return rig()->getLandmark(0) == nullptr; },
         Says::Nothing},
        {"getSegment out of range", [&] { return rig()->getSegment(0) == nullptr; },
         Says::Nothing},
    });
}

TEST_F(GeometryRefusals, Polygon)
{
    // A unit square in the plane z = 0, listed counter-clockwise as seen from the tip of the
    // normal below. Its count of 4 is the one passed in the rows.
    const float square[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const float up[3] = {0, 0, 1};
    // One plane of four coefficients for each edge of the square. It stays zero here, since the
    // rows that take it are meant to be refused for a different argument before the planes matter.
    float planes[4][4] = {};
    float p[3] = {}, d = 0;
    short feature = 0;
    // These helpers take a count and bare pointers, so a null pointer comes with a count that
    // would otherwise be right, and the negative count comes with good pointers. The refusal value
    // differs: the point and line tests answer 0 for no hit, while the distance functions,
    // commonnormal and closestaxis answer -1. computepolyeqns returns nothing, so its rows pass by
    // coming back.
    refusal::run({
        {"computepolyeqns null vertices", [&] { computepolyeqns(4, nullptr, up, planes); return true; }},
        {"computepolyeqns negative count", [&] { computepolyeqns(-4, square, up, planes); return true; },
         Says::Nothing},
        {"ptinpoly null planes", [&] { return ptinpoly(4, nullptr, p) == 0; }},
        {"ptinpoly null point", [&] { return ptinpoly(4, planes, nullptr) == 0; }},
        {"distancetoedge null point", [&] { return distancetoedge(nullptr, p, p, &d, p) == -1; }},
        {"distancetopolygon null vertices",
         [&] { return distancetopolygon(p, 4, nullptr, up, planes, &d, p, &feature) == -1; }},
        {"distancetopolygon null results",
         [&] { return distancetopolygon(p, 4, square, up, planes, nullptr, nullptr, nullptr) == -1; }},
        {"planelineint null result", [&] { return planelineint(nullptr, up, p, p, up) == 0; }},
        {"commonnormal null lines",
         [&] { return commonnormal(p, p, p, nullptr, nullptr, nullptr, nullptr) == -1; }},
        {"bbox_int_p null box", [&] { return bbox_int_p(nullptr, p, p, p) == 0; }},
        {"closestaxis null vector", [] { float m[4][4] = {}; return closestaxis(m, nullptr) == -1; }},
    });
}

// The calls that store or compute with numbers, given NaN or an infinity: refused with an error,
// the surface as it was.
TEST_F(GeometryRefusals, ValuesNotFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The reference for kept(), which compares by position. cubeNodes() must therefore list the
    // nodes in the same order as the cube made in SetUp.
    const std::vector<Point> start = cubeNodes();
    // Every node where it was, every derived field finite.
    auto kept = [&] {
        // The count comes first, so that the loop below cannot read past the end of start. It also
        // catches an operation that added nodes before it refused.
        if (cube->nnodes != static_cast<int>(start.size()))
            return false;
        // The comparison is exact, as a refused call must not touch the nodes at all. A NaN
        // differs from every number, itself included, so a NaN that had been stored would make
        // this test report a change.
        for (int n = 0; n < cube->nnodes; n++)
            for (int k = 0; k < 3; k++)
                if (cube->nodes[n][k] != start[static_cast<size_t>(n)][k])
                    return false;
        return true;
    };
    float nanScale[3] = {1, nan, 1}, lo[3] = {}, hi[3] = {};
    gMatrix infM;
    // A single infinite element; the rest stays as the default constructor left it. One bad
    // element has to be enough for the matrix to be refused.
    infM.m[0][2] = inf;
    // Only x is NaN. A check that looked at one of the other components alone would let this
    // vector through.
    gVector nanV(nan, 0, 0);
    // Both coordinates of the corner as they were.
    auto texCoordKept = [&](int k, float u, float v) {
        // The coordinates are set up first, so that there is a stored pair to read before and
        // after the attempt.
        cube->initTexCoordsFace(1);
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        cube->getFaceTexCoords(1, k, u0, v0);
        // In both rows one value of the pair is bad and the other is a good 0.25. Both stored
        // values are compared afterwards, so the good half must not be stored on its own either.
        cube->setTexCoord(1, k, u, v);
        cube->getFaceTexCoords(1, k, u1, v1);
        return u1 == u0 && v1 == v0;
    };
    // Where the call returns a status, the row asks for the refusal value and, for calls that
    // would change the surface, also for kept(). Either alone would not do: a call might report
    // failure after moving some nodes, or leave them alone and report success. The row for
    // setNodeLocation uses the comma operator, which drops whatever the call yields and takes
    // kept() as the answer. No row is marked Says::Nothing, so a refusal without a message is not
    // what is expected here.
    refusal::run({
        {"setNodeLocation NaN", [&] { return cube->setNodeLocation(2, nanV), kept(); }},
        {"setTexCoord NaN", [&] { return texCoordKept(0, nan, 0.25f); }},
        {"setTexCoord inf", [&] { return texCoordKept(1, 0.25f, -inf); }},
        {"bbox inf transform", [&] { return cube->bbox(infM, lo, hi, 0) == 0; }},
        {"scalepsurf NaN", [&] { return scalepsurf(cube, nanScale) == 0 && kept(); }},
        {"transformpsurf inf", [&] { return transformpsurf(cube, infM.m) == 0 && kept(); }},
        {"psurfbbox inf transform", [&] { return psurfbbox(cube, infM.m, lo, hi) == 0; }},
        {"extrudeface NaN", [&] { return extrudeface(cube, 0, nan) == 0 && kept(); }},
        {"extrudenode inf", [&] { return extrudenode(cube, 0, 0.1f, inf) == 0 && kept(); }},
        {"extrudeedge NaN", [&] { return extrudeedge(cube, 0, nan, 0.1f) == 0 && kept(); }},
        {"splitedgeforextrusion inf",
         [&] {
             // The edge arrays have to exist before edgeheads[0] is read as an argument in the
             // next statement, so the fields are requested first. The refusal value is -1 here,
             // while the call without a surface is expected to return 0.
             getpsurffields(cube, ESSENTIAL_FIELDS | 0xc0);
             return splitedgeforextrusion(cube, 0, cube->edgeheads[0], inf) == -1 && kept();
         }},
        {"read NaN scale",
         [&] {
             // The file is one of the test data, so the scale is what the call should be refused
             // for. Its first two factors are valid and only the last is NaN.
             gVector scale(1, 1, nan);
             const std::string file = std::string(TARN_TEST_DATA) + "/parts/box.cube.pss";
             // The function takes a char* although the path is const here, hence the cast. The
             // string has to be a named variable, so that its buffer lives until the call returns.
             return tnGeometry::read(const_cast<char*>(file.c_str()), &scale) == nullptr;
         }},
        {"readpsurf inf scale",
         [&] {
             // The same file through the flat function, which takes the scale as three floats in
             // place of a vector. This time the first factor is the bad one.
             float scale[3] = {inf, 1, 1};
             const std::string file = std::string(TARN_TEST_DATA) + "/parts/box.cube.pss";
             return readpsurf(const_cast<char*>(file.c_str()), nullptr, nullptr, scale) == nullptr;
         }},
    });
}

// The loader registry refuses versions that are no number and values that name no loader.
TEST_F(GeometryRefusals, GeometryHandler)
{
    using Handler = tnGeometryHandler;
    // The registry is set up before it is counted, so that whatever Init puts in the list belongs
    // to the starting count.
    Handler::Init();
    const auto kind = static_cast<Handler::geometryType>(7);
    // A loader with the right signature that would report success. It captures nothing, and it
    // only has to be something valid to register: in the rows on versions and names the loader
    // must not be the reason for the refusal.
    Handler::Loader loader = [](tnObject*&, tnValue*, Handler::geometryType, float) { return 1; };
    // The list is reached through a pointer that may be null, which counts as an empty registry.
    auto count = [] { return Handler::s_handlerList ? Handler::s_handlerList->size() : 0; };
    // Compared again after each refused addLoader. The return value alone would not show whether
    // an entry had been added all the same.
    const size_t before = count();
    // Places for the results of getFileTypeAndVersion and loadFor. They are valid, so that the
    // null value passed in those rows is the only mistake.
    tnObject* object = nullptr;
    char* type = nullptr;
    float version = 0;
    tnValue* rest = nullptr;
    refusal::run({
        {"addLoader NaN version",
         [&] {
             // NaN compares equal to nothing, so an entry stored under it could not be found again
             // by comparing versions. The row therefore asks for both the refusal and an unchanged
             // list.
             const float nan = std::nanf("");
             return Handler::addLoader(kind, "obj", nan, loader) == 0 && count() == before;
         }},
        {"addLoader inf version",
         [&] {
             // An infinity, unlike NaN, does compare equal to itself and passes a test such as v
             // == v. It needs a row of its own, to show that the check covers every value that is
             // not finite.
             const float inf = std::numeric_limits<float>::infinity();
             return Handler::addLoader(kind, "obj", inf, loader) == 0 && count() == before;
         }},
        {"addLoader null name",
         [&] { return Handler::addLoader(kind, nullptr, 1, loader) == 0 && count() == before; },
         Says::Nothing},
        {"removeLoader NaN version",
         [&] { return Handler::removeLoader(kind, "obj", std::nanf("")) == 0; }, Says::Nothing},
        {"removeLoader null name", [&] { return Handler::removeLoader(kind, nullptr, 1) == 0; },
         Says::Nothing},
        {"getFileTypeAndVersion null",
         [&] { return Handler::getFileTypeAndVersion(nullptr, type, version, rest) == 0; },
         Says::Nothing},
        {"loadFor null value", [&] { return Handler::loadFor(object, nullptr, kind) == 0; },
         Says::Nothing},
    });
}

}  // namespace
