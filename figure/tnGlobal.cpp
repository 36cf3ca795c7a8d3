/*
 * Defines the one shared tn object and thin accessors over it, env and the installed-file
 * functions.
 */
#include "tnGlobal.h"

#include "tnFindfile.h"
#include "tnScene.h"

// All 0 from the loading of the library until the boot sets the start values.
tnGlobal tn;

void tnGlobal::setStartValues()
{
    // Assigning a fresh object first returns the fields not named below to their defaults, so a
    // repeated call leaves nothing from earlier use.
    tn = tnGlobal{};
    tn.simulationMode = 1;
    tn.playbackOn = 0;
    tn.timeLimit = 30;
    tn.stepFactor = 0.1f;
    tn.constraintSolver = 1;
    tn.goalScale = 100.0f;
}

int tnGlobal::getTimestamp() { return tn.timestamp; }

tnTimeline* tnGlobal::getTimeline() { return tn.timeline; }

tnScene* tnGlobal::getScene() { return env; }

int tnGlobal::addInstalledFile(const char* path) { return installfile(path); }

int tnGlobal::getInstalledFiles(char** paths, int n) { return getinstalledfiles(paths, n); }

int tnGlobal::removeInstalledFile(const char* path) { return removeinstalledfile(path); }

void tnGlobal::changeCWD() { changecwd(); }
