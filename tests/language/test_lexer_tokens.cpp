// Token kinds and token texts of the lexer.
#include <string>
#include <vector>

#include "language/test_lexer_support.h"

namespace {

// Checks which tokens the lexer makes of given characters. A table pairs short inputs with their
// whole token lists, each read by lexString as a string input of its own that is ended afterwards,
// so no row affects the next. Separate tests cover what such a row can't show: a zero byte, the
// lexend flag, line numbers, the token length and a sample file. Results arrive in the globals
// lextext and lexleng, which describe just the latest token and must be looked at before the next
// dolex.
struct TokenCase {
    const char* name;
    // Handed over with c_str(), so a zero byte in it would cut the input short.
    std::string input;
    std::vector<Token> expected;
};

const Token NL{LX_NEWLINE, ""};
// The text keeps the prefix and the case of the letters as written.
Token hex(const char* t) { return {LEX_KIND_HEXNUMBER, t}; }
// The empty text matches what readTokens stores for a kind without text; anything else would make
// the comparison fail.
Token opToken(int kind) { return {kind, ""}; }

const std::vector<TokenCase> tokenCases = {
    {"dotted full name", "figure.seg_1.site2 x", {idToken("figure.seg_1.site2"), idToken("x")}},
    {"punctuation continues a name", "a!b#c%d&e|f~g", {idToken("a!b#c%d&e|f~g")}},
    {"number then unit", "10cm 2.5mm", {numToken("10"), idToken("cm"), numToken("2.5"), idToken("mm")}},
    {"hexadecimal", "0x1Fz 0XaB", {hex("0x1F"), idToken("z"), hex("0XaB")}},
    {"hexadecimal needs a final 0", "1x 10x7", {numToken("1"), idToken("x"), hex("10x7")}},
    {"exponent with minus", "1.5e-3 2E7", {numToken("1.5e-3"), numToken("2E7")}},
    {"exponent with plus ends at e", "1e+5", {numToken("1e"), opToken(LX_PLUS), numToken("5")}},
    {"e before a letter stays", "2ecm", {numToken("2e"), idToken("cm")}},
    {"second dot starts a number", "1.2.3 .5", {numToken("1.2"), numToken(".3"), numToken(".5")}},
    {"dot after exponent", "1.5e3.2", {numToken("1.5e3"), numToken(".2")}},
    {"arrow", "a->b", {idToken("a"), opToken(LX_ARROW), idToken("b")}},
    {"minus blank greater", "- >", {opToken(LX_MINUS), opToken(LX_INVALID)}},
    {"negative number", "-4", {opToken(LX_MINUS), numToken("4")}},
    {"single characters", ",()[]{};=+*/$:^@!",
     {opToken(LX_COMMA), opToken(LX_LPAREN), opToken(LX_RPAREN), opToken(LX_LBRACKET), opToken(LX_RBRACKET),
      opToken(LX_LBRACE), opToken(LX_RBRACE), opToken(LX_SEMI), opToken(LX_ASSIGN), opToken(LX_PLUS), opToken(LX_TIMES),
      opToken(LX_DIVIDE), opToken(LX_DOLLARSIGN), opToken(LEX_KIND_COLON), opToken(LEX_KIND_CARET),
      opToken(LEX_KIND_ATSIGN), opToken(LEX_KIND_PUNCT)}},
    {"invalid characters", "'<>?\\`\x01\x1f\x80\xff",
     std::vector<Token>(10, opToken(LX_INVALID))},
    {"carriage return", "a\r\nb", {idToken("a"), opToken(LX_INVALID), NL, idToken("b")}},
    {"blanks and tabs", " \t a \t\t b ", {idToken("a"), idToken("b")}},
    {"path with backslashes", "\"C:\\dir\\new\" x", {strToken("C:\\dir\\new"), idToken("x")}},
    {"escaped quote", "\"say \\\"hi\\\"\";", {strToken("say \"hi\""), opToken(LX_SEMI)}},
    {"unterminated string", "\"open to the end", {strToken("open to the end")}},
    {"backslash at the end", "\"ends \\", {strToken("ends \\")}},
    {"newline inside a string", "\"two\nlines\"", {strToken("two\nlines")}},
    {"high bytes inside a string", "\"\xc3\xa9t\xff\"", {strToken("\xc3\xa9t\xff")}},
    {"comment", "a /* x \n y **/ b", {idToken("a"), idToken("b")}},
    {"slash star slash is not closed", "/*/ x */ y", {idToken("y")}},
    {"unterminated comment", "a /* never closed", {idToken("a")}},
    {"division", "a/b", {idToken("a"), opToken(LX_DIVIDE), idToken("b")}},
    {"DEL ends the input", "a\x7f b c", {idToken("a")}},
};

TEST(LexerTokens, KindsAndTexts)
{
    for (const TokenCase& c : tokenCases)
        EXPECT_EQ(lexString(c.input.c_str()), c.expected) << c.name;
}

TEST(LexerTokens, ZeroByteEndsTheInputForGood)
{
    const char text[] = "a \0 b";
    // The size comes from sizeof because strlen would stop at the zero byte; less the terminator
    // it is 5, so "b" lies inside the region and is still never read.
    FILE* file = fmemopen(const_cast<char*>(text), sizeof text - 1, "r");
    ASSERT_NE(file, nullptr);
    ainitlex("mem", "zero", file, sizeof text - 1, "tamsel: ");
    EXPECT_EQ(readTokens(), std::vector<Token>{idToken("a")});
    EXPECT_EQ(dolex(), LX_EOF);
    EXPECT_EQ(dolex(), LX_EOF);
    terminatelex();
}

TEST(LexerTokens, EndFlagStopsReadingUntilANewInput)
{
    sinitlex("a b", "tamsel: ");
    EXPECT_EQ(dolex(), LX_IDENTIFIER);
    lexend = 1;
    // "b" is still unread; the flag alone ends the reading.
    EXPECT_EQ(dolex(), LX_EOF);
    terminatelex();
    EXPECT_EQ(lexend, 0);
    // Set again before each opening call to show that both sinitlex and initlex clear it.
    lexend = 1;
    sinitlex("c", "tamsel: ");
    EXPECT_EQ(readTokens(), std::vector<Token>{idToken("c")});
    lexend = 1;
    ASSERT_EQ(initlex(lexData("inner.tam").c_str(), "tamsel: "), 1);
    EXPECT_EQ(dolex(), LX_IDENTIFIER);
}

TEST(LexerTokens, NewlinesInCommentsCountButNotInStrings)
{
    ScratchDir dir;
    std::string path = dir.write("lines.tam", "a /* one\ntwo\n */ \"x\ny\" b\nc");
    ASSERT_EQ(initlex(path.c_str(), "tamsel: "), 1);
    EXPECT_EQ(readTokens(3), (std::vector<Token>{idToken("a"), strToken("x\ny"), idToken("b")}));
    // The two newlines in the comment count and the one in the string does not: 1 + 2 = 3. The
    // newline token after "b" then leads to 4.
    EXPECT_EQ(positionLine(), 3);
    EXPECT_EQ(readTokens(2), (std::vector<Token>{NL, idToken("c")}));
    EXPECT_EQ(positionLine(), 4);
    terminatelex();
}

TEST(LexerTokens, OverLongTokenIsCutInsideTheBuffer)
{
    std::string name(LEX_TEXT_SIZE + 500, 'n');
    std::string text = name + " \"" + std::string(LEX_TEXT_SIZE + 1, 's') + "\" short";
    sinitlex(text.c_str(), "tamsel: ");
    EXPECT_EQ(dolex(), LX_IDENTIFIER);
    // A length equal to LEX_TEXT_SIZE marks a cut token; the text itself has one character less,
    // leaving room for the terminating zero.
    EXPECT_EQ(lexleng, LEX_TEXT_SIZE);
    EXPECT_EQ(std::string(lextext), name.substr(0, LEX_TEXT_SIZE - 1));
    // The rest of the long name was consumed with it, so it does not come back as a second
    // identifier.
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
    // The limit from the other side: this name and its terminating zero just fill the buffer, so
    // the true length is given and nothing is cut.
    EXPECT_EQ(lexleng, LEX_TEXT_SIZE - 1);
    EXPECT_EQ(std::string(lextext), name);
}

TEST(LexerTokens, SampleFileReadsAsTheLanguageExpects)
{
    ASSERT_EQ(initlex(lexData("sample.tam").c_str(), "tamsel: "), 1);
    std::vector<Token> tokens = readTokens();
    std::vector<Token> expected = {
        idToken("figure"), idToken("arm"), opToken(LX_LBRACE), NL,
        idToken("segment"), idToken("upper.arm_1"), opToken(LX_LBRACE), idToken("location"), opToken(LX_ASSIGN),
        opToken(LX_LPAREN), numToken("0"), opToken(LX_COMMA), numToken("10"), idToken("cm"), opToken(LX_COMMA), numToken("2.5e-1"),
        opToken(LX_RPAREN), opToken(LX_SEMI), opToken(LX_RBRACE), NL,
        idToken("color"), opToken(LX_ASSIGN), hex("0x1F"), opToken(LX_SEMI), idToken("name"), opToken(LX_ASSIGN),
        strToken("C:\\dir\\x"), opToken(LX_SEMI), NL,
        idToken("joint"), idToken("elbow"), opToken(LX_ARROW), idToken("displacement"), opToken(LX_LBRACKET), numToken("2"),
        opToken(LX_RBRACKET), opToken(LX_ASSIGN), opToken(LX_DOLLARSIGN), opToken(LEX_KIND_CARET),
        opToken(LEX_KIND_ATSIGN), opToken(LX_SEMI), NL,
        opToken(LX_RBRACE), NL};
    EXPECT_EQ(tokens, expected);
    EXPECT_EQ(positionLine(), 7);
}

TEST(LexerTokens, NamesOfTheKinds)
{
    // The table is indexed by kind, so its order must follow the numbers of the kinds. Entries
    // from several places are compared because one left out would shift those after it.
    EXPECT_STREQ(lextokennames[LX_EOF], "LX_EOF");
    EXPECT_STREQ(lextokennames[LX_ARROW], "LX_ARROW");
    EXPECT_STREQ(lextokennames[LX_IDENTIFIER], "LX_IDENTIFIER");
    EXPECT_STREQ(lextokennames[LX_NEWLINE], "LX_NEWLINE");
    // Pins the number itself, so a kind inserted before it that moves the value is noticed.
    EXPECT_EQ(LX_NEWLINE, 20);
}

}  // namespace
