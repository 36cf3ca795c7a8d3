// The standard body measurements of a skinned human.
#include "tnSmoothSkinAnthroImp.h"

float tnSmoothSkinAnthroImp::getMeasurement(MEASUREMENT, tnScene::distUnits) { return -1; }
float tnSmoothSkinAnthroImp::getMeasurement(MEASUREMENT) { return -1; }
