// Assignments, connections and the field checks.
#include <cstdio>
#include <string>

#include "SampleTexts.h"
#include "support/TamselText.h"
#include "tnConstraint.h"
#include "tnDOF.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnKeywords.h"
#include "tnParser.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnStatements.h"

namespace {

using StatementTest = TamselTest;

// The variable w is there to disturb the others: its vector has the shape of v's, so a v that
// still pointed at the parser's records could read 7 and 9 where 1 and 3 are expected.
TEST_F(StatementTest, VariablesKeepTheirValueAcrossStatements)
{
    // The values outlive the statement that made them: later statements reuse its records.
    ASSERT_NE(nullptr, read("v = (1, 2, 3); s = \"" + std::string(300, 'q') + "\"; w = (7, 8, 9);"));
    float xyz[3] = {0, 0, 0};
    tnValue v = variable("v");
    EXPECT_EQ(3, valtovec(xyz, 3, &v));
    EXPECT_EQ(1.0f, xyz[0]);
    EXPECT_EQ(3.0f, xyz[2]);
    tnValue s = variable("s");
    char* text = nullptr;
    // 300 characters are past the 255 a value holds in itself, so s is a long string whose text
    // must have been copied out of the parser's pool.
    ASSERT_TRUE(s.get(text));
    EXPECT_EQ(std::string(300, 'q'), text);
    // The right side is evaluated before v is replaced, so 4 + 1 gives 5. The same name also
    // passes from a vector to a number.
    ASSERT_NE(nullptr, read("v = 4; v = v + 1;"));
    EXPECT_FLOAT_EQ(5.0f, variable("v").number);
    EXPECT_TRUE(errors().empty());
}

TEST_F(StatementTest, KeywordsAndIndexesAsVariables)
{
    // A keyword on the left is reported and makes read return null, yet the value is stored all
    // the same, as the lookup below shows.
    EXPECT_EQ(nullptr, read("figure = 3;"));
    EXPECT_EQ(errors(), std::vector<std::string>{"invalid variable: 'figure'\n"});
    EXPECT_FLOAT_EQ(3.0f, variable("figure").number);
    // Messages pile up over reads, so they are cleared before the next exact comparison.
    messages.clear();
    EXPECT_NE(nullptr, read("q[2] = 5;"));
    EXPECT_EQ(warnings(),
              std::vector<std::string>{"indexed variable assignment not supported: 'q'[2]\n"});
    // An indexed assignment draws only a warning and read succeeds. The name enters the symbol
    // table, but the 5 is dropped and q stays undefined.
    EXPECT_NE(nullptr, lookupsymbol("q"));
    EXPECT_EQ(tnValue::V_UNDEFINED, variable("q").kind);
}

// Inside a block, a name that is no field of it is stored on the object being described and does
// not become a global variable.
TEST_F(StatementTest, OtherNamesInABlockBecomeProperties)
{
    ASSERT_NE(nullptr, read(std::string(kFigure) + " segment f.a { comfort = 2 * 3; }"));
    tnValue property;
    ASSERT_EQ(1, env->findSegment("f.a")->getProperty("comfort", &property));
    tnValue e;
    // evalval reduces the stored property to a number, 2 * 3 = 6, so the test holds whether the
    // property was kept as an expression or as its result.
    EXPECT_EQ(tnValue::V_NUMBER, evalval(&e, &property));
    EXPECT_FLOAT_EQ(6.0f, e.number);
    EXPECT_EQ(nullptr, lookupsymbol("comfort"));
}

// In a joint block the first operand of connect becomes site 1 and the second site 2.
TEST_F(StatementTest, ConnectJoinsSitesOfAJoint)
{
    ASSERT_NE(nullptr, read(kFigure));
    auto* joint = static_cast<tnJointImp*>(env->findJoint("f.j"));
    ASSERT_NE(nullptr, joint);
    EXPECT_EQ(env->findSite("f.a.s"), joint->site(1));
    EXPECT_EQ(env->findSite("f.b.t"), joint->site(2));

    messages.clear();
    EXPECT_EQ(nullptr, read("joint f.j { connect f.a.nowhere to f.b.t; }"));
    EXPECT_EQ(errors(), std::vector<std::string>{"no such site: f.a.nowhere\n"});
    messages.clear();
    // An operand of the wrong kind has its own message, apart from the one for a site name that
    // cannot be found.
    EXPECT_EQ(nullptr, read("joint f.j { connect 3 to f.b.t; }"));
    EXPECT_EQ(errors(), std::vector<std::string>{"invalid operands to connect statement\n"});
}

// The same statement in a constraint block reads its operands by role: the goal comes first, the
// end effector second.
TEST_F(StatementTest, ConnectSetsAConstraintsGoalAndEndEffector)
{
    ASSERT_NE(nullptr, read(std::string(kFigure) + " constraint c { connect world.base to f.b.t; }"));
    tnConstraint* c = env->findConstraint("c");
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(env->findSite("world.base"), c->getGoalSite());
    EXPECT_EQ(env->findSite("f.b.t"), c->getEndEffectorSite());

    messages.clear();
    EXPECT_EQ(nullptr, read("constraint d { connect world.base to 3; }"));
    EXPECT_EQ(errors(), std::vector<std::string>{"invalid end effector in connect statement\n"});
    // The failed statement still leaves constraint d behind, so it can be found here; only its end
    // effector was not set to a site.
    EXPECT_NE(tnValue::V_SITE, env->findConstraint("d")->getEndEffectorType());
    messages.clear();
    EXPECT_EQ(nullptr, read("constraint d { connect \"x\" to f.b.t; }"));
    EXPECT_EQ(errors(), std::vector<std::string>{"invalid goal in connect statement\n"});
}

// If both operands of d * d were the variable's own chain, joining them could tie the chain to
// itself or lengthen d. Copies give 1 + 1 = 2 dofs and leave d at 1.
TEST_F(StatementTest, DofChainsInVariablesAreCopiedWhereUsed)
{
    ASSERT_NE(nullptr, read("d = R(z);"));
    tnValue* v = read("d * d;");
    ASSERT_NE(nullptr, v);
    tnValue chain;
    ASSERT_EQ(tnValue::V_DOF, evalval(&chain, v));
    EXPECT_EQ(2, countdofs(static_cast<tnDOF*>(chain.ref.object)));
    // The variable's own chain is untouched and each use is a chain of its own.
    tnValue d = variable("d");
    EXPECT_EQ(1, countdofs(static_cast<tnDOF*>(d.ref.object)));
    tnValue first, second;
    tnValue name;
    // A variable reference is built by hand, with the name in text, so that evalval can be called
    // twice on the very same node.
    name.kind = tnValue::V_VARIABLE;
    std::snprintf(name.text, sizeof name.text, "d");
    evalval(&first, &name);
    evalval(&second, &name);
    EXPECT_NE(first.ref.object, second.ref.object);
    EXPECT_NE(d.ref.object, first.ref.object);
    EXPECT_TRUE(errors().empty());
}

TEST_F(StatementTest, ChecksReportInTheSharedWords)
{
    // The field record supplies the name 'location' quoted in the messages below and is what
    // checkblock tests the placement of.
    Tamkey* location = tamfield("location", TK_SITE);
    ASSERT_NE(nullptr, location);
    float v3[3];
    EXPECT_EQ(1, preparevec3(location, read("(1, 2, 3);"), v3));
    EXPECT_EQ(0, preparevec3(location, read("(1, 2);"), v3));
    // This one call adds two messages, one for the element that is no number and one for the
    // assignment as a whole.
    EXPECT_EQ(0, preparevec3(location, read("\"a\";"), v3));
    EXPECT_EQ(0, checkblock(location, TK_JOINT, TK_SITE));
    EXPECT_EQ(1, checkblock(location, TK_SITE, TK_SITE));
    float f = 0;
    EXPECT_EQ(1, argfloat(read("2;"), &f));
    EXPECT_EQ(0, argfloat(read("\"a\";"), &f));
    EXPECT_EQ(0, argvec(read("(1, 2);"), v3));
    // A null value stands for a vector that ran out of elements, which is reported as a wrong
    // length and not as a wrong type.
    EXPECT_EQ(0, parse_a_vec_float(nullptr, &f, "x"));
    EXPECT_EQ(0, parse_a_vec_float(read("\"a\";"), &f, "x"));
    // The whole list is compared in order, so moving or adding a failing call above means changing
    // this list too.
    EXPECT_EQ(errors(), (std::vector<std::string>{
                            "invalid length of 'location' vector: expecting 3 elements\n",
                            "invalid vector element: expecting a number, got: \"a\"\n",
                            "invalid type of expression in 'location' assignment\n",
                            "invalid placement of 'location' field\n",
                            "expecting a number\n",
                            "expecting a vector\n",
                            "invalid length of vec: expecting x field\n",
                            "invalid  x field in vector\n",
                        }));

    float out[4][3];
    messages.clear();
    // A plain vector counts as a list of one, so the result is 1; the nested form gives 2 and
    // fills out[0] and out[1].
    EXPECT_EQ(1, valtovectors(read("(1, 2, 3);"), out, 4, location));
    EXPECT_EQ(2, valtovectors(read("((1, 2, 3), (4, 5, 6));"), out, 4, location));
    EXPECT_EQ(6.0f, out[1][2]);
    EXPECT_TRUE(errors().empty());
    // One short vector fails the whole list: the result is 0, not the 1 vector that was good.
    EXPECT_EQ(0, valtovectors(read("((1, 2, 3), (4, 5));"), out, 4, location));
    EXPECT_EQ(errors(), std::vector<std::string>{
                            "invalid length of 'location' vector: expecting 3 elements\n"});
}

}  // namespace
