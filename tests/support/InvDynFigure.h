#pragma once
// Figures for checking the inverse dynamics against other computations: described body by body,
// built as a library figure (box surfaces, turned sites, joints of one to three DOFs, joints made
// from either end), and read back as a rigid-body model in doubles in the force tree's units and
// frames (metres, kilograms; a body's frame sits at its joint site with the segment's axes).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "InvDynamics.h"
#include "gMatrix.h"
#include "gVector.h"
#include "support/DofChain.h"
#include "support/PsurfBuilders.h"
#include "support/SurfaceSegment.h"
#include "tnFigureImp.h"
#include "tnJoint.h"
#include "tnJointImp.h"
#include "tnPsurfInertia.h"
#include "tnScene.h"
#include "tnSegPhys.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"

// One body: a box-shaped segment hanging from its parent by one joint.
struct IdBody {
    std::string name;
    int parent = -1;           // index of the body it hangs from; -1 for the root
    gMatrix onParent;          // the joint's site on the parent, within the parent segment
    gMatrix onBody;            // the joint's site on this body
    std::vector<Dof> dofs;     // chain order; the values are the starting posture
    bool reversed = false;     // the joint runs from this body's site to the parent's
    Point low{}, high{};       // the box's corners (cm), segment axes
    float density = 1;         // g/cm^3
    bool surface = true;       // false: a point mass of pointMass grams at pointCentre
    float pointMass = 0;
    Point pointCentre{};
};

// A box-shaped surface with the given corners, wound as unitCube.
inline PsurfPtr boxSurface(const Point& low, const Point& high)
{
    std::vector<Point> nodes = cubeNodes();
    for (Point& p : nodes)
        for (int i = 0; i < 3; i++)
            p[i] = p[i] == 0 ? low[i] : high[i];
    return buildPsurf(nodes, cubeFaces());
}

// The library figure of a description. The figure's root site "base" lies on body 0 at baseAt.
struct IdFigure {
    tnFigureImp* figure = nullptr;
    std::vector<tnSegmentImp*> segments;
    std::vector<tnJointImp*> joints;  // joints[0] is null: the root hangs from nothing
    tnSiteImp* base = nullptr;

    IdFigure(const char* name, const std::vector<IdBody>& bodies, const gMatrix& baseAt = gMatrix())
    {
        figure = new tnFigureImp(name);
        for (size_t i = 0; i < bodies.size(); i++) {
            const IdBody& b = bodies[i];
            if (b.surface) {
                segments.push_back(
                    new SurfaceSegment(b.name.c_str(), figure, boxSurface(b.low, b.high)));
            } else {
                segments.push_back(new tnSegmentImp(b.name.c_str(), figure));
                tnSegPhys* phys = segments.back()->getPhysical();
                phys->setMass(b.pointMass);
                phys->setCenterOfMass(b.pointCentre.data());
            }
            if (i == 0) {
                base = makeSite("base", segments[0], baseAt);
                joints.push_back(nullptr);
                continue;
            }
            tnSiteImp* up = makeSite(("to_" + b.name).c_str(), segments[b.parent], b.onParent);
            tnSiteImp* down = makeSite("joint", segments.back(), b.onBody);
            tnJointImp* joint = tnJointImp::create(b.name.c_str(), figure);
            if (b.reversed)
                joint->assignConnectivity(down, up);
            else
                joint->assignConnectivity(up, down);
            for (const Dof& d : b.dofs) {
                gVector axis(d.x, d.y, d.z);
                joint->appendDOF(d.kind == 't' ? tnJoint::translational : tnJoint::rotational,
                                 axis);
            }
            joints.push_back(joint);
        }
        figure->setRootSite(base);
        figure->setBeingRead(0);
        for (size_t i = 1; i < bodies.size(); i++) {
            std::vector<float> values;
            for (const Dof& d : bodies[i].dofs)
                values.push_back(d.value);
            joints[i]->setAngles(values.data(), 0);
        }
        for (size_t i = 0; i < bodies.size(); i++)
            if (bodies[i].surface && bodies[i].density != 1)
                segments[i]->getPhysical()->setDensity(bodies[i].density);
    }

    static tnSiteImp* makeSite(const char* name, tnSegmentImp* segment, const gMatrix& at)
    {
        auto* s = new tnSiteImp(name, segment);
        gMatrix copy = at;
        s->setLocation(&copy);
        return s;
    }
};

// A force tree over the bodies given (all when empty), rooted at the figure's base site.
inline InvDynamics* idTree(const IdFigure& built, const std::vector<int>& only = {})
{
    for (size_t i = 0; i < built.segments.size(); i++)
        if (only.empty() || std::count(only.begin(), only.end(), static_cast<int>(i)))
            built.segments[i]->setNodeFlag(tnNode::NF_TREEWALK, 1);
    auto* tree = new InvDynamics(built.figure, built.base, 1);
    for (tnSegmentImp* s : built.segments)
        s->setNodeFlag(tnNode::NF_TREEWALK, 0);
    return tree;
}

// ---- the rigid-body model in doubles ----

// x' = R x + p, R row-major.
struct IdTransform {
    double R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double p[3] = {0, 0, 0};
};

inline IdTransform idCompose(const IdTransform& a, const IdTransform& b)
{
    IdTransform out;
    for (int i = 0; i < 3; i++) {
        out.p[i] = a.p[i];
        for (int j = 0; j < 3; j++) {
            out.R[3 * i + j] = 0;
            for (int k = 0; k < 3; k++)
                out.R[3 * i + j] += a.R[3 * i + k] * b.R[3 * k + j];
            out.p[i] += a.R[3 * i + j] * b.p[j];
        }
    }
    return out;
}

inline void idApply(const IdTransform& t, const double x[3], double out[3])
{
    for (int i = 0; i < 3; i++)
        out[i] = t.R[3 * i] * x[0] + t.R[3 * i + 1] * x[1] + t.R[3 * i + 2] * x[2] + t.p[i];
}

// A site location (row vectors) as a transform acting on column vectors, lengths in metres.
inline IdTransform idFromLocation(const gMatrix& m)
{
    IdTransform t;
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++)
            t.R[3 * i + j] = m.m[j][i];
        t.p[i] = m.m[3][i] * 0.01;
    }
    return t;
}

// One degree of freedom as the tree takes it: its axis already negated on a joint met from its
// second site; chain is its place in the joint's DOF chain.
struct IdAxis {
    char kind;
    double axis[3];
    int chain;
};

// A DOF's own displacement: a rotation about the axis by q, or a translation q along it.
inline IdTransform idDofTransform(const IdAxis& a, double q)
{
    IdTransform t;
    if (a.kind == 't') {
        for (int i = 0; i < 3; i++)
            t.p[i] = q * a.axis[i];
        return t;
    }
    const double c = std::cos(q), s = std::sin(q), v = 1 - c;
    const double x = a.axis[0], y = a.axis[1], z = a.axis[2];
    const double R[9] = {c + x * x * v,     x * y * v - z * s, x * z * v + y * s,
                         y * x * v + z * s, c + y * y * v,     y * z * v - x * s,
                         z * x * v - y * s, z * y * v + x * s, c + z * z * v};
    for (int i = 0; i < 9; i++)
        t.R[i] = R[i];
    return t;
}

struct IdRigid {
    int parent = -1;
    IdTransform placement;        // joint frame on the parent, in the parent's body frame
    std::vector<IdAxis> axes;     // from the parent outwards
    IdTransform childSite;        // body frame into the joint's child-side frame (rotation only)
    double mass = 0;              // kg, the spatial inertia's
    double gravityMass = 0;       // kg, the record's mass that gravity pulls at
    double com[3] = {0, 0, 0};    // m, body frame
    double centre[3] = {0, 0, 0}; // cm, the centre of mass in the segment's own frame
    double site[3] = {0, 0, 0};   // m, the joint site (body frame origin) in the segment's frame
    double inertia[9] = {};       // kg m^2 about the centre of mass, body axes
};

// The model of a built figure: the force tree rooted on body 0, read back from the library (site
// locations, DOF axes, mass properties as the tree's set-up takes them).
struct IdModel {
    std::vector<IdRigid> bodies;
    IdTransform root;  // body 0's global transform, metres
    double gravity = 0;

    IdModel(const IdFigure& built, const std::vector<IdBody>& description)
    {
        gravity = static_cast<double>(env->getGravity());
        gMatrix g;
        built.segments[0]->getGlobal(&g);
        root = idFromLocation(g);
        bodies.resize(description.size());
        for (size_t i = 0; i < description.size(); i++)
            readBody(built, description, static_cast<int>(i));
    }

    int dofCount() const
    {
        int n = 0;
        for (const IdRigid& b : bodies)
            n += static_cast<int>(b.axes.size());
        return n;
    }

private:
    void readBody(const IdFigure& built, const std::vector<IdBody>& description, int i)
    {
        IdRigid& b = bodies[i];
        const IdBody& d = description[i];
        b.parent = d.parent;
        gMatrix siteAt;  // this body's joint site; the segment origin for the root
        if (i > 0) {
            tnJointImp* joint = built.joints[i];
            tnSite* up = joint->site(d.reversed ? 2 : 1);
            tnSite* down = joint->site(d.reversed ? 1 : 2);
            gMatrix upAt, parentSiteAt;
            up->getLocation(&upAt);
            down->getLocation(&siteAt);
            b.placement = idFromLocation(upAt);
            if (d.parent > 0) {
                siteAt0(built, description, d.parent, parentSiteAt);
                for (int k = 0; k < 3; k++)
                    b.placement.p[k] = (upAt.m[3][k] - parentSiteAt.m[3][k]) * 0.01;
            }
            IdTransform c = idFromLocation(siteAt);
            for (int r = 0; r < 3; r++)
                for (int k = 0; k < 3; k++)
                    b.childSite.R[3 * r + k] = c.R[3 * k + r];
            readAxes(joint, d.reversed, b.axes);
        }
        readMass(built.segments[i], d, siteAt, b);
    }

    static void siteAt0(const IdFigure& built, const std::vector<IdBody>& description, int i,
                        gMatrix& out)
    {
        built.joints[i]->site(description[i].reversed ? 1 : 2)->getLocation(&out);
    }

    // The tree's order runs from the parent outwards: a joint met from its first site applies its
    // last DOF first; one met from its second site undoes its DOFs from the first, about negated
    // axes.
    static void readAxes(tnJointImp* joint, bool reversed, std::vector<IdAxis>& axes)
    {
        const int n = joint->getNDOFs();
        for (int step = 0; step < n; step++) {
            const int k = reversed ? step : n - 1 - step;
            gVector axis;
            joint->getDOFAxis(k, axis);
            const double sign = reversed ? -1 : 1;
            IdAxis a{joint->getDOFType(k) == tnJoint::translational ? 't' : 'r',
                     {sign * axis.v[0], sign * axis.v[1], sign * axis.v[2]},
                     k};
            axes.push_back(a);
        }
    }

    // With a surface: the surface's centre and inertia at the record's density, the record's mass;
    // without one: a point mass at the record's centre.
    static void readMass(tnSegmentImp* segment, const IdBody& d, const gMatrix& siteAt, IdRigid& b)
    {
        tnSegPhys* phys = segment->getPhysical();
        phys->updateMassDensityVolume();
        b.mass = b.gravityMass = phys->getMass() / 1000.0;
        double centre[3] = {0, 0, 0};
        if (d.surface) {
            double volume = 0, mass = 0, m[3][3];
            auto* surface = static_cast<SurfaceSegment*>(segment)->surface();
            PsurfInertia(surface, phys->getDensity(), &volume, &mass, centre, m);
            const double c2 = centre[0] * centre[0] + centre[1] * centre[1] + centre[2] * centre[2];
            for (int r = 0; r < 3; r++)
                for (int k = 0; k < 3; k++) {
                    const double tensor = r == k ? m[r][k] : -m[r][k];
                    const double shift = mass * ((r == k ? c2 : 0) - centre[r] * centre[k]);
                    b.inertia[3 * r + k] = (tensor - shift) / 1e7;
                }
        } else {
            gVector c;
            phys->getCenterOfMass(c);
            for (int k = 0; k < 3; k++)
                centre[k] = c.v[k];
        }
        for (int k = 0; k < 3; k++) {
            b.centre[k] = centre[k];
            b.site[k] = siteAt.m[3][k] * 0.01;
            b.com[k] = (centre[k] - siteAt.m[3][k]) * 0.01;
        }
    }
};

// Per body, values in chain order (radians; metres for translations).
using IdValues = std::vector<std::vector<double>>;

// Each body's frame in world axes at the posture.
inline std::vector<IdTransform> idGlobals(const IdModel& model, const IdValues& q)
{
    std::vector<IdTransform> out(model.bodies.size());
    out[0] = model.root;
    for (size_t i = 1; i < model.bodies.size(); i++) {
        const IdRigid& b = model.bodies[i];
        IdTransform t = idCompose(out[b.parent], b.placement);
        for (const IdAxis& a : b.axes)
            t = idCompose(t, idDofTransform(a, q[i][a.chain]));
        out[i] = idCompose(t, b.childSite);
    }
    return out;
}

// The posture the figure holds now, as the tree reads it.
inline IdValues idPosture(const IdFigure& built)
{
    IdValues q(built.joints.size());
    for (size_t i = 1; i < built.joints.size(); i++) {
        tnJointImp* joint = built.joints[i];
        float values[6] = {};
        const int n = joint->getAngles(values, 0);
        for (int k = 0; k < n; k++) {
            const bool translation = joint->getDOFType(k) == tnJoint::translational;
            q[i].push_back(translation ? values[k] / 100.0 : values[k]);
        }
    }
    return q;
}
