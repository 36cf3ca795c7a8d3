// Figure, scale, segment-scale, colour, support, timed-constraint and dummy motions: what each does
// over its span, the objects it follows, and its data written and read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gList.h"
#include "support/ChannelScene.h"
#include "support/HumanMotionScene.h"
#include "tnChannel.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnGenericMotions.h"
#include "tnMaterialImp.h"
#include "tnMotionText.h"
#include "tnScene.h"
#include "tnSim.h"

namespace {

// Start, every frame of the span, end, as the timeline runs them.
void runSpan(tnMotion* m)
{
    m->preaction();
    for (long t = m->getStartTime(); t <= m->getStartTime() + m->getDuration(); ++t)
        m->apply(t);
    m->postaction();
}

bool listed(tnChannel* channel)
{
    return channel && findcirclistdata(tarnchannels, channel, nullptr);
}

std::string block(tnMotion* m)
{
    std::vector<char> buffer(65536, '\0');
    sprintmotion(buffer.data(), m, 0, 0);
    return buffer.data();
}

class GenericMotionTest : public ChannelTest {
protected:
    template <class M>
    M* make(int code, const char* name, tnFigure* figure = nullptr, long start = 0, long duration = 30)
    {
        auto* m = dynamic_cast<M*>(tnMotion::create(code, name, figure));
        EXPECT_NE(nullptr, m);
        m->setStartTime(start);
        m->setDuration(duration);
        return m;
    }
};

}  // namespace

TEST_F(GenericMotionTest, FigureMotionFollowsItsVelocityControl)
{
    struct Case {
        int velocity;
        float atHalf;  // x reached at frame 15 of 30
    };
    for (const Case& c : {Case{tnMotion::VC_CONSTANT, 15.0f}, Case{tnMotion::VC_ACCELERATE, 7.5f}}) {
        Chain bob(("bob" + std::to_string(c.velocity)).c_str(), 2);
        gMatrix a;
        bob.figure->getLocation(a);
        a.m[3][1] = 4.0f;  // A is somewhere off the origin
        bob.figure->setLocation(&a);
        gMatrix b = a;
        b.m[3][0] += 30.0f;
        auto* m = make<tnFigureMotion>(22, "slide", bob.figure);
        m->setVelocityControl(c.velocity);
        ASSERT_EQ(1, m->setParams(b));
        EXPECT_STREQ("(30,4,0)", m->getDescription());
        m->preaction();
        m->apply(15);
        gMatrix at;
        bob.figure->getLocation(at);
        EXPECT_NEAR(a.m[3][0] + c.atHalf, at.m[3][0], 1e-4) << c.velocity;
        EXPECT_NEAR(4.0f, at.m[3][1], 1e-4);
        m->apply(30);
        bob.figure->getLocation(at);
        EXPECT_NEAR(a.m[3][0] + 30.0f, at.m[3][0], 1e-4);
        gMatrix start;
        m->getStartLocation(&start);
        EXPECT_EQ(a.m[3][1], start.m[3][1]);
        EXPECT_EQ(0, m->getEndLocation(nullptr));
    }
}

TEST_F(HumanMotionTest, FigureMotionRecapturesTheHumansHolds)
{
    std::vector<tnConstraint*> holds;
    for (tnConstraint* c : gList::snapshot<tnConstraint>(figure->getConstraints()))
        if (c->isBehavior() && c->getGoalType() == tnValue::V_MATRIX &&
            c->getOrientationType() != tnConstraint::view)  // a view keeps its goal
            holds.push_back(c);
    ASSERT_FALSE(holds.empty());
    std::vector<float> before;
    for (tnConstraint* c : holds) {
        gMatrix goal;
        c->getGoalTransform(&goal);
        before.push_back(goal.m[3][0]);
    }

    auto* m = make<tnFigureMotion>(22, "walk");
    gMatrix end;
    figure->getLocation(end);
    end.m[3][0] += 30.0f;
    m->setParams(end);
    const int stamp = tnGlobal::getTimestamp();
    run(m);
    for (size_t i = 0; i < holds.size(); ++i) {
        gMatrix goal, effector;
        holds[i]->getGoalTransform(&goal);
        GetEndEffectorTransform(holds[i], &effector);
        EXPECT_NEAR(before[i] + 30.0f, goal.m[3][0], 1e-3) << holds[i]->getName();
        EXPECT_NEAR(effector.m[3][0], goal.m[3][0], 1e-3);
        EXPECT_GT(holds[i]->getTimestamp(), stamp);
    }
}

TEST_F(GenericMotionTest, ScaleMotionScalesRelativeToTheStep)
{
    Chain bob("bob", 2);
    auto* m = make<tnScaleMotion>(31, "grow", bob.figure, 0, 30);
    gVector two(2, 2, 2);
    ASSERT_EQ(1, m->setParams(two));
    EXPECT_STREQ("(2.00,2.00,2.00)", m->getDescription());
    ASSERT_EQ(1, m->preaction());
    m->apply(15);
    gVector scale;
    bob.figure->getScale(&scale);
    EXPECT_FLOAT_EQ(1.5f, scale[0]);
    EXPECT_FLOAT_EQ(1.5f, scale[2]);
    gMatrix out;
    bob.out[0]->getLocation(out);
    EXPECT_NEAR(15.0f, out.m[3][0], 1e-4);  // 10 cm scaled by 1.5
    m->apply(30);
    bob.out[0]->getLocation(out);
    EXPECT_NEAR(20.0f, out.m[3][0], 1e-4);  // 1.5 -> 2 is a further 4/3, not 2
    bob.figure->getScale(&scale);
    EXPECT_FLOAT_EQ(2.0f, scale[1]);
    gVector start;
    m->getStart(&start);
    EXPECT_FLOAT_EQ(1.0f, start[0]);
}

TEST_F(GenericMotionTest, ScaleMotionsOfOneFigureShareTheirChannel)
{
    Chain bob("bob", 1);
    auto* first = make<tnScaleMotion>(31, "a", bob.figure);
    auto* second = make<tnScaleMotion>(31, "b", bob.figure);
    tnChannel* channel = first->getChannel();
    ASSERT_NE(nullptr, channel);
    EXPECT_STREQ("scale.bob", channel->getName());
    EXPECT_EQ(channel, second->getChannel());
    EXPECT_EQ(channel, FindChannel(tarnchannels, "scale.bob", bob.figure));

    delete first;
    EXPECT_TRUE(listed(channel));
    EXPECT_EQ(channel, second->getChannel());
    channel->grab(3);  // still a live channel
    delete second;
    EXPECT_EQ(nullptr, FindChannel(tarnchannels, "scale.bob", nullptr));

    // Deleting the figure takes its motions and their channel.
    auto* third = make<tnScaleMotion>(31, "c", bob.figure);
    ASSERT_NE(nullptr, third->getChannel());
    delete bob.figure;
    EXPECT_EQ(nullptr, FindChannel(tarnchannels, "scale.bob", nullptr));
}

TEST_F(GenericMotionTest, SegmentScaleMotionNeedsASegmentOfTheScene)
{
    Chain bob("bob", 2);
    auto* m = make<tnScaleSegMotion>(32, "swell");
    EXPECT_EQ(0, m->init());
    EXPECT_EQ(nullptr, m->getChannel());

    const std::string seg = bob.segments[1]->getFullName();
    EXPECT_EQ(1, m->parse(("(\"" + seg + "\",(3,1,1));").c_str()));
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(static_cast<tnSegment*>(bob.segments[1]), m->getSegment());
    ASSERT_NE(nullptr, m->getChannel());
    EXPECT_EQ("scaleseg." + seg, m->getChannel()->getName());
    EXPECT_EQ("(\"" + seg + "\",(3,1,1));", std::string(m->serialize()));

    m->preaction();
    m->apply(15);
    gVector scale;
    bob.segments[1]->getAbsoluteScale(scale);
    EXPECT_NEAR(2.0f, scale[0], 1e-5);
    EXPECT_NEAR(1.0f, scale[1], 1e-5);

    m->parse("(\"nobody.seg9\",(5,5,5));");
    EXPECT_EQ(std::vector<std::string>{"motion failed to initialize"}, errors());
    EXPECT_EQ(static_cast<tnSegment*>(bob.segments[1]), m->getSegment());

    tnChannel* channel = m->getChannel();
    delete bob.segments[1];  // the segment's observer deletes the motion and its channel
    EXPECT_FALSE(listed(channel));
    EXPECT_EQ(nullptr, defaultms->findMotion("swell"));
}

TEST_F(GenericMotionTest, ColorMotionTextAndItsMaterial)
{
    tnMaterialImp* red = tnMaterialImp::create("red", nullptr);
    red->setColor(gVector(0, 0, 1));
    auto* m = make<tnColorMotion>(30, "blush");
    EXPECT_EQ(0, m->init());

    EXPECT_EQ(1, m->parse("(\"scene.red\",(1,0,0));"));
    ASSERT_EQ(static_cast<tnMaterial*>(red), m->getMaterial());
    EXPECT_STREQ("(\"scene.red\",(1,0,0));", m->serialize());
    EXPECT_STREQ("(1.00,0.00,0.00)", m->getDescription());
    tnChannel* channel = m->getChannel();
    ASSERT_TRUE(listed(channel));

    runSpan(m);
    gVector c;
    red->getColor(c);
    EXPECT_NEAR(1.0f, c[0], 1e-5);
    EXPECT_NEAR(0.0f, c[2], 1e-5);
    m->preaction();
    m->apply(15);
    red->getColor(c);
    EXPECT_NEAR(1.0f, c[0], 1e-5);  // starts from where the material is now

    tnMaterialImp::destroy(env, red);
    EXPECT_EQ(nullptr, defaultms->findMotion("blush"));
    EXPECT_FALSE(listed(channel));
}

TEST_F(GenericMotionTest, TimedConstraintShapesTheWeightOverItsSpan)
{
    Chain bob("bob", 2);
    tnConstraint* hold = CreateHoldConstraint(bob.out[1], "reach");
    ASSERT_NE(nullptr, hold);
    hold->setWeight(0.8f);
    auto* m = make<tnTimedConstraint>(21, "tc", bob.figure, 10, 20);
    tnConstraint* own = m->getConstraint();
    ASSERT_NE(nullptr, own);
    EXPECT_STREQ("tc_tnTimedConstraint", own->getName());
    EXPECT_TRUE(own->isMotion());
    EXPECT_EQ(tnMotion::VC_UNSHAPED, m->getVelocityControl());

    m->setWeightFunction(tnMotion::WF_EASE);
    ASSERT_EQ(1, m->parse(("((constraint)" + std::string(hold->getName()) + ");").c_str()));
    EXPECT_EQ(hold, m->getConstraint());
    EXPECT_STREQ("bob_reach", m->getName());  // the group legalises the constraint's name
    EXPECT_EQ(static_cast<tnFigure*>(bob.figure), m->getFigure());
    EXPECT_FLOAT_EQ(0.8f, m->getWeight());
    EXPECT_EQ(0, hold->isActive());
    EXPECT_STREQ("(align_frame/point_to_point)", m->getDescription());

    m->preaction();
    EXPECT_EQ(1, hold->isActive());
    const struct {
        long frame;
        float weight;
    } table[] = {{10, 0.0f}, {15, 0.4f}, {20, 0.8f}, {30, 0.0f}};
    for (const auto& row : table) {
        m->apply(row.frame);
        EXPECT_NEAR(row.weight, hold->getWeight(), 1e-5) << row.frame;
    }
    m->postaction();
    EXPECT_EQ(0, hold->isActive());


    // The constraint going takes the motion with it; its own constraint stays in the scene.
    delete hold;
    EXPECT_EQ(nullptr, defaultms->findMotion("reach"));
    EXPECT_NE(nullptr, findcirclistdata(env->constraints, own, nullptr));
}

TEST_F(GenericMotionTest, SupportMotionRootsAtItsSiteThenAtTheWorld)
{
    Chain bob("bob", 1), post("post", 1), hook("hook", 1);
    auto* root = static_cast<tnJointImp*>(bob.figure->getRootJoint());
    ASSERT_NE(nullptr, root);
    ASSERT_EQ(1, bob.figure->setRootJoint(hook.out[0]));  // rooted elsewhere before
    auto* m = make<tnTimedAttach>(17, "lean", bob.figure);
    EXPECT_EQ(0, m->init());
    ASSERT_EQ(1, m->setParams(post.out[0]));
    EXPECT_EQ(std::string(post.out[0]->getFullName()), m->getDescription());
    EXPECT_EQ("((site)" + std::string(post.out[0]->getFullName()) + ");", m->serialize());

    m->preaction();
    EXPECT_EQ(static_cast<tnSite*>(post.out[0]), root->site(1));
    m->postaction();
    EXPECT_EQ(env->getRootSite(), root->site(1));

    // The site goes: the motion stays and forgets it.
    delete post.segments[0];
    EXPECT_EQ(m, defaultms->findMotion("lean"));
    EXPECT_EQ(nullptr, m->getSite());
    EXPECT_EQ(1, m->preaction());
    EXPECT_EQ(0, m->init());
}

TEST_F(GenericMotionTest, DummyMotionDoesNothing)
{
    tnDummyMotion m("idle");
    EXPECT_EQ(28, m.getMotionType());
    EXPECT_EQ(1, m.parse("(1);"));
    EXPECT_STREQ("Null motion", m.getDescription());
    EXPECT_EQ(1, m.isInitialised());
}

// Every readable class written as a block and read back gives the same data text.
TEST_F(GenericMotionTest, EachClassReadsBackWhatItWrote)
{
    Chain bob("bob", 2), post("post", 1);
    tnMaterialImp* red = tnMaterialImp::create("red", nullptr);
    tnConstraint* hold = CreateHoldConstraint(bob.out[1], "reach");
    gMatrix end;
    end.m[3][0] = 12.5f;
    gVector v(1.5f, 2, 0.25f);

    std::vector<tnMotion*> made;
    auto* f = make<tnFigureMotion>(22, "f", bob.figure, 3, 40);
    f->setParams(end);
    auto* s = make<tnScaleMotion>(31, "s", bob.figure, 5, 10);
    s->setParams(v);
    auto* g = make<tnScaleSegMotion>(32, "g", nullptr, 0, 12);
    g->setSegment(bob.segments[1]);
    g->setParams(v);
    auto* c = make<tnColorMotion>(30, "c", nullptr, 7, 9);
    c->parse("(\"scene.red\",(0.5,0.25,1));");
    auto* a = make<tnTimedAttach>(17, "a", bob.figure, 1, 2);
    a->setParams(post.out[0]);
    auto* t = make<tnTimedConstraint>(21, "t", bob.figure, 4, 6);
    t->setWeightFunction(tnMotion::WF_DECAY);
    t->parse(("((constraint)" + std::string(hold->getName()) + ");").c_str());
    made = {f, s, g, c, a, t};
    ASSERT_TRUE(errors().empty());

    for (tnMotion* m : made) {
        const std::string name = m->getName();
        const std::string text = block(m);
        const std::string data = m->serialize();
        const int code = m->getMotionType();
        delete m;
        read(text);
        ASSERT_TRUE(errors().empty()) << text;
        // The newest motion; a timed constraint takes its constraint's name.
        tnMotion* back = tnMotion::all().back();
        ASSERT_EQ(code == 21 ? std::string(hold->getName()) : name, back->getName()) << text;
        EXPECT_EQ(code, back->getMotionType());
        EXPECT_EQ(data, back->serialize()) << text;
        if (code != 21) {  // the group legalised the constraint's name the first time only
            EXPECT_EQ(text, block(back));
        }
    }
    EXPECT_EQ(static_cast<tnMaterial*>(red),
              static_cast<tnColorMotion*>(defaultms->findMotion("c"))->getMaterial());
    EXPECT_EQ(static_cast<tnSite*>(post.out[0]),
              static_cast<tnTimedAttach*>(defaultms->findMotion("a"))->getSite());
}

// Two timed constraints on one constraint are two motions in the text too: a block of the same name
// read back would replace the first.
TEST_F(GenericMotionTest, TwoTimedConstraintsOnOneConstraintBothReadBack)
{
    Chain bob("bob", 2);
    tnConstraint* hold = CreateHoldConstraint(bob.out[1], "reach");
    ASSERT_NE(nullptr, hold);
    const std::string data = "((constraint)" + std::string(hold->getName()) + ");";
    auto* first = make<tnTimedConstraint>(21, "first", bob.figure, 0, 10);
    auto* second = make<tnTimedConstraint>(21, "second", bob.figure, 20, 5);
    ASSERT_EQ(1, first->parse(data.c_str()));
    ASSERT_EQ(1, second->parse(data.c_str()));
    EXPECT_STRNE(first->getName(), second->getName());
    const std::string text = block(first) + block(second);
    delete first;
    delete second;
    read(text);
    ASSERT_TRUE(errors().empty()) << errors().front();
    std::vector<tnMotion*> back;
    for (tnMotion* m : tnMotion::all())
        if (m->getMotionType() == 21)
            back.push_back(m);
    ASSERT_EQ(2u, back.size()) << text;
    EXPECT_EQ(0, back[0]->getStartTime());
    EXPECT_EQ(20, back[1]->getStartTime());
    EXPECT_EQ(hold, static_cast<tnTimedConstraint*>(back[1])->getConstraint());
    EXPECT_STRNE(back[0]->getName(), back[1]->getName());
}

// A new timed constraint, whose own constraint is on no figure yet (as an "off" motion read without
// data has it), reads back under its own name and figure, and its text is then written again as it
// was: a motion of this type without a figure would not read at all.
TEST_F(GenericMotionTest, NewTimedConstraintReadsBackAsItWas)
{
    Chain bob("bob", 2);
    auto* m = make<tnTimedConstraint>(21, "tc", bob.figure, 3, 9);
    m->activate(0);
    const std::string text = block(m);
    delete m->getConstraint();
    read(text);
    ASSERT_TRUE(errors().empty()) << errors().front() << text;
    tnMotion* back = tnMotion::all().back();
    EXPECT_STREQ("tc", back->getName()) << text;
    EXPECT_EQ(static_cast<tnFigure*>(bob.figure), back->getFigure()) << text;
    EXPECT_EQ(text, block(back));
}

// The constraint a timed-constraint motion made for itself is not observed until the motion reads
// its data; deleted before, the motion holds nothing and its actions do nothing.
TEST_F(GenericMotionTest, TimedConstraintWhoseOwnConstraintWentDoesNothing)
{
    Chain bob("bob", 2);
    auto* m = make<tnTimedConstraint>(21, "tc", bob.figure, 0, 10);
    ASSERT_NE(nullptr, m->getConstraint());
    delete m->getConstraint();
    EXPECT_EQ(nullptr, m->getConstraint());
    runSpan(m);
    EXPECT_EQ(0, m->init());
    EXPECT_EQ(std::vector<std::string>{"initializing a tnTimedConstraint\n"}, errors());
    std::vector<char> text(1024, '\0');
    char* cursor = text.data();
    EXPECT_EQ(1, m->presprint(&cursor));
    EXPECT_EQ(text.data(), cursor);
}

// A figure made while the world has no "base" site hangs from nothing: the motion's first
// placement destroys it, and the motion with it. Playing on from the timeline stops there.
TEST_F(GenericMotionTest, FigureMotionStopsWhenItsPlacementDestroysTheFigure)
{
    static_cast<tnNode*>(tnObject::find(env->getWorld()->getSites(), "base"))->setName("elsewhere");
    Chain bob("bob", 2);
    auto* m = make<tnFigureMotion>(22, "slide", bob.figure, 0, 10);
    gMatrix end;
    end.m[3][0] = 30.0f;
    ASSERT_EQ(1, m->setParams(end));
    // The figure's recording channel, made as the run starts, would place it first.
    InitChannels(&tarnchannels, 30);
    for (tnChannel* channel : gList::snapshot<tnChannel>(tarnchannels))
        channel->activate(0);
    tn.timeline->add(m);
    tn.timeline->execute(0);
    ASSERT_NE(nullptr, env->getFigures());
    for (int tick = 0; tick < 3; ++tick)
        tnSim::advance();
    EXPECT_EQ(nullptr, env->getFigures());
    EXPECT_EQ(0, tn.timeline->numMotions());
}
