#include "tnHumanImp.h"

// The behaviours come with the human statements; until then a human has none to run.
int tnHumanImp::execBehaviors() { return 1; }

int tnHumanImp::execPostBehaviors() { return 1; }
