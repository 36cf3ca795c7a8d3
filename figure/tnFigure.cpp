#include "tnFigure.h"

float COMEpsilon = 1.0f;
