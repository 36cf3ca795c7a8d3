#pragma once
// Where node and face goals and node end effectors lie on a segment's surface. Internal to the
// solver.
#include "gMatrix.h"
#include "gVector.h"

class tnConstraint;
class tnPsurf;

namespace constrsurface {

// The frame's axes placed at the node (surface coordinates carried by the frame); false without
// node coordinates or such a node.
bool nodeFrame(tnPsurf* surface, int node, const gMatrix& frame, gMatrix* out);

// The point of the face nearest to what the constraint's objectives make of the end effector's
// position: the line along its aim direction under aim, along minus z under view, along its line
// vector under point_to_line, the plane of its plane normal under point_to_plane, else the
// position itself; everything taken into the goal frame and the result brought back. False
// without the face or its fields.
bool facePoint(tnPsurf* surface, int face, const gMatrix& goal, const gVector& end,
               tnConstraint& constraint, gVector& out);

}  // namespace constrsurface
