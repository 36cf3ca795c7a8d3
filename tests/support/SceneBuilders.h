#pragma once
// Small builders of transforms, sites and joints for the scene-model tests.
#include "gMatrix.h"
#include "gVector.h"
#include "tnFigureImp.h"
#include "tnJoint.h"
#include "tnJointImp.h"
#include "tnMatrix.h"
#include "tnNames.h"
#include "tnRotation.h"
#include "tnSegment.h"
#include "tnSiteImp.h"

// Angles about X, Y, Z (radians) and a translation.
inline gMatrix transform(float ax, float ay, float az, float x, float y, float z)
{
    gMatrix m;
    xyztomatrix(m, ax, ay, az);
    m.setTranslation(gVector(x, y, z));
    return m;
}

inline gMatrix translation(float x, float y, float z) { return transform(0, 0, 0, x, y, z); }

inline gMatrix scaling(float x, float y, float z)
{
    gMatrix m = translation(0, 0, 0);
    m.m[0][0] = x;
    m.m[1][1] = y;
    m.m[2][2] = z;
    return m;
}

inline gMatrix product(const gMatrix& a, const gMatrix& b)
{
    gMatrix out;
    hmatmult(out, a, b);
    return out;
}

// The inverse of a rigid transform.
inline gMatrix inverse(const gMatrix& m)
{
    gMatrix out;
    inverthomomatrix(out, m);
    return out;
}

// The global transforms of a site and of a segment.
inline gMatrix globalOf(tnSite* site)
{
    gMatrix m;
    GetSiteGlobal(site, &m);
    return m;
}

inline gMatrix globalOf(tnSegment* segment)
{
    gMatrix m;
    segment->getGlobal(&m);
    return m;
}

// A new site on the segment at the location.
inline tnSiteImp* site(const char* name, tnSegmentImp* segment, const gMatrix& location = gMatrix())
{
    tnSiteImp* s = NewSite(name, segment);
    gMatrix copy = location;
    s->setLocation(&copy);
    return s;
}

// A joint of the figure from first to second with one rotation about z.
inline tnJointImp* joint(const char* name, tnFigureImp* figure, tnSite* first, tnSite* second)
{
    tnJointImp* j = tnJointImp::create(name, figure);
    j->assignConnectivity(first, second);
    gVector z(0, 0, 1);
    j->appendDOF(tnJoint::rotational, z);
    return j;
}
