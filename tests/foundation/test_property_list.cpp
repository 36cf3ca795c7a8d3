/*
 * Checks how an object's named properties are stored, read back, removed, assigned through a
 * callback and written as text. Values go in through setProperty, which evaluates variables and
 * expressions and keeps its own copy; they come out through getProperty or as lines from
 * tamsprint. Both the name listing and the written text run in descending name order. Symbols and
 * callbacks are registered outside the object, while the properties themselves belong to it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Dstruct.h"
#include "support/MessageCapture.h"
#include "tnObject.h"
#include "tnPropertyList.h"
#include "tnSim.h"
#include "tnSymbolTable.h"
#include "tnValue.h"

namespace {

// Copies the names into strings so that a comparison looks at the characters and not at the
// pointers.
std::vector<std::string> propertyNames(const tnPropertyList& list)
{
    std::vector<std::string> out;
    for (const char* name : list.names())
        out.push_back(name);
    return out;
}

float numberOf(tnObject& object, const char* name)
{
    tnValue value;
    EXPECT_EQ(object.getProperty(name, &value), 1) << name;
    float number = -1;
    EXPECT_EQ(value.get(number), 1) << name;
    return number;
}

// Builds a string value and then changes its kind, so the text is taken as the name of a symbol to
// look up.
tnValue variable(const char* name)
{
    tnValue value(name);
    value.kind = tnValue::V_VARIABLE;
    return value;
}

TEST(PropertyList, SettingTwiceAddsThenReplaces)
{
    tnObject figure;
    // The result tells the two cases apart: 0 when the name is new, 1 when an earlier value was
    // replaced.
    EXPECT_EQ(figure.setProperty("height", tnValue(170.0f)), 0);
    EXPECT_EQ(figure.setProperty("height", tnValue(182.5f)), 1);
    EXPECT_EQ(numberOf(figure, "height"), 182.5f);
    EXPECT_EQ(propertyNames(*figure.getPropertyList()), (std::vector<std::string>{"height"}));
}

TEST(PropertyList, NamesAreCaseSensitive)
{
    tnObject figure;
    figure.setProperty("height", tnValue(1.0f));
    EXPECT_EQ(figure.setProperty("Height", tnValue(2.0f)), 0);
    EXPECT_EQ(numberOf(figure, "height"), 1.0f);
    EXPECT_EQ(numberOf(figure, "Height"), 2.0f);
}

TEST(PropertyList, NamesComeInDescendingByteOrder)
{
    tnObject figure;
    for (const char* name : {"b", "a", "c", "B", "a_2"})
        figure.setProperty(name, tnValue(0.0f));
    // Compared byte by byte: a_2 ranks above its own prefix a, and the capital B ranks below every
    // lower-case letter.
    EXPECT_EQ(propertyNames(*figure.getPropertyList()),
              (std::vector<std::string>{"c", "b", "a_2", "a", "B"}));
}

TEST(PropertyList, AbsentNamesGiveTheUndefinedValue)
{
    tnObject figure;
    figure.setProperty("height", tnValue(170.0f));
    // Starts out as a number, so finding it undefined afterwards proves that the failed lookup
    // wrote to it.
    tnValue value(5.0f);
    EXPECT_EQ(figure.getProperty("weight", &value), 0);
    EXPECT_EQ(value.kind, tnValue::V_UNDEFINED);
    EXPECT_EQ(figure.searchProperty("weight", &value), 0);
    EXPECT_EQ(figure.searchProperty("height", &value), 1);
    EXPECT_EQ(value.kind, tnValue::V_NUMBER);
    EXPECT_EQ(figure.getPropertyList()->get(nullptr, &value), 0);
}

TEST(PropertyList, RemovalTakesOneNameOff)
{
    tnObject figure;
    figure.setProperty("height", tnValue(170.0f));
    figure.setProperty("weight", tnValue(70000.0f));
    EXPECT_EQ(figure.removeProperty("gender"), 0);
    EXPECT_EQ(figure.removeProperty("height"), 1);
    EXPECT_EQ(figure.removeProperty("height"), 0);
    tnValue value;
    EXPECT_EQ(figure.getProperty("height", &value), 0);
    EXPECT_EQ(propertyNames(*figure.getPropertyList()), (std::vector<std::string>{"weight"}));
    EXPECT_EQ(figure.setProperty("height", tnValue(160.0f)), 0);  // a new property again
}

TEST(PropertyList, AVariableStoresItsValueAtThatMoment)
{
    SYMBOL* symbol = installsymbol("stature");
    ASSERT_NE(symbol, nullptr);
    symbol->value = tnValue(175.0f);
    tnObject figure;
    figure.setProperty("height", variable("stature"));
    // Changed after the property was set; a list that kept the reference instead of the result
    // would now read 190.
    symbol->value = tnValue(190.0f);
    EXPECT_EQ(numberOf(figure, "height"), 175.0f);
}

TEST(PropertyList, AnExpressionStoresItsResult)
{
    tnValue left(2.0f);
    tnValue right(3.5f);
    tnValue sum;
    sum.kind = tnValue::V_OPERATOR;
    // The operands are linked by pointer to local values. The sum is worked out when the property
    // is set, so 5.5 is stored as a plain number.
    sum.op.oper = '+';
    sum.op.left = &left;
    sum.op.right = &right;
    tnObject figure;
    figure.setProperty("reach", sum);
    EXPECT_EQ(numberOf(figure, "reach"), 5.5f);
}

TEST(PropertyList, StoredValuesAreTheListsOwnCopies)
{
    // Long enough to become V_LONGSTRING, whose characters are held in separate memory through
    // ref.object; a shallow copy would share that memory with the caller.
    const std::string longText(600, 'p');
    tnValue text(longText.c_str());
    ASSERT_EQ(text.kind, tnValue::V_LONGSTRING);
    tnObject* figure = new tnObject;
    figure->setProperty("geometry", text);
    free(text.ref.object);  // the caller's text goes; the property keeps its own
    tnValue stored;
    ASSERT_EQ(figure->getProperty("geometry", &stored), 1);
    char* got = nullptr;
    ASSERT_EQ(stored.get(got), 1);
    EXPECT_EQ(std::string(got), longText);
    figure->setProperty("geometry", tnValue("short"));  // the long copy is released
    delete figure;
}

TEST(PropertyList, TracesUnderTheTamparseSwitch)
{
    tnObject figure;
    ASSERT_EQ(parsedebugs("tamparse"), 1);
    testing::internal::CaptureStdout();
    figure.setProperty("height", tnValue(1.0f));
    figure.setProperty("height", tnValue(2.0f));
    tnValue value;
    figure.getProperty("weight", &value);
    figure.getPropertyList()->names();
    const std::string out = testing::internal::GetCapturedStdout();
    parsedebugs("tamparse");
    // Each set looks the name up first, which is why a get line comes before its own: undefined
    // the first time, found the second.
    EXPECT_EQ(out,
              "tnPropertyList::get(): undefined property height\n"
              "tnPropertyList::set(): new property height\n"
              "tnPropertyList::get(): found [height]\n"
              "tnPropertyList::set(): replaced property height\n"
              "tnPropertyList::get(): undefined property weight\n"
              "tnPropertyList::names(): a [height]\n");
}

// Holds copies of what the callback saw, so the test can check them after the call without relying
// on the record still existing.
struct Assignment {
    tnObject* object = nullptr;
    std::string name;
    tnValue::vType kind = tnValue::V_UNDEFINED;
    std::string text;
    int calls = 0;
};

// The data pointer is the one given to bindCallback, here the test's Assignment; arg is the record
// describing this assignment.
int onAssign(void* data, void* arg, tnCallback*)
{
    Assignment* seen = static_cast<Assignment*>(data);
    tnPropertyAssignment* record = static_cast<tnPropertyAssignment*>(arg);
    seen->object = record->object;
    seen->name = record->name;
    seen->kind = record->value->kind;
    seen->text = record->value->text;
    ++seen->calls;
    return 1;
}

TEST(PropertyList, AssignmentSetsThePropertyAndFiresAssignProperty)
{
    SYMBOL* symbol = installsymbol("tall");
    ASSERT_NE(symbol, nullptr);
    symbol->value = tnValue(199.0f);
    Assignment seen;
    tnSim::bindCallback("assign_property", "probe", onAssign, &seen);

    tnObject segment;
    tnValue written = variable("tall");
    EXPECT_EQ(assignproperty("height", &written, 12345, &segment), 1);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.object, &segment);
    EXPECT_EQ(seen.name, "height");
    EXPECT_EQ(seen.kind, tnValue::V_VARIABLE);  // the value as written
    EXPECT_EQ(seen.text, "tall");
    EXPECT_EQ(numberOf(segment, "height"), 199.0f);  // the property as evaluated

    // Without an object the assignment is refused with 0 and the callback does not fire, so the
    // count stays at 1.
    EXPECT_EQ(assignproperty("height", &written, 0, nullptr), 0);
    EXPECT_EQ(seen.calls, 1);
}

TEST(PropertyList, TamsprintWritesTheListInNameOrder)
{
    tnObject figure;
    char buffer[512];
    strcpy(buffer, "untouched");
    // An object with no properties writes nothing, not even a terminating null, so a caller must
    // go by the returned 0 and not read the buffer.
    EXPECT_EQ(figure.tamsprint(buffer, 1), 0);
    EXPECT_STREQ(buffer, "untouched");

    figure.setProperty("b", tnValue(2.0f));
    figure.setProperty("a", tnValue(-1.0f));
    figure.setProperty("c", tnValue("text"));
    const char* expected =
        "    /* start property list */\n"
        "    c = \"text\";\n"
        "    b = 2;\n"
        "    a = -1;\n"
        "    /* end property list */\n";
    // The returned length leaves out the terminating null.
    EXPECT_EQ(figure.tamsprint(buffer, 1), static_cast<int>(strlen(expected)));
    EXPECT_STREQ(buffer, expected);

    // A last argument of 0 drops the indent: five lines lose four spaces each, 20 characters in
    // all. The opening comment with its newline is 26 characters, so the 27th is the c that
    // follows directly.
    EXPECT_EQ(figure.tamsprint(buffer, 0), static_cast<int>(strlen(expected)) - 5 * 4);
    EXPECT_EQ(std::string(buffer).substr(0, 27), "/* start property list */\nc");
}

}  // namespace

namespace {

// A buffer of the room given and a long stretch after it that must stay untouched.
struct GuardedBuffer {
    // The extra 40,000 bytes exceed the longest text written here, so an overrun lands inside the
    // vector, where it can be detected, instead of in foreign memory.
    explicit GuardedBuffer(size_t room) : room(room), bytes(room + 40000, '#') {}
    char* data() { return bytes.data(); }
    bool guardIntact() const
    {
        for (size_t i = room; i < bytes.size(); ++i)
            if (bytes[i] != '#')
                return false;
        return true;
    }
    size_t room;
    std::vector<char> bytes;
};

}  // namespace

// A property value longer than the buffer is left out with an error; the text stays within the
// buffer and remains a readable property list.
TEST(PropertyList, TamsprintKeepsWithinItsBuffer)
{
    MessageCapture messages;
    tnObject figure;
    figure.setName("bob");
    figure.setFullName(nullptr, "bob");
    figure.setProperty("a", tnValue(1.0f));
    // A vector of a hundred strings of 200 letters: about 20,300 characters.
    std::string words(200, 'w');
    // A vector value is a chain of elements joined by next, and ref.object points at the first.
    // The links are made once all elements are in place, because growing the container later would
    // move them and leave the pointers dangling.
    std::vector<tnValue> many(100, tnValue(words.c_str()));
    for (size_t i = 0; i + 1 < many.size(); ++i)
        many[i].next = &many[i + 1];
    tnValue vector;
    vector.kind = tnValue::V_VECTOR;
    vector.ref.object = many.data();
    figure.setProperty("long", vector);
    figure.setProperty("z", tnValue("text"));
    const char* expected =
        "    /* start property list */\n"
        "    z = \"text\";\n"
        "    a = 1;\n"
        "    /* end property list */\n";

    // The form without a size takes the buffer to hold PROPERTY_TEXT_SIZE bytes. Only the long
    // value is dropped; the shorter property after it is still written.
    GuardedBuffer plain(tnObject::PROPERTY_TEXT_SIZE);
    EXPECT_EQ(static_cast<int>(strlen(expected)), figure.tamsprint(plain.data(), 1));
    EXPECT_STREQ(expected, plain.data());
    EXPECT_TRUE(plain.guardIntact());
    EXPECT_EQ(std::vector<std::string>{"property long of bob is too long to write\n"},
              messages.errors());

    // The sized form writes whole lines only; without room for the comment lines, nothing.
    messages.clear();
    GuardedBuffer small(64);
    int length = figure.tamsprint(small.data(), small.room, 0);
    EXPECT_STREQ("/* start property list */\nz = \"text\";\n/* end property list */\n",
                 small.data());
    EXPECT_EQ(static_cast<int>(strlen(small.data())), length);
    EXPECT_TRUE(small.guardIntact());
    EXPECT_EQ((std::vector<std::string>{"property long of bob is too long to write\n",
                                        "property a of bob is too long to write\n"}),
              messages.errors());

    messages.clear();
    // The two comment lines alone need 50 characters. Unlike the case of an object without
    // properties, the buffer is set to an empty string here, and one error covers the whole list.
    GuardedBuffer tiny(40);
    EXPECT_EQ(0, figure.tamsprint(tiny.data(), tiny.room, 0));
    EXPECT_STREQ("", tiny.data());
    EXPECT_TRUE(tiny.guardIntact());
    EXPECT_EQ(std::vector<std::string>{"no room to write the properties of bob\n"},
              messages.errors());

    // With room for it, the long value is written whole.
    messages.clear();
    GuardedBuffer big(30000);
    length = figure.tamsprint(big.data(), big.room, 0);
    EXPECT_EQ(static_cast<int>(strlen(big.data())), length);
    std::string all = "\"" + words + "\"";
    // The elements are joined by a comma with no space, and the comparison below adds the brackets
    // around them.
    for (int i = 1; i < 100; ++i)
        all += ",\"" + words + "\"";
    EXPECT_NE(nullptr, strstr(big.data(), ("long = (" + all + ");\n").c_str()));
    EXPECT_TRUE(messages.all().empty());
}
