#pragma once
// The flat function layer over figures and their parts.

class tnConstraint;
class tnFigureImp;
class tnJointImp;
class tnSegmentImp;
class tnSite;

// Deletes the constraint (null is ignored); 1.
int DeleteConstraint(tnConstraint* constraint);
// Mass properties of the figure's segments from their surfaces (all of them again when forced),
// and the figure's mass summed again, 0 included.
void FigureInertia(tnFigureImp* figure, int force);
// 1 when the figure or any of its joints changed since its centre of mass was last computed.
int COMOutOfDate(tnFigureImp* figure);

// Visitors of the environment walk (tnTree.h) that move each part they visit from one figure to
// another; pair holds the target figure, then the source. Names are made unique in the target and
// full names, recording channels and display nodes follow. Each returns 1 so that the walk goes on.
int MoveSegmentToFigure(tnSegmentImp* segment, void** pair);
// Figures hung from the site move to the target's attached list with it.
int MoveSiteToFigure(tnSite* site, void** pair);
int MoveJointToFigure(tnJointImp* joint, void** pair);
