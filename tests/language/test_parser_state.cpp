// The block-state stack and the lookups by full name.
#include <string>

#include "SampleTexts.h"
#include "support/TamselText.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnKeywords.h"
#include "tnParserState.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"

namespace {

using ParserStateTest = TamselTest;

TEST_F(ParserStateTest, NamesTakeMissingPartsFromTheEnclosingBlock)
{
    ASSERT_NE(nullptr, read(kFigure));
    tnSegmentImp* a = static_cast<tnSegmentImp*>(env->findSegment("f.a"));
    initparser(0);
    EXPECT_EQ(nullptr, lookupsite("s", 0));  // at the top level nothing encloses the name
    EXPECT_EQ(env->findSite("f.a.s"), lookupsite("f.a.s", 0));
    ASSERT_EQ(1, pushtamstate());
    settamstate(TK_SEGMENT, a, 0);
    EXPECT_EQ(env->findSite("f.a.s"), lookupsite("s", 0));
    EXPECT_EQ(env->findSite("f.b.t"), lookupsite("b.t", 0));
    EXPECT_EQ(env->findJoint("f.j"), lookupjoint("j", 0));
    EXPECT_EQ(nullptr, lookupsite("f.a.s.x", 0));  // more parts than a site name has
    EXPECT_EQ(nullptr, lookupsite("z", 1));        // a finished figure takes no new parts
    poptamstate();
    poptamstate();  // never below the top level
    EXPECT_EQ(0, gettamdepth());
    EXPECT_EQ(env->getWorld(), lookupsegment("world", 0));
    env->inParser = 0;
}

TEST_F(ParserStateTest, WorldSitesMayBeMadeFromText)
{
    ASSERT_NE(nullptr, read("site world.target { location = trans(1, 2, 3); }"));
    EXPECT_NE(nullptr, env->findSite("world.target"));
    tnValue* v = read("(site)world.target;");
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(env->findSite("world.target"), v->ref.object);
}

TEST_F(ParserStateTest, FailedOpensLeaveNothingToClose)
{
    // An unknown keyword with a file opens nothing; its close must not pop the figure block.
    EXPECT_EQ(nullptr, read("figure f { nothing [\"x\"]; segment a { } site a.s { } }"));
    EXPECT_NE(nullptr, env->findSite("f.a.s"));
    EXPECT_EQ(errors(), std::vector<std::string>{"invalid file instance: 'nothing'\n"}) ;
}

TEST_F(ParserStateTest, DisplacementReferencesNeedAJointAndItsIndex)
{
    ASSERT_NE(nullptr, read(kFigure));
    messages.clear();
    tnValue* v = read("f.j->displacement;");
    ASSERT_NE(nullptr, v);
    EXPECT_EQ(tnValue::V_DOFREF, v->kind);
    EXPECT_EQ(-1, v->dofref.dof);
    EXPECT_EQ(nullptr, read("f.j->displacement[0];"));
    EXPECT_EQ(nullptr, read("f.j->llimit;"));
    EXPECT_EQ(nullptr, read("f.j->nothing;"));
    EXPECT_EQ(nullptr, read("3->displacement;"));
    EXPECT_EQ(errors(), (std::vector<std::string>{"joint f.j has no degrees of freedom\n",
                                                   "invalid reference: llimit\n",
                                                   "no such field: 'nothing'\n",
                                                   "invalid displacement reference\n"}));
}

// An entry and the last file reference hold their objects by serial: one that went reads null.
TEST_F(ParserStateTest, AnObjectThatWentReadsNull)
{
    ASSERT_NE(nullptr, read(kFigure));
    auto* f = static_cast<tnFigureImp*>(env->findFigure("f"));
    ASSERT_NE(nullptr, f);
    initparser(0);
    ASSERT_EQ(1, pushtamstate());
    settamstate(TK_SEGMENT, env->findSegment("f.a"), 0);
    tamexpectconstruct("figure", f);
    tnFigure::destroy(f);
    void* object = &object;
    gettamstate(nullptr, &object, nullptr);
    EXPECT_EQ(nullptr, object);
    EXPECT_EQ(nullptr, lookupsite("s", 0));
    EXPECT_EQ(nullptr, getfilerefobject());
    poptamstate();
    env->inParser = 0;
}

// A figure that hangs from nothing (made while the world had no "base" site) is destroyed by a
// placement: the rest of its block reads into nothing.
TEST_F(ParserStateTest, ABlockWhoseFigureAFieldDestroyedReadsIntoNothing)
{
    static_cast<tnNode*>(tnObject::find(env->getWorld()->getSites(), "base"))->setName("elsewhere");
    ASSERT_NE(nullptr, read(kFigure));
    messages.clear();
    read("figure f { location = trans(1, 2, 3); segment c { } site a.u { } }");
    EXPECT_EQ(nullptr, env->getFigures());
    EXPECT_EQ(nullptr, env->findSegment("f.c"));
    EXPECT_EQ(errors(), (std::vector<std::string>{"figure f: no root to place it from\n",
                                                   "invalid segment c: could not be created or found\n",
                                                   "invalid site a.u: could not be created or found\n"}));
}

TEST_F(ParserStateTest, ItemsOfASegmentWithoutSurfaceAreReported)
{
    ASSERT_NE(nullptr, read(kFigure));
    messages.clear();
    EXPECT_EQ(nullptr, read("(node)f.a.1;"));
    EXPECT_EQ(errors(), std::vector<std::string>{"invalid node block: segment 'f.a' has no psurf\n"});
}

}  // namespace

// An object replaced or deleted while a file is read leaves no stale pointer in the last file
// reference, which a following unnamed reference would take up.
TEST_F(ParserStateTest, ReplacedObjectLeavesTheLastFileReference)
{
    int first = 0, second = 0;
    ASSERT_EQ(1, tamexpectconstruct("figure", &first));
    ASSERT_EQ(&first, getfilerefobject());
    tamreplaceobject(&first, &second);
    EXPECT_EQ(&second, getfilerefobject());
    tamreplaceobject(&second, nullptr);
    EXPECT_EQ(nullptr, getfilerefobject());
}
