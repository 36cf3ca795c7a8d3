#pragma once
// The rigid-body model of an inverse-dynamics check figure (support/InvDynFigure.h) as an Orocos
// KDL tree: the same frames, axes, masses and gravity, for KDL's Newton-Euler solvers.
#include <string>
#include <vector>

#include <kdl/chain.hpp>
#include <kdl/jntarray.hpp>
#include <kdl/tree.hpp>

#include "support/InvDynFigure.h"

inline KDL::Vector kdlVector(const double v[3]) { return KDL::Vector(v[0], v[1], v[2]); }

inline KDL::Rotation kdlRotation(const double R[9])
{
    return KDL::Rotation(R[0], R[1], R[2], R[3], R[4], R[5], R[6], R[7], R[8]);
}

// One KDL segment per DOF. The joint placement is folded into the first DOF's joint (its origin,
// its axis turned by the placement), as URDF readers build KDL trees, so the peer runs its
// shortest tree: the placement's turn then rides along to the body's tip frame.
struct KdlModel {
    KDL::Tree tree{"root"};
    KDL::Vector gravity;                      // in the root body's axes
    std::vector<std::vector<unsigned>> qnr;   // per body, per DOF in chain order
    std::vector<std::string> tips;            // per body, the segment that carries it

    explicit KdlModel(const IdModel& model)
    {
        const double* R = model.root.R;
        // Gravity along world -y, in the root's axes: the transposed rotation times (0, -g, 0).
        gravity = KDL::Vector(-R[3] * model.gravity, -R[4] * model.gravity, -R[5] * model.gravity);
        qnr.resize(model.bodies.size());
        tips.resize(model.bodies.size());
        tips[0] = "root";
        addChildren(model, 0);
    }

    // q, q-dot or q-double-dot of every DOF in KDL's joint order.
    void toJoints(const IdValues& values, KDL::JntArray& out) const
    {
        out.resize(tree.getNrOfJoints());
        for (size_t i = 1; i < qnr.size(); i++)
            for (size_t k = 0; k < qnr[i].size(); k++)
                out(qnr[i][k]) = values[i][k];
    }

    // Torques per body in chain order from KDL's joint order.
    IdValues fromJoints(const KDL::JntArray& torques) const
    {
        IdValues out(qnr.size());
        for (size_t i = 1; i < qnr.size(); i++)
            for (unsigned q : qnr[i])
                out[i].push_back(torques(q));
        return out;
    }

    // The chain from the root to the body, and its DOFs' (body, chain place) in chain order.
    KDL::Chain chainTo(const IdModel& model, int body,
                       std::vector<std::pair<int, int>>& dofs) const
    {
        KDL::Chain chain;
        tree.getChain("root", tips[body], chain);
        std::vector<int> path;
        for (int b = body; b > 0; b = model.bodies[b].parent)
            path.insert(path.begin(), b);
        dofs.clear();
        for (int b : path)
            for (const IdAxis& a : model.bodies[b].axes)
                dofs.emplace_back(b, a.chain);
        return chain;
    }

private:
    static std::string segmentName(int body, size_t dof)
    {
        return "b" + std::to_string(body) + "_" + std::to_string(dof);
    }

    // Depth first, so that KDL's joint numbers follow the order its solvers walk the tree in.
    void addChildren(const IdModel& model, int parent)
    {
        for (size_t i = 1; i < model.bodies.size(); i++)
            if (model.bodies[i].parent == parent) {
                addBody(model, static_cast<int>(i));
                addChildren(model, static_cast<int>(i));
            }
    }

    void addBody(const IdModel& model, int i)
    {
        const IdRigid& b = model.bodies[i];
        std::string hook = tips[b.parent];
        qnr[i].assign(b.axes.size(), 0);
        const size_t n = b.axes.size();
        for (size_t k = 0; k < n; k++) {
            const IdAxis& a = b.axes[k];
            double axis[3];
            for (int r = 0; r < 3; r++)
                axis[r] = b.placement.R[3 * r] * a.axis[0] + b.placement.R[3 * r + 1] * a.axis[1] +
                          b.placement.R[3 * r + 2] * a.axis[2];
            const double zero[3] = {0, 0, 0};
            KDL::Joint joint(segmentName(i, k) + "_joint", kdlVector(k == 0 ? b.placement.p : zero),
                             kdlVector(axis),
                             a.kind == 't' ? KDL::Joint::TransAxis : KDL::Joint::RotAxis);
            // KDL takes the tip as it lies at q = 0 (it keeps joint.pose(0)^-1 times it).
            KDL::Frame tip = k == 0 ? KDL::Frame(kdlVector(b.placement.p)) : KDL::Frame::Identity();
            KDL::RigidBodyInertia inertia = KDL::RigidBodyInertia::Zero();
            if (k + 1 == n) {
                tip = tip * KDL::Frame(kdlRotation(b.placement.R)) *
                      KDL::Frame(kdlRotation(b.childSite.R));
                inertia = KDL::RigidBodyInertia(
                    b.mass, kdlVector(b.com),
                    KDL::RotationalInertia(b.inertia[0], b.inertia[4], b.inertia[8], b.inertia[1],
                                           b.inertia[2], b.inertia[5]));
            }
            const std::string name = segmentName(i, k);
            tree.addSegment(KDL::Segment(name, joint, tip, inertia), hook);
            qnr[i][a.chain] = tree.getSegment(name)->second.q_nr;
            hook = name;
        }
        tips[i] = hook;
    }
};
