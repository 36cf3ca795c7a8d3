// The built-in functions: their values and their messages.
#include <string>

#include "gMatrix.h"
#include "support/MathAssertions.h"
#include "support/TamselText.h"
#include "tnDOF.h"
#include "tnMatrix.h"
#include "tnParser.h"
#include "tnRotation.h"
#include "tnScene.h"

namespace {

using BuiltinTest = TamselTest;

// Evaluates v and hands back its matrix. A null value, or one that evaluates to another kind,
// leaves the default gMatrix, so a failed read shows up as a mismatch with the expected transform
// and not as a crash.
gMatrix matrixOf(tnValue* v)
{
    gMatrix m;
    tnValue e;
    if (v && evalval(&e, v) == tnValue::V_MATRIX)
        m = gMatrix(e.matrix);
    return m;
}

TEST_F(BuiltinTest, TransformsFromNumbers)
{
    // The script gives angles in degrees while xyztomatrix takes radians, so the 90 in the text is
    // set against 1.5707963 here.
    gMatrix expected;
    xyztomatrix(expected.m, 1.5707963f, 0, 0);
    EXPECT_TRUE(matricesNear(expected, matrixOf(read("xyz(90, 0, 0);")), 1e-5f));
    transtomatrix(expected.m, 1, 2, 3);
    EXPECT_TRUE(matricesNear(expected, matrixOf(read("trans(1, 2, 3);")), 1e-6f));
    scaletomatrix(expected.m, 2, 3, 4);
    EXPECT_TRUE(matricesNear(expected, matrixOf(read("scale(2, 3, 4);")), 1e-6f));
    // The numbers have unit length, 0.5 + 0.5 = 1, and qtomatrix gets them in the order in which
    // the text lists them.
    const float q[4] = {0.70710678f, 0, 0, 0.70710678f};
    gMatrix rotation;
    qtomatrix(rotation.m, q);
    EXPECT_TRUE(matricesNear(rotation, matrixOf(read("quat(0.70710678, 0, 0, 0.70710678);")), 1e-5f));

    // The product keeps the written order: the left factor of the text is the left operand of
    // hmatmult. Swapping the two would turn the translation as well.
    gMatrix t, r, product;
    transtomatrix(t.m, 1, 2, 3);
    xyztomatrix(r.m, 0, 0, 1.5707963f);
    hmatmult(product.m, t.m, r.m);
    EXPECT_TRUE(matricesNear(product, matrixOf(read("trans(1,2,3) * xyz(0,0,90);")), 1e-5f));
    EXPECT_TRUE(errors().empty());
}

TEST_F(BuiltinTest, WrongArgumentsLeaveAnUndefinedValue)
{
    // The whole message list is compared, so order and number count. A wrong count names the
    // expected number, an empty list gets the general message, and a bad element is reported first
    // by the element conversion and then by the call.
    const struct {
        const char* text;
        std::vector<std::string> errors;
    } cases[] = {
        {"xyz(90, 0);", {"invalid function call to 'xyz': expecting 3 arguments\n"}},
        {"quat(1, 0, 0);", {"invalid function call to 'quat': expecting 4 arguments\n"}},
        {"trans();", {"invalid arguments to function call 'trans'\n"}},
        {"xyz(\"a\", 0, 0);",
         {"invalid vector element: expecting a number, got: \"a\"\n",
          "invalid arguments to function call 'xyz'\n"}},
    };
    for (const auto& c : cases) {
        // Messages pile up across reads, so they are dropped before each case; otherwise the
        // second case would also see the first one's errors.
        messages.clear();
        EXPECT_EQ(nullptr, read(c.text)) << c.text;
        EXPECT_EQ(c.errors, errors()) << c.text;
    }
}

// The DOF the text makes: its kind and axis, or kind 0 when none.
struct ReadDof {
    char kind;
    float axis[3];
};

// Copies the DOF's kind and axis out of the value. Null, another kind, a failed get and a null DOF
// pointer all give kind 0, which matches neither 'r' nor 't', so the caller's comparison fails
// cleanly.
ReadDof dofOf(tnValue* v)
{
    tnDOF* dof = nullptr;
    if (!v || v->kind != tnValue::V_DOF || !v->get(dof) || !dof)
        return ReadDof{0, {0, 0, 0}};
    return ReadDof{dof->kind, {dof->axis[0], dof->axis[1], dof->axis[2]}};
}

TEST_F(BuiltinTest, DegreesOfFreedomTakeALetterOrThreeNumbers)
{
    ASSERT_NE(nullptr, read("x = 5;"));  // a variable named x does not change the letter
    // The three spellings of an axis must agree: bare letter, quoted letter and three numbers. A
    // minus sign turns the axis round, and a longer word counts by its first letter, so xylophone
    // reads as x.
    const struct {
        const char* text;
        char kind;
        float axis[3];
    } cases[] = {
        {"R(z);", 'r', {0, 0, 1}},    {"R(\"z\");", 'r', {0, 0, 1}}, {"R(0,0,1);", 'r', {0, 0, 1}},
        {"R(-z);", 'r', {0, 0, -1}},  {"R(0,0,-1);", 'r', {0, 0, -1}}, {"T(x);", 't', {1, 0, 0}},
        {"T(-y);", 't', {0, -1, 0}},  {"R(xylophone);", 'r', {1, 0, 0}},
    };
    for (const auto& c : cases) {
        ReadDof d = dofOf(read(c.text));
        EXPECT_EQ(c.kind, d.kind) << c.text;
        // Exact comparison works because the components are 0 or plus or minus 1, and a negative
        // zero from turning an axis round still equals 0.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(c.axis[i], d.axis[i]) << c.text;
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(BuiltinTest, BadAxesAreReported)
{
    // A name that is no axis letter is reported twice, first without a newline and then with one,
    // and both texts must match. Letters are case sensitive, so X fails like w, while the product
    // 2 * x is reported once.
    const struct {
        const char* text;
        std::vector<std::string> errors;
    } cases[] = {
        {"R(w);", {"invalid dof expression", "invalid dof expression\n"}},
        {"R(X);", {"invalid dof expression", "invalid dof expression\n"}},
        {"R();", {"invalid dof expression\n"}},
        {"R(1, 2);",
         {"invalid function call to 'R': expecting 3 arguments\n", "invalid dof expression\n"}},
        {"T(2 * x);", {"invalid dof expression\n"}},
    };
    for (const auto& c : cases) {
        messages.clear();
        EXPECT_EQ(nullptr, read(c.text)) << c.text;
        EXPECT_EQ(c.errors, errors()) << c.text;
    }
    // An axis off the coordinate axes is refused by the DOF itself and becomes z.
    messages.clear();
    // The read itself yields null, yet parsevalue still holds the DOF that was made, so the
    // replacement axis is looked up there. A missing DOF would give 0 for axis[2], not 1.
    EXPECT_EQ(nullptr, read("R(1, 1, 0);"));
    ReadDof d = dofOf(&parsevalue);
    EXPECT_EQ(errors(), std::vector<std::string>{"invalid DOF axis: must be +/- x,y,z axis\n"});
    EXPECT_EQ(1.0f, d.axis[2]);
}

TEST_F(BuiltinTest, AbsEvaluatesLater)
{
    // The argument may be an expression: 2 - 9 gives -7, and its absolute value is 7. An empty
    // argument list yields null without a message.
    EXPECT_FLOAT_EQ(3.0f, number("abs(-3);"));
    EXPECT_FLOAT_EQ(7.0f, number("abs(2 - 9);"));
    EXPECT_EQ(nullptr, read("abs();"));
    EXPECT_TRUE(errors().empty());
}

TEST_F(BuiltinTest, UnknownFunctionsStayCalls)
{
    // A name that is no built-in is not an error: the value stays a call holding its name and two
    // arguments.
    tnValue* v = read("foo(1, 2);");
    ASSERT_NE(nullptr, v);
    ASSERT_EQ(tnValue::V_FUNCALL, v->kind);
    EXPECT_STREQ("foo", v->call.name);
    EXPECT_EQ(2, countvals(v->call.args));
    // A kept copy owns its name and arguments.
    tnValue* kept = dupval(v);
    // The second read replaces what the parser last produced. The copy must still say foo with two
    // arguments afterwards, and it is released separately with freeval.
    ASSERT_NE(nullptr, read("bar(3);"));
    EXPECT_STREQ("foo", kept->call.name);
    EXPECT_EQ(2, countvals(kept->call.args));
    freeval(kept);
    EXPECT_TRUE(errors().empty());
}

TEST_F(BuiltinTest, ReferencesByFigureAndName)
{
    ASSERT_NE(nullptr, read("figure f { segment torso { } site torso.top { } }"));
    // Drops whatever defining the figure reported, so that the checks below see the lookups'
    // messages alone.
    messages.clear();
    // The name is relative to the figure: torso.top in figure f finds f.torso.top. It may be a
    // quoted string or, as with segmentref below, a bare word.
    tnValue* v = read("siteref((figure)f, \"torso.top\");");
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(tnValue::V_SITE, v->kind);
    EXPECT_EQ(env->findSite("f.torso.top"), v->ref.object);
    v = read("segmentref((figure)f, torso);");
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(env->findSegment("f.torso"), v->ref.object);

    // These are warnings, not errors. The cases go from a missing argument list, through a first
    // argument that is no figure and a second that is no name, to well-formed calls whose target
    // does not exist; the last kind reports the full name looked for.
    const struct {
        const char* text;
        std::string warning;
    } cases[] = {
        {"siteref(3);", "bad arguments to: siteref (not a tnValue::V_VECTOR)\n"},
        {"siteref(3, \"a\");", "bad arguments to: siteref (should be a figure ref, is [3])\n"},
        {"jointref((figure)f, 4);",
         "bad arguments to: jointref (should be a string/var ref, is [4])\n"},
        {"siteref((figure)f, \"torso.bottom\");", "site not found: f.torso.bottom\n"},
        {"segmentref((figure)f, \"leg\");", "segment not found: f.leg\n"},
        {"jointref((figure)f, \"k\");", "joint not found: f.k\n"},
    };
    for (const auto& c : cases) {
        messages.clear();
        read(c.text);
        EXPECT_EQ(std::vector<std::string>{c.warning}, warnings()) << c.text;
    }
    // A failed lookup keeps the reference's kind, holding nothing.
    v = read("siteref((figure)f, \"torso.bottom\");");
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(tnValue::V_SITE, v->kind);
    EXPECT_EQ(nullptr, v->ref.object);
}

}  // namespace
