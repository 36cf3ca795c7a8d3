// Hand-shape libraries: their files read and written, shapes applied to the test human's hands,
// recorded from them, and the libraries' registry.
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "gList.h"
#include "support/ScratchDir.h"
#include "support/TestHuman.h"
#include "TestAngles.h"
#include "tnFindfile.h"
#include "tnHandShape.h"

namespace {

// A library file: header lines, then one line per shape.
std::string libraryText(const std::string& unit, const std::string& version,
                        const std::vector<std::pair<std::string, std::vector<float>>>& shapes)
{
    // Nine significant digits are enough to bring any float back unchanged, so differences seen by
    // the tests come from the library, not from this text. The version argument is pasted as it is
    // and must bring its own line break; an empty one leaves the line out.
    std::ostringstream text;
    text.precision(9);
    text << "count= " << shapes.size() << "\nmeasure= " << unit << "\n" << version;
    for (const auto& shape : shapes) {
        text << shape.first;
        for (float v : shape.second)
            text << " " << v;
        text << "\n";
    }
    return text.str();
}

// Values 1 to n, each one different, so a value read into the wrong position shows up.
std::vector<float> ramp(int n)
{
    std::vector<float> values(n);
    for (int k = 0; k < n; ++k)
        values[k] = static_cast<float>(k + 1);
    return values;
}

// Counts the libraries in the registry, which shows whether a failed load or a delete left one
// behind.
int libraryCount() { return static_cast<int>(gList::snapshot<tnHandShape>(tnHandShape::libraries).size()); }

std::vector<std::string> names(gList* list)
{
    // The names are copied into strings, so the result stays valid after the list is destroyed.
    std::vector<std::string> out;
    for (char* name : gList::snapshot<char>(list))
        out.emplace_back(name);
    return out;
}

}  // namespace

class HandShapeFileTest : public TamselTest {
protected:
    std::string write(const std::string& name, const std::string& text) { return dir.write(name, text); }
    ScratchDir dir;
};

// Degrees are turned into radians on reading and written back as radians; the version line decides
// the values per shape; a written library reads back to the same values.
TEST_F(HandShapeFileTest, DegreeFileReadsAsRadiansAndSavesAsRadians)
{
    // "rest" comes first in the file although "fist" sorts before it; the saved text below begins
    // with "fist", as saving goes by name order.
    const std::string path = write("deg.data", libraryText("deg", "version= 6\n",
                                                          {{"rest", std::vector<float>(25, 0.0f)},
                                                           {"fist", ramp(25)}}));
    tnHandShape* library = tnHandShape::load(path.c_str());
    ASSERT_NE(nullptr, library);
    EXPECT_EQ(25, library->getValueCount());
    EXPECT_EQ(2, library->getNumEntries());
    EXPECT_STREQ("rest", library->getNeutral());
    EXPECT_STREQ(path.c_str(), library->getFileName());
    const std::vector<float>& fist = *library->getEntry("fist");
    for (int k = 0; k < 25; ++k)
        EXPECT_NEAR((k + 1) * kDeg, fist[k], 1e-6f) << k;

    // Saving under another name writes a copy only: the library keeps the file name it was loaded
    // from.
    const std::string saved = dir.path() + "/saved.data";
    ASSERT_EQ(1, library->save(saved.c_str()));
    EXPECT_STREQ(path.c_str(), library->getFileName());
    const std::string text = dir.read("saved.data");
    // One degree is 0.01745 radians and two are 0.03491, written with four decimals as 0.0175 and
    // 0.0349. A find result of 0 means the file begins with this text.
    EXPECT_EQ(0u, text.find("count= 2\nmeasure= rad\nversion= 6.0\nfist   0.0175   0.0349 "));
    tnHandShape* back = tnHandShape::load(saved.c_str());
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(25, back->getValueCount());
    // Four decimals lose at most half of 0.0001, which is the tolerance of 5e-5 used here and in
    // the random test.
    for (int k = 0; k < 25; ++k)
        EXPECT_NEAR(fist[k], (*back->getEntry("fist"))[k], 5e-5f) << k;
    EXPECT_TRUE(errors().empty());
}

TEST_F(HandShapeFileTest, RandomLibrariesSurviveSaveAndLoad)
{
    // The fixed seed gives the same libraries on each run, so a failure can be repeated.
    std::mt19937 random(33);
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f);
    for (int round = 0; round < 20; ++round) {
        // Odd rounds use the 25-value layout with a version line, even rounds the 20-value layout
        // without one.
        const bool wide = round % 2 == 1;
        const int n = wide ? 25 : 20;
        std::vector<std::pair<std::string, std::vector<float>>> shapes;
        // The number of shapes runs from 1 to 5 and starts over: round 4 has five, round 5 has one
        // again.
        for (int s = 0; s < 1 + round % 5; ++s) {
            std::vector<float> values(n);
            for (float& v : values)
                v = angle(random);
            // The index at the end keeps names apart when the random part repeats, as in shape17_0
            // and shape17_1. Shapes are looked up by name, so equal names would upset the count
            // checked below.
            shapes.emplace_back("shape" + std::to_string(random() % 1000) + "_" + std::to_string(s),
                                values);
        }
        const std::string path = write("r.data", libraryText("rad", wide ? "version= 6.0\n" : "", shapes));
        tnHandShape* original = tnHandShape::load(path.c_str());
        ASSERT_NE(nullptr, original);
        const std::string copy = dir.path() + "/copy.data";
        ASSERT_EQ(1, original->save(copy.c_str()));
        tnHandShape* back = tnHandShape::load(copy.c_str());
        ASSERT_NE(nullptr, back);
        ASSERT_EQ(n, back->getValueCount());
        ASSERT_EQ(static_cast<int>(shapes.size()), back->getNumEntries());
        for (const auto& shape : shapes)
            for (int k = 0; k < n; ++k)
                ASSERT_NEAR(shape.second[k], (*back->getEntry(shape.first.c_str()))[k], 5e-5f);
        // Deleting a library also takes it out of the registry, which the final count of 0 relies
        // on.
        delete original;
        delete back;
    }
    EXPECT_EQ(0, libraryCount());
}

TEST_F(HandShapeFileTest, VersionLineDecidesTheLayout)
{
    struct Case {
        const char* version;
        int values;
    };
    // Only version 6 itself selects 25 values; 6.5 gets 20, just like 5.5 or no version line at
    // all. The test is for equality, not for "6 or later".
    const Case cases[] = {{"version= 6\n", 25}, {"version= 6.0\n", 25}, {"version= 6.5\n", 20},
                          {"version= 5.5\n", 20}, {"", 20}};
    for (const Case& c : cases) {
        const int n = c.values;
        const std::string path = write("v.data", libraryText("rad", c.version, {{"a", ramp(n)}}));
        tnHandShape* library = tnHandShape::load(path.c_str());
        ASSERT_NE(nullptr, library) << c.version;
        EXPECT_EQ(n, library->getValueCount()) << c.version;
        EXPECT_EQ(1, library->getNumEntries()) << c.version;
        // Being the first or only shape in a file does not make "a" the neutral, whereas the
        // loaded libraries with a shape called "rest" report that one.
        EXPECT_EQ(nullptr, library->getNeutral());
        delete library;
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(HandShapeFileTest, BrokenFilesReportAndKeepNoLibrary)
{
    const std::string twenty = " 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20\n";
    struct Case {
        const char* text;
        const char* message;
    };
    // The table keeps only the character pointers, so these strings have to be named variables
    // that live as long as it does.
    const std::string full = "count= 2\nmeasure= rad\nrest" + twenty;
    const std::string shortValues = "count= 1\nmeasure= deg\nrest 1 2 3\n";
    // The shape and value numbers in the messages count from 0: a count of 2 with one shape misses
    // shape 1, and three values miss value 3. "count=1" without the space passes the count check
    // and fails only at the measure line.
    const Case cases[] = {
        {"", "File error: Missing count statement.\n"},
        {"number= 1\n", "File error: Missing count statement.\n"},
        {"count= x\n", "File error: Missing count statement.\n"},
        {"count=1\n", "File error: Missing measure statement.\n"},
        {"count= 1\nunits= rad\n", "File error: Missing measure statement.\n"},
        {"count= 1\nmeasure=", "File error: Missing measure argument.\n"},
        {"count= 1\nmeasure= grad\n", "File error: Invalid value in measure statment: grad\n"},
        {full.c_str(), "File error: Incorrect count, no shape 1\n"},
        {shortValues.c_str(), "File error: Missing joint value 3 in shape 0\n"},
    };
    for (const Case& c : cases) {
        messages.clear();
        const std::string path = write("bad.data", c.text);
        EXPECT_EQ(nullptr, tnHandShape::load(path.c_str())) << c.text;
        // Comparing whole lists also proves that a broken file gives one message, not a string of
        // follow-up errors.
        EXPECT_EQ(std::vector<std::string>{c.message}, errors()) << c.text;
    }
    messages.clear();
    EXPECT_EQ(nullptr, tnHandShape::load((dir.path() + "/none.data").c_str()));
    EXPECT_EQ(std::vector<std::string>{"Could not open file: " + dir.path() + "/none.data"}, errors());
    EXPECT_EQ(0, libraryCount());
}

// Each load makes a library of its own; the newest is found first and listed last.
TEST_F(HandShapeFileTest, TwoLoadsGiveTwoLibrariesTheNewerFoundFirst)
{
    // The shapes are written as b, then a, so the two orders checked below cannot both be the
    // order of the file.
    const std::string path = write("two.data", libraryText("rad", "", {{"b", ramp(20)}, {"a", ramp(20)}}));
    tnHandShape* older = tnHandShape::load(path.c_str());
    tnHandShape* newer = tnHandShape::load(path.c_str());
    ASSERT_NE(nullptr, older);
    ASSERT_NE(nullptr, newer);
    EXPECT_NE(older, newer);
    EXPECT_EQ(newer, tnHandShape::findLibrary(path.c_str()));
    gList* list = nullptr;
    ASSERT_EQ(1, tnHandShape::getLibraryList(&list));
    EXPECT_EQ((std::vector<tnHandShape*>{older, newer}), gList::snapshot<tnHandShape>(list));
    gList::destroy(&list, nullptr);
    // Deleting the newer library uncovers the older one under the same file name.
    delete newer;
    EXPECT_EQ(older, tnHandShape::findLibrary(path.c_str()));

    // The two forms of getEntryList differ in order: the one that fills a pointer gives the names
    // descending, the one that returns the list gives them ascending.
    gList* descending = nullptr;
    ASSERT_EQ(1, older->getEntryList(&descending));
    EXPECT_EQ((std::vector<std::string>{"b", "a"}), names(descending));
    gList* ascending = older->getEntryList();
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), names(ascending));
    gList::destroy(&descending, nullptr);
    gList::destroy(&ascending, nullptr);
}

// An assigned library keeps its own shapes: deleting the source leaves its neutral valid.
TEST_F(HandShapeFileTest, AssignedLibraryOwnsItsShapes)
{
    const std::string path = write("a.data", libraryText("rad", "", {{"rest", ramp(20)}, {"b", ramp(20)}}));
    tnHandShape* source = tnHandShape::load(path.c_str());
    // The target starts with a file name of its own; the assignment replaces that too, as the last
    // check shows.
    tnHandShape* copy = tnHandShape::create((dir.path() + "/other.data").c_str(), 0);
    ASSERT_NE(nullptr, source);
    *copy = *source;
    // The source must go before the checks, otherwise a neutral that still pointed into its shapes
    // would look valid.
    delete source;
    ASSERT_STREQ("rest", copy->getNeutral());
    EXPECT_EQ(ramp(20), *copy->getEntry("rest"));
    EXPECT_STREQ(path.c_str(), copy->getFileName());
}

TEST_F(HandShapeFileTest, CreateKeepsAMissingFileNameAndSavesUnderIt)
{
    messages.clear();
    const std::string path = dir.path() + "/new.data";
    tnHandShape* library = tnHandShape::create(path.c_str(), 1);
    ASSERT_NE(nullptr, library);
    // Unlike load, create reports the missing file and still returns a library.
    EXPECT_EQ(std::vector<std::string>{"Could not open file: " + path}, errors());
    EXPECT_STREQ(path.c_str(), library->getFileName());
    EXPECT_EQ(25, library->getValueCount());
    // With no name given, save uses the library's own file name. An empty library still gets its
    // full header, with a count of 0.
    ASSERT_EQ(1, library->save(nullptr));
    EXPECT_EQ("count= 0\nmeasure= rad\nversion= 6.0\n", dir.read("new.data"));
    messages.clear();
    // The directory does not exist, so the file cannot be opened; save answers 0 and reports once.
    EXPECT_EQ(0, library->save((dir.path() + "/no/such/dir.data").c_str()));
    EXPECT_EQ(std::vector<std::string>{"Could not open file " + dir.path() +
                                       "/no/such/dir.data for writing."},
              errors());
}

class HandShapeApplyTest : public MadeHumanTest {
protected:
    void SetUp() override
    {
        // The base class has to run first, since it makes the human and figure that the tests work
        // on.
        MadeHumanTest::SetUp();
        std::vector<float> splay(20, 0.0f);
        splay[0] = 120;  // beyond the upper limit of 90
        splay[2] = -50;  // below the lower limit of -10
        // "alpha" has 5 degrees everywhere and sorts before the other names, which makes it
        // recognisable as the shape a blend falls back on when there is no neutral.
        path = dir.write("hands.data", libraryText("deg", "", {{"rest", std::vector<float>(20, 0.0f)},
                                                               {"fist", ramp(20)},
                                                               {"alpha", std::vector<float>(20, 5.0f)},
                                                               {"splay", splay}}));
        library = tnHandShape::load(path.c_str());
        ASSERT_NE(nullptr, library);
    }

    // Only the first value of a joint is used; at() throws if the joint has none, instead of
    // reading past the end.
    float angle(tnJoint* j) { return angles(j).at(0); }
    // Thumb joint 0, index joint 1 and little finger joint 2 of the side, and the values of the
    // ramp there (positions 0, 6 and 19).
    std::vector<float> probe(int side)
    {
        return {angle(human->getThumbJoint(side, 0)), angle(human->getFingerJoint(side, 0, 1)),
                angle(human->getFingerJoint(side, 3, 2))};
    }
    // The ramp holds 1, 7 and 20 degrees at positions 0, 6 and 19. As "rest" is all zeros, a blend
    // simply scales them: at a scale of 0.5 the index joint is expected at 3.5 degrees.
    void expectProbe(int side, float scale, const char* what)
    {
        const std::vector<float> got = probe(side);
        EXPECT_NEAR(1 * kDeg * scale, got[0], 1e-5f) << what;
        EXPECT_NEAR(7 * kDeg * scale, got[1], 1e-5f) << what;
        EXPECT_NEAR(20 * kDeg * scale, got[2], 1e-5f) << what;
    }

    ScratchDir dir;
    std::string path;
    tnHandShape* library = nullptr;
};

TEST_F(HandShapeApplyTest, BlendsFromNeutralAndRefusesAbove100Percent)
{
    ASSERT_EQ(1, library->apply(human, 1, "fist", 100));
    expectProbe(1, 1.0f, "100");
    expectProbe(0, 0.0f, "the left hand is untouched");
    ASSERT_EQ(1, library->apply(human, 1, "fist", 50));
    expectProbe(1, 0.5f, "50");
    ASSERT_EQ(1, library->apply(human, 1, "fist", 0));
    expectProbe(1, 0.0f, "0");
    // The hand is put back into the full fist before the refused calls. After the 0 percent step
    // it was all zeros, where a call wrongly blending from the neutral could go unnoticed.
    ASSERT_EQ(1, library->apply(human, 1, "fist", 100));
    EXPECT_EQ(0, library->apply(human, 1, "fist", 100.5f));
    EXPECT_EQ(0, library->apply(human, 1, "fist", -0.5f));
    EXPECT_EQ(0, library->apply(human, 1, "nothing", 50));
    EXPECT_EQ(0, library->apply(nullptr, 1, "fist", 50));
    expectProbe(1, 1.0f, "refused calls change nothing");
    // These refusals are told by the return value alone; no error is reported.
    EXPECT_TRUE(errors().empty());
}

TEST_F(HandShapeApplyTest, ValuesAreClampedToTheJointLimits)
{
    // The file itself may hold angles outside the limits; they are cut when applied, 120 to 90 and
    // -50 to -10 degrees.
    ASSERT_EQ(1, library->apply(human, 0, "splay", 100));
    EXPECT_NEAR(90 * kDeg, angle(human->getThumbJoint(0, 0)), 1e-5f);
    EXPECT_NEAR(-10 * kDeg, angle(human->getThumbJoint(0, 1)), 1e-5f);
}

// Without the neutral the blend starts from the first shape in name order.
TEST_F(HandShapeApplyTest, DeletingTheNeutralBlendsFromTheFirstShape)
{
    ASSERT_EQ(1, library->deleteEntry("rest"));
    EXPECT_EQ(nullptr, library->getNeutral());
    EXPECT_EQ(0, library->deleteEntry("rest"));
    // At 0 percent the result is purely the start of the blend, so the 5 degrees found below can
    // only come from "alpha".
    ASSERT_EQ(1, library->apply(human, 0, "fist", 0));
    EXPECT_NEAR(5 * kDeg, angle(human->getFingerJoint(0, 2, 0)), 1e-5f);
    // An unknown name is answered with 1 as well, but leaves the library without a neutral, so the
    // return value does not tell whether one was set.
    EXPECT_EQ(1, library->setNeutral("nothing"));
    EXPECT_EQ(nullptr, library->getNeutral());
    EXPECT_EQ(1, library->setNeutral("fist"));
    EXPECT_STREQ("fist", library->getNeutral());
}

// A recorded hand applied back at 100 percent gives the same joint angles.
TEST_F(HandShapeApplyTest, RecordedHandReappliesExactly)
{
    ASSERT_EQ(1, library->apply(human, 1, "fist", 100));
    ASSERT_EQ(1, library->addEntry(human, 1, "mine"));
    const std::vector<float> recorded = probe(1);
    // The hand is moved away first; otherwise applying "mine" could do nothing and still pass.
    ASSERT_EQ(1, library->apply(human, 1, "rest", 100));
    ASSERT_EQ(1, library->apply(human, 1, "mine", 100));
    // Compared exactly, without a tolerance: at 100 percent the blend must not add any rounding of
    // its own.
    EXPECT_EQ(recorded, probe(1));
    // Side 2 does not exist. The call fails, yet the old shape of that name has already been
    // removed by then.
    EXPECT_EQ(0, library->addEntry(human, 2, "mine"));
    EXPECT_EQ(nullptr, library->getEntry("mine"));  // gone even so
    EXPECT_EQ(0, library->addEntry(human, 1, nullptr));
}

// A name the file cannot hold as one token is refused where it is added, so that what save writes
// always loads: "version=" as the first name would be read as the version line.
TEST_F(HandShapeApplyTest, NamesTheFileCannotHoldAreRefused)
{
    for (const char* bad : {"", "two words", "tab\tin", "line\nbreak", "version="}) {
        const std::string path = dir.path() + "/recorded.data";
        tnHandShape* recorded = tnHandShape::create(path.c_str(), 0);
        // A good shape goes in first. Recorded into an empty library it becomes the neutral, which
        // a refused name must not take over.
        ASSERT_EQ(1, recorded->addEntry(human, 1, "wave"));
        messages.clear();
        EXPECT_EQ(0, recorded->addEntry(human, 1, bad)) << bad;
        EXPECT_EQ(1u, errors().size()) << bad;
        EXPECT_EQ(1, recorded->getNumEntries()) << bad;
        EXPECT_STREQ("wave", recorded->getNeutral()) << bad;
        // Saving and loading after the refusal shows that nothing of the bad name reached the
        // file.
        ASSERT_EQ(1, recorded->save(nullptr));
        tnHandShape* back = tnHandShape::load(path.c_str());
        ASSERT_NE(nullptr, back) << bad << ": " << dir.read("recorded.data");
        EXPECT_EQ(1, back->getNumEntries());
        delete back;
        delete recorded;
    }
}

TEST_F(HandShapeApplyTest, LayoutOfAnotherVersionIsAMismatch)
{
    // The human now wants 25 values while the library was read with 20, so apply has to refuse
    // before it sets any joint.
    figure->setHumanVersion(6.0f);
    EXPECT_EQ(0, library->apply(human, 1, "fist", 100));
    EXPECT_EQ(std::vector<std::string>{"ERROR: handshape mismatch between human and data versions"},
              errors());
    expectProbe(1, 0.0f, "nothing set");
}

// The default library is found through file finding and loaded once.
TEST_F(HandShapeApplyTest, ShapeHandLoadsTheDefaultLibraryOnce)
{
    ScratchDir data;
    // The fixture's shapes are copied under the default name into a directory of their own, so
    // only file finding can lead shapeHand to them.
    data.write(tnHandShape::defaultFileName, dir.read("hands.data"));
    ASSERT_EQ(1, installfile(data.path().c_str()));
    // The fixture's own library is already registered, so the test looks for exactly one more, not
    // for a total of one.
    const int before = libraryCount();
    ASSERT_EQ(1, human->shapeHand(0, "fist", 100));
    expectProbe(0, 1.0f, "shaped");
    tnHandShape* loaded = tnHandShape::findLibrary(tnHandShape::defaultFileName);
    ASSERT_NE(nullptr, loaded);
    // The second call must reuse the library: the count stays at one more than before, and the
    // pointer found is the same.
    ASSERT_EQ(1, human->shapeHand(0, "fist", 50));
    expectProbe(0, 0.5f, "again");
    EXPECT_EQ(before + 1, libraryCount());
    EXPECT_EQ(loaded, tnHandShape::findLibrary(tnHandShape::defaultFileName));
    EXPECT_EQ(0, human->shapeHand(0, "nothing", 50));
    // A version 6 human asks for the other file, which is not installed.
    figure->setHumanVersion(6.0f);
    // The 20-value library loaded above is not used as a substitute; the call fails, and no
    // library is kept under the other file name.
    EXPECT_EQ(0, human->shapeHand(0, "fist", 100));
    EXPECT_EQ(nullptr, tnHandShape::findLibrary(tnHandShape::v6DefaultFileName));
}
