// The flat functions over figure locations and segment transforms.
#include "tnJointFunctions.h"

#include "gMatrix.h"
#include "gVector.h"
#include "tnArguments.h"
#include "tnDeferredDestruction.h"
#include "tnFigureImp.h"
#include "tnSegmentImp.h"

gMatrix* GetFigureLocation(tnFigure* figure, gMatrix* out)
{
    if (figure == nullptr)
        return nullptr;
    // The cast needs every figure passed in to be a tnFigureImp.
    return static_cast<tnFigureImp*>(figure)->getLocation(out);
}

int SetFigureLocation(tnFigure* figure, gMatrix* m)
{
    // Built before the call and destroyed on return, so its lifetime spans all of setLocation.
    tnDeferredDestruction deferred;
    return figure ? figure->setLocation(m) : 0;
}

void GetSegmentGlobal(tnSegment* segment, gMatrix* out)
{
    // A null segment leaves out untouched.
    if (segment != nullptr)
        segment->getGlobal(out);
}

void SetSegmentGlobal(tnSegmentImp* segment, gMatrix* m)
{
    if (segment != nullptr)
        segment->setGlobal(m);
}

void SetCoordGlobal(tnSegmentImp* segment, const float* point, gMatrix* m)
{
    tnDeferredDestruction deferred;
    // Three floats are read from point. The segment is tested first, so with a null segment point
    // is not checked at all.
    if (segment != nullptr && tnGiven(point, "SetCoordGlobal", "point"))
        segment->setCoordGlobal(gVector(point[0], point[1], point[2]), m);
}

void SetSegmentDisplay(tnSegmentImp* segment, int value)
{
    if (segment != nullptr)
        segment->setDisplay(tnSegment::SEG_VISIBLE, value, 0);
}
