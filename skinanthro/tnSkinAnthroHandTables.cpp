// The segments of each hand, paired by index with the hand's mesh tables.
#include "tnSmoothSkinAnthroImp.h"

// Lists the segment names of the right and the left hand in the order the hand scaler indexes
// them, which takes entries 0 to 14 by position and walks the whole table up to its closing null.
const char* const tnSmoothSkinAnthroImp::rightHandSegmentNames[18] = {
    "right_thumb0",   "right_finger00", "right_finger10", "right_finger20",   "right_finger30", "right_thumb1",
    "right_finger01", "right_finger11", "right_finger21", "right_finger31",   "right_thumb2",   "right_finger02",
    "right_finger12", "right_finger22", "right_finger32", "thumb_axis_right", "right_palm",     nullptr};

// Must keep the right hand's order, because one set of indices serves both sides.
const char* const tnSmoothSkinAnthroImp::leftHandSegmentNames[18] = {
    "left_thumb0",   "left_finger00", "left_finger10", "left_finger20",   "left_finger30", "left_thumb1",
    "left_finger01", "left_finger11", "left_finger21", "left_finger31",   "left_thumb2",   "left_finger02",
    "left_finger12", "left_finger22", "left_finger32", "thumb_axis_left", "left_palm",     nullptr};
