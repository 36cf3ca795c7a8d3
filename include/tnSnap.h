#pragma once
// tnSnap: moves or turns a transform so that the thing it places touches or lines up with a
// feature of the scene: a site, a face, an edge or a node of a segment's polygon surface, the
// ground plane (y = 0, y up) or a direction; and eases a transform between two poses in steps.
//
// Each operation works on two transforms: frame, a fixed reference applied after local and never
// changed, and local, the placement of the thing relative to frame, changed in place. The thing's
// global transform is G = local x frame; an operation computes a new G' and sets
// local = G' x inverse(frame). Directions are world-coordinate unit vectors; choosing the closest
// axis may negate the caller's direction in place.
//
// Mode letters: toSite 'p' position, 'o' orientation, 'f' the whole frame; toFace 'c' centre,
// 'n' onto the face's plane, 'o' closest axis along the normal, 'p' nearest point of the face,
// 'v' y along the normal; toEdge 'o' closest axis along the edge, 'v' y along the edge, 'l' onto
// the edge's line, 'p' nearest point of the edge; toNode any letter. Another letter leaves local
// as it is (result 1). Faces, edges and nodes are counted from 0. A point, direction or transform
// that is not finite is refused with an error: 0, local unchanged.
class gMatrix;
class tnFigure;
class tnSegment;
class tnSite;

class tnSnap {
public:
    // G's origin moved to the point. 1.
    static int toTangency(gMatrix* frame, gMatrix* local, float* point);
    // G turned by alignTransform. 1.
    static int toOrientation(gMatrix* frame, gMatrix* local, float* direction, int axis);
    // G squared up to the world axes, its origin kept. 1.
    static int squareOrientation(gMatrix* frame, gMatrix* local);
    static int toSite(char mode, gMatrix* frame, gMatrix* local, tnSite* site);
    // 1, or 0 (local unchanged) when the segment has no polygon surface, the surface cannot give
    // the fields needed or the item does not exist.
    static int toFace(char mode, gMatrix* frame, gMatrix* local, tnSegment* segment, int face);
    static int toEdge(char mode, gMatrix* frame, gMatrix* local, tnSegment* segment, int edge);
    static int toNode(char mode, gMatrix* frame, gMatrix* local, tnSegment* segment, int node);
    // G's origin dropped onto y = 0. 1.
    static int toGroundPlane(gMatrix* frame, gMatrix* local);
    // G moved along y so that the lowest point of the figure's box rests on y = 0 when the figure
    // moves with G: 1, or 0 for a null figure.
    static int toGroundPlaneFig(tnFigure* figure, gMatrix* frame, gMatrix* local);
    // out = in with its row axis turned onto direction, the next row turned with it and the frame
    // made orthonormal again; an axis outside 0..2 is the closest axis. out may be in. 1.
    static int alignTransform(gMatrix* out, gMatrix* in, float* direction, int axis);
    // The axis of m (0, 1, 2) most nearly along the direction, ties going to x, then y; the
    // direction is negated when it points against that axis. -1 (an error, the direction kept)
    // when the direction or m is not finite.
    static int closestAxis(gMatrix* m, float* direction);
    // out = the transform eased in and out from "from" (step 0) to "to" (step steps - 1); the step
    // is clamped to that range and one step or fewer gives "to". The eased fraction; 0 with out
    // unchanged for a null matrix, or one that is not finite (an error).
    static float interpMatrix(gMatrix* out, gMatrix* from, gMatrix* to, int step, int steps);

private:
    tnSnap() = default;
    ~tnSnap() = default;
};
