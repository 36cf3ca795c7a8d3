// Surfaces in scene archives: the archive carries every surface file, and the archived scene finds
// its surfaces there once the files it was read from are gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gVector.h"
#include "psurf.h"
#include "support/ScratchDir.h"
#include "support/TamselText.h"
#include "tnFileArchive.h"
#include "tnFindfile.h"
#include "tnParserState.h"
#include "tnPsurf.h"
#include "tnScene.h"
#include "tnSegmentImp.h"

namespace {

// Checks that archiving a scene takes its surfaces along, and which flags make a single surface
// get copied, written or left out. The first test puts the same data text into two scratch files,
// loads a scene from them, flattens both surfaces to plain numbers, archives, deletes the files,
// reloads and compares the numbers. The second calls saveToArchive on single surfaces, first with
// no archive open, then between tnFileArchive::start and stop. The open archive is static state,
// so its names and directory are read before stop.
std::string dataText(const std::string& name)
{
    std::ifstream in(std::string(TARN_TEST_DATA) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The segment's surface as plain numbers: counts, then every node and face vertex.
std::vector<float> surfaceOf(const char* segment)
{
    tnSegmentImp* s = lookupsegment(segment, 0);
    tnPsurf* p = s ? s->getPsurf() : nullptr;
    // A missing segment and a segment without a surface both give an empty list. Two empty lists
    // would compare equal, so the caller rules them out first.
    if (!p)
        return {};
    // A surface of 8 nodes and 6 four-sided faces gives 2 + 8 * 3 + 6 * 4 = 50 numbers.
    std::vector<float> out{static_cast<float>(p->getNumNodes()), static_cast<float>(p->getNumFaces())};
    for (int n = 0; n < p->getNumNodes(); ++n) {
        gVector v;
        p->getNodeCoords(n, v);
        out.insert(out.end(), {v[0], v[1], v[2]});
    }
    for (int f = 0; f < p->getNumFaces(); ++f)
        for (int k = 0; k < p->getNumFaceVertices(f); ++k)
            out.push_back(static_cast<float>(p->getFaceNode(f, k)));
    return out;
}

class PsurfArchive : public TamselTest {};

// One surface is copied as its file is (with its scale written beside it), the other was edited
// and is written into the archive as it stands.
TEST_F(PsurfArchive, ArchivedSceneReadsItsSurfacesFromTheArchive)
{
    ScratchDir source;
    const std::string cube = dataText("psurf/cube.pss");
    source.write("a.pss", cube);
    source.write("b.pss", cube);
    const std::string scene = source.write(
        "scene.env", "figure f { segment s { psurf = \"a.pss\" * scale(2, 1, 1); }\n"
                     "    segment t { psurf = \"b.pss\" * scale(1, 3, 1); }\n"
                     "    site s.o { } site s.e { } site t.o { } joint j { connect s.e to t.o; }\n"
                     "    root = s.o; }\n");
    ASSERT_EQ(1, env->load(scene.c_str())) << errors().front();
    gVector moved(7, 8, 9);
    // The move makes t differ from b.pss, while s still matches a.pss. The numbers must be taken
    // after it, or the comparison at the end would expect the unedited node.
    lookupsegment("f.t", 0)->setNodeLocation(0, moved);
    const std::vector<float> s = surfaceOf("f.s");
    const std::vector<float> t = surfaceOf("f.t");
    ASSERT_FALSE(s.empty());
    ASSERT_FALSE(t.empty());

    ScratchDir target;
    const std::string archive = target.path() + "/packed";
    ASSERT_EQ(1, env->saveToArchive(archive.c_str(), 0x100));
    // With the source files deleted and the scene cleared, a reload that still followed the old
    // paths would find no surface.
    std::filesystem::remove(source.path() + "/a.pss");
    std::filesystem::remove(source.path() + "/b.pss");
    env->clear();
    ASSERT_EQ(nullptr, lookupsegment("f.s", 0));

    ASSERT_EQ(1, env->load((archive + "/packed.env").c_str()));
    EXPECT_TRUE(errors().empty()) << errors().front();
    EXPECT_EQ(s, surfaceOf("f.s"));
    EXPECT_EQ(t, surfaceOf("f.t"));
    for (const char* name : {"f.s", "f.t"}) {
        tnSegmentImp* segment = lookupsegment(name, 0);
        ASSERT_NE(nullptr, segment);
        // A find result of 0 means that the path begins with the archive's directory, not merely
        // that it contains it.
        EXPECT_EQ(0u, std::string(segment->getPsurf()->getFileName()).find(archive)) << name;
    }
}

// Without an open archive nothing is copied and an edited surface has nowhere to go; an installed
// surface is copied only when asked.
TEST_F(PsurfArchive, WhatIsCopiedAndWhen)
{
    ScratchDir source;
    const std::string file = source.write("a.pss", dataText("psurf/cube.pss"));
    std::unique_ptr<tnPsurf> surface(readpsurf(const_cast<char*>(file.c_str()), nullptr, nullptr, nullptr));
    ASSERT_NE(nullptr, surface);
    char owner[] = "f.s";
    EXPECT_EQ(0, surface->saveToArchive(owner, nullptr, 0));
    // Flag 1 asks for the surface to be written out, which fails with -1 here, whereas having
    // nothing to copy is the plain 0 above.
    EXPECT_EQ(-1, surface->saveToArchive(owner, nullptr, 1));

    ASSERT_EQ(1, tnFileArchive::start());
    EXPECT_EQ(1, surface->saveToArchive(owner, nullptr, 0));
    EXPECT_STREQ("a.pss", tnFileArchive::getName(file.c_str(), owner));
    // Changing the scale gives the write something to carry. Afterwards scalesaved is set and
    // getScaleVector reports 1 on each axis, although 2 was set on the first.
    surface->scale[0] = 2;
    EXPECT_EQ(1, surface->saveToArchive(owner, nullptr, 1));
    EXPECT_EQ(1, surface->scalesaved);
    gVector scale;
    surface->getScaleVector(&scale);
    EXPECT_EQ(gVector(1, 1, 1), scale);
    // getName gives only the name inside the archive, so the directory has to be put in front to
    // open the file.
    const std::string written = tnFileArchive::getDirectory() + std::string("/") +
                                tnFileArchive::getName(file.c_str(), owner);
    std::unique_ptr<tnPsurf> back(readpsurf(const_cast<char*>(written.c_str()), nullptr, nullptr, nullptr));
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(surface->getNumFaces(), back->getNumFaces());

    ScratchDir installed;
    const std::string shared = installed.write("c.pss", dataText("psurf/cube.pss"));
    ASSERT_EQ(1, installfile(installed.path().c_str()));
    std::unique_ptr<tnPsurf> common(readpsurf(const_cast<char*>(shared.c_str()), nullptr, nullptr, nullptr));
    ASSERT_NE(nullptr, common);
    // Flag 0 leaves the installed file out and registers no name for it; flag 2 below copies the
    // same file.
    EXPECT_EQ(0, common->saveToArchive(owner, nullptr, 0));
    EXPECT_STREQ("", tnFileArchive::getName(shared.c_str(), owner));
    EXPECT_EQ(1, common->saveToArchive(owner, nullptr, 2));
    EXPECT_STREQ("c.pss", tnFileArchive::getName(shared.c_str(), owner));
    EXPECT_EQ(1, tnFileArchive::stop());
}

}  // namespace
