#include "tnAnthroScaleImp.h"

bool tnAnthroScaleImp::CUSTOMscaling(float, float) { return false; }
bool tnAnthroScaleImp::ANSURscaling(float stature, float weight) { return CUSTOMscaling(stature, weight); }
bool tnAnthroScaleImp::NHANESscaling(float stature, float weight) { return CUSTOMscaling(stature, weight); }
