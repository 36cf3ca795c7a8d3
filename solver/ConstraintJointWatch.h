#pragma once
// The solver's watch on the joints that constraints name, as start joint or in their chains: one
// observer per joint, made when a constraint first names it. Internal to the solver.
class tnJoint;

// Watches the joint unless it is watched already; null is ignored.
void WatchConstraintJoint(tnJoint* joint);
