#pragma once
// The entry points that read description-language text into the scene.
#include "tnValue.h"

// Reads an environment file into the scene. The shared parse value when the file was read without
// errors and produced one, else null.
tnValue* ReadEnvironment(const char* path);
