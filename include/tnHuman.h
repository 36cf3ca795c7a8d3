#pragma once
// The human part of a figure: its behaviours and controls.

// Human behaviours and post behaviours run only while this is not 0; 1 at load.
extern int doHumanBehaviors;
