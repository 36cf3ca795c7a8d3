#include "tnAnthroScaleImp.h"

tnAnthroScale::BODY_PART_DIM tnAnthroScaleImp::getBodyPartDim(BODY_PART, int) { return BODY_PART_DIM(0); }
float tnAnthroScaleImp::getMeasurement(MEASUREMENT, tnScene::distUnits) { return 0; }
float tnAnthroScaleImp::getMeasurement(MEASUREMENT) { return -1; }
float tnAnthroScaleImp::getMeasurementCM(MEASUREMENT) { return -1; }
void tnAnthroScaleImp::getScalingMeasurements(float* out)
{
    for (int i = 0; i < 49; ++i)
        out[i] = -1;
}
void tnAnthroScaleImp::getBodyPartSegments(BODY_PART, gList**) {}
void tnAnthroScaleImp::getTerminalSegmentSet(tnSegment*, gList**) {}
void tnAnthroScaleImp::getSegmentsBtwJoints(tnJoint*, tnJoint*, gList**) {}
tnAnthroScale::ANTHRO_MSG tnAnthroScaleImp::bodyPartScale(BODY_PART, gVector) { return ANTHRO_OK; }
float tnAnthroScaleImp::getLinkMeasurement(LINK) { return -1; }
void tnAnthroScaleImp::scaleAnthroLink(LINK, float, float) {}
