#pragma once
#include <functional>
#include <vector>
// The flat function layer over figures and their parts: one-segment figures from surface files,
// moving parts between figures, deleting figures, parts and constraints, and the figures' mass
// properties. The delete functions ignore null objects.

class tnConstraint;
class tnFigure;
class tnFigureImp;
class tnJoint;
class tnJointImp;
class tnSegmentImp;
class tnSite;
class tnSiteImp;

// A one-segment figure named after the surface file (the name without directory and extensions) or
// after name when it is not empty: the segment carries the surface and a site "base" at its
// origin, at which the figure is rooted. Null when the file cannot be read, or without a file when
// no name is given.
tnFigure* CreateFigure(const char* psurfFile, const char* name);
tnJoint* CreateJoint(tnSiteImp* from, tnSiteImp* to);
void SplitFigureAtJoint(tnJointImp* joint);
// Fuses b into a (the name is not used).
void MergeSegments(tnSegmentImp* a, tnSegmentImp* b, const char* name);

// Visitors of the environment walk (tnTree.h) that move each part they visit from one figure to
// another; pair holds the target figure, then the source. Names are made unique in the target and
// full names, recording channels and display nodes follow. Each returns 1 so that the walk goes on.
int MoveSegmentToFigure(tnSegmentImp* segment, void** pair);
// Figures hung from the site move to the target's attached list with it.
int MoveSiteToFigure(tnSite* site, void** pair);
int MoveJointToFigure(tnJointImp* joint, void** pair);

// Deletes the figure with the constraints that start or end on it (not its recording channel).
void DeleteFigure(tnFigureImp* figure);
// Deletes the constraint; 1.
int DeleteConstraint(tnConstraint* constraint);
// For a constraint whose goal goes away: a behaviour's constraint is released and held at the
// identity, any other deleted.
void DropAimedConstraint(tnConstraint* constraint);
// DropAimedConstraint on every scene constraint that picks chooses, from one reading of the list,
// skipping any an earlier drop already ended; the number dropped.
int DropConstraintsWhere(const std::function<bool(tnConstraint*)>& picks);
// The same over the constraints given, in the scene's order, instead of the whole scene's.
int DropConstraintsAmong(const std::vector<tnConstraint*>& constraints,
                         const std::function<bool(tnConstraint*)>& picks);
// Drops the constraint sets and deletes every constraint of the scene.
void DeleteConstraints(long all);
// Takes the segment out of its figure (tnSegment::editRemove); 1.
int DeleteSegment(tnSegmentImp* segment);
// Deletes the site with the constraints aimed at it; 1.
int DeleteSite(tnSiteImp* site);
// Disconnects, unlists and deletes the joint; 1.
int deletejoint(tnJointImp* joint);

// Mass properties of the figure's segments from their surfaces (all of them again when forced),
// and the figure's mass summed again, also when it is 0.
void FigureInertia(tnFigureImp* figure, int force);
// The mass-weighted centre of the figure's own segments in world coordinates.
void FigureCoM(tnFigureImp* figure, float centre[3], long unused);
void FigureCenterOfMass(tnFigureImp* figure);
// 1 when the figure or one of its joints changed since its centre of mass was computed.
int COMOutOfDate(tnFigureImp* figure);
void ScaleFigure(tnFigureImp* figure, float scale[3], long world);
void ResetFigure(tnFigureImp* figure);
