#include "tnAnthroScaleImp.h"

bool tnAnthroScaleImp::scaleStature(float, bool) { return false; }
bool tnAnthroScaleImp::scaleAbdominalDepth(float, bool) { return false; }
bool tnAnthroScaleImp::scaleAnkleHeight(float, bool) { return false; }
bool tnAnthroScaleImp::scaleAcromionHeight(float, bool) { return false; }
bool tnAnthroScaleImp::scaleArmLength(float, bool) { return false; }
bool tnAnthroScaleImp::scaleBiacromialBreadth(float, bool) { return false; }
bool tnAnthroScaleImp::scaleBideltoidBreadth(float, bool) { return false; }
bool tnAnthroScaleImp::scaleButtockKneeLength(float, bool) { return false; }
bool tnAnthroScaleImp::scaleElbowRestHeight(float, bool) { return false; }
bool tnAnthroScaleImp::scaleElbowFingertipLength(float, bool) { return false; }
bool tnAnthroScaleImp::scaleFootBreadth(float, bool) { return false; }
bool tnAnthroScaleImp::scaleFootLength(float, bool) { return false; }
bool tnAnthroScaleImp::scaleHandBreadth(float, bool) { return false; }
bool tnAnthroScaleImp::scaleHandLength(float, bool) { return false; }
bool tnAnthroScaleImp::scaleHeadBreadth(float, bool) { return false; }
bool tnAnthroScaleImp::scaleHeadHeight(float, bool) { return false; }
bool tnAnthroScaleImp::scaleHeadLength(float, bool) { return false; }
bool tnAnthroScaleImp::scaleHipBreadth(float, bool) { return false; }
bool tnAnthroScaleImp::scaleInterpupilDistance(float, bool) { return false; }
bool tnAnthroScaleImp::scaleShoulderElbowLength(float, bool) { return false; }
bool tnAnthroScaleImp::scaleSittingAcromialHeight(float, bool) { return false; }
bool tnAnthroScaleImp::scaleSittingEyeHeight(float, bool) { return false; }
bool tnAnthroScaleImp::scaleSittingHeight(float, bool) { return false; }
bool tnAnthroScaleImp::scaleSitKneeHeight(float, bool) { return false; }
bool tnAnthroScaleImp::scaleThighClearance(float, bool) { return false; }
bool tnAnthroScaleImp::scaleThumbtipReachLength(float, bool) { return false; }
