// Values that refer to scene objects: how they print, how GetValue hands them out, the name lists,
// and what is left of them once their object is deleted.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gList.h"
#include "support/KneeFigure.h"
#include "support/MessageCapture.h"
#include "support/ValueTrees.h"
#include "tnConstraint.h"
#include "tnEval.h"
#include "tnMaterialImp.h"
#include "tnNames.h"
#include "tnObject.h"
#include "tnScene.h"
#include "tnSymbolTable.h"
#include "tnValue.h"
#include "tnWriter.h"

namespace {

std::string printed(tnValue* value)
{
    std::vector<char> text(static_cast<size_t>(snprintvalue(nullptr, 0, value)) + 1);
    EXPECT_EQ(static_cast<int>(text.size()) - 1, sprintvalue(text.data(), value));
    return text.data();
}

tnValue item(tnValue::vType kind, tnSegment* segment, int index)
{
    tnValue v;
    v.setItem(kind, segment, index);
    return v;
}

}  // namespace

using References = KneeFigureTest;

TEST_F(References, SceneObjectsPrintByName)
{
    MessageCapture messages;
    tnConstraint* reach = NewConstraint("reach");
    tnValue dofref;
    dofref.set(static_cast<tnJoint*>(knee), 1);
    struct Case {
        tnValue value;
        const char* text;
    } cases[] = {
        {tnValue(static_cast<tnFigure*>(fig)), "(figure)fig"},  // the plain name
        {tnValue(static_cast<tnSegment*>(a)), "(segment)fig.a"},
        {tnValue(static_cast<tnSite*>(aS)), "(site)fig.a.s"},
        {tnValue(static_cast<tnJoint*>(knee)), "(joint)fig.knee"},
        {tnValue(reach), "(constraint)reach"},
        {dofref, "fig.knee->displacement[1]"},
        {item(tnValue::V_NODE, b, 0), "(node)fig.b.1"},  // nodes, edges, faces count from 1
        {item(tnValue::V_EDGE, b, 4), "(edge)fig.b.5"},
        {item(tnValue::V_FACE, b, 9), "(face)fig.b.10"},
        {item(tnValue::V_CURVE, b, 2), "(curve)fig.b.2"},  // curves and patches as stored
        {item(tnValue::V_PATCH, b, 3), "(patch)fig.b.3"},
        {tnValue(static_cast<tnSite*>(nullptr)), ""},
    };
    for (Case& c : cases)
        EXPECT_EQ(c.text, printed(&c.value)) << c.text;
    EXPECT_TRUE(messages.all().empty());

    tnValue other;
    other.setItem(tnValue::V_SITE, b, 1);
    EXPECT_EQ(tnValue::V_UNDEFINED, other.kind);
}

TEST_F(References, NameListsOfTheSceneObjects)
{
    tnFigureImp* other = new tnFigureImp("other");
    gList* figures = nullptr;
    for (tnFigure* f : {static_cast<tnFigure*>(fig), static_cast<tnFigure*>(other)})
        gList::append(&figures, f);
    char buffer[256];
    EXPECT_EQ(10, sprintfigurelist(buffer, figures, 2000));
    EXPECT_STREQ("fig other ", buffer);
    gList::destroy(&figures, nullptr);

    gList* segments = nullptr;
    gList::append(&segments, a);
    gList::append(&segments, b);
    EXPECT_EQ(12, sprintsegmentlist(buffer, segments, 2000));
    EXPECT_STREQ("fig.a fig.b ", buffer);
    gList::destroy(&segments, nullptr);

    gList* sites = nullptr;
    for (tnSite* s : {static_cast<tnSite*>(aRoot), static_cast<tnSite*>(aS)})
        gList::append(&sites, s);
    sprintsitelist(buffer, sites, 2000);
    EXPECT_STREQ("fig.a.root fig.a.s ", buffer);
    sprintsitelist(buffer, sites, 15);  // the second name would pass 10 characters
    EXPECT_STREQ("fig.a.root ...", buffer);
    gList::destroy(&sites, nullptr);

    gList* joints = nullptr;
    gList::append(&joints, static_cast<tnJoint*>(knee));
    sprintjointlist(buffer, joints, 2000);
    EXPECT_STREQ("fig.knee ", buffer);
    gList::destroy(&joints, nullptr);
    EXPECT_EQ(7, sprintjointlist(buffer, nullptr, 2000));
    EXPECT_STREQ("(empty)", buffer);
}

class StaleReferences : public KneeFigureTest {
protected:
    // What a value shows once remove deleted its object: held in a variable, in a property (a DOF
    // reference is stored as the number it evaluates to, so only the others) and as an element of
    // a vector in a property (kept as written).
    void expectStale(const char* word, const tnValue& reference, const std::function<void()>& remove)
    {
        SCOPED_TRACE(word);
        const bool direct = reference.kind != tnValue::V_DOFREF;
        tnObject holder;
        holder.setName("holder");
        SYMBOL* variable = getsymbol("held");
        ASSERT_NE(nullptr, variable);
        variable->value = reference;
        Values values;
        holder.setProperty("pair", *values.keep(vec({new tnValue(&reference), num(1)})));
        if (direct)
            holder.setProperty("held", reference);
        tnValue pair;
        ASSERT_EQ(1, holder.getProperty("pair", &pair));
        tnValue* element = static_cast<tnValue*>(pair.ref.object);
        ASSERT_EQ(reference.kind, element->kind);
        ASSERT_FALSE(element->isStale());

        remove();
        const std::string deleted = std::string("reference to a deleted ") + word + "\n";
        MessageCapture messages;
        EXPECT_TRUE(element->isStale());

        tnValue result(5.0f);
        EXPECT_EQ(tnValue::V_UNDEFINED, evalval(&result, values.keep(var("held"))));
        EXPECT_EQ(std::vector<std::string>{deleted}, messages.errors());

        messages.clear();
        result.set(5.0f);
        EXPECT_EQ(tnValue::V_UNDEFINED, evalval(&result, element));
        EXPECT_EQ("(undefined)", printed(&variable->value));
        EXPECT_EQ((std::vector<std::string>{deleted, deleted}), messages.errors());

        messages.clear();
        char text[tnObject::PROPERTY_TEXT_SIZE];
        holder.tamsprint(text, 0);
        // Left out with a warning: written, they would read back as other values.
        EXPECT_EQ(nullptr, std::strstr(text, "pair =")) << text;
        EXPECT_EQ(nullptr, std::strstr(text, "held =")) << text;
        EXPECT_TRUE(messages.errors().empty());
        EXPECT_EQ(direct ? 2u : 1u, messages.warnings().size());

        messages.clear();
        tnValue* list = element;
        void* out = &holder;
        EXPECT_EQ(0, GetValue(&list, element->kind, &out));
        EXPECT_EQ(element, list);
        EXPECT_EQ(&holder, out);
        ASSERT_FALSE(messages.errors().empty());
        EXPECT_EQ(deleted, messages.errors()[0]);

        // A property set from the stale value keeps no reference at all.
        messages.clear();
        holder.setProperty("again", *element);
        tnValue again;
        holder.getProperty("again", &again);
        EXPECT_EQ(tnValue::V_UNDEFINED, again.kind);
        EXPECT_EQ(std::vector<std::string>{deleted}, messages.errors());
        variable->value.nil();
    }
};

// Deleting an object leaves every value that named it undefined: nothing reads the freed object.
TEST_F(StaleReferences, DeletedObjectsReadAsUndefinedWithAnError)
{
    tnFigureImp* gone = new tnFigureImp("gone");
    expectStale("figure", tnValue(static_cast<tnFigure*>(gone)), [&] { tnFigure::destroy(gone); });
    tnSegmentImp* arm = new tnSegmentImp("arm", fig);
    expectStale("segment", tnValue(static_cast<tnSegment*>(arm)), [&] { delete arm; });
    tnSiteImp* tip = new tnSiteImp("tip", b);
    expectStale("site", tnValue(static_cast<tnSite*>(tip)), [&] { delete tip; });
    expectStale("joint", tnValue(static_cast<tnJoint*>(knee)), [&] { tnJoint::destroy(knee); });
    tnMaterial* paint = tnMaterialImp::create("paint", nullptr);
    tnValue named(paint);
    EXPECT_STREQ("(attribute)paint", named.tamsprint());
    expectStale("attribute", named, [&] { tnMaterialImp::destroy(env, paint); });
}

TEST_F(StaleReferences, DeletedJointLeavesItsDisplacementReferenceUndefined)
{
    gVector z(0, 0, 1);
    knee->appendDOF(tnJoint::rotational, z);
    tnValue reference;
    reference.set(static_cast<tnJoint*>(knee), 0);
    expectStale("joint", reference, [&] { tnJoint::destroy(knee); });
}

// Deleting a figure deletes its segments, sites and joints: references to any of them go stale.
TEST_F(StaleReferences, DeletingAFigureLeavesItsPartsUndefined)
{
    tnValue parts[] = {tnValue(static_cast<tnSegment*>(a)), tnValue(static_cast<tnSite*>(bBase)),
                       tnValue(static_cast<tnJoint*>(knee)), item(tnValue::V_FACE, b, 2)};
    tnFigureImp* other = new tnFigureImp("other");
    tnValue survivor(static_cast<tnFigure*>(other));
    tnFigure::destroy(fig);
    MessageCapture messages;
    for (tnValue& part : parts) {
        EXPECT_TRUE(part.isStale());
        EXPECT_EQ("(undefined)", printed(&part));
    }
    EXPECT_EQ(4u, messages.errors().size());
    EXPECT_FALSE(survivor.isStale());
    EXPECT_EQ("(figure)other", printed(&survivor));
}

// The serial tells a later object from a deleted one, whatever address the later one gets.
TEST(LiveSerial, EveryObjectGetsANewSerialAndLosesItWhenDeleted)
{
    tnObject* first = new tnObject();
    std::uint64_t serial = tnObject::liveSerial(first);
    EXPECT_NE(0u, serial);
    delete first;
    EXPECT_EQ(0u, tnObject::liveSerial(first));
    tnObject* second = new tnObject();
    EXPECT_GT(tnObject::liveSerial(second), serial);
    delete second;
    EXPECT_EQ(0u, tnObject::liveSerial(nullptr));
}
