// The physics records and the force trees called with what they cannot use: no figure, segment,
// site or result, counts, modes and kinds out of range, values that are not finite. Each row runs
// in a child of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "InvDynamics.h"
#include "support/ChainFigure.h"
#include "support/PsurfBuilders.h"
#include "support/RefusalRows.h"
#include "support/StartUp.h"
#include "tnFigPhys.h"
#include "tnJointPhys.h"
#include "tnPsurfInertia.h"
#include "tnSegPhys.h"
#include "tnSitePhys.h"

namespace {

using refusal::Says;

// Both kinds are tried because one simple test does not catch both: comparing a value with itself
// finds NaN but lets infinity through, and a comparison against an upper limit finds infinity but
// not NaN.
const float kPhysicsBad[] = {std::nanf(""), INFINITY};

std::string physicsRowName(const char* call, float bad)
{
    // Whatever is not NaN is labelled inf, so this suits only values such as those in kPhysicsBad.
    // For setMass the two names are "setMass NaN" and "setMass inf".
    return call + std::string(std::isnan(bad) ? " NaN" : " inf");
}

// A setter of a vector and the getter that reads it back.
template <class T>
struct VectorSlot {
    const char* name;
    // Pointers to member functions let one loop put every setter through the same check. The
    // setter is handed three floats and the getter must fill three, since allFinite3 reads that
    // many.
    void (T::*set)(const float*);
    void (T::*get)(float*) const;
};

// A setter of the segment's mass or density and the getter that reads it back.
struct ScalarSlot {
    const char* name;
    // These pointers belong to tnSegPhys alone, so a scalar setter of another class cannot go into
    // such a table.
    void (tnSegPhys::*set)(float);
    float (tnSegPhys::*get)() const;
};

// All three components are looked at, so a bad value is noticed wherever in the vector it was
// stored.
bool allFinite3(const float v[3])
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Each test gets a fresh chain, and the small accessors hand the rows the physics record of one
// member of it. The records are looked up when a row calls the accessor, so the rows can be listed
// before any of them runs.
class PhysicsRefusals : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The order matters: startUp() comes before the chain is built, and phys can be fetched
        // only once the chain has its figure.
        startUp();
        chain = std::make_unique<Chain>("fig", 3);
        chain->figure->setBeingRead(0);
        phys = chain->figure->getPhysical();
    }
    tnFigPhys* figurePhys() const { return phys; }
    tnSegPhys* segmentPhys() const { return chain->segments[1]->getPhysical(); }
    tnSitePhys* sitePhys() const { return chain->out[1]->getPhysical(); }
    tnJointPhys* jointPhys() const { return chain->joints[0]->getPhysical(); }

    // Held by pointer so that the figure is made inside SetUp, after startUp(), and not when the
    // fixture is constructed.
    std::unique_ptr<Chain> chain;
    // Borrowed from the chain's figure and not deleted here; it must not be used once the chain is
    // gone.
    tnFigPhys* phys = nullptr;
};

// Every row expects 0 as the answer to an argument, count or record that cannot be used. The rows
// with a local tnFigPhys use a record made without a figure, so the other arguments can be valid
// and still be refused.
TEST_F(PhysicsRefusals, FigPhys)
{
    // All entries are null, and there is one more than the limit so that a count just over it
    // still lies within the array. The row that passes 5 is both over the limit and inside the
    // array only while kMaxOneCallBranches is 4, so the two must change together.
    tnSegment* ends[tnFigPhys::kMaxOneCallBranches + 1] = {};
    refusal::run({
        {"defineRoot null site", [&] { return figurePhys()->defineRootForForceTreeFID(nullptr) == 0; }},
        {"defineRoot site of another figure",
         [&] { Chain other("other", 1); return figurePhys()->defineRootForForceTreeFID(other.in[0]) == 0; }},
        {"addBranch null segment", [&] { return figurePhys()->addBranchToForceTreeFID(nullptr) == 0; }},
        {"createForceTree without root", [&] { return figurePhys()->createForceTreeFID() == 0; }},
        {"createFIDForceTree negative count",
         [&] { return figurePhys()->createFIDForceTree(-1, chain->in[0], ends) == 0; },
         Says::Nothing},
        {"createFIDForceTree too many ends",
         [&] { return figurePhys()->createFIDForceTree(5, chain->in[0], ends) == 0; }},
        {"createFIDForceTree null ends",
         [&] { return figurePhys()->createFIDForceTree(2, chain->in[0], nullptr) == 0; },
         Says::Nothing},
        {"createFIDForceTree null site",
         [&] { tnSegment* e[1] = {chain->segments[2]}; return figurePhys()->createFIDForceTree(1, nullptr, e) == 0; }},
        {"getMasses null count",
         [&] { return figurePhys()->getFIDForceTreeMasses(nullptr, nullptr, nullptr) == 0; },
         Says::Nothing},
        {"isSegmentInForceTree null", [&] { return figurePhys()->isSegmentInForceTreeFID(nullptr) == 0; },
         Says::Nothing},
        {"isSiteInForceTree null", [&] { return figurePhys()->isSiteInForceTreeFID(nullptr) == 0; },
         Says::Nothing},
        {"without figure compute", [] { tnFigPhys p; return p.computeForceTreeInStaticModeFID() == 0; },
         Says::Nothing},
        {"without figure define root",
         [&] { tnFigPhys p; return p.defineRootForForceTreeFID(chain->in[0]) == 0; },
         Says::Nothing},
        {"without figure branches", [] { tnFigPhys p; return p.getNumberOfBranches() == 0; }, Says::Nothing},
    });
}

// The first batch is written out by hand: null pointers, single bad values and records without a
// segment. The second is generated from tables, 15 rows for each of the two values in kPhysicsBad,
// 30 in all.
TEST_F(PhysicsRefusals, SegPhys)
{
    // Left unset on purpose of use: they serve only as places for getForceFID to write to, and
    // nothing reads them.
    double local[3], inertial[3];
    // Where the call returns nothing and leaves nothing to compare, the row simply answers true;
    // what it shows is that the call comes back at all. The setter rows read the value back
    // through the matching getter instead.
    refusal::run({
        {"setMass not finite",
         [&] { segmentPhys()->setMass(std::nanf("")); return std::isfinite(segmentPhys()->getMass()); }},
        {"setMass negative", [&] { segmentPhys()->setMass(-5); return segmentPhys()->getMass() >= 0; }},
        {"setDensity not finite",
         [&] { segmentPhys()->setDensity(INFINITY); return std::isfinite(segmentPhys()->getDensity()); }},
        {"setCenterOfMass null", [&] { segmentPhys()->setCenterOfMass(nullptr); return true; }},
        {"setCenterOfMass not finite",
         [&] { const float c[3] = {std::nanf(""), 0, 0}; segmentPhys()->setCenterOfMass(c);
               // Only the component that was bad is read back. Between them, the hand-written
               // vector rows put the bad value in the first, second and third place, so a check of
               // the first component alone would not satisfy them.
               gVector v; segmentPhys()->getCenterOfMass(v); return std::isfinite(v[0]); }},
        {"storeCenterOfMass null", [&] { segmentPhys()->storeCenterOfMass(nullptr); return true; }},
        {"setIglobal null", [&] { segmentPhys()->setIglobal(nullptr); return true; }},
        {"getGroupCentroid null", [&] { segmentPhys()->getGroupCentroid(nullptr); return true; },
         Says::Nothing},
        {"getInertiamat null", [&] { segmentPhys()->getInertiamat(nullptr); return true; }, Says::Nothing},
        {"getIglobal null", [&] { segmentPhys()->getIglobal(0, nullptr); return true; }, Says::Nothing},
        {"getLinearVelocity null", [&] { segmentPhys()->getLinearVelocity(nullptr); return true; },
         Says::Nothing},
        {"setExternalForce null", [&] { segmentPhys()->setExternalForce(nullptr); return true; }},
        {"setExternalForce not finite",
         [&] { const float f[3] = {1, std::nanf(""), 0}; segmentPhys()->setExternalForce(f);
               float out[3]; segmentPhys()->getExternalForce(out); return std::isfinite(out[1]); }},
        {"setLinearVelocity infinite",
         [&] { const float v[3] = {INFINITY, 0, 0}; segmentPhys()->setLinearVelocity(v);
               float out[3]; segmentPhys()->getLinearVelocity(out); return std::isfinite(out[0]); }},
        {"storeMass not finite",
         [&] { segmentPhys()->storeMass(std::nanf("")); return std::isfinite(segmentPhys()->getMass()); }},
        {"storeDensity not finite",
         [&] { segmentPhys()->storeDensity(-INFINITY); return std::isfinite(segmentPhys()->getDensity()); }},
        {"storeCenterOfMass not finite",
         [&] { const float c[3] = {0, 0, std::nanf("")}; segmentPhys()->storeCenterOfMass(c);
               gVector v; segmentPhys()->getCenterOfMass(v); return std::isfinite(v[2]); }},
        {"solidProperties null results",
         [&] { return segmentPhys()->solidProperties(1, nullptr, nullptr, nullptr, nullptr) == 0; }},
        {"getForceFID null results", [&] { return segmentPhys()->getForceFID(nullptr, nullptr) == 0; },
         Says::Nothing},
        {"getForceFID outside a tree", [&] { return segmentPhys()->getForceFID(local, inertial) == 0; },
         Says::Nothing},
        {"getExternalForceFID null", [&] { return segmentPhys()->getExternalForceFID(nullptr, nullptr) == 0; },
         Says::Nothing},
        {"static forces null", [&] { return segmentPhys()->FIDGetStaticSegmentForces(nullptr, nullptr, nullptr, nullptr) == 0; },
         Says::Nothing},
        {"without segment calcSegPhys", [] { tnSegPhys p; return p.calcSegPhys() == 0; },
         Says::Nothing},
        {"without segment calcVolume", [] { tnSegPhys p; return p.calcVolume() == 0; },
         Says::Nothing},
        {"without segment update", [] { tnSegPhys p; return p.updateSegPhys(1) == 0; },
         Says::Nothing},
        {"without segment globals", [] { tnSegPhys p; return p.calcSegPhysGlobals() == 0; },
         Says::Nothing},
        {"without segment clear forces", [] { tnSegPhys p; return p.FIDClearSegmentForces() == 0; },
         Says::Nothing},
    });

    // Every vector setter, the scalars and the tensor, with NaN and infinity: refused, old value kept.
    using Slot = VectorSlot<tnSegPhys>;
    // Each setter must stand beside the getter of the same quantity. With a mismatched pair the
    // getter would read something the setter never touches, and the row would pass whatever the
    // setter did.
    const Slot slots[] = {
        {"setLinearVelocity", &tnSegPhys::setLinearVelocity, &tnSegPhys::getLinearVelocity},
        {"setAngularVelocity", &tnSegPhys::setAngularVelocity, &tnSegPhys::getAngularVelocity},
        {"setLinearAcceleration", &tnSegPhys::setLinearAcceleration,
         &tnSegPhys::getLinearAcceleration},
        {"setAngularAcceleration", &tnSegPhys::setAngularAcceleration,
         &tnSegPhys::getAngularAcceleration},
        {"setLinearMomentum", &tnSegPhys::setLinearMomentum, &tnSegPhys::getLinearMomentum},
        {"setAngularMomentum", &tnSegPhys::setAngularMomentum, &tnSegPhys::getAngularMomentum},
        {"setExternalForce", &tnSegPhys::setExternalForce, &tnSegPhys::getExternalForce},
        {"setExternalTorque", &tnSegPhys::setExternalTorque, &tnSegPhys::getExternalTorque},
    };
    // The set and store forms share a getter because the rows judge both by the same mass or
    // density.
    const ScalarSlot scalars[] = {
        {"setMass", &tnSegPhys::setMass, &tnSegPhys::getMass},
        {"setDensity", &tnSegPhys::setDensity, &tnSegPhys::getDensity},
        {"storeMass", &tnSegPhys::storeMass, &tnSegPhys::getMass},
        {"storeDensity", &tnSegPhys::storeDensity, &tnSegPhys::getDensity},
    };
    std::vector<refusal::Row> rows;
    // The lambdas run only in refusal::run, after these loops have ended, so they capture the slot
    // and the bad value by copy. A reference to the loop variable would be dangling by then.
    for (float bad : kPhysicsBad) {
        for (const Slot& slot : slots)
            rows.push_back({physicsRowName(slot.name, bad), [this, slot, bad] {
                // The bad value sits between two good ones, so a setter that looks only at the
                // ends of the vector does not pass.
                const float v[3] = {1, bad, 2};
                (segmentPhys()->*slot.set)(v);
                float out[3];
                (segmentPhys()->*slot.get)(out);
                return allFinite3(out);
            }});
        for (const ScalarSlot& slot : scalars)
            rows.push_back({physicsRowName(slot.name, bad), [this, slot, bad] {
                (segmentPhys()->*slot.set)(bad);
                return std::isfinite((segmentPhys()->*slot.get)());
            }});
        rows.push_back({physicsRowName("setCenterOfMass", bad), [this, bad] {
            const float c[3] = {bad, 0, 0};
            segmentPhys()->setCenterOfMass(c);
            gVector v;
            segmentPhys()->getCenterOfMass(v);
            // The check needs a plain float array, so it is given the one inside the gVector.
            return allFinite3(v.v);
        }});
        rows.push_back({physicsRowName("setIglobal", bad), [this, bad] {
            // An identity tensor with one diagonal entry spoiled; that same entry, [1][1], is the
            // one read back below.
            const float in[3][3] = {{1, 0, 0}, {0, bad, 0}, {0, 0, 1}};
            segmentPhys()->setHascom(1);  // read back what is kept, not a tensor computed afresh
            segmentPhys()->setIglobal(in);
            float out[3][3];
            segmentPhys()->getIglobal(0, out);
            return std::isfinite(out[1][1]);
        }});
        rows.push_back({physicsRowName("solidProperties density", bad), [this, bad] {
            // The sevens mark outputs that were not written. For the tensor the braces set only
            // the first entry to 7 and the rest to zero, so only [0][0] could serve as such a
            // mark.
            double volume = 7, mass = 7, centre[3] = {7, 7, 7}, inertia[3][3] = {{7}};
            return segmentPhys()->solidProperties(bad, &volume, &mass, centre, inertia) == 0 &&
                   mass == 7;
        }});
    }
    // The rows are gathered for both bad values first and handed over in one go.
    refusal::run(rows);
}

// The joint is a valid one in most rows, but no force tree has been built for the figure, so even
// a proper result array is answered with 0. The last row uses a record made without a joint.
TEST_F(PhysicsRefusals, JointPhys)
{
    // Only a destination for the torques; the rows look at the return value and never at its
    // contents.
    double out[6];
    refusal::run({
        {"torques null result", [&] { return jointPhys()->getJointTorquesFID(nullptr) == 0; },
         Says::Nothing},
        {"torques outside a tree", [&] { return jointPhys()->getJointTorquesFID(out) == 0; },
         Says::Nothing},
        {"static torques null", [&] { return jointPhys()->FIDGetStaticJointTorques(nullptr, nullptr) == 0; },
         Says::Nothing},
        {"without joint", [&] { tnJointPhys p; return p.getJointTorquesFID(out) == 0; },
         Says::Nothing},
    });
}

// Three ways of loading a site are covered: the plain setters, which return nothing and are judged
// by reading back; addForce and addMoment, judged by both answer and contents; and the attach
// calls, judged by their answer alone.
TEST_F(PhysicsRefusals, SitePhys)
{
    // A finite, ordinary force, so that in the row using it the missing site is the only reason
    // left to refuse.
    const float force[3] = {1, 0, 0};
    refusal::run({
        {"addForce null", [&] { return sitePhys()->addForce(0, nullptr) == 0; }},
        {"addMoment null", [&] { return sitePhys()->addMoment(0, nullptr) == 0; }},
        {"setLocalForce null", [&] { sitePhys()->setLocalForce(nullptr); return true; }},
        {"setGlobalMoment null", [&] { sitePhys()->setGlobalMoment(nullptr); return true; }},
        {"getLocalForce null", [&] { sitePhys()->getLocalForce(nullptr); return true; }, Says::Nothing},
        {"attach force null", [&] { return sitePhys()->FIDAttachForceToSite(nullptr) == 0; }},
        {"attach weight not finite", [&] { return sitePhys()->FIDAttachWeightToSite(std::nanf("")) == 0; }},
        {"without site attach force",
         [] { tnSitePhys p; float f[3] = {1, 0, 0}; return p.FIDAttachForceToSite(f) == 0; }},
        {"without site add force", [&] { tnSitePhys p; return p.addForce(1, force) == 0; }},
    });

    // Forces and moments that are not finite: refused, what the site held is kept.
    using Slot = VectorSlot<tnSitePhys>;
    // Local and global values have setters and getters of their own, so each frame gets its own
    // entry, checked through its own getter.
    const Slot slots[] = {
        {"setLocalForce", &tnSitePhys::setLocalForce, &tnSitePhys::getLocalForce},
        {"setGlobalForce", &tnSitePhys::setGlobalForce, &tnSitePhys::getGlobalForce},
        {"setLocalMoment", &tnSitePhys::setLocalMoment, &tnSitePhys::getLocalMoment},
        {"setGlobalMoment", &tnSitePhys::setGlobalMoment, &tnSitePhys::getGlobalMoment},
    };
    std::vector<refusal::Row> rows;
    for (float bad : kPhysicsBad) {
        // Capturing this array by value copies all three floats into each lambda, so the rows do
        // not depend on it after the loop moves on to the next bad value.
        const float v[3] = {1, bad, 0};
        for (const Slot& slot : slots)
            rows.push_back({physicsRowName(slot.name, bad), [this, slot, v] {
                (sitePhys()->*slot.set)(v);
                float out[3];
                (sitePhys()->*slot.get)(out);
                return allFinite3(out);
            }});
        // The first argument selects the frame: the rows call 0 global and 1 local. With forces
        // and moments this makes four rows for each bad value.
        for (int kind : {0, 1}) {
            rows.push_back({physicsRowName(kind ? "addForce local" : "addForce global", bad), [this, kind, v] {
                float local[3], global[3];
                // The answer is stored before the getters run, and both frames are read whichever
                // one was given, so a bad value carried over from one frame to the other would
                // show as well.
                const bool refused = sitePhys()->addForce(kind, v) == 0;
                sitePhys()->getLocalForce(local);
                sitePhys()->getGlobalForce(global);
                return refused && allFinite3(local) && allFinite3(global);
            }});
            rows.push_back({physicsRowName(kind ? "addMoment local" : "addMoment global", bad), [this, kind, v] {
                float local[3], global[3];
                // The same check for moments, read through the moment getters; the force getters
                // would say nothing about this call.
                const bool refused = sitePhys()->addMoment(kind, v) == 0;
                sitePhys()->getLocalMoment(local);
                sitePhys()->getGlobalMoment(global);
                return refused && allFinite3(local) && allFinite3(global);
            }});
        }
        rows.push_back({physicsRowName("attach force", bad), [this, v] {
            // The captured v is const inside the lambda, so the call gets a writable copy.
            float f[3] = {v[0], v[1], v[2]};
            return sitePhys()->FIDAttachForceToSite(f) == 0;
        }});
        // The weight is a single number, so the bad value is passed as it is, without a vector
        // around it.
        rows.push_back({physicsRowName("attach weight", bad),
                        [this, bad] { return sitePhys()->FIDAttachWeightToSite(bad) == 0; }});
    }
    refusal::run(rows);
}

// The first rows construct a tree without a figure or a root site and expect it to hold no
// segments. The others give a properly rooted tree one unusable argument at a time.
TEST_F(PhysicsRefusals, InvDynamics)
{
    // Zeroed because in also serves as the force in the row with a null site: its values are
    // finite, so the site is the only thing wrong there.
    double out[6] = {}, in[3] = {};
    // Every call builds another tree with its root at chain->in[0], so no row starts from forces
    // that another row attached. Nothing is built until a row calls it.
    auto tree = [&] { return new InvDynamics(chain->figure, chain->in[0], 1); };
    refusal::run({
        {"null figure", [] { InvDynamics t(nullptr, nullptr, 1); return t.getNumSegments() == 0; },
         Says::Nothing},
        {"null root site", [&] { InvDynamics t(chain->figure, nullptr, 1); return t.getNumSegments() == 0; },
         Says::Nothing},
        {"FindIDFigure null", [&] { return tree()->FindIDFigure(nullptr) == 0; }, Says::Nothing},
        {"GetJointTorque null joint", [&] { tree()->GetJointTorque(nullptr, out); return true; },
         Says::Nothing},
        {"GetJointTorque null result", [&] { tree()->GetJointTorque(chain->joints[0], nullptr); return true; },
         Says::Nothing},
        {"GetSegmentForce null segment", [&] { tree()->GetSegmentForce(nullptr, out); return true; },
         Says::Nothing},
        {"GetSegmentExternalForce null segment",
         [&] { tree()->GetSegmentExternalForce(nullptr, out); return true; },
         Says::Nothing},
        {"LocalToInertial null segment", [&] { return tree()->LocalToInertial(nullptr, out, in) == 0; },
         Says::Nothing},
        {"InertialToLocal null vectors",
         [&] { return tree()->InertialToLocal(chain->segments[1], nullptr, nullptr) == 0; },
         Says::Nothing},
        {"AttachForce null site", [&] { tree()->AttachForce(nullptr, in); return true; },
         Says::Nothing},
        {"AttachForce null force", [&] { tree()->AttachForce(chain->out[1], nullptr); return true; }},
        {"ClearSegmentForces null", [&] { tree()->ClearSegmentForces(nullptr); return true; },
         Says::Nothing},
        {"PrintTreeSegments null results",
         [&] { tree()->PrintTreeSegments(nullptr, nullptr, nullptr); return true; },
         Says::Nothing},
        {"sNodeInfo null name", [&] { return tree()->sNodeInfo(nullptr) == 0; },
         Says::Nothing},
        {"Compute unknown mode", [&] { tree()->Compute(42); return true; },
         Says::Nothing},
    });
    std::vector<refusal::Row> rows;
    // Here bad is captured by copy because it ends with the loop, while tree and the fixture are
    // reached by reference and outlive refusal::run(rows).
    for (float bad : kPhysicsBad)
        rows.push_back({physicsRowName("AttachForce", bad), [&, bad] {
            // The force is in doubles here; NaN and infinity survive the widening from float, so
            // the tree receives the same kind of bad value.
            double force[3] = {0, bad, 0};
            tree()->AttachForce(chain->out[1], force);
            return true;
        }});
    refusal::run(rows);
}

}  // namespace

namespace {

// The mass properties of a surface refuse a density or load that is not finite and null
// results, leaving the caller's outputs as they were.
TEST_F(PhysicsRefusals, PsurfInertia)
{
    // The owning pointer stays in scope until the rows have run; the lambdas use the raw pointer
    // taken from it.
    PsurfPtr owned = unitCube();
    tnPsurf* cube = owned.get();
    const float nan = std::nanf("");
    double volume = 7, mass = 7, centre[3] = {7, 7, 7}, inertia[3][3] = {{7}};
    // One position is good and the other has only its y spoiled. The good one goes with the bad
    // density and the bad load, so that just one argument is wrong in each row.
    double at[3] = {0, 0, 0}, nowhere[3] = {0, INFINITY, 0};
    // This captures by reference, so it sees what the call wrote. In the rows it stands to the
    // right of &&, which makes it run after the call; placed first, it would look at the outputs
    // too early.
    auto kept = [&] { return volume == 7 && mass == 7 && centre[0] == 7 && inertia[0][0] == 7; };
    refusal::run({
        {"PsurfInertia NaN density",
         [&] { return PsurfInertia(cube, nan, &volume, &mass, centre, inertia) == 0 && kept(); }},
        {"PsurfInertia inf density",
         [&] {
             return PsurfInertia(cube, INFINITY, &volume, &mass, centre, inertia) == 0 && kept();
         }},
        {"PsurfInertia null mass",
         [&] { return PsurfInertia(cube, 1, &volume, nullptr, centre, inertia) == 0 && kept(); }},
        {"PsurfInertia null surface",
         [&] { return PsurfInertia(nullptr, 1, &volume, &mass, centre, inertia) == 0 && kept(); },
         Says::Nothing},
        {"GlobalsPsurfInertia NaN density",
         [&] { return GlobalsPsurfInertia(cube, nan, &volume, &mass, centre, inertia) == 0; }},
        {"LoadedPsurfInertia NaN density",
         [&] {
             // This function has no volume output, so for the loaded rows the volume part of
             // kept() holds by itself and the mass, centre and inertia carry the check.
             return LoadedPsurfInertia(cube, nan, &mass, centre, inertia, 1, at) == 0 && kept();
         }},
        {"LoadedPsurfInertia NaN load",
         [&] {
             return LoadedPsurfInertia(cube, 1, &mass, centre, inertia, nan, at) == 0 && kept();
         }},
        {"LoadedPsurfInertia inf position",
         [&] {
             return LoadedPsurfInertia(cube, 1, &mass, centre, inertia, 1, nowhere) == 0 && kept();
         }},
        {"LoadedPsurfInertia null position",
         [&] {
             return LoadedPsurfInertia(cube, 1, &mass, centre, inertia, 1, nullptr) == 0 && kept();
         }},
    });
}

}  // namespace
