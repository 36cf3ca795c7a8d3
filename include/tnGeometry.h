#pragma once
// tnGeometry: the shape of a segment or figure seen through its operations, whatever it is made
// of (a polygon surface, a skin mesh). Only the parts the figure model uses so far are declared.
#include "tnObject.h"

class tnGeometry : public tnObject {
public:
    // Presence bits of a surface's derived fields.
    enum hasFlag : unsigned {
        NODE_COORDINATES = 0x1,
        NODE_NORMALS = 0x2,
        NODE_COLORS = 0x4,
        NODE_FACE_REFS = 0x8,
        NODE_EDGE_REFS = 0x10,
        NODE_FLAG = 0x20,
        EDGE_HEAD = 0x40,
        EDGE_TAIL = 0x80,
        EDGE_LEFT_FACE = 0x100,
        EDGE_RIGHT_FACE = 0x200,
        EDGE_DISPLAYLIST = 0x400,
        FACE_VERTEX = 0x800,
        FACE_FLAG = 0x1000,
        FACE_ATTRIBUTE = 0x2000,
        FACE_NORMAL = 0x4000,
        FACE_COLOR = 0x8000,
        FACE_CENTER = 0x10000,
        FACE_EDGE = 0x20000,
        FACE_TEXTURE = 0x40000,
        FACE_DISPLAY = 0x80000,
        DIMENSIONS = 0x100000,
        FACE_EQUATIONS = 0x200000,
        BIG_PSURF = 0x1000000,
        SITE_SCALE = 0x4000000
    };

    tnGeometry() = default;
    ~tnGeometry() override = default;

    // The number of nodes.
    virtual int getNumNodes() = 0;
};
