#pragma once
// The flat function layer over the human model.
#include <cstdio>

class gMatrix;
class tnConstraint;
class tnFigure;
class tnFigureImp;
class tnHuman;
class tnHumanImp;
class tnNode;
class tnSegment;

// The figure's human, made when it has none (tnHumanImp::create).
tnHumanImp* InitHumanFigure(tnFigureImp* figure);
// The human with its behaviour constraints, made once; null for a figure that is no human.
tnHuman* InitHumanFigureConstraints(tnFigure* figure);
// Releases the human control that owns a behaviour constraint: a hand's answers with what
// setArmControl returns, a foot's with what setFootControl returns (null for a release), the eyes'
// with the constraint when they were released. The head's and any other constraint (switched off)
// lose their goal and come back. Null when the end effector's figure has no human.
tnConstraint* ReleaseBehaviorConstraint(tnConstraint* constraint);
// Forward to the figure's human; 0 when it has none. A null result is skipped.
int ComputeFootBalancePoint(tnFigureImp* figure, float* point, float* left, float* right,
                            float* direction);
int FindFootBalanceInterp(float* interpX, float* interpZ, tnFigureImp* figure);
int ComputeBodyTrans(tnFigureImp* figure, gMatrix* out);
// Runs the behaviours (post behaviours) of every human figure of the scene, in list order, while
// doHumanBehaviors is not 0; 1.
int ExecuteBehaviorFunctions();
int ExecutePostBehaviorFunctions();

// The single behaviours of the figure's human; nothing for a figure without one. SupportPoly
// returns whether the centre of mass lies strictly inside the feet's support polygon.
void BalanceBehavior(tnFigureImp* figure);
void PelvisBehavior(tnFigureImp* figure);
void RootBehavior(tnFigureImp* figure);
void HandBehavior(tnFigureImp* figure);
int SupportPoly(tnFigureImp* figure);
void VerticalizeTorso(tnFigureImp* figure);
// While the balance (pelvis) constraint is dragged: a short step of the foot that keeps the human
// from toppling (twisting its legs), put on the timeline with the motion system switched on.
// Balance stepping returns 1 whether or not it stepped; pelvis stepping 1 when it stepped, else 0.
int BalanceSteppingBehavior(tnFigureImp* figure);
int PelvisSteppingBehavior(tnFigureImp* figure);
// Stepping with the standing foot: the other foot becomes the support and the root control is
// disabled until the step's end enables it again. Any other support is left alone.
void FreeSteppingFoot(tnFigureImp* figure, int side);

// Flat control setters: the type comes before the side. SetFigureSupport makes the figure a human
// with its constraints first; 0 when it cannot be one.
int SetFigureSupport(tnFigureImp* figure, int support);
void SetBalanceControl(tnFigureImp* figure, int type, float interpX, float interpZ);
void SetTorsoControl(tnFigureImp* figure, int type);
// The caller passes a segment for "hold rel. to object" and a site for "site"; the object is given
// to the arm control as whichever of the two it is. The hand constraint, or null.
tnConstraint* SetHandControl(tnFigureImp* figure, int type, int side, int baseJoint,
                             tnNode* object);
tnConstraint* SetFootControl(tnFigureImp* figure, int type, int side, tnSegment* reference);
void SetKneeControl(tnFigureImp* figure, int type, int side);
// Seated: the side's sole constraint. Standing on the other foot: that side becomes the support.
// Null but when seated.
tnConstraint* SetFootSupport(tnFigureImp* figure, int side);

// The behaviour statements of the figure's human (tnHumanImp::sprintBehavior), wrapped in the
// figure's block when wrap is not null; 0 and an empty text for a figure without a human.
int sprinthumanbehaviors(char* buffer, tnFigureImp* figure, const char* wrap, int level, int released);
// The figure's behaviour writer: the wrapped statements with released controls at level + 1; 1.
int WriteHumanBehaviors(tnFigureImp* figure, FILE* file, int level, long unused);
