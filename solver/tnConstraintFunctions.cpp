#include "tnConstraintFunctions.h"

// No constraint can be made yet, so no list holds a hold constraint to re-capture.
void SetActiveHoldConstraints(gList* constraints) { (void)constraints; }
