#pragma once
// The constraint services that figures and the tree builder call: dropping the solver's sets,
// recomputing joint chains, and deleting or releasing the constraints that refer to a figure.

#include <vector>

class gList;
class tnConstraint;
class tnFigure;
class tnFigureImp;
class tnJoint;

// Deletes the scene's constraint sets, which the solver rebuilds at its next pass.
void DeleteConstraintSets();
// The same after a change that reaches only the figures' parts and constraints: the sets that
// reach none of them are kept for the next pass to take back instead of making them again. Nothing
// may go between this and that pass but through DeleteConstraintSets.
void DropConstraintSetsOf(const std::vector<tnFigure*>& figures);
// Recomputes and stores the constraint's joint chain: the joints with DOFs from the end effector up
// to start (up to the environment's root when null), top joint first. Null, with no chain, when
// start lies below the end effector or the end effector has no segment.
gList* ConstraintJoints(tnConstraint* constraint, tnJoint* start);
// Drops the sets and recomputes every constraint's chain from its own start joint (after the
// environment tree changed).
void RecomputeConstraintJoints();
// The same for the constraints whose chains may reach the figures, after only their trees changed
// and none of them reaches another figure's parts (figures hung from them keep their trees).
void RecomputeConstraintJoints(const std::vector<tnFigure*>& figures);
// A constraint made or given another end effector, start joint or objective, whose chain the next
// rebuild walks whatever it redoes; one that goes is forgotten.
void ChainWanted(tnConstraint* constraint);
void ChainUnwanted(tnConstraint* constraint);
// Whether every constraint's chain is as RecomputeConstraintJoints would make it from the tree as
// it stands (no chain is wanted again).
bool ConstraintChainsCurrent();
// The joint's DOF count changed: the next rebuild walks again the chains that may pass it, those
// that reach its figure (all, for a joint of no figure).
void ConstraintChainsChanged(tnJoint* joint);
// Whether a constraint of the scene starts at the joint or chains through it.
bool ConstraintsNameJoint(const tnJoint* joint);
// Deletes the figure's own constraints, then the scene's constraints whose goal lies on the figure;
// a behaviour's constraint is released instead and held at the identity. 1.
int DeleteFigureConstraints(tnFigureImp* figure);
// Called right after a live joint told its observers that it is gone (its figure is merged or
// taken down): the solver watches it again for the constraints that name it.
void KeepWatchingJoint(tnJoint* joint);
// The scene's constraints whose goal or end effector may name one of the objects (sites or
// segments), in the scene's order, without a walk over the others; the caller checks each.
std::vector<tnConstraint*> ConstraintsNaming(const std::vector<const void*>& objects);
// Deletes every constraint of the scene whose start joint belongs to the figure.
void DeleteStartingConstraints(tnFigureImp* figure);
