// Materials changed through the API on a two-segment figure, then written, cleared and read back:
// the scene loads, and every segment has the same materials with the same settings as before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChannelScene.h"
#include "support/MaterialScene.h"
#include "support/ScratchDir.h"
#include "tnFigureFunctions.h"
#include "tnFigureImp.h"
#include "tnFresnel.h"
#include "tnGenericMotions.h"
#include "tnJointImp.h"
#include "tnMaterialImp.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnTimeline.h"

// A namespace of its own: the folder's tests compile together in unity units.
namespace material_round_trips {

// s1 is two boxes, one of each material; s2 is a cube of gilt, which has every record a material
// can own, its solid texture mixing two scene materials. Gilt is black: reading scales a colour by
// the fresnel setting's again.
std::string sceneText(const std::string& data, const std::string& texture)
{
    // No segment uses a or b: gilt's solid texture alone names them. They stand outside the figure
    // block, so they are described as scene.a and scene.b, while the figure's own come out as
    // f.paint, f.blue and f.gilt.
    return "attribute a { color = (1, 1, 0); }\n"
           "attribute b { color = (0, 1, 1); }\n"
           "figure f {\n"
           "    attribute paint { color = (1, 0, 0); }\n"
           "    attribute blue { color = (0, 0, 1); }\n"
           "    attribute gilt {\n"
           "        color = (0, 0, 0);\n"
           "        wrap = trans(1, 2, 3);\n"
           "        fresnel = \"gold\";\n"
           "        stexture = (\"marble\", a, b, 0.5);\n"
           "        texture = (\"" + texture + "\", \"p\", 1, 0.25);\n"
           "    }\n"
           "    segment s1 { psurf = \"" + data + "/blocks/twoboxes.pss\"; attributes = (paint, blue); }\n"
           "    segment s2 { psurf = \"" + data + "/blocks/cube.pss\"; attribute = gilt; }\n"
           "    site s1.base { }\n"
           "    site s1.top { location = trans(0, 1, 0); }\n"
           "    site s2.base { }\n"
           "    joint j { connect s1.top to s2.base; type = R(x); }\n"
           "    root = f.s1.base;\n"
           "}\n";
}

std::string number(float v)
{
    // Two fixed decimals make the text comparable: 0.25 gives 0.25 and 1 gives 1.00, so a
    // difference has to reach about a hundredth to show.
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

std::string describe(tnMaterial* material)
{
    // Builds one piece of text per material, in a fixed order of settings, so that equality of
    // strings stands for equality of settings. Of wrap only its presence is noted. Gilt gives
    // f.gilt(0.00,0.00,0.00) wrap fresnel=gold stexture=marble(scene.a,scene.b,0.50)
    // texture=p*0.25.
    auto* m = static_cast<tnMaterialImp*>(material);
    gVector c;
    m->getColor(c);
    std::string out = ownedName(m) + "(" + number(c[0]) + "," + number(c[1]) + "," + number(c[2]) + ")";
    if (m->wrap)
        out += " wrap";
    if (m->fresnel)
        out += std::string(" fresnel=") + m->fresnel->name;
    if (tnSolidTexture* st = m->stexture)
        out += std::string(" stexture=") + st->type + "(" + (st->first ? ownedName(st->first) : "") +
               "," + (st->second ? ownedName(st->second) : "") + "," + number(st->size) + ")";
    for (tnTexture* t : gList::snapshot<tnTexture>(m->textures()))
        out += std::string(" texture=") + t->kind + "*" + number(t->scale);
    return out;
}

// Every segment with its materials, and every colour motion with its material, sorted.
std::vector<std::string> describeScene()
{
    std::vector<std::string> lines;
    for (tnFigure* figure : gList::snapshot<tnFigure>(env->getFigures()))
        for (tnSegmentImp* s : gList::snapshot<tnSegmentImp>(figure->getSegments())) {
            // The materials are loaded before the array is read. The array may still be null, and
            // then the line is just the name and a colon, as the split row expects for f.s1.
            s->loadMaterials();
            std::string line = std::string(s->getFullName()) + ":";
            for (int i = 0; s->getMaterials() && i < s->getNMaterials(); ++i)
                line += " " + describe(s->getMaterials()[i]);
            lines.push_back(line);
        }
    for (tnMotion* motion : tnMotion::all())
        if (auto* colour = dynamic_cast<tnColorMotion*>(motion))
            lines.push_back(std::string("motion ") + colour->getName() + ": " +
                            (colour->getMaterial() ? ownedName(colour->getMaterial()) : "none"));
    // Sorting frees the result from list order, so each expected list has to be written sorted
    // too: f.s1 comes before f0.s2 because a dot sorts before a digit.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Each row starts from loadBase, changes the scene through f and ends with saveClearLoad. The base
// scene is written to disk once per test and read again for every row, so no change leaks into the
// next.
class MaterialRoundTrips : public ChannelTest {
protected:
    void SetUp() override
    {
        ChannelTest::SetUp();
        const std::string texture = dir.write("wood.rgb", "not a picture");
        base = dir.write("base.env", sceneText(TARN_TEST_DATA, texture));
    }

    // Everything cleared and the first scene read.
    void loadBase()
    {
        clearAll();
        ASSERT_EQ(1, env->load(base.c_str()));
        // The streamed text is evaluated only when the check fails, so front() is never called on
        // an empty list.
        ASSERT_TRUE(errors().empty()) << errors().front();
        f = static_cast<tnFigureImp*>(env->findFigure("f"));
        ASSERT_NE(nullptr, f);
    }

    void clearAll()
    {
        // Motions and materials are destroyed by calls of their own after the scene is cleared, so
        // whatever a later load shows came from the file. The messages go last, which leaves
        // errors() speaking of that load alone.
        env->clear();
        tnMotion::destroyAll();
        tnMaterialImp::destroy(env, nullptr);
        messages.clear();
    }

    tnSegmentImp* segment(const char* name) { return static_cast<tnSegmentImp*>(f->findSegment(name)); }
    tnMaterialImp* material(const char* name, tnObject* owner) { return tnMaterialImp::find(name, owner); }

    // Written with the motions, everything cleared and read back: the loader's answer.
    int saveClearLoad()
    {
        const std::string path = dir.path() + "/scene.env";
        // These are EXPECT checks because the ASSERT macros return without a value and cannot
        // stand in a function returning int. Both calls get the same path, motions second, so that
        // one load brings back both.
        EXPECT_EQ(1, env->save(path.c_str(), 0));
        EXPECT_EQ(1, env->saveMotions(path.c_str(), "a", 1, 0));
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        written = text.str();
        clearAll();
        return env->load(path.c_str());
    }

    ScratchDir dir;
    std::string base;
    // Valid from loadBase until the next clearAll; after saveClearLoad it must not be used, since
    // the figure read back is another object.
    tnFigureImp* f = nullptr;
    std::string written;
};

struct Row {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> expected;  // the scene described before writing and after reading
};

TEST_F(MaterialRoundTrips, ChangedMaterialsReadBackAsTheyWere)
{
    // Only the first mixed material varies between rows: it is scene.a until makeLocal moves that
    // material into f, and f.a afterwards.
    auto giltWith = [](const std::string& first) {
        return "(0.00,0.00,0.00) wrap fresnel=gold stexture=marble(" + first +
               ",scene.b,0.50) texture=p*0.25";
    };
    const std::string gilt = giltWith("scene.a");
    const std::vector<Row> rows = {
        {"a rename to a name the figure uses is refused",
         [this] {
             // Blue replaces gilt on s2, so gilt drops out of the expected lines. The error of the
             // refused rename does not disturb the later check for errors, because saveClearLoad
             // empties the messages before it reads.
             tnMaterialImp* blue = material("blue", f);
             segment("s2")->setMaterial(blue);
             EXPECT_EQ(0, blue->setName("paint"));
             EXPECT_EQ(1u, errors().size());
             EXPECT_STREQ("blue", blue->getName());
         },
         {"f.s1: f.paint(1.00,0.00,0.00) f.blue(0.00,0.00,1.00)", "f.s2: f.blue(0.00,0.00,1.00)"}},
        {"a split keeps every setting of the new figure's copy",
         [this] {
             // With gilt on both segments the split leaves each figure needing it: f keeps its own
             // and f0 gets a copy that still mixes the scene's a and b.
             segment("s1")->setMaterial(material("gilt", f));
             SplitFigureAtJoint(static_cast<tnJointImp*>(f->findJoint("j")));
         },
         {"f.s1: f.gilt" + gilt, "f0.s2: f0.gilt" + gilt}},
        {"a scene material made local while a solid texture names it",
         [this] {
             EXPECT_EQ(1, material("a", env)->makeLocal(f));
         },
         {"f.s1: f.paint(1.00,0.00,0.00) f.blue(0.00,0.00,1.00)",
          "f.s2: f.gilt" + giltWith("f.a")}},
        {"a colour motion of a figure material made through the API",
         [this] {
             // No colour is set, and white is what the description expects. The motion's end
             // colour (1,1,0) is not part of the material's line.
             tnMaterialImp* glow = tnMaterialImp::create("glow", f);
             segment("s2")->setMaterial(glow);
             auto* motion = new tnColorMotion("shine", glow);
             gVector end(1, 1, 0);
             motion->setStartTime(0);
             motion->setDuration(20);
             EXPECT_EQ(1, motion->setParams(end));
             tn.timeline->add(motion);
         },
         {"f.s1: f.paint(1.00,0.00,0.00) f.blue(0.00,0.00,1.00)", "f.s2: f.glow(1.00,1.00,1.00)",
          "motion shine: f.glow"}},
        {"the pieces of a split segment keep their faces' materials",
         [this] {
             EXPECT_EQ(1, tnSegment::editSplit(segment("s1"), dir.path().c_str(),
                                               tnSegment::SPLIT_CONNECTED));
         },
         {"f.s1:", "f.s2: f.gilt" + gilt, "f.twoboxes0: f.paint(1.00,0.00,0.00)",
          "f.twoboxes1: f.paint(1.00,0.00,0.00) f.blue(0.00,0.00,1.00)"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        loadBase();
        row.change();
        // The same lines are compared before writing and after reading: a failure here lies in the
        // API change, one further down in the writing or reading.
        EXPECT_EQ(row.expected, describeScene());
        const int loaded = saveClearLoad();
        EXPECT_EQ(1, loaded) << written;
        // Without a loaded scene there is nothing to describe. Going on to the next row, rather
        // than asserting, lets the remaining rows run.
        if (loaded != 1)
            continue;
        EXPECT_TRUE(errors().empty()) << errors().front() << written;
        EXPECT_EQ(row.expected, describeScene()) << written;
    }
}

}  // namespace material_round_trips
