#include "tnAnthroScaleImp.h"

#include "humanBehaviors.h"

void tnAnthroScaleImp::storeBehaviors(humanBehaviors*) {}
void tnAnthroScaleImp::restoreBehaviors(humanBehaviors) {}
int tnAnthroScaleImp::resetFigureJoints(float*, int) { return 0; }
int tnAnthroScaleImp::jointSnapshotSize() { return 0; }
void tnAnthroScaleImp::preScaling(gMatrix*, humanBehaviors*, int*, float*, int*, tnHuman::supportType*) {}
void tnAnthroScaleImp::postScaling(gMatrix, humanBehaviors, int, float*, int, tnHuman::supportType) {}
bool tnAnthroScaleImp::storeAnchorSite(tnSite*) { return false; }
bool tnAnthroScaleImp::restoreAnchorSite() { return false; }
float tnAnthroScaleImp::site2SiteDistance(const char*, const char*, int) { return -1; }
float tnAnthroScaleImp::site2SiteDistance(const char*, const char*) { return -1; }
float tnAnthroScaleImp::site2SiteLocalAxisDistance(const char*, const char*, int) { return -1; }
