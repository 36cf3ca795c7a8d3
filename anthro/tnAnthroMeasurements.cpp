#include "tnAnthroScaleImp.h"

// Measurement scalers, locks, segment masses and copying come with the body-part models; until
// then these change nothing, lock nothing and refuse every target.

void tnAnthroScaleImp::lockMeasurement(MEASUREMENT) {}

void tnAnthroScaleImp::unlockMeasurement(MEASUREMENT) {}

void tnAnthroScaleImp::getLockedMeasurementsList(std::vector<MEASUREMENT>& out) { out = m_locked; }

bool tnAnthroScaleImp::isMeasurementLocked(MEASUREMENT) { return false; }

tnAnthroScale::ANTHRO_MSG tnAnthroScaleImp::scaleMeasurement(MEASUREMENT, float, bool, tnSite*)
{
    return ANTHRO_NOT_SUPPORTED;
}

bool tnAnthroScaleImp::validateScaleValue(MEASUREMENT, float) { return false; }

bool tnAnthroScaleImp::scaleMeasurementCM(MEASUREMENT, float, bool) { return false; }

void tnAnthroScaleImp::poseSeatedErect() {}
