// The readers, the block writers, the number writers and the property lists called with null
// texts, paths, objects, buffers and values. Each row runs in a child.
#include <cstdio>

#include "support/ChainFigure.h"
#include "support/RefusalRows.h"
#include "support/StartUp.h"
#include "tnBlockWriters.h"
#include "tnPropertyList.h"
#include "tnReaders.h"
#include "tnValue.h"
#include "tnVerify.h"
#include "tnWriter.h"

namespace {

class LanguageRefusals : public ::testing::Test {
protected:
    void SetUp() override { startUp(); }
    char buffer[4096] = {};
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

TEST_F(LanguageRefusals, Readers)
{
    const auto quiet = refusal::Says::Nothing;
    Chain chain("fig", 2);
    refusal::run({
        {"ReadTamselString null", [] { return ReadTamselString(nullptr) == nullptr; }, quiet},
        {"ReadFigure null path", [] { return ReadFigure("x", nullptr) == nullptr; }},
        {"ReadPostureFile null path",
         [&] { return ReadPostureFile(chain.figure, "p", nullptr, nullptr) == nullptr; }, quiet},
        {"ReadPostureFile null figure",
         [] { return ReadPostureFile(nullptr, "p", "/tmp/none.pos", nullptr) == nullptr; }, quiet},
        {"ReadPostureText null text",
         [&] { return ReadPostureText(chain.figure, nullptr, nullptr) == nullptr; }, quiet},
        {"ReadPostureText null figure",
         [] { return ReadPostureText(nullptr, nullptr, "x = 1;") == nullptr; }, quiet},
        {"ReadEnvironment null", [] { return ReadEnvironment(nullptr) == nullptr; }},
        {"ReadEnvironment null flag",
         [] { return ReadEnvironment("/tmp/none-at-all.env", nullptr) == nullptr; }},
        {"ReadTamselStatement null", [] { return ReadTamselStatement(nullptr) == nullptr; }, quiet},
    });
}

TEST_F(LanguageRefusals, BlockAndNumberWriters)
{
    const auto quiet = refusal::Says::Nothing;
    Chain chain("fig", 2);
    std::string out;
    refusal::run({
        {"sprintsite null site",
         [&] { return sprintsite(out, nullptr, nullptr, 0, 0) == 0 && out.empty(); }, quiet},
        {"sprintsegment null segment",
         [&] { return sprintsegment(out, nullptr, nullptr, nullptr, 0, 0, 0) == 0 && out.empty(); },
         quiet},
        {"sprintjoint null joint",
         [&] { return sprintjoint(out, nullptr, nullptr, 0, 0) == 0 && out.empty(); }, quiet},
        {"sprintsegmentattributes null",
         [&] { return sprintsegmentattributes(out, nullptr, 0) == 0; }, quiet},
        {"sprintsegmentdisplay null", [&] { return sprintsegmentdisplay(buffer, nullptr) == 0; },
         quiet},
        {"sprinttexture null", [&] { return sprinttexture(out, nullptr, nullptr, nullptr) == 0; },
         quiet},
        {"sprintambientdiffuse null",
         [&] { return sprintambientdiffuse(buffer, nullptr, nullptr, "", nullptr) == 0; }},
        {"sprintjoint null buffer",
         [&] {
             return sprintjoint(static_cast<char*>(nullptr), chain.joints[0], nullptr, 0, 0) > 0;
         },
         quiet},
        {"sprintfiguredefinition null",
         [&] { return sprintfiguredefinition(buffer, nullptr, nullptr, 0) == 0; }, quiet},
        {"sprintquoted null text", [&] { return sprintquoted(buffer, nullptr) >= 0; }, quiet},
        {"sprintvec3 null", [&] { return sprintvec3(buffer, "v", nullptr, "") == 0; }},
        {"sprintvector null values", [&] { return sprintvector(buffer, nullptr, 3, 0) == 0; }},
        {"sprintpartialvector null",
         [&] { return sprintpartialvector(buffer, nullptr, nullptr, 3, 0) == 0; }},
        {"sprinttranslation null", [&] { return sprinttranslation(buffer, nullptr) == 0; }},
        {"sprintxyz null", [&] { return sprintxyz(buffer, nullptr) == 0; }},
        {"sprinttransform null", [&] { return sprinttransform(buffer, nullptr) == 0; }},
        {"sprintquat null", [&] { return sprintquat(buffer, nullptr) == 0 && buffer[0] == '\0'; }},
        {"sprintscaledtransform null", [&] { return sprintscaledtransform(buffer, nullptr) == 0; }},
        {"sprintscale null", [&] { return sprintscale(buffer, nullptr) == 0; }},
        {"axisname null", [] { return axisname(nullptr) != nullptr; }, quiet},
        {"sprintdofaxis null", [&] { return sprintdofaxis(buffer, nullptr) == 0; }, quiet},
    });
}

TEST_F(LanguageRefusals, PropertyLists)
{
    const auto quiet = refusal::Says::Nothing;
    tnPropertyList list;
    Chain chain("fig", 2);
    refusal::run({
        {"get null name",
         [&] {
             tnValue v;
             return list.get(nullptr, &v) == 0;
         },
         quiet},
        {"get null value", [&] { return list.get("x", nullptr) == 0; }, quiet},
        {"set null name", [&] { return list.set(nullptr, tnValue()) == 0; }, quiet},
        {"set empty name", [&] { return list.set("", tnValue()) == 0; }, quiet},
        {"remove null", [&] { return list.remove(nullptr) == 0; }, quiet},
        {"assignproperty null name",
         [&] {
             tnValue v;
             return assignproperty(nullptr, &v, 0, chain.figure) == 0;
         },
         quiet},
        {"assignproperty null value",
         [&] { return assignproperty("x", nullptr, 0, chain.figure) == 0; }, quiet},
        {"assignproperty null object",
         [&] {
             tnValue v;
             return assignproperty("x", &v, 0, nullptr) == 0;
         },
         quiet},
    });
}

// The consistency checks and debugging listings, given no figure, file or object.
TEST_F(LanguageRefusals, VerifyAndDump)
{
    const auto quiet = refusal::Says::Nothing;
    Chain chain("fig", 2);
    void* noFile[1] = {nullptr};
    refusal::run({
        {"VerifyFigureParts null", [] { return VerifyFigureParts(nullptr) == 0; }},
        {"dumpenv null file", [] { return dumpenv(nullptr) == 0; }},
        {"dumpfigure null file", [&] { return dumpfigure(chain.figure, noFile) == 1; }, quiet},
        {"dumpsegment null data", [&] { return dumpsegment(nullptr, nullptr) == 1; }, quiet},
        {"dumpsite null", [&] { return dumpsite(nullptr, noFile) == 1; }, quiet},
        {"dumpjoint null", [&] { return dumpjoint(nullptr, noFile) == 1; }, quiet},
    });
}

} // namespace
