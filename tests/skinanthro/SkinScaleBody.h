/*
 * Copies the geometry of a figure and its skin into plain containers, so that one state survives
 * while the scene changes and can be set against another. A test calls of() once per state, may
 * ask finite() for stray NaN or infinite values, and hands two states to expectSameBody, which
 * judges through nearVector and nearMatrix. Vertices and T poses are paired by index, so both
 * states need the same mesh and landmark order; the other parts are paired by name.
 */
#pragma once
// The shape of the skin-scaling rig as a scaling leaves it: every skin vertex, landmark T pose, site
// location, segment mass and centre of mass, taken from the scene and compared within a tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "gList.h"
#include "tnFigure.h"
#include "tnLandmark.h"
#include "tnMeshGeometry.h"
#include "tnPsurf.h"
#include "tnSegment.h"
#include "tnSegmentImp.h"
#include "tnSite.h"
#include "tnSmoothSkin.h"

struct SkinScaleBody {
    // One flat list, mesh after mesh: with meshes of 4 and 3 nodes, index 5 is node 1 of the
    // second mesh. A reported vertex number has to be read that way.
    std::vector<gVector> vertices;
    std::vector<gMatrix> tPoses;
    std::map<std::string, gMatrix> sites;
    std::map<std::string, float> masses;
    std::map<std::string, gVector> centres;
    std::map<std::string, gVector> surfaceScales;  // segments with a surface

    static SkinScaleBody of(tnFigure* figure, tnSmoothSkinImpl* skin)
    {
        SkinScaleBody b;
        for (int i = 0; i < skin->getNumMeshes(); ++i) {
            tnMeshGeometry* mesh = skin->getMeshGeometry(i);
            for (int v = 0; v < mesh->getNumNodes(); ++v) {
                gVector p;
                mesh->getNodeCoords(v, p);
                b.vertices.push_back(p);
            }
        }
        for (int i = 0; i < skin->getNumLandmarks(); ++i) {
            gMatrix m;
            skin->getLandmark(i)->getTPoseMatrix(m);
            b.tPoses.push_back(m);
        }
        for (tnSegment* segment : gList::snapshot<tnSegment>(figure->getSegments())) {
            for (tnSite* s : gList::snapshot<tnSite>(segment->getSites())) {
                gMatrix m;
                s->getLocation(&m);
                // The segment name in the key keeps apart sites of the same name on different
                // segments. Two equal names on one segment would share an entry, the later
                // replacing the earlier.
                b.sites[std::string(segment->getName()) + "." + s->getName()] = m;
            }
            // Masses and centres are filled under the same key in the same pass, which is why
            // finite() and expectSameBody can look up a centre by a mass's name.
            b.masses[segment->getName()] = segment->getMass();
            gVector c;
            segment->getCenterOfMass(c);
            b.centres[segment->getName()] = c;
            // The cast is unchecked, so the segments must be tnSegmentImp objects. One without a
            // surface gets no entry rather than a zero scale.
            if (tnPsurf* surface = static_cast<tnSegmentImp*>(segment)->getPsurf())
                b.surfaceScales[segment->getName()] = gVector(surface->scale[0], surface->scale[1], surface->scale[2]);
        }
        return b;
    }

    // Whether every number of the shape is finite.
    bool finite() const
    {
        for (const gVector& v : vertices)
            for (int k = 0; k < 3; ++k)
                if (!std::isfinite(v[k]))
                    return false;
        for (const auto& [name, mass] : masses)
            if (!std::isfinite(mass) || !std::isfinite(centres.at(name)[0]) || !std::isfinite(centres.at(name)[1]) ||
                !std::isfinite(centres.at(name)[2]))
                return false;
        return true;
    }
};

inline bool nearVector(const gVector& a, const gVector& b, float tolerance)
{
    // The tolerance bounds each component, not the distance: at 0.01 a difference of (0.009,
    // 0.009, 0.009) passes although its length is about 0.016. The negated <= makes a NaN fail,
    // where a plain > would let it through.
    for (int k = 0; k < 3; ++k)
        if (!(std::fabs(a[k] - b[k]) <= tolerance))
            return false;
    return true;
}

inline bool nearMatrix(const gMatrix& a, const gMatrix& b, float tolerance)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(std::fabs(a.m[r][c] - b.m[r][c]) <= tolerance))
                return false;
    return true;
}

// Stops at the first difference of each kind, so that a broken scaling reports a few lines.
inline void expectSameBody(const SkinScaleBody& a, const SkinScaleBody& b, float tolerance)
{
    // The size checks guard the indexing below. A failed ASSERT returns from this function only,
    // so the calling test carries on.
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    for (size_t i = 0; i < a.vertices.size(); ++i)
        if (!nearVector(a.vertices[i], b.vertices[i], tolerance)) {
            ADD_FAILURE() << "vertex " << i << ": (" << a.vertices[i][0] << ", " << a.vertices[i][1] << ", "
                          << a.vertices[i][2] << ") against (" << b.vertices[i][0] << ", " << b.vertices[i][1]
                          << ", " << b.vertices[i][2] << ")";
            break;
        }
    ASSERT_EQ(a.tPoses.size(), b.tPoses.size());
    for (size_t i = 0; i < a.tPoses.size(); ++i)
        if (!nearMatrix(a.tPoses[i], b.tPoses[i], tolerance)) {
            ADD_FAILURE() << "landmark " << i;
            break;
        }
    ASSERT_EQ(a.sites.size(), b.sites.size());
    // With equal counts but different names, at() throws std::out_of_range instead of comparing.
    for (const auto& [name, m] : a.sites)
        EXPECT_TRUE(nearMatrix(m, b.sites.at(name), tolerance)) << "site " << name;
    for (const auto& [name, mass] : a.masses) {
        EXPECT_NEAR(mass, b.masses.at(name), tolerance) << "mass of " << name;
        EXPECT_TRUE(nearVector(a.centres.at(name), b.centres.at(name), tolerance)) << "centre of " << name;
    }
    ASSERT_EQ(a.surfaceScales.size(), b.surfaceScales.size());
    for (const auto& [name, scale] : a.surfaceScales)
        EXPECT_TRUE(nearVector(scale, b.surfaceScales.at(name), tolerance)) << "surface scale of " << name;
}

#include "tnSmoothSkinAnthroImp.h"

// A skin scaler of the tests' own on a human, opening what a scaling leaves in the scaler.
struct SkinDriverScaler : public tnSmoothSkinAnthroImp {
    SkinDriverScaler(tnHuman* human, const char* name) : tnSmoothSkinAnthroImp(human, name) {}
    using tnSmoothSkinAnthroImp::_correctCalfToMatchStature_;
    using tnSmoothSkinAnthroImp::_measureAnthroDimensions_;
    using tnSmoothSkinAnthroImp::_scaleHuman_;
    using tnSmoothSkinAnthroImp::humanType;
    using tnSmoothSkinAnthroImp::originalNodeCoords;
    using tnSmoothSkinAnthroImp::pelvisBandFar;
    using tnSmoothSkinAnthroImp::pelvisBandNear;
    using tnSmoothSkinAnthroImp::scalingDimensions;
};
