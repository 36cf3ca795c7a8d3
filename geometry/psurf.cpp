#include "psurf.h"

#include "tnPsurf.h"

int freepsurf(tnPsurf* surface)
{
    delete surface;
    return 1;
}

// Nothing computes derived fields yet: what the surface lacks stays missing.
unsigned getpsurffields(tnPsurf* surface, unsigned mask)
{
    if (surface == nullptr)
        return 1;
    return mask & ~surface->flags;
}
