// What the lexer tells the message functions while text is read: position lines, echoed source
// lines and progress reports.
#include <string>
#include <vector>

#include "language/test_lexer_support.h"
#include "support/MessageCapture.h"
#include "tnMessages.h"

namespace {

// Reads tokens until an identifier with this text has been read.
void readUpTo(const char* word)
{
    // Returning right after the word leaves the lexer in the middle of the line, so an echo asked
    // for next ends at what has been read so far.
    for (int kind = dolex(); kind != LX_EOF; kind = dolex()) {
        if (kind == LX_NEWLINE)
            resetlexline();
        if (kind == LX_IDENTIFIER && std::string(lextext) == word)
            return;
    }
    // FAIL leaves only this helper; the calling test runs on.
    FAIL() << "no " << word;
}

class LexerMessages : public ::testing::Test {
protected:
    ScratchDir dir;
    // Collects messages by channel, 'E' for errors, 'W' for warnings and 'I' for progress, for as
    // long as the test runs.
    MessageCapture capture;
};

TEST_F(LexerMessages, FirstMessageOfALineCarriesPositionAndEcho)
{
    std::string path = dir.write("two.tam", "alpha beta\ngamma delta\n");
    ASSERT_EQ(initlex(path.c_str(), "tamsel: "), 1);
    readUpTo("alpha");
    EXPECT_EQ(error("first %d\n", 1), 1);
    EXPECT_EQ(error("second\n"), 1);
    readUpTo("gamma");
    EXPECT_EQ(warning("careful\n"), 1);
    // One letter for each piece sent: e is the position line, t the echoed source line and m the
    // message itself.
    EXPECT_EQ(capture.kinds('E'), "etmm");
    EXPECT_EQ(capture.texts('E'),
              (std::vector<std::string>{"tamsel: error: \"" + path + "\", line 1: \n", "alpha \n",
                                        "first 1\n", "second\n"}));
    EXPECT_EQ(capture.kinds('W'), "etm");
    EXPECT_EQ(capture.texts('W'),
              (std::vector<std::string>{"tamsel: warning: \"" + path + "\", line 2: \n",
                                        "gamma \n", "careful\n"}));
    // Two lines have been echoed by now, so the count does not add up over the input.
    EXPECT_EQ(lexechocount, 1);
}

TEST_F(LexerMessages, RefusedPositionLineStopsTheError)
{
    std::string path = dir.write("refuse.tam", "one two\n");
    ASSERT_EQ(initlex(path.c_str(), "tamsel: "), 1);
    readUpTo("one");
    // The answer is static and so holds for the calls that follow until it is set back below.
    MessageCapture::answer() = 0;
    EXPECT_EQ(error("refused\n"), 0);
    // The refused position line keeps both the echo and the text from being sent.
    EXPECT_EQ(capture.kinds('E'), "e");
    MessageCapture::answer() = 1;
    EXPECT_EQ(error("again\n"), 1);  // the line had its position line already
    // The second call adds only its text: the refused attempt used up the position line and the
    // echo of this line.
    EXPECT_EQ(capture.kinds('E'), "em");
    // Both calls were counted, the refused one included.
    EXPECT_EQ(seterrorcnt(0), 2);
}

TEST_F(LexerMessages, StringInputHasPrefixButNoFileOrLine)
{
    sinitlex("x y\nz", "tamsel: ");
    readUpTo("x");
    error("bad\n");
    EXPECT_EQ(capture.texts('E'), (std::vector<std::string>{"tamsel: error: \n", "x \n", "bad\n"}));
    readUpTo("z");
    warning("odd\n");
    EXPECT_EQ(capture.texts('W'),
              (std::vector<std::string>{"tamsel: warning: \n", "z\n", "odd\n"}));
}

TEST_F(LexerMessages, MissingIncludeNamesTheIncludingLine)
{
    std::string path = dir.write("main.tam", "a\nb [\"gone.tam\"]\n");
    ASSERT_EQ(initlex(path.c_str(), "tamsel: "), 1);
    readUpTo("b");
    ASSERT_EQ(dolex(), LX_LBRACKET);
    ASSERT_EQ(dolex(), LX_STRING);
    // The failed push leaves main.tam current, which is why the message can point at the line
    // holding the include.
    EXPECT_EQ(pushlexfile((dir.path() + "/gone.tam").c_str()), 0);
    EXPECT_EQ(capture.texts('E'),
              (std::vector<std::string>{"tamsel: error: \"" + path + "\", line 2: \n",
                                        "b [\"gone.tam\"\n",
                                        "can't open file " + dir.path() + "/gone.tam!!!\n"}));
}

TEST_F(LexerMessages, IncludedAndIncludingFilesEachGetTheirPositions)
{
    std::string outer = lexData("outer.tam");
    std::string inner = lexData("inner.tam");
    ASSERT_EQ(initlex(outer.c_str(), "psurf: "), 1);
    readUpTo("include");
    ASSERT_EQ(dolex(), LX_STRING);
    ASSERT_EQ(pushlexfile(inner.c_str()), 1);
    readUpTo("inner_b");
    error("in inner\n");
    // Back in the outer file, still on the line of the include; what had been read of that line
    // was kept while the inner file was open and can be echoed.
    EXPECT_EQ(poplex(), 0);
    error("in outer\n");  // the same line number as before, in another file
    EXPECT_EQ(capture.texts('E'),
              (std::vector<std::string>{"psurf: error: \"" + inner + "\", line 2: \n", "inner_b \n",
                                        "in inner\n",
                                        "psurf: error: \"" + outer + "\", line 2: \n",
                                        "include \"inner.tam\"\n", "in outer\n"}));
}

TEST_F(LexerMessages, PositionLineOncePerLineNumber)
{
    sinitlex("a\nb", "tamsel: ");
    char out[2050];
    // 8 characters of prefix, 7 of "error: ", the newline and the terminating zero make 17, so the
    // zero is counted. With the 9 of "warning: " the later call gives 19.
    EXPECT_EQ(getlexprefix(out, "error: "), 17);
    EXPECT_STREQ(out, "tamsel: error: \n");
    // The line has been named already; the call gives 0 until the newline below moves the number
    // on.
    EXPECT_EQ(getlexprefix(out, "error: "), 0);
    readTokens(2);  // a, newline
    EXPECT_EQ(getlexprefix(out, "warning: "), 19);
}

TEST_F(LexerMessages, LongLineEchoKeepsBeginningAndEnd)
{
    std::string line;
    for (int i = 0; i < 500; ++i) {
        char word[16];
        snprintf(word, sizeof word, "w%04d ", i);
        line += word;
    }
    line += ";";
    std::string content = "first\n" + line + "\nlast;\n";
    std::string path = dir.write("long.tam", content);
    ASSERT_EQ(initlex(path.c_str(), "tamsel: "), 1);
    readUpTo("w0499");
    ASSERT_EQ(dolex(), LX_SEMI);
    std::vector<char> out(2050);
    int n = getlexline(out.data());
    // "first\n" takes 6 bytes and the 500 words 3000, so the semicolon is at 3006 and end is 3007.
    size_t end = content.find(';') + 1;
    // The line covers three blocks and the middle one is dropped: 1018 bytes from the first, 959
    // from the third and the added newline, 1978 in all.
    std::string expected = content.substr(6, 1024 - 6) + content.substr(2048, end - 2048) + "\n";
    EXPECT_EQ(std::string(out.data()), expected);
    // Here the result is the text length without the terminating zero, unlike that of
    // getlexprefix.
    EXPECT_EQ(n, static_cast<int>(expected.size()));
    EXPECT_EQ(lexechocount, 1);
    // The next line echoes on its own again.
    ASSERT_EQ(dolex(), LX_NEWLINE);
    resetlexline();
    readUpTo("last");
    ASSERT_EQ(dolex(), LX_SEMI);
    getlexline(out.data());
    EXPECT_STREQ(out.data(), "last;\n");
}

TEST_F(LexerMessages, LineStartingAtABlockKeepsItsBeginning)
{
    // The second line starts exactly at the second block and runs into the third.
    std::string first(1023, ' ');
    std::string line = "start " + std::string(1500, 'x') + " end";
    std::string path = dir.write("edge.tam", first + "\n" + line);
    ASSERT_EQ(initlex(path.c_str(), "tamsel: "), 1);
    // The blanks are skipped, so this one token uses up the first block to its last byte, and the
    // start of the next line lies in a block not yet needed.
    ASSERT_EQ(dolex(), LX_NEWLINE);
    resetlexline();
    // The line is 1510 bytes long and ends at 2534, past the third block's start at 2048, so its
    // beginning has to outlive another refill.
    readUpTo("end");
    std::vector<char> out(2050);
    getlexline(out.data());
    std::string echo(out.data());
    EXPECT_EQ(echo.substr(0, 6), "start ");
    EXPECT_EQ(echo.substr(echo.size() - 5), " end\n");
}

TEST_F(LexerMessages, EchoAndPrefixStayInsideTheirBuffers)
{
    std::string prefix(3000, 'p');
    std::string text = std::string(5000, 'a') + " " + std::string(100, 'b') + ";";
    sinitlex(text.c_str(), prefix.c_str());
    readTokens(3);
    std::vector<char> out(2050);
    // 1024 characters from the beginning, 1024 from the end and the newline; with the terminating
    // zero they fill the 2050 bytes exactly.
    EXPECT_EQ(getlexline(out.data()), 2049);
    std::string echo(out.data());
    EXPECT_EQ(echo.substr(0, 1024), std::string(1024, 'a'));
    EXPECT_EQ(echo.substr(echo.size() - 102), std::string(100, 'b') + ";\n");
    EXPECT_EQ(getlexprefix(out.data(), "error: "), 2049);
    EXPECT_EQ(strlen(out.data()), 2048u);
    // The 3000-character prefix is cut, yet the newline keeps its place as the last of the 2048
    // characters.
    EXPECT_EQ(out[2047], '\n');
}

TEST_F(LexerMessages, CallerOwnedFileEchoesAnEmptyLine)
{
    std::string path = dir.write("owned.tam", "word next");
    FILE* file = fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    finitlex(file, "rps", 1, "tamsel: ");
    readUpTo("word");
    error("oops\n");
    EXPECT_EQ(capture.texts('E'),
              (std::vector<std::string>{"tamsel: error: \"rps\", line 1: \n", "\n", "oops\n"}));
    // Comes before fclose so that the lexer lets go of the stream, which it does not close itself.
    terminatelex();
    fclose(file);
}

TEST_F(LexerMessages, ProgressReportShowsOnePerCentSign)
{
    // The name is full of format characters and must come out unchanged, so it may not be used as
    // a format.
    std::string path = dir.write("odd%d%s%%name.tam", "ab\ncd\n");
    ASSERT_EQ(initlex(path.c_str(), "tamsel: "), 1);
    // "ab" and the newline are 3 of 6 bytes, hence 50%.
    readTokens(2);
    reportlex();
    EXPECT_EQ(capture.texts('I'),
              std::vector<std::string>{"tamsel: file \"" + path + "\", line 2 (50%)"});
}

TEST_F(LexerMessages, ProgressReportOfRegionsAndUnknownSizes)
{
    std::string text = "skip" + std::string("ab\ncd\nef\ngh\n") + "tail";
    FILE* region = fmemopen(text.data(), text.size(), "r");
    ASSERT_NE(region, nullptr);
    fseek(region, 4, SEEK_SET);
    ainitlex("pack.tar", "m%s.env", region, 12, "psurf: ");
    // 3 of the region's 12 bytes give 25%; the 4 bytes skipped before it and the tail do not
    // count.
    readTokens(2);
    reportlex();
    FILE* owned = fmemopen(text.data(), text.size(), "r");
    ASSERT_NE(owned, nullptr);
    // The size of a caller's stream is not known to the lexer, so its report has no percentage.
    finitlex(owned, "stream", 7, "tamsel: ");
    reportlex();
    sinitlex("string", "tamsel: ");
    reportlex();  // nothing for a string
    EXPECT_EQ(capture.texts('I'),
              (std::vector<std::string>{"psurf: file \"pack.tar(m%s.env)\", line 2 (25%)",
                                        "tamsel: file \"stream\", line 7 "}));
    // The inputs end in reverse order: the string, then the caller's stream, which only then may
    // be closed, and last the region, whose stream the lexer closes.
    terminatelex();
    terminatelex();
    fclose(owned);
    terminatelex();
}

TEST_F(LexerMessages, NewlinesReportProgressWhenTheTimerAllows)
{
    std::string path = dir.write("paced.tam", "a\nb\nc\n");
    ASSERT_EQ(initlex(path.c_str(), "tamsel: "), 1);
    setmessageinterval(-1);  // every newline is due
    readTokens();
    EXPECT_EQ(capture.texts('I').size(), 3u);
    EXPECT_EQ(capture.texts('I').back(), "tamsel: file \"" + path + "\", line 4 (100%)");
}

}  // namespace
