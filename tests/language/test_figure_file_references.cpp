// A figure file whose parts' properties name other parts of the figure, and the figure itself,
// read under another name: every such reference names the parts of the figure read, whether or
// not the figure written is still loaded, while references to objects outside the figure keep
// naming those; written again, the figure read gives the same file.
#include <gtest/gtest.h>


#include <string>
#include <utility>
#include <vector>

#include "tnPsurf.h"  // before the digest, which reads surfaces
#include "support/FreshTrips.h"
#include "support/SceneDigest.h"
#include "support/ScratchDir.h"
#include "support/ScriptRoot.h"
#include "tnFigureImp.h"
#include "tnFileWriters.h"
#include "tnKit.h"
#include "tnMaterial.h"
#include "tnReaders.h"

namespace figurefilereferences {

// What lies outside the figure: a material of the name of the figure's own (which another figure
// with one of that name too uses, so that the scene keeps it), a world site, another figure and a
// constraint.
std::string surroundings()
{
    const std::string box = std::string(TARN_TEST_DATA) + "/blocks/box.pss";
    return "attribute paint { color = (0, 0, 1); }\n"
           "site world.target { location = trans(1, 2, 3); }\n"
           "figure h {\n    attribute paint { color = (0, 1, 0); }\n"
           "    segment c { psurf = \"" + box + "\"; attributes = (scene.paint, paint); }\n"
           "    site c.s { }\n    root = h.c.s;\n}\n"
           "constraint c { endeffector = (site)h.c.s; goal = (site)world.target; "
           "type = point_to_point; }\n";
}

std::string figureText()
{
    const std::string box = std::string(TARN_TEST_DATA) + "/blocks/box.pss";
    return "figure f {\n    attribute paint { color = (1, 0, 0); }\n"
           "    segment a { psurf = \"" + box + "\"; attribute = paint; }\n"
           "    segment b { }\n    site a.s { }\n    site b.s { location = trans(0, 5, 0); }\n"
           "    joint j { connect a.s to b.s; type = R(x); }\n    root = f.a.s;\n}\n"
           "segment f.a->next = (segment)f.b;\n"
           "segment f.a->hinge = (joint)f.j;\n"
           "site f.a.s->pivot = (joint)f.j;\n"
           "joint f.j->tip = (site)f.b.s;\n"
           "figure f->start = (segment)f.a;\n"
           "figure f->self = (figure)f;\n"
           "segment f.b->list = ((segment)f.a, ((site)f.a.s, (joint)f.j), (figure)f, \"x\", 2);\n"
           "segment f.b->outside = ((segment)h.c, (site)world.target, (figure)h, (constraint)c,\n"
           "    (attribute)scene.paint);\n"
           "segment f.b->corner = (node)f.a.1;\n"
           "segment f.b->paint = (attribute)f.paint;\n"
           "attribute f.paint->on = (segment)f.b;\n";
}

// A reference as the value holds it; an item by its segment's full name and its index.
std::string held(tnValue* value)
{
    if (value->kind == tnValue::V_NODE)
        return "(node)" + scenedigest::name(static_cast<tnSegment*>(value->ref.object)) + "." +
               std::to_string(value->ref.index);
    return scenedigest::heldValue(value);
}

// The referring properties of the figure of that name, one line each.
std::string references(const std::string& figure)
{
    auto* read = env->findFigure(figure.c_str());
    if (!read)
        return "no figure " + figure;
    const std::pair<tnObject*, const char*> rows[] = {
        {read->findSegment("a"), "next"},
        {read->findSegment("a"), "hinge"},
        {env->findSite((figure + ".a.s").c_str()), "pivot"},
        {read->findJoint("j"), "tip"},
        {read, "start"},
        {read, "self"},
        {read->findSegment("b"), "list"},
        {read->findSegment("b"), "outside"},
        {read->findSegment("b"), "corner"},
        {read->findSegment("b"), "paint"},
        {tnMaterialImp::find("paint", read), "on"},
    };
    std::string text;
    for (const auto& [owner, property] : rows) {
        tnValue value;
        text += std::string(property) + " ";
        text += owner && owner->getProperty(property, &value) ? held(&value) : "-";
        text += "\n";
    }
    return text;
}

// What the references of a figure named n read: its own parts, and the outside as it was.
std::string expected(const std::string& n)
{
    return "next (segment)" + n + ".b\nhinge (joint)" + n + ".j\npivot (joint)" + n + ".j\n" +
           "tip (site)" + n + ".b.s\nstart (segment)" + n + ".a\nself (figure)" + n + "\n" +
           "list ((segment)" + n + ".a,((site)" + n + ".a.s,(joint)" + n + ".j),(figure)" + n +
           ",\"x\",2)\n" +
           "outside ((segment)h.c,(site)world.target,(figure)h,(constraint)c,(attribute)scene.paint)\n" +
           "corner (node)" + n + ".a.0\npaint (attribute)" + n + ".paint\n" +
           "on (segment)" + n + ".b\n";
}

class FigureFileReferences : public ::testing::Test {
protected:
    // f read and written to its file in a child, so that this process holds nothing the
    // children that read the file would see.
    void SetUp() override
    {
        source = dir.write("source.env", surroundings() + figureText());
        file = dir.path() + "/f.fig";
        ASSERT_EQ("made", writeF(file));
    }

    // "made" when f, read from the source, was written to the path.
    std::string writeF(const std::string& path) const
    {
        return scenedigest::inChild([&] {
            if (!tnKit::Init(sourceRoot(), nullptr, nullptr, 0) || !env->load(source.c_str()))
                return std::string("not read");
            if (references("f") != expected("f"))
                return "f holds:\n" + references("f");
            auto* f = static_cast<tnFigureImp*>(env->findFigure("f"));
            return std::string(WriteFigureFile(f, path.c_str(), 1, 1, nullptr, 1) == 1 ? "made" : "not written");
        });
    }

    // In a fresh process: the surroundings, f too when asked, then the file as figure g; the
    // references of g, then the text of g written to a file of its own.
    std::string readAsG(bool withF) const
    {
        const std::string scene =
            dir.write(withF ? "with.env" : "without.env",
                      (withF ? surroundings() + figureText() : surroundings()) +
                          "figure [\"f.fig\"] g;\n");
        const std::string written = dir.path() + (withF ? "/g_with.fig" : "/g_without.fig");
        return scenedigest::inChild([&] {
            if (!tnKit::Init(sourceRoot(), nullptr, nullptr, 0) || !env->load(scene.c_str()))
                return std::string("not read");
            std::string text = references("g");
            auto* g = static_cast<tnFigureImp*>(env->findFigure("g"));
            if (!g || WriteFigureFile(g, written.c_str(), 1, 1, nullptr, 1) != 1)
                return text + "not written";
            return text + "--\n" + FreshTrips::readFile(written);
        });
    }

    ScriptEnvironment environment;
    ScratchDir dir;
    std::string source, file;
};

}  // namespace figurefilereferences

using figurefilereferences::FigureFileReferences;

// Read alone and beside the figure it was written from, the file's references name the parts of
// the figure read; that figure written again gives the file's text.
TEST_F(FigureFileReferences, ReadUnderAnotherNameTheyNameThatFiguresParts)
{
    const std::string text = FreshTrips::readFile(file);
    for (bool withF : {false, true}) {
        SCOPED_TRACE(withF ? "f loaded" : "f not loaded");
        const std::string read = readAsG(withF);
        const size_t cut = read.find("--\n");
        EXPECT_EQ(figurefilereferences::expected("g"), read.substr(0, cut)) << text;
        ASSERT_NE(std::string::npos, cut) << read;
        EXPECT_EQ(text, read.substr(cut + 3));
    }
}

// A scene that takes the figure from the file under another name, taken through tarn three times:
// every copy reads as the source does, references included; the scene's statements tell the
// figure's material from the scene's of the same name.
TEST_F(FigureFileReferences, ASceneThatReadsTheFileUnderAnotherNameTripsWhole)
{
    FreshTrips trips;
    const std::string copy = trips.folder(0) + "/f.fig";
    ASSERT_EQ("made", writeF(copy));
    ASSERT_TRUE(trips.run(figurefilereferences::surroundings() + "figure [\"f.fig\"] g;\n" +
                          "segment h.c->other = (attribute)g.paint;\n"
                          "segment h.c->own = (attribute)h.paint;\n"
                          "segment h.c->scenes = (attribute)scene.paint;\n"))
        << trips.messages.back();
    for (int i = 0; i < FreshTrips::TRIPS; ++i)
        EXPECT_EQ("", FreshTrips::complaints(trips.messages[static_cast<size_t>(i)])) << i;
    EXPECT_EQ(trips.texts[2], trips.texts[3]);
    const std::vector<std::string> source0 = trips.digest(0);
    const std::string joined = [&] {
        std::string all;
        for (const std::string& line : source0)
            all += line + "\n";
        return all;
    }();
    for (const char* line :
         {"property next = (segment)g.b", "property other = (attribute)g.paint",
          "property own = (attribute)h.paint", "property scenes = (attribute)scene.paint"})
        EXPECT_NE(std::string::npos, joined.find(line)) << line << " not in\n" << joined;
    for (int i = 1; i <= FreshTrips::TRIPS; ++i)
        EXPECT_EQ("", FreshTrips::difference(source0, trips.digest(i)))
            << "the objects read from copy " << i << " (+) and from the source (-)";
}
