// The smooth skin, its bones, landmarks, twist links, sections and rig reader called with what they
// cannot use: no human, segment, name or result, indices out of range. Each row runs in a child of
// its own.
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <string>
#include <vector>

#include "skin/SkinAccess.h"
#include "support/RefusalRows.h"
#include "support/TestHuman.h"
#include "tnBodySection.h"
#include "tnBone.h"
#include "tnCrossSection.h"
#include "tnFinite.h"
#include "tnLandmark.h"
#include "tnMeshGeometry.h"
#include "tnParseMesh.h"
#include "tnSmoothSkin.h"
#include "tnTwistLink.h"

namespace {

using refusal::Says;

// The test human with a skin of one bone on the lower torso over one mesh of two vertices.
class SkinRefusals : public MadeHumanTest {
protected:
    void SetUp() override
    {
        // The base fixture has to run first: `figure`, `human` and segment(), used below, are not
        // set up here.
        MadeHumanTest::SetUp();
        auto* mesh = new tnMeshGeometry(2, 0, figure);
        mesh->setName("torso");
        // Both vertices are reset and then bound through influence 0 to bone 0 at full weight, so
        // the skin's single bone carries the whole mesh.
        for (int v = 0; v < 2; v++) {
            mesh->getMeshInternals()->resetRigInfo(v);
            mesh->getMeshInternals()->setInfluence(v, 0, 0, 1.0f);
        }
        // One segment and one mesh go in, so index 0 is the only valid bone or mesh index. The
        // out-of-range rows lean on this: getMeshGeometry(5) and getBone(9) are past the end only
        // while the skin stays this small.
        skin = tnSmoothSkinTest::build(human, {segment("lower_torso")}, {mesh});
    }
    // Null until SetUp has built the skin; the row lambdas reach it through the captured `this`.
    tnSmoothSkinImpl* skin = nullptr;
};

// A row is a label, a lambda that returns true when the call gave the expected answer, and an
// optional Says value. Rows such as setDisplay, which have no result to check, simply return true:
// they pass by coming back from the call. The casts on nullptr choose the overload by name or by
// segment, since the same methods also take an index.
TEST_F(SkinRefusals, SmoothSkin)
{
    gVector low, high;
    refusal::run({
        {"create null human", [] { return tnSmoothSkinImpl::create(nullptr) == nullptr; }},
        {"getMeshGeometry null name",
         [&] { return skin->getMeshGeometry(static_cast<char*>(nullptr)) == nullptr; }, Says::Nothing},
        {"getMeshGeometry out of range", [&] { return skin->getMeshGeometry(5) == nullptr; }},
        {"getMeshGeometry negative", [&] { return skin->getMeshGeometry(-1) == nullptr; }},
        {"getBone out of range", [&] { return skin->getBone(9) == nullptr; }},
        {"getBone null segment", [&] { return skin->getBone(static_cast<tnSegment*>(nullptr)) == nullptr; },
         Says::Nothing},
        {"getTwistLink null joint", [&] { return skin->getTwistLink(nullptr) == nullptr; }, Says::Nothing},
        {"getLandmark null name",
         [&] { return skin->getLandmark(static_cast<char*>(nullptr)) == nullptr; }, Says::Nothing},
        {"getLandmark out of range", [&] { return skin->getLandmark(3) == nullptr; },
         Says::Nothing},
        {"getLandmarkLine out of range", [&] { return skin->getLandmarkLine(3) == nullptr; },
         Says::Nothing},
        {"getNormalLine out of range", [&] { return skin->getNormalLine(-2) == nullptr; },
         Says::Nothing},
        {"getCrossSection null name", [&] { return skin->getCrossSection(nullptr) == nullptr; }, Says::Nothing},
        {"getBodySection null name",
         [&] { return skin->getBodySection(static_cast<char*>(nullptr)) == nullptr; }, Says::Nothing},
        {"getBodySection out of range", [&] { return skin->getBodySection(4) == nullptr; },
         Says::Nothing},
        {"twistBone2tarnSegID out of range", [&] { return skin->twistBone2tarnSegID(7) == -1; },
         Says::Nothing},
        {"getSegmentFromBoneID out of range", [&] { return skin->getSegmentFromBoneID(12) == nullptr; },
         Says::Nothing},
        {"setDisplay unknown type",
         [&] { skin->setDisplay(static_cast<tnSegment::segDisplayType>(99), 1); return true; },
         Says::Nothing},
        {"outputToPsurfs null directory",
         [&] { skin->outputToPsurfs(nullptr, 0.01f, 0, 0, 0, 0); return true; },
         Says::Nothing},
    });
}

// Bone 0 is the lower torso with its one mesh, so mesh 3 is past the end; the skin was given no
// landmarks, so even landmark 0 is. For the two bones built on null, getGlobal is called before
// upToDate, so the 0 shows that a bone with nothing to follow does not mark itself current after
// being asked for its matrix.
TEST_F(SkinRefusals, Bone)
{
    refusal::run({
        {"getMesh out of range", [&] { return skin->getBone(0)->getMesh(3) == nullptr; },
         Says::Nothing},
        {"getLandmark out of range", [&] { return skin->getBone(0)->getLandmark(0) == nullptr; }, Says::Nothing},
        {"segment bone null segment", [] { tnSegmentBone b(nullptr); gMatrix m; b.getGlobal(m); return b.upToDate() == 0; },
         Says::Nothing},
        {"twist bone null link", [] { tnTwistBone b(nullptr, 0.5f, 1); gMatrix m; b.getGlobal(m); return b.upToDate() == 0; }},
    });
}

// boneNameToSegment is static and needs both a name and a figure. Each row spoils just one of
// them, so a null result can be put down to that argument: "pelvis" is a name the lookup knows.
TEST_F(SkinRefusals, ParseMesh)
{
    refusal::run({
        {"boneNameToSegment null name",
         [&] { return tnParseMesh::boneNameToSegment(nullptr, figure) == nullptr; }, Says::Nothing},
        {"boneNameToSegment null figure",
         [] { return tnParseMesh::boneNameToSegment("pelvis", nullptr) == nullptr; }, Says::Nothing},
    });
}

// A landmark has four influence slots, 0 to 3. The rows fill slot 0 with the pelvis at weight 1
// and leave the others empty, so 4 and -1 are the nearest indices outside the range and 6 is well
// past it.
TEST_F(SkinRefusals, Landmark)
{
    gMatrix m;
    refusal::run({
        {"create null name",
         [&] { tnSegment* s[4] = {segment("pelvis"), nullptr, nullptr, nullptr}; float w[4] = {1, 0, 0, 0};
               // A missing name does not stop creation: the row wants a landmark back, not null.
               return tnLandmarkImpl::create(nullptr, gMatrix(), s, w) != nullptr; }, Says::Nothing},
        {"destroy null", [] { tnLandmarkImpl::destroy(nullptr); return true; }, Says::Nothing},
        {"influence out of range",
         [&] { tnSegment* s[4] = {segment("pelvis"), nullptr, nullptr, nullptr}; float w[4] = {1, 0, 0, 0};
               char n[] = "lm"; tnLandmarkImpl* l = tnLandmarkImpl::create(n, gMatrix(), s, w);
               // Outside the range a segment reads as null and a weight as 0, the same answers a
               // dropped slot gives further down.
               return l->getInfluenceSegment(4) == nullptr && l->getInfluenceWeight(-1) == 0.0f; },
         Says::Nothing},
        {"setInfluence out of range",
         [&] { tnSegment* s[4] = {segment("pelvis"), nullptr, nullptr, nullptr}; float w[4] = {1, 0, 0, 0};
               char n[] = "lm"; tnLandmarkImpl* l = tnLandmarkImpl::create(n, gMatrix(), s, w);
               // There is no result to compare, so the row passes if the write to slot 6 is
               // ignored and the call returns.
               l->setInfluence(6, segment("pelvis"), 1); return true; },
         Says::Nothing},
        {"getInfluenceOffset out of range",
         [&] { tnSegment* s[4] = {segment("pelvis"), nullptr, nullptr, nullptr}; float w[4] = {1, 0, 0, 0};
               char n[] = "lm"; tnLandmarkImpl* l = tnLandmarkImpl::create(n, gMatrix(), s, w);
               l->getInfluenceOffset(4, m); return true; },
         Says::Nothing},
    });

    // A rest pose or weight that is not finite never reaches the blend.
    std::vector<refusal::Row> rows;
    // NaN and infinity are both tried because a check for one can miss the other: NaN fails every
    // ordered comparison, while infinity compares like a very large number. The lambdas capture
    // `bad` by value, as they run only after this loop has ended.
    for (float bad : {std::nanf(""), INFINITY}) {
        const std::string kind = std::isnan(bad) ? " NaN" : " inf";
        rows.push_back({"create rest pose" + kind, [this, bad] {
            tnSegment* s[4] = {segment("pelvis"), nullptr, nullptr, nullptr};
            float w[4] = {1, 0, 0, 0};
            gMatrix pose;
            // One bad element among the sixteen is enough; the matrix read back must be finite
            // throughout.
            pose.m[3][1] = bad;
            char n[] = "lm";
            gMatrix kept;
            tnLandmarkImpl::create(n, pose, s, w)->getTPoseMatrix(kept);
            return allFinite(kept);
        }});
        rows.push_back({"create weight" + kind, [this, bad] {
            tnSegment* s[4] = {segment("pelvis"), segment("head"), nullptr, nullptr};
            // Slot 0 is good and slot 1 is bad. The bad slot loses its segment as well as its
            // weight, and slot 0 keeps exactly 0.5: what remains is not scaled up to 1.
            float w[4] = {0.5f, bad, 0, 0};
            char n[] = "lm";
            tnLandmarkImpl* l = tnLandmarkImpl::create(n, gMatrix(), s, w);
            return l->getInfluenceWeight(1) == 0 && l->getInfluenceSegment(1) == nullptr &&
                   l->getInfluenceWeight(0) == 0.5f;
        }});
        rows.push_back({"setInfluence weight" + kind, [this, bad] {
            tnSegment* s[4] = {segment("pelvis"), nullptr, nullptr, nullptr};
            float w[4] = {1, 0, 0, 0};
            char n[] = "lm";
            tnLandmarkImpl* l = tnLandmarkImpl::create(n, gMatrix(), s, w);
            // A refused change leaves the slot as it was. Head must not be stored without its
            // weight, so slot 0 still holds the pelvis at 1, unlike creation, where the bad slot
            // ends up empty.
            l->setInfluence(0, segment("head"), bad);
            return l->getInfluenceWeight(0) == 1 && l->getInfluenceSegment(0) == segment("pelvis");
        }});
    }
    refusal::run(rows);
}

TEST_F(SkinRefusals, TwistLink)
{
    // One entry each, matching the bone count of 1 passed just before them. They are declared
    // outside the rows so that they outlive each link that is handed their addresses.
    float offsets[1] = {0.5f}, scales[1] = {1};
    // Makes a link with a real joint, one bone and nothing else. Each call builds another, so no
    // row sees state left by an earlier one.
    auto link = [&] {
        return new tnTwistLink(joint("right_elbow"), 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0,
                               nullptr, 0, nullptr, 0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, 1,
                               offsets, scales);
    };
    refusal::run({
        {"null joint and sites",
         [&] { tnTwistLink l(nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr,
                             0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, 1, offsets, scales);
               l.update(); return true; },
         Says::Nothing},
        {"null offsets", [&] { tnTwistLink l(joint("right_elbow"), 0, nullptr, nullptr, 0, nullptr, nullptr,
                                             nullptr, 0, nullptr, 0, nullptr, 0, 0, nullptr, 0, nullptr, 0,
                                             nullptr, 0, nullptr, 0, 3, nullptr, nullptr);
                               // Three bones are asked for but there are no offsets to place them,
                               // so the link must report none instead of reading through the null
                               // array.
                               return l.getNBones() == 0; },
         Says::Nothing},
        {"getBone out of range", [&] { return link()->getBone(9) == nullptr; }},
        {"initialize null bones", [&] { link()->initialize(nullptr, 3); return true; },
         Says::Nothing},
        {"setBoneIndex null bone", [&] { link()->setBoneIndex(nullptr, 0); return true; },
         Says::Nothing},
    });
}

TEST_F(SkinRefusals, Sections)
{
    // The names are local char arrays because a string literal cannot be passed where a plain
    // char* is wanted.
    refusal::run({
        {"normal line null name", [] { tnNormalLine l(nullptr, gVector(0, 1, 0)); return l.getName() != nullptr; },
         Says::Nothing},
        {"landmark line null landmarks",
         [] { char n[] = "l"; tnLandmarkLine l(n, nullptr, nullptr); return l.getHead() == nullptr; }, Says::Nothing},
        {"two-line section null lines",
         [] { char n[] = "x"; tnXSection_2lines x(n, 0, nullptr, nullptr, 0, nullptr, nullptr, 0, 0);
              // build() must return without its lines and leave isBuilt() at 0, so that a caller
              // can tell a failed build from a finished one.
              x.build(); return x.isBuilt() == 0; },
         Says::Nothing},
        {"point-normal section null landmark",
         [] { char n[] = "x"; tnXSection_point_normal x(n, nullptr, nullptr); x.build(); return x.isBuilt() == 0; },
         Says::Nothing},
        {"body section null cross sections",
         [] { char f[] = "human", n[] = "b";
              tnBodySection b(f, n, tnBodySection::TWO_PLANE, tnBodySection::UP, nullptr, nullptr, nullptr,
                              nullptr, {});
              // The mesh array is null with a count of 0 and the list is empty, so any mesh
              // counted afterwards could only have come from the build itself.
              tnMeshGeometry** meshes = nullptr; std::list<tnMeshGeometry*> made;
              b.build(meshes, 0, made, nullptr, 0, 0.01f, 0); return b.getNMeshes() == 0; }},
        {"body section unknown boundary type",
         [] { char f[] = "human", n[] = "b";
              // The cast carries 42 past the type check, so build() meets a boundary type it has
              // no case for; it has to make no meshes.
              tnBodySection b(f, n, static_cast<tnBodySection::boundaryType>(42), tnBodySection::UP, nullptr,
                              nullptr, nullptr, nullptr, {});
              tnMeshGeometry** meshes = nullptr; std::list<tnMeshGeometry*> made;
              b.build(meshes, 0, made, nullptr, 0, 0.01f, 0); return b.getNMeshes() == 0; }},
        {"body section getMesh out of range",
         [] { char f[] = "human", n[] = "b";
              tnBodySection b(f, n, tnBodySection::SUBMESHES, tnBodySection::UP, nullptr, nullptr, nullptr,
                              nullptr, {});
              // build() was not called, so the section holds no meshes and index 3 is out of
              // range.
              return b.getMesh(3) == nullptr; },
         Says::Nothing},
        {"body section getMesh null name",
         [] { char f[] = "human", n[] = "b";
              tnBodySection b(f, n, tnBodySection::SUBMESHES, tnBodySection::UP, nullptr, nullptr, nullptr,
                              nullptr, {});
              return b.getMesh(static_cast<char*>(nullptr)) == nullptr; }, Says::Nothing},
        {"body section output null directory",
         [] { char f[] = "human", n[] = "b";
              tnBodySection b(f, n, tnBodySection::SUBMESHES, tnBodySection::UP, nullptr, nullptr, nullptr,
                              nullptr, {});
              b.outputToPsurfs(nullptr, 0, 0.01f); return true; },
         Says::Nothing},
    });
}

}  // namespace
