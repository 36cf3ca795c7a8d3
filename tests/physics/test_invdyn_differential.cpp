// The force tree's torques recomputed other ways on random branching figures: box bodies, turned
// sites, joints of one to three DOFs, a translation, joints made from either end and a point mass.
// Static torques against the gradient of the potential energy through the figure's own
// transforms; dynamic torques against virtual work through finite differences of the same
// kinematics in doubles, and against Orocos KDL's tree solver when the build has it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "InvDynamics.h"
#include "gList.h"
#include "support/InvDynFigure.h"
#include "support/StartUp.h"
#include "tnChannel.h"
#include "tnChannelClasses.h"
#include "tnMatrix.h"
#include "tnRotation.h"

#if TARN_TEST_KDL
#include <kdl/treeidsolver_recursive_newton_euler.hpp>

#include "support/KdlModel.h"
#endif

// A named namespace: the folder's tests share unity units.
namespace invdyn_differential {

// Random values on a binary grid, so that a value plus or minus a finite-difference step, and the
// differences of channel values, are exact in single precision.
float onGrid(std::mt19937& rng, float low, float high, float step)
{
    std::uniform_real_distribution<float> u(low, high);
    return std::round(u(rng) / step) * step;
}

float uniform(std::mt19937& rng, float low, float high)
{
    return std::uniform_real_distribution<float>(low, high)(rng);
}

gMatrix turnedAt(std::mt19937& rng, float reach)
{
    gMatrix m;
    xyztomatrix(m, uniform(rng, -1.5f, 1.5f), uniform(rng, -1.5f, 1.5f),
                uniform(rng, -1.5f, 1.5f));
    m.setTranslation(gVector(uniform(rng, -reach, reach), uniform(rng, -reach, reach),
                             uniform(rng, -reach, reach)));
    return m;
}

// The same place without the turn.
gMatrix unturned(const gMatrix& m)
{
    gMatrix out;
    out.setTranslation(gVector(m.m[3][0], m.m[3][1], m.m[3][2]));
    return out;
}

const float kAngleStep = 1.0f / 65536;   // 2^-16 rad
const float kLengthStep = 1.0f / 4096;   // 2^-12 cm

// Nine bodies, each hanging from a random earlier one: one to three rotations about distinct
// coordinate axes of either sign; body 3 also slides, bodies 2 and 5 hang by joints made from
// their own end, body 6 has no surface. With plainSites the odd bodies' sites are not turned,
// so that their joints' links turn about coordinate axes after a bare shift.
std::vector<IdBody> randomBodies(unsigned seed, bool plainSites = false)
{
    std::mt19937 rng(seed);
    std::vector<IdBody> bodies(9);
    for (int i = 0; i < 9; i++) {
        IdBody& b = bodies[i];
        b.name = "b" + std::to_string(i);
        for (int k = 0; k < 3; k++) {
            b.low[k] = uniform(rng, -4, 1);
            b.high[k] = b.low[k] + uniform(rng, 2, 8);
        }
        b.density = uniform(rng, 0.5f, 1.5f);
        if (i == 0)
            continue;
        b.parent = std::uniform_int_distribution<int>(0, i - 1)(rng);
        b.onParent = turnedAt(rng, 10);
        b.onBody = turnedAt(rng, 3);
        if (plainSites && i % 2 == 1) {
            b.onParent = unturned(b.onParent);
            b.onBody = unturned(b.onBody);
        }
        std::vector<int> axes = {0, 1, 2};
        std::shuffle(axes.begin(), axes.end(), rng);
        const int n = std::uniform_int_distribution<int>(1, 3)(rng);
        for (int k = 0; k < n; k++) {
            float axis[3] = {0, 0, 0};
            axis[axes[k]] = rng() % 2 ? 1.0f : -1.0f;
            b.dofs.push_back({'r', axis[0], axis[1], axis[2], 0});
        }
        b.reversed = i == 2 || i == 5;
    }
    bodies[3].dofs.insert(bodies[3].dofs.begin() + 1, Dof{'t', 0, 1, 0, 0});
    bodies[6].surface = false;
    bodies[6].pointMass = 700;
    bodies[6].pointCentre = {6, -2, 1};
    return bodies;
}

// Per joint, DOF values in chain order (radians; centimetres for a translation).
using FigureValues = std::vector<std::vector<float>>;

FigureValues randomPosture(std::mt19937& rng, const std::vector<IdBody>& bodies)
{
    FigureValues v(bodies.size());
    for (size_t i = 1; i < bodies.size(); i++)
        for (const Dof& d : bodies[i].dofs)
            v[i].push_back(d.kind == 't' ? onGrid(rng, -4, 4, kLengthStep)
                                         : onGrid(rng, -1.2f, 1.2f, kAngleStep));
    return v;
}

class InvDynDifferential : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        tnChannel::Init();
    }

    void build(unsigned seed, bool plainSites = false)
    {
        bodies = randomBodies(seed, plainSites);
        std::mt19937 rng(seed + 1000);
        fig.reset(new IdFigure(("fig" + std::to_string(seed)).c_str(), bodies, turnedAt(rng, 5)));
        gMatrix location = turnedAt(rng, 20);
        fig->figure->setLocation(location);
        tree.reset(idTree(*fig));
        model.reset(new IdModel(*fig, bodies));
        loads.clear();
        for (int i : {2, 5, 7})
            loads.push_back({IdFigure::makeSite("load", fig->segments[i], turnedAt(rng, 6)), {}});
    }

    // World forces of up to 20 N at the load sites, attached at the present posture.
    void attachLoads(std::mt19937& rng)
    {
        for (Load& load : loads) {
            for (double& f : load.force)
                f = uniform(rng, -20, 20);
            tree->AttachForce(load.site, load.force);
        }
    }

    void clearLoads()
    {
        for (Load& load : loads) {
            tree->ClearSegmentForces(load.site->getSegment());
            load.force[0] = load.force[1] = load.force[2] = 0;
        }
    }

    void pose(const FigureValues& v)
    {
        for (size_t i = 1; i < v.size(); i++) {
            std::vector<float> copy = v[i];
            fig->joints[i]->setAngles(copy.data(), 0);
        }
    }

    IdValues treeTorques()
    {
        IdValues out(bodies.size());
        for (size_t i = 1; i < bodies.size(); i++) {
            out[i].assign(bodies[i].dofs.size(), 0);
            tree->GetJointTorque(fig->joints[i], out[i].data());
        }
        return out;
    }

    // The potential energy (J) of the tree's bodies through the figure's own global transforms,
    // with the loads' as forces of constant world direction: -F . p.
    double potential()
    {
        double v = 0;
        for (const Load& load : loads) {
            gMatrix g;
            GetSiteGlobal(load.site, &g);
            for (int k = 0; k < 3; k++)
                v -= load.force[k] * g.m[3][k] * 0.01;
        }
        for (size_t i = 1; i < bodies.size(); i++) {
            gMatrix g;
            GetSegmentGlobal(fig->segments[i], &g);
            const double* c = model->bodies[i].centre;
            const double y = c[0] * g.m[0][1] + c[1] * g.m[1][1] + c[2] * g.m[2][1] + g.m[3][1];
            v += model->bodies[i].gravityMass * model->gravity * y * 0.01;
        }
        return v;
    }

    // dV/dq for every DOF by central differences, Richardson-extrapolated over steps h and 2h, on
    // the figure's float transforms; per metre for a translation.
    IdValues potentialGradient(const FigureValues& at)
    {
        IdValues out(bodies.size());
        for (size_t i = 1; i < bodies.size(); i++)
            for (size_t k = 0; k < bodies[i].dofs.size(); k++) {
                const bool slide = bodies[i].dofs[k].kind == 't';
                const float h = slide ? 0.125f : 1.0f / 128;
                auto difference = [&](float step) {
                    FigureValues v = at;
                    v[i][k] = at[i][k] + step;
                    pose(v);
                    const double up = potential();
                    v[i][k] = at[i][k] - step;
                    pose(v);
                    return (up - potential()) / (2.0 * step);
                };
                const double d = (4 * difference(h) - difference(2 * h)) / 3;
                out[i].push_back(slide ? d * 100 : d);
            }
        pose(at);
        return out;
    }

    // Channels for the root site and every joint holding frames 0, 1 and 2 that give the rates
    // exactly: q at frame 0, then steps of whole grid units.
    void recordRates(const FigureValues& q, std::mt19937& rng, IdValues& qd, IdValues& qdd)
    {
        gList::append(&tarnchannels, new SiteChannel(fig->base, 0, 2));
        const double fr = frameRate;
        qd.assign(bodies.size(), {});
        qdd.assign(bodies.size(), {});
        for (size_t i = 1; i < bodies.size(); i++) {
            auto* channel = new tnJointChannel(fig->joints[i], 0, 2);
            tnJointChannel::Data f[3] = {};
            for (size_t k = 0; k < q[i].size(); k++) {
                const float step = bodies[i].dofs[k].kind == 't' ? kLengthStep : kAngleStep;
                const float d1 = onGrid(rng, -6000, 6000, 1) * step;
                const float d2 = d1 + onGrid(rng, -1500, 1500, 1) * step;
                f[0].values[k] = q[i][k];
                f[1].values[k] = f[0].values[k] + d1;
                f[2].values[k] = f[1].values[k] + d2;
                const double scale = bodies[i].dofs[k].kind == 't' ? 0.01 : 1;
                const double rate = (double(f[1].values[k]) - f[0].values[k]) * fr;
                const double next = (double(f[2].values[k]) - f[1].values[k]) * fr;
                qd[i].push_back(rate * scale);
                qdd[i].push_back((next - rate) * fr * scale);
            }
            for (int frame = 0; frame < 3; frame++)
                channel->put(frame, &f[frame]);
            gList::append(&tarnchannels, channel);
        }
    }

    static double largest(const IdValues& v)
    {
        double m = 0;
        for (const auto& joint : v)
            for (double x : joint)
                m = std::max(m, std::fabs(x));
        return m;
    }

    // Every torque within tolerance times the sample's largest reference torque.
    void expectClose(const IdValues& reference, const IdValues& got, double tolerance,
                     const std::string& what)
    {
        const double bound = tolerance * largest(reference);
        for (size_t i = 1; i < reference.size(); i++)
            for (size_t k = 0; k < reference[i].size(); k++)
                EXPECT_NEAR(reference[i][k], got[i][k], bound)
                    << what << ": joint " << bodies[i].name << " DOF " << k;
    }

    struct Load {
        tnSiteImp* site;
        double force[3];
    };

    std::vector<IdBody> bodies;
    std::vector<Load> loads;
    std::unique_ptr<IdFigure> fig;
    std::unique_ptr<InvDynamics> tree;
    std::unique_ptr<IdModel> model;
};

// ---- virtual work through finite differences of the kinematics, in doubles ----

using Vec3 = std::array<double, 3>;

Vec3 worldCentre(const IdTransform& g, const IdRigid& b)
{
    Vec3 out;
    idApply(g, b.com, out.data());
    return out;
}

// The body-axes angular rate at A from rotations B and C a step d ahead and behind:
// A^T (B - C) / 2d is the skew matrix [w]x, whose antisymmetric part gives w.
Vec3 bodyRate(const IdTransform& at, const IdTransform& ahead, const IdTransform& behind, double d)
{
    double m[9];
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) {
            m[3 * r + c] = 0;
            for (int k = 0; k < 3; k++)
                m[3 * r + c] += at.R[3 * k + r] * (ahead.R[3 * k + c] - behind.R[3 * k + c]);
        }
    return {(m[7] - m[5]) / (4 * d), (m[2] - m[6]) / (4 * d), (m[3] - m[1]) / (4 * d)};
}

// The posture at time t along q + qd t + qdd t^2 / 2.
IdValues along(const IdValues& q, const IdValues& qd, const IdValues& qdd, double t)
{
    IdValues out = q;
    for (size_t i = 1; i < q.size(); i++)
        for (size_t k = 0; k < q[i].size(); k++)
            out[i][k] += qd[i][k] * t + 0.5 * qdd[i][k] * t * t;
    return out;
}

// tau_j = sum over bodies of m (a_c - g) . dc/dq_j + (J w' + w x J w) . dw/dqd_j, body axes.
IdValues virtualWork(const IdModel& model, const IdValues& q, const IdValues& qd,
                     const IdValues& qdd)
{
    const double dt = 1e-4, de = 1e-5, dq = 1e-6;
    const size_t n = model.bodies.size();
    auto at = [&](double t) { return idGlobals(model, along(q, qd, qdd, t)); };
    const auto g0 = at(0), gp = at(dt), gm = at(-dt);
    const auto gpp = at(dt + de), gpm = at(dt - de), gmp = at(-dt + de), gmm = at(-dt - de);
    const auto gp0 = at(de), gm0 = at(-de);
    std::vector<Vec3> force(n), moment(n);
    for (size_t i = 1; i < n; i++) {
        const IdRigid& b = model.bodies[i];
        const Vec3 c0 = worldCentre(g0[i], b), cp = worldCentre(gp[i], b),
                   cm = worldCentre(gm[i], b);
        for (int k = 0; k < 3; k++)
            force[i][k] = b.mass * (cp[k] - 2 * c0[k] + cm[k]) / (dt * dt);
        force[i][1] += b.gravityMass * model.gravity;
        const Vec3 w = bodyRate(g0[i], gp0[i], gm0[i], de);
        const Vec3 wp = bodyRate(gp[i], gpp[i], gpm[i], de);
        const Vec3 wm = bodyRate(gm[i], gmp[i], gmm[i], de);
        Vec3 wdot, Jw, Jwdot;
        for (int k = 0; k < 3; k++)
            wdot[k] = (wp[k] - wm[k]) / (2 * dt);
        for (int r = 0; r < 3; r++) {
            Jw[r] = Jwdot[r] = 0;
            for (int k = 0; k < 3; k++) {
                Jw[r] += b.inertia[3 * r + k] * w[k];
                Jwdot[r] += b.inertia[3 * r + k] * wdot[k];
            }
        }
        moment[i] = {Jwdot[0] + w[1] * Jw[2] - w[2] * Jw[1], Jwdot[1] + w[2] * Jw[0] - w[0] * Jw[2],
                     Jwdot[2] + w[0] * Jw[1] - w[1] * Jw[0]};
    }
    IdValues tau(n);
    for (size_t j = 1; j < n; j++)
        for (size_t k = 0; k < q[j].size(); k++) {
            IdValues up = q, down = q;
            up[j][k] += dq;
            down[j][k] -= dq;
            const auto gu = idGlobals(model, up), gd = idGlobals(model, down);
            double sum = 0;
            for (size_t i = 1; i < n; i++) {
                const Vec3 cu = worldCentre(gu[i], model.bodies[i]),
                           cd = worldCentre(gd[i], model.bodies[i]);
                const Vec3 turn = bodyRate(g0[i], gu[i], gd[i], dq);
                for (int r = 0; r < 3; r++)
                    sum += force[i][r] * (cu[r] - cd[r]) / (2 * dq) + moment[i][r] * turn[r];
            }
            tau[j].push_back(sum);
        }
    return tau;
}

IdValues zeros(const IdValues& like)
{
    IdValues out = like;
    for (auto& joint : out)
        std::fill(joint.begin(), joint.end(), 0.0);
    return out;
}

const unsigned kSeeds[] = {11, 23, 37};
const int kPostures = 4;

}  // namespace invdyn_differential

using namespace invdyn_differential;

// The reference model's doubles must be the figure's kinematics before they can judge anything:
// every segment's global transform, to single precision.
TEST_F(InvDynDifferential, ReferenceKinematicsAreTheFiguresOwn)
{
    for (unsigned seed : kSeeds) {
        build(seed);
        std::mt19937 rng(seed);
        for (int s = 0; s < kPostures; s++) {
            pose(randomPosture(rng, bodies));
            const auto globals = idGlobals(*model, idPosture(*fig));
            for (size_t i = 0; i < bodies.size(); i++) {
                gMatrix g;
                GetSegmentGlobal(fig->segments[i], &g);
                IdTransform segment = idFromLocation(g);
                // The body frame's origin is the joint site: the segment's origin lies -site away.
                double origin[3] = {0, 0, 0}, back[3];
                for (int k = 0; k < 3; k++)
                    back[k] = -model->bodies[i].site[k];
                idApply(globals[i], back, origin);
                for (int k = 0; k < 3; k++) {
                    EXPECT_NEAR(segment.p[k], origin[k], 2e-6) << bodies[i].name;
                    for (int c = 0; c < 3; c++)
                        EXPECT_NEAR(segment.R[3 * k + c], globals[i].R[3 * k + c], 2e-6)
                            << bodies[i].name;
                }
            }
        }
    }
}

// Forces attached at sites after each posture was set count as the potential -F . p of forces of
// fixed world direction. Rounding bound: positions come from float transforms (relative error ~6e-8 of lengths up to
// ~0.5 m), so the potential carries ~1e-6 J of noise over nine bodies of ~1 kg; divided by the 2h
// of the central difference (h = 2^-7 rad) and grown 1.5 times by the extrapolation, ~1e-4 N m
// against torques of ~10 N m. The extrapolated truncation error, O(h^4), is far below that.
// 1e-4 of the largest torque leaves margin above ~1e-5 seen.
TEST_F(InvDynDifferential, StaticTorquesAreThePotentialGradient)
{
    for (unsigned seed : kSeeds) {
        build(seed);
        std::mt19937 rng(seed);
        for (int s = 0; s < kPostures; s++) {
            const FigureValues q = randomPosture(rng, bodies);
            pose(q);
            attachLoads(rng);
            tree->Compute(1);
            const IdValues torques = treeTorques();
            expectClose(potentialGradient(q), torques, 1e-4,
                        "seed " + std::to_string(seed) + " posture " + std::to_string(s));
            clearLoads();
        }
    }
}

// Finite differences in doubles: second differences in time over dt = 1e-4 s err by dt^2 / 12 of
// the fourth derivative (~1e-7 of the accelerations at these rates) and by rounding ~1e-16 / dt^2
// ~ 1e-8. The site turns are float matrices, orthonormal only to ~1e-7, which the tree inverts by
// transposing: that bounds agreement near 1e-7 of the largest torque (KDL and this reference,
// both double, agree to 3e-7). 1e-5 leaves margin.
TEST_F(InvDynDifferential, DynamicTorquesEqualVirtualWork)
{
    for (unsigned seed : kSeeds) {
        build(seed);
        std::mt19937 rng(seed + 7);
        const FigureValues q = randomPosture(rng, bodies);
        pose(q);
        IdValues qd, qdd;
        recordRates(q, rng, qd, qdd);
        tree->Compute(2);
        const IdValues posture = idPosture(*fig);
        expectClose(virtualWork(*model, posture, qd, qdd), treeTorques(), 1e-5,
                    "seed " + std::to_string(seed));
        // The static torques are the same recursion with rates of zero.
        tree->Compute(1);
        expectClose(virtualWork(*model, posture, zeros(qd), zeros(qdd)), treeTorques(), 1e-5,
                    "static, seed " + std::to_string(seed));
    }
}

// KDL builds its frames from the same float site turns, so the bound of the virtual-work test
// holds: KDL composes and inverts them in another order.
TEST_F(InvDynDifferential, DynamicTorquesEqualKdlsTreeSolver)
{
#if TARN_TEST_KDL
    for (unsigned seed : kSeeds) {
        build(seed);
        std::mt19937 rng(seed + 7);
        const FigureValues q = randomPosture(rng, bodies);
        pose(q);
        IdValues qd, qdd;
        recordRates(q, rng, qd, qdd);
        tree->Compute(2);
        const KdlModel kdl(*model);
        KDL::TreeIdSolver_RNE solver(kdl.tree, kdl.gravity);
        KDL::JntArray jq, jqd, jqdd, torques(kdl.tree.getNrOfJoints());
        kdl.toJoints(idPosture(*fig), jq);
        kdl.toJoints(qd, jqd);
        kdl.toJoints(qdd, jqdd);
        ASSERT_EQ(0, solver.CartToJnt(jq, jqd, jqdd, KDL::WrenchMap(), torques));
        expectClose(kdl.fromJoints(torques), treeTorques(), 1e-5, "seed " + std::to_string(seed));
    }
#else
    GTEST_SKIP() << "Orocos KDL not found";
#endif
}

// Joints between sites that are not turned take the short way through their links (a bare shift,
// then turns about coordinate axes): the same torques as the reference and as KDL's.
TEST_F(InvDynDifferential, UnturnedSitesGiveTheSameTorques)
{
    for (unsigned seed : kSeeds) {
        build(seed, true);
        std::mt19937 rng(seed + 7);
        const FigureValues q = randomPosture(rng, bodies);
        pose(q);
        IdValues qd, qdd;
        recordRates(q, rng, qd, qdd);
        tree->Compute(2);
        const IdValues posture = idPosture(*fig);
        const std::string what = "seed " + std::to_string(seed);
        expectClose(virtualWork(*model, posture, qd, qdd), treeTorques(), 1e-5, what);
#if TARN_TEST_KDL
        const KdlModel kdl(*model);
        KDL::TreeIdSolver_RNE solver(kdl.tree, kdl.gravity);
        KDL::JntArray jq, jqd, jqdd, torques(kdl.tree.getNrOfJoints());
        kdl.toJoints(posture, jq);
        kdl.toJoints(qd, jqd);
        kdl.toJoints(qdd, jqdd);
        ASSERT_EQ(0, solver.CartToJnt(jq, jqd, jqdd, KDL::WrenchMap(), torques));
        expectClose(kdl.fromJoints(torques), treeTorques(), 1e-5, "KDL, " + what);
#endif
        tree->Compute(1);
        expectClose(virtualWork(*model, posture, zeros(qd), zeros(qdd)), treeTorques(), 1e-5,
                    "static, " + what);
    }
}
