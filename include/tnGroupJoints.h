#pragma once
// tnGroupJoints: several joints of one figure driven by a short parameter vector. Only what the
// joint code consults exists yet; parameters, limit rows and members come with the joint-group
// work, so no joint belongs to a group for now.
#include "tnNode.h"

class tnGroupJoints : public tnNode {};

// Ignored while the group drives its members; otherwise the valid flag becomes bit 0 of valid.
void SetGroupValid(tnGroupJoints* group, int valid);
// The valid flag (0 or 1).
int GetGroupValid(tnGroupJoints* group);
