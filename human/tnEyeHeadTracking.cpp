// Head-eye tracking switches of the human. Until the tracker exists no human has a tracking
// state, so nothing is tracked and tracking cannot be switched on.
#include "tnHumanImp.h"

int tnHumanImp::setHeadEyeTracking(int) { return m_eyeHead ? 1 : 0; }

int tnHumanImp::getHeadEyeTracking() const { return 0; }

int tnHumanImp::setHeadEyeTrackObject(tnSite*) { return 0; }

tnSite* tnHumanImp::getHeadEyeTrackObject() const { return nullptr; }
