// What segments need of surfaces beyond the whole-surface operations: default materials that
// colour the edge display list, and the curves and patches of a copy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "psurf.h"
#include "support/PsurfBuilders.h"
#include "support/PsurfText.h"
#include "support/StartUp.h"
#include "tnAttributeFunctions.h"
#include "tnMaterialImp.h"

namespace {

// A surface that no segment gave materials makes one default scene material per attribute, whose
// colour the edge display list shows.
TEST(PsurfWhole, AttributesAreMadeOnFirstUseAndColourTheEdges)
{
    startUp();
    PsurfPtr s = unitSquare(1);
    tnMaterial** table = getpsurfattributes(s.get());
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(table, getpsurfattributes(s.get()));
    ASSERT_NE(nullptr, table[1]);
    EXPECT_TRUE(table[0]->isOwner(nullptr));
    SetAttributeColor(table[1], 1, 0, 0.5f);
    ASSERT_EQ(0, getpsurffields(s.get(), tnGeometry::EDGE_DISPLAYLIST));
    EXPECT_EQ(0x017f00ffu, s->edgedl[2].i);
    EXPECT_EQ(0x3f007fu, s->edgedl[3].i);
    std::free(s->attributes);
    s->attributes = nullptr;
}

// A surface no segment holds watches the materials of its own table: one that goes leaves its
// entries empty, in the surface and in a copy of it, and the edges are drawn without it.
TEST(PsurfWhole, AMaterialThatGoesLeavesItsEntriesEmpty)
{
    startUp();
    PsurfPtr s = unitSquare(1);
    tnMaterial** table = getpsurfattributes(s.get());
    ASSERT_NE(nullptr, table);
    tnMaterial* kept = table[0];
    PsurfPtr copy(copypsurf(s.get()));
    ASSERT_NE(nullptr, copy);
    ASSERT_EQ(1, tnMaterialImp::destroy(env, table[1]));
    EXPECT_EQ(kept, s->getMaterial(0));
    EXPECT_EQ(nullptr, s->getMaterial(1));
    EXPECT_EQ(nullptr, copy->getMaterial(1));
    EXPECT_EQ(0, getpsurffields(s.get(), tnGeometry::EDGE_DISPLAYLIST));
    for (tnPsurf* surface : {s.get(), copy.get()}) {
        std::free(surface->attributes);
        surface->attributes = nullptr;
    }
}

// A copy given its original's curves and patches is written as the original is.
TEST(PsurfCopy, CurvesAndPatchesCanBeCopiedToo)
{
    startUp();
    PsurfPtr s = parsePsurfData("csurfs.pss");
    ASSERT_NE(nullptr, s);
    PsurfPtr c(copypsurf(s.get()));
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(0, c->ncurves);
    ASSERT_EQ(1, copypsurfcurves(c.get(), s.get()));
    EXPECT_EQ(0, copypsurfcurves(c.get(), s.get()));  // it has them now
    EXPECT_EQ(writtenPsurf(s.get(), 0, 1), writtenPsurf(c.get(), 0, 1));
    ASSERT_EQ(s->ncurves, c->ncurves);
    EXPECT_NE(s->curves[0].points, c->curves[0].points);
    c->curves[0].points[0] = 3;
    EXPECT_EQ(0, s->curves[0].points[0]);
    std::free(c->attributes);
    c->attributes = nullptr;
}

}  // namespace
