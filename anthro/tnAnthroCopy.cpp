#include "tnAnthroScaleImp.h"

bool tnAnthroScaleImp::copyAnthroscale(tnHuman*) { return false; }
bool tnAnthroScaleImp::copyFromSegmentedHuman(tnHuman*) { return false; }
bool tnAnthroScaleImp::copyFromSmoothSkinHuman(tnHuman*) { return false; }
void tnAnthroScaleImp::copyFigureProperties(tnHuman*) {}
void tnAnthroScaleImp::copyMassAndCOM(tnHuman*) {}
