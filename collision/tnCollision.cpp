#include "tnCollision.h"

#include <cmath>

#include "gMatrix.h"
#include "psurf.h"
#include "tnFigure.h"
#include "tnGlobal.h"
#include "tnJointFunctions.h"
#include "tnMatrix.h"
#include "tnPsurf.h"
#include "tnSegment.h"

namespace {

// True when the world fields must be computed again.
bool worldFieldsStale(tnSegment* segment, const tnPsurf* s)
{
    if (s->gnodes == nullptr || (s->nfaces > 0 && s->gfacenormals == nullptr))
        return true;
    if (segment->getTimestamp() >= s->globaltime)
        return true;
    tnFigure* figure = segment->getFigure();
    return figure != nullptr && figure->getTimestamp() >= s->globaltime;
}

// World nodes and box; a surface without nodes gets a zero box.
void worldNodes(tnPsurf* s, const gMatrix& g)
{
    for (int k = 0; k < 3; k++)
        s->bbmin[k] = s->bbmax[k] = 0;
    if (s->nodes == nullptr)
        return;
    for (int v = 0; v < s->nnodes; v++) {
        float* w = s->gnodes[v];
        vecmult(w, s->nodes[v], g.m);
        for (int k = 0; k < 3; k++) {
            if (v == 0 || w[k] < s->bbmin[k])
                s->bbmin[k] = w[k];
            if (v == 0 || w[k] > s->bbmax[k])
                s->bbmax[k] = w[k];
        }
    }
}

// (c - b) x (a - b) over the first three world vertices, not unitised; zero for fewer than three.
void worldFaceNormals(tnPsurf* s)
{
    for (int f = 0; f < s->nfaces; f++) {
        float* n = s->gfacenormals[f];
        n[0] = n[1] = n[2] = 0;
        const int* v = s->facenodes ? s->facenodes[f] : nullptr;
        if (v == nullptr || s->nfacenodes[f] < 3)
            continue;
        bool usable = true;
        for (int k = 0; k < 3; k++)
            usable = usable && v[k] >= 0 && v[k] < s->nnodes;
        if (!usable)
            continue;
        float cb[3], ab[3];
        vecsub(cb, s->gnodes[v[2]], s->gnodes[v[1]]);
        vecsub(ab, s->gnodes[v[0]], s->gnodes[v[1]]);
        crossproduct(n, cb, ab);
    }
}

}  // namespace

int GetPsurfGlobals(tnSegment* segment, float out[4])
{
    tnPsurf* s = segment ? dynamic_cast<tnPsurf*>(segment->getGeometry()) : nullptr;
    if (s == nullptr)
        return 1;
    gMatrix g;
    GetSegmentGlobal(segment, &g);
    if (worldFieldsStale(segment, s)) {
        getpsurffields(s, 0x1 | 0xC0 | 0x800 | 0x20000);
        if (s->gnodes == nullptr)
            s->gnodes = psurfalloc<float[3]>(s->nnodes);
        if (s->gfacenormals == nullptr)
            s->gfacenormals = psurfalloc<float[3]>(s->nfaces);
        if ((s->nnodes > 0 && s->gnodes == nullptr) || (s->nfaces > 0 && s->gfacenormals == nullptr))
            return 1;
        worldNodes(s, g);
        worldFaceNormals(s);
        s->globaltime = tnGlobal::setTimestamp();
    }
    if (s->bsphere[3] == 0)
        getpsurfboundingsphere(s);
    vecmult(out, s->bsphere, g.m);
    out[3] = s->bsphere[3];
    return 0;
}

int getpsurfboundingsphere(tnPsurf* s)
{
    float* centre = s->bsphere;
    centre[0] = centre[1] = centre[2] = centre[3] = 0;
    if (getpsurffields(s, tnGeometry::NODE_COORDINATES) != 0 || s->nnodes < 1)
        return 1;
    for (int v = 0; v < s->nnodes; v++)
        vecadd(centre, centre, s->nodes[v]);
    vecscalarmult(centre, centre, 1.0f / static_cast<float>(s->nnodes));
    float largest = 0;
    for (int v = 0; v < s->nnodes; v++) {
        float d[3];
        vecsub(d, s->nodes[v], centre);
        float squared = dotproduct(d, d);
        if (squared > largest)
            largest = squared;
    }
    s->bsphere[3] = std::sqrt(largest);
    return 1;
}

// The figure's box comes with collision detection proper.
void GetFigGlobals(tnFigureImp*) {}
