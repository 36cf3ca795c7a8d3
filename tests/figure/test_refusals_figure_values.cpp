// The segment, site, figure and joint calls that store or compute with a number, vector or
// matrix, given NaN or an infinity: each refuses it with an error and keeps what it had. Each row
// runs in a child.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "gMatrix.h"
#include "gVector.h"
#include "support/KneeFigure.h"
#include "support/PsurfBuilders.h"
#include "support/RefusalRows.h"
#include "support/SurfacedSegments.h"
#include "tnFinite.h"
#include "tnPsurf.h"
#include "tnScene.h"
#include "tnSite.h"

namespace {

// The knee figure with a third segment, "box", that holds a unit cube.
class FigureValueRefusals : public KneeFigureTest {
protected:
    static constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    static constexpr float kInf = std::numeric_limits<float>::infinity();
    void SetUp() override
    {
        // The base fixture has to go first: it makes fig, which the box is added to, and the site
        // needs the box.
        KneeFigureTest::SetUp();
        box = surfacedSegment(fig, "box", unitCube());
        boxSite = new tnSiteImp("corner", box);
    }

    // Every node of the box's surface where it was, its scale and every site of the figure finite.
    bool keptWhole()
    {
        // Scale, nodes and sites are checked in turn and the first failure ends the check. Nodes
        // must match their old positions exactly, while the scale and the sites only have to be
        // finite.
        gVector scale;
        box->getAbsoluteScale(scale);
        if (!allFinite(scale))
            return false;
        const tnPsurf* s = box->getPsurf();
        // allFinite has to come before the differences. With a NaN node the difference is NaN, and
        // NaN > 0 is false, so the three comparisons alone would take a spoiled node for an
        // unmoved one. The limit is 0, not a tolerance, so even a tiny shift counts.
        for (int n = 0; n < s->nnodes; n++)
            if (!allFinite(s->nodes[n], 3) || std::fabs(s->nodes[n][0] - cube[n][0]) > 0 ||
                std::fabs(s->nodes[n][1] - cube[n][1]) > 0 ||
                std::fabs(s->nodes[n][2] - cube[n][2]) > 0)
                return false;
        gMatrix g;
        // The casts give the braced list a single element type, which a range-for over it needs.
        // The list is written by hand, so a site added to the fixture is checked only once it is
        // named here.
        for (tnSite* site : {static_cast<tnSite*>(aRoot), static_cast<tnSite*>(aS),
                             static_cast<tnSite*>(bBase), static_cast<tnSite*>(boxSite)}) {
            GetSiteGlobal(site, &g);
            if (!allFinite(g))
                return false;
        }
        return true;
    }
    // The value read back is the same after the setter was given what it must refuse.
    template <class Get, class Set>
    static bool unchanged(Get get, Set set)
    {
        // auto makes a copy, so the old value does not follow the setter. If the setter did store
        // NaN, the comparison below would be false, because NaN equals nothing, and the row would
        // fail as it should.
        const auto before = get();
        set();
        return get() == before;
    }
    // Spoils one element off the diagonal and outside the last row and column, so a test that
    // looked only at those places would miss it.
    static gMatrix matrixWith(float x)
    {
        gMatrix m;
        m.m[2][1] = x;
        return m;
    }

    tnSegmentImp* box = nullptr;
    tnSiteImp* boxSite = nullptr;
    // Reference positions that keptWhole compares by index, so cubeNodes() must list the nodes in
    // the same order as the surface from unitCube().
    const std::vector<Point> cube = cubeNodes();
};

TEST_F(FigureValueRefusals, Segment)
{
    // The matrices are const so that no row alters them by accident. The const_casts below only
    // fit them to calls that take a plain gMatrix pointer.
    const gMatrix nanM = matrixWith(kNaN), infM = matrixWith(-kInf);
    // The bad component sits in x, y and z in turn, so the rows between them try all three places.
    // lo and hi are only there to receive the bounding box.
    gVector nanV(kNaN, 1, 1), infV(1, kInf, 1), nanZ(1, 1, kNaN), lo, hi;
    // Three kinds of check appear here. Geometry calls are judged by keptWhole(), mass and density
    // by reading back the same value, and inertia, sphere and VRPD only by reading back something
    // finite. The queries have no state to keep, so their return value decides: -1 for
    // getClosestNode, 0 for the others.
    refusal::run({
        {"setGlobal NaN", [&] { return box->setGlobal(const_cast<gMatrix*>(&nanM)), keptWhole(); }},
        {"setGlobal inf root segment",
         [&] { return a->setGlobal(const_cast<gMatrix*>(&infM)), keptWhole(); }},
        {"setCoordGlobal NaN point",
         [&] {
             gMatrix target;
             return a->setCoordGlobal(nanV, &target), keptWhole();
         }},
        {"setCoordGlobal inf target",
         [&] { return a->setCoordGlobal(gVector(), const_cast<gMatrix*>(&infM)), keptWhole(); }},
        {"applyScale NaN", [&] { return box->applyScale(nanV, 0), keptWhole(); }},
        {"applyScale inf fast", [&] { return box->applyScale(infV, 1), keptWhole(); }},
        {"scaleGeometry inf", [&] { return box->scaleGeometry(infV), keptWhole(); }},
        {"scaleFast NaN", [&] { return box->scaleFast(nanZ), keptWhole(); }},
        {"scalePsurf NaN", [&] { return box->scalePsurf(nanV), keptWhole(); }},
        {"transformGeometry NaN", [&] { return box->transformGeometry(nanM), keptWhole(); }},
        {"transformPsurf inf", [&] { return box->transformPsurf(infM), keptWhole(); }},
        {"setNodeLocation NaN", [&] { return box->setNodeLocation(2, nanV), keptWhole(); }},
        {"setMass NaN",
         [&] { return unchanged([&] { return box->getMass(); }, [&] { box->setMass(kNaN); }); }},
        {"setDensity inf",
         [&] {
             return unchanged([&] { return box->getDensity(); }, [&] { box->setDensity(kInf); });
         }},
        {"setInertiaVector NaN",
         [&] { return box->setInertiaVector(nanV), allFinite(box->getInertiaVector()); }},
        {"setSphere inf", [&] { return box->setSphere(kInf), std::isfinite(box->getSphere()); }},
        {"setVRPD NaN", [&] { return box->setVRPD(kNaN), std::isfinite(box->getVRPD()); }},
        {"getClosestNode NaN point", [&] { return box->getClosestNode(nanV) == -1; }},
        {"getBoundingBox inf transform",
         [&] {
             return box->getBoundingBox(&lo, &hi, 0, 0, const_cast<gMatrix*>(&infM)) == 0;
         }},
        {"getMinDistance NaN tolerance",
         [&] {
             // d and v are proper buffers and a is a real segment, which leaves the tolerance as
             // the only bad argument.
             float d = 0, v[3] = {};
             return box->getMinDistance(a, &d, v, kNaN) == 0;
         }},
        {"SetSegmentPsurf NaN scale",
         [&] {
             // The scale is bad in y alone. keptWhole() fetches the box's surface afresh, so it
             // would notice nodes that had been replaced or scaled before the call gave up.
             float s[3] = {1, kNaN, 1};
             const std::string file = std::string(TARN_TEST_DATA) + "/parts/box.cube.pss";
             return SetSegmentPsurf(box, file.c_str(), s) == 0 && keptWhole();
         }},
    });
}

TEST_F(FigureValueRefusals, Site)
{
    // The calls are spread over the four sites that keptWhole() reads, so each of them is the
    // target at least once. The matrix is passed by value in the first row and by pointer in the
    // second.
    refusal::run({
        {"setGlobal by value NaN",
         [&] { return boxSite->setGlobal(matrixWith(kNaN)), keptWhole(); }},
        {"setLocation inf",
         [&] {
             gMatrix m = matrixWith(kInf);
             return aS->setLocation(&m), keptWhole();
         }},
        {"setGlobalPosition NaN",
         [&] { return bBase->setGlobalPosition(gVector(0, kNaN, 0)), keptWhole(); }},
        {"setGlobalOrientation inf",
         [&] { return aRoot->setGlobalOrientation(gVector(0, 0, -kInf)), keptWhole(); }},
        {"setPosition inf", [&] { return boxSite->setPosition(gVector(kInf, 0, 0)), keptWhole(); }},
    });
}

TEST_F(FigureValueRefusals, Figure)
{
    gVector nanV(kNaN, 1, 1), infV(1, 1, kInf);
    // Calls that report refusal are held to a return of 0, which for the two attach calls means
    // that no id was handed out. applyScale's return is dropped, and the state alone decides that
    // row.
    refusal::run({
        {"applyScale inf", [&] {
             float s[3] = {1, kInf, 1};
             return fig->applyScale(s, 0, 1), keptWhole();
         }},
        {"setScale NaN", [&] { return fig->setScale(&nanV) == 0 && keptWhole(); }},
        {"setMass NaN",
         [&] { return unchanged([&] { return fig->getMass(); }, [&] { fig->setMass(kNaN); }); }},
        {"attachWeightToSiteFID NaN",
         [&] { return fig->attachWeightToSiteFID(bBase, kNaN) == 0; }},
        {"attachForceToSiteFID inf", [&] { return fig->attachForceToSiteFID(bBase, infV) == 0; }},
        {"setBBox NaN",
         [&] {
             // Only the low corner is bad, and only in y. Both corners are read back, so a box
             // stored in part is caught too. gotLo and gotHi have no value until getBBox fills
             // them.
             float lo[3] = {0, kNaN, 0}, hi[3] = {1, 1, 1}, gotLo[3], gotHi[3];
             fig->setBBox(5, lo, hi);
             fig->getBBox(gotLo, gotHi);
             return allFinite(gotLo, 3) && allFinite(gotHi, 3);
         }},
        {"setHumanVersion inf",
         [&] { return fig->setHumanVersion(kInf), std::isfinite(fig->getHumanVersion()); }},
    });
}

// The joint calls the joint tables leave: a DOF axis and a displacement that are not finite. The
// scene's gravity is tried here too.
TEST_F(FigureValueRefusals, JointAndScene)
{
    const gMatrix nanM = matrixWith(kNaN), infM = matrixWith(kInf);
    // Reads back the matrix and its inverse, since a bad value could reach either one. The &&
    // order matters: the matrices are looked at only after getDisplacement has returned 1.
    // keptWhole() comes last and covers the segments and sites.
    auto displacementKept = [&] {
        gMatrix d, inverse;
        return knee->getDisplacement(&d, &inverse) == 1 && allFinite(d) && allFinite(inverse) &&
               keptWhole();
    };
    refusal::run({
        {"appendDOF NaN axis",
         [&] {
             // This fixture gives the knee no DOF, so a count of 0 afterwards shows that nothing
             // was appended. Adding one in SetUp would break this row.
             gVector axis(0, 0, kNaN);
             return knee->appendDOF(tnJoint::rotational, axis) == 0 && knee->getNDOFs() == 0;
         }},
        {"setDisplacement NaN",
         [&] { return knee->setDisplacement(&nanM, nullptr) == 0 && displacementKept(); }},
        {"setDisplacement inf inverse",
         [&] { return knee->setDisplacement(nullptr, &infM) == 0 && displacementKept(); }},
        {"SetJointDisplacement NaN forced",
         [&] { return SetJointDisplacement(knee, &nanM, nullptr, 1) == 0 && displacementKept(); }},
        {"setGravity NaN",
         [&] {
             return unchanged([&] { return env->getGravity(); }, [&] { env->setGravity(kNaN); });
         }},
        {"setGravity inf",
         [&] {
             return unchanged([&] { return env->getGravity(); }, [&] { env->setGravity(-kInf); });
         }},
    });
}

}  // namespace
