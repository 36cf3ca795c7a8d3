#pragma once
// The scene: the one environment the library holds. For now it carries the settings by which the
// writer prints numbers; the object lists, the world segment and the start-up join it later.

class tnScene {
public:
    // Units are row numbers of unitvalues (Unit.h); decimals are the digits written after the point.
    short distanceUnit = 1;       // "cm"
    short distanceDecimals = 4;
    short angleUnit = 8;          // "deg"
    short angleDecimals = 4;
    short massUnit = 9;           // "g"
    short massDecimals = 4;
    short rotationNotation = 12;  // "xyz"; 13 "quat"
};

// The scene, and the same pointer under its second exported name.
extern tnScene* env;
extern tnScene* tnscene;
