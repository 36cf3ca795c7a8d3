#pragma once
// The unit table: the language's unit suffixes and their factors to the internal units
// (centimetres, degrees as written in text, grams, frames). The scene's unit settings are row
// numbers in it.

struct Unit {
    float factor;  // internal units per one of this unit; 0 for the rotation notations
    const char* name;
};

constexpr int NUNITS = 16;

// Rows: mm, cm, m, in, ft, yd, mi, rad, deg, g, kg, lb, xyz, quat, sec, f.
extern const Unit unitvalues[NUNITS];
