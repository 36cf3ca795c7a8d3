#pragma once
// ConstraintSet: constraints of one priority whose chains meet, solved together. The scene keeps
// its sets (env->constraintSets, data ConstraintSet*) sorted by priority, lowest first; they are
// made by OrderConstraints and dropped by DeleteConstraintSets whenever constraints come, go or
// change state, so that the next solver pass orders them again.
//
// For now a set holds its constraints, priority and time share; the numbering of the solver's
// variables and the limit rows join it with the minimiser.

class gList;
class tnConstraint;

struct ConstraintSet {
    tnConstraint** constraints;  // owned array, in the order of the list the set was made from
    int count;
    int timeShare;  // milliseconds of the solve
    int priority;   // the first non-negative priority among the constraints
    int reason;     // stop reason of the last solve
};

// 1 while tnConstraint::evaluate and evaluateSet run: their sets also take switched-off
// constraints.
extern int explicitEvaluation;
// The sets made by the last EvaluateSetOfConstraints.
extern gList* explicitSets;

// A set of the list's constraints (switched-off ones only while explicitEvaluation is 1), with
// every missing chain computed; null when memory is short.
ConstraintSet* GenConstraintSet(gList* constraints);
// Frees the set and what it owns; 1.
int DeleteConstraintSet(ConstraintSet* set);
// Solves the listed constraints as sets of their own (explicitSets). The minimiser is still to
// come: the sets are ordered and nothing moves.
void EvaluateSetOfConstraints(gList* constraints, int timeLimit, float stepFactor,
                              int (*callback)());
