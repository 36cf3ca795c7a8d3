/*
 * Checks how value trees are evaluated and turned into plain C++ data. The tests build trees by
 * hand, pass them to evalval or to a conversion such as valtovec or GetValue, and compare both the
 * result and the messages caught by a MessageCapture. Variables and keywords go into tables
 * outside the tests, so the names meant to be undeclared are ones that no test here sets. The
 * later tests work on linked DOF records and on a joint's displacements, where evaluation changes
 * or reads objects that the tree merely points to.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "gMatrix.h"
#include "gVector.h"
#include "support/MathAssertions.h"
#include "support/KneeFigure.h"
#include "support/MessageCapture.h"
#include "support/StartUp.h"
#include "tnConstraint.h"
#include "tnDOF.h"
#include "tnEval.h"
#include "tnFigureImp.h"
#include "tnGroupJoints.h"
#include "tnJointImp.h"
#include "tnKeywords.h"
#include "tnMatrix.h"
#include "tnNames.h"
#include "tnRotation.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnSymbolTable.h"
#include "support/ValueTrees.h"
#include "tnValue.h"

namespace {

// Wraps a 4 by 4 array in a new matrix value for use in a tree. The local gMatrix ends with the
// call, so this relies on set taking over the numbers and not the pointer.
tnValue* mat(const float m[4][4])
{
    tnValue* v = new tnValue();
    gMatrix g(m);
    v->set(&g);
    return v;
}

// A rotation about an oblique axis with a translation: a rigid transform with no symmetry.
gMatrix sampleTransform()
{
    gMatrix m;
    float axis[3] = {1.0f, 2.0f, 2.0f};
    // The axis (1, 2, 2) has length 3 and becomes (1/3, 2/3, 2/3); a rotation matrix needs a unit
    // axis.
    unitize(axis);
    axisangletomatrix(m.m, axis, 0.7f);
    // The translation sits in the last row, not the last column.
    m.m[3][0] = 1.5f;
    m.m[3][1] = -2.0f;
    m.m[3][2] = 0.25f;
    return m;
}

}  // namespace

// Variables

TEST(EvalNames, UndeclaredNameIsZeroWithOneWarning)
{
    // An unknown name still evaluates to a number, so an expression around it goes on with 0. The
    // warning is the sole sign of it.
    MessageCapture messages;
    Values values;
    tnValue result;
    EXPECT_EQ(tnValue::V_NUMBER, evalval(&result, values.keep(var("nowhere"))));
    EXPECT_EQ(0.0f, result.number);
    EXPECT_EQ(std::vector<std::string>{"undeclared identifier 'nowhere'\n"}, messages.warnings());
    EXPECT_TRUE(messages.errors().empty());
}

TEST(EvalNames, DeclaredNameGivesItsStoredValue)
{
    MessageCapture messages;
    Values values;
    // Values are put straight into the symbol table, which gives the names a value without running
    // a script. The stored kind comes through: a number stays a number and a string stays a
    // string.
    getsymbol("reach")->value.set(42.5f);
    getsymbol("label")->value.set("left");
    tnValue result;
    EXPECT_EQ(tnValue::V_NUMBER, evalval(&result, values.keep(var("reach"))));
    EXPECT_EQ(42.5f, result.number);
    EXPECT_EQ(tnValue::V_STRING, evalval(&result, values.keep(var("label"))));
    EXPECT_STREQ("left", result.text);
    EXPECT_TRUE(messages.all().empty());
}

TEST(EvalNames, NameOfAKeywordThatIsBlockAndFunctionIsRefused)
{
    // The name is refused when it is registered both as a block and as a function, so both
    // registrations are made.
    DefineTamselBlock("twofold", nullptr);
    DefineTamselFunc("twofold", nullptr);
    MessageCapture messages;
    Values values;
    tnValue result(3.0f);
    EXPECT_EQ(tnValue::V_UNDEFINED, evalval(&result, values.keep(var("twofold"))));
    EXPECT_EQ(3.0f, result.number);  // only the kind changes
    EXPECT_EQ(std::vector<std::string>{"invalid variable name: 'twofold'\n"}, messages.errors());
}

TEST(EvalNames, QuietEvaluationGivesTheSameResultsWithoutTheNameMessages)
{
    // Registered here as well, so that this test also works when run alone.
    DefineTamselBlock("twofold", nullptr);
    DefineTamselFunc("twofold", nullptr);
    MessageCapture messages;
    Values values;
    tnValue result;
    // Quiet evaluation keeps the outcome of both cases, 0 for the unknown name and undefined for
    // the keyword, and drops the messages.
    EXPECT_EQ(tnValue::V_NUMBER, evalvalquiet(&result, values.keep(var("nowhere"))));
    EXPECT_EQ(0.0f, result.number);
    EXPECT_EQ(tnValue::V_UNDEFINED, evalvalquiet(&result, values.keep(var("twofold"))));
    EXPECT_TRUE(messages.all().empty());
}

TEST(EvalNames, OtherKindsAreCopiedWithTheirNextLink)
{
    Values values;
    tnValue* s = values.keep(str("plain"));
    // The link is set after the value is kept, and evaluation must carry it into the result along
    // with the text.
    s->next = num(1.0f);
    tnValue result;
    EXPECT_EQ(tnValue::V_STRING, evalval(&result, s));
    EXPECT_STREQ("plain", result.text);
    EXPECT_EQ(s->next, result.next);
    tnValue* vector = values.keep(vec({num(1.0f)}));
    evalval(&result, vector);
    // Both values point at the same first element, so a change to an element through one is seen
    // through the other, and the result is no independent copy.
    EXPECT_EQ(vector->ref.object, result.ref.object);  // shares the elements
}

TEST(EvalNames, NullValueIsUndefined)
{
    // Starts out as a number, so the undefined kind must really come from evaluating null.
    tnValue result(1.0f);
    EXPECT_EQ(tnValue::V_UNDEFINED, evalval(&result, nullptr));
}

// Operators

TEST(EvalOperators, NumbersCombine)
{
    // Nested operators are evaluated from the inside out: 2+(3*4) becomes 2+12 = 14. A minus with
    // one operand negates, and 'a' is the operator code for the absolute value.
    struct Case {
        const char* what;
        tnValue* tree;
        float expected;
    } cases[] = {
        {"2+(3*4)", op('+', num(2), op('*', num(3), num(4))), 14.0f},
        {"-2", op('-', num(2)), -2.0f},
        {"5-7", op('-', num(5), num(7)), -2.0f},
        {"abs(-3)", op('a', op('-', num(3))), 3.0f},
        {"abs(4)", op('a', num(4)), 4.0f},
        {"9/4", op('/', num(9), num(4)), 2.25f},
        {"2^3", op('^', num(2), num(3)), 8.0f},
        {"4^0.5", op('^', num(4), num(0.5f)), 2.0f},
        {"(1+1)^(1+2)", op('^', op('+', num(1), num(1)), op('+', num(1), num(2))), 8.0f},
    };
    MessageCapture messages;
    Values values;
    for (const Case& c : cases) {
        tnValue result;
        EXPECT_EQ(tnValue::V_NUMBER, evalval(&result, values.keep(c.tree))) << c.what;
        EXPECT_FLOAT_EQ(c.expected, result.number) << c.what;
    }
    EXPECT_TRUE(messages.all().empty());
}

TEST(EvalOperators, OperandsMayBeVariables)
{
    MessageCapture messages;
    Values values;
    getsymbol("width")->value.set(6.0f);
    tnValue result;
    // The missing variable counts as 0, so the product is 6 * 0 = 0 with a warning and not an
    // undefined result.
    evalval(&result, values.keep(op('*', var("width"), var("missing"))));
    EXPECT_EQ(0.0f, result.number);
    EXPECT_EQ(std::vector<std::string>{"undeclared identifier 'missing'\n"}, messages.warnings());
    evalval(&result, values.keep(op('+', var("width"), num(1))));
    EXPECT_EQ(7.0f, result.number);
}

TEST(EvalOperators, DivisionByZeroGivesZeroWithAWarning)
{
    MessageCapture messages;
    Values values;
    tnValue result;
    // The result stays a number, so the surrounding expression can go on. This is a warning, whose
    // text has no newline at its end, and not an error.
    EXPECT_EQ(tnValue::V_NUMBER, evalval(&result, values.keep(op('/', num(7), num(0)))));
    EXPECT_EQ(0.0f, result.number);
    EXPECT_EQ(std::vector<std::string>{"division by 0"}, messages.warnings());
    EXPECT_TRUE(messages.errors().empty());
}

TEST(EvalOperators, WrongOperandsAreReportedAndUndefined)
{
    gMatrix m;
    // Mixed kinds fail on either side: a matrix does not combine with a number under plus, two
    // matrices cannot be subtracted, and a matrix is allowed as the base of a power but not as its
    // exponent. A null operand is reported too.
    struct Case {
        tnValue* tree;
        const char* message;
    } cases[] = {
        {op('+', str("x"), num(1)), "invalid operands to +\n"},
        {op('+', num(1), mat(m.m)), "invalid operands to +\n"},
        {op('-', mat(m.m), mat(m.m)), "invalid operands to -\n"},
        {op('-', str("x")), "invalid operands to -\n"},
        {op('*', num(2), str("x")), "invalid operands to *\n"},
        {op('/', mat(m.m), num(2)), "invalid operands to /\n"},
        {op('^', num(2), mat(m.m)), "invalid operands to ^\n"},
        {op('^', mat(m.m), mat(m.m)), "invalid operands to ^\n"},
        {op('a', str("x")), "invalid operand of absolute value\n"},
        {op('a', nullptr), "invalid operand of absolute value\n"},
    };
    Values values;
    for (const Case& c : cases) {
        // A new capture for each case, so the comparison sees that case's message alone.
        MessageCapture messages;
        tnValue result;
        EXPECT_EQ(tnValue::V_UNDEFINED, evalval(&result, values.keep(c.tree))) << c.message;
        EXPECT_EQ(std::vector<std::string>{c.message}, messages.errors());
    }
}

TEST(EvalOperators, UnknownOperatorLeavesTheResultAsItWas)
{
    Values values;
    // evalop is called directly and does not touch the result for an operator it does not know.
    // The caller therefore has to give the result a meaningful value beforehand.
    tnValue result(5.0f);
    evalop(&result, values.keep(op('%', num(1), num(2))));
    EXPECT_EQ(tnValue::V_NUMBER, result.kind);
    EXPECT_EQ(5.0f, result.number);
}

TEST(EvalOperators, OperatorResultDropsItsNextOnlyWhenNotQuiet)
{
    Values values;
    tnValue* tail = values.keep(num(9));
    tnValue result;
    // The result is given a link of its own first. Quiet evaluation stores the sum and leaves that
    // link alone, whereas evalval clears it, so a result that sits in a list can lose its tail
    // under the second call.
    result.next = tail;
    evalvalquiet(&result, values.keep(op('+', num(1), num(2))));
    EXPECT_EQ(tail, result.next);
    evalval(&result, values.keep(op('+', num(1), num(2))));
    EXPECT_EQ(nullptr, result.next);
    EXPECT_EQ(3.0f, result.number);
}

TEST(EvalOperators, MatricesMultiplyUnderPlusAndTimes)
{
    gMatrix t, r, expected;
    transtomatrix(t.m, 1, 2, 3);
    xyztomatrix(r.m, 0, 0, PI / 2);
    hmatmult(expected.m, t.m, r.m);
    Values values;
    // Plus on two matrices means the same product as times, with the left operand first. A
    // tolerance of 0 demands the very numbers hmatmult gives.
    for (char oper : {'*', '+'}) {
        tnValue result;
        EXPECT_EQ(tnValue::V_MATRIX, evalval(&result, values.keep(op(oper, mat(t.m), mat(r.m)))));
        EXPECT_TRUE(matricesNear(expected.m, result.matrix, 0.0f)) << oper;
    }
}

TEST(EvalOperators, MatrixPowers)
{
    gMatrix m = sampleTransform();
    // The expected powers are built independently of evalval: two products for the cube, the rigid
    // inverse for -1, and a default gMatrix as the identity for 0.
    gMatrix square, cube, inverse;
    hmatmult(square.m, m.m, m.m);
    hmatmult(cube.m, square.m, m.m);
    inverthomomatrix(inverse.m, m.m);
    gMatrix identity;
    // The fraction is dropped, not rounded: 2.9 gives the square and not the cube, and -0.5
    // becomes 0 and so the identity, not an inverse.
    struct Case {
        float exponent;
        const gMatrix* expected;
    } cases[] = {
        {3.0f, &cube}, {1.0f, &m}, {0.0f, &identity}, {-1.0f, &inverse},
        {2.9f, &square},       // truncated toward zero
        {-0.5f, &identity},    // truncates to 0
    };
    MessageCapture messages;
    Values values;
    for (const Case& c : cases) {
        tnValue result;
        EXPECT_EQ(tnValue::V_MATRIX, evalval(&result, values.keep(op('^', mat(m.m), num(c.exponent)))));
        EXPECT_TRUE(matricesNear(c.expected->m, result.matrix, 1e-5f)) << c.exponent;
    }
    EXPECT_TRUE(messages.all().empty());
}

TEST(EvalOperators, LargeMatrixPowerIsTheRepeatedProduct)
{
    gMatrix m;
    // One hundred turns of 0.01 radians about z add up to 1 radian. The tolerance leaves room for
    // rounding that differs with the order of the multiplications.
    axisangletomatrix(m.m, gVector(0, 0, 1).v, 0.01f);
    gMatrix expected;
    // A default gMatrix is the identity, so the loop can multiply into it from the start; hmatmult
    // gets its destination as an operand here.
    for (int i = 0; i < 100; ++i)
        hmatmult(expected.m, expected.m, m.m);
    Values values;
    tnValue result;
    evalval(&result, values.keep(op('^', mat(m.m), num(100))));
    EXPECT_TRUE(matricesNear(expected.m, result.matrix, 1e-5f));
    // A huge exponent finishes at once with finite elements.
    evalval(&result, values.keep(op('^', mat(m.m), num(3.0e38f))));
    // 3.0e38 is close to the largest float and far outside the range of int, so a plain conversion
    // would be undefined and one product per step would not end in useful time.
    EXPECT_EQ(tnValue::V_MATRIX, result.kind);
    // Walks the 16 elements by row and column: i = 7 is row 1, column 3.
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(result.matrix[i / 4][i % 4])) << i;
}

TEST(EvalOperators, MatrixExponentBelowMinusOneIsRefused)
{
    gMatrix m = sampleTransform();
    Values values;
    // -1, the inverse, is the lowest exponent that works. NaN is in the list because it compares
    // false with everything, so a test for "less than -1" alone would let it through.
    for (float e : {-2.0f, -7.5f, -INFINITY, NAN}) {
        MessageCapture messages;
        tnValue result;
        EXPECT_EQ(tnValue::V_UNDEFINED, evalval(&result, values.keep(op('^', mat(m.m), num(e)))));
        EXPECT_EQ(std::vector<std::string>{"invalid matrix exponent\n"}, messages.errors()) << e;
    }
}

// Conversions

TEST(EvalValToVec, StoresUpToNAndCountsEveryElement)
{
    MessageCapture messages;
    Values values;
    // The fourth slot guards the end: with n = 3 it must keep its -1. The return value still
    // counts the fourth element, which lets a caller notice a vector that is too long.
    float out[4] = {0, 0, 0, -1};
    EXPECT_EQ(4, valtovec(out, 3, values.keep(vec({num(1), num(2), num(3), num(4)}))));
    EXPECT_EQ(1.0f, out[0]);
    EXPECT_EQ(2.0f, out[1]);
    EXPECT_EQ(3.0f, out[2]);
    EXPECT_EQ(-1.0f, out[3]);
    // A lone number is treated as a vector of one element.
    EXPECT_EQ(1, valtovec(out, 3, values.keep(num(5))));
    EXPECT_EQ(5.0f, out[0]);
    // Elements are evaluated.
    EXPECT_EQ(2, valtovec(out, 3, values.keep(vec({op('+', num(1), num(1)), op('-', num(3))}))));
    EXPECT_EQ(2.0f, out[0]);
    EXPECT_EQ(-3.0f, out[1]);
    // An empty vector gives 0 without a message. The failures in the next test also return 0, so
    // the message is what tells the two apart.
    EXPECT_EQ(0, valtovec(out, 3, values.keep(vec({}))));
    EXPECT_TRUE(messages.all().empty());
}

TEST(EvalValToVec, ElementThatIsNoNumberIsReported)
{
    MessageCapture messages;
    Values values;
    float out[3];
    // One bad element makes the whole conversion return 0, even though a good number came before
    // it. A nested vector is as wrong as a string, and the message prints the element as script
    // text, with quotes or parentheses.
    EXPECT_EQ(0, valtovec(out, 3, values.keep(vec({num(1), str("a"), num(3)}))));
    EXPECT_EQ(0, valtovec(out, 3, values.keep(str("word"))));
    EXPECT_EQ(0, valtovec(out, 3, values.keep(vec({num(1), vec({num(2)})}))));
    EXPECT_EQ((std::vector<std::string>{
                  "invalid vector element: expecting a number, got: \"a\"\n",
                  "invalid vector element: expecting a number, got: \"word\"\n",
                  "invalid vector element: expecting a number, got: (2)\n"}),
              messages.errors());
}

TEST(EvalValToVec, HugeBadElementIsCutInTheMessage)
{
    MessageCapture messages;
    Values values;
    // Forty strings of 250 characters make an element whose text would run to more than 10000
    // characters.
    std::string text(250, 'w');
    tnValue* inner = vec({});
    // tail points at the slot for the next element: first the vector's own object pointer, then
    // the next link of the last string. This appends without walking the list and without a
    // special case for the first element.
    tnValue** tail = reinterpret_cast<tnValue**>(&inner->ref.object);
    for (int i = 0; i < 40; ++i) {
        *tail = str(text.c_str());
        tail = &(*tail)->next;
    }
    float out[3];
    EXPECT_EQ(0, valtovec(out, 3, values.keep(vec({num(1), inner}))));
    ASSERT_EQ(1u, messages.errors().size());
    // Position 0 means that the message starts this way; how much of the text follows is left
    // open.
    EXPECT_EQ(0u, messages.errors()[0].find("invalid vector element: expecting a number, got: (\"www"));
}

TEST(EvalValToPartialVec, UnsuppliedElementsClearTheirFlag)
{
    MessageCapture messages;
    Values values;
    // The marks -1 and 9 are values the call would not store by itself, so an entry that was
    // skipped can be told from one that was written.
    float out[3] = {-1, -1, -1};
    int supplied[3] = {9, 9, 9};
    EXPECT_EQ(3, valtopartialvec(out, supplied, 3,
                                 values.keep(vec({num(1), ofKind(tnValue::V_UNSUPPLIED), num(3)}))));
    EXPECT_EQ(1, supplied[0]);
    EXPECT_EQ(0, supplied[1]);
    EXPECT_EQ(1, supplied[2]);
    EXPECT_EQ(1.0f, out[0]);
    // An unsupplied element clears its flag and leaves the number alone, so a caller can fill the
    // array with defaults beforehand. It still counts towards the 3 returned.
    EXPECT_EQ(-1.0f, out[1]);
    EXPECT_EQ(3.0f, out[2]);
    EXPECT_EQ(1, valtopartialvec(out, supplied, 3, values.keep(num(7))));
    EXPECT_EQ(7.0f, out[0]);
    EXPECT_EQ(1, supplied[0]);
    // Past n only the count goes on.
    EXPECT_EQ(3, valtopartialvec(out, supplied, 1,
                                 values.keep(vec({num(4), ofKind(tnValue::V_UNSUPPLIED), num(5)}))));
    EXPECT_EQ(0, supplied[1]);
    EXPECT_TRUE(messages.all().empty());
}

TEST(EvalValToPartialVec, BadElementsAndValuesNameTheirWords)
{
    MessageCapture messages;
    Values values;
    float out[3];
    int supplied[3];
    // The wording depends on where the bad value stands: inside a vector a number or an unsupplied
    // element would do, while a value standing alone must be a number or a vector.
    EXPECT_EQ(0, valtopartialvec(out, supplied, 3, values.keep(vec({num(1), str("b")}))));
    EXPECT_EQ(0, valtopartialvec(out, supplied, 3, values.keep(str("c"))));
    EXPECT_EQ((std::vector<std::string>{
                  "invalid vector element: expecting a number/unsupplied, got: \"b\"\n",
                  "invalid vector element: expecting a number/vector, got: \"c\"\n"}),
              messages.errors());
}

TEST(EvalValToStringVec, TextsAreTakenAsWritten)
{
    MessageCapture messages;
    Values values;
    char* out[2] = {nullptr, nullptr};
    tnValue* s = values.keep(str("alpha"));
    EXPECT_EQ(1, valtostringvec(out, 2, s));
    // The pointers themselves are compared: the array receives the value's own text, not a copy.
    // The caller must not free it or use it after the value is gone.
    EXPECT_EQ(s->text, out[0]);
    getsymbol("beta")->value.set(1.0f);  // a name is not evaluated
    EXPECT_EQ(1, valtostringvec(out, 2, values.keep(var("beta"))));
    EXPECT_STREQ("beta", out[0]);
    // The count goes on to 3 although two slots are filled. The number in third place lies past n
    // and is therefore not reported, unlike in the next test.
    EXPECT_EQ(3, valtostringvec(out, 2, values.keep(vec({str("a"), var("b"), num(3)}))));
    EXPECT_STREQ("a", out[0]);
    EXPECT_STREQ("b", out[1]);
    // A lone value without text, or null, gives 0 silently.
    EXPECT_EQ(0, valtostringvec(out, 2, values.keep(num(1))));
    EXPECT_EQ(0, valtostringvec(out, 2, nullptr));
    EXPECT_TRUE(messages.all().empty());
}

TEST(EvalValToStringVec, ElementWithoutTextIsReported)
{
    MessageCapture messages;
    Values values;
    char* out[2];
    // Within the first n elements a number is an error and turns the result into 0, although the
    // string before it was fine.
    EXPECT_EQ(0, valtostringvec(out, 2, values.keep(vec({str("a"), num(2)}))));
    EXPECT_EQ(std::vector<std::string>{"invalid vector element: expecting a string, got: 2\n"},
              messages.errors());
}

TEST(EvalValToString, OnlyInlineTextsAndNames)
{
    Values values;
    // At 300 characters the text is no longer held inline in the value, and valtostring then
    // returns null just as it does for a number. Callers cannot take null to mean that the value
    // was no string.
    std::string longText(300, 'L');
    EXPECT_STREQ("abc", valtostring(values.keep(str("abc"))));
    EXPECT_STREQ("nm", valtostring(values.keep(var("nm"))));
    EXPECT_EQ(nullptr, valtostring(values.keep(str(longText.c_str()))));
    EXPECT_EQ(nullptr, valtostring(values.keep(num(1))));
    EXPECT_EQ(nullptr, valtostring(nullptr));
}

TEST(EvalValToArray, EvaluatesTheValueOrEachElement)
{
    MessageCapture messages;
    Values values;
    tnValue out[2];
    EXPECT_EQ(1, valtoarray(out, 2, values.keep(op('+', num(1), num(2)))));
    EXPECT_EQ(3.0f, out[0].number);
    // Elements are evaluated on the way, so the unknown name arrives as the number 0 with a
    // warning. Unlike valtovec, the count stops at n: three elements with room for two give 2.
    EXPECT_EQ(2, valtoarray(out, 2, values.keep(vec({str("a"), var("unset"), num(9)}))));
    EXPECT_STREQ("a", out[0].text);
    EXPECT_EQ(tnValue::V_NUMBER, out[1].kind);
    EXPECT_EQ(0.0f, out[1].number);
    // An empty vector counts 0, yet the first slot is overwritten with the vector itself. With n =
    // 0 there is no slot to write, and the count is again 0.
    tnValue* empty = values.keep(vec({}));
    EXPECT_EQ(0, valtoarray(out, 2, empty));
    EXPECT_EQ(tnValue::V_VECTOR, out[0].kind);
    EXPECT_EQ(0, valtoarray(out, 0, empty));
    EXPECT_EQ(std::vector<std::string>{"undeclared identifier 'unset'\n"}, messages.warnings());
}

TEST(EvalCountVals, CountsWithoutEvaluating)
{
    MessageCapture messages;
    Values values;
    // The undeclared name counts as one value and brings no warning, which shows that nothing is
    // evaluated. An undefined value and an empty vector both count as 0, like null.
    struct Case {
        tnValue* value;
        int expected;
    } cases[] = {
        {nullptr, 0},
        {values.keep(new tnValue()), 0},
        {values.keep(num(1)), 1},
        {values.keep(var("undeclared")), 1},
        {values.keep(vec({num(1), num(2), num(3)})), 3},
        {values.keep(vec({})), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, countvals(c.value));
    EXPECT_TRUE(messages.all().empty());
}

// Argument lists

TEST(EvalGetValue, TakesArgumentsInOrder)
{
    MessageCapture messages;
    Values values;
    tnValue* args = values.keep(str("name"));
    args->next = num(2.5f);
    // GetValue moves this cursor along the next links by one argument per successful call, while
    // args keeps the start of the list. Null at the end means that the arguments are used up.
    tnValue* list = args;
    char* text = nullptr;
    float number = 0;
    EXPECT_EQ(1, GetValue(&list, tnValue::V_STRING, &text));
    EXPECT_EQ(1, GetValue(&list, tnValue::V_NUMBER, &number));
    EXPECT_EQ(nullptr, list);
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("name", text);
    EXPECT_NE(args->text, text);  // a copy for the caller
    // The string was allocated for the caller, who has to release it with free and not with
    // delete.
    std::free(text);
    EXPECT_EQ(2.5f, number);
    EXPECT_TRUE(messages.all().empty());
}

TEST(EvalGetValue, WrongKindOrMissingArgumentIsReportedWithoutAdvancing)
{
    MessageCapture messages;
    Values values;
    tnValue* args = values.keep(str("name"));
    tnValue* list = args;
    float number = -1;
    // After a failure the cursor still points at the same argument and the output keeps its old
    // number, so the caller can try another kind. A list that has run out is reported as "got
    // nothing".
    EXPECT_EQ(0, GetValue(&list, tnValue::V_NUMBER, &number));
    EXPECT_EQ(args, list);
    EXPECT_EQ(-1.0f, number);
    list = nullptr;
    EXPECT_EQ(0, GetValue(&list, tnValue::V_MATRIX, &number));
    EXPECT_EQ((std::vector<std::string>{"expecting number, got a string\n",
                                        "expecting matrix, got nothing\n"}),
              messages.errors());
}

using EvalGetValueOfObjects = KneeFigureTest;

TEST_F(EvalGetValueOfObjects, StoresEachKindItsOwnWay)
{
    tnConstraint* reach = NewConstraint("reach");
    MessageCapture messages;
    Values values;
    gMatrix m = sampleTransform();
    std::string longText(300, 'L');
    // Kept in a variable so that the value taken out below can be compared with it by its
    // elements.
    tnValue* vector = vec({num(1), num(2)});
    tnValue* args = vec({mat(m.m), str(longText.c_str()), vector,
                         new tnValue(static_cast<tnFigure*>(fig)),
                         new tnValue(static_cast<tnSegment*>(a)),
                         new tnValue(static_cast<tnSite*>(aS)),
                         new tnValue(static_cast<tnJoint*>(knee)), new tnValue(reach)});
    values.keep(args);
    // A vector's object pointer leads to its first element, so the elements can serve directly as
    // an argument list.
    tnValue* list = static_cast<tnValue*>(args->ref.object);
    float matrix[4][4];
    char* text = nullptr;
    tnValue taken;
    tnFigure* figure = nullptr;
    // The variable has to fit the kind asked for: segments and joints are received as
    // implementation pointers, figures and sites as pointers to their base classes.
    tnSegmentImp* segment = nullptr;
    tnSite* site = nullptr;
    tnJointImp* joint = nullptr;
    tnConstraint* constraint = nullptr;
    EXPECT_EQ(1, GetValue(&list, tnValue::V_MATRIX, matrix));
    EXPECT_EQ(1, GetValue(&list, tnValue::V_LONGSTRING, &text));
    EXPECT_EQ(1, GetValue(&list, tnValue::V_VECTOR, &taken));
    EXPECT_EQ(1, GetValue(&list, tnValue::V_FIGURE, &figure));
    EXPECT_EQ(1, GetValue(&list, tnValue::V_SEGMENT, &segment));
    EXPECT_EQ(1, GetValue(&list, tnValue::V_SITE, &site));
    EXPECT_EQ(1, GetValue(&list, tnValue::V_JOINT, &joint));
    EXPECT_EQ(1, GetValue(&list, tnValue::V_CONSTRAINT, &constraint));
    EXPECT_EQ(nullptr, list);
    EXPECT_TRUE(matricesNear(m.m, matrix, 0.0f));
    ASSERT_NE(nullptr, text);
    // A long string is also handed over as a copy that the caller frees, as with a short one.
    EXPECT_EQ(longText, text);
    std::free(text);
    EXPECT_EQ(tnValue::V_VECTOR, taken.kind);
    // A vector is taken as a value that shares its elements with the argument, so nothing is
    // copied in depth.
    EXPECT_EQ(vector->ref.object, taken.ref.object);
    EXPECT_EQ(fig, figure);
    EXPECT_EQ(a, segment);  // as its implementation class
    EXPECT_EQ(aS, site);
    EXPECT_EQ(knee, joint);
    EXPECT_EQ(reach, constraint);
    EXPECT_TRUE(messages.all().empty());
}

TEST(EvalGetValue, KindThatCannotBeTakenIsReportedAndSkipped)
{
    MessageCapture messages;
    Values values;
    tnValue* args = values.keep(ofKind(tnValue::V_UNSUPPLIED));
    args->next = num(4);
    tnValue* list = args;
    float number = 0;
    // Unlike a wrong kind, a kind that GetValue cannot store counts as taken: it returns 1, moves
    // on and leaves a message. The next call therefore finds the number 4.
    EXPECT_EQ(1, GetValue(&list, tnValue::V_UNSUPPLIED, &number));
    EXPECT_EQ(args->next, list);
    EXPECT_EQ(1, GetValue(&list, tnValue::V_NUMBER, &number));
    EXPECT_EQ(4.0f, number);
    EXPECT_EQ(std::vector<std::string>{"can't get a unsupplied\n"}, messages.errors());
}

// The vector accessor of tnValue

TEST(EvalValueVectorGet, ExactlyThreeNumbers)
{
    MessageCapture messages;
    Values values;
    gVector in(1.5f, -2.0f, 3.25f);
    tnValue* three = values.keep(new tnValue());
    three->set(&in);
    gVector out;
    // get takes a pointer variable and writes through it, so out is filled in place.
    gVector* target = &out;
    EXPECT_EQ(1, three->get(target));
    EXPECT_EQ(in, out);

    gVector untouched(7, 8, 9);
    // Vectors of two and four elements and a lone number are refused without a message, and the
    // destination keeps (7, 8, 9).
    target = &untouched;
    EXPECT_EQ(0, values.keep(vec({num(1), num(2)}))->get(target));
    EXPECT_EQ(0, values.keep(vec({num(1), num(2), num(3), num(4)}))->get(target));
    EXPECT_EQ(0, values.keep(num(1))->get(target));
    EXPECT_EQ(gVector(7, 8, 9), untouched);
    EXPECT_TRUE(messages.all().empty());
    // With the right count but a string in the middle the call fails as well, this time with the
    // element message.
    EXPECT_EQ(0, values.keep(vec({num(1), str("y"), num(3)}))->get(target));
    EXPECT_EQ(std::vector<std::string>{"invalid vector element: expecting a number, got: \"y\"\n"},
              messages.errors());
}

// DOF chains and joint displacement references

namespace {

// Makes a single unlinked record. The axis should be one of the coordinate axes or its opposite,
// which all callers here observe.
tnDOF* newDof(char kind, float x, float y, float z)
{
    const float axis[3] = {x, y, z};
    return NewDof(kind, axis);
}

// The chain's records from first on, following the next links (and checking the prev links).
std::vector<tnDOF*> records(tnDOF* first)
{
    std::vector<tnDOF*> out;
    // The limit of 10 ends the walk even if a faulty join closed a loop; the longest chain built
    // here has four records.
    for (tnDOF* dof = first; dof && out.size() < 10; dof = dof->next) {
        EXPECT_EQ(out.empty() ? nullptr : out.back(), dof->prev);
        out.push_back(dof);
    }
    return out;
}

}  // namespace

TEST(EvalDofChains, TimesAndPlusJoinChainsInPlace)
{
    MessageCapture messages;
    tnDOF* rz = newDof('r', 0, 0, 1);
    tnDOF* rx = newDof('r', 1, 0, 0);
    tnDOF* ry = newDof('r', 0, 1, 0);
    tnDOF* tz = newDof('t', 0, 0, 1);
    Values values;
    tnValue result;
    EXPECT_EQ(tnValue::V_DOF,
              evalval(&result, values.keep(op('*', new tnValue(rz), new tnValue(rx)))));
    // Joining makes no new record: the result points at the left operand's first one, and rx is
    // now linked behind it.
    EXPECT_EQ(rz, result.ref.object);
    EXPECT_EQ((std::vector<tnDOF*>{rz, rx}), records(rz));

    // (R(z) * R(x)) * R(y) + T(z): one chain of four in that order.
    tnValue* tree = op('+', op('*', new tnValue(rz), new tnValue(ry)), new tnValue(tz));
    // rz already leads to rx at this point, so ry has to go to the end of the chain and not
    // directly behind rz. The tree names rz, ry and tz, but the result has four records.
    EXPECT_EQ(tnValue::V_DOF, evalval(&result, values.keep(tree)));
    EXPECT_EQ(rz, result.ref.object);
    EXPECT_EQ((std::vector<tnDOF*>{rz, rx, ry, tz}), records(rz));
    EXPECT_TRUE(messages.all().empty());
    // The four records form one chain now, so it is deleted once, through its first record.
    DeleteDof(rz);
}

// Joining a chain to itself would close a loop, and joining a chain that already follows another
// record would make two chains share it: both are refused and leave the chains as they were.
TEST(EvalDofChains, AChainIsNotJoinedToItselfNorShared)
{
    MessageCapture messages;
    tnDOF* rz = newDof('r', 0, 0, 1);
    tnDOF* rx = newDof('r', 1, 0, 0);
    tnDOF* ty = newDof('t', 0, 1, 0);
    Values values;
    tnValue result;
    // Links rx behind rz, the state that the refused joins must leave untouched.
    evalval(&result, values.keep(op('*', new tnValue(rz), new tnValue(rx))));
    // The first case joins a chain to itself, the second adds a record already in the chain, and
    // the third would give rx a second predecessor, ty besides rz.
    struct Case {
        char oper;
        tnDOF* left;
        tnDOF* right;
        const char* message;
    } cases[] = {
        {'*', rz, rz, "invalid operands to *\n"},
        {'+', rz, rx, "invalid operands to +\n"},
        {'*', ty, rx, "invalid operands to *\n"},
    };
    for (const Case& c : cases) {
        messages.clear();
        tnValue* tree = op(c.oper, new tnValue(c.left), new tnValue(c.right));
        EXPECT_EQ(tnValue::V_UNDEFINED, evalval(&result, values.keep(tree)));
        EXPECT_EQ(std::vector<std::string>{c.message}, messages.errors());
        // records also checks the prev links, so a join that was half done before being refused
        // would be noticed.
        EXPECT_EQ((std::vector<tnDOF*>{rz, rx}), records(rz));
        EXPECT_EQ((std::vector<tnDOF*>{ty}), records(ty));
    }
    messages.clear();
    // A DOF does not combine with a number either; the product is no scaling.
    EXPECT_EQ(tnValue::V_UNDEFINED,
              evalval(&result, values.keep(op('*', new tnValue(rz), num(2)))));
    EXPECT_EQ(std::vector<std::string>{"invalid operands to *\n"}, messages.errors());
    DeleteDof(rz);
    DeleteDof(ty);
}

namespace {

// Figure "fig" with a joint "knee" whose chain is R(z), T(x), R(y).
class DisplacementReference : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        fig = new tnFigureImp("fig");
        knee = tnJointImp::create("knee", fig);
        // The order of the appendDOF calls sets the indexes that ref uses: 0 is R(z), 1 is T(x)
        // and 2 is R(y).
        gVector z(0, 0, 1), x(1, 0, 0), y(0, 1, 0);
        knee->appendDOF(tnJoint::rotational, z);
        knee->appendDOF(tnJoint::translational, x);
        knee->appendDOF(tnJoint::rotational, y);
        // Given in chain order and in internal units, radians for the rotations; the tests expect
        // these numbers times 57.29578.
        const float v[3] = {0.5f, 2.0f, -0.25f};
        knee->setAngles(v, 0);
    }

    // Makes a value that refers to one displacement of knee by its index. The index is not checked
    // here, so a test can ask for one that does not exist.
    tnValue* ref(int dof)
    {
        tnValue* v = new tnValue();
        v->set(knee, static_cast<short>(dof));
        return values.keep(v);
    }

    Values values;
    tnFigureImp* fig = nullptr;
    tnJointImp* knee = nullptr;
};

}  // namespace

// Every value reads in degrees, translations too, in chain order.
TEST_F(DisplacementReference, ReadsTheDOFValueTimesTheDegreeFactor)
{
    MessageCapture messages;
    // 0.5 * 57.29578 = 28.64789 for the first rotation. The translation of 2 is multiplied by the
    // same factor and gives 114.59156, and -0.25 gives -14.323945.
    struct Case {
        int dof;
        float expected;
    } cases[] = {{0, 28.64789f}, {1, 114.59156f}, {2, -14.323945f}};
    for (const Case& c : cases) {
        tnValue result;
        EXPECT_EQ(tnValue::V_NUMBER, evalval(&result, ref(c.dof))) << c.dof;
        EXPECT_FLOAT_EQ(c.expected, result.number) << c.dof;
    }
    // The result keeps its own next.
    tnValue* tail = values.keep(num(1));
    tnValue result;
    result.next = tail;
    // This differs from an operator result, whose link evalval clears.
    evalval(&result, ref(0));
    EXPECT_EQ(tail, result.next);
    EXPECT_TRUE(messages.all().empty());
}

TEST_F(DisplacementReference, GroupedJointReadsTheGroupParameter)
{
    auto* group = new tnGroupJoints("spine", 2, fig);
    // With the joint in a group the value comes from the group: 0.1 * 57.29578 = 5.729578, and not
    // the 114.59156 of the joint's own displacement.
    group->getParameters()[1] = 0.1f;
    knee->setGroup(group, 0);
    tnValue result;
    EXPECT_EQ(tnValue::V_NUMBER, evalval(&result, ref(1)));
    EXPECT_FLOAT_EQ(5.729578f, result.number);
}

TEST_F(DisplacementReference, MissingDOFIsReportedAndUndefined)
{
    MessageCapture messages;
    // The two indexes just outside the valid range of 0 to 2.
    for (int dof : {-1, 3}) {
        messages.clear();
        tnValue result(7.0f);
        EXPECT_EQ(tnValue::V_UNDEFINED, evalval(&result, ref(dof))) << dof;
        EXPECT_EQ(std::vector<std::string>{"joint fig.knee has no degree of freedom " +
                                           std::to_string(dof) + "\n"},
                  messages.errors());
    }
    // The group has two parameters, so index 2 has nothing to read there and evaluates to
    // undefined, although the joint itself has a third degree of freedom.
    auto* group = new tnGroupJoints("spine", 2, fig);
    knee->setGroup(group, 0);
    tnValue result;
    EXPECT_EQ(tnValue::V_UNDEFINED, evalval(&result, ref(2)));
}
