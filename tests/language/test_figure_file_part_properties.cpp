// A scene that reads a figure from a figure file and then sets properties on the figure's parts,
// by its own statements or through the object interface: the file does not hold them, so the copy
// tarn writes must; a figure whose parts kept what the file gave stays a reference to its file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tnPsurf.h"  // before the digest, which reads surfaces
#include "support/FreshTrips.h"
#include "support/SceneDigest.h"
#include "support/ScriptRoot.h"
#include "tnFileWriters.h"
#include "tnKit.h"
#include "tnReaders.h"

namespace figurefilepartproperties {

// The file sets properties of its own, one naming a part it reads later: reading them back is no
// change the file lacks.
const char* const figureFile = R"(figure {
    segment a { }
    segment b { }
    site a.s { }
    site b.s { location = trans(0, 5, 0); }
    joint j { connect a.s to b.s; type = R(x); }
    root = a.s;
    segment a->own = 1;
    site a.s->pivot = (joint)j;
}
)";

const char* const surroundings = R"(site world.target { location = trans(1, 2, 3); }
constraint c { endeffector = (site)g.b.s; goal = (site)world.target; type = point_to_point; }
)";

const std::string reference = "figure [\"f.fig\"] g";

std::string joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

// Trips the source with the figure file beside it; every copy reads as the source does, and the
// digest of the source holds each of the lines.
void expectCopiesHoldTheScene(FreshTrips& trips, const std::string& source,
                              const std::vector<std::string>& held)
{
    ASSERT_TRUE(trips.run(source)) << trips.messages.back();
    for (int i = 0; i < FreshTrips::TRIPS; ++i)
        EXPECT_EQ("", FreshTrips::complaints(trips.messages[static_cast<size_t>(i)])) << i;
    const std::vector<std::string> source0 = trips.digest(0);
    for (const std::string& line : held)
        EXPECT_NE(std::string::npos, joined(source0).find(line)) << line << " not in\n"
                                                                 << joined(source0);
    for (int i = 1; i <= FreshTrips::TRIPS; ++i)
        EXPECT_EQ("", FreshTrips::difference(source0, trips.digest(i)))
            << "the objects read from copy " << i << " (+) and from the source (-):\n"
            << trips.texts[static_cast<size_t>(i)];
}

void putFigureFile(const FreshTrips& trips)
{
    std::ofstream(trips.folder(0) + "/f.fig") << figureFile;
}

}  // namespace figurefilepartproperties

namespace fp = figurefilepartproperties;

// Properties the scene's statements set on a segment, a site and a joint of the figure read, after
// its reference and inside its block, one naming a constraint written after the figure: each copy
// holds them all.
TEST(FigureFilePartProperties, SceneStatementsOnPartsSurviveTheCopies)
{
    FreshTrips trips;
    fp::putFigureFile(trips);
    fp::expectCopiesHoldTheScene(
        trips,
        fp::reference + " {\n    segment b->inner = \"in\";\n}\n" + fp::surroundings +
            "segment g.a->x = 5;\n"
            "site g.b.s->aim = (constraint)c;\n"
            "joint g.j->z = \"zz\";\n"
            "figure g->w = 3;\n",
        {"property x = 5", "property aim = (constraint)c", "property z = \"zz\"",
         "property inner = \"in\"", "property w = 3", "property own = 1"});
}

// One part's property list changed through the object interface after the scene was read, then
// the scene written (in a child process): what the scene held is what the written file and its
// copies hold. Each case touches one kind of part alone, so that no other edit writes the figure.
TEST(FigureFilePartProperties, PropertiesSetThroughTheInterfaceSurviveTheCopies)
{
    struct Case {
        const char* what;
        void (*change)(tnFigure* g);
        const char* line;  // in the digest of the written scene
    };
    const Case cases[] = {
        {"segment", [](tnFigure* g) { g->findSegment("b")->setProperty("x", tnValue(5.0f)); },
         "property x = 5"},
        {"segment removed",
         [](tnFigure* g) { g->findSegment("a")->removeProperty("own"); }, nullptr},
        {"site",
         [](tnFigure*) {
             env->findSite("g.b.s")->setProperty("aim", tnValue(env->findConstraint("c")));
         },
         "property aim = (constraint)c"},
        {"site removed", [](tnFigure*) { env->findSite("g.a.s")->removeProperty("pivot"); },
         nullptr},
        {"joint", [](tnFigure* g) { g->findJoint("j")->setProperty("z", tnValue("zz")); },
         "property z = \"zz\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptEnvironment environment;
        FreshTrips trips;
        fp::putFigureFile(trips);
        const std::string loaded = trips.folder(0) + "/loaded.env";
        std::ofstream(loaded) << fp::reference + ";\n" + fp::surroundings;
        const std::string written = trips.folder(0) + "/written.env";
        const std::string held = scenedigest::inChild([&] {
            if (!tnKit::Init(sourceRoot(), nullptr, nullptr, 0) || !env->load(loaded.c_str()))
                return std::string("not read");
            c.change(env->findFigure("g"));
            const std::string lines = fp::joined(scenedigest::lines());
            return WriteEnvironment(written.c_str(), 1, 0, nullptr, 0) == 1 ? lines
                                                                            : "not written";
        });
        fp::expectCopiesHoldTheScene(trips, FreshTrips::readFile(written),
                                     c.line ? std::vector<std::string>{c.line}
                                            : std::vector<std::string>{});
        EXPECT_EQ(held, fp::joined(trips.digest(0)))
            << "held when written, then read from the written scene:\n"
            << FreshTrips::readFile(written);
    }
}

// A figure whose parts hold just what the file gave, its own properties set by the scene or not,
// is written as the same reference on every trip.
TEST(FigureFilePartProperties, AFigureTheFileStillHoldsStaysAReference)
{
    for (const std::string tail : {"", "figure g->w = 3;\n"}) {
        SCOPED_TRACE(tail);
        FreshTrips trips;
    fp::putFigureFile(trips);
        fp::expectCopiesHoldTheScene(trips, fp::reference + ";\n" + fp::surroundings + tail,
                                     {"property own = 1"});
        for (int i = 1; i <= FreshTrips::TRIPS; ++i) {
            const std::string& text = trips.texts[static_cast<size_t>(i)];
            EXPECT_NE(std::string::npos, text.find("f.fig\"] g {")) << text;
            EXPECT_EQ(std::string::npos, text.find("segment a {")) << text;
        }
    }
}
