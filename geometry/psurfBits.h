#pragma once
// Bits several surface routines test: the presence bits of the four edge arrays, and the face
// flag that the walks over connected faces mark a face with once they reached it.

constexpr unsigned EDGE_BITS = 0x3C0;
constexpr int VISITED = 2;
