#pragma once
// The flat function layer over figures and their parts.

class tnConstraint;
class tnFigureImp;

// Deletes the constraint (null is ignored); 1.
int DeleteConstraint(tnConstraint* constraint);
// Mass properties of the figure's segments from their surfaces (all of them again when forced),
// and the figure's mass summed again.
void FigureInertia(tnFigureImp* figure, int force);
