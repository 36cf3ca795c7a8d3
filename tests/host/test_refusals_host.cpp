// The host services, the display nodes and their factory, the glyphs, product-structure documents,
// the archive and the script interpreter's wrappers called with null texts and objects, codes
// outside their sets and numbers that are not finite. Each row runs in a child.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gList.h"
#include "gMatrix.h"
#include "gVector.h"
#include "host/ASMXML.h"
#include "sgFactory.h"
#include "support/ChainFigure.h"
#include "support/RefusalRows.h"
#include "support/ScriptFileFinding.h"
#include "support/StartUp.h"
#include "support/TestHuman.h"
#include "tnASMXMLObject.h"
#include "tnFileArchive.h"
#include "tnGlyph.h"
#include "tnHuman.h"
#include "tnKit.h"
#include "tnPy.h"
#include "tnPyImp.h"
#include "tnTS.h"

namespace {

using refusal::Says;

// NaN compares unequal to everything, itself included, so an equality check on a stored value
// fails if NaN got in.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// A matrix with one entry not finite.
gMatrix spoilt(float bad, int row, int column)
{
    // Row and column index the array directly, so both must lie in 0 to 3; the other entries stay
    // as the default constructor leaves them.
    gMatrix m;
    m.m[row][column] = bad;
    return m;
}

// Exact comparison of all sixteen entries, with no tolerance. A NaN on either side makes the
// answer false, so a matrix that took in a NaN can never pass as unchanged.
bool sameMatrix(const gMatrix& a, const gMatrix& b)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(a.m[r][c] == b.m[r][c]))
                return false;
    return true;
}

// Runs startUp before each test body, so the values and objects a test prepares, and the rows made
// from them, rest on a started program.
class HostRefusals : public ::testing::Test {
protected:
    void SetUp() override { startUp(); }
};

// Each row is a name, a check that answers true when the call was refused properly, and optionally
// what the call may say. Refusal is 0 or null for most calls here, but putenv answers 1 for it.
TEST_F(HostRefusals, Kit)
{
    // The slots answer 0 or null for a type outside them, quietly, as their callers test.
    const auto quiet = Says::Nothing;
    // Neither lambda captures anything, so both convert to the plain function pointers that the
    // setters take. They are valid arguments, which leaves the type as the only thing wrong in
    // those rows.
    auto handler = [](char*, int) { return 1; };
    auto selector = []() -> char* { return nullptr; };
    refusal::run({
        {"setMsgHandler type 4", [&] { return tnKit::setMsgHandler(handler, 4) == 0; }, quiet},
        {"setMsgHandler type -1", [&] { return tnKit::setMsgHandler(handler, -1) == 0; }, quiet},
        {"getMsgHandler type 9", [] { return tnKit::getMsgHandler(9) == nullptr; }, quiet},
        {"sendMsg null text", [] { return tnKit::sendMsg(nullptr, 0) == 0; }, quiet},
        {"sendMsg type 4", [] { return tnKit::sendMsg("x", 4) == 0; }, quiet},
        {"setSelector type 4", [&] { return tnKit::setSelector(selector, 4) == 0; }, quiet},
        {"selectEntity type -1", [] { return tnKit::selectEntity(-1) == nullptr; }, quiet},
        {"getConditionSubject 9", [] { return tnKit::getConditionSubject(9) == nullptr; }, quiet},
        {"getConditionSubject -1", [] { return tnKit::getConditionSubject(-1) == nullptr; },
         quiet},
        {"toggleDebug null", [] { return tnKit::toggleDebug(nullptr) == 0; }, quiet},
        {"putenv null", [] { return tnKit::putenv(nullptr) == 1; }, quiet},
        {"putenv without a name", [] { return tnKit::putenv("=x") == 1; }, quiet},
        {"setHostName null",
         [] {
             // A known name goes in first, so that the null call has something to preserve; the
             // row passes only if "mine" is still there afterwards.
             tnKit::setHostName("mine");
             tnKit::setHostName(nullptr);
             return std::string(tnKit::getHostName()) == "mine";
         },
         quiet},
        {"Init null root", [] { return tnKit::Init(nullptr, nullptr, nullptr, 0) == 0; }},
    });
}

// The up axis and scale are stored for every later conversion.
TEST_F(HostRefusals, Sg)
{
    // Builds a row's check for one bad factor. The inner lambda copies the number because the
    // parameter is gone by the time the row runs. The factor is first set to 2.5, so a stored NaN
    // or infinity would fail the last comparison even if the call answered 0.
    auto scaleKept = [](float bad) {
        return [bad] {
            sg::setScaleFactor(2.5f);
            return sg::setScaleFactor(bad) == 0 && sg::getScaleFactor() == 2.5f;
        };
    };
    // Same pattern as scaleKept: a valid axis is set first, then the code is cast to the enum
    // unchecked, and both the answer 0 and the surviving axis are required.
    auto axisKept = [](int code) {
        return [code] {
            sg::setUpVector(sg::AXIS_PZ);
            return sg::setUpVector(static_cast<sg::Axes>(code)) == 0 &&
                   sg::getUpVector() == sg::AXIS_PZ;
        };
    };
    // These rows give no third value, so they take the default expectation of a row instead of
    // Says::Nothing.
    refusal::run({
        {"setScaleFactor NaN", scaleKept(kNaN)},
        {"setScaleFactor inf", scaleKept(kInf)},
        {"setUpVector 6", axisKept(6)},
        {"setUpVector -1", axisKept(-1)},
    });
}

// Uses the human test fixture instead of HostRefusals because a view cone can only be made for a
// tnHuman, which is built from the fixture's figure.
class GlyphRefusals : public TestHumanTest {};

TEST_F(GlyphRefusals, Glyph)
{
    int ok = 0;
    tnHuman* human = tnHuman::initHuman(figure, &ok);
    ASSERT_NE(human, nullptr);
    // Supplies the figure and segments for the projection rows. Some checks hold it by reference,
    // so it has to stay in scope until refusal::run returns.
    Chain chain("fig", 2);
    // Length comes before angle here: 10 is the length and 90 the angle, as coneKept reads them
    // back. setParams takes them the other way round, angle first.
    tnViewConeGlyph* cone = tnViewConeGlyph::create(human, tnViewConeGlyph::LEFT_EYE, 10, 90);
    ASSERT_NE(cone, nullptr);
    tnProjectionGlyph* projection = tnProjectionGlyph::create(chain.figure);
    ASSERT_NE(projection, nullptr);
    // Holds while the cone still has its original angle and length. The scale is tested as well,
    // since a bad number could reach it while the two getters still gave 90 and 10.
    auto coneKept = [cone] {
        gVector scale;
        cone->getScale(scale);
        return cone->getAngle() == 90 && cone->getLength() == 10 && std::isfinite(scale[0]) &&
               std::isfinite(scale[2]);
    };
    // Relies on the projection being untouched since its creation: no mode on AXIS_1 and 0 for the
    // first segment. A row that set a mode on either would make it false.
    auto modesKept = [projection, &chain] {
        return projection->getMode(tnProjectionGlyph::AXIS_1) == tnProjectionGlyph::MODE_NONE &&
               projection->getSegmentMode(chain.segments[0]) == 0;
    };
    std::vector<refusal::Row> rows = {
        {"create null human",
         [] {
             return tnViewConeGlyph::create(nullptr, tnViewConeGlyph::LEFT_EYE, 1, 1) == nullptr;
         }},
        {"site glyph null site", [] { return tnSiteGlyph::create(nullptr) == nullptr; }},
        {"trace glyph null segment",
         [] {
             return tnSegmentTraceGlyph::create(nullptr) == nullptr;
         }},
        {"ghost glyph null figure", [] { return tnGhostGlyph::create(nullptr) == nullptr; }},
        {"projection glyph null figure",
         [] { return tnProjectionGlyph::create(nullptr) == nullptr; }},
        {"find null", [] { return tnGlyph::find(nullptr) == nullptr; }, Says::Nothing},
        {"projection setMode mixed",
         [=] {
             // MODE_MIXED is a named mode, yet it is refused as a value to set, just like the
             // unnamed code 5 in the next row.
             return projection->setMode(tnProjectionGlyph::MODE_MIXED,
                                        tnProjectionGlyph::AXIS_1) == 0 && modesKept();
         }},
        {"projection setMode code 5",
         [=] {
             return projection->setMode(static_cast<tnProjectionGlyph::figureMode>(5),
                                        tnProjectionGlyph::AXIS_1) == 0 && modesKept();
         }},
        {"projection setMode axes 8",
         [=] {
             // The mode is valid here and only the axes are wrong, so the refusal can only come
             // from the check on the axes.
             return projection->setMode(tnProjectionGlyph::MODE_ALL,
                                        static_cast<tnProjectionGlyph::axisType>(8)) == 0 &&
                    modesKept();
         }},
        {"projection setSegmentMode axes -1",
         [=, &chain] {
             // The segment is one of the chain's own, leaving the axes code as the single bad
             // argument; the null segment has its own row.
             return projection->setSegmentMode(chain.segments[0],
                                               static_cast<tnProjectionGlyph::axisType>(-1)) == 0 &&
                    modesKept();
         }},
        {"projection setSegmentMode null segment",
         [=] { return projection->setSegmentMode(nullptr, tnProjectionGlyph::AXIS_1) == 0; }},
    };
    // Both infinities are tried beside NaN because a one-sided range test would let one of them
    // through, and NaN fails every ordered comparison.
    for (float bad : {kNaN, kInf, -kInf}) {
        // Gives each row a name of its own, such as "view cone length -inf", so that a failure
        // tells which number was let in.
        const std::string text = std::to_string(bad);
        rows.push_back({"view cone length " + text,
                        [=] {
                            // The bad number stands in the length position with a good angle of
                            // 90; the next row swaps the roles with a good length of 10. The
                            // lambdas copy the number, since the loop variable changes before the
                            // rows run.
                            return tnViewConeGlyph::create(human, tnViewConeGlyph::RIGHT_EYE, bad,
                                                           90) == nullptr;
                        }});
        rows.push_back({"view cone angle " + text,
                        [=] {
                            return tnViewConeGlyph::create(human, tnViewConeGlyph::RIGHT_EYE, 10,
                                                           bad) == nullptr;
                        }});
        // Angle comes first, so this passes the bad angle with the cone's present length, 10. Both
        // answer and state are checked: 0 alone would not show that the old values survived.
        rows.push_back({"setParams angle " + text,
                        [=] { return cone->setParams(bad, 10) == 0 && coneKept(); }});
        rows.push_back({"setParams length " + text,
                        [=] { return cone->setParams(90, bad) == 0 && coneKept(); }});
    }
    // Runs the fixed and the generated rows together, while the cone, projection and chain they
    // point to still exist.
    refusal::run(rows);
}

TEST_F(HostRefusals, ASMXMLObject)
{
    // Provides the document's text under the name that load asks for next. It holds one
    // occurrence, "p", whose sixteen numbers form an identity matrix.
    ASMXML_serve("parts.asm",
                 "asmxml 1\nocc \"p\" \"Part\" \"part\" - 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n");
    tnASMXML* document = tnASMXML::load("parts.asm");
    ASSERT_NE(document, nullptr);
    tnASMXMLObject* object = tnASMXMLObject::find(document->getObjects(), "p");
    ASSERT_NE(object, nullptr);
    // Geometry is loaded before any placing, because placeKept and the glyph rows use getGlyph()
    // without testing it for null.
    ASSERT_EQ(object->loadGeometry(), 1);
    gMatrix placed;
    // A placement that differs from the served identity, so a refused call that reset the object
    // to its starting place would be noticed too.
    placed.setTranslation(gVector(1, 2, 3));
    ASSERT_EQ(object->setLocation(placed), 1);
    // Compares both the object's location and its glyph's matrix with the good placement, as a bad
    // matrix might reach one and not the other. The placement is copied into the lambda, so it
    // stays the fixed reference for every row.
    auto placeKept = [object, placed] {
        gMatrix now;
        object->getLocation(now);
        return sameMatrix(now, placed) && sameMatrix(object->getGlyph()->getMatrix(), placed);
    };
    // The last row of this list has no answer to compare: its comma expression yields true once
    // the constructor has returned, so it passes if building a glyph on a null base directory gets
    // through at all.
    std::vector<refusal::Row> rows = {
        {"load null", [] { return tnASMXML::load(nullptr) == nullptr; }, Says::Nothing},
        {"find null name",
         [=] { return tnASMXMLObject::find(document->getObjects(), nullptr) == nullptr; },
         Says::Nothing},
        {"resolve null", [] { return tnASMXMLObject::resolve(nullptr) == nullptr; },
         Says::Nothing},
        {"getBoundingBox null corners",
         [=] { return object->getBoundingBox(nullptr, nullptr, 0) == 0; }, Says::Nothing},
        {"setDisplayFlag code 99",
         [=] {
             // The call's own answer is not used. The row reads the visible flag before and after,
             // so an unknown code that switched this flag off would fail it.
             const int before = object->getDisplayFlag(tnDisplayFlags::DISPLAY_VISIBLE);
             object->setDisplayFlag(static_cast<tnDisplayFlags::e_displayType>(99), 0);
             return object->getDisplayFlag(tnDisplayFlags::DISPLAY_VISIBLE) == before;
         }},
        {"glyph null base dir",
         [=] { return new tnASMXMLOccGlyph(nullptr, object), true; }, Says::Nothing},
    };
    for (float bad : {kNaN, kInf, -kInf}) {
        // Three numbers at three positions, each through two calls, make eighteen rows. The first
        // pair names its type so that the type of the whole list can be deduced from it.
        for (const auto& at : {std::pair<int, int>{3, 0}, {0, 0}, {2, 1}}) {
            const std::string where = std::to_string(bad) + " at " + std::to_string(at.first) +
                                      "," + std::to_string(at.second);
            // A fresh matrix for each position, copied into both lambdas, so that every row keeps
            // its own bad entry after the loop has moved on.
            const gMatrix m = spoilt(bad, at.first, at.second);
            rows.push_back({"setLocation " + where,
                            [=] { return object->setLocation(m) == 0 && placeKept(); }});
            // Here the matrix goes to the glyph directly, past the object. The comma drops
            // whatever the call gives back, so only the unchanged placement decides the row.
            rows.push_back({"glyph setMatrix " + where,
                            [=] { return object->getGlyph()->setMatrix(m), placeKept(); }});
        }
    }
    refusal::run(rows);
}

// With the interpreter running and an archive open: null names are refused before any script
// text is made of them.
TEST_F(HostRefusals, PyAndArchive)
{
    // Has to outlive refusal::run, since the rows evaluate script text; the assertion stops the
    // test early if the interpreter did not start.
    ScriptFileFinding scripts;
    ASSERT_TRUE(scripts.started());
    const auto quiet = Says::Nothing;
    // Called through pointers, which carry no format checking: no format is what is tried.
    const char* noFormat = nullptr;
    PyObject* (*pyEval)(const char*, ...) = tnPy::eval;
    char* (*pyEvalToString)(const char*, ...) = tnPy::evalToStringFmt;
    tnTS (*tsEval)(const char*, ...) = tnTS::eval;
    // A marker for the calls that write through a pointer: a refused conversion must answer -1 and
    // also leave the 7 alone.
    int target = 7;
    // The sign of refusal differs by call: 0, null, -1 or an empty text. Where a std::string is
    // built from the answer, the call must return a real empty string, because a null pointer is
    // not a valid source for one.
    refusal::run({
        // tnPy.h
        {"evalSimple null", [] { return tnPy::evalSimple(nullptr) == 0; }},
        {"evalString null", [] { return tnPy::evalString(nullptr) == nullptr; }},
        {"eval null format", [&] { return pyEval(noFormat) == nullptr; }},
        {"evalToString null", [] { return std::string(tnPy::evalToString(nullptr)).empty(); }},
        {"evalToStringFmt null",
         [&] { return std::string(pyEvalToString(noFormat)).empty(); }},
        {"asString null", [] { return std::string(tnPy::asString(nullptr)).empty(); }, quiet},
        {"answerText null", [] { return std::string(tnPy::answerText(nullptr)).empty(); }, quiet},
        {"evalToMatrix null", [] { return tnPy::evalToMatrix(nullptr) == nullptr; }, quiet},
        {"evalToVector null", [] { return tnPy::evalToVector(nullptr) == nullptr; }, quiet},
        {"evalToFigure null", [] { return tnPy::evalToFigure(nullptr) == nullptr; }, quiet},
        {"evalToSegment null", [] { return tnPy::evalToSegment(nullptr) == nullptr; }, quiet},
        {"evalToJoint null", [] { return tnPy::evalToJoint(nullptr) == nullptr; }, quiet},
        {"evalToSite null", [] { return tnPy::evalToSite(nullptr) == nullptr; }, quiet},
        // tnPyImp.h
        {"evalRaw null", [] { return tnPyImp::evalRaw(nullptr) == nullptr; }},
        {"Make_Dummy_Module null", [] { return tnPyImp::Make_Dummy_Module(nullptr) == -1; }},
        {"Load_Attribute null name",
         [] { return tnPyImp::Load_Attribute("os", nullptr) == nullptr; }, quiet},
        {"Convert_Result null result",
         [&] { return tnPyImp::Convert_Result(nullptr, "i", &target) == -1 && target == 7; },
         quiet},
        {"Convert_Result null format",
         [&] {
             // The result passed in is a real object, so only the format is missing. Had the value
             // been converted anyway, the target would hold 3 instead of 7.
             return tnPyImp::Convert_Result(tnPyImp::evalRaw("3"), nullptr, &target) == -1 &&
                    target == 7;
         }},
        {"Get_Global null name",
         [&] { return tnPyImp::Get_Global("os", nullptr, "i", &target) == -1; }, quiet},
        {"Set_Global null name", [] { return tnPyImp::Set_Global("os", nullptr, "i", 1) == -1; },
         quiet},
        {"Set_Global null format", [] { return tnPyImp::Set_Global("os", "x", nullptr) == -1; },
         quiet},
        {"Run_Codestr null code",
         [] { return tnPyImp::Run_Codestr(tnPyImp::PY_STATEMENTS, nullptr, nullptr, nullptr,
                                          nullptr) == -1; }},
        {"Run_Codestr mode 5",
         [] {
             // The code text is a valid statement, so the refusal has to come from the mode, which
             // is cast from a number outside the set.
             return tnPyImp::Run_Codestr(static_cast<tnPyImp::StringModes>(5), "x = 1", nullptr,
                                         nullptr, nullptr) == -1;
         }},
        {"Run_Function null function",
         [] { return tnPyImp::Run_Function("os", nullptr, nullptr, nullptr, nullptr) == -1; }},
        {"Run_Method null object",
         [] { return tnPyImp::Run_Method(nullptr, "m", nullptr, nullptr, nullptr) == -1; }},
        {"Run_Method null method",
         [] {
             // Loads a real module to serve as the object, which leaves the null method name as
             // the only bad argument; the null object is tried in the row before.
             PyObject* os = tnPyImp::Load_Module("os");
             return tnPyImp::Run_Method(os, nullptr, nullptr, nullptr, nullptr) == -1;
         }},
        {"Get_Member null object",
         [&] { return tnPyImp::Get_Member(nullptr, "x", "i", &target) == -1; }, quiet},
        {"Set_Member null object", [] { return tnPyImp::Set_Member(nullptr, "x", "i", 1) == -1; }},
        {"Debug_Codestr null code",
         [] {
             // Debug_Codestr answers with an object pointer, so null is its refusal, where
             // Run_Codestr above answers -1 for the same missing code.
             return tnPyImp::Debug_Codestr(tnPyImp::PY_EXPRESSION, nullptr, nullptr) == nullptr;
         }},
        {"Debug_Function null",
         [] { return tnPyImp::Debug_Function(nullptr, nullptr) == nullptr; }},
        {"Report_Error null texts", [] { return tnPyImp::Report_Error(nullptr, nullptr) == 1; },
         quiet},
        // tnTS.h: its calls never report, but for an expression it cannot make.
        {"tnTS null object", [] { return tnTS(static_cast<PyObject*>(nullptr)).isEmpty() == 1; },
         quiet},
        {"tnTS null figure", [] { return tnTS(static_cast<tnFigure*>(nullptr)).isEmpty() == 1; },
         quiet},
        {"tnTS evalSimple null", [] { return tnTS::evalSimple(nullptr) == 0; }, quiet},
        {"tnTS evalString null", [] { return tnTS::evalString(nullptr).isEmpty() == 1; }, quiet},
        {"tnTS eval null format", [&] { return tsEval(noFormat).isEmpty() == 1; }},
        {"tnTS call null name on an empty handle",
         [] { tnTS empty; return empty.call(nullptr, nullptr, nullptr).isEmpty() == 1; }, quiet},
        {"tnTS callFunc null",
         [] {
             return tnTS::callFunc(nullptr, nullptr, nullptr).isEmpty() == 1;
         },
         quiet},
        {"tnTS linkVar null", [] { return tnTS::evalString("3").linkVar(nullptr) == 0; }, quiet},
        // tnFileArchive.h, with an archive open
        {"archive saveToFile null",
         [] { return tnFileArchive::start() == 1 && tnFileArchive::saveToFile(nullptr) == 0; }},
        {"archive moveToDirectory null",
         [] {
             // Every archive row starts its own archive, because one started in another row's
             // child does not exist here. The && keeps the null call from counting unless start
             // answered 1.
             return tnFileArchive::start() == 1 && tnFileArchive::moveToDirectory(nullptr) == 0;
         }},
        {"archive makePath null",
         [] {
             return tnFileArchive::start() == 1 &&
                    tnFileArchive::makePath(nullptr, nullptr, nullptr, nullptr) == nullptr;
         }},
        {"archive copyFile null",
         [] {
             // The copy calls signal failure with a negative number, so 0 would not pass as a
             // refusal here, unlike in saveToFile and moveToDirectory.
             return tnFileArchive::start() == 1 &&
                     tnFileArchive::copyFile(nullptr, nullptr, nullptr) < 0;
         }},
        {"archive copyRelativeFile null",
         [] {
             // The second argument is a real directory, so the null first argument is tried
             // without a null beside it in that place.
             return tnFileArchive::start() == 1 &&
                    tnFileArchive::copyRelativeFile(nullptr, "/tmp", nullptr, nullptr) < 0;
         }},
        {"archive getName null",
         [] {
             return tnFileArchive::start() == 1 &&
                     tnFileArchive::getName(nullptr, nullptr) == nullptr;
         }},
        {"archive getRelPath null",
         [] {
             return tnFileArchive::start() == 1 && tnFileArchive::getRelPath(nullptr) == nullptr;
         }},
        {"archive pushDir both null",
         [] {
             // Only the case with both arguments null is covered; the row says nothing about one
             // null beside a valid text.
             return tnFileArchive::start() == 1 && tnFileArchive::pushDir(nullptr, nullptr) == 0;
         }},
    });
}

} // namespace
