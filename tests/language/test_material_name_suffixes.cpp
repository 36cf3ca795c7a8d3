// Material names as files write them, set beside the walks they replaced: the "_n" that sets
// apart names that legalise alike (each search started at 1), and the user palette, whose
// materials each named their whole list again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gList.h"
#include "language/tnMaterialAliases.h"
#include "support/MessageCapture.h"
#include "support/ScriptRoot.h"
#include "tnBlockWriters.h"
#include "tnFileWriters.h"
#include "tnFindfile.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnKit.h"
#include "tnMaterial.h"
#include "tnMaterialImp.h"
#include "tnKeywords.h"
#include "tnNames.h"
#include "tnScene.h"

namespace {

std::string legal(const std::string& name)
{
    std::vector<char> out(name.size() + 4, '\0');
    LegalizeTamName(out.data(), name.c_str(), "_");
    return out.data();
}

// The search as it was: from "_1" for every material.
tnMaterialAliases::Names searchedFromOne(const std::vector<tnMaterialImp*>& scope)
{
    std::set<std::string> taken, given;
    for (tnMaterialImp* m : scope)
        taken.insert(legal(m->getName()));
    tnMaterialAliases::Names names;
    for (tnMaterialImp* m : scope)
        if (legal(m->getName()) == m->getName() && given.insert(m->getName()).second)
            names[m] = m->getName();
    for (tnMaterialImp* m : scope) {
        if (names.count(m))
            continue;
        const std::string base = legal(m->getName());
        std::string name = base;
        for (int n = 1; given.count(name) || (name != base && taken.count(name)); ++n)
            name = base + "_" + std::to_string(n);
        given.insert(name);
        names[m] = name;
    }
    return names;
}

// Names of one to four characters from a few that legalise alike or look like a numbered name
// ("x_1"), so that bases, suffixes and legal names collide.
std::string randomName(std::mt19937& random)
{
    static const char letters[] = "x_1 ,2";
    std::string name;
    for (int n = 1 + int(random() % 4); n > 0; --n)
        name += letters[random() % (sizeof letters - 1)];
    return name;
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class MaterialNameSuffixes : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tnKit::Init(sourceRoot(), nullptr, nullptr, 0)); }

    // count scene materials of random names; the scene numbers names that repeat.
    std::vector<tnMaterialImp*> sceneMaterials(int count)
    {
        std::vector<tnMaterialImp*> made;
        for (int m = 0; m < count; ++m)
            made.push_back(static_cast<tnMaterialImp*>(tnMaterial::create(randomName(random).c_str())));
        return made;
    }

    ScriptEnvironment environment;
    MessageCapture quiet;
    std::mt19937 random{113};
};

}  // namespace

TEST_F(MaterialNameSuffixes, DifferentialNumberingMatchesTheSearchFromOne)
{
    for (int round = 0; round < 6; ++round) {
        std::vector<tnMaterialImp*> scope = sceneMaterials(40 + 40 * round);
        std::shuffle(scope.begin(), scope.end(), random);
        const tnMaterialAliases::Names names = distinctMaterialNames(scope);
        EXPECT_EQ(searchedFromOne(scope), names) << "round " << round;
        std::set<std::string> distinct;
        for (const auto& named : names)
            distinct.insert(named.second);
        EXPECT_EQ(distinct.size(), scope.size());
        tnMaterialImp::destroy(env, nullptr);
    }
}

// The name the material was written under, each material naming its whole list again: its
// figure's, or the scene's.
std::string namedAlone(tnMaterialImp* material)
{
    if (legal(material->getName()) == material->getName())
        return material->getName();
    tnFigure* owner = tnMaterialImp::figureOwning(material);
    gList* list = tnMaterialImp::getMaterials(owner ? static_cast<tnObject*>(owner) : env);
    const tnMaterialAliases::Names names = searchedFromOne(gList::snapshot<tnMaterialImp>(list));
    gList::destroy(&list, nullptr);
    return names.at(material);
}

// A palette of scene materials and of a figure's, in random order: the file names each as naming
// its list alone did, and writes each block as writing the material alone does.
TEST_F(MaterialNameSuffixes, DifferentialPaletteNamesEachAsItsOwnListDoes)
{
    tnFigureImp* figure = NewFigure("owner");
    ASSERT_NE(nullptr, figure);
    std::vector<tnMaterialImp*> palette = sceneMaterials(60);
    for (int m = 0; m < 30; ++m) {
        tnMaterialImp* own = tnMaterialImp::create(("f" + std::to_string(m)).c_str(), figure);
        own->setName(randomName(random).c_str());
        palette.push_back(own);
    }
    std::shuffle(palette.begin(), palette.end(), random);
    palette.resize(70);
    gList* list = nullptr;
    for (tnMaterialImp* material : palette)
        gList::append(&list, material);
    ASSERT_EQ(1, tnMaterial::saveUserPalette(list));
    gList::destroy(&list, nullptr);

    std::unique_ptr<char, decltype(&std::free)> path(getUserPaletteFile(0), &std::free);
    ASSERT_NE(nullptr, path);
    std::string expected;
    for (tnMaterialImp* material : palette) {
        std::string block;
        WriteAttribute(block, material, path.get());
        const size_t brace = block.find(" {");
        ASSERT_EQ(0u, block.find("attribute ")) << block;
        expected += "attribute " + namedAlone(material) + block.substr(brace);
    }
    const std::string written = fileText(path.get());
    const size_t body = written.find("attribute ");
    ASSERT_NE(std::string::npos, body);
    EXPECT_EQ(expected + "\n", written.substr(body));
}
