/*
 * Checks how tnValue, a value tagged with its kind, stores, copies and releases what it holds.
 * Small builders make trees of values, which go through copy(), the copying constructor or dupval
 * and are then compared with their source by expectDeepCopy. There are two allocation families
 * that must not be mixed: values made with new, and their copies from copy(), go to
 * tnValue::destroy, while results of dupval go to freeval. Each tree is released once, through its
 * head. Tests that read scene objects back need live ones, since those references are checked; the
 * others make do with fake addresses.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "gMatrix.h"
#include "gVector.h"
#include "support/KneeFigure.h"
#include "support/MessageCapture.h"
#include "support/StartUp.h"
#include "support/ValueTrees.h"
#include "tnConstraint.h"
#include "tnMaterialImp.h"
#include "tnNames.h"
#include "tnValue.h"

// Values in the tests point at objects they never read; fake addresses are enough.
namespace {

// Different numbers give different addresses, such as 0x1070 for 7, so a reference mixed up with
// another shows in a comparison. The result must never be dereferenced.
template <typename T>
T* fake(int n)
{
    return reinterpret_cast<T*>(static_cast<std::uintptr_t>(0x1000 + 0x10 * n));
}

std::string filledText(int length, char fill = 'q') { return std::string(length, fill); }

// New-family builders.
tnValue* number(float f) { return new tnValue(f); }

// The vector takes over the chain that starts at first, so callers release only the vector. Null
// makes an empty vector.
tnValue* vectorOf(tnValue* first)
{
    tnValue* v = new tnValue();
    v->kind = tnValue::V_VECTOR;
    v->ref.object = first;
    return v;
}

// Either operand may be null. A unary minus keeps its operand on the left and null on the right.
tnValue* operatorNode(char op, tnValue* left, tnValue* right)
{
    tnValue* v = new tnValue();
    v->kind = tnValue::V_OPERATOR;
    v->op.oper = op;
    v->op.left = left;
    v->op.right = right;
    return v;
}

tnValue* funcall(const char* name, tnValue* args)
{
    tnValue* v = new tnValue();
    v->kind = tnValue::V_FUNCALL;
    // The node gets a heap copy of its name because a release could not free a literal. A null
    // name stays null, which the release test relies on.
    v->call.name = name ? strdup(name) : nullptr;
    v->call.args = args;
    return v;
}

tnValue* itemValue(tnValue::vType kind, int index)
{
    // The value starts as a segment reference and is then given its real kind. One number serves
    // as both the fake address and the item index, so a copy that loses either is noticed.
    tnValue* v = new tnValue(fake<tnSegment>(index));
    v->kind = kind;
    v->ref.index = index;
    return v;
}

tnValue* countingMatrixValue()
{
    gMatrix m;
    // All sixteen elements differ, with m[1][2] being 6 * 0.5 = 3, so a copy that is short or
    // transposed cannot pass.
    for (int i = 0; i < 16; ++i)
        m.m[i / 4][i % 4] = static_cast<float>(i) * 0.5f;
    tnValue* v = new tnValue();
    v->set(&m);
    return v;
}

// One value of every kind the deep copy and release walks treat, nested and chained.
tnValue* everyKind()
{
    tnValue* variable = new tnValue();
    variable->kind = tnValue::V_VARIABLE;
    std::strcpy(variable->text, "height");
    tnValue* dofref = new tnValue();
    dofref->kind = tnValue::V_DOFREF;
    dofref->dofref.joint = fake<tnJoint>(9);
    dofref->dofref.dof = 2;
    tnValue* unsupplied = new tnValue();
    unsupplied->kind = tnValue::V_UNSUPPLIED;
    tnValue* light = new tnValue();
    light->kind = tnValue::V_LIGHT;
    light->ref.object = fake<void>(10);
    tnValue* channel = new tnValue();
    channel->kind = tnValue::V_CHANNEL;
    channel->ref.object = fake<void>(11);
    tnValue* at = new tnValue();
    at->kind = tnValue::V_ATSIGN;

    // 300 characters make a long string with its own heap text, so this local string may go away
    // when the function returns.
    std::string longText = filledText(300, 'L');
    // The vector ends in an empty vector, so the walks also meet a nested member without elements.
    tnValue* inner = vectorOf(chain({number(1), new tnValue("two"), vectorOf(nullptr)}));
    tnValue* call = funcall("foo", chain({number(3), new tnValue(longText.c_str())}));
    // This is height + (-4): an operator within an operator, the inner one lacking its right
    // operand.
    tnValue* sum = operatorNode('+', variable, operatorNode('-', number(4), nullptr));
    tnValue* elements = chain({
        new tnValue(), unsupplied, number(2.5f), countingMatrixValue(), new tnValue("short"),
        new tnValue(longText.c_str()), inner, call, sum, at, dofref, light, channel,
        new tnValue(fake<tnFigure>(1)), new tnValue(fake<tnSegment>(2)),
        new tnValue(fake<tnSite>(3)), new tnValue(fake<tnJoint>(4)),
        new tnValue(fake<tnConstraint>(5)), new tnValue(fake<tnMaterial>(6)),
        new tnValue(fake<tnTexture>(7)), new tnValue(fake<tnDOF>(8)),
        new tnValue(fake<tnGlyph>(12)), itemValue(tnValue::V_NODE, 1), itemValue(tnValue::V_EDGE, 2),
        itemValue(tnValue::V_FACE, 3), itemValue(tnValue::V_CURVE, 4), itemValue(tnValue::V_PATCH, 5),
        funcall("bar", nullptr),
    });
    tnValue* top = vectorOf(elements);
    // The top value has followers of its own, so a copy must go on through next at the head as
    // well as inside the vector.
    top->next = chain({number(7), new tnValue("tail")});
    return top;
}

// a and b hold equal trees, and b owns none of a's members.
void expectDeepCopy(const tnValue* a, const tnValue* b)
{
    // The loop runs while either chain goes on, so a copy that is too short or too long fails the
    // check below instead of ending the comparison early. Only owned members are visited by
    // recursion; followers are handled by the loop.
    for (; a || b; a = a->next, b = b->next) {
        // In GoogleTest a failed ASSERT leaves only the current function, so a mismatch in a
        // nested member ends that call while the outer ones continue.
        ASSERT_TRUE(a && b) << "chains of different length";
        ASSERT_NE(a, b);
        ASSERT_EQ(a->kind, b->kind);
        switch (a->kind) {
        case tnValue::V_OPERATOR:
            EXPECT_EQ(a->op.oper, b->op.oper);
            expectDeepCopy(a->op.left, b->op.left);
            expectDeepCopy(a->op.right, b->op.right);
            break;
        case tnValue::V_VECTOR:
            expectDeepCopy(static_cast<tnValue*>(a->ref.object),
                           static_cast<tnValue*>(b->ref.object));
            break;
        case tnValue::V_FUNCALL:
            // Equal pointers would mean a shared name. Two null names fail here as well, so trees
            // compared this way need a name in each call.
            ASSERT_NE(a->call.name, b->call.name);
            EXPECT_STREQ(a->call.name, b->call.name);
            expectDeepCopy(a->call.args, b->call.args);
            break;
        case tnValue::V_LONGSTRING:
            ASSERT_NE(a->ref.object, b->ref.object);
            EXPECT_STREQ(static_cast<char*>(a->ref.object), static_cast<char*>(b->ref.object));
            break;
        default:
            // The remaining kinds own nothing, so the copy must match byte for byte. This includes
            // the bytes after the end of a short string, which a plain string copy might leave
            // different.
            EXPECT_EQ(0, std::memcmp(a->text, b->text, tnValue::STRING_SIZE));
        }
    }
}

// Counts the value itself and its followers, not the members inside them; null counts as 0.
int chainLength(const tnValue* v)
{
    int n = 0;
    for (; v; v = v->next)
        ++n;
    return n;
}

}  // namespace

TEST(Value, KindWords)
{
    struct Case {
        int kind;
        const char* word;
    };
    // The kind numbers are written out, so renumbering the enum fails here. Gaps such as 2 to 4
    // and numbers out of range, such as -1 and 1000, must give "?".
    const Case cases[] = {
        {0, "undefined"}, {1, "unsupplied"}, {2, "?"}, {3, "?"}, {4, "?"}, {5, "number"},
        {6, "matrix"}, {7, "string"}, {8, "dof"}, {9, "vector"}, {10, "funcall"},
        {11, "figure"}, {12, "segment"}, {13, "light"}, {14, "site"}, {15, "joint"},
        {16, "constraint"}, {17, "node"}, {18, "edge"}, {19, "face"}, {20, "curve"},
        {21, "patch"}, {22, "attribute"}, {23, "?"}, {24, "?"}, {25, "?"}, {26, "?"},
        {27, "?"}, {31, "?"}, {32, "glyph"}, {33, "?"}, {-1, "?"}, {1000, "?"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.word, valname(c.kind)) << "kind " << c.kind;
        tnValue v;
        // The cast lets a value carry a number that has no enumerator, to show that getTypeName
        // agrees with valname there too.
        v.kind = static_cast<tnValue::vType>(c.kind);
        EXPECT_STREQ(c.word, v.getTypeName()) << "kind " << c.kind;
    }
}

TEST(Value, ConstructorsGiveTheirKindAndGetAnswersOnlyThatKind)
{
    tnValue undefined;
    EXPECT_EQ(tnValue::V_UNDEFINED, undefined.getType());
    EXPECT_EQ(nullptr, undefined.next);

    tnValue n(2.5f);
    float f = 0;
    ASSERT_EQ(1, n.get(f));
    EXPECT_EQ(2.5f, f);

    // Materials are scene objects, named through checked handles: a live one is needed.
    startUp();
    tnMaterial* paint = tnMaterialImp::create("paint", nullptr);
    tnMaterial* material = nullptr;
    tnTexture* texture = nullptr;
    tnDOF* dof = nullptr;
    tnGlyph* glyph = nullptr;
    // The type of the variable passed to get decides which kind is asked for; get returns 1 and
    // fills it only if the value is of that kind.
    EXPECT_EQ(1, tnValue(paint).get(material));
    EXPECT_EQ(1, tnValue(fake<tnTexture>(7)).get(texture));
    EXPECT_EQ(1, tnValue(fake<tnDOF>(8)).get(dof));
    EXPECT_EQ(1, tnValue(fake<tnGlyph>(9)).get(glyph));
    EXPECT_EQ(paint, material);
    EXPECT_EQ(fake<tnTexture>(7), texture);
    EXPECT_EQ(fake<tnDOF>(8), dof);
    EXPECT_EQ(fake<tnGlyph>(9), glyph);

    // A material is stored under the kind V_ATTRIBUTE, so code that switches on the kind must look
    // for that one.
    EXPECT_EQ(tnValue::V_ATTRIBUTE, tnValue(paint).getType());
    EXPECT_EQ(tnValue::V_DOF, tnValue(fake<tnDOF>(8)).getType());

    tnValue m;
    gMatrix identity;
    m.set(&identity);
    // The 7 is a marker: after the refused get it must still be there.
    f = 7;
    EXPECT_EQ(0, m.get(f));
    EXPECT_EQ(7, f);
}

// Scene objects are referred to by checked handles, so these need live objects.
using ValueOfObjects = KneeFigureTest;

TEST_F(ValueOfObjects, SceneReferencesGiveTheirObjects)
{
    tnConstraint* reach = NewConstraint("reach");

    tnFigure* figure = nullptr;
    tnSegment* segment = nullptr;
    tnSite* site = nullptr;
    tnJoint* joint = nullptr;
    tnConstraint* constraint = nullptr;
    // The cast selects the constructor, and with it the kind of the reference; the variable given
    // to get selects the kind asked for.
    EXPECT_EQ(1, tnValue(static_cast<tnFigure*>(fig)).get(figure));
    EXPECT_EQ(1, tnValue(static_cast<tnSegment*>(a)).get(segment));
    EXPECT_EQ(1, tnValue(static_cast<tnSite*>(aS)).get(site));
    EXPECT_EQ(1, tnValue(static_cast<tnJoint*>(knee)).get(joint));
    EXPECT_EQ(1, tnValue(reach).get(constraint));
    EXPECT_EQ(fig, figure);
    EXPECT_EQ(a, segment);
    EXPECT_EQ(aS, site);
    EXPECT_EQ(knee, joint);
    EXPECT_EQ(reach, constraint);

    // A reference of one kind is not another, and a refused get stores nothing.
    tnSite* untouched = aS;
    EXPECT_EQ(0, tnValue(static_cast<tnSegment*>(a)).get(untouched));
    EXPECT_EQ(aS, untouched);

    // An address where no object lives is no reference to take; null is a reference to nothing.
    MessageCapture messages;
    // Building the reference is harmless; it is get that finds no live object, reports it and
    // returns 0, leaving figure as it was.
    EXPECT_EQ(0, tnValue(fake<tnFigure>(1)).get(figure));
    EXPECT_EQ(fig, figure);
    EXPECT_EQ(std::vector<std::string>{"reference to a deleted figure\n"}, messages.errors());
    // A return of 1 therefore does not promise a usable pointer: figure goes from fig to null
    // here, and callers must test for that.
    EXPECT_EQ(1, tnValue(static_cast<tnFigure*>(nullptr)).get(figure));
    EXPECT_EQ(nullptr, figure);
}

TEST(Value, MatrixIsCopiedInAndOut)
{
    gMatrix in, out;
    for (int i = 0; i < 16; ++i)
        in.m[i / 4][i % 4] = static_cast<float>(i) + 0.25f;
    // The value begins as a number, so set has to change its kind as well as its contents.
    tnValue v(1.0f);
    v.set(&in);
    EXPECT_EQ(tnValue::V_MATRIX, v.getType());
    in.m[0][0] = 99;  // the value holds its own floats
    // For a matrix, get copies the floats into the matrix that target points to and does not hand
    // out a pointer into the value. That is why a null target is refused below.
    gMatrix* target = &out;
    ASSERT_EQ(1, v.get(target));
    EXPECT_EQ(0.25f, out.m[0][0]);
    // Element [1][2] is number 6 in the filling loop, hence 6.25.
    EXPECT_EQ(6.25f, out.m[1][2]);
    EXPECT_EQ(15.25f, out.m[3][3]);
    gMatrix* none = nullptr;
    EXPECT_EQ(0, v.get(none));
    EXPECT_EQ(0, tnValue(2.0f).get(target));
}

TEST(Value, StringBecomesLongAt256Characters)
{
    // 255 characters and their terminator take 256 bytes and are the longest text kept inside the
    // value; one more character moves the text to the heap.
    for (int length : {0, 1, 255}) {
        std::string s = filledText(length);
        tnValue v(s.c_str());
        EXPECT_EQ(tnValue::V_STRING, v.getType()) << length;
        char* got = nullptr;
        ASSERT_EQ(1, v.get(got));
        // The pointer leads into the value itself, so it is good only as long as v lives and keeps
        // this text.
        EXPECT_EQ(v.text, got);
        EXPECT_EQ(s, got);
    }
    for (int length : {256, 257, 4000}) {
        std::string s = filledText(length);
        // These values are made with new so that destroy can release them together with their heap
        // text.
        tnValue* v = new tnValue(s.c_str());
        EXPECT_EQ(tnValue::V_LONGSTRING, v->getType()) << length;
        char* got = nullptr;
        ASSERT_EQ(1, v->get(got));
        EXPECT_NE(s.c_str(), got);  // a heap copy, not the caller's text
        EXPECT_EQ(s, got);
        tnValue::destroy(v);
    }
}

TEST(Value, NullTextMatrixOrVectorLeavesTheValueUndefined)
{
    // A bare null would not tell the overloads apart, so each one is cast to the type whose null
    // handling is tested.
    tnValue v(static_cast<const char*>(nullptr));
    EXPECT_EQ(tnValue::V_UNDEFINED, v.getType());
    char* got = nullptr;
    EXPECT_EQ(0, v.get(got));
    v.set(static_cast<gMatrix*>(nullptr));
    EXPECT_EQ(tnValue::V_UNDEFINED, v.getType());
    v.set(static_cast<gVector*>(nullptr));
    EXPECT_EQ(tnValue::V_UNDEFINED, v.getType());
}

// A variable's name sits in the same text field as a short string, so get must go by the kind or
// it would pass the name off as the string's contents.
TEST(Value, VariableNameIsNoText)
{
    tnValue v;
    v.kind = tnValue::V_VARIABLE;
    std::strcpy(v.text, "x");
    char* got = nullptr;
    EXPECT_EQ(0, v.get(got));
    EXPECT_EQ(nullptr, got);
}

TEST(Value, SetKeepsNextAndNilClearsEverything)
{
    tnValue tail(1.0f);
    tnValue v("abc");
    v.next = &tail;
    // Setting replaces the kind and contents but not the link, so an element can be changed in
    // place without losing the rest of its chain.
    v.set(3.0f);
    EXPECT_EQ(&tail, v.next);
    v.set(fake<tnSite>(1));
    EXPECT_EQ(&tail, v.next);
    // Unlike set, nil also drops the link. Code that still needs the followers must save next
    // first.
    v.nil();
    EXPECT_EQ(tnValue::V_UNDEFINED, v.kind);
    EXPECT_EQ(nullptr, v.next);
    for (char c : v.text)
        ASSERT_EQ(0, c);
}

TEST(Value, SetVectorMakesThreeNumbers)
{
    gVector xyz(1.5f, -2, 3);
    // Setting from a gVector allocates three element values, so v is made with new and released by
    // destroy, which takes them along.
    tnValue* v = new tnValue();
    v->set(&xyz);
    ASSERT_EQ(tnValue::V_VECTOR, v->kind);
    const tnValue* e = static_cast<tnValue*>(v->ref.object);
    // The loop below steps through e without a null check and depends on this length.
    ASSERT_EQ(3, chainLength(e));
    for (float expected : xyz.v) {
        EXPECT_EQ(tnValue::V_NUMBER, e->kind);
        EXPECT_EQ(expected, e->number);
        e = e->next;
    }
    tnValue::destroy(v);  // the elements belong to the new family
}

TEST(Value, OperatorAssignmentSharesOwnedMembers)
{
    tnValue* source = vectorOf(chain({number(1), number(2)}));
    tnValue alias;
    // Plain assignment copies the pointer to the elements, not the elements. After the destroy
    // below, alias points at freed memory and must not be read or released, as that would free the
    // chain twice.
    alias = *source;
    EXPECT_EQ(source->ref.object, alias.ref.object);
    tnValue::destroy(source);  // only one of the two is released
}

TEST(Value, CopyIsDeepAndLeavesTheSourceIntact)
{
    tnValue* source = everyKind();
    tnValue* copy = source->copy();
    expectDeepCopy(source, copy);
    // Releasing the copy first is the point: had it shared a member with the source, the second
    // copy would read freed memory.
    tnValue::destroy(copy);
    tnValue* again = source->copy();  // the source still reads whole after its copy is gone
    expectDeepCopy(source, again);
    tnValue::destroy(again);
    tnValue::destroy(source);
}

TEST(Value, CopyConstructorCopiesTheChain)
{
    tnValue* source = chain({vectorOf(chain({number(1), number(2), number(3)})), number(4)});
    // This constructor takes a pointer and copies the followers too, giving a chain of 2 here. To
    // copy without them, next would have to be cut first.
    tnValue* copy = new tnValue(source);
    expectDeepCopy(source, copy);
    EXPECT_EQ(2, chainLength(copy));
    // The source is gone before the copied vector is counted, so the 3 elements must be the copy's
    // own.
    tnValue::destroy(source);
    EXPECT_EQ(3, chainLength(static_cast<tnValue*>(copy->ref.object)));
    tnValue::destroy(copy);

    tnValue fromNull(static_cast<const tnValue*>(nullptr));
    EXPECT_EQ(tnValue::V_UNDEFINED, fromNull.kind);
}

TEST(Value, DupvalIsDeepInTheCallocFamily)
{
    tnValue* source = everyKind();
    tnValue* dup = dupval(source);
    expectDeepCopy(source, dup);
    // The second duplicate is made from one that is itself in the calloc family, and it is
    // compared only after that one is freed, so both families serve as a source.
    tnValue* dupOfDup = dupval(dup);
    freeval(dup);
    expectDeepCopy(source, dupOfDup);
    freeval(dupOfDup);
    tnValue::destroy(source);
    EXPECT_EQ(nullptr, dupval(nullptr));
}

TEST(Value, CopiesOfALongStringOwnTheirText)
{
    // The parser's long strings point into a pool that the next statement reuses.
    std::string pool = filledText(300, 'a');
    tnValue pooled;
    pooled.kind = tnValue::V_LONGSTRING;
    // The value only borrows the pool's buffer. It must not be released itself, because the buffer
    // belongs to the string.
    pooled.ref.object = &pool[0];

    tnValue* dup = dupval(&pooled);
    tnValue* copy = pooled.copy();
    // The buffer is overwritten with text of the same length, so a copy that had kept the pointer
    // would now read 'b'.
    pool.assign(300, 'b');
    char* text = nullptr;
    ASSERT_EQ(1, dup->get(text));
    EXPECT_EQ(filledText(300, 'a'), text);
    ASSERT_EQ(1, copy->get(text));
    EXPECT_EQ(filledText(300, 'a'), text);
    // Both copies come from one source but belong to different families, so each needs its own
    // release function.
    freeval(dup);
    tnValue::destroy(copy);
    EXPECT_EQ(filledText(300, 'b'), pool);  // the pool itself is never freed by a release
}

TEST(Value, ReleaseTakesOnlyWhatIsThere)
{
    tnValue::destroy(nullptr);
    freeval(nullptr);
    // Each of these trees lacks a member that its kind may own: arguments, a name, an operand or
    // elements. The release must test for null before following any of them.
    tnValue::destroy(funcall("f", nullptr));
    tnValue::destroy(funcall(nullptr, nullptr));
    tnValue::destroy(operatorNode('-', number(1), nullptr));
    tnValue::destroy(operatorNode('+', nullptr, nullptr));
    tnValue::destroy(vectorOf(nullptr));

    tnValue* lone = operatorNode('-', number(1), nullptr);
    tnValue* dup = dupval(lone);
    // A missing operand must stay null in the duplicate and not turn into an undefined value,
    // which would make a unary minus look binary.
    EXPECT_EQ(nullptr, dup->op.right);
    EXPECT_EQ(nullptr, dup->next);
    freeval(dup);
    tnValue::destroy(lone);
}

// A walk that called itself once per follower would need 200000 nested calls here and could
// exhaust the stack, so followers have to be handled in a loop.
TEST(Value, LongChainsNeedNoDeepRecursion)
{
    tnValue* head = nullptr;
    for (int i = 0; i < 200000; ++i) {
        tnValue* v = number(static_cast<float>(i));
        // Putting each new value in front avoids a walk to the tail every time. The chain
        // therefore runs from 199999 down to 0.
        v->next = head;
        head = v;
    }
    // Wrapping the chain in a vector makes it an owned member, so dupval, freeval and destroy each
    // have to pass through all of it.
    tnValue* vector = vectorOf(head);
    tnValue* dup = dupval(vector);
    EXPECT_EQ(200000, chainLength(static_cast<tnValue*>(dup->ref.object)));
    freeval(dup);
    tnValue::destroy(vector);
}
