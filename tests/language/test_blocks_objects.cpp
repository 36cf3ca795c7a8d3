// Attribute, figure, posture, constraint and motion blocks read from text.
#include <gtest/gtest.h>

#include <string>

#include "gList.h"
#include "gMatrix.h"
#include "SampleTexts.h"
#include "tnJointImp.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "gVector.h"
#include "support/TamselText.h"
#include "tnChannelSet.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnJointFunctions.h"
#include "tnMaterialImp.h"
#include "tnMotion.h"
#include "tnMotionGroup.h"
#include "tnParserState.h"
#include "tnScene.h"
#include "tnSegPhys.h"
#include "tnTimeline.h"
#include "tnTree.h"

namespace {

// Fixture for blocks read into the sample arm. The helpers look up arm.upper, so a test has to
// call readArm before readIn or material; without the segment, material would follow a null
// pointer.
class BlocksObjects : public TamselTest {
protected:
    // A material no segment uses goes when the read ends: the arm's upper segment takes it.
    tnMaterialImp* material(const char*)
    {
        // The name argument is ignored: whichever material stands first on arm.upper is returned.
        // Tests ask again after a read instead of keeping the pointer, because a read can put
        // another material there.
        return static_cast<tnMaterialImp*>(lookupsegment("arm.upper", 0)->getMaterials()[0]);
    }
    tnValue* readIn(const std::string& text)
    {
        // "attribute " is 10 characters long, so the name starts at index 10 and ends before the
        // next space: "attribute glass { ..." gives "glass". Text that starts differently would
        // yield a wrong name.
        std::string name = text.substr(10, text.find(' ', 10) - 10);
        // The attribute comes before the segment block, so the name is defined by the time the
        // segment takes it. The segment takes it even when a field inside the attribute fails,
        // which lets tests inspect the material after a null result.
        return read("figure arm { " + text + " segment upper { attribute = " + name + "; } }");
    }
    void readArm()
    {
        // A failed ASSERT returns from this helper alone; the calling test carries on.
        ASSERT_NE(nullptr, ReadEnvironment(armFile().c_str()));
        // Drops whatever loading the arm reported, so a later errors() holds messages of the
        // test's own reads.
        messages.clear();
    }
};

void expectColor(float r, float g, float b, const gVector& c)
{
    // The expected parts are products such as 0.2 * 0.5, which floats hold inexactly, hence a
    // tolerance instead of equality.
    EXPECT_NEAR(r, c[0], 1e-6f);
    EXPECT_NEAR(g, c[1], 1e-6f);
    EXPECT_NEAR(b, c[2], 1e-6f);
}

}  // namespace

// Inside a figure every definition starts from an emptied material.
TEST_F(BlocksObjects, AttributeColoursAndTransparency)
{
    // Without further fields the colour is split into 0.2 ambient and 0.8 diffuse: (1, 0.5, 0)
    // gives (0.2, 0.1, 0) and (0.8, 0.4, 0). The three transparency numbers fill mintrans,
    // maxtrans and transexp in turn, and the later mintrans field then replaces 0.2 with -3.
    readArm();
    ASSERT_NE(nullptr, readIn("attribute glass { color = (1, 0.5, 0); "
                              "transparency = (0.2, 0.9, 2.7); mintrans = -3; }"));
    tnMaterialImp* m = material("glass");
    gVector c;
    m->getAmbient(c);
    expectColor(0.2f, 0.1f, 0.0f, c);
    m->getDiffuse(c);
    expectColor(0.8f, 0.4f, 0.0f, c);
    EXPECT_EQ(-3.0f, m->mintrans);  // not clamped
    EXPECT_EQ(0.9f, m->maxtrans);
    EXPECT_EQ(2, m->transexp);      // truncated
    // A single number for ambient multiplies the colour: 0.5 * (1, 0.5, 0) is (0.5, 0.25, 0).
    ASSERT_NE(nullptr, readIn("attribute glass { color = (1, 0.5, 0); ambient = 0.5; }"));
    material("glass")->getAmbient(c);
    expectColor(0.5f, 0.25f, 0.0f, c);
    // The read reports failure, yet the two given components are stored. The third stays 0 from
    // the colour's own ambient share.
    EXPECT_EQ(nullptr, readIn("attribute glass { color = (1, 0.5, 0); ambient = (0.1, 0.2); }"));
    material("glass")->getAmbient(c);
    expectColor(0.1f, 0.2f, 0.0f, c);  // the short vector changes its two components only
}

// A hue beyond the colour wheel converts to no colour: the material keeps the one it had.
TEST_F(BlocksObjects, AnHsvColourOfAHueBeyondTheWheelChangesNothing)
{
    readArm();
    // One hue below the range and two above it. A hue written in degrees, such as 120, counts as
    // beyond the wheel too.
    for (const char* hsv : {"(120, 0.5, 0.5)", "(-1, 1, 1)", "(2.5, 1, 1)"}) {
        // The colour comes first so that there is something to keep: had hsv converted, ambient
        // and diffuse would no longer be the 0.2 and 0.8 shares of (1, 0.5, 0). The read itself
        // still succeeds.
        ASSERT_NE(nullptr, readIn(std::string("attribute dusk { color = (1, 0.5, 0); hsv = ") + hsv + "; }"));
        gVector c;
        material("dusk")->getAmbient(c);
        expectColor(0.2f, 0.1f, 0.0f, c);
        material("dusk")->getDiffuse(c);
        expectColor(0.8f, 0.4f, 0.0f, c);
    }
}

TEST_F(BlocksObjects, ShadeModeWords)
{
    readArm();
    struct Case {
        const char* text;
        Shademode mode;
        int noshadow;
    };
    // Words are accepted with or without quotes, and with letters after a known word: "phong2"
    // reads as phong and flatter as flat. The mode in the noshadow row is not compared, since that
    // word leaves the mode alone.
    const Case cases[] = {{"\"phong2\"", SM_PHONG, 0}, {"flatter", SM_FLAT, 0},
                          {"gouraud", SM_GOURAUD, 0},  {"\"noshadow\"", SM_FLAT, 1},
                          {"depth", SM_DEPTH, 0},      {"constant", SM_CONSTANT, 0}};
    for (const Case& c : cases) {
        // Setting gouraud first gives the noshadow word a mode to preserve, one that differs from
        // the default-looking SM_FLAT in its row.
        ASSERT_NE(nullptr, readIn(std::string("attribute shade { shademode = gouraud; "
                                              "shademode = ") + c.text + "; }"))
            << c.text;
        EXPECT_EQ(c.noshadow ? SM_GOURAUD : c.mode, material("shade")->shademode()) << c.text;
        EXPECT_EQ(c.noshadow, material("shade")->noshadow()) << c.text;
    }
    // The unknown word fails the read, but depth from the field before it remains in force.
    EXPECT_EQ(nullptr, readIn("attribute shade { shademode = depth; shademode = smooth; }"));
    EXPECT_EQ(std::vector<std::string>{"invalid shademode: 'smooth'\n"}, errors());
    EXPECT_EQ(SM_DEPTH, material("shade")->shademode());
}

TEST_F(BlocksObjects, TextureWithScaleAndErrors)
{
    readArm();
    // The arm's environment file serves as the texture: the block needs a file that exists, and
    // reading it does not check that it holds an image.
    std::string file = armFile();
    ASSERT_NE(nullptr, readIn("attribute wood { texture = (\"" + file + "\", \"p\", 4.7, 2); }"));
    gList* textures = material("wood")->textures();
    ASSERT_NE(nullptr, textures);
    auto* texture = static_cast<tnTexture*>(textures->data);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ('p', texture->kind);
    // The repeat count is cut to a whole number, 4.7 to 4, while the scale is kept as a float.
    EXPECT_EQ(4, texture->nreps);
    EXPECT_EQ(2.0f, texture->scale);
    EXPECT_EQ(nullptr, readIn("attribute wood { texture = (\"nowhere.rgb\", \"p\", 1); }"));
    EXPECT_EQ(std::vector<std::string>{"Texture nowhere.rgb not found\n"}, errors());
}

TEST_F(BlocksObjects, PostureLocationOfAFigureThatIsNoHuman)
{
    readArm();
    auto* arm = lookupfigurename("arm", 0);
    ASSERT_NE(nullptr, arm);
    // The figure is first put at (5, 0, 7), so it can be seen which parts the posture replaces.
    ASSERT_NE(nullptr, read("figure arm { location = trans(5, 0, 7); }"));
    ASSERT_NE(nullptr, read("figure arm { posture sit { location = trans(10, 20, 30); } }"));
    gMatrix at;
    GetFigureLocation(arm, &at);
    // The posture's (10, 20, 30) contributes its height alone: x and z stay 5 and 7, and y becomes
    // 20. Row 3 of the matrix holds the translation.
    EXPECT_NEAR(5.0f, at.m[3][0], 1e-5f);
    EXPECT_NEAR(20.0f, at.m[3][1], 1e-5f);
    EXPECT_NEAR(7.0f, at.m[3][2], 1e-5f);
}

TEST_F(BlocksObjects, RootAndAttachmentErrors)
{
    readArm();
    auto* arm = lookupfigurename("arm", 0);
    tnSite* root = arm->getRoot();
    // Both bad sites are reported in the order written, and the Smooth field after them is still
    // applied, so one bad name does not stop the block.
    EXPECT_EQ(nullptr, read("figure arm { root = arm.upper.nowhere; attachment = arm.lower.gone; "
                            "Smooth = no; }"));
    EXPECT_EQ((std::vector<std::string>{"figure root: no such site 'arm.upper.nowhere'\n",
                                        "figure attachment: no such site 'arm.lower.gone'\n"}),
              errors());
    EXPECT_EQ(root, arm->getRoot());
    EXPECT_EQ(0, arm->getSmoothSkin());
    // Reading yes as well shows that the 0 above came from the field and is not simply a value
    // that cannot change.
    ASSERT_NE(nullptr, read("figure arm { Smooth = yes; }"));
    EXPECT_EQ(1, arm->getSmoothSkin());
}

// A root named on another figure is stored as read; the rebuild that follows leaves that other
// figure's tree as a rebuild of the whole scene leaves it.
TEST_F(BlocksObjects, RootOnAnotherFigureLeavesThatFigureWhereItWas)
{
    ASSERT_NE(nullptr, read("figure a { segment s { } site s.p { } }"));
    // The base is the root at (0, 50, 0), so seg0.out lies at (10, 50, 0). The joint brings
    // seg1.in onto it, and seg1.out, 5 higher, ends at (10, 55, 0).
    ASSERT_NE(nullptr, read("figure b { segment seg0 { } site seg0.base { }"
                            " site seg0.out { location = trans(10, 0, 0); }"
                            " segment seg1 { } site seg1.in { }"
                            " site seg1.out { location = trans(0, 5, 0); }"
                            " joint j { connect seg0.out to seg1.in; }"
                            " root = seg0.base; location = trans(0, 50, 0); }"));
    ASSERT_NE(nullptr, read("figure a { root = b.seg1.out; }"));
    // Gives the global position of a site from the translation row; the name has to exist, as the
    // lookup result goes on unchecked.
    auto where = [](const char* name) {
        gMatrix m;
        GetSiteGlobal(lookupsite(name, 0), &m);
        return std::vector<float>{m.m[3][0], m.m[3][1], m.m[3][2]};
    };
    // Both positions are taken before the forced rebuild below, so they show what reading figure a
    // left behind.
    const std::vector<float> out = where("b.seg0.out");
    const std::vector<float> end = where("b.seg1.out");
    EXPECT_NEAR(10.0f, out[0], 1e-4f);
    EXPECT_NEAR(50.0f, out[1], 1e-4f);
    EXPECT_NEAR(10.0f, end[0], 1e-4f);
    EXPECT_NEAR(55.0f, end[1], 1e-4f);
    // The tree is marked as changed before MkTamselTree, so that the call builds it afresh instead
    // of accepting the present one. The results are then compared exactly, not within a tolerance.
    SceneTreeChangedAnywhere();
    env->setCleanTree(0);
    MkTamselTree();
    EXPECT_EQ(out, where("b.seg0.out"));
    EXPECT_EQ(end, where("b.seg1.out"));
}

// A mass or density no body has is refused where it is read; the segment keeps what it had.
TEST_F(BlocksObjects, MassesAndDensitiesNoBodyHasAreRefused)
{
    // 1e39 is larger than a float can hold (about 3.4e38), so it arrives as infinity, and the
    // message prints inf or -inf in place of the written number.
    const struct {
        const char* field;
        const char* message;
    } cases[] = {
        {"mass = -5;", "segment arm.upper: mass -5 is not a finite mass of 0 or more: ignored\n"},
        {"mass = 1e39;", "segment arm.upper: mass inf is not a finite mass of 0 or more: ignored\n"},
        {"mass = -1e39;", "segment arm.upper: mass -inf is not a finite mass of 0 or more: ignored\n"},
        {"density = 1e39;", "segment arm.upper: density inf is not finite: ignored\n"},
    };
    readArm();
    // The same object is asked after each read, so the test relies on a segment block updating it
    // in place.
    tnSegPhys* phys = lookupsegment("arm.upper", 0)->getPhysical();
    ASSERT_NE(nullptr, phys);
    const float mass = phys->getMass();
    const float density = phys->getDensity();
    for (const auto& c : cases) {
        messages.clear();
        // The result of the read is not checked; the message and the unchanged values are what
        // count.
        read(std::string("figure arm { segment upper { ") + c.field + " } }");
        EXPECT_EQ(std::vector<std::string>{c.message}, errors()) << c.field;
        EXPECT_EQ(mass, phys->getMass()) << c.field;
        EXPECT_EQ(density, phys->getDensity()) << c.field;
    }
    messages.clear();
    // Zero is the lowest mass allowed, so it must be stored without a message.
    read("figure arm { segment upper { mass = 0; } }");
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(0.0f, phys->getMass());
}

TEST_F(BlocksObjects, ConstraintReadsFieldsAsWritten)
{
    readArm();
    // The type list gives orientation, position and the weight between them, in that order.
    // Priority is cut to a whole number, 1.9 to 1, whereas weight stays a float.
    ASSERT_NE(nullptr, read("constraint reach { endeffector = (site)arm.lower.wrist; "
                            "goal = (site)arm.upper.shoulder; type = (align_frame, point_to_point, 0.5); "
                            "startjoint = arm.elbow; weight = 2; priority = 1.9; }"));
    tnConstraint* c = lookupconstraint("reach", 0);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(tnConstraint::align_frame, c->getOrientationType());
    EXPECT_EQ(tnConstraint::point_to_point, c->getPositionType());
    EXPECT_EQ(0.5f, c->getPOWeight());
    EXPECT_EQ(2.0f, c->getWeight());
    EXPECT_EQ(1, c->getPriority());
    EXPECT_EQ(static_cast<tnJoint*>(lookupjoint("arm.elbow", 0)), c->getStartJoint());
    EXPECT_EQ(static_cast<tnSite*>(lookupsite("arm.lower.wrist", 0)), c->getEndEffectorSite());

    // Direction alignment together with point_to_line takes three vectors in param, so two are
    // refused. Without point_to_line two are enough, as the next test reads them.
    EXPECT_EQ(nullptr, read("constraint aim2 { type = (align_direction, point_to_line, 0.5); "
                            "param = ((1, 0, 0), (0, 1, 0)); }"));
    EXPECT_EQ(std::vector<std::string>{"invalid length of 'param' vector: expecting 3 elements\n"},
              errors());
}

// The objectives that use two directions read them from "param" and write them there, so a
// planar_direction constraint keeps its direction and normal through its written block.
TEST_F(BlocksObjects, TwoDirectionObjectivesReadAndWriteTheirVectors)
{
    readArm();
    for (const char* type : {"align_direction", "planar_direction"}) {
        // The two directions have length 1 (0.36 + 0.64 = 1) and are at right angles, so scaling
        // them to unit length would not disturb the comparison.
        const std::string text = std::string("constraint turn { endeffector = (site)arm.lower.wrist; "
                                             "goal = (site)arm.upper.shoulder; type = ") +
                                 type + "; param = ((0, 1, 0), (0.6, 0, 0.8)); startjoint = arm.elbow; }";
        ASSERT_NE(nullptr, read(text)) << type;
        tnConstraint* c = lookupconstraint("turn", 0);
        ASSERT_NE(nullptr, c);
        gVector direction, normal;
        c->getPlaneNormalVectors(&direction, &normal);
        EXPECT_EQ(gVector(0, 1, 0), direction) << type;
        EXPECT_EQ(gVector(0.6f, 0, 0.8f), normal) << type;
        const std::string written = c->tamtext(0);
        // The constraint is deleted before its text is read, so the vectors found afterwards come
        // from the text and not from the old object.
        DeleteConstraint(c);
        ASSERT_NE(nullptr, read(written)) << written;
        c = lookupconstraint("turn", 0);
        ASSERT_NE(nullptr, c);
        gVector again, againNormal;
        c->getPlaneNormalVectors(&again, &againNormal);
        EXPECT_EQ(direction, again) << written;
        EXPECT_EQ(normal, againNormal) << written;
        EXPECT_EQ(written, c->tamtext(0));
        // Frees the name "turn" for the next objective in the loop.
        DeleteConstraint(c);
    }
    // The message part runs only when the check fails, and then the list has a first element.
    EXPECT_TRUE(errors().empty()) << errors().front();
}

TEST_F(BlocksObjects, UnknownStartJointDeletesTheConstraint)
{
    readArm();
    // The unknown joint removes the whole constraint, including the end effector already read. The
    // weight field that follows adds no message of its own.
    EXPECT_EQ(nullptr, read("constraint lost { endeffector = (site)arm.lower.wrist; "
                            "startjoint = arm.knee; weight = 5; }"));
    EXPECT_EQ(std::vector<std::string>{"constraint joint: no such joint 'arm.knee'\n"}, errors());
    EXPECT_EQ(nullptr, lookupconstraint("lost", 0));
}

// A rest-angle constraint is named figure.figure.joint_rest; its written block reads back under
// that name, with the joint's rest values.
TEST_F(BlocksObjects, RestAngleConstraintReadsBackUnderItsName)
{
    readArm();
    tnConstraint* made = SetPreferredAngle(lookupjoint("arm.elbow", 0), nullptr, nullptr);
    ASSERT_NE(nullptr, made);
    // The name is copied into a string because the constraint it came from is deleted before the
    // name is used again.
    const std::string name = made->getName();
    ASSERT_EQ("arm.arm.elbow_rest", name);
    const std::string text = made->tamtext(0);
    DeleteConstraint(made);
    ASSERT_NE(nullptr, read(text));
    EXPECT_TRUE(errors().empty());
    tnConstraint* back = env->findConstraint(name.c_str());
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(tnConstraint::rest_angle, back->getPositionType());
    EXPECT_EQ(text, back->tamtext(0));
    // The figure in front counts: the same joint_rest ending under an unknown figure finds
    // nothing.
    EXPECT_EQ(nullptr, lookupconstraint("nobody.arm.elbow_rest", 0));
}

// A limit spring's block repeats its joint's widths in degrees to four places; reading it back
// keeps the joint's own finer widths, so a second write matches the first.
TEST_F(BlocksObjects, LimitSpringKeepsItsJointsFinerWidths)
{
    readArm();
    auto* elbow = lookupjoint("arm.elbow", 0);
    // The second width shows the rounding: 0.1234567 radians is about 7.07355 degrees, written as
    // 7.0735, which converts back to about 0.1234559. Storing the written number would therefore
    // fail the exact comparison below.
    const float widths[3] = {0.3f, 0.1234567f, 0.0f};
    SetJointTolerance(elbow, widths);
    tnConstraint* made = SetJointLimitSpring(elbow, nullptr, nullptr);
    ASSERT_NE(nullptr, made);
    const std::string text = made->tamtext(0);
    DeleteConstraint(made);
    ASSERT_NE(nullptr, read(text));
    EXPECT_TRUE(errors().empty());
    float back[3] = {0, 0, 0};
    GetJointTolerance(elbow, back);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(widths[i], back[i]) << i;
    // A line that gives another width still sets it.
    ASSERT_NE(nullptr, read("constraint wide { endeffector = (site)arm.lower.wrist; "
                            "type = limit_spring; startjoint = arm.elbow; "
                            "displacement = (90deg, 0deg, 0deg); }"));
    GetJointTolerance(elbow, back);
    // 90 degrees is far from the stored 0.3 radians, so it is taken as a new width and saved as pi
    // / 2.
    EXPECT_FLOAT_EQ(1.5707964f, back[0]);
}

// Fixture for motion blocks: it adds the timeline and the parse tables to what TamselTest sets up,
// and has to do so before a test reads its first motion.
class BlocksMotion : public TamselTest {
protected:
    void SetUp() override
    {
        TamselTest::SetUp();
        // A timeline that already exists is kept, so repeated set-ups do not replace it.
        if (!tn.timeline)
            tn.timeline = new tnTimeline;
        InitChannelParseTab();
        InitMotionParseTab();
        tnMotion::Init();
    }
};

TEST_F(BlocksMotion, StartTimesRoundHalvesAwayFromZero)
{
    // 2.5 becomes 3 and -2.5 becomes -3, while a duration of 9.4 becomes 9. A nonzero off, here 3,
    // makes the motion inactive.
    ASSERT_NE(nullptr, read("motion a { starttime = 2.5; duration = 9.4; off = 3; }"));
    ASSERT_NE(nullptr, read("motion b { starttime = -2.5; velocitycontrol = \"decelerate\"; }"));
    tnMotion* a = defaultms->findMotion("a");
    tnMotion* b = defaultms->findMotion("b");
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(3, a->getStartTime());
    EXPECT_EQ(9, a->getDuration());
    EXPECT_EQ(0, a->isActive());
    EXPECT_EQ(-3, b->getStartTime());
    EXPECT_EQ(tnMotion::VC_DECELERATE, b->getVelocityControl());
}

TEST_F(BlocksMotion, RedefinitionAndGroups)
{
    ASSERT_NE(nullptr, read("motiongroup walk { motion step { duration = 4; } }"));
    ASSERT_NE(nullptr, read("motiongroup walk { motion step { duration = 6; } }"));
    // Collects the messages of slot F from both reads; redefining the group and its step must
    // yield exactly two.
    std::vector<std::string> kinds;
    for (const CapturedMessage& m : messages.all())
        if (m.slot == 'F')
            kinds.push_back(m.text);
    tnMotionGroup* walk = FindMotionGroup(motiongroups, "walk");
    ASSERT_NE(nullptr, walk);
    // Still two after the second read: the redefined step takes the place of the first instead of
    // standing beside it.
    ASSERT_EQ(2, walk->size());  // its group motion and step
    EXPECT_EQ(6, walk->findMotion("step")->getDuration());
    // A motion read inside a group belongs to that group and is not found in the default set.
    EXPECT_EQ(nullptr, defaultms->findMotion("step"));
    EXPECT_EQ(2u, kinds.size());
}

// A motion block wrongly nested in the block that reads a motion of the same name leaves that
// motion alone: the outer block goes on filling it.
TEST_F(BlocksMotion, NestedBlockOfTheSameNameKeepsTheOuterMotion)
{
    EXPECT_EQ(nullptr, read("motion m { motion m { duration = 4; } duration = 7; off = 3; }"));
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ("invalid motion block", errors().front());
    // Counts over all motions, since a lookup by name returns a single one and would not reveal a
    // second m. The null check is needed because a string cannot be built from a null name.
    int sevens = 0;
    for (tnMotion* motion : tnMotion::all())
        if (motion->getName() && std::string(motion->getName()) == "m" && motion->getDuration() == 7)
            sevens++;
    EXPECT_EQ(1, sevens);
}

// A block nested in a motion block reads into the same motion; when a field there drops the motion
// or replaces it by its class, the outer block follows (the sanitizer build sees a freed motion).
TEST_F(BlocksMotion, FieldsOfANestedBlockDropOrReplaceTheMotionForTheOuterBlockToo)
{
    // The nested block drops p, so the duration after it has no motion left to fill and must not
    // touch the old one.
    EXPECT_EQ(nullptr, read("motion p { t a { type = \"\"; } duration = 3; }"));
    EXPECT_EQ("unknown motion type!\n", errors().back());
    EXPECT_EQ(nullptr, defaultms->findMotion("p"));
    messages.clear();
    read("motion q { t a { type = \"channelset\"; } duration = 5; }");
    // Looked up after the read, because the type field replaces the motion object. The duration of
    // 5, written after the nested block, must land in the replacement.
    tnMotion* q = defaultms->findMotion("q");
    ASSERT_NE(nullptr, q);
    EXPECT_EQ(29, q->getMotionType());
    EXPECT_EQ(5, q->getDuration());
}

TEST_F(BlocksMotion, TypeMakesTheMotionOnceAndFieldsAfterAFailureDoNothing)
{
    ASSERT_NE(nullptr, ReadEnvironment(armFile().c_str()));
    messages.clear();
    // The first type makes the motion from the figure named before it. The second is refused, and
    // the motion keeps its type and start time although the read fails.
    EXPECT_EQ(nullptr, read("motion m { figure = (figure)arm; type = \"figure\"; starttime = 5; "
                            "type = \"joint\"; }"));
    EXPECT_EQ(std::vector<std::string>{"motion m: cannot change type figure to joint\n"}, errors());
    tnMotion* m = defaultms->findMotion("m");
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(22, m->getMotionType());
    EXPECT_EQ(5, m->getStartTime());
    EXPECT_EQ(m->getTimeline(), tn.timeline);

    messages.clear();
    // Without a figure the type fails and the motion goes. The single message shows that the
    // fields behind it are skipped, even off with a string for its value.
    EXPECT_EQ(nullptr, read("motion h { type = \"human_arm\"; starttime = 5; off = \"x\"; }"));
    EXPECT_EQ(std::vector<std::string>{"motion h: figure not found!\n"}, errors());
    EXPECT_EQ(nullptr, defaultms->findMotion("h"));
    messages.clear();
    // An unquoted unknown word evaluates to a number here, so velocitycontrol needs its word in
    // quotes, as in motion b of the rounding test.
    EXPECT_EQ(nullptr, read("motion v { velocitycontrol = fast; }"));
    EXPECT_EQ(std::vector<std::string>{"motion: bad string, got number\n"}, errors());
    EXPECT_EQ(nullptr, defaultms->findMotion("v"));
}
