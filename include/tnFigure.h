#pragma once
// Figures: trees of segments and joints with a root site, a location and postures.

// How far (centimetres) a figure's computed centre of mass must move before its "center_of_mass"
// site follows; 1.0 at load.
extern float COMEpsilon;
