#include "tnFigureFunctions.h"

#include "tnConstraint.h"

int DeleteConstraint(tnConstraint* constraint)
{
    delete constraint;
    return 1;
}

// The segments' mass properties come with the physics work; nothing is computed yet.
void FigureInertia(tnFigureImp*, int) {}
