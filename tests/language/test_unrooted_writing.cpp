// A figure left without any site cannot be rooted when it is read again: writing it fails with an
// error naming it, and the files written before stay as they were.
#include <gtest/gtest.h>

#include <string>

#include "support/ScratchDir.h"
#include "support/TamselText.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnFileWriters.h"
#include "tnScene.h"
#include "tnSiteImp.h"

namespace {

class UnrootedWriting : public TamselTest {
protected:
    ScratchDir scratch;
};

TEST_F(UnrootedWriting, FigureWithoutSitesIsRefusedAndOldFilesStay)
{
    read("figure lone { segment s { } site s.a { } root = lone.s.a; }");
    auto* lone = static_cast<tnFigureImp*>(env->findFigure("lone"));
    ASSERT_NE(nullptr, lone);
    const std::string fig = scratch.path() + "/lone.fig";
    const std::string scene = scratch.path() + "/scene.env";
    ASSERT_EQ(1, WriteFigureFile(lone, fig.c_str(), 1, 1, nullptr, 0));
    ASSERT_EQ(1, WriteEnvironment(scene.c_str(), 1, 0, nullptr, 0));
    const std::string figText = scratch.read("lone.fig");
    const std::string sceneText = scratch.read("scene.env");

    ASSERT_EQ(1, DeleteSite(static_cast<tnSiteImp*>(lone->findSite("lone.s.a"))));
    ASSERT_EQ(0, lone->getNSites());
    ASSERT_TRUE(errors().empty());
    EXPECT_EQ(0, WriteFigureFile(lone, fig.c_str(), 1, 1, nullptr, 0));
    EXPECT_EQ(0, WriteEnvironment(scene.c_str(), 1, 0, nullptr, 0));
    EXPECT_EQ(0, WriteEnvironment(scene.c_str(), 0, 1, lone, 0));
    ASSERT_EQ(3u, errors().size());
    for (const std::string& e : errors())
        EXPECT_EQ("can't write figure lone: it has no site to root it at\n", e);
    EXPECT_EQ(figText, scratch.read("lone.fig"));
    EXPECT_EQ(sceneText, scratch.read("scene.env"));

    // What was stored before still reads back, rooted.
    env->clear();
    ASSERT_EQ(1, env->load(scene.c_str())) << errors().back();
    auto* back = static_cast<tnFigureImp*>(env->findFigure("lone"));
    ASSERT_NE(nullptr, back);
    EXPECT_NE(nullptr, back->getRoot());
}

}  // namespace
