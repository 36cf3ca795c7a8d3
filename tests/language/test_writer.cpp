/*
 * Compares the exact text that the writers produce for numbers, vectors, matrices, values, name
 * lists and DOF chains. Most calls go through written(), which supplies a guarded buffer, checks
 * the returned length and hands back the text. The forms build on each other: a distance printed
 * with its unit turns up again inside a translation, that inside a transform, and that inside a
 * value. Units, decimals and the rotation notation come from the shared env, so each test that
 * changes them calls startUp() first.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "gList.h"
#include "gMatrix.h"
#include "support/MathAssertions.h"
#include "support/StartUp.h"
#include "DofPhys.h"
#include "tnDOF.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnMatrix.h"
#include "tnNames.h"
#include "tnObject.h"
#include "tnRotation.h"
#include "tnScene.h"
#include "support/ValueTrees.h"
#include "tnValue.h"
#include "tnWriter.h"
#include "support/DofChain.h"

namespace {

// Room for every text below; the guard bytes after it show any overrun.
struct Buffer {
    char text[4096];
    char guard[16];
    // The text is filled as well as the guard, so a terminator found later was put there by the
    // writer and not by zeroed memory.
    Buffer() { std::memset(this, '#', sizeof *this); }
    bool intact() const
    {
        // The guard directly follows the text, so a writer that runs past 4096 bytes changes its
        // first bytes.
        for (char c : guard)
            if (c != '#')
                return false;
        return true;
    }
};

// Runs a writer and checks that its result is the length of the text it left.
template <typename Write>
std::string written(Write write)
{
    Buffer b;
    int length = write(b.text);
    // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns a string.
    EXPECT_TRUE(b.intact());
    EXPECT_EQ(static_cast<int>(std::strlen(b.text)), length);
    return b.text;
}

tnValue* reference(tnValue::vType kind, void* object)
{
    // Kind and pointer are set directly, without a typed setter, so a test can pair a kind with a
    // null or made-up object.
    tnValue* v = ofKind(kind);
    v->ref.object = object;
    return v;
}

void* fakeAddress(int n)
{
    // Gives distinct non-null addresses, 0x1010 for 1 and 0x1020 for 2, with no object behind
    // them. They suit only kinds whose text is written without looking at the object.
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x1000 + 0x10 * n));
}

gMatrix translationMatrix(float x, float y, float z)
{
    // A new gMatrix starts as the identity, which the transform tests below rely on too.
    gMatrix m;
    transtomatrix(m.m, x, y, z);
    return m;
}

// A rotation by angles in degrees about X, Y, Z, then a translation.
gMatrix placed(float ax, float ay, float az, float x, float y, float z)
{
    gMatrix m;
    // The angles are given in degrees to keep the tests readable, while xyztomatrix takes radians.
    const float toRadians = PI / 180.0f;
    xyztomatrix(m.m, ax * toRadians, ay * toRadians, az * toRadians);
    // The translation sits in the last row, so the matrix means rotate first, then move. That is
    // the order in which the writer prints the two factors.
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

}  // namespace

// Indentation and numbers

TEST(WriterIndent, FourBlanksPerLevelUpToTen)
{
    struct Case {
        int level;
        // Levels outside 0 to 10 give no blanks at all; 11 is not cut back to the 40 blanks of
        // level 10.
        size_t blanks;
    } cases[] = {{0, 0}, {1, 4}, {3, 12}, {10, 40}, {11, 0}, {-1, 0}};
    for (const Case& c : cases) {
        Buffer b;
        // The result is 1 for each level and not a length, which is why this test uses a Buffer
        // directly instead of written().
        EXPECT_EQ(1, setindent(b.text, c.level));
        EXPECT_EQ(std::string(c.blanks, ' '), b.text) << c.level;
    }
}

TEST(WriterNumbers, FloatWithAndWithoutUnit)
{
    struct Case {
        float value;
        // Selects a row of the unit table. The value is converted before it is printed: 254 is
        // divided by 2.54 to give 100in, and 2.5 is multiplied by 10 to give 25mm. Whether
        // decimals appear is decided after the conversion, so 60 becomes 2sec but 45 becomes
        // 1.5000sec.
        int unit;
        const char* text;
    } cases[] = {
        {3.0f, -1, "3"},
        {2.5f, -1, "2.5000"},
        {0.0001f, -1, "0.0001"},
        {-2.0f, -1, "-2"},
        {0.5f, 8, "28.6479deg"},        // radians shown in degrees
        {90.0f, 7, "1.5708rad"},        // degrees shown in radians
        {254.0f, 3, "100in"},           // a whole result has no decimals
        {2.5f, 0, "25mm"},
        {60.0f, 14, "2sec"},
        {45.0f, 14, "1.5000sec"},
        {1500.0f, 10, "1.5000kg"},
        {3.0f, 12, "3"},                // rows without a factor print plain numbers
        {2.5f, 99, "2.5000"},
        {3.0e9f, -1, "3000000000.0000"},  // beyond the int range: not taken as whole
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, written([&](char* b) { return sprintfloat(b, c.value, c.unit); }))
            << c.value << " " << c.unit;
}

TEST(WriterNumbers, FloatDecimalsAreTheDistanceDecimalsForEveryUnit)
{
    startUp();
    env->distanceDecimals = 2;
    // The angle setting differs on purpose: 28.65deg shows that even a value in degrees takes its
    // two decimals from the distance setting.
    env->angleDecimals = 6;
    EXPECT_EQ("2.50", written([](char* b) { return sprintfloat(b, 2.5f, -1); }));
    EXPECT_EQ("28.65deg", written([](char* b) { return sprintfloat(b, 0.5f, 8); }));
}

TEST(WriterNumbers, DistanceAngleAndMassFollowTheSceneSettings)
{
    startUp();
    const float rightAngle = PI / 2;
    // Unlike sprintfloat, these three keep their decimals for whole numbers: 10 is written as
    // 10.0000cm, not 10cm.
    EXPECT_EQ("10.0000cm", written([](char* b) { return sprintdistance(b, 10.0f); }));
    EXPECT_EQ("90.0000deg", written([&](char* b) { return sprintangle(b, rightAngle); }));
    EXPECT_EQ("1500.0000g", written([](char* b) { return sprintmass(b, 1500.0f); }));

    // Each quantity gets its own unit and its own number of decimals, one, two and three, so a
    // writer that read the setting of another would show up in the text.
    env->distanceUnit = 3;
    env->distanceDecimals = 1;
    env->angleUnit = 7;
    env->angleDecimals = 2;
    env->massUnit = 10;
    env->massDecimals = 3;
    EXPECT_EQ("100.0in", written([](char* b) { return sprintdistance(b, 254.0f); }));
    EXPECT_EQ("1.57rad", written([&](char* b) { return sprintangle(b, rightAngle); }));
    EXPECT_EQ("1.500kg", written([](char* b) { return sprintmass(b, 1500.0f); }));
}

TEST(WriterNumbers, SettingWithoutAUsableRowFallsBackToItsInitialUnit)
{
    startUp();
    env->distanceUnit = 12;  // "xyz" has no factor
    // A negative index and one far too large count as unusable, just like a row without a factor.
    // The fallbacks are cm, deg and g, and the decimals stay at four.
    env->angleUnit = -3;
    env->massUnit = 400;
    EXPECT_EQ("10.0000cm", written([](char* b) { return sprintdistance(b, 10.0f); }));
    EXPECT_EQ("90.0000deg", written([](char* b) { return sprintangle(b, PI / 2); }));
    EXPECT_EQ("2.0000g", written([](char* b) { return sprintmass(b, 2.0f); }));
}

// Vectors

TEST(WriterVectors, AssignmentLineOfThreeComponents)
{
    const float colour[3] = {0.2f, 1.0f, 0.0f};
    // This form has its own rule for fractions, three decimals, so 0.2 becomes 0.200 while 1 and 0
    // stay bare. The indent is put in front, and the line ends with a semicolon and a newline.
    EXPECT_EQ("    ambient = (0.200,1,0);\n",
              written([&](char* b) { return sprintvec3(b, "ambient", colour, "    "); }));
}

TEST(WriterVectors, PlainAndPartialVectors)
{
    const float values[3] = {1.0f, 2.5f, 3.0f};
    // A component flagged 0 is written as "$", the same sign sprintvalue uses for an unsupplied
    // value; its number, 2.5 here, is ignored.
    const int supplied[3] = {1, 0, 1};
    EXPECT_EQ("(1,2.5000,3)", written([&](char* b) { return sprintvector(b, values, 3, -1); }));
    // The unit follows each component, and each one decides for itself whether it needs decimals.
    EXPECT_EQ("(1cm,2.5000cm,3cm)", written([&](char* b) { return sprintvector(b, values, 3, 1); }));
    EXPECT_EQ("(1)", written([&](char* b) { return sprintvector(b, values, 1, -1); }));
    EXPECT_EQ("(1,$,3)",
              written([&](char* b) { return sprintpartialvector(b, values, supplied, 3, -1); }));
}

// Transforms

TEST(WriterTransforms, TranslationRotationAndScaleForms)
{
    const float t[3] = {1.0f, 2.0f, 3.0f};
    const float s[3] = {2.0f, 1.0f, 0.5f};
    gMatrix aboutX = placed(90, 0, 0, 0, 0, 0);
    gMatrix aboutZ = placed(0, 0, 90, 0, 0, 0);
    EXPECT_EQ("trans(1.0000cm,2.0000cm,3.0000cm)",
              written([&](char* b) { return sprinttranslation(b, t); }));
    EXPECT_EQ("xyz(90.0000deg,0.0000deg,0.0000deg)",
              written([&](char* b) { return sprintxyz(b, aboutX.m); }));
    // The scalar part comes first. A quarter turn about Z has cos 45 = 0.7071 there and sin 45 =
    // 0.7071 in the Z place.
    EXPECT_EQ("quat(0.7071,0.0000,0.0000,0.7071)",
              written([&](char* b) { return sprintquat(b, aboutZ.m); }));
    // A scale has no unit and follows the plain number rule, so whole factors lose their decimals
    // while the lengths and angles above keep theirs.
    EXPECT_EQ("scale(2,1,0.5000)", written([&](char* b) { return sprintscale(b, s); }));
}

TEST(WriterTransforms, TransformIsTranslationAloneOrRotationTimesTranslation)
{
    startUp();
    gMatrix identity;
    gMatrix moved = translationMatrix(1, -2, 0.5f);
    gMatrix turned = placed(0, 0, 90, 10, 0, 0);
    gMatrix nearlyIdentity;
    // An entry this small counts as no rotation, so the rotation factor is dropped and only the
    // translation is written.
    nearlyIdentity.m[0][1] = 5e-5f;
    // The identity still gives a full translation of zeros, so the text is never empty here.
    EXPECT_EQ("trans(0.0000cm,0.0000cm,0.0000cm)",
              written([&](char* b) { return sprinttransform(b, identity.m); }));
    EXPECT_EQ("trans(1.0000cm,-2.0000cm,0.5000cm)",
              written([&](char* b) { return sprinttransform(b, moved.m); }));
    EXPECT_EQ("trans(0.0000cm,0.0000cm,0.0000cm)",
              written([&](char* b) { return sprinttransform(b, nearlyIdentity.m); }));
    EXPECT_EQ("xyz(0.0000deg,0.0000deg,90.0000deg) * trans(10.0000cm,0.0000cm,0.0000cm)",
              written([&](char* b) { return sprinttransform(b, turned.m); }));
    // Changes only how a rotation is spelled: the same matrix now prints as a quaternion, with the
    // translation factor unchanged.
    env->rotationNotation = 13;
    EXPECT_EQ("quat(0.7071,0.0000,0.0000,0.7071) * trans(10.0000cm,0.0000cm,0.0000cm)",
              written([&](char* b) { return sprinttransform(b, turned.m); }));
}

TEST(WriterTransforms, ScaledTransformTakesTheScaleOut)
{
    gMatrix stretched = translationMatrix(1, 2, 3);
    // The first row now has length 2, which becomes the X scale. The translation is printed as it
    // stands, not divided by the scale.
    stretched.m[0][0] = 2.0f;
    EXPECT_EQ("scale(2,1,1) * trans(1.0000cm,2.0000cm,3.0000cm)",
              written([&](char* b) { return sprintscaledtransform(b, stretched.m); }));

    gMatrix grown = placed(0, 0, 90, 0, 0, 5);
    // Only the upper 3x3 part is doubled. Rows of a pure rotation have length 1, so each now has
    // length 2, which gives scale(2,2,2); dividing it out brings back the 90 degree turn, and the
    // 5 in the last row is untouched.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            grown.m[i][j] *= 2.0f;
    EXPECT_EQ("scale(2,2,2) * xyz(0.0000deg,0.0000deg,90.0000deg) * trans(0.0000cm,0.0000cm,5.0000cm)",
              written([&](char* b) { return sprintscaledtransform(b, grown.m); }));
}

TEST(WriterTransforms, ScaledTransformWithinToleranceIsAPlainTransform)
{
    gMatrix m = placed(0, 0, 90, 1, 2, 3);
    // Stretches one row by 0.005 percent, which lies within the tolerance, so no scale factor may
    // appear.
    for (int j = 0; j < 3; ++j)
        m.m[1][j] *= 1.00005f;
    // The plain writer's text for the same matrix is the yardstick, so the test holds whatever
    // form the rotation takes.
    std::string plain = written([&](char* b) { return sprinttransform(b, m.m); });
    EXPECT_EQ(plain, written([&](char* b) { return sprintscaledtransform(b, m.m); }));
    gMatrix moved = translationMatrix(4, 5, 6);
    EXPECT_EQ("trans(4.0000cm,5.0000cm,6.0000cm)",
              written([&](char* b) { return sprintscaledtransform(b, moved.m); }));
}

TEST(WriterTransforms, ScaledTransformOfADegenerateMatrixStaysFinite)
{
    gMatrix flat = translationMatrix(1, 2, 3);
    // A row of length 0 cannot be divided by its length to get a rotation back, yet the text must
    // hold only finite numbers.
    flat.m[0][0] = 0.0f;
    std::string text = written([&](char* b) { return sprintscaledtransform(b, flat.m); });
    // Position 0 means the text begins with the scale. What rotation is printed after it is left
    // open, since a flattened matrix does not determine one.
    EXPECT_EQ(0u, text.find("scale(0,1,1) * ")) << text;
    EXPECT_EQ(std::string::npos, text.find("nan")) << text;
    EXPECT_EQ(std::string::npos, text.find("inf")) << text;
}

// Degrees of freedom

TEST(WriterDof, ValueByKindLetter)
{
    EXPECT_EQ("10.0000cm", written([](char* b) { return sprintdofvalue(b, 't', 10.0f); }));
    EXPECT_EQ("90.0000deg", written([](char* b) { return sprintdofvalue(b, 'r', PI / 2); }));
    // An unknown kind letter gives an empty but terminated text and the length 0.
    EXPECT_EQ("", written([](char* b) { return sprintdofvalue(b, 'q', 1.0f); }));
}

TEST(WriterDof, AxisNameByFirstNonZeroComponent)
{
    // Only the sign of the deciding component matters, not its size: (-2,0,0) is "-x", and (1,1,0)
    // is already settled as "x" by its first component. An axis of zeros and a null pointer both
    // give "?".
    struct Case {
        float axis[3];
        const char* name;
    } cases[] = {
        {{1, 0, 0}, "x"},  {{-2, 0, 0}, "-x"}, {{0, 3, 0}, "y"}, {{0, -1, 0}, "-y"},
        {{0, 0, 1}, "z"},  {{0, 0, -1}, "-z"}, {{0, 0, 0}, "?"}, {{1, 1, 0}, "x"},
        {{0, -1, 1}, "-y"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.name, axisname(c.axis));
    EXPECT_STREQ("?", axisname(nullptr));
}

// Values

TEST(WriterValues, EveryKindThatPrintsWithoutSceneObjects)
{
    // The trees handed to keep() stay usable for the whole test, so the rows below can be built
    // first and printed later.
    Values values;
    gMatrix moved = translationMatrix(1, 2, 3);
    tnValue* matrix = new tnValue();
    matrix->set(&moved);
    std::string longText(300, 'L');
    struct Case {
        tnValue* value;
        // A call uses the brackets of its argument vector as its own, so a vector of 1 and 2 gives
        // f(1,2), and only a vector inside that vector shows a second pair. Kinds without a text
        // form give "(?]", while a reference of a printable kind whose object is null gives
        // nothing.
        const char* text;
    } cases[] = {
        {nullptr, "(nil)"},
        {new tnValue(), "(undefined)"},
        {ofKind(tnValue::V_UNSUPPLIED), "$"},
        {var("x"), "x"},
        {num(2.00003f), "2.00003"},  // close to whole, yet not whole: all its decimals
        {num(2.5f), "2.5000"},
        {num(-3.0f), "-3"},
        {num(2.99999f), "3.0000"},
        {str("a b"), "\"a b\""},
        {vec({str("a"), num(1)}), "(\"a\",1)"},
        {vec({}), "()"},
        {op('+', num(1), var("x")), "1 + x"},
        {op('*', op('+', num(1), num(2)), num(3)), "(1 + 2) * 3"},
        {op('-', num(2)), "- 2"},
        {matrix, "trans(1.0000cm,2.0000cm,3.0000cm)"},
        {call("f", num(1)), "f(1)"},
        {call("f", vec({num(1), num(2)})), "f(1,2)"},
        {call("f", vec({vec({num(1), num(2)})})), "f((1,2))"},
        {call("g", nullptr), "g()"},
        {ofKind(tnValue::V_ATSIGN), "(?]"},
        {reference(tnValue::V_GLYPH, fakeAddress(1)), "(?]"},
        {reference(tnValue::V_LIGHT, fakeAddress(2)), "(?]"},
        {reference(tnValue::V_TEXTURE, fakeAddress(3)), "(?]"},
        {reference(tnValue::V_CHANNEL, fakeAddress(4)), "(?]"},
        {ofKind(static_cast<tnValue::vType>(27)), "(?]"},
        {reference(tnValue::V_FIGURE, nullptr), ""},
        {reference(tnValue::V_SITE, nullptr), ""},
        {reference(tnValue::V_DOF, nullptr), ""},
        {reference(tnValue::V_NODE, nullptr), ""},
    };
    for (const Case& c : cases) {
        // The first row is a null value: it is printed as "(nil)" but there is nothing to keep.
        if (c.value)
            values.keep(c.value);
        EXPECT_EQ(c.text, written([&](char* b) { return sprintvalue(b, c.value); })) << c.text;
    }
}

// Each tree's text groups as the reader groups: "+" loosest, then "-", then "*" and "/", then "^",
// then unary minus, binary operators to the left.
TEST(WriterValues, OperatorsGetParenthesesWhereTheReaderWouldGroupOtherwise)
{
    startUp();
    Values values;
    // A matrix with a rotation prints as a product, so as an operand it needs brackets of its own;
    // the row that raises it to a power shows them.
    gMatrix turned = placed(0, 0, 90, 1, 2, 3);
    tnValue* matrix = new tnValue();
    matrix->set(&turned);
    struct Case {
        tnValue* value;
        // Brackets depend on the side as well as on the operator: 1 + (2 + 3) keeps them, because
        // without them the text would be read as (1 + 2) + 3, a different tree with the same sum.
        // An abs operand needs none around it, since its call form already encloses its argument.
        const char* text;
    } cases[] = {
        {op('*', op('+', num(1), num(2)), num(3)), "(1 + 2) * 3"},
        {op('+', num(1), op('*', num(2), num(3))), "1 + 2 * 3"},
        {op('+', num(1), op('-', num(2), num(3))), "1 + 2 - 3"},  // "-" binds tighter than "+"
        {op('-', op('+', num(1), num(2)), num(3)), "(1 + 2) - 3"},
        {op('-', num(1), op('+', num(2), num(3))), "1 - (2 + 3)"},
        {op('-', op('-', num(1), num(2)), num(3)), "1 - 2 - 3"},
        {op('-', num(1), op('-', num(2), num(3))), "1 - (2 - 3)"},
        {op('+', op('+', num(1), num(2)), num(3)), "1 + 2 + 3"},
        {op('+', num(1), op('+', num(2), num(3))), "1 + (2 + 3)"},
        {op('*', op('/', num(2), num(3)), num(4)), "2 / 3 * 4"},
        {op('/', num(2), op('*', num(3), num(4))), "2 / (3 * 4)"},
        {op('^', op('^', num(2), num(3)), num(2)), "2 ^ 3 ^ 2"},
        {op('^', num(2), op('^', num(3), num(2))), "2 ^ (3 ^ 2)"},
        {op('^', op('*', num(2), num(3)), num(2)), "(2 * 3) ^ 2"},
        {op('-', op('^', num(2), num(2))), "- (2 ^ 2)"},
        {op('^', op('-', num(2)), num(2)), "- 2 ^ 2"},  // unary minus binds tighter than "^"
        {op('-', op('+', num(1), num(2))), "- (1 + 2)"},
        {op('-', op('-', num(3))), "- - 3"},
        {op('^', num(2), op('-', num(3))), "2 ^ - 3"},
        {op('*', num(2), op('-', op('+', num(1), num(2)))), "2 * - (1 + 2)"},
        {op('a', op('-', num(1), num(4))), "abs(1 - 4)"},
        {op('*', op('a', num(-2)), num(3)), "abs(-2) * 3"},
        {op('^', matrix, num(2)), "(xyz(0.0000deg,0.0000deg,90.0000deg) * "
                                  "trans(1.0000cm,2.0000cm,3.0000cm)) ^ 2"},
        {op('+', vec({num(1), num(2)}), num(3)), "(1,2) + 3"},
    };
    for (const Case& c : cases) {
        values.keep(c.value);
        EXPECT_EQ(c.text, written([&](char* b) { return sprintvalue(b, c.value); })) << c.text;
    }
}

// Inline and long strings alike print whole; a quote is escaped, and the one backslash the lexer
// would join with a quote is written twice.
TEST(WriterValues, StringsAreQuotedAsTheLexerReadsThem)
{
    Values values;
    // Over 300 characters with quotes in the middle, so escaping is checked on a long string as
    // well as on short ones.
    std::string longText = std::string(150, 'x') + "say \"hi\"" + std::string(150, 'y');
    std::string longWritten = "\"" + std::string(150, 'x') + "say \\\"hi\\\"" +
                              std::string(150, 'y') + "\"";
    struct Case {
        std::string text;
        std::string written;
    } cases[] = {
        {"plain", "\"plain\""},
        {"", "\"\""},
        {"a \"quoted\" word", "\"a \\\"quoted\\\" word\""},
        {"C:\\dir\\file", "\"C:\\dir\\file\""},
        {"two\\\\back", "\"two\\\\back\""},
        {"line\nbreak", "\"line\nbreak\""},
        // A backslash the lexer would join with a quote cannot be read back: it is left out.
        {"ends in\\", "\"ends in\""},
        {"odd\\\"pair", "\"odd\\\"pair\""},
        {longText, longWritten},
        {std::string(5000, 'L'), "\"" + std::string(5000, 'L') + "\""},
    };
    for (const Case& c : cases) {
        tnValue* v = values.keep(str(c.text.c_str()));
        // The buffer is sized from the expected text, since the 5000-letter case would not fit the
        // 4096 bytes of Buffer. The 64 spare bytes leave room for the terminator.
        std::vector<char> text(c.written.size() + 64, '#');
        // The returned length counts the characters written, including the quotes and any added
        // backslashes, not those of the original string.
        EXPECT_EQ(static_cast<int>(c.written.size()), sprintvalue(text.data(), v)) << c.text;
        EXPECT_EQ(c.written, text.data()) << c.text;
    }
}

TEST(WriterValues, ValueListWrapsOneOrManyValues)
{
    Values values;
    tnValue* one = values.keep(num(1));
    // Values linked one after another become items of a single list, while a vector among them
    // keeps its own brackets.
    tnValue* two = values.keep(chain({num(1), str("b"), vec({num(2)})}));
    EXPECT_EQ("(1)", written([&](char* b) { return sprintvaluelist(b, one); }));
    EXPECT_EQ("(1,\"b\",(2))", written([&](char* b) { return sprintvaluelist(b, two); }));
    // No value at all is an empty list here, unlike sprintvalue, which writes "(nil)" for null.
    EXPECT_EQ("()", written([&](char* b) { return sprintvaluelist(b, nullptr); }));
}

TEST(WriterValues, BoundedWriterCutsButCountsTheWholeText)
{
    Values values;
    tnValue* v = values.keep(vec({str("abc"), num(1)}));
    Buffer b;
    // The whole text is 9 characters long. A size of 5 leaves room for 4 of them and the
    // terminator, but the result still tells the full length, so a caller can measure first and
    // then allocate.
    EXPECT_EQ(9, snprintvalue(b.text, 5, v));
    EXPECT_STREQ("(\"ab", b.text);
    // The byte just past the given size must be untouched.
    EXPECT_EQ('#', b.text[5]);
    // With size 0 nothing is written, not even a terminator, which is why the null buffer on the
    // next line is allowed.
    EXPECT_EQ(9, snprintvalue(b.text, 0, v));
    EXPECT_EQ(9, snprintvalue(nullptr, 0, v));
    EXPECT_EQ(9, snprintvalue(b.text, 100, v));
    EXPECT_STREQ("(\"abc\",1)", b.text);
}

namespace {

// A vector of n strings of 200 letters: far longer than any fixed buffer.
tnValue* longVector(Values& values, int n)
{
    std::string letters(200, 'k');
    tnValue* v = values.keep(vec({}));
    // The vector holds its first element in an untyped pointer. Viewing that slot as a tnValue*
    // lets one loop fill it and the later next links alike.
    tnValue** tail = reinterpret_cast<tnValue**>(&v->ref.object);
    for (int i = 0; i < n; ++i) {
        *tail = str(letters.c_str());
        // Moves on to the link of the string just added, so the elements stay in order and a count
        // of 0 leaves the vector empty.
        tail = &(*tail)->next;
    }
    return v;
}

}  // namespace

TEST(WriterValues, PrintValueWritesTheWholeValueAndANewline)
{
    Values values;
    testing::internal::CaptureStdout();
    EXPECT_EQ(1, printvalue(values.keep(vec({num(1), num(2)}))));
    // Null prints as "(nil)" and still counts as a success; the result is 1, not a length.
    EXPECT_EQ(1, printvalue(nullptr));
    EXPECT_EQ("(1,2)\n(nil)\n", testing::internal::GetCapturedStdout());

    tnValue* big = longVector(values, 50);
    testing::internal::CaptureStdout();
    printvalue(big);
    std::string out = testing::internal::GetCapturedStdout();
    // Each string takes 200 letters, two quotes and a comma, 203 in all, which makes 10152
    // characters with the brackets and newline. Text cut at a fixed size would fall short of this.
    EXPECT_EQ(1u + 50u * 203u + 1u, out.size());  // "(" 50 x "\"k..k\"," less one "," plus ")\n"
}

TEST(WriterValues, TamsprintHoldsValuesOfAnyLength)
{
    Values values;
    tnValue* big = longVector(values, 50);
    char* text = big->tamsprint();
    // One less than the printed output above, since no newline is added: 10151 characters.
    EXPECT_EQ(50u * 203u + 1u, std::strlen(text));
    EXPECT_EQ(0, std::strncmp("(\"kkk", text, 5));
    EXPECT_STREQ("2.5000", values.keep(num(2.5f))->tamsprint());
}

// Name lists

namespace {

void objectName(char* out, size_t size, void* object)
{
    // The list writer passes the size of its scratch room, and snprintf cuts the name to fit. The
    // list must hold pointers stored as tnObject, because the untyped pointer is cast straight
    // back.
    std::snprintf(out, size, "%s", static_cast<tnObject*>(object)->getName());
}

}  // namespace

TEST(WriterLists, NamesUpToTheWidthThenAnEllipsis)
{
    // These live on the stack, so the list may point to them but must not delete them.
    tnObject alpha, beta, gamma;
    alpha.setName("alpha");
    beta.setName("beta");
    gamma.setName("gamma");
    gList* list = nullptr;
    for (tnObject* o : {&alpha, &beta, &gamma})
        gList::append(&list, o);
    struct Case {
        // Names may fill the width less five characters, not counting the blank after the last
        // one. "alpha beta " is 11 characters and gamma makes 16: too many at width 20, where the
        // limit is 15, but just right at 21. Below width 10 not even alpha fits.
        int width;
        const char* text;
    } cases[] = {
        {20, "alpha beta ..."},  // gamma would pass 15 characters
        {21, "alpha beta gamma "},
        {10, "alpha ..."},
        {9, "..."},
        {0, "..."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, written([&](char* b) { return sprintlist(b, list, objectName, c.width); }))
            << c.width;
    // An empty list gives its own text instead of an ellipsis, and the figure list writer follows
    // the same rule.
    EXPECT_EQ("(empty)", written([](char* b) { return sprintlist(b, nullptr, objectName, 20); }));
    EXPECT_EQ("(empty)", written([](char* b) { return sprintfigurelist(b, nullptr, 20); }));
    gList::destroy(&list, nullptr);
}

// The scratch room of a name is 80 bytes: a longer name is cut to 79 characters.
TEST(WriterLists, LongNamesAreCutToTheirScratchRoom)
{
    tnObject named;
    std::string name(300, 'n');
    named.setName(name.c_str());
    gList* list = nullptr;
    gList::append(&list, &named);
    // The width of 1000 is far above the name's length, so the cut to 79 comes from the scratch
    // room alone and no ellipsis appears. The last character is the usual blank after a name.
    EXPECT_EQ(std::string(79, 'n') + " ",
              written([&](char* b) { return sprintlist(b, list, objectName, 1000); }));
    gList::destroy(&list, nullptr);
}

// DOF chains


TEST(WriterDofChains, AxesInChainOrder)
{
    // Each row gives the kind letter and the three components of the axis, in chain order.
    DofChain chain({{'r', 0, 0, 1}, {'r', 1, 0, 0}, {'r', 0, 1, 0}});
    EXPECT_EQ("R(z) * R(x) * R(y)",
              written([&](char* b) { return sprintdofaxis(b, chain.first()); }));
    // The length of an axis is dropped but its sign is kept, so (0,0,-2) is written as -z.
    DofChain moves({{'t', 0, -1, 0}, {'r', 0, 0, -2}});
    EXPECT_EQ("T(-y) * R(-z)", written([&](char* b) { return sprintdofaxis(b, moves.first()); }));
    EXPECT_EQ("", written([](char* b) { return sprintdofaxis(b, nullptr); }));
}

// Values and limits print by kind; rests and tolerances as angles whatever the kind; stiffness and
// damping with two decimals, 0 for a DOF without its physics record.
TEST(WriterDofChains, OneItemPerDOF)
{
    startUp();
    DofChain chain({{'r', 0, 0, 1}, {'t', 1, 0, 0}});
    // One rotation and one translation, so each line below shows whether the writer chooses the
    // unit by kind.
    tnDOF* r = chain.at(0);
    tnDOF* t = chain.at(1);
    r->value = PI / 2;
    t->value = 2.5f;
    r->lower = -PI / 4;
    t->lower = -3;
    r->upper = PI;
    t->upper = 4;
    r->rest = PI / 2;
    // Although this is a translation, its rest is taken as one radian and printed as 57.2958deg.
    t->rest = 1;
    t->tolerance = PI / 4;
    // Asking for the record creates it, so only the rotation is asked here; the translation stays
    // without one and has to print 0.00.
    GetDofPhys(r)->stiffness = 0.25f;
    GetDofPhys(r)->damping = 1.5f;
    tnDOF* dof = chain.first();
    struct Case {
        // The chain writers share this signature, so one table can run them all on the same chain.
        int (*write)(char*, tnDOF*);
        const char* text;
    } cases[] = {
        {sprintdisplacement, "(90.0000deg,2.5000cm)"},
        {sprintllimit, "(-45.0000deg,-3.0000cm)"},
        {sprintulimit, "(180.0000deg,4.0000cm)"},
        {sprintrest, "(90.0000deg,57.2958deg)"},
        {sprinttolerance, "(0.0000deg,45.0000deg)"},
        {sprintstiff, "(0.25,0.00)"},
        {sprintdamp, "(1.50,0.00)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, written([&](char* b) { return c.write(b, dof); }));
    EXPECT_EQ(nullptr, t->phys);  // writing made no record
    EXPECT_EQ("()", written([](char* b) { return sprintdisplacement(b, nullptr); }));
}

TEST(WriterDofChains, FieldsWriteOnlyWhatIsNotAllZero)
{
    startUp();
    DofChain chain({{'r', 0, 0, 1}, {'t', 1, 0, 0}});
    tnDOF* r = chain.at(0);
    tnDOF* t = chain.at(1);
    const char* type = "type = R(z) * T(x);\n";
    // With all values at zero only the type line remains, even though the flag asks for the
    // displacement.
    EXPECT_EQ(type, written([&](char* b) { return sprintdoffields(b, r, 1, 0); }));

    t->value = 2;
    // The third argument decides whether the displacement may be written: 0 leaves it out although
    // a value is set.
    EXPECT_EQ(type, written([&](char* b) { return sprintdoffields(b, r, 0, 0); }));
    // One non-zero value brings the line for the whole chain, so the rotation's zero is printed
    // too.
    EXPECT_EQ(std::string(type) + "displacement = (0.0000deg,2.0000cm);\n",
              written([&](char* b) { return sprintdoffields(b, r, 1, 0); }));

    // One non-zero limit brings both limit lines; stiffness and damping are never written.
    t->lower = -1;
    r->rest = PI / 2;
    t->tolerance = PI;
    GetDofPhys(r)->stiffness = 0.5f;
    GetDofPhys(r)->damping = 0.5f;
    // The last argument is an indent level: two levels of four blanks stand in front of every
    // line.
    const std::string in(8, ' ');
    // The forms differ from the single writers above: the translation's rest is now a length,
    // 0.0000cm, and the tolerance is written as plain radians without a unit. The order of the
    // lines is fixed, with the displacement last.
    EXPECT_EQ(in + type + in + "llimit = (0.0000deg,-1.0000cm);\n" + in +
                  "ulimit = (0.0000deg,0.0000cm);\n" + in + "rest = (90.0000deg,0.0000cm);\n" +
                  in + "tolerance = (0,3.1415927);\n" + in +
                  "displacement = (0.0000deg,2.0000cm);\n",
              written([&](char* b) { return sprintdoffields(b, r, 1, 2); }));
}

TEST(WriterDofChains, ValuesOfChainsAndJointReferences)
{
    startUp();
    DofChain chain({{'r', 0, 0, 1}, {'t', 1, 0, 0}});
    // A value that holds a DOF chain prints just like sprintdofaxis, with the axes and no
    // displacements.
    tnValue dofs(chain.first());
    EXPECT_EQ("R(z) * T(x)", written([&](char* b) { return sprintvalue(b, &dofs); }));

    tnFigureImp* fig = new tnFigureImp("fig");
    // The joint's full name includes that of its figure, which gives the "fig.knee" in the texts
    // below.
    tnJointImp* knee = tnJointImp::create("knee", fig);
    tnValue ref;
    ref.set(knee, 2);
    EXPECT_EQ("fig.knee->displacement[2]", written([&](char* b) { return sprintvalue(b, &ref); }));
    // A negative index means the whole displacement, so no brackets follow; 0 and up would name a
    // single component.
    ref.set(knee, -1);
    EXPECT_EQ("fig.knee->displacement", written([&](char* b) { return sprintvalue(b, &ref); }));
    // Without a joint there is nothing to name, and the text is empty whatever the index.
    ref.set(nullptr, 0);
    EXPECT_EQ("", written([&](char* b) { return sprintvalue(b, &ref); }));
}
