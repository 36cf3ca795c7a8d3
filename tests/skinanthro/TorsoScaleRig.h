#pragma once
// The skin-scaling rig opened for the torso scalers as the driver opens it: the human frozen
// (s_preScaling_), then the mesh edit open; a scaler of the tests' own with the torso and
// shoulder operations in reach; the body's state (vertices in world coordinates, landmark T-poses,
// site positions) to compare before and after; and double-precision frames to work positions out
// again.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gList.h"
#include "skinanthro/SkinScaleRig.h"
#include "support/ReferenceAffine.h"
#include "tnLandmark.h"
#include "tnSegment.h"

// The scaler with the torso and shoulder operations, the register and the fields they read.
class TorsoScaler : public tnSmoothSkinAnthroImp {
public:
    TorsoScaler(tnHuman* human, const char* database) : tnSmoothSkinAnthroImp(human, database) {}

    using tnSmoothSkinAnthroImp::_betaLowerPelvis_;
    using tnSmoothSkinAnthroImp::_betaLowerPelvisFemale_;
    using tnSmoothSkinAnthroImp::_betaLowerPelvisFemaleForMocap_;
    using tnSmoothSkinAnthroImp::_betaTorsoAndPelvis_;
    using tnSmoothSkinAnthroImp::_betaTorsoAndPelvisFemale_;
    using tnSmoothSkinAnthroImp::_betaTorsoAndPelvisFemaleForMocap_;
    using tnSmoothSkinAnthroImp::_displaceThoraxNodes_;
    using tnSmoothSkinAnthroImp::_enableScaledNodeCheck_;
    using tnSmoothSkinAnthroImp::_fixShoulders_;
    using tnSmoothSkinAnthroImp::_getSpan_;
    using tnSmoothSkinAnthroImp::_scaleTorsoAndPelvis_;
    using tnSmoothSkinAnthroImp::anthroDatabase;
    using tnSmoothSkinAnthroImp::human;
    using tnSmoothSkinAnthroImp::humanType;
    using tnSmoothSkinAnthroImp::pelvisBandFar;
    using tnSmoothSkinAnthroImp::pelvisBandNear;
    using tnSmoothSkinAnthroImp::scaledNodeCheck;
    using tnSmoothSkinAnthroImp::scaledNodesLeft;
    using tnSmoothSkinAnthroImp::scaledNodesRight;
    using tnSmoothSkinAnthroImp::scalingSide;
    using tnSmoothSkinAnthroImp::smoothSkin;

    // The lower-pelvis band as the driver measures it before the body-part scalers run.
    void measurePelvisBand()
    {
        tnSite* h = _getHumanSite_(const_cast<char*>("lower_torso.h_point"));
        char a[] = "buttock_level_anterior", b[] = "buttock_right";
        char k1[] = "midpatella_level_posterior_right", k2[] = "midpatella_right",
             k3[] = "midpatella_level_medial_right", k4[] = "midpatella_level_lateral_right";
        pelvisBandNear = std::fabs(_getNearVal_(h, 1, a, b, nullptr, nullptr));
        pelvisBandFar = std::fabs(_getFarVal_(h, 1, k1, k2, k3, k4));
        if (humanType == HUMAN_MALE) {
            pelvisBandFar -= 10;
            pelvisBandNear += 10;
        }
    }
};

namespace torsoRig {

// The double-precision affine helpers, under the names the torso tests use.
using refAffine::Mat;
using refAffine::Vec;
using refAffine::inverse;
using refAffine::point;
using refAffine::product;
using refAffine::toMat;

inline Vec vec(const gVector& v) { return {v[0], v[1], v[2]}; }
inline Vec translation(const gMatrix& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }
inline Vec plus(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vec minus(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

inline double distance(const Vec& a, const Vec& b)
{
    const Vec d = minus(a, b);
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// A site's frame, into which world points go and out of which they come.
struct Frame {
    Mat global;
    Mat inverseGlobal;
    explicit Frame(const gMatrix& g) : global(toMat(g)), inverseGlobal(inverse(global)) {}
    Vec in(const Vec& world) const { return point(world, inverseGlobal); }
    Vec out(const Vec& local) const { return point(local, global); }
};

// The body's state: every vertex in world coordinates by mesh, every landmark's T-pose by name and
// every site's global position by "segment.site".
struct BodyState {
    std::map<std::string, std::vector<Vec>> vertices;
    std::map<std::string, gMatrix> landmarks;
    std::map<std::string, Vec> sites;
};

// The largest difference between two states and where it is, over the parts not left out.
struct Worst {
    double value = 0;
    std::string where;
    void consider(double d, const std::string& name)
    {
        if (d > value || std::isnan(d)) {
            value = std::isnan(d) ? INFINITY : d;
            where = name;
        }
    }
};

// The largest distance between expected and actual points, each named by what and its index.
inline Worst compare(const std::vector<Vec>& expected, const std::vector<Vec>& actual, const std::string& what)
{
    Worst worst;
    for (size_t i = 0; i < expected.size(); ++i)
        worst.consider(distance(expected[i], actual[i]), what + " " + std::to_string(i));
    return worst;
}

// The shoulder-width passes worked out on a span a s + b, s the product of the passes' ratios:
// at most maxPasses, and, with stop, only while the span is more than 0.01 from the goal.
struct ShoulderPasses {
    int passes = 0;
    double scale = 1;
    double error = 0;  // goal - span after the last pass
};
inline ShoulderPasses shoulderPasses(double a, double b, double span, double goal, int maxPasses, bool stop = true)
{
    ShoulderPasses out;
    out.error = goal - span;
    while (out.passes < maxPasses && (!stop || std::fabs(out.error) > 0.01)) {
        out.scale *= goal / span;
        span = std::fabs(a * out.scale + b);
        out.error = goal - span;
        ++out.passes;
    }
    return out;
}

}  // namespace torsoRig

class TorsoScaleRig : public SkinScaleRig {
protected:
    void SetUp() override
    {
        SkinScaleRig::SetUp();
        if (HasFatalFailure())
            return;
        scaler.reset(new TorsoScaler(human, "ANSUR"));
        joints.resize(tnSmoothSkinAnthroImp::s_jointBufferSize_(human));
        tnSmoothSkinAnthroImp::s_preScaling_(human, &behaviours, &mode, joints.data(), &jointCount, &support);
        skin->notifyEditsOn();
        editing = true;
        messages.clear();
    }
    void TearDown() override
    {
        if (editing) {
            skin->notifyEditsComplete();
            tnSmoothSkinAnthroImp::s_postScaling_(human, behaviours, mode, joints.data(), jointCount, support);
        }
        SkinScaleRig::TearDown();
    }

    // The designed dimensions as a record.
    static anthroDimensions designed()
    {
        const auto d = dims();
        anthroDimensions out{};
        for (int i = 0; i < 46; ++i)
            out[i] = d.at(anthroDimensionNames[i]);
        out.HT = d.at("HT");
        out.WT = d.at("WT");
        out.HEAD_TOP_H = d.at("HEAD_TOP_H");
        return out;
    }

    torsoRig::Mat location()
    {
        gMatrix m;
        figure->getLocation(m);
        return torsoRig::toMat(m);
    }
    torsoRig::Frame frameOf(const std::string& name)
    {
        gMatrix g;
        site(name)->getGlobal(g);
        return torsoRig::Frame(g);
    }
    torsoRig::Vec world(const std::string& siteName) { return torsoRig::vec(globalPosition(siteName)); }
    // The smallest or the largest y of the named landmarks in the h-point frame.
    double level(const std::vector<std::string>& names, bool largest)
    {
        const torsoRig::Frame h = frameOf("lower_torso.h_point");
        double out = largest ? -1e9 : 1e9;
        for (const std::string& name : names) {
            gMatrix g;
            landmark(name)->getGlobal(g);
            const double y = h.in(torsoRig::translation(g))[1];
            out = largest ? std::max(out, y) : std::min(out, y);
        }
        return out;
    }

    // Stored vertex coordinates are relative to the figure's location in the skin frame 1.
    torsoRig::Vec vertexWorld(tnMeshGeometry* m, int i)
    {
        gVector p;
        m->getNodeCoords(i, p);
        const bool relative = tnSmoothSkin::getSkinFrame() == tnSmoothSkin::FIGURE_FRAME;
        return relative ? torsoRig::point(torsoRig::vec(p), location()) : torsoRig::vec(p);
    }
    void setVertexWorld(tnMeshGeometry* m, int i, const torsoRig::Vec& w)
    {
        const torsoRig::Vec p = tnSmoothSkin::getSkinFrame() == tnSmoothSkin::FIGURE_FRAME
                                    ? torsoRig::point(w, torsoRig::inverse(location()))
                                    : w;
        gVector stored(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
        m->setNodeLocation(i, stored);
    }
    std::vector<torsoRig::Vec> verticesWorld(const std::string& meshName)
    {
        tnMeshGeometry* m = mesh(meshName);
        std::vector<torsoRig::Vec> out;
        for (int i = 0; i < m->getNumNodes(); ++i)
            out.push_back(vertexWorld(m, i));
        return out;
    }
    gMatrix tPose(const std::string& name)
    {
        gMatrix m;
        landmark(name)->getTPoseMatrix(m);
        return m;
    }

    torsoRig::BodyState state()
    {
        torsoRig::BodyState s;
        for (int i = 0; i < skin->getNumMeshes(); ++i) {
            tnMeshGeometry* m = skin->getMeshGeometry(i);
            s.vertices[m->getName()] = verticesWorld(m->getName());
        }
        for (int i = 0; i < skin->getNumLandmarks(); ++i) {
            gMatrix t;
            skin->getLandmark(i)->getTPoseMatrix(t);
            s.landmarks[skin->getLandmark(i)->getName()] = t;
        }
        for (tnSegment* seg : gList::snapshot<tnSegment>(figure->getSegments()))
            for (tnSite* st : gList::snapshot<tnSite>(seg->getSites())) {
                gVector p;
                st->getGlobalPosition(p);
                s.sites[std::string(seg->getName()) + "." + st->getName()] = torsoRig::vec(p);
            }
        return s;
    }

    // Every vertex, landmark and site of now within tolerance of then, but the meshes and landmarks
    // named.
    static void expectKept(const torsoRig::BodyState& then, const torsoRig::BodyState& now, double tolerance,
                           const std::set<std::string>& changedMeshes = {},
                           const std::set<std::string>& changedLandmarks = {})
    {
        torsoRig::Worst vertices, landmarks, sites, rotations;
        for (const auto& entry : then.vertices) {
            if (changedMeshes.count(entry.first))
                continue;
            const auto& after = now.vertices.at(entry.first);
            for (size_t i = 0; i < entry.second.size(); ++i)
                vertices.consider(torsoRig::distance(entry.second[i], after[i]),
                                  entry.first + " vertex " + std::to_string(i));
        }
        for (const auto& entry : then.landmarks) {
            const gMatrix& after = now.landmarks.at(entry.first);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    rotations.consider(std::fabs(entry.second.m[i][j] - after.m[i][j]), entry.first);
            if (!changedLandmarks.count(entry.first))
                landmarks.consider(
                    torsoRig::distance(torsoRig::translation(entry.second), torsoRig::translation(after)),
                    entry.first);
        }
        for (const auto& entry : then.sites)
            sites.consider(torsoRig::distance(entry.second, now.sites.at(entry.first)), entry.first);
        EXPECT_LE(vertices.value, tolerance) << vertices.where;
        EXPECT_LE(landmarks.value, tolerance) << landmarks.where;
        EXPECT_LE(rotations.value, 1e-6) << "the rotation of " << rotations.where;
        EXPECT_LE(sites.value, tolerance) << sites.where;
    }

    // The distance along world x of the shoulder joints.
    double shoulderSpan()
    {
        return std::fabs(world("right_upper_arm.proximal")[0] - world("left_upper_arm.proximal")[0]);
    }

    // The left clavicle turned forward about the vertical and its shoulder joint set off its axis by
    // an amount no shoulder scaling changes: with the shoulders scaled by s the span becomes a s + b,
    // b = share x a. Returns a.
    double unevenShoulders(double share)
    {
        tnSite* attachment = site("upper_torso.left_clavicle");
        gMatrix turned, location;
        turned.setAxis(0, gVector(0, 0, -1));
        turned.setAxis(1, gVector(0, 1, 0));
        turned.setAxis(2, gVector(1, 0, 0));
        attachment->getLocation(&location);
        turned.mult(location);
        attachment->setLocation(&turned);
        tnSite* joint = site("left_clavicle.distal");
        gVector p;
        joint->getPosition(p);
        p[0] = 0;
        joint->setPosition(p);
        const double a = shoulderSpan();
        p[0] = 1;
        joint->setPosition(p);
        const double perUnit = shoulderSpan() - a;
        p[0] = static_cast<float>(share * a / perUnit);
        joint->setPosition(p);
        return a;
    }

    // A chest breadth ratio of 1.2 on uneven shoulders (b = share x a): scale(current, target) sets
    // the shoulders apart in the passes worked out again, which meet the goal (converges) or run out
    // after ten.
    template <class Scale>
    void expectShoulderPasses(double share, bool converges, Scale scale)
    {
        const double a = unevenShoulders(share);
        const double b = share * a;
        const double span = shoulderSpan();
        ASSERT_NEAR(a + b, span, 1e-3);
        anthroDimensions current = designed(), target = current;
        target.CHEST_B = current.CHEST_B * 1.2f;
        const double goal = std::fabs(double(target.CHEST_B / current.CHEST_B) * span);
        const torsoRig::ShoulderPasses passes = torsoRig::shoulderPasses(a, b, span, goal, 10);
        // The case is what it says, with room for the scaler's single precision.
        if (converges) {
            ASSERT_GT(passes.passes, 1);
            ASSERT_LT(passes.passes, 10);
            ASSERT_LT(std::fabs(passes.error), 0.009);
        } else {
            ASSERT_EQ(10, passes.passes);
            ASSERT_GT(std::fabs(passes.error), 0.02);
        }
        const double oneLess = torsoRig::shoulderPasses(a, b, span, goal, passes.passes - 1, false).scale;
        const double oneMore = torsoRig::shoulderPasses(a, b, span, goal, passes.passes + 1, false).scale;
        ASSERT_GT(std::fabs(oneLess - passes.scale), 1e-4);
        ASSERT_GT(std::fabs(oneMore - passes.scale), 1e-4);

        gVector clavicle, distal;
        site("upper_torso.left_clavicle")->getPosition(clavicle);
        site("right_clavicle.distal")->getPosition(distal);
        scale(current, target);
        gVector clavicleAfter, distalAfter;
        site("upper_torso.left_clavicle")->getPosition(clavicleAfter);
        site("right_clavicle.distal")->getPosition(distalAfter);
        EXPECT_NEAR(passes.scale, clavicleAfter[1] / clavicle[1], 2e-5);
        EXPECT_NEAR(passes.scale, distalAfter[2] / distal[2], 2e-5);
        EXPECT_NEAR(goal - passes.error, shoulderSpan(), 1e-3);
    }

    std::unique_ptr<TorsoScaler> scaler;
    humanBehaviors behaviours;
    int mode = 0;
    std::vector<float> joints;
    int jointCount = 0;
    tnHuman::supportType support = tnHuman::SEATED;
    bool editing = false;
};
