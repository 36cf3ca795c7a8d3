// The lexer read through each kind of input must give the same tokens, lines, echoed lines and
// progress reports as the lexer whose transcripts are recorded here, and progress messages must
// keep coming on a long read.
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tnPlatform.h"
#include "Dstruct.h"
#include "language/test_lexer_support.h"
#include "language/tnLexerInput.h"
#include "support/MessageCapture.h"
#include "tnMessages.h"

namespace {

enum class Mode { String, File, Region, Owned };
const Mode allModes[] = {Mode::String, Mode::File, Mode::Region, Mode::Owned};

uint64_t fnv1a(const std::string& text)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// What one read shows: per token its kind, line, lexleng and lextext; the echoed line at every
// newline and every 7th token; the progress report at every 64th token. Newlines reset the line
// start as the parsers do.
struct Transcript {
    std::string full;
    std::string tokens;  // kinds, texts and lines relative to the first line only
};

Transcript readAll(const std::string& name)
{
    MessageCapture capture;
    Transcript out;
    const int firstLine = lexcurrent()->line;
    char echo[2050];
    for (int n = 0;; ++n) {
        int kind = dolex();
        int line = lexcurrent() ? lexcurrent()->line : -1;
        std::string token = std::to_string(kind) + " " + std::to_string(line - firstLine) + " " +
                            std::to_string(lexleng) + " " + lextext + "\n";
        out.tokens += token;
        out.full += token;
        if (kind == LX_EOF)
            break;
        if (kind == LX_NEWLINE || n % 7 == 0) {
            getlexline(echo);
            out.full += std::string("echo ") + echo;
        }
        if (kind == LX_NEWLINE)
            resetlexline();
        if (n % 64 == 0)
            reportlex();
    }
    out.full += "again " + std::to_string(dolex()) + "\n";
    for (std::string text : capture.texts('I')) {
        replaceAll(text, name, "<file>");
        out.full += "info " + text + "\n";
    }
    return out;
}

// Reads text through one kind of input; files go to dir.
Transcript lexAs(Mode mode, const std::string& text, const ScratchDir& dir)
{
    setmessageinterval(INT_MAX);  // only the reports asked for above
    std::string path;
    std::string framed = "skip" + text + "tail";
    FILE* file = nullptr;
    switch (mode) {
    case Mode::String:
        sinitlex(text.c_str(), "tamsel: ");
        break;
    case Mode::File:
        path = dir.write("soup.tam", text);
        initlex(path.c_str(), "tamsel: ");
        break;
    case Mode::Region:
        file = fmemopen(framed.data(), framed.size(), "r");
        fseek(file, 4, SEEK_SET);
        ainitlex("pack.tar", "soup.env", file, static_cast<int>(text.size()), "psurf: ");
        break;
    case Mode::Owned:
        file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
        finitlex(file, "owned", 1, "tamsel: ");
        break;
    }
    Transcript t = readAll(path.empty() ? "\x01" : path);
    terminatelex();
    if (mode == Mode::Owned)
        fclose(file);
    return t;
}

// Token soup: every kind of token, blanks, comments, strings with escapes and newlines, invalid and
// high bytes, the odd long line and over-long token; no zero or DEL byte, which would end it early.
std::string soup(uint32_t seed, size_t size)
{
    static const char* const pieces[] = {
        "figure", "seg_1.site2", "a!b#c%d&e|f~g", "x", "_u", "0", "10", "2.5", "1.5e-3", "2E7",
        "1e+5", "2ecm", "1.2.3", ".5", "1.5e3.2", "0x1Fz", "0XaB", "10x7", "1x", "0xg", "0e-",
        "->", "- >", "-", "-4", ",", "(", ")", "[", "]", "{", "}", ";", "=", "+", "*", "/", "$",
        ":", "^", "@", "!", "#", "'", "<", ">", "?", "\\", "`", "\r", "\x01", "\x80", "\xff",
        " ", " ", "  ", "\t", "\n", "\n", "\n\n", "/* c */", "/* a\n b **/", "/*/ x */", "/**/",
        "\"str\"", "\"C:\\dir\\new\"", "\"say \\\"hi\\\"\"", "\"two\nlines\"", "\"\xc3\xa9\"",
        "\"\"", "\"\\\\\"", "*/", "a/b", "a/*b*/c"};
    std::mt19937 rng(seed);
    std::string text;
    while (text.size() < size) {
        uint32_t pick = rng() % 1000;
        if (pick == 0)
            text += std::string(2500 + rng() % 2000, 'k');  // a long line, cut in echoes
        else if (pick == 1)
            text += "\"" + std::string(LEX_TEXT_SIZE + rng() % 50, 's') + "\"";  // over-long token
        else
            text += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
        if (rng() % 3 == 0)
            text += ' ';
    }
    return text;
}

// Every kind of input reads the same tokens on the same lines.
void expectSameTokens(const std::string& text, const ScratchDir& dir, const char* what)
{
    std::string reference = lexAs(Mode::String, text, dir).tokens;
    for (Mode mode : {Mode::File, Mode::Region, Mode::Owned})
        EXPECT_EQ(lexAs(mode, text, dir).tokens, reference)
            << what << " read as input kind " << static_cast<int>(mode);
}

TEST(LexerDifferential, TokenSoupMatchesTheRecordedTranscripts)
{
    ScratchDir dir;
    const std::string text = soup(20240611u, 200000);
    // Recorded from the lexer that read a character at a time and checked the clock every line.
    const uint64_t recorded[] = {0xdf2acd558298181bull, 0x1485718816e7f8c6ull,
                                 0x15379665a57ef65cull, 0x0dc5e49df14cc8c7ull};
    int i = 0;
    for (Mode mode : allModes) {
        Transcript t = lexAs(mode, text, dir);
        EXPECT_EQ(fnv1a(t.full), recorded[i++]) << "input kind " << static_cast<int>(mode);
    }
    expectSameTokens(text, dir, "soup");
}

// Fragments that meet a block boundary at every offset: each read must not depend on where the
// file's 1024-byte blocks end.
TEST(LexerDifferential, TokensAcrossBlockBoundaries)
{
    const std::vector<std::string> fragments = {
        "identifier.with.dots!x", "12.5e-7", "0x7fFfz", "1e+2", "\"a \\\"quoted\\\" str\\ing\"",
        "/* comment ** \n with */", "->", "- >", "a/b", "/**/", "\"line\none\"", "\n\n\n", "x\r\n"};
    ScratchDir dir;
    std::string all;
    for (const std::string& fragment : fragments) {
        for (int pad = LEX_BLOCK - static_cast<int>(fragment.size()) - 1; pad <= LEX_BLOCK + 1;
             ++pad) {
            std::string text = std::string(pad - 2, ' ') + "a\n" + fragment + " z";
            expectSameTokens(text, dir, fragment.c_str());
            all += lexAs(Mode::File, text, dir).full + lexAs(Mode::Region, text, dir).full;
        }
    }
    EXPECT_EQ(fnv1a(all), 0x7c950bf21526d27dull);
}

// An included file ends any token it ends with; reading goes on in the includer as if the two
// texts had been read one after the other.
TEST(LexerDifferential, IncludedFileEndsItsLastToken)
{
    const std::vector<std::string> endings = {"inner", "3.5e",   "0x",  "\"open", "/* open",
                                              "-",     "\"a\\",  "a/",  "q\x7f r", ""};
    ScratchDir dir;
    for (const std::string& ending : endings) {
        std::string inner = dir.write("inner.tam", "x\n" + ending);
        std::string rest = "> tail\n";
        ASSERT_EQ(initlex(dir.write("outer.tam", "a\n" + rest).c_str(), "tamsel: "), 1);
        std::vector<Token> tokens = readTokens(2);
        ASSERT_EQ(pushlexfile(inner.c_str()), 1);
        std::vector<Token> after = readTokens();
        terminatelex();
        std::string innerText = "x\n" + ending;
        std::vector<Token> expected = lexString(innerText.c_str());
        for (const Token& t : lexString(rest.c_str()))
            expected.push_back(t);
        EXPECT_EQ(after, expected) << ending;
    }
}

int progressMessages = 0;

int onProgress(char*, int)
{
    ++progressMessages;
    return 1;
}

TEST(LexerDifferential, ProgressKeepsComingOnALongRead)
{
    std::string text;
    for (int i = 0; i < 1000000; ++i)  // tens of milliseconds a read: many messages are due
        text += "w " + std::to_string(i) + "\n";
    ScratchDir dir;
    std::string path = dir.write("long.tam", text);
    setinfohandler(onProgress);
    const int interval = 2;
    setmessageinterval(interval);
    resetmessagetimer();
    const int start = tnPlatform::getTicks();
    int elapsed = 0;
    while (elapsed < 200) {  // reads again until 200 ms of processor time went by
        ASSERT_EQ(initlex(path.c_str(), "tamsel: "), 1);
        while (dolex() != LX_EOF)
            resetlexline();
        terminatelex();
        elapsed = tnPlatform::getTicks() - start;
    }
    setinfohandler(nullptr);
    // A message is due once more than the interval passed: at most one per interval + 1 ticks,
    // and the lines read between two asks of the timer may add little to the wait.
    EXPECT_LE(progressMessages, elapsed / (interval + 1) + 1);
    EXPECT_GE(progressMessages, elapsed / (3 * (interval + 1)));
}

// The time switch traces every ask of the timer, and the lexer asks at every line under it.
TEST(LexerDifferential, TimeSwitchTracesEveryLine)
{
    parsedebugs("time");
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "line\n";
    testing::internal::CaptureStdout();
    lexString(text.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    size_t traces = 0;
    for (size_t at = out.find("timeformessage: "); at != std::string::npos;
         at = out.find("timeformessage: ", at + 1))
        ++traces;
    EXPECT_EQ(traces, 20u);
}

}  // namespace
