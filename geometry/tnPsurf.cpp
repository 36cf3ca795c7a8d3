#include "tnPsurf.h"

#include <cstdlib>

#include "tnType.h"

tnType* tnPsurf::s_classType = nullptr;

void tnPsurf::initClass() { s_classType = new tnType(tnObject::getClassType(), "tnPsurf"); }

tnType* tnPsurf::getClassType()
{
    if (s_classType == nullptr)
        initClass();
    return s_classType;
}

tnPsurf::tnPsurf()
    : nodes(nullptr), nnodes(0), nedges(0), nfaces(0), ncurves(0), npatches(0), nattributes(0),
      attributes(nullptr), filename(nullptr), scale{1, 1, 1}, flags(0), scalesaved(0)
{
    setType(getClassType());
}

// The materials belong to the figure or the scene; only the array is the surface's to free, and
// the segment that shares it releases it.
tnPsurf::~tnPsurf()
{
    std::free(nodes);
    std::free(filename);
}
