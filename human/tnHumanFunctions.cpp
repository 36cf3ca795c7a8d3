#include "tnHumanFunctions.h"

// The human controls that own behaviour constraints come with the behaviours; until then there is
// nothing to release.
void ReleaseBehaviorConstraint(tnConstraint*) {}
