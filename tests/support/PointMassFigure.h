#pragma once
// Figures of point masses for the force-tree tests, and the static torques they should feel: the
// gradient of their potential energy through the figure's own kinematics.
#include <algorithm>
#include <string>
#include <vector>

#include "gMatrix.h"
#include "gVector.h"
#include "tnFigureImp.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnSegPhys.h"
#include "tnSegmentImp.h"

// The scene's gravity as the trees take it (a float constant), m/s^2.
const double kPointMassGravity = static_cast<double>(9.8067f);

// A segment without surface whose record holds its mass (g) and centre of mass (cm).
inline tnSegmentImp* pointMassSegment(tnFigureImp* figure, const char* name, float grams, gVector com)
{
    auto* s = new tnSegmentImp(name, figure);
    s->getPhysical()->storeMass(grams);
    float c[3] = {com[0], com[1], com[2]};
    s->getPhysical()->storeCenterOfMass(c);
    return s;
}

// A joint from first to second with DOFs in chain order, e.g. "rz rx ty"; "-" negates an axis
// ("r-z").
inline tnJointImp* pointMassJoint(tnFigureImp* figure, const char* name, tnSite* first, tnSite* second,
                                  const std::string& dofs)
{
    tnJointImp* j = tnJointImp::create(name, figure);
    j->assignConnectivity(first, second);
    for (size_t at = 0; at + 1 < dofs.size(); at += 3) {
        const bool negative = dofs[at + 1] == '-';
        const char letter = dofs[at + 1 + (negative ? 1 : 0)];
        gVector axis(letter == 'x', letter == 'y', letter == 'z');
        if (negative)
            axis = gVector(-axis[0], -axis[1], -axis[2]);
        j->appendDOF(dofs[at] == 'r' ? tnJoint::rotational : tnJoint::translational, axis);
        if (negative)
            ++at;
    }
    return j;
}

// The potential energy (J) of the point masses of the segments.
inline double pointMassPotential(const std::vector<tnSegmentImp*>& segments)
{
    double v = 0;
    for (tnSegmentImp* s : segments) {
        gMatrix m;
        GetSegmentGlobal(s, &m);
        gVector c;
        s->getPhysical()->getCenterOfMass(c);
        const double y = c[0] * m.m[0][1] + c[1] * m.m[1][1] + c[2] * m.m[2][1] + m.m[3][1];
        v += s->getPhysical()->getMass() / 1000.0 * kPointMassGravity * y * 0.01;
    }
    return v;
}

// dV/dq of each DOF of the joint by central differences: the static torque (force) that holds it.
inline std::vector<double> pointMassGradient(tnJoint* j, const std::vector<tnSegmentImp*>& segments)
{
    float q[6];
    const int n = GetJointAngles(j, q, 0);
    std::vector<double> out;
    for (int k = 0; k < n; ++k) {
        const bool cm = j->getDOFType(k) == tnJoint::translational;
        const float h = cm ? 0.1f : 1e-3f;
        float p[6], m[6];
        std::copy(q, q + n, p);
        std::copy(q, q + n, m);
        p[k] += h;
        m[k] -= h;
        SetJointAngles(j, p, 0);
        const double up = pointMassPotential(segments);
        SetJointAngles(j, m, 0);
        const double down = pointMassPotential(segments);
        // Translations are in centimetres in the figure, in metres in the tree.
        const double unit = cm ? 100 : 1;
        out.push_back(unit * (up - down) / (static_cast<double>(p[k]) - m[k]));
    }
    SetJointAngles(j, q, 0);
    return out;
}
