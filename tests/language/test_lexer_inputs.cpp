// The lexer's inputs: files read in blocks, includes, nested inputs, regions and caller-owned
// files.
#include <string>
#include <vector>

#include "language/test_lexer_support.h"
#include "support/MessageCapture.h"

namespace {

// Drives the lexer through each way of giving it text: a named file (initlex), a string
// (sinitlex), a byte range of an open stream (ainitlex), a caller's stream (finitlex) and an
// include (pushlexfile). A newly opened input suspends the one before it; terminatelex ends an
// input together with its includes and resumes the one below, while poplex only goes back from an
// included file to its includer. The calls share one global lexer state, so the token text, file
// and position must be taken before the next dolex or push changes them.
std::string currentFile()
{
    char name[LEX_NAME_MAX];
    return getcurrentlexfile(name) ? name : "";
}

// Reads a file, including the file named after every identifier "include" from the including
// file's folder; each identifier is returned with the file and the line it was read from.
struct Placed {
    std::string name;
    std::string file;
    // -1 for a further identifier on a line already asked about, since positionLine answers once
    // per line.
    int line;
};

// Must run before the push, while the including file is still the current one.
std::string includePath(const char* name)
{
    char dir[LEX_NAME_MAX];
    getcurrentlexdir(dir);
    return std::string(dir) + "/" + name;
}

std::vector<Placed> readWithIncludes(int* refused = nullptr)
{
    std::vector<Placed> placed;
    // The end of an included file gives no LX_EOF but continues in its includer, so one flat loop
    // covers all nesting levels.
    for (int kind = dolex(); kind != LX_EOF; kind = dolex()) {
        if (kind == LX_NEWLINE)
            resetlexline();
        if (kind != LX_IDENTIFIER)
            continue;
        placed.push_back({lextext, currentFile(), positionLine()});
        // The name is compared in its stored copy because dolex overwrites lextext. The order of
        // the conditions matters: the string is read only after "include", and refused is tested
        // last so that the push happens even when it is null.
        if (placed.back().name == "include" && dolex() == LX_STRING &&
            pushlexfile(includePath(lextext).c_str()) == 0 && refused)
            ++*refused;
    }
    return placed;
}

TEST(LexerIncludes, ReadingContinuesInTheIncluderWithRightPositions)
{
    std::string outer = lexData("outer.tam");
    std::string inner = lexData("inner.tam");
    ASSERT_EQ(initlex(outer.c_str(), "tamsel: "), 1);
    std::vector<Placed> placed = readWithIncludes();
    std::vector<std::string> names;
    for (const Placed& p : placed)
        names.push_back(p.name);
    // The file name after "include" is missing here because the helper consumes that string
    // itself.
    EXPECT_EQ(names, (std::vector<std::string>{"first", "include", "inner_a", "inner_b", "after"}));
    ASSERT_EQ(placed.size(), 5u);
    EXPECT_EQ(placed[0].file, outer);
    EXPECT_EQ(placed[2].file, inner);
    EXPECT_EQ(placed[2].line, 1);
    EXPECT_EQ(placed[3].file, inner);
    EXPECT_EQ(placed[3].line, 2);
    EXPECT_EQ(placed[4].file, outer);
    EXPECT_EQ(placed[4].line, 3);
    EXPECT_EQ(poplex(), 1);  // the outer file has no includer
    EXPECT_EQ(terminatelex(), 1);
    EXPECT_EQ(terminatelex(), 0);
}

TEST(LexerIncludes, SelfIncludeStopsAtTheDepthLimit)
{
    MessageCapture capture;
    ASSERT_EQ(initlex(lexData("self.tam").c_str(), "tamsel: "), 1);
    int refused = 0;
    std::vector<Placed> placed = readWithIncludes(&refused);
    // The first file plus 64 includes are open when the 65th push is refused; reading then goes on
    // in the innermost copy.
    EXPECT_EQ(refused, 1);
    ASSERT_EQ(capture.errors().size(), 1u);
    EXPECT_EQ(capture.errors()[0],
              "includes nested deeper than 64: can't open file " + lexData("self.tam") + "!!!\n");
    // Every one of the 65 copies is read to its end: one "include" and one "x" each.
    EXPECT_EQ(placed.size(), 2u * (LEX_INCLUDE_MAX + 1));
    // In each copy "x" comes after the include, so the last name read belongs to the outermost
    // copy, reached once all the others have ended.
    EXPECT_EQ(placed.back().name, "x");
    EXPECT_EQ(dolex(), LX_EOF);
}

TEST(LexerIncludes, RefusedFiles)
{
    ScratchDir dir;
    // The file exists and holds plain text, so it is refused for its name.
    std::string compressed = dir.write("packed.env.Z", "a b c");
    MessageCapture capture;
    EXPECT_EQ(pushlexfile(compressed.c_str()), 0);  // no input: nothing to include into
    EXPECT_TRUE(capture.errors().empty());
    EXPECT_EQ(initlex(compressed.c_str(), "tamsel: "), 0);
    EXPECT_EQ(initlex((dir.path() + "/missing.env").c_str(), "tamsel: "), 0);
    // With an input open, the same push that was silent above now reports its failure.
    sinitlex("outer", "tamsel: ");
    EXPECT_EQ(pushlexfile(compressed.c_str()), 0);
    EXPECT_EQ(capture.errors(),
              (std::vector<std::string>{"can't open file " + compressed + "!!!\n",
                                        "can't open file " + dir.path() + "/missing.env!!!\n",
                                        "can't open file " + compressed + "!!!\n"}));
    EXPECT_EQ(readTokens(), std::vector<Token>{idToken("outer")});  // nothing was pushed
}

TEST(LexerInputs, BlockBoundariesKeepTokensAndLines)
{
    // Lines of 10 characters: tokens and newlines straddle every 1024-byte block.
    std::string text;
    for (int i = 0; i < 500; ++i) {
        char line[32];
        snprintf(line, sizeof line, "w%04d %03d\n", i, i % 1000);
        text += line;
    }
    ScratchDir dir;
    ASSERT_EQ(initlex(dir.write("blocks.tam", text).c_str(), "tamsel: "), 1);
    std::vector<Token> tokens = readTokens();
    // Three tokens a line: word, number and newline, hence the index 3 * i below.
    ASSERT_EQ(tokens.size(), 1500u);
    for (int i = 0; i < 500; ++i) {
        char word[16];
        snprintf(word, sizeof word, "w%04d", i);
        EXPECT_EQ(tokens[3 * i].text, word);
    }
    EXPECT_EQ(positionLine(), 501);
}

TEST(LexerInputs, NestedInputResumesTheOuterOneWhereItStopped)
{
    ScratchDir dir;
    std::string file = dir.write("nested.tam", "in1 in2");
    sinitlex("abc+def", "tamsel: ");
    EXPECT_EQ(dolex(), LX_IDENTIFIER);  // "abc", with "+" read ahead
    ASSERT_EQ(initlex(file.c_str(), "psurf: "), 1);
    EXPECT_EQ(dolex(), LX_IDENTIFIER);  // "in1", with the blank read ahead
    sinitlex("x", "tamsel: ");
    EXPECT_EQ(readTokens(), std::vector<Token>{idToken("x")});
    // Ends only the string "x"; the blank read ahead in the file belongs to that input and is
    // still there when it resumes.
    EXPECT_EQ(terminatelex(), 1);
    EXPECT_EQ(readTokens(), std::vector<Token>{idToken("in2")});
    EXPECT_EQ(terminatelex(), 1);
    EXPECT_EQ(readTokens(), (std::vector<Token>{{LX_PLUS, ""}, idToken("def")}));
}

TEST(LexerInputs, TerminateEndsOpenIncludesFirst)
{
    sinitlex("before after", "tamsel: ");
    EXPECT_EQ(dolex(), LX_IDENTIFIER);
    // A string input can include files too; here two includes are stacked on it.
    ASSERT_EQ(pushlexfile(lexData("outer.tam").c_str()), 1);
    ASSERT_EQ(pushlexfile(lexData("inner.tam").c_str()), 1);
    setauxpath("aux");
    EXPECT_EQ(dolex(), LX_IDENTIFIER);
    EXPECT_STREQ(lextext, "inner_a");
    // One call closes inner.tam, outer.tam and the string, so nothing is left for the next one to
    // end.
    EXPECT_EQ(terminatelex(), 1);
    EXPECT_EQ(dolex(), LX_EOF);  // the string input ended with its includes
    EXPECT_EQ(terminatelex(), 0);
}

TEST(LexerInputs, RegionReadsOnlyItsBytes)
{
    std::string inside;
    // 10 * 3 + 90 * 4 + 200 * 5 = 1390 bytes, more than one 1024-byte block, so the limit has to
    // hold across a refill.
    for (int i = 0; i < 300; ++i)
        inside += "r" + std::to_string(i) + " ";
    std::string text = "head tokens " + inside + "tail";
    FILE* file = fmemopen(text.data(), text.size(), "r");
    ASSERT_NE(file, nullptr);
    fseek(file, 12, SEEK_SET);
    // The region starts where the stream stands, after the 12 characters of "head tokens ", and
    // that offset is the result.
    EXPECT_EQ(ainitlex("archive.tar", "member.env", file, static_cast<int>(inside.size()), ""), 12);
    std::vector<Token> tokens = readTokens();
    ASSERT_EQ(tokens.size(), 300u);
    EXPECT_EQ(tokens.front(), idToken("r0"));
    EXPECT_EQ(tokens.back(), idToken("r299"));
    // The archive is named, not the member, and this still works after the end of the region.
    EXPECT_EQ(currentFile(), "archive.tar");
    terminatelex();  // closes the file
}

TEST(LexerInputs, CallerOwnedFileIsReadNoFurtherThanNeeded)
{
    ScratchDir dir;
    std::string path = dir.write("statement.tam", "a = 12; rest");
    FILE* file = fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(finitlex(file, nullptr, 5, "tamsel: "), 1);
    EXPECT_EQ(readTokens(4), (std::vector<Token>{idToken("a"), {LX_ASSIGN, ""}, numToken("12"),
                                                 {LX_SEMI, ""}}));
    // "a = 12;" is 7 bytes: a semicolon is complete by itself, so no character after it is taken
    // from the caller's stream.
    EXPECT_EQ(ftell(file), 7);
    EXPECT_EQ(currentFile(), "(null)");
    EXPECT_EQ(positionLine(), 5);
    terminatelex();
    char rest[16] = "";
    EXPECT_EQ(fgets(rest, sizeof rest, file), rest);  // still open and positioned
    EXPECT_STREQ(rest, " rest");
    fclose(file);
    // Without a stream nothing is opened, so dolex has no input to read.
    EXPECT_EQ(finitlex(nullptr, "none", 1, ""), 0);
    EXPECT_EQ(dolex(), LX_EOF);
}

TEST(LexerInputs, DirectoryOfTheCurrentFile)
{
    struct DirCase {
        const char* path;
        int result;
        const char* dir;
    };
    // The last separator of either kind ends the folder. The result tells a file in the root (1)
    // from a name without a folder (0), as both give an empty text.
    const DirCase cases[] = {{"models/arm/upper.env", 1, "models/arm"},
                             {"C:\\models\\arm.env", 1, "C:\\models"},
                             {"mixed/a\\b.env", 1, "mixed/a"},
                             {"/root.env", 1, ""},
                             {"plain.env", 0, ""}};
    for (const DirCase& c : cases) {
        // The stream only serves to open an input under the wanted name; with a size of 0 nothing
        // is read from it. Each round needs a new one because terminatelex closes it.
        FILE* file = fmemopen(nullptr, 16, "w+");
        ASSERT_NE(file, nullptr);
        ainitlex(c.path, "m", file, 0, "");
        // The old content shows that the buffer is emptied even when the result is 0.
        char dir[LEX_NAME_MAX] = "junk";
        EXPECT_EQ(getcurrentlexdir(dir), c.result) << c.path;
        EXPECT_STREQ(dir, c.dir) << c.path;
        terminatelex();
    }
    sinitlex("no name", "");
    char dir[LEX_NAME_MAX] = "junk";
    EXPECT_EQ(getcurrentlexdir(dir), 0);
    EXPECT_STREQ(dir, "");
    EXPECT_EQ(getcurrentlexfile(dir), 0);
}

TEST(LexerInputs, LongNamesAreCutToTheRoomGiven)
{
    std::string path = std::string(LEX_NAME_MAX + 100, 'd') + "/" + std::string(50, 'f');
    FILE* file = fmemopen(nullptr, 16, "w+");
    ASSERT_NE(file, nullptr);
    ainitlex(path.c_str(), "m", file, 0, "");
    // Larger than the whole path, so a copy that ran past LEX_NAME_MAX would show up as a longer
    // text instead of overwriting other memory.
    std::vector<char> out(LEX_NAME_MAX + 200, 'z');
    EXPECT_EQ(getcurrentlexfile(out.data()), 1);
    EXPECT_EQ(std::string(out.data()), path.substr(0, LEX_NAME_MAX - 1));
    // The first LEX_NAME_MAX - 1 characters hold no slash, so finding a folder at all means that
    // the uncut name was searched.
    EXPECT_EQ(getcurrentlexdir(out.data()), 1);
    EXPECT_EQ(strlen(out.data()), static_cast<size_t>(LEX_NAME_MAX - 1));
    setauxpath(path.c_str());
    EXPECT_EQ(getauxpath(out.data()), LEX_NAME_MAX - 1);
}

TEST(LexerInputs, AuxiliaryPathsOfTheIncludeChain)
{
    char out[LEX_NAME_MAX] = "junk";
    EXPECT_EQ(setauxpath("none"), 0);
    EXPECT_EQ(getauxpath(out), 0);
    EXPECT_STREQ(out, "");
    sinitlex("outer input", "");
    setauxpath("outer");
    initlex(lexData("outer.tam").c_str(), "");
    setauxpath("first");
    setauxpath("base");  // replaces
    pushlexfile(lexData("inner.tam").c_str());
    // A colon follows each path, so "base:" counts 5 and "inc:base:" counts 9, innermost file
    // first.
    EXPECT_EQ(getauxpath(out), 5);  // the included file has none of its own
    setauxpath("inc");
    EXPECT_EQ(getauxpath(out), 9);
    EXPECT_STREQ(out, "inc:base:");  // the outer string input is not an includer
    // 0 means that an includer was resumed; the path of the file just left goes with it.
    EXPECT_EQ(poplex(), 0);
    EXPECT_EQ(getauxpath(out), 5);
    EXPECT_STREQ(out, "base:");
}

TEST(LexerInputs, NothingOpen)
{
    char out[2050] = "junk";
    EXPECT_EQ(dolex(), LX_EOF);
    EXPECT_EQ(getlexline(out), 0);
    EXPECT_EQ(getlexprefix(out, "error: "), 0);
    EXPECT_EQ(getcurrentlexfile(out), 0);
    // Unlike getcurrentlexdir and getauxpath, these three leave the buffer as it was when they
    // have nothing to give.
    EXPECT_STREQ(out, "junk");
    EXPECT_EQ(poplex(), 1);
    EXPECT_EQ(yywrap(), 1);
    EXPECT_EQ(terminatelex(), 0);
    EXPECT_EQ(resetlexline(), 1);
    reportlex();
}

}  // namespace
