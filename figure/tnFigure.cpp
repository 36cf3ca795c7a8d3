#include "tnFigure.h"

#include "tnFigureImp.h"

float COMEpsilon = 1.0f;

tnFigure::tnFigure() = default;

tnFigure::~tnFigure() = default;

tnFigure* tnFigure::editSplit(tnJoint* joint) { return tnFigureImp::editSplit(joint); }

tnFigure* tnFigure::readFromFile(const char* path, const char* name)
{
    return tnFigureImp::readFromFile(path, name);
}

int tnFigure::destroy(tnFigure* figure) { return tnFigureImp::destroy(figure); }

tnFigure* tnFigure::resolve(gList* node) { return tnFigureImp::resolve(node); }
