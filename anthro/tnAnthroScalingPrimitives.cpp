#include "tnAnthroScaleImp.h"

void tnAnthroScaleImp::deltaDimension(BODY_PART, unsigned int, float, MEASUREMENT) {}
void tnAnthroScaleImp::deltaDimension(BODY_PART, unsigned int, float, LINK) {}
void tnAnthroScaleImp::deltaThighDepth(float, MEASUREMENT) {}
void tnAnthroScaleImp::deltaForearmLength(float, MEASUREMENT) {}
void tnAnthroScaleImp::deltaBicepLength(float, MEASUREMENT) {}
void tnAnthroScaleImp::deltaAnkleHeight(float, MEASUREMENT) {}
void tnAnthroScaleImp::deltaCalfLength(float, MEASUREMENT) {}
void tnAnthroScaleImp::deltaThighLength(float, MEASUREMENT) {}
void tnAnthroScaleImp::deltaElbowFingertip(float, MEASUREMENT) {}
void tnAnthroScaleImp::deltaForearmFingertip(float, MEASUREMENT) {}
void tnAnthroScaleImp::deltaBicepForearmFingertip(float, MEASUREMENT) {}
void tnAnthroScaleImp::deltaElbowRestHeight(float, MEASUREMENT) {}
void tnAnthroScaleImp::deltaArmBreadth(float, MEASUREMENT) {}
bool tnAnthroScaleImp::thighLength(float, bool) { return false; }
bool tnAnthroScaleImp::calfAnkleHeight(float, bool) { return false; }
bool tnAnthroScaleImp::thighCalfAnkleHeight(float, bool) { return false; }
bool tnAnthroScaleImp::acroTorsoPelvisHeight(float, bool) { return false; }
bool tnAnthroScaleImp::neckTorsoPelvisHeight(float, bool) { return false; }
bool tnAnthroScaleImp::acromionHeight(float, bool) { return false; }
bool tnAnthroScaleImp::neckHeight(float, bool) { return false; }
bool tnAnthroScaleImp::headAndNeckHeight(float, bool) { return false; }
bool tnAnthroScaleImp::thumbLength(float, bool) { return false; }
void tnAnthroScaleImp::thumbtipReachPose() {}
