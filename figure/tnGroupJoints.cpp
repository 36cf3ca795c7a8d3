#include "tnGroupJoints.h"

// Until groups carry their flags no joint is a member, so these are never reached with a group.
void SetGroupValid(tnGroupJoints*, int) {}

int GetGroupValid(tnGroupJoints*) { return 0; }
