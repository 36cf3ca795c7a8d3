#include "tnAnthroScaleImp.h"

void tnAnthroScaleImp::computeAndUpdateSegmentsMass() {}
void tnAnthroScaleImp::computeMeasurementsForMassVolume(massVolMeasurements*) {}
void tnAnthroScaleImp::computeSegmentsWeight(humanSegWeights*) {}
float tnAnthroScaleImp::ellipticalCircumference(float, float) { return 0; }
