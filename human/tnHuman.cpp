#include "tnHuman.h"

int doHumanBehaviors = 1;
