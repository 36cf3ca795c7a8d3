// Token kinds and token texts of the lexer.
#include <string>
#include <vector>

#include "language/test_lexer_support.h"

namespace {

struct TokenCase {
    const char* name;
    std::string input;
    std::vector<Token> expected;
};

const Token NL{LX_NEWLINE, ""};
Token id(const char* t) { return {LX_IDENTIFIER, t}; }
Token num(const char* t) { return {LX_NUMBER, t}; }
Token str(const char* t) { return {LX_STRING, t}; }
Token hex(const char* t) { return {LEX_KIND_HEXNUMBER, t}; }
Token op(int kind) { return {kind, ""}; }

const std::vector<TokenCase> tokenCases = {
    {"dotted full name", "figure.seg_1.site2 x", {id("figure.seg_1.site2"), id("x")}},
    {"punctuation continues a name", "a!b#c%d&e|f~g", {id("a!b#c%d&e|f~g")}},
    {"number then unit", "10cm 2.5mm", {num("10"), id("cm"), num("2.5"), id("mm")}},
    {"hexadecimal", "0x1Fz 0XaB", {hex("0x1F"), id("z"), hex("0XaB")}},
    {"hexadecimal needs a final 0", "1x 10x7", {num("1"), id("x"), hex("10x7")}},
    {"exponent with minus", "1.5e-3 2E7", {num("1.5e-3"), num("2E7")}},
    {"exponent with plus ends at e", "1e+5", {num("1e"), op(LX_PLUS), num("5")}},
    {"e before a letter stays", "2ecm", {num("2e"), id("cm")}},
    {"second dot starts a number", "1.2.3 .5", {num("1.2"), num(".3"), num(".5")}},
    {"dot after exponent", "1.5e3.2", {num("1.5e3"), num(".2")}},
    {"arrow", "a->b", {id("a"), op(LX_ARROW), id("b")}},
    {"minus blank greater", "- >", {op(LX_MINUS), op(LX_INVALID)}},
    {"negative number", "-4", {op(LX_MINUS), num("4")}},
    {"single characters", ",()[]{};=+*/$:^@!",
     {op(LX_COMMA), op(LX_LPAREN), op(LX_RPAREN), op(LX_LBRACKET), op(LX_RBRACKET),
      op(LX_LBRACE), op(LX_RBRACE), op(LX_SEMI), op(LX_ASSIGN), op(LX_PLUS), op(LX_TIMES),
      op(LX_DIVIDE), op(LX_DOLLARSIGN), op(LEX_KIND_COLON), op(LEX_KIND_CARET),
      op(LEX_KIND_ATSIGN), op(LEX_KIND_PUNCT)}},
    {"invalid characters", "'<>?\\`\x01\x1f\x80\xff",
     std::vector<Token>(10, op(LX_INVALID))},
    {"carriage return", "a\r\nb", {id("a"), op(LX_INVALID), NL, id("b")}},
    {"blanks and tabs", " \t a \t\t b ", {id("a"), id("b")}},
    {"path with backslashes", "\"C:\\dir\\new\" x", {str("C:\\dir\\new"), id("x")}},
    {"escaped quote", "\"say \\\"hi\\\"\";", {str("say \"hi\""), op(LX_SEMI)}},
    {"unterminated string", "\"open to the end", {str("open to the end")}},
    {"backslash at the end", "\"ends \\", {str("ends \\")}},
    {"newline inside a string", "\"two\nlines\"", {str("two\nlines")}},
    {"high bytes inside a string", "\"\xc3\xa9t\xff\"", {str("\xc3\xa9t\xff")}},
    {"comment", "a /* x \n y **/ b", {id("a"), id("b")}},
    {"slash star slash is not closed", "/*/ x */ y", {id("y")}},
    {"unterminated comment", "a /* never closed", {id("a")}},
    {"division", "a/b", {id("a"), op(LX_DIVIDE), id("b")}},
    {"DEL ends the input", "a\x7f b c", {id("a")}},
};

TEST(LexerTokens, KindsAndTexts)
{
    for (const TokenCase& c : tokenCases)
        EXPECT_EQ(lexString(c.input.c_str()), c.expected) << c.name;
}

TEST(LexerTokens, ZeroByteEndsTheInputForGood)
{
    const char text[] = "a \0 b";
    FILE* file = fmemopen(const_cast<char*>(text), sizeof text - 1, "r");
    ASSERT_NE(file, nullptr);
    ainitlex("mem", "zero", file, sizeof text - 1, "tamsel: ");
    EXPECT_EQ(readTokens(), std::vector<Token>{id("a")});
    EXPECT_EQ(dolex(), LX_EOF);
    EXPECT_EQ(dolex(), LX_EOF);
    terminatelex();
}

TEST(LexerTokens, EndFlagStopsReadingUntilANewInput)
{
    sinitlex("a b", "tamsel: ");
    EXPECT_EQ(dolex(), LX_IDENTIFIER);
    lexend = 1;
    EXPECT_EQ(dolex(), LX_EOF);
    terminatelex();
    EXPECT_EQ(lexend, 0);
    lexend = 1;
    sinitlex("c", "tamsel: ");
    EXPECT_EQ(readTokens(), std::vector<Token>{id("c")});
    lexend = 1;
    ASSERT_EQ(initlex(lexData("inner.tam").c_str(), "tamsel: "), 1);
    EXPECT_EQ(dolex(), LX_IDENTIFIER);
}

TEST(LexerTokens, NewlinesInCommentsCountButNotInStrings)
{
    ScratchDir dir;
    std::string path = dir.write("lines.tam", "a /* one\ntwo\n */ \"x\ny\" b\nc");
    ASSERT_EQ(initlex(path.c_str(), "tamsel: "), 1);
    EXPECT_EQ(readTokens(3), (std::vector<Token>{id("a"), str("x\ny"), id("b")}));
    EXPECT_EQ(positionLine(), 3);
    EXPECT_EQ(readTokens(2), (std::vector<Token>{NL, id("c")}));
    EXPECT_EQ(positionLine(), 4);
    terminatelex();
}

TEST(LexerTokens, OverLongTokenIsCutInsideTheBuffer)
{
    std::string name(LEX_TEXT_SIZE + 500, 'n');
    std::string text = name + " \"" + std::string(LEX_TEXT_SIZE + 1, 's') + "\" short";
    sinitlex(text.c_str(), "tamsel: ");
    EXPECT_EQ(dolex(), LX_IDENTIFIER);
    EXPECT_EQ(lexleng, LEX_TEXT_SIZE);
    EXPECT_EQ(std::string(lextext), name.substr(0, LEX_TEXT_SIZE - 1));
    EXPECT_EQ(dolex(), LX_STRING);
    EXPECT_EQ(lexleng, LEX_TEXT_SIZE);
    EXPECT_EQ(dolex(), LX_IDENTIFIER);
    EXPECT_STREQ(lextext, "short");
    EXPECT_EQ(lexleng, 5);
    terminatelex();
}

TEST(LexerTokens, LongestTokenThatFits)
{
    std::string name(LEX_TEXT_SIZE - 1, 'k');
    sinitlex(name.c_str(), "");
    EXPECT_EQ(dolex(), LX_IDENTIFIER);
    EXPECT_EQ(lexleng, LEX_TEXT_SIZE - 1);
    EXPECT_EQ(std::string(lextext), name);
}

TEST(LexerTokens, SampleFileReadsAsTheLanguageExpects)
{
    ASSERT_EQ(initlex(lexData("sample.tam").c_str(), "tamsel: "), 1);
    std::vector<Token> tokens = readTokens();
    std::vector<Token> expected = {
        id("figure"), id("arm"), op(LX_LBRACE), NL,
        id("segment"), id("upper.arm_1"), op(LX_LBRACE), id("location"), op(LX_ASSIGN),
        op(LX_LPAREN), num("0"), op(LX_COMMA), num("10"), id("cm"), op(LX_COMMA), num("2.5e-1"),
        op(LX_RPAREN), op(LX_SEMI), op(LX_RBRACE), NL,
        id("color"), op(LX_ASSIGN), hex("0x1F"), op(LX_SEMI), id("name"), op(LX_ASSIGN),
        str("C:\\dir\\x"), op(LX_SEMI), NL,
        id("joint"), id("elbow"), op(LX_ARROW), id("displacement"), op(LX_LBRACKET), num("2"),
        op(LX_RBRACKET), op(LX_ASSIGN), op(LX_DOLLARSIGN), op(LEX_KIND_CARET),
        op(LEX_KIND_ATSIGN), op(LX_SEMI), NL,
        op(LX_RBRACE), NL};
    EXPECT_EQ(tokens, expected);
    EXPECT_EQ(positionLine(), 7);
}

TEST(LexerTokens, NamesOfTheKinds)
{
    EXPECT_STREQ(lextokennames[LX_EOF], "LX_EOF");
    EXPECT_STREQ(lextokennames[LX_ARROW], "LX_ARROW");
    EXPECT_STREQ(lextokennames[LX_IDENTIFIER], "LX_IDENTIFIER");
    EXPECT_STREQ(lextokennames[LX_NEWLINE], "LX_NEWLINE");
    EXPECT_EQ(LX_NEWLINE, 20);
}

}  // namespace
