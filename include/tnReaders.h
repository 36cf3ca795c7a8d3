#pragma once
// The entry points that read description-language text into the scene. Each answers the address
// of parsevalue when the parse reported no error and produced a value, else null; the value stays
// valid until the next parse.
#include <cstdio>

#include "tnValue.h"

class tnFigureImp;
class tnPosture;

// A search path the host may set; findfile also looks there. Null unless set.
extern char* TNLdir;

tnValue* ReadTamselString(const char* text);
// Reads a figure file as the figure of that name.
tnFigureImp* ReadFigure(const char* name, const char* path);
// Reads a posture file into the figure as its posture of that name, the arguments bound to the
// file's formals: what "figure f { posture ["path"] (arguments) name; }" reads, with every part
// handed over as a value.
tnValue* ReadPostureFile(tnFigureImp* figure, const char* name, const char* path, tnValue* arguments);
// Reads posture text (a posture block, named or not) into the figure as that posture.
tnValue* ReadPostureText(tnFigureImp* figure, tnPosture* posture, const char* text);
// Reads an environment file into the scene.
tnValue* ReadEnvironment(const char* path);
// The same, setting readCleanly to whether the file was found and parsed without an error, also
// when it gave no value (a scene without objects).
tnValue* ReadEnvironment(const char* path, bool* readCleanly);
// Reads one top-level statement from a file the caller opened and keeps, leaving it right after
// the statement.
tnValue* ReadTamselStatement(FILE* file);

// After every parse: removes figures left empty and joints missing a site, rebuilds the tree.
void tamcleanup();
// Turns constraints that only hold a figure to "world.base" into the figure's root and location;
// 1 when the constraint list was walked to its end, 0 when it stopped.
int rerootheldfigures();
