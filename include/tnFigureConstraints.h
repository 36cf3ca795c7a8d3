#pragma once
// The constraint services that figures and the tree builder call: dropping the solver's sets,
// recomputing joint chains, and deleting or releasing the constraints that refer to a figure.

class gList;
class tnConstraint;
class tnFigureImp;
class tnJoint;

// Deletes the scene's constraint sets, which the solver rebuilds at its next pass.
void DeleteConstraintSets();
// Recomputes and stores the constraint's joint chain from its end effector up to start; the chain,
// or null when there is none.
gList* ConstraintJoints(tnConstraint* constraint, tnJoint* start);
// Deletes the figure's own constraints, then the scene's constraints whose goal lies on the figure;
// a behaviour's constraint is released instead and held at the identity. 1.
int DeleteFigureConstraints(tnFigureImp* figure);
