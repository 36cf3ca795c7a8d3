/*
 * Checks that text assembly documents load into linked objects, place and move them, show glyphs,
 * save, and leave nothing behind when deleted. Helpers build the document text line by line and
 * serve it under a path, or a test writes it to a scratch file, and tnASMXML::load reads it. The
 * tests then compare placements, links, glyphs and messages with values worked out separately
 * here. The fixture empties the shared list of written ids and registers the listener that fills
 * it, so a test can read which transforms a move wrote and in what order. Each test deletes the
 * documents it loaded, because the scene's lists are global.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "gList.h"
#include "gMatrix.h"
#include "host/ASMXML.h"
#include "sgFactory.h"
#include "support/Instrumented.h"
#include "support/MessageCapture.h"
#include "support/RecordingFactory.h"
#include "support/ScratchDir.h"
#include "support/StartUp.h"
#include "tnASMXMLObject.h"
#include "tnScene.h"

namespace {

// The ids that the document was handed transforms for, in order.
std::vector<std::string>& written()
{
    // Kept outside the fixture because the listener is a plain function that receives just an id
    // and has no test object to store it in. The list outlives a test, so SetUp clears it.
    static std::vector<std::string> ids;
    return ids;
}

void noteWritten(const char* id) { written().push_back(id); }

// One occurrence line of the text form.
std::string occ(const std::string& id, const std::string& part, const std::string& geometry,
                const std::string& parent, const gMatrix& m = gMatrix())
{
    // An empty field becomes a bare dash and other text is quoted, so occ("air", "Air", "", "")
    // starts with occ "air" "Air" - -. The id is always quoted, even when empty.
    auto text = [](const std::string& t) { return t.empty() ? std::string("-") : '"' + t + '"'; };
    std::string line = "occ \"" + id + "\" " + text(part) + " " + text(geometry) + " " +
                       text(parent);
    char number[32];
    for (const auto& row : m.m)
        for (float v : row) {
            // Nine significant digits are enough to bring a float back exactly, so the text adds
            // no rounding of its own to the comparisons. The longest such number, with sign, point
            // and exponent, fits well within the 32 characters.
            snprintf(number, sizeof number, " %.9g", v);
            line += number;
        }
    return line + "\n";
}

// Serves the text under the path and loads it from there. A save goes back to the same path, so a
// test can load the path again or read the text with ASMXML_served. The caller deletes the
// returned document; a rejected text gives null.
tnASMXML* loadText(const std::string& path, const std::string& text)
{
    ASMXML_serve(path.c_str(), text.c_str());
    return tnASMXML::load(path.c_str());
}

gMatrix locationOf(tnASMXMLObject* object)
{
    gMatrix m;
    object->getLocation(m);
    return m;
}

// Returns the product without changing either argument, since mult works in place. Translations
// sit in row 3 and vectors multiply from the left, so the result applies a first and then b.
gMatrix times(const gMatrix& a, const gMatrix& b)
{
    gMatrix out = a;
    out.mult(b);
    return out;
}

// Inverts a copy, because inverse overwrites the matrix it is called on.
gMatrix inverted(const gMatrix& m)
{
    gMatrix out = m;
    out.inverse();
    return out;
}

// Compares element by element with an absolute tolerance, so large translations need a wider one
// than rotations. A tolerance of 0 asks for equal values.
void expectMatrix(const gMatrix& actual, const gMatrix& expected, float tolerance)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << "row " << r << " col " << c;
}

// Copies the object list into a vector in the order of the occurrence lines, which lets the tests
// use a line's index as the object's index.
std::vector<tnASMXMLObject*> objectsOf(tnASMXML* document)
{
    return gList::snapshot<tnASMXMLObject>(document->getObjects());
}

// Placements of random rotations and translations within reach of the origin.
class RandomPlacement {
public:
    RandomPlacement(unsigned seed, float reach) : m_random(seed), m_length(-reach, reach) {}
    gMatrix operator()()
    {
        gMatrix m;
        // The three angles are in radians, each between -3 and 3.
        m.setRotation(gVector(m_angle(m_random), m_angle(m_random), m_angle(m_random)));
        m.setTranslation(gVector(m_length(m_random), m_length(m_random), m_length(m_random)));
        return m;
    }
    // Draws from the same engine as the placements, so adding or removing a call shifts the random
    // values that follow it.
    unsigned next() { return static_cast<unsigned>(m_random()); }

private:
    std::mt19937 m_random;
    std::uniform_real_distribution<float> m_angle{-3, 3};
    std::uniform_real_distribution<float> m_length;
};

class Documents : public ::testing::Test {
protected:
    void SetUp() override
    {
        startUp();
        written().clear();
        ASMXML_setTransformListener(noteWritten);
    }
    // Unhooks the listener so that later code does not go on adding ids to the list.
    void TearDown() override { ASMXML_setTransformListener(nullptr); }
};

TEST_F(Documents, AnOccurrenceComesInSceneUnitsAndGoesBackUnchanged)
{
    gMatrix placed;
    placed.setTranslation(gVector(1, 2, 3));
    tnASMXML* document =
        loadText("parts/bolt.asm", "asmxml 1\n" + occ("b1", "Bolt M6.1", "bolt", "", placed));
    ASSERT_NE(document, nullptr);
    EXPECT_STREQ(document->getBaseDir(), "parts");
    ASSERT_EQ(document->getNumObjects(), 1);
    tnASMXMLObject* bolt = objectsOf(document)[0];
    // The space and the dot of the part name both turn into underscores. Lookup then works by this
    // changed name or by the id, but not by the name as written in the document.
    EXPECT_STREQ(bolt->getName(), "Bolt_M6_1");
    EXPECT_STREQ(bolt->getId(), "b1");
    EXPECT_STREQ(bolt->getGeometryFilename(), "bolt.jt");
    EXPECT_EQ(env->findASMXMLObject("Bolt_M6_1"), bolt);
    EXPECT_EQ(env->findASMXMLObject("b1"), bolt);
    EXPECT_EQ(env->findASMXMLObject("Bolt M6.1"), nullptr);

    // Axes turned -90 degrees about x, translation in centimetres of the turned frame.
    gMatrix turn;
    turn.setRotation(gVector(-1.5707963f, 0, 0));
    gMatrix expected = turn;
    gVector t(1, 2, 3);
    // Row vector times matrix, then metres to centimetres. The x part stays 1 and becomes 100,
    // while 2 and 3 trade places under the quarter turn, one of them changing sign, and end up
    // with sizes 300 and 200.
    for (int c = 0; c < 3; ++c)
        expected.m[3][c] = 100 * (t[0] * turn.m[0][c] + t[1] * turn.m[1][c] + t[2] * turn.m[2][c]);
    expectMatrix(locationOf(bolt), expected, 1e-4f);

    // Setting the location an object already has still writes its transform, as the recorded id
    // shows.
    EXPECT_EQ(bolt->setLocation(locationOf(bolt)), 1);
    EXPECT_EQ(written(), std::vector<std::string>{"b1"});
    EXPECT_EQ(document->save(), 1);
    // The first document is still loaded here, so two documents made from the same path exist side
    // by side until both are deleted.
    tnASMXML* again = tnASMXML::load("parts/bolt.asm");
    ASSERT_NE(again, nullptr);
    gMatrix back = locationOf(objectsOf(again)[0]);
    expectMatrix(back, expected, 1e-4f);
    // The text holds the document's own identity rotation and (1, 2, 3).
    std::string text = ASMXML_served("parts/bolt.asm");
    gMatrix saved;
    float* m = &saved.m[0][0];
    // Finds the matrix by the fields in front of it: the quoted geometry and the dash for no
    // parent. A round trip alone would pass if loading and saving shared the same wrong
    // conversion, so the saved numbers are also compared with the original placement.
    ASSERT_EQ(sscanf(text.c_str() + text.find("\"bolt\" - "),
                     "\"bolt\" - %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f", &m[0], &m[1],
                     &m[2], &m[3], &m[4], &m[5], &m[6], &m[7], &m[8], &m[9], &m[10], &m[11],
                     &m[12], &m[13], &m[14], &m[15]),
              16);
    expectMatrix(saved, placed, 1e-5f);
    delete document;
    delete again;
}

TEST_F(Documents, MovingAParentMovesItsSubAssemblyChildrenFirst)
{
    RecordingFactory factory;
    RandomPlacement any(7, 2);
    tnASMXML* document = loadText("frame.asm", "asmxml 1\n" + occ("P", "", "p", "", any()) +
                                                   occ("C1", "", "c", "P", any()) +
                                                   occ("G", "", "g", "C1", any()) +
                                                   occ("C2", "", "c", "P", any()));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->loadAllGeometry(), 1);
    std::map<std::string, tnASMXMLObject*> byId;
    for (tnASMXMLObject* object : objectsOf(document))
        byId[object->getId()] = object;
    tnASMXMLObject* parent = byId["P"];
    EXPECT_EQ(byId["G"]->getParent(), byId["C1"]);
    std::map<std::string, gMatrix> relative;
    // Child placement times inverse parent placement gives the child's place in the parent's
    // frame. It is taken from the loaded locations, so it is already in scene units, and must be
    // read before the move.
    for (const auto& entry : byId)
        relative[entry.first] = times(locationOf(entry.second), inverted(locationOf(parent)));
    // Cleared before the move so that the update counts below cover the move and not the loading
    // of the geometry.
    factory.clear();

    gMatrix moved = any();
    parent->setLocation(moved);
    // The order is depth first with children in line order and the moved object last: G before its
    // parent C1, then C2, then P. The exact list also shows that loading wrote no transforms.
    EXPECT_EQ(written(), (std::vector<std::string>{"G", "C1", "C2", "P"}));
    for (const auto& entry : byId) {
        SCOPED_TRACE(entry.first);
        expectMatrix(locationOf(entry.second), times(relative[entry.first], moved), 2e-4f);
        // The glyph must hold the very same matrix as its object, hence the tolerance of 0, and
        // its node must be updated once per move rather than once per ancestor.
        expectMatrix(entry.second->getGlyph()->getMatrix(), locationOf(entry.second), 0);
        EXPECT_EQ(RecordingFactory::countFor("update", entry.second->getGlyph()->getSG()), 1);
    }
    // A child moved on its own keeps its new place when the parent moves again.
    tnASMXMLObject* child = byId["C1"];
    child->setLocation(any());
    // The parent still stands at moved, because moving a child leaves its parent alone, so the
    // child's new relative place is measured against that.
    gMatrix childRelative = times(locationOf(child), inverted(moved));
    gMatrix movedAgain = any();
    parent->setLocation(movedAgain);
    expectMatrix(locationOf(child), times(childRelative, movedAgain), 2e-4f);
    delete document;
}

// Random trees moved at random: every object stays where its moved ancestor takes it, and the
// document written and read back holds the same placements.
TEST_F(Documents, RandomMovesAgreeWithAFreshComputationAndTheSavedDocument)
{
    ScratchDir dir;
    std::string path = dir.path() + "/random.asm";
    RandomPlacement any(2024, 5);
    const int count = 25;
    std::string text = "asmxml 1\n";
    std::vector<int> parentOf(count, -1);
    // A parent is drawn from the lower indices only, so the links cannot form a loop. Object 0 is
    // always a root, which also avoids taking a remainder by zero.
    for (int i = 0; i < count; ++i) {
        // A forest: about one object in four starts a tree of its own.
        if (i > 0 && any.next() % 4 != 0)
            parentOf[i] = static_cast<int>(any.next() % i);
        std::string parent = parentOf[i] < 0 ? "" : "o" + std::to_string(parentOf[i]);
        text += occ("o" + std::to_string(i), "", "", parent, any());
    }
    dir.write("random.asm", text);
    tnASMXML* document = tnASMXML::load(path.c_str());
    ASSERT_NE(document, nullptr);
    std::vector<tnASMXMLObject*> objects = objectsOf(document);
    ASSERT_EQ(objects.size(), static_cast<size_t>(count));
    // True for the ancestor itself as well as for what hangs below it. The walk ends because each
    // parent has a smaller index than its child.
    auto inside = [&](int d, int ancestor) {
        for (int up = d; up >= 0; up = parentOf[up])
            if (up == ancestor)
                return true;
        return false;
    };

    for (int move = 0; move < 40; ++move) {
        int target = static_cast<int>(any.next() % count);
        gMatrix to = any();
        std::vector<gMatrix> expected;
        // Taken before the move, since the target's old placement is gone afterwards. An object in
        // the moved tree should land at its old location times this inverse times the new
        // placement; for the target itself that comes to the new placement.
        gMatrix undo = inverted(locationOf(objects[target]));
        // Expected values start again from the current locations on each move, so rounding from
        // earlier moves does not build up in the comparison. Objects outside the moved tree must
        // stay where they are.
        for (int i = 0; i < count; ++i)
            expected.push_back(inside(i, target) ? times(times(locationOf(objects[i]), undo), to)
                                                 : locationOf(objects[i]));
        objects[target]->setLocation(to);
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(testing::Message() << "move " << move << " object " << i);
            expectMatrix(locationOf(objects[i]), expected[i], 1e-2f);
        }
    }
    ASSERT_EQ(document->save(), 1);
    tnASMXML* reread = tnASMXML::load(path.c_str());
    ASSERT_NE(reread, nullptr);
    std::vector<tnASMXMLObject*> back = objectsOf(reread);
    // Comparing by index also checks that saving keeps the occurrences in their order.
    for (int i = 0; i < count; ++i)
        expectMatrix(locationOf(back[i]), locationOf(objects[i]), 1e-3f);
    delete document;
    delete reread;
}

// A names B as parent, B names A, and S names itself. Such a document still loads, with warnings,
// and the links that would close a loop are dropped.
TEST_F(Documents, ACyclicDocumentBecomesATreeWithWarnings)
{
    MessageCapture capture;
    tnASMXML* document = loadText("loop.asm", "asmxml 1\n" + occ("A", "", "", "B") +
                                                  occ("B", "", "", "A") + occ("S", "", "", "S"));
    ASSERT_NE(document, nullptr);
    EXPECT_FALSE(capture.warnings().empty());
    std::map<std::string, tnASMXMLObject*> byId;
    for (tnASMXMLObject* object : objectsOf(document))
        byId[object->getId()] = object;
    // Walking up from any object ends.
    for (const auto& entry : byId) {
        int steps = 0;
        // Three objects in a tree allow at most three steps, so reaching ten means the links run
        // in a circle. The limit keeps a failure from hanging the test.
        for (tnASMXMLObject* up = entry.second; up && steps < 10; up = up->getParent())
            ++steps;
        EXPECT_LT(steps, 10) << entry.first;
    }
    EXPECT_EQ(byId["S"]->getChildren(), nullptr);
    byId["A"]->setLocation(gMatrix());
    byId["B"]->setLocation(gMatrix());
    byId["S"]->setLocation(gMatrix());
    // Moving the parent of the pair writes two transforms, moving its child writes one and moving
    // S writes one, which makes 4. With both loop links dropped it would be 3.
    EXPECT_EQ(written().size(), 4u);  // one of A and B carries the other
    delete document;
}

TEST_F(Documents, EmptyBadAndMissingDocuments)
{
    MessageCapture capture;
    tnASMXML* empty = loadText("empty.asm", "# nothing placed\nasmxml 1\n");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getNumObjects(), 0);
    // A document without occurrences loads successfully but does not appear in the document list.
    EXPECT_EQ(tnASMXML::s_docList, nullptr);
    EXPECT_TRUE(capture.errors().empty());

    // Each text breaks one rule of the format. The third names a parent that no line defines, the
    // fifth carries a seventeenth number and the sixth starts a line with an unknown word.
    const char* bad[] = {
        "occ \"a\" - - - 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n",         // no header
        "asmxml 1\nocc \"a\" - - - 1 0 0\n",                         // too few numbers
        "asmxml 1\nocc \"a\" - - \"nobody\" 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n",
        "asmxml 1\nocc \"a - - - 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n",  // open quote
        "asmxml 1\nocc \"a\" - - - 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 9\n",
        "asmxml 1\nplace \"a\"\n",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // Cleared for each text, so the count shows that one bad document reports exactly one
        // error and not a string of follow-on errors.
        capture.clear();
        EXPECT_EQ(loadText("bad.asm", text), nullptr);
        EXPECT_EQ(capture.errors().size(), 1u);
    }
    EXPECT_EQ(tnASMXML::load("/no/such/document.asm"), nullptr);
    // The document still loaded has no objects, so an empty list shows that the rejected texts
    // left none behind, even where an occurrence line was well formed and just its parent was
    // unknown.
    EXPECT_EQ(env->getASMXMLObjects(), nullptr);
    delete empty;
}

TEST_F(Documents, GlyphsShowOccurrencesWithGeometryOnly)
{
    RecordingFactory factory;
    tnASMXML* document = loadText("kit/box.asm", "asmxml 1\n" + occ("lid", "Lid", "lid", "") +
                                                     occ("air", "Air", "", ""));
    ASSERT_NE(document, nullptr);
    // Loading a document creates no glyphs; they come with loadAllGeometry or loadGeometry.
    EXPECT_EQ(tnGlyph::find("lid"), nullptr);
    // The result is 0 because one occurrence, air, has no geometry to load, although lid does get
    // its glyph. Documents whose occurrences all name a geometry give 1.
    EXPECT_EQ(document->loadAllGeometry(), 0);
    std::vector<tnASMXMLObject*> objects = objectsOf(document);
    tnASMXMLObject* lid = objects[0];
    tnASMXMLObject* air = objects[1];
    EXPECT_EQ(air->getGlyph(), nullptr);
    EXPECT_EQ(air->getDisplayFlag(tnDisplayFlags::DISPLAY_VISIBLE), 0);
    gVector min, max;
    // Without a glyph there is no box to give, and the result 0 tells the caller not to use min
    // and max, which nothing here has set.
    EXPECT_EQ(air->getBoundingBox(&min, &max, 0), 0);

    tnASMXMLOccGlyph* glyph = lid->getGlyph();
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(tnGlyph::find("lid"), glyph);
    EXPECT_EQ(glyph->getType(), tnASMXMLOccGlyph::getClassType());
    EXPECT_STREQ(glyph->getFilename(), "lid.jt");
    // The glyph's path is the directory of the document, while the file name is the geometry name
    // with .jt added.
    EXPECT_STREQ(glyph->getPathname(), "kit");
    EXPECT_EQ(glyph->getASMXMLObject(), lid);
    EXPECT_EQ(lid->getDisplayFlag(tnDisplayFlags::DISPLAY_VISIBLE), 1);
    EXPECT_EQ(lid->getDisplayFlag(tnDisplayFlags::DISPLAY_MODE), 2);
    EXPECT_EQ(lid->getBoundingBox(&min, &max, 1), 1);
    EXPECT_EQ(max[0], 1);

    int sceneStamp = env->getTimestamp();
    lid->setDisplayFlag(tnDisplayFlags::DISPLAY_VISIBLE, 0);
    EXPECT_EQ(glyph->getDisplay(), 0);
    // Changing a display flag must reach the glyph and also advance the scene's timestamp.
    EXPECT_GT(env->getTimestamp(), sceneStamp);

    // Fetched before the document goes, because deleting the document takes the glyph with it and
    // the node could no longer be asked for. The node must be deleted exactly once.
    sg* node = glyph->getSG();
    delete document;
    EXPECT_EQ(RecordingFactory::countFor("delete", node), 1);
    EXPECT_EQ(tnGlyph::find("lid"), nullptr);
    EXPECT_EQ(env->getASMXMLObjects(), nullptr);
    EXPECT_EQ(tnASMXML::s_docList, nullptr);
}

// With the plain sgFactory the glyph gets an sgASMXMLOccGlyph node. Geometry loading still
// succeeds, but the node is not displayed and the box query returns 0, unlike with the recording
// factory in the test above.
TEST_F(Documents, TheDefaultNodeHasNoBox)
{
    sgFactory factory;
    sg::factory = &factory;
    tnASMXML* document = loadText("one.asm", "asmxml 1\n" + occ("x", "X", "x", ""));
    tnASMXMLObject* x = objectsOf(document)[0];
    EXPECT_EQ(x->loadGeometry(), 1);
    ASSERT_NE(dynamic_cast<sgASMXMLOccGlyph*>(x->getGlyph()->getSG()), nullptr);
    EXPECT_EQ(x->getGlyph()->getSG()->getDisplay(), 0);
    gVector min, max;
    EXPECT_EQ(x->getBoundingBox(&min, &max, 0), 0);
    delete document;
    sg::factory = nullptr;
}

// Random documents whose ids repeat and whose parents may form loops, against the hierarchy built
// the direct way: each parent taken in order unless walking up from it comes back to the object,
// and each object's children in line order among the occurrences that name it (parent ids name the
// first occurrence of the id).
TEST_F(Documents, RandomHierarchiesAgreeWithTheDirectConstruction)
{
    MessageCapture capture;
    std::mt19937 random(4121);
    for (int round = 0; round < 60; ++round) {
        int count = 1 + static_cast<int>(random() % 30);
        int idPool = 1 + static_cast<int>(random() % count);
        std::vector<std::string> ids, parentIds;
        std::string text = "asmxml 1\n";
        for (int i = 0; i < count; ++i) {
            // The first idPool occurrences take one id each, so each id in the pool exists; the
            // rest repeat some of them. With a pool of 1, all occurrences are called o0.
            ids.push_back("o" + std::to_string(i < idPool ? i : random() % idPool));
            // Only ids already given or given later in the pool: every parent id is known.
            parentIds.push_back(random() % 3 == 0 ? "" : "o" + std::to_string(random() % idPool));
        }
        for (int i = 0; i < count; ++i)
            text += occ(ids[i], "", "", parentIds[i]);
        tnASMXML* document = loadText("random.asm", text);
        ASSERT_NE(document, nullptr) << text;
        std::vector<tnASMXMLObject*> objects = objectsOf(document);
        ASSERT_EQ(objects.size(), static_cast<size_t>(count));

        std::vector<int> named(count, -1), parent(count, -1);
        // Resolves a parent id to the first occurrence that carries it, hence the break. An
        // occurrence without a parent keeps -1.
        for (int i = 0; i < count; ++i)
            for (int j = 0; j < count && !parentIds[i].empty(); ++j)
                if (ids[j] == parentIds[i]) {
                    named[i] = j;
                    break;
                }
        // Links are accepted in line order, so later ones still count as -1 during the walk. If 0
        // names 1 and 1 names 0, object 0 gets parent 1; then the walk for 1 goes from 0 up to 1,
        // meets itself, and 1 becomes a root.
        for (int i = 0; i < count; ++i) {
            bool loop = false;
            for (int up = named[i]; up >= 0 && !loop; up = parent[up])
                loop = up == i;
            parent[i] = loop ? -1 : named[i];
        }
        SCOPED_TRACE(text);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(objects[i]->getParent(), parent[i] < 0 ? nullptr : objects[parent[i]]) << i;
            std::vector<tnASMXMLObject*> children;
            // Children follow the order of their lines, not the order in which links were
            // resolved. A dropped link leaves no entry in the child list either.
            for (int c = 0; c < count; ++c)
                if (named[c] == i && parent[c] == i)
                    children.push_back(objects[c]);
            EXPECT_EQ(gList::snapshot<tnASMXMLObject>(objects[i]->getChildren()), children) << i;
        }
        delete document;
    }
}

// Generous for loaded machines; work quadratic in the occurrences took several times longer.
constexpr double linearBound = instrumentedBuild() ? 10 : 1;

// A flat document and a chain of 32,000 occurrences each load, get their glyphs, move, save and go
// within a bound that only linear work meets, beside another document as large; the chain comes
// back linked from end to end. Each step counts with its best of two rounds: a busy machine slows
// a round, not every round.
TEST_F(Documents, LargeDocumentsTakeLinearTime)
{
    using Clock = std::chrono::steady_clock;
    const int count = 32000;
    std::map<std::string, double> best;
    Clock::time_point start;
    // Charges the time since start to the named step, keeps the smaller value over the rounds, and
    // restarts the clock so that the next step can follow directly.
    auto timed = [&](const std::string& step) {
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        best[step] = best.count(step) ? std::min(best[step], seconds) : seconds;
        start = Clock::now();
    };
    // In the flat shape the other occurrences hang below o0; in the chain, each hangs below the
    // one before it, which makes a tree 32,000 levels deep.
    auto text = [&](bool chain) {
        std::string out = "asmxml 1\n";
        for (int i = 0; i < count; ++i)
            out += occ("o" + std::to_string(i), "", "g",
                       i == 0 ? "" : "o" + std::to_string(chain ? i - 1 : 0));
        return out;
    };
    // The fixture's listener would store an id for each written transform and add that to the
    // measured times.
    ASMXML_setTransformListener(nullptr);
    const std::string texts[] = {text(false), text(true)};
    // Stays loaded throughout and uses the same ids as the measured documents. A step that
    // searched the whole scene for each occurrence would show up in the times, and a parent id
    // resolved in the wrong document would fail the link checks.
    tnASMXML* beside = loadText("beside.asm", texts[0]);
    ASSERT_NE(beside, nullptr);
    for (int round = 0; round < 2; ++round)
        for (bool chain : {false, true}) {
            SCOPED_TRACE(chain ? "chain" : "flat");
            std::string shape = chain ? "chain " : "flat ";
            start = Clock::now();
            tnASMXML* document = loadText(chain ? "chain.asm" : "flat.asm", texts[chain]);
            timed(shape + "load");
            ASSERT_NE(document, nullptr);
            std::vector<tnASMXMLObject*> objects = objectsOf(document);
            ASSERT_EQ(objects.size(), static_cast<size_t>(count));
            EXPECT_EQ(objects[0]->getParent(), nullptr);
            EXPECT_EQ(objects[count - 1]->getParent(), objects[chain ? count - 2 : 0]);
            EXPECT_EQ(objects[count - 1]->getChildren(), nullptr);

            // Restarted so that the snapshot and the link checks above are not counted as glyph
            // work.
            start = Clock::now();
            EXPECT_EQ(document->loadAllGeometry(), 1);
            timed(shape + "glyphs");
            gMatrix moved;
            moved.setTranslation(gVector(1, 2, 3));
            objects[0]->setLocation(moved);
            timed(shape + "move");
            // The occurrences were all written with the default placement, so they share the
            // root's location and the last one must land exactly where the root was moved, even at
            // the end of the chain.
            expectMatrix(locationOf(objects[count - 1]), moved, 1e-3f);
            start = Clock::now();
            EXPECT_EQ(document->save(), 1);
            timed(shape + "save");
            delete document;
            timed(shape + "delete");
            // Deleting a document must take its own objects out of the scene's list and leave
            // those of the other document in their order.
            EXPECT_EQ(gList::snapshot<tnASMXMLObject>(env->getASMXMLObjects()), objectsOf(beside));
        }
    // Checked after both rounds, when each step holds its better time, and reported by shape and
    // step, such as "chain move".
    for (const auto& step : best)
        EXPECT_LT(step.second, linearBound) << step.first;
    delete beside;
    EXPECT_EQ(env->getASMXMLObjects(), nullptr);
}

}  // namespace
