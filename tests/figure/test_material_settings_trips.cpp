// Materials written, read back as a fresh process reads them (figures cleared, materials
// destroyed) and written again, three times over: every material keeps every setting and the text
// stays the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "gList.h"
#include "gVector.h"
#include "support/MaterialScene.h"
#include "support/ScratchDir.h"
#include "support/TamselText.h"
#include "tnFigureImp.h"
#include "tnFresnel.h"
#include "tnJoint.h"
#include "tnMaterialImp.h"
#include "tnScene.h"

// A namespace of its own: the folder's tests compile together in unity units.
namespace material_settings_trips {

std::string colour(const gVector& c)
{
    // Three decimals, so that the ambient and diffuse shares of a colour can be told apart: red
    // (1,0,0) is expected as ambient 0.200 and diffuse 0.800.
    char text[64];
    std::snprintf(text, sizeof text, "(%.3f,%.3f,%.3f)", c[0], c[1], c[2]);
    return text;
}

std::string textureText(const tnTexture* texture)
{
    // Gives the kind, the repeat count and, in brackets, the parts and the scale, calling itself
    // for a part that is a texture. A blend of red and blue nested in a blend with red reads
    // a1(a1(scene.red,scene.blue,1),scene.red,1).
    std::string out = std::string(1, texture->kind) + std::to_string(texture->nreps) + "(";
    for (const tnSubTexture* sub : texture->sub) {
        if (!sub)
            continue;
        // The type tag decides what ref points to, so it has to be looked at before the cast.
        // Anything not tagged TEXTURE is taken as a material.
        out += sub->type == tnSubTexture::TEXTURE
                   ? textureText(static_cast<const tnTexture*>(sub->ref))
                   : ownedName(static_cast<tnMaterial*>(sub->ref));
        out += ",";
    }
    char scale[32];
    std::snprintf(scale, sizeof scale, "%g", texture->scale);
    return out + scale + ")";
}

// Everything a material block can set.
std::string settings(tnMaterialImp* m)
{
    // The colours come from the getters for ambient, diffuse and specular, the rest from the
    // material's own records. The fields stay in a fixed order, since one test below spells out
    // whole lines, such as mode=2 noshadow=0 gloss=0 trans=0.00,0.00,0 for a material with nothing
    // but a colour.
    gVector ambient, diffuse, specular;
    m->getAmbient(ambient);
    m->getDiffuse(diffuse);
    m->getSpecular(specular);
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, " mode=%d noshadow=%d gloss=%d trans=%.2f,%.2f,%d",
                  m->shademode(), m->noshadow(), m->getGlossiness(), m->mintrans, m->maxtrans,
                  m->transexp);
    std::string out = ownedName(m) + " " + colour(ambient) + colour(diffuse) + colour(specular) + numbers;
    if (m->fresnel)
        out += std::string(" fresnel=") + m->fresnel->name;
    if (tnSolidTexture* st = m->stexture)
        out += std::string(" stexture=") + st->type + "(" + (st->first ? ownedName(st->first) : "") +
               "," + (st->second ? ownedName(st->second) : "") + ")";
    for (tnTexture* t : gList::snapshot<tnTexture>(m->textures()))
        out += " texture=" + textureText(t);
    return out;
}

// Every material there is, sorted.
std::vector<std::string> allMaterials()
{
    // The result holds text and no pointers, so it can be kept while the materials are destroyed
    // and then compared with those read back. Sorting makes the order of creation irrelevant.
    std::vector<std::string> out;
    for (tnMaterialImp* m : gList::snapshot<tnMaterialImp>(tnMaterialImp::list()))
        out.push_back(settings(m));
    std::sort(out.begin(), out.end());
    return out;
}

// A figure f whose segments use the materials, one segment for each; body goes in its block
// first.
std::string figureUsing(const std::vector<std::string>& used, const std::string& body = "",
                        const char* name = "f")
{
    // The names in used are numbered by position: mix and red give s0 with mix and s1 with red,
    // each with a site called base. The root is s0.base, so used must hold at least one name.
    // Since body comes first, the materials it defines precede the segments that name them.
    std::string out = std::string("figure ") + name + " {\n" + body;
    for (size_t i = 0; i < used.size(); ++i)
        out += "    segment s" + std::to_string(i) + " { psurf = \"" + TARN_TEST_DATA +
               "/blocks/cube.pss\"; attribute = " + used[i] + "; }\n" + "    site s" +
               std::to_string(i) + ".base { }\n";
    return out + "    root = " + name + ".s0.base;\n}\n";
}

// Tests call load with a scene's text and then expectStable, which goes through saved. Both leave
// their files in the scratch directory, given.env for the text handed in and scene.env for the
// text written.
class MaterialSettingsTrips : public TamselTest {
protected:
    void SetUp() override
    {
        TamselTest::SetUp();
        // The texture file lies beside the scene files because the scene texts name it without a
        // directory. Its content is no picture, and load still demands a read without errors or
        // warnings.
        dir.write("tex.rgb", "not a picture");
    }

    std::string path(const char* name) const { return dir.path() + "/" + name; }

    // What a new process has: no figures and no materials.
    void freshProcess()
    {
        env->clear();
        tnMaterialImp::destroy(env, nullptr);
    }

    void load(const std::string& text)
    {
        // The old scene goes first and the messages after it, so the checks below see only what
        // this read reported. A failed ASSERT leaves just this function, which is why callers wrap
        // load in ASSERT_NO_FATAL_FAILURE.
        freshProcess();
        messages.clear();
        ASSERT_EQ(1, env->load(dir.write("given.env", text).c_str()));
        ASSERT_TRUE(errors().empty()) << errors().front();
        ASSERT_TRUE(warnings().empty()) << warnings().front();
    }

    std::string saved()
    {
        // Every call overwrites the same scene.env, the file expectStable reads. The check is an
        // EXPECT since an ASSERT cannot be used in a function that returns a string.
        EXPECT_EQ(1, env->save(path("scene.env").c_str(), 0));
        return dir.read("scene.env");
    }

    // Written, then read in a fresh process and written again, three times.
    void expectStable()
    {
        // The settings are taken before the first write, so they describe the materials as the
        // test built them and not as some read left them.
        const std::vector<std::string> before = allMaterials();
        const std::string first = saved();
        for (int read = 1; read <= 3; ++read) {
            SCOPED_TRACE("read " + std::to_string(read));
            freshProcess();
            messages.clear();
            ASSERT_EQ(1, env->load(path("scene.env").c_str())) << first;
            EXPECT_TRUE(errors().empty()) << errors().front() << first;
            EXPECT_TRUE(warnings().empty()) << warnings().front() << first;
            EXPECT_EQ(before, allMaterials()) << first;
            // Saving replaces the file just read, so the next turn reads the text written from
            // this one. A loss that shows only in the second or third generation is therefore
            // caught too.
            EXPECT_EQ(first, saved());
        }
    }

    ScratchDir dir;
};

TEST_F(MaterialSettingsTrips, EverySettingReadsBackAsWritten)
{
    // Here red and blue are blended without an amount; the nested row below gives one, 0.5, so
    // both forms of the statement are written and read.
    const std::string mixed = "texture = (\"tex.rgb\", \"a\", 1, red, blue);";
    const std::string redBlue = "attribute red { color = (1, 0, 0); }\n"
                                "attribute blue { color = (0, 0, 1); }\n";
    struct Row {
        const char* what;
        std::string text;
    };
    // Inside a figure block a plain name means the figure's own material and scene.red the
    // scene's, so the last row needs both spellings to tell its two reds apart. The rows without a
    // body put their materials in the scene, the others put them in f.
    const std::vector<Row> rows = {
        {"a fresnel setting does not scale the colours written",
         "attribute shiny { color = (1, 0.5, 0.25); specular = (0.5, 0.5, 0.5); fresnel = \"gold\"; }\n" +
             figureUsing({"shiny"})},
        {"a fresnel setting in a figure's material",
         figureUsing({"shiny"}, "    attribute shiny { color = (1, 0.5, 0.25); fresnel = \"copper\"; }\n")},
        {"the no-shadow flag, with and without a shade mode",
         "attribute dark { shademode = \"phong\"; shademode = \"noshadow\"; }\n"
         "attribute flat { shademode = \"noshadow\"; }\n" +
             figureUsing({"dark", "flat"})},
        {"maximum transparency and exponent without a minimum",
         "attribute glass { maxtrans = 0.8; transexp = 3; }\n"
         "attribute fog { transexp = 2; }\n" +
             figureUsing({"glass", "fog"})},
        {"a blended texture of scene materials no figure uses",
         redBlue + "attribute mix { color = (1, 1, 1); " + mixed + " }\n" + figureUsing({"mix"})},
        {"a blended texture of a figure's materials no segment uses",
         figureUsing({"mix"}, "    " + redBlue + "    attribute mix { " + mixed + " }\n")},
        {"a nested blend names its materials too",
         redBlue + "attribute mix { texture = (\"tex.rgb\", \"a\", 1, (\"tex.rgb\", \"a\", 2, blue, red), "
                   "red, 0.5); }\n" +
             figureUsing({"mix"})},
        {"a figure material's texture names the scene's material of the same name",
         "attribute red { color = (1, 0, 0); }\n" +
             figureUsing({"mix", "red"}, "    attribute red { color = (0, 1, 0); }\n"
                                         "    attribute mix { texture = (\"tex.rgb\", \"a\", 1, scene.red, "
                                         "red); stexture = (\"marble\", red, scene.red, 1); }\n")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A scene that does not load ends the test, while a failure inside expectStable lets the
        // next row run.
        ASSERT_NO_FATAL_FAILURE(load(row.text));
        expectStable();
    }
}

// Two figures share red and blue; the one that used them goes, and only the blend names them.
TEST_F(MaterialSettingsTrips, MaterialsOnlyABlendNamesAreWrittenBeforeIt)
{
    ASSERT_NO_FATAL_FAILURE(load("attribute red { color = (1, 0, 0); }\n"
                                 "attribute blue { color = (0, 0, 1); }\n"
                                 "attribute mix { texture = (\"tex.rgb\", \"a\", 1, red, blue); }\n" +
                                 figureUsing({"mix"}) + figureUsing({"red", "blue"}, "", "g")));
    // Destroying g leaves red and blue without a segment that uses them, so from here on only mix
    // gives a reason to write them.
    ASSERT_EQ(1, tnFigure::destroy(env->findFigure("g")));
    const std::string text = saved();
    // A material left out of the text fails here as well: find then gives npos, the largest value,
    // which is not less than any position.
    EXPECT_LT(text.find("attribute red"), text.find("attribute mix")) << text;
    EXPECT_LT(text.find("attribute blue"), text.find("attribute mix")) << text;
    expectStable();
}

// One figure's state saved alone takes the scene materials its blend names, and no others.
TEST_F(MaterialSettingsTrips, OneFigureSavedAloneTakesTheMaterialsItsBlendNames)
{
    // Blue is named only by the inner blend, so it is saved only if nested textures are searched
    // as well. Green belongs to g's segment alone.
    ASSERT_NO_FATAL_FAILURE(load("attribute red { color = (1, 0, 0); }\n"
                                 "attribute blue { color = (0, 0, 1); }\n"
                                 "attribute green { color = (0, 1, 0); }\n"
                                 "attribute mix { texture = (\"tex.rgb\", \"a\", 1, (\"tex.rgb\", \"a\", 1, "
                                 "red, blue), red); }\n" +
                                 figureUsing({"mix"}) + figureUsing({"green"}, "", "g")));
    ASSERT_EQ(1, env->saveFigureState(path("f.env").c_str(), env->findFigure("f")));
    const std::string text = dir.read("f.env");
    EXPECT_EQ(std::string::npos, text.find("attribute green")) << text;
    ASSERT_NO_FATAL_FAILURE(load(text));
    // The text was loaded into an empty scene, so this list is exactly what the saved state
    // carried: three materials, green not among them, and the nested blend intact.
    EXPECT_EQ((std::vector<std::string>{
                  "scene.blue (0.000,0.000,0.200)(0.000,0.000,0.800)(0.000,0.000,0.000) mode=2 "
                  "noshadow=0 gloss=0 trans=0.00,0.00,0",
                  "scene.mix (0.200,0.200,0.200)(0.800,0.800,0.800)(0.000,0.000,0.000) mode=2 noshadow=0 "
                  "gloss=0 trans=0.00,0.00,0 texture=a1(a1(scene.red,scene.blue,1),scene.red,1)",
                  "scene.red (0.200,0.000,0.000)(0.800,0.000,0.000)(0.000,0.000,0.000) mode=2 noshadow=0 "
                  "gloss=0 trans=0.00,0.00,0"}),
              allMaterials());
}

// gilt, shared from f, still mixes f's paint, which only f's block defines.
TEST_F(MaterialSettingsTrips, SceneMaterialNamingAFigureMaterialReadsBack)
{
    ASSERT_NO_FATAL_FAILURE(load(figureUsing({"gilt"}, "    attribute paint { color = (1, 0, 0); }\n"
                                                       "    attribute gilt { stexture = (\"marble\", paint, paint, 1);\n"
                                                       "        texture = (\"tex.rgb\", \"a\", 1, paint, paint); }\n")));
    // Sharing moves gilt to the scene while paint stays in f. The scene's gilt then depends on a
    // material defined inside a figure's block, both in its solid texture and in its blend.
    ASSERT_EQ(1, tnMaterialImp::find("gilt", env->findFigure("f"))->makeShared());
    expectStable();
}

// g's gilt mixes f's paint; joining g to f hands gilt over ahead of paint.
std::string mergedPair()
{
    // f stands first because g's gilt refers to f.paint. The last part of the blend is a texture
    // with no materials of its own, which gives the writer a nested texture that names nothing.
    return "figure f {\n"
           "    attribute paint { color = (1, 0, 0); }\n"
           "    segment s1 { psurf = \"" + std::string(TARN_TEST_DATA) + "/blocks/cube.pss\"; attribute = paint; }\n"
           "    site s1.base { }\n"
           "    site s1.top { location = trans(0, 1, 0); }\n"
           "    root = f.s1.base;\n"
           "}\n"
           "figure g {\n"
           "    attribute gilt { stexture = (\"marble\", f.paint, f.paint, 0.5);\n"
           "        texture = (\"tex.rgb\", \"a\", 1, f.paint, (\"tex.rgb\", \"p\", 1)); }\n"
           "    segment s2 { psurf = \"" + std::string(TARN_TEST_DATA) + "/blocks/cube.pss\"; attribute = gilt; }\n"
           "    site s2.base { }\n"
           "    root = g.s2.base;\n"
           "}\n";
}

TEST_F(MaterialSettingsTrips, AfterAMergeTextureMaterialsAreWrittenFirst)
{
    ASSERT_NO_FATAL_FAILURE(load(mergedPair()));
    ASSERT_NE(nullptr, tnJoint::createBetweenSites(env->findSite("f.s1.top"), env->findSite("g.s2.base")));
    // Joining the two sites merges the figures: g is gone and its segment and gilt belong to f.
    // Without this the order checked below would say nothing about a merge.
    ASSERT_EQ(nullptr, env->findFigure("g"));
    const std::string text = saved();
    EXPECT_LT(text.find("attribute paint"), text.find("attribute gilt")) << text;
    expectStable();
}

// The figure file of the merged f, read as h: gilt mixes h's own paint, and h's file is f's.
TEST_F(MaterialSettingsTrips, FigureFileReadsBackUnderAnotherName)
{
    ASSERT_NO_FATAL_FAILURE(load(mergedPair()));
    ASSERT_NE(nullptr, tnJoint::createBetweenSites(env->findSite("f.s1.top"), env->findSite("g.s2.base")));
    ASSERT_EQ(1, env->findFigure("f")->saveToFile(path("f.fig").c_str(), 1, 1));
    const std::string written = dir.read("f.fig");
    // load clears the merged f first, so h can only come from the figure file, which holds
    // materials under names that must now resolve within h.
    ASSERT_NO_FATAL_FAILURE(load("figure [\"f.fig\"] h;\n"));
    auto* h = env->findFigure("h");
    ASSERT_NE(nullptr, h);
    tnMaterialImp* gilt = tnMaterialImp::find("gilt", h);
    ASSERT_NE(nullptr, gilt);
    ASSERT_NE(nullptr, gilt->stexture) << written;
    EXPECT_EQ("h.paint", ownedName(gilt->stexture->first));
    // Repeats count: gilt names paint twice in its solid texture and once in its blend, three
    // entries in all, and index 2 is the last of them.
    EXPECT_EQ(1u, gilt->namedMaterials().size() - 2) << written;
    EXPECT_EQ("h.paint", ownedName(gilt->namedMaterials()[2]));
    ASSERT_EQ(1, h->saveToFile(path("h.fig").c_str(), 1, 1));
    // Equal files mean that the figure's name leaves no trace in the text, neither in the part
    // names nor in the references to paint.
    EXPECT_EQ(written, dir.read("h.fig"));
    expectStable();
}

// f's own red and the scene's red, both named by f's blend, go into f's file: the scene's is named
// apart there, so each reads back with its own colour and the blend still names the two.
TEST_F(MaterialSettingsTrips, FigureFileKeepsTwoMaterialsOfOneName)
{
    ASSERT_NO_FATAL_FAILURE(load(
        "attribute red { color = (1, 0, 0); }\n" +
        figureUsing({"mix", "red"}, "    attribute red { color = (0, 1, 0); }\n"
                                    "    attribute mix { texture = (\"tex.rgb\", \"a\", 1, scene.red, red); }\n")));
    ASSERT_EQ(1, env->findFigure("f")->saveToFile(path("f.fig").c_str(), 1, 1));
    const std::string written = dir.read("f.fig");
    ASSERT_NO_FATAL_FAILURE(load("figure [\"f.fig\"] h;\n"));
    tnFigure* h = env->findFigure("h");
    ASSERT_NE(nullptr, h);
    // Materials are told apart by colour here, because one of the two reds has another name in the
    // file. Diffuse is 0.8 of the colour given, so the scene's red shows as (0.800,0.000,0.000)
    // and f's as (0.000,0.800,0.000).
    auto diffuse = [](tnMaterialImp* m) {
        gVector c;
        m->getDiffuse(c);
        return colour(c);
    };
    tnMaterialImp* red = tnMaterialImp::find("red", h);
    ASSERT_NE(nullptr, red) << written;
    // The figure's own material keeps the plain name red; it is the scene's that is renamed.
    EXPECT_EQ("(0.000,0.800,0.000)", diffuse(red)) << written;
    tnMaterialImp* mix = tnMaterialImp::find("mix", h);
    ASSERT_NE(nullptr, mix) << written;
    const std::vector<tnTexture*> textures = gList::snapshot<tnTexture>(mix->textures());
    ASSERT_EQ(1u, textures.size()) << written;
    std::vector<std::string> blended;
    // Empty slots and nested textures are passed over, leaving the blended materials in slot
    // order: the scene's red first, then the figure's own, as the blend was given.
    for (const tnSubTexture* sub : textures[0]->sub)
        if (sub && sub->type != tnSubTexture::TEXTURE)
            blended.push_back(diffuse(static_cast<tnMaterialImp*>(sub->ref)));
    EXPECT_EQ((std::vector<std::string>{"(0.800,0.000,0.000)", "(0.000,0.800,0.000)"}), blended)
        << written;
    ASSERT_EQ(1, h->saveToFile(path("h.fig").c_str(), 1, 1));
    EXPECT_EQ(written, dir.read("h.fig"));
}

// A random material block named name, whose textures name materials of earlier.
std::string randomMaterial(std::mt19937& rng, const std::string& name,
                           const std::vector<std::string>& earlier)
{
    // All choices come from the caller's generator, so the fixed seed repeats the same scenes on
    // every run. n must be above zero.
    auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Levels run from 0 to 1 in steps of 0.25, values a float holds exactly, so no setting can
    // differ after reading merely through rounding of its text.
    auto level = [&]() { return std::to_string(pick(5) * 0.25); };
    auto triple = [&]() { return "(" + level() + ", " + level() + ", " + level() + ")"; };
    // Needs a nonempty earlier, which both uses below check first. Since only materials already
    // defined are named, no reference points forward and none can form a circle.
    auto named = [&]() { return earlier[static_cast<size_t>(pick(static_cast<int>(earlier.size())))]; };
    static const char* const modes[] = {"phong", "gouraud", "flat", "constant", "depth"};
    static const char* const metals[] = {"gold", "copper", "silver"};
    std::string out = "attribute " + name + " { color = " + triple() + "; ";
    if (pick(2))
        out += "specular = " + triple() + "; ";
    if (pick(2))
        out += "glossiness = " + std::to_string(pick(20)) + "; ";
    if (pick(2))
        out += "mintrans = " + level() + "; ";
    if (pick(2))
        out += "maxtrans = " + level() + "; ";
    if (pick(2))
        out += "transexp = " + std::to_string(pick(4)) + "; ";
    if (pick(2))
        out += std::string("shademode = \"") + modes[pick(5)] + "\"; ";
    // This comes in addition to the mode chosen above: a block may set both, only one of them or
    // neither, as noshadow is a flag kept beside the shade mode.
    if (pick(3) == 0)
        out += "shademode = \"noshadow\"; ";
    if (pick(2))
        out += std::string("fresnel = \"") + metals[pick(3)] + "\"; ";
    if (!earlier.empty() && pick(2))
        out += "stexture = (\"marble\", " + named() + ", " + named() + ", " + level() + "); ";
    if (!earlier.empty() && pick(2)) {
        // Half of the blends take a plain material as their first part and the other half a nested
        // blend of two; the amount 0.5 is left out about half the time.
        const std::string sub = pick(2) ? named() : "(\"tex.rgb\", \"a\", 2, " + named() + ", " + named() + ")";
        out += "texture = (\"tex.rgb\", \"a\", 1, " + sub + ", " + named() + (pick(2) ? ", 0.5" : "") + "); ";
    }
    return out + "}\n";
}

// Scenes of random materials, some the scene's and some the figure's, each used by a segment.
TEST_F(MaterialSettingsTrips, RandomMaterialsReadBackAsWritten)
{
    std::mt19937 rng(84);
    for (int scene = 0; scene < 6; ++scene) {
        SCOPED_TRACE("scene " + std::to_string(scene));
        // names grows as blocks are made, so m0 has no textures, later scene materials name only
        // scene materials, and the figure's p0 to p4 may name both sorts. All ten then get a
        // segment each.
        std::vector<std::string> names;
        std::string shared, own;
        for (int i = 0; i < 5; ++i) {
            const std::string name = "m" + std::to_string(i);
            shared += randomMaterial(rng, name, names);
            names.push_back(name);
        }
        for (int i = 0; i < 5; ++i) {
            const std::string name = "p" + std::to_string(i);
            own += "    " + randomMaterial(rng, name, names);
            names.push_back(name);
        }
        ASSERT_NO_FATAL_FAILURE(load(shared + figureUsing(names, own)));
        expectStable();
    }
}

}  // namespace material_settings_trips
