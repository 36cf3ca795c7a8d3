// Postures, paths, materials, lights and the colour conversions called with what they cannot use.
// Each row runs in a child of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "Interp.h"
#include "support/ChainFigure.h"
#include "support/RefusalRows.h"
#include "support/TestHuman.h"
#include "tnColor.h"
#include "tnFinite.h"
#include "tnLightSource.h"
#include "tnMaterial.h"
#include "tnMaterialHolders.h"
#include "tnMaterialImp.h"
#include "tnMaterialList.h"
#include "tnPath.h"
#include "tnPosture.h"

namespace {

using refusal::Says;

// The fixture adds nothing of its own to TestHumanTest. Rows that use figure, segment() or site()
// capture with [&] to reach them through the test object, and rows that need nothing from it
// capture nothing.
class SceneObjectRefusals : public TestHumanTest {};

TEST_F(SceneObjectRefusals, Posture)
{
    // A row is a label, a check that returns true when the call was refused as expected, and
    // sometimes Says::Nothing; the two save rows leave that last part at its default.
    // RecordPostureReference gives back nothing to compare, so its check returns true and getting
    // as far as that return is the test.
    refusal::run({
        {"find null figure", [] { return tnPosture::find(nullptr, "p") == nullptr; }, Says::Nothing},
        {"find null name", [&] { return tnPosture::find(figure, nullptr) == nullptr; }, Says::Nothing},
        {"resolve null", [] { return tnPosture::resolve(nullptr) == nullptr; }, Says::Nothing},
        {"add null figure", [] { return tnPosture::add(nullptr, "p", "f.pos") == nullptr; },
         Says::Nothing},
        {"add null name", [&] { return tnPosture::add(figure, nullptr, "f.pos") == nullptr; },
         Says::Nothing},
        {"save null path", [&] { return tnPosture::create(figure, "p")->save(nullptr) == 0; }},
        {"save empty path", [&] { return tnPosture::create(figure, "p")->save("") == 0; }},
        {"sprintposturedefinition null",
         [] { std::string s; return sprintposturedefinition(s, nullptr, 0) == 0; },
         Says::Nothing},
        {"sprintposturedefinition buffer null",
         [] { char b[64] = ""; return sprintposturedefinition(b, nullptr, 0) == 0; },
         Says::Nothing},
        {"fprintposturedefinition null file",
         [&] { return fprintposturedefinition(nullptr, tnPosture::create(figure, "p"), 0) == 0; },
         Says::Nothing},
        {"BeginPostureTransition null figure",
         [&] { return BeginPostureTransition(nullptr, tnPosture::create(figure, "p"), 10) == 0; },
         Says::Nothing},
        {"BeginPostureTransition null posture",
         [&] { return BeginPostureTransition(figure, nullptr, 10) == 0; },
         Says::Nothing},
        {"EndPostureTransition null", [] { return EndPostureTransition(nullptr) == 0; },
         Says::Nothing},
        {"EndPostureTransitionTo null", [] { return EndPostureTransitionTo(nullptr) == 0; },
         Says::Nothing},
        {"RecordPostureReference null posture",
         [] { RecordPostureReference(nullptr, "f.pos", nullptr, 1); return true; },
         Says::Nothing},
        {"WritePostureRefs null figure",
         [] { std::string s; return WritePostureRefs(s, nullptr, "", nullptr) == 0; }},
    });
}

TEST_F(SceneObjectRefusals, Path)
{
    // Builds a new path on each call, so no row sees points that another row added. It also means
    // a row that needs the same path twice has to keep the pointer, as the settime row does. The
    // nthPoint rows rely on a fresh path having no points: both 3 and -1 fall outside it.
    auto path = [&] { return new tnPath(segment("pelvis"), nullptr); };
    refusal::run({
        {"find null", [] { return tnPath::find(nullptr) == nullptr; }, Says::Nothing},
        {"forgetSite null", [] { tnPath::forgetSite(nullptr); return true; }, Says::Nothing},
        {"addpoint parameter not finite",
         [&] { return path()->addpoint(std::nanf(""), site("pelvis.center"), 0) == 0; }},
        {"settime parameter not finite",
         [&] {
             // A refused settime answers -1, where the refused addpoint above answers 0. The point
             // goes in at 0.5 first, so the row can also show that the old time survives.
             // Comparing with == is exact here because 0.5 has an exact float form.
             tnPath* p = path();
             tnSite* s = site("pelvis.center");
             p->addpoint(0.5f, s, 0);
             return p->settime(s, std::nanf("")) == -1 && p->time(s) == 0.5f;
         }},
        {"deletePoint null", [&] { return path()->deletePoint(nullptr) == 0; },
         Says::Nothing},
        {"reversepoint null", [&] { return path()->reversepoint(nullptr) == 0; },
         Says::Nothing},
        {"reversepoints null", [&] { return path()->reversepoints(nullptr) == 0; },
         Says::Nothing},
        {"member null", [&] { return path()->member(nullptr) == 0; }, Says::Nothing},
        {"nthPoint out of range", [&] { return path()->nthPoint(3) == nullptr; },
         Says::Nothing},
        {"nthPoint negative", [&] { return path()->nthPoint(-1) == nullptr; },
         Says::Nothing},
        {"eval empty path", [&] { gMatrix m = path()->eval(0.5f, 1); return m.m[3][3] == 1.0f; },
         Says::Nothing},
        {"bbox null bounds", [&] { return path()->bbox(gMatrix(), nullptr, nullptr, 0) == 0; },
         Says::Nothing},
    });
}

// The keyframe interpolator behind paths: a keyframe that is not finite is refused and the fit
// sees only the ones kept.
TEST_F(SceneObjectRefusals, Interp)
{
    const float nan = std::nanf("");
    gMatrix bad;
    // One infinite entry is enough to spoil the transform; the rest of the matrix stays as the
    // default constructor left it.
    bad.m[3][0] = std::numeric_limits<float>::infinity();
    // Gives each row its own interpolator with keyframes 0 and 1 at t = 0 and t = 1, not yet
    // fitted. Rows that evaluate call fit() themselves, and the row that evaluates without a fit
    // expects 0.
    auto two = [] {
        auto interp = std::make_unique<Interp>(5, 7);
        interp->addKeyframe(0, 0, gMatrix(), 1);
        interp->addKeyframe(1, 1, gMatrix(), 1);
        return interp;
    };
    refusal::run({
        {"addKeyframe NaN t",
         [&] {
             // Keyframe 2 is not there yet, so accepting it would raise the count to 3. A count
             // still at 2 shows that nothing was stored, beyond the 0 returned.
             auto i = two();
             return i->addKeyframe(2, nan, gMatrix(), 1) == 0 && i->numKeyframes() == 2;
         }},
        {"addKeyframe inf transform",
         [&] {
             // The t of 0.5 is usable and lies between the two kept keyframes, so the refusal can
             // come only from the transform.
             auto i = two();
             return i->addKeyframe(2, 0.5f, bad, 1) == 0 && i->numKeyframes() == 2;
         }},
        {"addKeyframe NaN t replacing",
         [&] {
             // Keyframe 1 already exists, so the count would be 2 whether the call was refused or
             // had replaced it. The row therefore fits and evaluates at 0.5, which must succeed
             // from the kept t values of 0 and 1.
             auto i = two();
             return i->addKeyframe(1, nan, gMatrix(), 1) == 0 && i->fit() == 1 &&
                    i->eval(0.5f) == 1;
         }},
        {"eval NaN", [&] { auto i = two(); return i->fit() == 1 && i->eval(nan) == 0; },
         Says::Nothing},
        {"eval before a fit", [&] { return two()->eval(0.5f) == 0; }, Says::Nothing},
        {"evalDerivatives NaN null outputs",
         [&] {
             // The fit comes first so that the NaN is what gets refused and not a missing fit. The
             // expected answer is 7, not the 0 that eval gives for NaN, and the three null outputs
             // must be left alone.
             auto i = two();
             i->fit();
             return i->evalDerivatives(nan, nullptr, nullptr, nullptr) == 7;
         },
         Says::Nothing},
        {"getSample NaN", [&] { return two()->getSample(nan).m[3][3] == 1.0f; }, Says::Nothing},
    });
}

TEST_F(SceneObjectRefusals, Material)
{
    // The colour setter rows put the bad number in different components, x for setColor and
    // setDiffuse, y for setAmbient and z for setSpecular, so a check that looked at the first
    // component alone would fail. The static_cast rows reach methods through tnMaterialImp,
    // because create hands back the base type.
    refusal::run({
        {"find null name", [] { return tnMaterial::find(nullptr, nullptr) == nullptr; }, Says::Nothing},
        {"resolve null", [] { return tnMaterial::resolve(nullptr) == nullptr; }, Says::Nothing},
        {"destroy null material", [] { return tnMaterial::destroy(nullptr, nullptr) == 0; },
         Says::Nothing},
        {"setColor not finite",
         [] { return tnMaterial::create("m")->setColor(gVector(std::nanf(""), 0, 0)) == 0; }},
        {"setAmbient not finite",
         [] { return tnMaterial::create("m")->setAmbient(gVector(0, std::nanf(""), 0)) == 0; }},
        {"setDiffuse inf",
         [] { return tnMaterial::create("m")->setDiffuse(gVector(HUGE_VALF, 0, 0)) == 0; }},
        {"setSpecular NaN",
         [] { return tnMaterial::create("m")->setSpecular(gVector(0, 0, std::nanf(""))) == 0; }},

        {"isUsedBy null", [] { return tnMaterial::create("m")->isUsedBy(nullptr) == 0; }, Says::Nothing},
        {"makeLocal null owner", [] { return tnMaterial::create("m")->makeLocal(nullptr) == 0; },
         Says::Nothing},
        {"saveUserPalette null list", [] { return tnMaterial::saveUserPalette(nullptr) == 0; },
         Says::Nothing},
        {"randcolor null results", [] { tnMaterialImp::randcolor(nullptr, nullptr, nullptr); return true; }},
        {"saveToArchive null directory",
         [] { return static_cast<tnMaterialImp*>(tnMaterial::create("m"))->saveToArchive(1, nullptr, "id") == 0; },
         Says::Nothing},
        {"createTexture null", [] { return static_cast<tnMaterialImp*>(tnMaterial::create("m"))->createTexture(nullptr) == nullptr; },
         Says::Nothing},
        {"loadFigure null", [] { return tnMaterialImp::loadFigure(nullptr) == 0; },
         Says::Nothing},
        {"splitFigure null", [] { return tnMaterialImp::splitFigure(nullptr, nullptr) == 0; },
         Says::Nothing},
        {"mergeSegment null", [] { return tnMaterialImp::mergeSegment(nullptr, nullptr) == 0; },
         Says::Nothing},
        {"createJoint null", [] { return tnMaterialImp::createJoint(nullptr, nullptr) == 0; },
         Says::Nothing},
        {"claimForSegment null", [] { return tnMaterialImp::claimForSegment(nullptr) == 0; },
         Says::Nothing},
        {"setFigureName null", [] { return tnMaterialImp::setFigureName(nullptr) == 0; },
         Says::Nothing},
    });
}

// An owner's list of materials and a material's note of its holders, given nothing.
TEST_F(SceneObjectRefusals, MaterialListAndHolders)
{
    // The downcast is unchecked, so it relies on create making a tnMaterialImp. The material it
    // returns is on no list that these rows build.
    auto material = [] { return static_cast<tnMaterialImp*>(tnMaterial::create("m")); };
    refusal::run({
        {"list push_front null",
         [] {
             // push_front returns nothing that the row uses, so the list itself is questioned
             // afterwards. An empty list alone would not show damage to its inner bookkeeping,
             // which is why consistent() is asked too.
             tnMaterialList list;
             list.push_front(nullptr);
             return list.empty() && list.consistent();
         }},
        {"list front empty", [] { return tnMaterialList().front() == nullptr; }, Says::Nothing},
        {"list pop_front empty",
         [] {
             tnMaterialList list;
             list.pop_front();
             return list.empty();
         },
         Says::Nothing},
        {"list remove null", [] { return tnMaterialList().remove(nullptr), true; }, Says::Nothing},
        {"list remove absent",
         [&] {
             // The list is empty and the material is real, so this covers a search that finds
             // nothing, as distinct from the null argument in the row before it.
             tnMaterialList list;
             list.removeFirst(material());
             return list.empty() && list.consistent();
         },
         Says::Nothing},
        {"list firstNamed null", [] { return tnMaterialList().firstNamed(nullptr) == nullptr; },
         Says::Nothing},
        {"list allNamed null",
         [] { return tnMaterialList().allNamed(nullptr, nullptr).empty(); }, Says::Nothing},
        {"list frontMost null member",
         [] { return tnMaterialList().frontMost({nullptr, nullptr}) == nullptr; }, Says::Nothing},
        {"holders add null",
         [] {
             // The casts choose between the segment and figure overloads of add; a bare nullptr
             // would fit both and not compile. Each null must leave its own set empty.
             tnMaterialHolders holders;
             holders.add(static_cast<tnSegmentImp*>(nullptr));
             holders.add(static_cast<tnFigureImp*>(nullptr));
             return holders.segments().empty() && holders.figures().empty();
         },
         Says::Nothing},
        {"holders has null",
         [] { return !tnMaterialHolders().has(static_cast<tnSegmentImp*>(nullptr)); },
         Says::Nothing},
    });
}

// A light's vector setter given a component that is not finite keeps the vector it had.
bool lightKeeps(void (tnLightSource::*set)(const gVector&),
                void (tnLightSource::*get)(gVector&) const, const gVector& bad)
{
    // The vector compared against is the one read back after the first set, not the numbers passed
    // in, so a setter that scales what it is given can still pass. The three components differ,
    // which would expose a mix-up between them.
    tnLightSource* l = NewLight("l", nullptr, nullptr);
    gVector before, after;
    (l->*set)(gVector(0.5f, 0.25f, 0.125f));
    (l->*get)(before);
    (l->*set)(bad);
    (l->*get)(after);
    // A stored NaN fails this by itself, since NaN equals nothing, and a stored infinity differs
    // from the finite value read before. The zeros beside the bad component matter too: a setter
    // that skipped just the bad one would turn 0.5 into 0 and fail.
    return after[0] == before[0] && after[1] == before[1] && after[2] == before[2];
}

TEST_F(SceneObjectRefusals, LightSource)
{
    const gVector nanY(0, std::nanf(""), 0), infX(HUGE_VALF, 0, 0);
    refusal::run({
        {"NewLight null origin and direction",
         [] { tnLightSource* l = NewLight("l", nullptr, nullptr); return l != nullptr; }, Says::Nothing},
        {"NewLight null name", [] { return NewLight(nullptr, nullptr, nullptr) != nullptr; }, Says::Nothing},
        {"DeleteLight null", [] { DeleteLight(nullptr); return true; },
         Says::Nothing},
        {"setIntensity not finite",
         [] { tnLightSource* l = NewLight("l", nullptr, nullptr); l->setIntensity(std::nanf(""));
              // A number equals itself unless it is NaN, so this asks only that the light did not
              // end up with NaN. It does not fix which intensity the light keeps.
              return l->getIntensity() == l->getIntensity(); }},
        {"setOrigin not finite",
         [] { tnLightSource* l = NewLight("l", nullptr, nullptr); l->setOrigin(gVector(std::nanf(""), 0, 0));
              // The same self-comparison, made on the x component that was given as NaN.
              gVector v; l->getOrigin(v); return v[0] == v[0]; }},
        {"setDirection NaN",
         [&] { return lightKeeps(&tnLightSource::setDirection, &tnLightSource::getDirection, nanY); }},
        {"setColor inf",
         [&] { return lightKeeps(&tnLightSource::setColor, &tnLightSource::getColor, infX); }},
        {"setAmbient NaN",
         [&] { return lightKeeps(&tnLightSource::setAmbient, &tnLightSource::getAmbient, nanY); }},
        {"setAttenuation inf",
         [&] {
             return lightKeeps(&tnLightSource::setAttenuation, &tnLightSource::getAttenuation, infX);
         }},
        {"setRadius NaN",
         [] {
             tnLightSource* l = NewLight("l", nullptr, nullptr);
             // The radius is read from the new light before the bad call, so the row does not
             // depend on what the starting radius is.
             const float before = l->getRadius();
             l->setRadius(std::nanf(""));
             return l->getRadius() == before;
         }},
        {"NewLight NaN origin, inf direction",
         [] {
             // Each array has one bad component among usable ones. NewLight must still return a
             // light, since the pointer is used unchecked, and both vectors must read back finite;
             // the row does not say what replaces them.
             const float origin[3] = {1, std::nanf(""), 1}, direction[3] = {0, HUGE_VALF, 0};
             gVector o, d;
             tnLightSource* l = NewLight("l", origin, direction);
             l->getOrigin(o);
             l->getDirection(d);
             return allFinite(o) && allFinite(d);
         }},
    });
}

TEST_F(SceneObjectRefusals, Color)
{
    // These conversions return nothing, so the null rows pass by reaching their return true. The
    // other rows preset every output to 7 and expect 7 afterwards: a refusal leaves the outputs
    // untouched and does not clear them to 0.
    refusal::run({
        {"hsvtorgb null results", [] { hsvtorgb(0.5f, 0.5f, 0.5f, nullptr, nullptr, nullptr); return true; }},
        {"rgbtohsv null results", [] { rgbtohsv(0.5f, 0.5f, 0.5f, nullptr, nullptr, nullptr); return true; }},
        {"rgbtogray null result", [] { rgbtogray(nullptr, 0.5f, 0.5f, 0.5f); return true; }},
        {"tobw null", [] { tobw(nullptr); return true; }},
        {"c3ftocpack null result", [] { const float c[3] = {}; c3ftocpack(nullptr, c); return true; }},
        {"c3ftocpack null colour", [] { long p = 0; c3ftocpack(&p, nullptr); return true; }},
        {"cpacktoc3f null result", [] { cpacktoc3f(nullptr, 0x112233); return true; }},
        {"hsvtorgb NaN saturation", [] {
             float r = 7, g = 7, b = 7;
             hsvtorgb(0.5f, std::nanf(""), 0.5f, &r, &g, &b);
             return r == 7 && g == 7 && b == 7;
         }},
        {"hsvtorgb inf value", [] {
             // Saturation 0 is chosen because such a colour is a grey whose red, green and blue
             // all equal the value, so an infinite value would pass straight into all three
             // outputs.
             float r = 7, g = 7, b = 7;
             hsvtorgb(0.5f, 0.0f, HUGE_VALF, &r, &g, &b);
             return r == 7 && g == 7 && b == 7;
         }},
        {"rgbtohsv NaN", [] {
             // Only the green input is NaN, yet hue, saturation and value must all stay at 7.
             float h = 7, s = 7, v = 7;
             rgbtohsv(0.5f, std::nanf(""), 0.5f, &h, &s, &v);
             return h == 7 && s == 7 && v == 7;
         }},
        {"rgbtogray inf", [] { float g = 7; rgbtogray(&g, -HUGE_VALF, 0, 0); return g == 7; }},
        {"c3ftocpack NaN", [] {
             long p = 7;
             const float c[3] = {std::nanf(""), 0, 0};
             c3ftocpack(&p, c);
             return p == 7;
         }},
        {"c3ftocpack too large", [] {
             // 1e30 is finite, so a check for NaN and infinity lets it through. It is far beyond
             // the largest 64-bit integer, about 9.2e18, and converting such a float to an integer
             // is undefined, so a range check is needed as well.
             long p = 7;
             const float c[3] = {0, 1e30f, 0};
             c3ftocpack(&p, c);
             return p == 7;
         }},
    });
}

}  // namespace
