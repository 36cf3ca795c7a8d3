// What the writer prints reads back: each text is read by the parser, evaluated, and compared with
// the evaluated original.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "gMatrix.h"
#include "support/DofChain.h"
#include "support/KneeFigure.h"
#include "support/MathAssertions.h"
#include "support/MessageCapture.h"
#include "support/SceneBuilders.h"
#include "support/ValueTrees.h"
#include "tnConstraint.h"
#include "tnEval.h"
#include "tnMatrix.h"
#include "tnNames.h"
#include "tnRotation.h"
#include "tnScene.h"
#include "tnReaders.h"
#include "tnWriter.h"

namespace {

// Reads one expression as a statement and keeps a copy of its value (new family); the DOF records
// it makes belong to the reading.
struct TextReader {
    tnValue* read(const char* text) const
    {
        // The added semicolon makes the expression a whole statement. The temporary string lives
        // until the end of this full expression, so its characters stay valid for the whole read.
        tnValue* value = ReadTamselString((std::string(text) + ";").c_str());
        // A failed read comes back as null. Otherwise the caller owns the copy: expectRoundTrip
        // destroys it, the other tests hand it to a Values.
        return value ? value->copy() : nullptr;
    }
    std::string why() const { return "no value read"; }
};

std::string textOf(tnValue* value)
{
    // The first call, with no buffer, only measures. The length it returns leaves out the
    // terminator, hence the + 1: a text of 5 characters gets a string of 6, the second call fills
    // it with the terminator last, and pop_back leaves the 5.
    std::string text(static_cast<size_t>(snprintvalue(nullptr, 0, value)) + 1, '\0');
    snprintvalue(&text[0], text.size(), value);
    text.pop_back();
    return text;
}

// The tolerance is relative to the original a, but never below its plain value: at 1e-4, an
// original of 1000 may be off by 0.1 and one of 0.001 by 0.0001. A tolerance of 0 demands equal
// numbers.
bool closeTo(float a, float b, float tolerance)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // Infinities must match in sign. The formula below would fail on two equal ones, whose
    // difference is NaN, and with a tolerance above 0 would accept any finite b against an
    // infinite a.
    if (std::isinf(a) || std::isinf(b))
        return a == b;
    return std::fabs(a - b) <= tolerance * std::fmax(1.0f, std::fabs(a));
}

// A vector value refers to its first element; the others follow through next, which is how
// difference walks them.
tnValue* firstOf(const tnValue& vector) { return static_cast<tnValue*>(vector.ref.object); }

// The two values evaluate alike: same kind, and numbers, transforms, texts, elements, DOF chains or
// objects that agree. Why not, when they differ.
std::string difference(tnValue* original, tnValue* reread, float tolerance)
{
    // Both sides are evaluated before anything is compared, so 1 + 2 * 3 and its reread tree meet
    // as the number 7, whatever shape the trees have.
    tnValue a, b;
    evalval(&a, original);
    evalval(&b, reread);
    // Past this check one switch on a.kind serves both values. It also means that a text must come
    // back in the same one of the two string kinds.
    if (a.kind != b.kind)
        return "kinds " + std::to_string(a.kind) + " and " + std::to_string(b.kind);
    switch (a.kind) {
    case tnValue::V_NUMBER:
        return closeTo(a.number, b.number, tolerance)
                   ? ""
                   : std::to_string(a.number) + " read back as " + std::to_string(b.number);
    case tnValue::V_MATRIX:
        for (int i = 0; i < 16; ++i)
            if (!closeTo(a.matrix[i / 4][i % 4], b.matrix[i / 4][i % 4], tolerance))
                return "matrix element " + std::to_string(i);
        return "";
    case tnValue::V_STRING:
    case tnValue::V_LONGSTRING: {
        char* x = nullptr;
        char* y = nullptr;
        a.get(x);
        b.get(y);
        return std::string(x) == y ? "" : "texts differ";
    }
    case tnValue::V_VECTOR: {
        tnValue* x = firstOf(a);
        tnValue* y = firstOf(b);
        // The walk ends with the shorter list, and whichever pointer is left over then shows the
        // lengths to differ: (1,2) against (1,2,3) leaves y at the 3. Each level of nesting puts
        // another "element: " before the reason.
        for (; x && y; x = x->next, y = y->next) {
            std::string why = difference(x, y, tolerance);
            if (!why.empty())
                return "element: " + why;
        }
        return x || y ? "vectors of different lengths" : "";
    }
    case tnValue::V_DOF: {
        auto* x = static_cast<tnDOF*>(a.ref.object);
        auto* y = static_cast<tnDOF*>(b.ref.object);
        // Kinds and axes are compared exactly; the tolerance plays no part for DOF chains.
        for (; x && y; x = x->next, y = y->next)
            if (x->kind != y->kind || x->axis[0] != y->axis[0] || x->axis[1] != y->axis[1] ||
                x->axis[2] != y->axis[2])
                return "DOF records differ";
        return x || y ? "chains of different lengths" : "";
    }
    case tnValue::V_FUNCALL:
        if (std::string(a.call.name) != b.call.name)
            return "calls of different functions";
        // A call may have no arguments at all. Two such calls agree, one against a call with
        // arguments does not, and the recursion below never gets a null value.
        if (!a.call.args || !b.call.args)
            return a.call.args == b.call.args ? "" : "one call without arguments";
        return difference(a.call.args, b.call.args, tolerance);
    case tnValue::V_VARIABLE:
        return std::string(a.text) == b.text ? "" : "names differ";
    // These kinds carry nothing to compare, so having the same kind is enough.
    case tnValue::V_UNDEFINED:
    case tnValue::V_UNSUPPLIED:
        return "";
    default:
        // Scene objects are compared by identity: the text must lead back to the very same object,
        // and to the same index, not to an equal one.
        return a.ref.object == b.ref.object && a.ref.index == b.ref.index ? "" : "other object";
    }
}

// Figure "fig" (segments a and b, sites root, s and base) with a knee of two DOFs and a constraint.
class RoundTrip : public KneeFigureTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the lines below work on the knee inherited from it.
        KneeFigureTest::SetUp();
        gVector z(0, 0, 1), x(1, 0, 0);
        knee->appendDOF(tnJoint::rotational, z);
        knee->appendDOF(tnJoint::translational, x);
        // One value for each DOF, in the order appended above, so the angles can be set only once
        // both DOFs exist.
        const float v[2] = {0.5f, 2.0f};
        knee->setAngles(v, 0);
        reach = NewConstraint("reach");
    }

    // Writes the value, reads the text back and compares; stable: the reread value writes the
    // same text again (not so for negative numbers, which read back as unary minus).
    void expectRoundTrip(tnValue* value, bool stable = true, float tolerance = 1e-4f)
    {
        std::string text = textOf(value);
        SCOPED_TRACE(text);
        // A failed assertion below leaves only this helper, not the test that called it, so the
        // cases after an unreadable one still run.
        tnValue* reread = reader.read(text.c_str());
        ASSERT_NE(nullptr, reread) << reader.why();
        if (stable) {
            EXPECT_EQ(text, textOf(reread));
        }
        // Values are compared even where the text is not expected to be stable; for those cases
        // this is the whole test.
        EXPECT_EQ("", difference(value, reread, tolerance));
        tnValue::destroy(reread);
    }

    TextReader reader;
    tnConstraint* reach = nullptr;
};

tnValue* matrixValue(const gMatrix& m)
{
    tnValue* v = new tnValue();
    gMatrix copy = m;
    v->set(&copy);
    return v;
}

tnValue* unsupplied() { return ofKind(tnValue::V_UNSUPPLIED); }

}  // namespace

TEST_F(RoundTrip, ValuesOfEveryKind)
{
    MessageCapture messages;
    Values values;
    gMatrix turned = transform(PI / 6, PI / 4, PI / 3, 1, -2, 3.5f);
    gMatrix moved = translation(4, 5, 6);
    DofChain chain({{'r', 0, 0, 1}, {'t', 1, 0, 0}, {'r', 0, -1, 0}});
    tnValue* dofs = new tnValue(chain.first());
    tnValue* dofref = new tnValue();
    dofref->set(static_cast<tnJoint*>(knee), 1);
    // 200 + 21 + 90 = 311 characters, with quotes and backslashes in the middle, so that escaping
    // is tried inside a long text too.
    std::string longQuoted = std::string(200, 'a') + "\"quoted\" and C:\\path\\" + std::string(90, 'b');
    struct Case {
        tnValue* value;
        bool stable;
    } cases[] = {
        // numbers
        {num(3), true}, {num(2.5f), true}, {num(0.0001f), true}, {num(1234567), true},
        {num(-3), false}, {num(-2.75f), false},
        // strings, inline and long
        {str("plain"), true}, {str("say \"hi\""), true}, {str("C:\\dir\\file"), true},
        {str("two\nlines"), true}, {str("to"), true}, {str("connect"), true}, {str(std::string(255, 's').c_str()), true},
        {str(longQuoted.c_str()), true}, {str(std::string(5000, 'L').c_str()), true},
        // vectors, nested, with an unsupplied element
        {vec({num(1), str("a"), vec({num(2), num(3)})}), true},
        {vec({vec({num(1), num(2)})}), true},
        {vec({num(1), unsupplied(), num(3)}), true},
        // transforms and DOF chains
        // (a rotated transform reads back as a product of a rotation and a translation)
        {matrixValue(turned), false}, {matrixValue(moved), true}, {dofs, true},
        {matrixValue(product(scaling(2, 1, 0.5f), moved)), false},
        {matrixValue(product(scaling(2, 2, 2), turned)), false},
        // calls of functions the reader does not know, kept with their arguments unevaluated
        {call("f", nullptr), true}, {call("f", num(1)), true},
        {call("f", vec({num(1), var("x")})), true},
        {call("f", vec({vec({num(1), num(2)})})), true},
        {call("f", op('+', var("x"), num(1))), true},
        {call("f", vec({var("x"), call("g", vec({str("a"), num(2)}))})), true},
        // expressions with every operator, nested
        {op('*', op('+', num(1), num(2)), num(3)), true},
        {op('+', num(1), op('*', num(2), num(3))), true},
        {op('-', num(10), op('-', num(4), num(3))), true},
        {op('-', op('+', num(1), num(2)), op('+', num(3), num(4))), true},
        {op('/', num(1), op('/', num(2), num(8))), true},
        {op('^', num(2), op('^', num(3), num(2))), true},
        {op('^', op('^', num(2), num(3)), num(2)), true},
        {op('^', op('-', num(2)), num(3)), true},
        {op('-', op('^', num(2), num(2))), true},
        {op('a', op('-', num(1), op('*', num(4), num(2)))), true},
        {op('*', op('a', op('-', num(3))), op('-', op('+', num(1), num(1)))), true},
        {op('^', matrixValue(turned), num(3)), false},
        {op('*', matrixValue(moved), op('^', matrixValue(turned), num(-1))), false},
        {op('^', matrixValue(moved), num(2)), true},
        // scene objects
        {new tnValue(static_cast<tnFigure*>(fig)), true},
        {new tnValue(static_cast<tnSegment*>(b)), true},
        {new tnValue(static_cast<tnSite*>(aS)), true},
        {new tnValue(static_cast<tnJoint*>(knee)), true},
        {new tnValue(reach), true},
        {dofref, true},
        {vec({new tnValue(static_cast<tnSite*>(bBase)), op('*', num(2), num(3))}), true},
    };
    for (const Case& c : cases) {
        // The value is kept before the trip, so it has an owner even when the reading fails and
        // the helper returns early.
        values.keep(c.value);
        expectRoundTrip(c.value, c.stable);
    }
    // The streamed part is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(messages.errors().empty()) << messages.errors().front();
}

// Numbers with units read back to the same centimetres, degrees and grams, whatever unit the scene
// writes in.
TEST_F(RoundTrip, NumbersWithUnitsAndTransforms)
{
    MessageCapture messages;
    const float v[3] = {1.0f, 2.5f, -3.0f};
    const int given[3] = {1, 0, 1};
    struct Case {
        std::function<void()> settings;
        std::function<int(char*)> write;
        std::vector<float> expected;  // in centimetres, degrees and grams
    } cases[] = {
        {[] {}, [](char* t) { return sprintdistance(t, 12.5f); }, {12.5f}},
        {[] { env->distanceUnit = 3; }, [](char* t) { return sprintdistance(t, 254.0f); }, {254}},
        {[] { env->distanceUnit = 0; }, [](char* t) { return sprintdistance(t, 2.5f); }, {2.5f}},
        {[] {}, [](char* t) { return sprintangle(t, 0.5f); }, {28.647890f}},
        {[] { env->angleUnit = 7; }, [](char* t) { return sprintangle(t, 0.5f); }, {28.647890f}},
        {[] {}, [](char* t) { return sprintmass(t, 1500.0f); }, {1500}},
        {[] { env->massUnit = 10; }, [](char* t) { return sprintmass(t, 2500.0f); }, {2500}},
        {[] { env->massUnit = 11; }, [](char* t) { return sprintmass(t, 908.0f); }, {908}},
        {[] {}, [](char* t) { return sprintfloat(t, 60.0f, 14); }, {60}},
        {[] {}, [&](char* t) { return sprintvector(t, v, 3, 3); }, {1.0f, 2.5f, -3.0f}},
        {[] {}, [&](char* t) { return sprintvector(t, v, 3, 1); }, {1.0f, 2.5f, -3.0f}},
    };
    for (const Case& c : cases) {
        // Each case starts from default units, so one case's settings do not reach the next. The
        // cast assigns only the tnSceneUnits part of the environment and leaves the rest alone.
        static_cast<tnSceneUnits&>(*env) = tnSceneUnits();
        c.settings();
        char text[256];
        c.write(text);
        SCOPED_TRACE(text);
        Values values;
        tnValue* reread = reader.read(text);
        ASSERT_NE(nullptr, reread) << reader.why();
        values.keep(reread);
        float out[3] = {0, 0, 0};
        // The count is checked as well as the numbers: a lone number must give 1, a vector of
        // three 3. A wrong count ends the test before out is compared.
        ASSERT_EQ(static_cast<int>(c.expected.size()), valtovec(out, 3, reread));
        // Expected values are in the reader's units, not the writer's: sprintangle is given 0.5
        // radians, which must read back as 0.5 * 180 / PI = 28.6479 degrees.
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_TRUE(closeTo(c.expected[i], out[i], 1e-4f)) << out[i];
    }

    // An unsupplied element stays unsupplied.
    char partial[256];
    // The middle flag of given is 0, so the 2.5 of v is not written and a $ stands in its place.
    sprintpartialvector(partial, v, given, 3, 1);
    EXPECT_STREQ("(1cm,$,-3cm)", partial);
    Values values;
    tnValue* reread = values.keep(reader.read(partial));
    // Both arrays start at 9, a value no check below accepts, so an entry the reader failed to
    // fill would show.
    float out[3] = {9, 9, 9};
    int supplied[3] = {9, 9, 9};
    ASSERT_EQ(3, valtopartialvec(out, supplied, 3, reread));
    EXPECT_EQ((std::vector<int>{1, 0, 1}), std::vector<int>(supplied, supplied + 3));
    EXPECT_EQ(1.0f, out[0]);
    EXPECT_EQ(-3.0f, out[2]);

    // Transforms in both rotation notations, and with a scale.
    gMatrix turned = transform(PI / 6, PI / 4, PI / 3, 1, -2, 3.5f);
    gMatrix scaled;
    scaletomatrix(scaled.m, 2, 1, 0.5f);
    // The product replaces the scaling it started from. The three factors differ, so a scale
    // applied to the wrong axis would change the matrix.
    hmatmult(scaled.m, scaled.m, turned.m);
    struct Transform {
        int notation;
        bool withScale;
        gMatrix m;
    } transforms[] = {{12, false, turned}, {13, false, turned}, {12, true, scaled}, {13, true, scaled}};
    for (const Transform& t : transforms) {
        // The notation is set before the text is written, and each notation is tried with both
        // writers.
        env->rotationNotation = t.notation;
        char text[512];
        if (t.withScale)
            sprintscaledtransform(text, t.m.m);
        else
            sprinttransform(text, t.m.m);
        SCOPED_TRACE(text);
        tnValue* back = values.keep(reader.read(text));
        ASSERT_NE(nullptr, back) << reader.why();
        EXPECT_EQ("", difference(values.keep(matrixValue(t.m)), back, 1e-3f));
    }
    EXPECT_TRUE(messages.errors().empty()) << messages.errors().front();
}

namespace {

// A random expression over numbers that print exactly, with every operator.
tnValue* randomTree(std::mt19937& random, int depth)
{
    // Each leaf is a short decimal that a float holds exactly. None is negative, since a negative
    // number reads back as a unary minus and would change the tree.
    static const float leaves[] = {0, 0.5f, 1, 1.25f, 2, 3, 4.5f, 7, 10, 100};
    // At depth 0 only case 0 can be picked, which ends the recursion; above that, two picks in ten
    // give a leaf early.
    std::uniform_int_distribution<int> pick(0, depth > 0 ? 9 : 0);
    switch (pick(random)) {
    case 0:
    case 1: {
        std::uniform_int_distribution<int> leaf(0, 9);
        return num(leaves[leaf(random)]);
    }
    // C++ does not fix which argument is evaluated first, so the same seed may give different
    // trees under another compiler.
    case 2: return op('+', randomTree(random, depth - 1), randomTree(random, depth - 1));
    case 3: return op('-', randomTree(random, depth - 1), randomTree(random, depth - 1));
    case 4: return op('*', randomTree(random, depth - 1), randomTree(random, depth - 1));
    case 5: return op('/', randomTree(random, depth - 1), randomTree(random, depth - 1));
    case 6: return op('^', randomTree(random, depth - 1), randomTree(random, depth - 1));
    case 7: return op('-', randomTree(random, depth - 1));
    case 8: return op('a', randomTree(random, depth - 1));
    default: return vec({randomTree(random, depth - 1), randomTree(random, depth - 1)});
    }
}

}  // namespace

// Random trees: the reread tree writes the same text and evaluates to the very same result.
TEST(RoundTripRandom, WrittenExpressionsEvaluateAsTheirTrees)
{
    // This is a plain TEST without a fixture, so it does the start-up itself.
    startUp();
    MessageCapture messages;  // divisions by 0 warn
    TextReader reader;
    std::mt19937 random(20240611);
    for (int n = 0; n < 2000; ++n) {
        Values values;
        // Depth 6 allows up to six operators above a leaf, and so at most 64 leaves.
        tnValue* tree = values.keep(randomTree(random, 6));
        std::string text = textOf(tree);
        SCOPED_TRACE(text);
        tnValue* reread = values.keep(reader.read(text.c_str()));
        ASSERT_NE(nullptr, reread) << reader.why();
        ASSERT_EQ(text, textOf(reread));
        // With tolerance 0 the numbers must be equal; NaN still matches NaN, and an infinity one
        // of its own sign, through the first checks of closeTo.
        ASSERT_EQ("", difference(tree, reread, 0.0f));
    }
}
