// Properties that name objects, empty lists and materials whose names legalise alike, taken through
// tarn three times from folder to folder: every reference reads back as the object it named
// wherever that object is written, empty lists stay empty lists, and distinct materials stay
// distinct.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "support/FreshTrips.h"
#include "support/MaterialScene.h"
#include "support/MessageCapture.h"
#include "support/ScratchDir.h"
#include "support/ScriptRoot.h"
#include "tnKit.h"
#include "tnFileWriters.h"
#include "tnMaterial.h"
#include "tnReaders.h"

namespace propertyreferencetrips {

// Each property set after every object, as statements, so that the source itself reads whole; a
// writer that puts them back inside their owners' blocks names objects not yet read.
// Materials that no surface uses but a property names (a scene's and a figure's) are kept.
const char* const referencesScene = R"(attribute early { color = (1, 0, 0); }
attribute lonely { color = (0, 0, 1); }
site world.target { location = trans(1, 2, 3); }
figure f {
    segment a { attribute = early; }
    segment b { }
    site a.s { }
    site b.s { location = trans(0, 5, 0); }
    joint j { connect a.s to b.s; type = R(x); }
    root = f.a.s;
}
figure g {
    attribute own { color = (0, 1, 0); }
    segment c { }
    site c.s { }
    root = g.c.s;
}
constraint first { endeffector = (site)f.b.s; goal = (site)world.target; type = point_to_point; }
constraint second { endeffector = (site)g.c.s; goal = (site)world.target; type = point_to_point; }
segment f.a->next = (segment)f.b;
segment f.a->hinge = (joint)f.j;
segment f.a->other = (segment)g.c;
segment f.a->aim = (site)world.target;
segment f.a->nested = (1, ((site)f.b.s, "x", ((joint)f.j, (figure)g)));
joint f.j->tip = (site)g.c.s;
joint f.j->aim = (site)world.target;
site f.a.s->ahead = (constraint)second;
figure f->goal = (constraint)second;
constraint first->then = (constraint)second;
attribute early->on = (segment)g.c;
site world.target->holder = (figure)g;
segment f.b->empty = ();
segment f.b->held = ((), 1);
segment f.b->wrapped = (());
segment g.c->paint = (attribute)lonely;
segment f.b->paints = (1, ((attribute)lonely, (attribute)g.own));
)";

void expectTripsKeep(const std::string& source)
{
    FreshTrips trips;
    ASSERT_TRUE(trips.run(source)) << trips.messages.back();
    for (int i = 0; i < FreshTrips::TRIPS; ++i)
        EXPECT_EQ("", FreshTrips::complaints(trips.messages[static_cast<size_t>(i)]))
            << "reading the text of trip " << i;
    for (int i = 1; i <= FreshTrips::TRIPS; ++i) {
        const std::string& text = trips.texts[static_cast<size_t>(i)];
        EXPECT_EQ(std::string::npos, text.find("undefined"))
            << "text of trip " << i << ":\n" << text;
        // Reading drops nothing silently: each empty list is there to compare.
        for (const char* line : {"empty = ();", "held = ((),1);", "wrapped = (());"})
            EXPECT_NE(std::string::npos, text.find(line)) << line << " not in trip " << i;
    }
    EXPECT_EQ(trips.texts[1], trips.texts[2]);
    EXPECT_EQ(trips.texts[2], trips.texts[3]);
    const std::vector<std::string> source0 = trips.digest(0);
    for (int i = 1; i <= FreshTrips::TRIPS; ++i)
        EXPECT_EQ("", FreshTrips::difference(source0, trips.digest(i)))
            << "the objects read from copy " << i << " (+) and from the source (-)";
}

}  // namespace propertyreferencetrips

// Forward references from segments, joints, sites, figures, constraints and materials, world sites
// named from a figure's parts, references inside nested lists, and empty lists.
TEST(PropertyReferenceTrips, EveryReferenceAndEmptyListReadsBack)
{
    propertyreferencetrips::expectTripsKeep(propertyreferencetrips::referencesScene);
}

// "red paint" and "red_paint" both legalise as red_paint: written so, the second would read back as
// the first. Read in a fresh process, each segment keeps its own colour under a name of its own.
TEST(PropertyReferenceTrips, MaterialsWhoseNamesLegaliseAlikeStayDistinct)
{
    ScriptEnvironment environment;
    ASSERT_TRUE(tnKit::Init(sourceRoot(), nullptr, nullptr, 0));
    ScratchDir dir;
    const std::string box = std::string(TARN_TEST_DATA) + "/blocks/box.pss";
    std::string text = "figure f {\n";
    for (const char* segment : {"red", "blue", "green"})
        text += std::string("    segment ") + segment + " { psurf = \"" + box + "\"; }\n";
    text += "    site red.root { }\n    root = f.red.root;\n}\n";
    ASSERT_NE(nullptr, ReadEnvironment(dir.write("source.env", text).c_str()));
    tnFigure* figure = env->findFigure("f");
    ASSERT_NE(nullptr, figure);
    const struct {
        const char* name;
        const char* segment;
        gVector colour;
    } rows[] = {{"red paint", "red", gVector(1, 0, 0)},
                {"red_paint", "blue", gVector(0, 0, 1)},
                {"red,paint", "green", gVector(0, 1, 0)}};
    for (const auto& row : rows) {
        tnMaterial* material = tnMaterial::create(row.name);
        material->setColor(row.colour);
        auto* segment = static_cast<tnSegmentImp*>(figure->findSegment(row.segment));
        segment->setMaterial(material);
        tnValue paint;
        paint.set(material);
        segment->setProperty("paint", paint);
    }
    const std::string path = dir.path() + "/paint.env";
    ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
    const std::string colours = scenedigest::inChild([&path] {
        if (!tnKit::Init(sourceRoot(), nullptr, nullptr, 0))
            return std::string("the library did not start");
        ReadEnvironment(path.c_str());
        std::string text;
        for (tnSegment* s : gList::snapshot<tnSegment>(env->findFigure("f")->getSegments())) {
            auto* segment = static_cast<tnSegmentImp*>(s);
            segment->loadMaterials();
            tnMaterial* m = segment->getNMaterials() > 0 ? segment->getMaterials()[0] : nullptr;
            tnValue paint;
            tnMaterial* named = nullptr;
            segment->getProperty("paint", &paint);
            paint.get(named);
            text += std::string(segment->getName()) + " " +
                    (m && m->getFullName() ? m->getFullName() : "-") + " " +
                    (m ? scenedigest::nums(colorOf(m).v, 3) : "-") +
                    (named == m ? "" : " named by its property as another") + "\n";
        }
        return text;
    });
    // The name already legal keeps it; the others are numbered in the scene's list order.
    EXPECT_EQ("red scene.red_paint_2 (1,0,0)\n"
              "blue scene.red_paint (0,0,1)\n"
              "green scene.red_paint_1 (0,1,0)\n",
              colours);
}

// A value that holds nothing would be written "(undefined)", which reads back as a variable of
// that name: the write is refused with an error naming the property, and no file is made.
TEST(PropertyReferenceTrips, AnUndefinedValueIsRefusedRatherThanWritten)
{
    ScriptEnvironment environment;
    ASSERT_TRUE(tnKit::Init(sourceRoot(), nullptr, nullptr, 0));
    ScratchDir dir;
    const std::string source = "figure f { segment a { } site a.s { } root = f.a.s; }\n";
    ASSERT_NE(nullptr, ReadEnvironment(dir.write("source.env", source).c_str()));
    tnSegment* segment = env->findSegment("f.a");
    ASSERT_NE(nullptr, segment);
    tnValue list = tnValue(1.0f);
    list.next = nullptr;
    for (tnValue value : {tnValue(), list}) {
        if (value.kind == tnValue::V_NUMBER) {
            // An undefined element inside a list, as "((), 1)" read before empty lists were kept.
            value.kind = tnValue::V_VECTOR;
            value.ref.object = new tnValue();
        }
        segment->setProperty("held", value);
        if (value.kind == tnValue::V_VECTOR)
            delete static_cast<tnValue*>(value.ref.object);
        MessageCapture messages;
        const std::string path = dir.path() + "/copy.env";
        EXPECT_EQ(0, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
        EXPECT_FALSE(std::filesystem::exists(path));
        const std::vector<std::string> errors = messages.texts('E');
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const std::string& text) {
            return text.find("held holds an undefined value") != std::string::npos;
        })) << (errors.empty() ? "no error" : errors.front());
    }
}

// A figure file's parts, materials and sites that name other parts of the figure, some written
// later in the file: read back through a reference to the file in a fresh process, each names its
// part.
TEST(PropertyReferenceTrips, AFigureFileKeepsItsPartsReferences)
{
    ScriptEnvironment environment;
    ASSERT_TRUE(tnKit::Init(sourceRoot(), nullptr, nullptr, 0));
    ScratchDir dir;
    const std::string box = std::string(TARN_TEST_DATA) + "/blocks/box.pss";
    const std::string source = "figure f {\n    attribute paint { color = (1, 0, 0); }\n"
                               "    segment a { psurf = \"" + box + "\"; attribute = paint; }\n"
                               "    segment b { }\n    site a.s { }\n    site b.s { }\n"
                               "    joint j { connect a.s to b.s; type = R(x); }\n"
                               "    root = f.a.s;\n}\n"
                               "segment f.a->next = (segment)f.b;\n"
                               "site f.a.s->hinge = (joint)f.j;\n"
                               "joint f.j->tip = (site)f.b.s;\n"
                               "attribute f.paint->on = (segment)f.b;\n";
    ASSERT_NE(nullptr, ReadEnvironment(dir.write("source.env", source).c_str()));
    auto* figure = static_cast<tnFigureImp*>(env->findFigure("f"));
    ASSERT_NE(nullptr, figure);
    const std::string path = dir.path() + "/f.fig";
    ASSERT_EQ(1, WriteFigureFile(figure, path.c_str(), 1, 1, nullptr, 1));
    const std::string scene = dir.write("scene.env", "figure [\"f.fig\"] f;\n");
    const std::string read = scenedigest::inChild([&scene] {
        if (!tnKit::Init(sourceRoot(), nullptr, nullptr, 0) || !env->load(scene.c_str()))
            return std::string("not read");
        std::string text;
        auto named = [&text](tnObject* owner, const char* property) {
            tnValue value;
            if (owner && owner->getProperty(property, &value))
                text += std::string(property) + " " + scenedigest::valueText(&value) + "\n";
        };
        named(env->findSegment("f.a"), "next");
        named(env->findSite("f.a.s"), "hinge");
        named(env->findJoint("f.j"), "tip");
        named(tnMaterialImp::find("paint", env->findFigure("f")), "on");
        return text;
    });
    EXPECT_EQ("next (segment)f.b\nhinge (joint)f.j\ntip (site)f.b.s\non (segment)f.b\n", read)
        << FreshTrips::readFile(path);
}
