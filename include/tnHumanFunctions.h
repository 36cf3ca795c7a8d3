#pragma once
// The flat function layer over the human model.

class gMatrix;
class tnConstraint;
class tnFigure;
class tnFigureImp;
class tnHuman;
class tnHumanImp;

// The figure's human, made when it has none (tnHumanImp::create).
tnHumanImp* InitHumanFigure(tnFigureImp* figure);
// The human with its behaviour constraints, made once; null for a figure that is no human.
tnHuman* InitHumanFigureConstraints(tnFigure* figure);
// Releases the human control that owns a behaviour constraint.
void ReleaseBehaviorConstraint(tnConstraint* constraint);
// Forward to the figure's human; 0 when it has none.
int ComputeFootBalancePoint(tnFigureImp* figure, float* point, float* left, float* right,
                            float* direction);
int FindFootBalanceInterp(float* interpX, float* interpZ, tnFigureImp* figure);
int ComputeBodyTrans(tnFigureImp* figure, gMatrix* out);
// Runs the behaviours (post behaviours) of every human figure of the scene, in list order, while
// doHumanBehaviors is not 0; 1.
int ExecuteBehaviorFunctions();
int ExecutePostBehaviorFunctions();
