// Script-object handles: classification, getters back to live library objects, quiet evaluation
// and calls, variables, and what an interpreter restart leaves behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include "gMatrix.h"
#include "gVector.h"
#include "host/tnPointerText.h"
#include "support/MessageCapture.h"
#include "support/SceneBuilders.h"
#include "support/ScriptFileFinding.h"
#include "support/StartUp.h"
#include "tnConstraint.h"
#include "tnFigureImp.h"
#include "tnHuman.h"
#include "tnJointImp.h"
#include "tnPy.h"
#include "tnPyImp.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnTS.h"

namespace {

// Adds nothing to tnHuman. It gives the tests a type they can make with new or build in storage of
// their own.
struct TestHuman : tnHuman {};

// Builds a small scene before each test: one figure with one segment, two sites on it and a joint
// between them. Handles are then made from script expressions and asked for these objects, so the
// tests can compare the pointer that comes back with the one they hold.
class ScriptObjects : public testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        ASSERT_TRUE(scripts.started());
        figure = new tnFigureImp("bob");
        segment = new tnSegmentImp("arm", figure);
        base = site("base", segment);
        tip = site("tip", segment, translation(0, 1, 0));
        hinge = joint("hinge", figure, base, tip);
    }
    // A test that destroys the figure itself must put a new one into the member, or this would
    // destroy the same figure twice.
    void TearDown() override { tnFigure::destroy(figure); }

    // A handle of the expression's value.
    static tnTS value(const std::string& expression) { return tnTS::evalString(expression.c_str()); }
    // A wrapper of the class whose pointer this is the text.
    static tnTS wrapper(const std::string& cls, const std::string& text)
    {
        // The text goes between single quotes as it stands, so it must hold no quote of its own.
        // Class Figure and text NULL make Figure('NULL').
        return value(cls + "(" + "'" + text + "')");
    }

    ScriptFileFinding scripts;
    MessageCapture capture;
    tnFigureImp* figure = nullptr;
    tnSegmentImp* segment = nullptr;
    tnSiteImp* base = nullptr;
    tnSiteImp* tip = nullptr;
    tnJointImp* hinge = nullptr;
};

TEST_F(ScriptObjects, Classification)
{
    // These names stay in the main module, where the expressions of the table below look them up.
    ASSERT_EQ(tnTS::evalSimple("import io, os, types\n"
                               "class Mine:\n"
                               "    def method(self): pass\n"
                               "def f(): pass\n"
                               "stream = open(os.devnull)"),
              1);
    // Close neighbours are told apart: a class written in a script is not a built-in type, and a
    // script function is not a built-in one. True stays unclassified although Python's bool
    // derives from int, so integers are not recognised by inheritance.
    struct Case {
        const char* expression;
        tnTS::e_type type;
    } cases[] = {
        {"'abc'", tnTS::TS_STR},          {"None", tnTS::TS_NONE},
        {"7", tnTS::TS_INT},              {"7.5", tnTS::TS_FLOAT},
        {"2j", tnTS::TS_COMPLEX},         {"b'x'", tnTS::TS_BYTES},
        {"[1]", tnTS::TS_LIST},           {"{}", tnTS::TS_DICT},
        {"(1,)", tnTS::TS_TUPLE},         {"os", tnTS::TS_MODULE},
        {"Mine", tnTS::TS_CLASS},         {"int", tnTS::TS_TYPE},
        {"f", tnTS::TS_FUNCTION},         {"len", tnTS::TS_BUILTIN},
        {"Mine().method", tnTS::TS_METHOD}, {"Mine()", tnTS::TS_INSTANCE},
        {"slice(1)", tnTS::TS_SLICE},     {"stream", tnTS::TS_FILE},
        {"stream.buffer", tnTS::TS_FILE}, {"__import__('datetime').datetime_CAPI", tnTS::TS_CAPSULE},
        {"Figure()", tnTS::TS_FIGURE},    {"Human()", tnTS::TS_HUMAN},
        {"Face()", tnTS::TS_FACE},        {"Edge()", tnTS::TS_EDGE},
        {"Vertex()", tnTS::TS_VERTEX},    {"Matrix4()", tnTS::TS_MATRIX4},
        {"scene", tnTS::TS_SCENE},        {"AngleSet()", tnTS::TS_ANGLESET},
        {"True", tnTS::TS_UNCLASSIFIED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(value(c.expression).getType(), c.type) << c.expression;
    EXPECT_STREQ(value("'abc'").asString(), "abc");

    // A handle made without a value and one whose evaluation failed both count as empty. What
    // tells them apart is the error flag that the failure leaves.
    tnTS empty;
    EXPECT_EQ(empty.getType(), tnTS::TS_EMPTY);
    EXPECT_EQ(empty.isEmpty(), 1);
    tnTS failed = value("undefined_name");
    EXPECT_EQ(failed.isEmpty(), 1);
    EXPECT_EQ(tnTS::errorOccurred(), 1);
    EXPECT_TRUE(capture.errors().empty());  // handles never report
    // A handle made from a null object pointer is a third state. It reports itself as not empty
    // and unclassified, so isEmpty() alone does not show that there is an object behind a handle.
    // Calling it still gives an empty handle.
    tnTS nothing(static_cast<PyObject*>(nullptr));
    EXPECT_EQ(nothing.call(nullptr, nullptr, nullptr).isEmpty(), 1);
    EXPECT_EQ(nothing.getType(), tnTS::TS_UNCLASSIFIED);
    EXPECT_EQ(nothing.isEmpty(), 0);
}

// Every library class a wrapper can name: the getter answers the live object, and null for "NULL",
// forged, mistyped or stale pointer texts.
TEST_F(ScriptObjects, GettersAnswerOnlyLiveObjectsOfTheirClass)
{
    // Neither of these belongs to the figure, so the test destroys them itself near its end.
    tnConstraint* reach = tnConstraint::create("reach");
    TestHuman* human = new TestHuman;
    // The text names the library class, tnFigure, and not the class the object was made with,
    // tnFigureImp.
    const std::string figureText = pointerText(figure, "tnFigure");
    const std::string segmentText = pointerText(segment, "tnSegment");
    EXPECT_EQ(wrapper("Figure", figureText).getFigure(), figure);
    EXPECT_EQ(wrapper("Segment", segmentText).getSegment(), segment);
    EXPECT_EQ(wrapper("Site", pointerText(tip, "tnSite")).getSite(), tip);
    EXPECT_EQ(wrapper("Constraint", pointerText(reach, "tnConstraint")).getConstraint(), reach);
    // A human's wrapper holds two pointers, so one handle answers for the human and for the
    // figure.
    tnTS person = value("Human('" + pointerText(human, "tnHuman") + "', '" + figureText + "')");
    EXPECT_EQ(person.getHuman(), static_cast<tnHuman*>(human));
    EXPECT_EQ(person.getFigure(), figure);
    // A face is a segment with a number. Both segment getters answer the segment, and the number
    // given to the wrapper comes back unchanged.
    tnTS face = value("Face('" + segmentText + "', 5)");
    EXPECT_EQ(face.getSegment(), segment);
    EXPECT_EQ(face.getGeometrySegment(), segment);
    EXPECT_EQ(face.getGeometryNum(), 5);
    EXPECT_EQ(wrapper("Figure", figureText).getSegment(), nullptr);  // not a segment handle

    int local = 0;
    // The texts fail in different ways: some are well formed but name the wrong thing, some are
    // cut or extended, and some hold no readable address. The one with the long run of zeros has
    // more hex digits than a 64-bit address can take.
    const std::string forged[] = {
        "NULL",
        pointerText(&local, "tnFigure"),    // no object lives there
        pointerText(segment, "tnFigure"),   // a segment, not a figure
        pointerText(figure, "tnSegment"),   // the class names another object's class
        figureText + "x",
        figureText.substr(0, figureText.size() - 2),
        "_0x_tnFigure_p",
        "_zz_tnFigure_p",
        "_0x10000000000000000000_tnFigure_p",
        "",
    };
    // Ten texts in nine wrapper classes make ninety handles, and each is put to the getters below.
    // A text must fail even in the wrapper that fits the object: a segment's address under the
    // name tnFigure finds nothing in a Segment wrapper either.
    for (const std::string& text : forged) {
        for (const char* cls : {"Figure", "Segment", "Site", "Constraint", "ChannelSet",
                                "BoundChannelSet", "Path", "Matrix4", "Vector3"}) {
            tnTS handle = wrapper(cls, text);
            EXPECT_EQ(handle.getFigure(), nullptr) << cls << " " << text;
            EXPECT_EQ(handle.getSegment(), nullptr) << cls << " " << text;
            EXPECT_EQ(handle.getSite(), nullptr) << cls << " " << text;
            EXPECT_EQ(handle.getJoint(), nullptr) << cls << " " << text;
            EXPECT_EQ(handle.getConstraint(), nullptr) << cls << " " << text;
            EXPECT_EQ(handle.getChannelSet(), nullptr) << cls << " " << text;
            EXPECT_EQ(handle.getBoundChannelSet(), nullptr) << cls << " " << text;
            EXPECT_EQ(handle.getPath(), nullptr) << cls << " " << text;
            EXPECT_EQ(handle.getCollisionQueue(), nullptr) << cls << " " << text;
            // These three answers belong to the caller. The unique_ptr releases the object should
            // one come back against expectation, so a failing check leaks nothing.
            EXPECT_EQ(std::unique_ptr<gMatrix>(handle.getMatrix()), nullptr) << cls << " " << text;
            EXPECT_EQ(std::unique_ptr<gVector>(handle.getVector()), nullptr) << cls << " " << text;
            EXPECT_EQ(std::unique_ptr<gMatrix>(handle.parseGoal()), nullptr) << cls << " " << text;
        }
        tnTS person2 = value("Human('" + text + "', '" + text + "')");
        EXPECT_EQ(person2.getHuman(), nullptr) << text;
        EXPECT_EQ(person2.getFigure(), nullptr) << text;
    }

    // Gone objects are not found again, whatever their wrappers still say.
    tnTS gone = wrapper("Constraint", pointerText(reach, "tnConstraint"));
    tnTS goneHuman = value("Human('" + pointerText(human, "tnHuman") + "')");
    tnConstraint::destroy(reach);
    tnHuman::destroy(human);
    EXPECT_EQ(gone.getConstraint(), nullptr);
    EXPECT_EQ(goneHuman.getHuman(), nullptr);
}

// A text kept past its object names nothing, even when a later object takes the same address; a
// text without a serial cannot tell, so it names nothing either.
TEST_F(ScriptObjects, AStaleTextNamesNoLaterObjectAtTheSameAddress)
{
    // One piece of storage used twice, so that the later object surely takes the earlier address.
    alignas(tnFigureImp) unsigned char figureRoom[sizeof(tnFigureImp)];
    // Placement new fixes the address, which two plain allocations could not promise. It also
    // means that the destructor is called by hand, because delete would try to free an array on
    // the stack.
    auto* first = new (figureRoom) tnFigureImp("first");
    // The text has to be taken now, while the first figure lives. It carries a serial besides the
    // address, and the serial is what sets it apart from a text made for the second figure.
    const std::string staleFigure = pointerText(first, "tnFigure");
    first->~tnFigureImp();
    auto* second = new (figureRoom) tnFigureImp("second");
    EXPECT_EQ(wrapper("Figure", staleFigure).getFigure(), nullptr);
    EXPECT_EQ(wrapper("Figure", pointerText(second, "tnFigure")).getFigure(), second);
    char oldForm[64];
    // This form has the address alone. It is made for a figure that is alive at this moment and is
    // refused even so. With an address of 16 hex digits it takes 30 characters, well within the
    // buffer.
    std::snprintf(oldForm, sizeof oldForm, "_%p_tnFigure_p", static_cast<void*>(second));
    EXPECT_EQ(wrapper("Figure", oldForm).getFigure(), nullptr);
    // The storage is a plain array, so leaving the scope would end no figure. The destructor has
    // to be called before the array goes.
    second->~tnFigureImp();

    // The same check for humans, whose live objects are looked up through getHuman.
    alignas(TestHuman) unsigned char humanRoom[sizeof(TestHuman)];
    auto* one = new (humanRoom) TestHuman;
    const std::string staleHuman = pointerText(one, "tnHuman");
    one->~TestHuman();
    auto* other = new (humanRoom) TestHuman;
    EXPECT_EQ(value("Human('" + staleHuman + "')").getHuman(), nullptr);
    EXPECT_EQ(value("Human('" + pointerText(other, "tnHuman") + "')").getHuman(),
              static_cast<tnHuman*>(other));
    other->~TestHuman();
}

TEST_F(ScriptObjects, MatricesAndVectorsTravelAsCopies)
{
    // Rotation and translation are both set, so a copy that lost either would show. The
    // translation lies in row 3: m[3][0] is 4.
    gMatrix m = transform(0.1f, 0.2f, 0.3f, 4, 5, 6);
    tnTS handle(m);
    ASSERT_EQ(handle.getType(), tnTS::TS_MATRIX4);
    // Each call makes a new matrix that the caller owns, which is why the two pointers differ
    // while the contents agree.
    std::unique_ptr<gMatrix> first(handle.getMatrix()), second(handle.getMatrix());
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(0, memcmp(first->m, m.m, sizeof m.m));
    first->m[3][0] = 99;  // a copy: the wrapper's matrix stays
    std::unique_ptr<gMatrix> third(handle.getMatrix());
    EXPECT_EQ(third->m[3][0], 4);
    // For a matrix handle the goal is the matrix itself, compared byte for byte.
    std::unique_ptr<gMatrix> goal(handle.parseGoal());
    EXPECT_EQ(0, memcmp(goal->m, m.m, sizeof m.m));

    tnTS vector(gVector(1, 2, 3));
    ASSERT_EQ(vector.getType(), tnTS::TS_VECTOR3);
    std::unique_ptr<gVector> v(vector.getVector());
    EXPECT_EQ(v->v[2], 3);
    // A vector becomes a goal that moves without turning: (1, 2, 3) lands in row 3, so m[3][1] is
    // 2, and the diagonal entry m[0][0] stays 1.
    std::unique_ptr<gMatrix> moved(vector.parseGoal());
    EXPECT_EQ(moved->m[3][1], 2);
    EXPECT_EQ(moved->m[0][0], 1);

    // The copy lives as long as its pointer: a text kept past it names nothing.
    ASSERT_EQ(handle.linkVar("linked"), 1);
    // The variable kept is a second reference to the wrapper, while text is only the pointer's
    // name as a string and keeps nothing alive.
    ASSERT_EQ(tnTS::evalSimple("kept = linked\ntext = kept._m.this"), 1);
    // Assigning an empty handle drops the reference and takes the linked name out of the main
    // module. The matrix lives on through kept alone.
    handle = tnTS();
    EXPECT_STREQ(tnPy::evalToString("'linked' in globals()"), "False");
    EXPECT_NE(std::unique_ptr<gMatrix>(tnPy::evalToMatrix("Matrix4(ts.kit.gMatrixPtr(text))")),
              nullptr);  // still held by the variable
    // With the last reference gone the matrix goes too, and the same text that worked a moment ago
    // finds nothing.
    ASSERT_EQ(tnTS::evalSimple("del kept"), 1);
    EXPECT_EQ(std::unique_ptr<gMatrix>(tnPy::evalToMatrix("Matrix4(ts.kit.gMatrixPtr(text))")),
              nullptr);
    EXPECT_EQ(std::unique_ptr<gMatrix>(tnPy::evalToMatrix("Vector3()")), nullptr);
}

TEST_F(ScriptObjects, PeersAndGoalsOfSceneObjects)
{
    ASSERT_EQ(tnTS::evalSimple("import ts"), 1);
    tnTS made = value("Site('" + pointerText(tip, "tnSite") + "')");
    // This makes the wrapper the site's peer. A handle made later from the site pointer then holds
    // that same script object, not a fresh wrapper.
    tip->setScriptObject(made.getPyObject());
    tnTS peer(static_cast<tnSite*>(tip));
    EXPECT_EQ(peer.getPyObject(), made.getPyObject());
    EXPECT_EQ(peer.getSite(), tip);
    // Having no peer and having no object differ: a live figure without a peer gives a handle on
    // None, a null pointer gives an empty handle.
    EXPECT_EQ(tnTS(static_cast<tnFigure*>(figure)).getType(), tnTS::TS_NONE);  // no peer yet
    EXPECT_EQ(tnTS(static_cast<tnFigure*>(nullptr)).isEmpty(), 1);
    // A site's goal is its place in the world, so it has to equal the site's global matrix
    // exactly.
    std::unique_ptr<gMatrix> goal(peer.parseGoal());
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(0, memcmp(goal->m, globalOf(tip).m, sizeof goal->m));
    ASSERT_EQ(peer.linkVar("tipsite"), 1);
    // These evaluations answer an object of the class asked for. The variable holds a site, so
    // asking for a figure gives null, as does a Segment made without a pointer.
    EXPECT_EQ(tnPy::evalToSite("tipsite"), tip);
    EXPECT_EQ(tnPy::evalToFigure("tipsite"), nullptr);
    EXPECT_EQ(tnPy::evalToJoint("Segment()"), nullptr);
    EXPECT_EQ(tnPy::evalToSegment(("Segment('" + pointerText(segment, "tnSegment") + "')").c_str()),
              segment);

    tnFigure::destroy(figure);  // the peer hears of it and names nothing from then on
    // TearDown destroys whatever the member holds, so the destroyed figure must be replaced.
    figure = new tnFigureImp("again");
    // The wrapper itself outlives the site, since the variable and the handles still refer to it.
    // What changes is its pointer text, which now reads NULL.
    EXPECT_STREQ(tnPy::evalToString("tipsite._site.this"), "NULL");
    EXPECT_EQ(tnPy::evalToSite("tipsite"), nullptr);
}

TEST_F(ScriptObjects, CallsKeepTheirErrorsInTheFlags)
{
    // record answers how many calls it has seen, so the answers 1, 2 and 3 below also show that
    // each call ran once.
    ASSERT_EQ(tnTS::evalSimple("calls = []\n"
                               "def record(*a, **k):\n"
                               "    calls.append((a, k))\n"
                               "    return len(calls)\n"
                               "class Box:\n"
                               "    def put(self, x): return x * 2\n"
                               "box = Box()"),
              1);
    tnTS function = value("record");
    // A tuple is spread over the parameters, while another value is passed whole as the one
    // argument. So (1, 'a') arrives as two arguments and [3] as one list.
    tnTS args = value("(1, 'a')"), one = value("[3]"), keywords = value("{'k': 2}");
    EXPECT_STREQ(function.call(nullptr, &args, &keywords).asString(), "1");
    EXPECT_STREQ(function.call(nullptr, &one, nullptr).asString(), "2");
    EXPECT_STREQ(tnTS::callFunc("record", nullptr, nullptr).asString(), "3");
    EXPECT_STREQ(tnPy::evalToString("calls"),
                 "[((1, 'a'), {'k': 2}), (([3],), {}), ((), {})]");
    tnTS list = value("[1]");
    // The call is refused before the function starts, so the count of calls stays at 3.
    EXPECT_EQ(function.call(nullptr, &args, &list).isEmpty(), 1);  // keywords must be a dict
    EXPECT_STREQ(tnPy::evalToString("len(calls)"), "3");
    EXPECT_EQ(tnTS::callFunc("len", &list, nullptr).isEmpty(), 1);  // built-ins are no functions
    EXPECT_EQ(tnTS::callFunc("Box", nullptr, nullptr).isEmpty(), 1);

    tnTS box = value("box"), seven = value("7");
    // With a name, call() runs that method of the object; with null it calls the object itself.
    // The refusals above had left an error, and after this success the flags are clear again.
    EXPECT_STREQ(box.call("put", &seven, nullptr).asString(), "14");
    EXPECT_EQ(tnTS::errorOccurred(), 0);
    EXPECT_EQ(box.call("missing", nullptr, nullptr).isEmpty(), 1);
    EXPECT_EQ(tnTS::errorOccurred(), 1);
    PyObject *type, *error, *traceback;
    tnTS::getErrorFlags(type, error, traceback);
    EXPECT_STREQ(tnPy::asString(type), "<class 'AttributeError'>");
    // Box defines no __call__, so its instances have methods to call but cannot be called
    // themselves.
    EXPECT_EQ(box.call(nullptr, nullptr, nullptr).isEmpty(), 1);  // not callable
    EXPECT_EQ(tnTS::callFunc("nothing_here", nullptr, nullptr).isEmpty(), 1);
    EXPECT_EQ(tnTS::errorOccurred(), 1);

    tnTS made = tnTS::eval("%d + %d", 2, 3);
    EXPECT_STREQ(made.asString(), "5");
    tnTS target;
    // evalToThis keeps the result in the handle and also returns it, so the return value and the
    // handle give the same text.
    EXPECT_STREQ(target.evalToThis("'%s' * 2", "ab").asString(), "abab");
    EXPECT_STREQ(target.asString(), "abab");
    EXPECT_EQ(tnTS::evalSimple("raise ValueError()"), 0);
    EXPECT_TRUE(capture.errors().empty());
}

// Calls refused before they reach the script still leave their reason in the flags.
TEST_F(ScriptObjects, RefusedCallsLeaveATypeErrorInTheFlags)
{
    // Both the constructor of Box and record leave a mark in calls. The list is still empty at the
    // end if no refused call got as far as the script.
    ASSERT_EQ(tnTS::evalSimple("calls = []\n"
                               "class Box:\n"
                               "    def __init__(self): calls.append('made')\n"
                               "def record(*a, **k): calls.append('called')\n"
                               "builtin = len"),
              1);
    tnTS five = value("5"), record = value("record"), list = value("[1]");
    const struct {
        const char* what;
        // The calls are stored here and run in the loop, after the flags have been cleared. The
        // lambdas hold the handles by reference, so those must outlive the table.
        std::function<tnTS()> call;
        const char* message;
    } cases[] = {
        {"a number", [&] { return five.call(nullptr, nullptr, nullptr); },
         "'int' object is not callable"},
        {"keywords in a list", [&] { return record.call(nullptr, nullptr, &list); },
         "keyword arguments must be a dict, not 'list'"},
        {"a class by name", [] { return tnTS::callFunc("Box", nullptr, nullptr); },
         "'type' object is not a plain function"},
        {"a built-in by name", [] { return tnTS::callFunc("builtin", nullptr, nullptr); },
         "'builtin_function_or_method' object is not a plain function"},
    };
    for (const auto& c : cases) {
        // Without this, an error left by the case before would pass for the one under test.
        ASSERT_EQ(tnTS::evalSimple("ok = 1"), 1);  // the flags start clear
        EXPECT_EQ(c.call().isEmpty(), 1) << c.what;
        EXPECT_EQ(tnTS::errorOccurred(), 1) << c.what;
        PyObject *type, *error, *traceback;
        tnTS::getErrorFlags(type, error, traceback);
        EXPECT_STREQ(tnPy::asString(type), "<class 'TypeError'>") << c.what;
        EXPECT_STREQ(tnPy::asString(error), c.message) << c.what;
    }
    EXPECT_STREQ(tnPy::evalToString("calls"), "[]");
    EXPECT_TRUE(capture.errors().empty());
}

TEST_F(ScriptObjects, LinkedVariables)
{
    tnTS handle = value("[1, 2]");
    // A link needs a name and an object, so a null name and an empty handle are refused. Unlinking
    // a handle that has no name answers 0.
    EXPECT_EQ(handle.linkVar(nullptr), 0);
    EXPECT_EQ(tnTS().linkVar("x"), 0);
    EXPECT_EQ(handle.unlinkVar(), 0);
    ASSERT_EQ(handle.linkVar("first"), 1);
    ASSERT_EQ(handle.linkVar("second"), 1);  // the first name goes
    EXPECT_STREQ(tnPy::evalToString("'first' in globals(), second"), "(False, [1, 2])");
    {
        // The inner scope matters: when the copy goes away, the variable made by the original
        // handle has to survive.
        tnTS copy(handle);  // shares the object, not the name
        EXPECT_EQ(copy.unlinkVar(), 0);
    }
    EXPECT_STREQ(tnPy::evalToString("second"), "[1, 2]");
    ASSERT_EQ(tnTS::evalSimple("second = 'rebound'"), 1);
    // The answer is 1 because the handle did have a link to give up. The variable is left alone,
    // since it no longer holds the handle's object.
    EXPECT_EQ(handle.unlinkVar(), 1);
    EXPECT_STREQ(tnPy::evalToString("second"), "rebound");  // a script's own binding stays
    {
        // The handle's destructor takes the name away, so a variable linked in a scope does not
        // outlast it.
        tnTS scoped = value("{}");
        scoped.linkVar("scoped");
    }
    EXPECT_STREQ(tnPy::evalToString("'scoped' in globals()"), "False");
}

// A restart ends every script object: peers and handles let go of them without touching the old
// interpreter, and classification starts afresh.
TEST_F(ScriptObjects, RestartLeavesNothingStale)
{
    // Three things are set up to cross the restart: a handle, a peer known to the library object,
    // and a handle with a linked variable.
    tnTS peer = value("Site('" + pointerText(tip, "tnSite") + "')");
    tip->setScriptObject(peer.getPyObject());
    // The braces matter: with round brackets this line would declare a function instead of making
    // a handle.
    tnTS matrix{gMatrix()};
    ASSERT_EQ(matrix.linkVar("m"), 1);
    ASSERT_EQ(tnPyImp::restart(), 1);
    // The C++ handles outlive the interpreter but hold nothing afterwards. The site is still
    // alive, yet it has lost its peer and gives None again.
    EXPECT_EQ(peer.getPyObject(), nullptr);
    EXPECT_EQ(peer.getSite(), nullptr);
    EXPECT_EQ(tnTS(static_cast<tnSite*>(tip)).getType(), tnTS::TS_NONE);
    // Both handles are assigned over while they still stem from the old interpreter. Letting go of
    // the old object, and of the linked name m, must not reach into it.
    peer = tnTS();
    // The wrapper classes of the new interpreter are new objects, so a class remembered from
    // before the restart would not match here.
    matrix = value("Matrix4()");
    EXPECT_EQ(matrix.getType(), tnTS::TS_MATRIX4);
    // The library's objects are not touched by the restart, so a text made for the same site finds
    // it through the new interpreter.
    tnTS again = value("Site('" + pointerText(tip, "tnSite") + "')");
    EXPECT_EQ(again.getSite(), tip);
    tnFigure::destroy(figure);  // no peer left to tell
    figure = new tnFigureImp("again");
}

}  // namespace
