// The grammar: units and casts, operator precedence, lists, error recovery and the limits of the
// parse stacks.
#include <cmath>
#include <string>

#include "support/TamselText.h"
#include "tnFigureImp.h"
#include "tnNames.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnWriter.h"

namespace {

using ParserTest = TamselTest;

TEST_F(ParserTest, UnitsScaleTheNumberBeforeThem)
{
    const struct {
        const char* text;
        float expected;
    } cases[] = {
        {"90 deg;", 90.0f},   {"1 rad;", 57.29578f}, {"10 mm;", 1.0f},  {"2 sec;", 60.0f},
        {"3 cm;", 3.0f},      {"1 m;", 100.0f},      {"2 in;", 5.08f},  {"1 kg;", 1000.0f},
        // A unit binds tighter than every operator: only the second number is scaled.
        {"1 + 2 mm;", 1.2f},  {"2 * 5 mm;", 1.0f},   {"-1 m;", -100.0f}, {"(1 + 2) mm;", 0.3f},
        {"0x10;", 16.0f},     {"1.5e2;", 150.0f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(c.expected, number(c.text), 1e-4f) << c.text;
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(ParserTest, BadUnitsAndCastsAreReported)
{
    EXPECT_EQ(nullptr, read("5 furlong;"));
    EXPECT_EQ(errors(), std::vector<std::string>{"invalid unit: furlong\n"});
    messages.clear();
    EXPECT_EQ(nullptr, read("\"text\" cm;"));
    EXPECT_EQ(errors(), std::vector<std::string>{"malformed cast/unit expression\n"});
    messages.clear();
    EXPECT_EQ(nullptr, read("x = (shape blob);"));
    EXPECT_EQ(errors(), std::vector<std::string>{"invalid cast: no such type: 'shape'\n"});
}

TEST_F(ParserTest, CastsFindSceneObjects)
{
    ASSERT_NE(nullptr, read("figure bob { segment arm { } site arm.top { } }"));
    tnFigureImp* bob = static_cast<tnFigureImp*>(env->findFigure("bob"));
    ASSERT_NE(nullptr, bob);
    tnSegmentImp* arm = static_cast<tnSegmentImp*>(bob->findSegment("arm"));

    ASSERT_NE(nullptr, read("x = figure bob;"));
    EXPECT_EQ(tnValue::V_FIGURE, variable("x").kind);
    EXPECT_EQ(static_cast<tnFigure*>(bob), variable("x").ref.object);
    tnValue* v = read("(segment bob.arm);");
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(static_cast<tnSegment*>(arm), v->ref.object);
    v = read("(segment)world;");
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(env->getWorld(), v->ref.object);
    // A cast of a name that names nothing is an undefined value, without a message.
    EXPECT_EQ(nullptr, read("(segment)bob.leg;"));
    EXPECT_TRUE(errors().empty());
}

TEST_F(ParserTest, OperatorsGroupByPrecedenceAndToTheLeft)
{
    const struct {
        const char* text;
        float expected;
    } cases[] = {
        {"10 - 2 + 3;", 11.0f},  // - binds tighter than +
        {"2 - 1 - 1;", 0.0f},    {"8 / 4 / 2;", 1.0f},  {"2 ^ 3 ^ 2;", 64.0f},
        {"-2 ^ 2;", 4.0f},       {"2 * 3 ^ 2;", 18.0f}, {"3 - 2 * 2;", -1.0f},
        {"(1 + 2) * 3;", 9.0f},  {"1 + 2 * 3 - 4;", 3.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.expected, number(c.text)) << c.text;

    tnValue* v = read("a + b - c;");
    ASSERT_NE(nullptr, v);
    ASSERT_EQ(tnValue::V_OPERATOR, v->kind);
    EXPECT_EQ('+', v->op.oper);
    ASSERT_EQ(tnValue::V_OPERATOR, v->op.right->kind);
    EXPECT_EQ('-', v->op.right->op.oper);
}

TEST_F(ParserTest, ParenthesesMakeListsAndVectors)
{
    tnValue* v = read("(1, 2, 3);");
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(3, countvals(v));
    float xyz[3] = {0, 0, 0};
    EXPECT_EQ(3, valtovec(xyz, 3, v));
    EXPECT_EQ(1.0f, xyz[0]);
    EXPECT_EQ(3.0f, xyz[2]);

    v = read("((1, 2, 3));");
    ASSERT_NE(nullptr, v);
    ASSERT_EQ(1, countvals(v));
    EXPECT_EQ(tnValue::V_VECTOR, static_cast<tnValue*>(v->ref.object)->kind);

    EXPECT_FLOAT_EQ(5.0f, number("(5);"));
    EXPECT_EQ(nullptr, read("();"));  // no value
    EXPECT_EQ(nullptr, read(""));
    EXPECT_TRUE(errors().empty());
}

TEST_F(ParserTest, StatementsLeaveTheirValue)
{
    tnValue* v = read("x = 4;");
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(tnValue::V_VARIABLE, v->kind);
    EXPECT_STREQ("x", v->text);
    EXPECT_FLOAT_EQ(4.0f, number("x;"));
    EXPECT_EQ(nullptr, read("connect (site)world.base to (site)world.base;"));  // no value
    EXPECT_TRUE(errors().empty());
    // Quoted, the keywords are strings like any other: a written "to" reads back as itself.
    for (const char* word : {"connect", "to"}) {
        v = read("x = \"" + std::string(word) + "\";");
        ASSERT_NE(nullptr, v) << word;
        EXPECT_EQ(tnValue::V_STRING, variable("x").kind) << word;
        EXPECT_STREQ(word, variable("x").text);
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(ParserTest, RecoveryReportsOnceAndGoesOnAfterTheStatement)
{
    EXPECT_EQ(nullptr, read("x = 1 ? 2 ? 3; y = 3;"));
    EXPECT_EQ(errors(), (std::vector<std::string>{"parse error", "invalid statement\n"}));
    EXPECT_FLOAT_EQ(3.0f, variable("y").number);

    // A statement skipped up to "{" reads the block after it as statements of its own.
    messages.clear();
    EXPECT_EQ(nullptr, read("= { z = 5; }"));
    EXPECT_EQ(errors(), (std::vector<std::string>{"parse error", "invalid statement\n",
                                                   "parse error"}));
    EXPECT_FLOAT_EQ(5.0f, variable("z").number);

    // The end of the text during recovery ends the parse.
    messages.clear();
    EXPECT_EQ(nullptr, read("w = ( 1 2"));
    EXPECT_EQ(errors(), std::vector<std::string>{"parse error"});
}

TEST_F(ParserTest, ArgumentListsRecoverAtTheirParenthesis)
{
    // The assignment was complete before the error; recovery resumes after the next ")" (an
    // argument list may start a statement) without "invalid statement".
    EXPECT_EQ(nullptr, read("x = 1 ! 2 3); y = 2;"));
    EXPECT_EQ(errors(), std::vector<std::string>{"parse error"});
    EXPECT_FLOAT_EQ(1.0f, variable("x").number);
    EXPECT_FLOAT_EQ(2.0f, variable("y").number);
}

TEST_F(ParserTest, SevenNestedBlocksAreReadAndTheEighthIsRefused)
{
    // Blocks of words that are no keywords: each opens an entry without an object.
    auto nested = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += "k" + std::to_string(i) + " n { ";
        return text + std::string(static_cast<size_t>(levels), '}');
    };
    EXPECT_NE(nullptr, read(nested(7)));
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(7u, warnings().size());  // "invalid construct declaration" for each

    messages.clear();
    EXPECT_EQ(nullptr, read(nested(8)));
    EXPECT_EQ(errors(), std::vector<std::string>{"too many nested blocks!: 7\n"});
}

TEST_F(ParserTest, DeepExpressionsOverflowTheStackWithoutHarm)
{
    std::string deep = std::string(400, '(') + "1" + std::string(400, ')') + ";";
    EXPECT_EQ(nullptr, read(deep));
    EXPECT_EQ(errors(), std::vector<std::string>{"parser stack overflow"});
    // The next parse starts afresh.
    EXPECT_FLOAT_EQ(2.0f, number("1 + 1;"));
}

TEST_F(ParserTest, OverlongWordsEndTheText)
{
    std::string name(9000, 'a');
    EXPECT_EQ(nullptr, read("x = " + name + "; y = 1;"));
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(0u, errors()[0].find("String is too long"));
    EXPECT_EQ(tnValue::V_UNDEFINED, variable("y").kind);
    // A long text that fits is kept whole.
    std::string text(3000, 'b');
    tnValue* v = read("\"" + text + "\";");
    ASSERT_NE(nullptr, v);
    ASSERT_EQ(tnValue::V_LONGSTRING, v->kind);
    EXPECT_EQ(text, static_cast<char*>(v->ref.object));
}

// Operators group to the left, so a long chain is a tree as deep as it is long: evaluating,
// copying, printing and releasing it must not recurse once per operator.
TEST_F(ParserTest, LongOperatorChainsAreEvaluatedCopiedPrintedAndReleased)
{
    const struct {
        const char* operand;
        const char* oper;
        int count;
        float expected;
    } cases[] = {
        {"1", " + ", 10000, 10001.0f}, {"1", " ^ ", 10000, 1.0f},
        {"1", " + ", 200000, 200001.0f}, {"2", " ^ ", 200000, 2.0f},
    };
    for (const auto& c : cases) {
        std::string text = c.operand;
        text.reserve(static_cast<size_t>(c.count) * 4 + 8);
        for (int i = 0; i < c.count; ++i)
            text += std::string(c.oper) + "1";
        tnValue* v = read("x = " + text + "; " + text + ";");
        ASSERT_NE(nullptr, v) << c.count;
        tnValue result;
        ASSERT_EQ(tnValue::V_NUMBER, evalval(&result, v)) << c.count;
        EXPECT_FLOAT_EQ(c.expected, result.number) << c.count;
        EXPECT_FLOAT_EQ(c.expected, variable("x").number) << c.count;
        EXPECT_EQ(static_cast<int>(text.size()), snprintvalue(nullptr, 0, v)) << c.count;
        tnValue* copy = v->copy();
        tnValue* dup = dupval(copy);
        tnValue* rebuilt = new tnValue(dup);
        ASSERT_EQ(tnValue::V_NUMBER, evalval(&result, rebuilt));
        EXPECT_FLOAT_EQ(c.expected, result.number) << c.count;
        tnValue::destroy(copy);
        freeval(dup);
        tnValue::destroy(rebuilt);
        EXPECT_TRUE(errors().empty()) << c.count;
    }
}

}  // namespace
