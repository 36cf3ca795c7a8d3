#include "tnChannelSet.h"

gList* tnChannelSet::globalList = nullptr;
