// Reading psurf files by name: the surface and the messages readpsurf gives equal those of the
// lexer-driven parse of the same file, over random texts with odd spacing, comments, options,
// curves, patches and errors, and over a file many blocks long; and both equal what this reader
// gave before (recorded digests). Progress messages still come during a long read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "psurf.h"
#include "support/MessageCapture.h"
#include "support/PsurfText.h"
#include "support/ScratchDirectory.h"
#include "support/ScriptFileFinding.h"
#include "tnLexer.h"
#include "tnMessages.h"

namespace {

// Random psurf text: mostly well formed, some of it damaged.
class PsurfTextMaker {
public:
    // The standard fixes the sequence of mt19937, and each draw goes through below rather than a
    // library distribution, so one seed gives the same texts with any standard library. The
    // recorded digests depend on that.
    explicit PsurfTextMaker(uint32_t seed) : m_random(seed) {}

    // Clears what belongs to one text but lets the generator run on, so a text depends on the
    // draws made for those before it. Adding, dropping or reordering a draw anywhere in this class
    // changes the later texts and so their digests.
    std::string text()
    {
        m_out.clear();
        m_nodesBefore = 0;
        m_curvesBefore = 0;
        m_odd = chance(15);
        options(2);
        int groups = 1 + below(2);
        for (int g = 0; g < groups; g++) {
            int csurfs = 1 + below(2);
            for (int c = 0; c < csurfs; c++)
                csurf();
            // csurf has already written the semicolon that ends its own elements; this further one
            // ends the group of csurfs.
            put(";");
            gap();
        }
        if (chance(35))
            damage();
        return m_out;
    }

    // Gives 0 to n - 1. n must be positive, since zero would divide by zero, so callers with a
    // count that may be zero test it first or pass at least 1.
    int below(int n) { return static_cast<int>(m_random() % static_cast<uint32_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }

private:
    void put(const std::string& s) { m_out += s; }

    // Space between tokens: blanks, tabs, newlines and now and then a comment.
    void gap()
    {
        // Single blanks and newlines stand twice in the list, so each is drawn two times in seven.
        static const char* const gaps[] = {" ", " ", "  ", "\t", "\n", "\n", " \n\t "};
        put(gaps[below(7)]);
        if (chance(6))
            comment();
    }

    // Calls gap, which may call comment again, so comments can follow one another. The recursion
    // ends because gap goes on to another comment only six times in a hundred.
    void comment()
    {
        static const char* const bodies[] = {
            "{ a comment }", "{ numbers 1 2 3; [smooth] }", "{ two\nlines }", "{}",
            "{ - -> -x 1e5 0x1F { not nested }", "{ with a / slash }", "{ punct !#%&|~:@^$ }",
            "{ high \xC3\xA9 bytes }", "{ a \"quoted } brace\" }", "{ a /* c } comment */ }"};
        // Entries 8 and 9 hold a closing brace before their last one. They are drawn two times in
        // a hundred; otherwise one of the first eight is taken.
        put(bodies[chance(2) ? 8 + below(2) : below(8)]);
        gap();
    }

    // Cases 0 to 9 come up once in forty draws each and give the unusual spellings. The other
    // thirty draws give plain decimals from 0.000 to 199.999, so most of a text stays well formed.
    std::string number()
    {
        char text[64];
        switch (below(40)) {
        case 0: std::snprintf(text, sizeof text, "%d", below(2000) - 1000); break;
        case 1: std::snprintf(text, sizeof text, "%.6f", (below(20001) - 10000) / 997.0); break;
        case 2: std::snprintf(text, sizeof text, "%g", (below(20001) - 10000) * 1.37e-7); break;
        case 3: std::snprintf(text, sizeof text, "%.9e", (below(20001) - 10000) * 3.1e12); break;
        case 4: std::snprintf(text, sizeof text, ".%d", below(1000)); break;
        case 5: std::snprintf(text, sizeof text, "%d.", below(1000)); break;
        case 6: {
            // Drawn in a statement of its own: two draws among the arguments of one call could be
            // made in either order, and another compiler would then write another text.
            int mantissa = below(100);
            std::snprintf(text, sizeof text, "%dE%d", mantissa, below(40) - 20);
            break;
        }
        // An exponent letter with no digits after it, such as "42e".
        case 7: std::snprintf(text, sizeof text, "%de", below(100)); break;
        case 8: {
            // A number with two points, such as "1.2.3", would change how many numbers a node has,
            // so texts that are not odd get a fixed value here instead.
            if (!m_odd)
                return "8.25";
            int a = below(9), b = below(9);  // in this order
            std::snprintf(text, sizeof text, "%d.%d.%d", a, b, below(9));
            break;
        }
        case 9: std::snprintf(text, sizeof text, "0.1234567890123456789012345"); break;
        default: std::snprintf(text, sizeof text, "%.3f", below(200000) / 1000.0); break;
        }
        // The plus sign comes from the "%.9e" form: 3.1e12 prints as "3.100000000e+12" and is
        // written as "3.100000000e12". Odd texts keep the sign.
        std::string number = text;
        if (!m_odd)  // "e+" ends a number before its "+"
            number.erase(std::remove(number.begin(), number.end(), '+'), number.end());
        return number;
    }

    // Positions in the text count from 1. With a count of 5 this gives "1" to "5", and once in two
    // hundred draws "6" to "8", so that readers also meet references to things that do not exist.
    std::string index(int count)
    {
        if (below(200) == 0)
            return std::to_string(count + 1 + below(3));  // beyond the list
        return std::to_string(1 + below(count > 0 ? count : 1));
    }

    // Writes from none up to the given number of options, each followed by a gap. An option comes
    // from the last five entries, 13 to 17, five times in a hundred and from the first thirteen
    // otherwise.
    void options(int most)
    {
        int n = below(most + 1);
        for (int i = 0; i < n; i++) {
            // The last five give messages or hold a string.
            static const char* const opts[] = {
                "[attribute 0]", "[smooth]", "[flat]", "[big]", "[res 12]", "[ures 4]",
                "[vres 5 6]", "[type bezier]", "[ures 3 4]", "[bound 3]", "[tube (1, 2) (3, 4)]",
                "[type ruled]", "[type sphere]", "[attribute 1]", "[attribute 3 x 2]",
                "[whatever 1 2]", "[type \"coons\"]", "[attribute 70000]"};
            put(opts[chance(5) ? 13 + below(5) : below(13)]);
            gap();
        }
    }

    void node()
    {
        // One number for each put, because the operands of a + may be evaluated in either order
        // and two draws in one expression could change places.
        put(number() + " ");
        put(number());
        put(chance(50) ? " " : "\t");
        put(number());
        if (chance(20))
            put(",");
        if (chance(15)) {
            put(" [rgb (" + number() + ", ");
            put(number() + ",");
            put(number() + ")]");
        }
        gap();
    }

    // Vertices of an element, with texture pairs, an atexture option or times inside when asked.
    void vertices(int count, int referred, bool face, bool curve)
    {
        for (int k = 0; k < count; k++) {
            put(index(referred));
            gap();
        }
        if (face && chance(20)) {
            put("[texture");
            // The comparison counts as 1 when true, so one list in eight is a pair short: a face
            // of four vertices then gets three pairs. The times of a curve below are cut short in
            // the same way.
            for (int k = 0, pairs = count - (below(8) == 0); k < pairs; k++) {
                put(" (" + number() + ",");
                put(number() + ")");
            }
            put("]");
        } else if (face && chance(8)) {
            // Two pairs whatever the number of vertices, which for a face is three to five.
            put("[atexture " + std::to_string(below(4)) + " (0, 0) (1, ");
            put(number() + ")]");
        } else if (curve && chance(30)) {
            put("[time");
            for (int k = 0, times = count - (below(8) == 0); k < times; k++)
                put(" " + number());
            put("]");
        }
        put(";");
        gap();
        options(1);
    }

    void csurf()
    {
        // Five csurfs in a hundred have no nodes, the rest three to eight. Edges and faces are
        // left out when there are none, as they would have nothing to refer to.
        int nodes = chance(5) ? 0 : 3 + below(6);
        for (int n = 0; n < nodes; n++)
            node();
        put(";");
        gap();
        // The count is drawn once, in the loop's initialiser. Drawing it in the condition would
        // draw again at each turn. The face and patch loops below count down for the same reason.
        for (int e = nodes > 0 ? below(3) : 0; e > 0; e--) {
            put(index(nodes) + " ");
            put(index(nodes));
            put(chance(30) ? "," : "");
            gap();
        }
        put(";");
        gap();
        options(1);
        for (int f = nodes > 0 ? below(6) : 0; f > 0; f--)
            vertices(3 + below(3), nodes, true, false);
        // Edges and faces refer to the nodes of their own csurf, but curves refer to those of all
        // csurfs so far, across groups too. A csurf without nodes can therefore still hold curves.
        int all = m_nodesBefore + nodes;
        int curves = 0;
        if (all > 0 && chance(20)) {
            put("curve");
            gap();
            curves = below(4);
            for (int c = 0; c < curves; c++)
                vertices(2 + below(3), all, false, true);
        }
        // Patches likewise number the curves from the start of the text, so a csurf with no curves
        // of its own may have patches once an earlier one wrote curves.
        if (m_curvesBefore + curves > 0 && chance(6)) {
            put("patches");
            gap();
            for (int p = below(3); p > 0; p--)
                vertices(1 + below(4), m_curvesBefore + curves, false, false);
        }
        put(";");
        gap();
        options(1);
        m_nodesBefore = all;
        m_curvesBefore += curves;
    }

    // One change of a character: the reader must give up exactly as before.
    void damage()
    {
        static const char* const pieces[] = {"+", "x", "\"", "/", "\r", "@", ":", "#", "}", "&",
                                             "~", "?", "\x80", "=", "a", "[", "]", ";", "0", "-",
                                             "->", "1e39", "1e-400", "0x1f", "{", "*", "$", "\x7f",
                                             "", "e", ".", ","};  // 28: a zero byte, below
        // The place may be one past the last character. There a piece can only be inserted, and an
        // erasure does nothing.
        size_t at = static_cast<size_t>(below(static_cast<int>(m_out.size()) + 1));
        int which = below(33);
        if (which == 32) {
            if (at < m_out.size())
                m_out.erase(at, 1);
            return;
        }
        // A string made from a literal would end at the zero byte, so this piece is built from a
        // count and a character.
        std::string piece = which == 28 ? std::string(1, '\0') : pieces[which];
        if (chance(50) && at < m_out.size())
            m_out.replace(at, 1, piece);
        else
            m_out.insert(at, piece);
    }

    std::mt19937 m_random;
    std::string m_out;
    // Nodes and curves written by the csurfs already finished; csurf adds its own at its end.
    int m_nodesBefore = 0;
    int m_curvesBefore = 0;
    bool m_odd = false;  // numbers that read as two
};

void add(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Appends printf-style text. Anything beyond 255 characters is cut off, so callers add one value
// or one short line at a time.
void add(std::string& out, const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    out += text;
}

void addFloats(std::string& out, const float* values, int count)
{
    // "%a" loses no bits, so two floats that differ only in the last place, or 0 and -0, give
    // different text.
    for (int k = 0; k < count; k++)
        add(out, " %a", static_cast<double>(values[k]));
    out += "\n";
}

void addInts(std::string& out, const int* values, int count)
{
    for (int k = 0; k < count; k++)
        add(out, " %d", values[k]);
    out += "\n";
}

// Every field a read sets, exactly (floats in hexadecimal).
std::string dump(const tnPsurf* s)
{
    // The random test looks for this text at the start of an outcome to tell a failed read from a
    // surface.
    if (s == nullptr)
        return "(none)\n";
    std::string out;
    add(out, "counts %d %d %d %d %d %d %d flags %x big %d where %d time %d\n", s->nnodes,
        s->nedges, s->nfaces, s->ncurves, s->npatches, s->nattributes, s->ncsurfs, s->flags,
        s->big, s->where, s->globaltime);
    addFloats(out, s->scale, 3);
    for (int c = 0; c < s->ncsurfs; c++) {
        const Pscsurf& k = s->csurfs[c];
        add(out, "csurf %d %d %d %d %d\n", k.ncount, k.ecount, k.fcount, k.ccount, k.pcount);
    }
    for (int n = 0; n < s->nnodes; n++) {
        addFloats(out, s->nodes[n], 3);
        // Colours, texture coordinates, face textures and curve times are optional, and a null
        // array adds nothing to the text.
        if (s->nodecolors)
            addFloats(out, s->nodecolors[n], 3);
        add(out, "flag %d\n", s->nodeflags[n]);
    }
    for (int e = 0; e < s->nedges; e++)
        add(out, "edge %d %d\n", s->edgeheads[e], s->edgetails[e]);
    for (int f = 0; f < s->nfaces; f++) {
        add(out, "face %d %d:", s->faceattributes[f], s->faceflags[f]);
        addInts(out, s->facenodes[f], s->nfacenodes[f]);
        if (s->nfacetexcoords && s->nfacetexcoords[f] > 0) {
            addFloats(out, s->faceus[f], s->nfacetexcoords[f]);
            addFloats(out, s->facevs[f], s->nfacetexcoords[f]);
        }
        if (s->facetextures)
            add(out, "texture %d\n", s->facetextures[f]);
    }
    for (int c = 0; c < s->ncurves; c++) {
        const Pscurve& k = s->curves[c];
        add(out, "curve %d %d %d:", k.type, k.res, k.attribute);
        addInts(out, k.points, k.npoints);
        if (k.times)
            addFloats(out, k.times, k.npoints);
    }
    for (int p = 0; p < s->npatches; p++) {
        const Pspatch& k = s->patches[p];
        add(out, "patch %d %d %d %d %d %d %d:", k.type, k.ures, k.vres, k.ures2, k.vres2,
            k.changed, k.attribute);
        addInts(out, k.curves, k.ncurves);
        addFloats(out, k.axis, 3);
        addFloats(out, k.origin, 3);
    }
    // Appended without add, whose buffer would cut a long path.
    out += s->filename ? s->filename : "(no name)";
    return out + "\n";
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on after the text just put in, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty, as it would be found at
    // every place without end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The surface and the error and warning texts, the scratch directory's name taken out.
std::string outcome(const tnPsurf* s, const MessageCapture& messages, const std::string& root)
{
    std::string out = dump(s);
    // Progress lines, in slot 'I', are left out because how many appear depends on the message
    // timer. The bar ends each text so that trailing blanks show in a comparison.
    for (const CapturedMessage& m : messages.all())
        if (m.slot == 'E' || m.slot == 'W')
            out += std::string(1, m.slot) + m.kind + m.text + "|\n";
    // The directory's path would otherwise get into the digests, which have to be the same
    // wherever the test runs.
    return replaced(out, root, "<dir>");
}

// Mixes in each byte by exclusive or and then multiplies modulo 2^64, in the manner of FNV-1a. The
// start value, the multiplier and the order of the two steps are all built into the recorded
// digests. Taking the characters as unsigned keeps bytes above 127 the same on platforms where
// char is signed.
uint64_t digest(const std::string& text)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

class PsurfReading : public testing::Test {
protected:
    ScriptFileFinding files;
    ScratchDirectory scratch;

    // What readpsurf gives for the text, and what the lexer-driven parse of the same file gives.
    std::pair<std::string, std::string> bothWays(const std::string& text, float* scale)
    {
        scratch.put("r.pss", text);
        MessageCapture messages;
        char name[] = "r.pss";
        PsurfPtr byName(readpsurf(name, nullptr, nullptr, scale));
        std::string named = outcome(byName.get(), messages, scratch.path(""));
        // One capture serves both reads, so the messages of the first must go before the second or
        // they would appear in both outcomes.
        messages.clear();
        PsurfPtr lexed;
        // When the lexer cannot start, lexed stays null and the outcome begins with "(none)", as
        // it does for a parse that gives no surface.
        if (initlex(scratch.path("r.pss").c_str(), "psurf: "))
            lexed.reset(parsepsurf(scale));
        if (lexed)
            lexed->where = 1;  // as readpsurf places it
        return {named, outcome(lexed.get(), messages, scratch.path(""))};
    }
};

// Digests of the outcomes of the first cases, recorded from the reader before it read files in
// blocks of its own.
const uint64_t recorded[] = {
#include "psurf_reading_digests.inc"
};

TEST_F(PsurfReading, RandomTextsReadAsByTheLexer)
{
    ASSERT_TRUE(files.started());
    // The recorded digests belong to this seed and to cases taken in order from the first.
    PsurfTextMaker maker(20240611);
    float scale[3] = {2, 0.5f, -1};
    std::string digests;
    int read = 0;
    for (int i = 0; i < 600; i++) {
        std::string text = maker.text();
        auto [named, lexed] = bothWays(text, i % 5 == 0 ? scale : nullptr);
        ASSERT_EQ(named, lexed) << "case " << i << ":\n" << text;
        // rfind from position 0 can match only at the start, so this adds 1 when a surface was
        // read.
        read += named.rfind("(none)", 0) != 0;
        uint64_t d = digest(named);
        add(digests, "0x%016" PRIx64 "ull,\n", d);
        // All 600 cases compare the two ways of reading, but only as many as there are recorded
        // digests are held against those.
        if (static_cast<size_t>(i) < std::size(recorded)) {
            EXPECT_EQ(d, recorded[i]) << "case " << i << ":\n" << text << "\n" << named;
        }
    }
    EXPECT_GT(read, 200);  // most texts make a surface
    // Prints the digests one to a line, in the form the included list has. Recording them anew
    // makes the present reader the reference.
    if (std::getenv("TARN_PRINT_DIGESTS"))
        std::printf("%s", digests.c_str());
}

// A text of many blocks: tokens, comments and lines cross every boundary of whatever blocks the
// file is read in.
std::string longText(int nodes, uint32_t seed)
{
    std::mt19937 random(seed);
    std::string text = "{ a long file }\n";
    char line[128];
    for (int n = 0; n < nodes; n++) {
        // Zero to six decimals make the lines differ in length, so block boundaries fall at
        // changing places within them.
        int places = static_cast<int>(random() % 7);
        double x = (random() % 100000) / 7.0;
        unsigned whole = static_cast<unsigned>(random() % 100);
        unsigned fraction = static_cast<unsigned>(random() % 1000);
        int z = static_cast<int>(random() % 2000) - 1000;
        const char* end = random() % 50 == 0 ? " { note\n here }\n" : "\n";
        std::snprintf(line, sizeof line, "%.*f %u.%u\t%d%s", places, x, whole, fraction, z, end);
        text += line;
    }
    // The first semicolon ends the nodes, the second an edge list with nothing in it.
    text += ";;\n";
    // Faces start at every second node as long as f + 4, counted from 1, exists. With 120000 nodes
    // f runs from 0 to 119996, which makes 59999 faces, the last reaching node 120000.
    for (int f = 0; f + 3 < nodes; f += 2) {
        const char* fourth = random() % 3 == 0 ? " 3" : "";
        const char* end = random() % 40 == 0 ? " [smooth]\n" : "\n";
        std::snprintf(line, sizeof line, "%d %d %d%s;%s", f + 1, f + 2, f + 4, fourth, end);
        text += line;
    }
    return text + ";;\n";
}

TEST_F(PsurfReading, LongTextReadAsByTheLexer)
{
    ASSERT_TRUE(files.started());
    std::string text = longText(120000, 7);
    ASSERT_GT(text.size(), 3u << 20);
    auto [named, lexed] = bothWays(text, nullptr);
    // Nodes, edges, faces, curves, patches, attributes and csurfs in dump's order. The 40
    // characters compared end within the line, after the first four digits of the flags.
    EXPECT_EQ(named.substr(0, 40), "counts 120000 0 59999 0 0 1 1 flags 4280");
    // Compared as a truth value so that a failure does not print both dumps, which are megabytes
    // long.
    EXPECT_TRUE(named == lexed);
    EXPECT_EQ(digest(named), 0x9760cd7a20f09df1ull) << std::hex << digest(named);
}

// Every character of a small surface's text in turn at the first byte past a mebibyte, where a
// reader in blocks of a power of two bytes starts its next block.
TEST_F(PsurfReading, TokensAcrossABlockBoundary)
{
    ASSERT_TRUE(files.started());
    const std::string body =
        "0 0 0\n1.5e-3 -2 .5 [rgb (1, 0.5, 0)]\n0 1 0 { a\nnote }\n;;\n"
        "1 2 3 [texture (0,0) (1,0) (0,1)]; [smooth]\n;;\n";
    const size_t boundary = size_t{1} << 20;
    for (size_t k = 0; k < body.size(); k++) {
        // The comment takes boundary - k bytes with its braces, which puts body[k] at offset
        // 1048576. For k = 10 the comment fills bytes 0 to 1048565 and the first ten characters of
        // the body come just before the boundary.
        std::string text = "{" + std::string(boundary - k - 2, ' ') + "}" + body;
        auto [named, lexed] = bothWays(text, nullptr);
        // Two failed reads would also be equal, so this first makes sure that the three nodes were
        // read.
        ASSERT_EQ(named.substr(0, 8), "counts 3") << k;
        ASSERT_EQ(named, lexed) << k;
    }
}

// With no interval between messages a long read reports its progress, line and share of the file
// growing.
TEST_F(PsurfReading, ProgressOnALongRead)
{
    ASSERT_TRUE(files.started());
    scratch.put("long.pss", longText(200000, 11));
    MessageCapture messages;
    setmessageinterval(0);
    resetmessagetimer();
    char name[] = "long.pss";
    PsurfPtr s(readpsurf(name, nullptr, nullptr, nullptr));
    ASSERT_NE(s, nullptr);
    std::vector<std::string> progress = messages.texts('I');
    // At least two messages are needed for the growth from one to the next to be tested.
    ASSERT_GE(progress.size(), 2u);
    const std::regex form("psurf: file \"" + scratch.path("long.pss") +
                          "\", line ([0-9]+) \\(([0-9]+)%\\)");
    long lastLine = 0, lastShare = 0;
    for (const std::string& text : progress) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(text, match, form)) << text;
        long line = std::stol(match[1]), share = std::stol(match[2]);
        // Each message must come from a later line than the one before, but the share is a whole
        // percentage and may repeat.
        EXPECT_GT(line, lastLine);
        EXPECT_GE(share, lastShare);
        EXPECT_LE(share, 100);
        lastLine = line;
        lastShare = share;
    }
}

}  // namespace
