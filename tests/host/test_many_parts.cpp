// Scenes of many figures, materials, constraints and motions, at a small size: each is read,
// written, read again into an emptied scene and written again. The first text must match the one
// kept in tests/data/manyparts (written when these scenes were first timed), and the second the
// first, so that the indexes and single passes that keep large scenes quick change nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstdint>
#include <string>
#include <vector>

#include "gList.h"
#include "support/ManyPartScenes.h"
#include "support/MessageCapture.h"
#include "support/ScriptRoot.h"
#include "support/TreeState.h"
#include "tnConstraint.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnKit.h"
#include "tnMaterialImp.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnTree.h"

namespace {

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text without its header comment (it names the version and the path), with the scratch
// folder named "@".
std::string comparable(std::string text, const std::string& folder)
{
    const size_t header = text.rfind("/*", 0) == 0 ? text.find("*/\n") : std::string::npos;
    if (header != std::string::npos)
        text.erase(0, header + 3);
    for (size_t at; (at = text.find(folder)) != std::string::npos;)
        text.replace(at, folder.size(), "@");
    return text;
}

class ManyParts : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(1, tnKit::Init(sourceRoot(), nullptr, data.path().c_str(), 0));
        surface = dir.write("tri.pss", manyparts::triangleSurface());
    }

    // Everything the scene holds goes, scene materials too, as in a fresh process.
    static void emptyScene()
    {
        env->clear();
        for (tnConstraint* c : gList::snapshot<tnConstraint>(env->getConstraints()))
            tnConstraint::destroy(c);
        tnMaterialImp::destroy(env, nullptr);
    }

    // The scene's text, then its motions' (saved beside it).
    std::string saved(const std::string& name)
    {
        const std::string path = dir.path() + "/" + name;
        EXPECT_EQ(1, env->save((path + ".env").c_str(), 0));
        EXPECT_EQ(1, env->saveMotions((path + "_motions.env").c_str(), "w", 0, 0));
        return comparable(contents(path + ".env") + contents(path + "_motions.env"), dir.path());
    }

    // The source read, written, read back and written again: both texts equal the kept one.
    void expectKeptText(const std::string& source, const char* kept)
    {
        ASSERT_EQ(1, env->load(dir.write("source.env", source).c_str()));
        const std::string first = saved("first");
        emptyScene();
        ASSERT_EQ(1, env->load((dir.path() + "/first.env").c_str()));
        ASSERT_EQ(1, env->load((dir.path() + "/first_motions.env").c_str()));
        const std::string second = saved("second");
        EXPECT_TRUE(first == second) << "read back, the scene writes otherwise";
        const std::string expected =
            contents(std::string(TARN_TEST_DATA) + "/manyparts/" + kept + ".env");
        if (expected != first) {
            // Kept for a look: the texts are too long for the failure message.
            const std::string look = std::filesystem::temp_directory_path().string() +
                                     "/tarn_manyparts_" + kept + ".env";
            std::ofstream(look, std::ios::binary) << first;
            ADD_FAILURE() << "the scene writes otherwise than before; now: " << look;
        }
        EXPECT_TRUE(capture.errors().empty());
    }

    ScriptEnvironment environment;
    ScratchDir data;
    ScratchDir dir;
    MessageCapture capture;
    std::string surface;
};

// Reading places each figure as it is read, which rebuilds the tree of that figure alone: the tree
// is the one a rebuild of the whole scene makes.
TEST_F(ManyParts, FiguresReadIntoTheTreeAWholeRebuildMakes)
{
    const std::string text = manyparts::figures(6) + manyparts::chainFigure("late", 5) +
                             "figure late->root = late.seg2.in;\n"
                             "figure late->location = trans(1 cm, 2 cm, 3 cm);\n";
    ASSERT_EQ(1, env->load(dir.write("source.env", text).c_str()));
    ASSERT_EQ(1, env->isCleanTree());
    const std::vector<std::string> read = treeState();
    env->setCleanTree(0);
    MkTamselTree();
    EXPECT_EQ(read, treeState());
    EXPECT_TRUE(capture.errors().empty());
}

TEST_F(ManyParts, FiguresWriteAsBefore) { expectKeptText(manyparts::figures(12), "figures"); }

TEST_F(ManyParts, SceneMaterialsWriteAsBefore)
{
    expectKeptText(manyparts::sceneMaterials(12, surface), "scene_materials");
}

TEST_F(ManyParts, OwnMaterialsWriteAsBefore)
{
    expectKeptText(manyparts::ownMaterials(6, surface), "own_materials");
}

TEST_F(ManyParts, ConstraintsWriteAsBefore)
{
    expectKeptText(manyparts::constraints(14), "constraints");
}

TEST_F(ManyParts, MotionsWriteAsBefore) { expectKeptText(manyparts::motions(14), "motions"); }

}  // namespace
