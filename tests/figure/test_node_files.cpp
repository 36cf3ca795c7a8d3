// Node coordinate files: .apn text and .bpn binary, committed only when read whole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "psurf.h"
#include "support/MessageCapture.h"
#include "support/PsurfBuilders.h"
#include "support/ScratchDirectory.h"
#include "tnNodeFiles.h"

namespace {

// Flattens the nodes into one x, y, z sequence so that a whole surface compares in a single
// assertion. It relies on the rows of three floats lying one after another in memory.
std::vector<float> nodesOf(const tnPsurf* s)
{
    return std::vector<float>(&s->nodes[0][0], &s->nodes[0][0] + 3 * s->nnodes);
}

// Node i of the cube moved to (i, 2i, 3i).
std::string apnLines(int count)
{
    std::string text;
    for (int i = 0; i < count; i++)
        text += std::to_string(i) + " " + std::to_string(2 * i) + " " + std::to_string(3 * i) + "\n";
    return text;
}

// The floats that apnLines(8) spells out as text, in the same order: node 7 ends the list with 7,
// 14, 21.
std::vector<float> movedNodes()
{
    std::vector<float> out;
    for (int i = 0; i < 8; i++)
        for (int k = 1; k <= 3; k++)
            out.push_back(static_cast<float>(k * i));
    return out;
}

// Writes each float low byte first by shifting its bits, so the file's byte order does not depend
// on the host. The byte count then cuts or zero-pads the result: eight nodes of three floats take
// 96 bytes.
void putBinary(const std::string& path, const std::vector<float>& values, size_t bytes)
{
    std::vector<unsigned char> data;
    for (float x : values) {
        uint32_t bits;
        std::memcpy(&bits, &x, 4);
        for (int b = 0; b < 4; b++)
            data.push_back(static_cast<unsigned char>(bits >> (8 * b)));
    }
    data.resize(bytes);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                static_cast<std::streamsize>(data.size()));
}

class NodeFiles : public ::testing::Test {
protected:
    ScratchDirectory dir;
    PsurfPtr cube = unitCube();
    // The pointer leads into m_path, so the next call replaces the text behind it; use one result
    // before asking for another.
    char* path(const std::string& name)
    {
        m_path = dir.path(name);
        return &m_path[0];
    }

private:
    std::string m_path;
};

TEST_F(NodeFiles, ApnLinesReplaceTheNodesAndExtraLinesAreIgnored)
{
    // Computing the dimensions before the read gives the later call an old box to replace; its z
    // maximum must become 3 * 7 = 21.
    getpsurffields(cube.get(), tnGeometry::DIMENSIONS);
    dir.put("a.apn", apnLines(9));
    ASSERT_EQ(1, read_apn(cube.get(), path("a.apn")));
    EXPECT_EQ(movedNodes(), nodesOf(cube.get()));
    getpsurffields(cube.get(), tnGeometry::DIMENSIONS);  // computed again from the new nodes
    EXPECT_EQ(21, cube->bbmax[2]);
}

TEST_F(NodeFiles, AnApnLineWithTwoNumbersKeepsTheThirdCoordinate)
{
    // The substr drops the whole first line by its length, so node 0 gets only "5 6" while nodes 1
    // to 7 keep their lines.
    dir.put("a.apn", "5 6\n" + apnLines(8).substr(apnLines(1).size()));
    ASSERT_EQ(1, read_apn(cube.get(), path("a.apn")));
    EXPECT_EQ(5, cube->nodes[0][0]);
    EXPECT_EQ(6, cube->nodes[0][1]);
    EXPECT_EQ(0, cube->nodes[0][2]);
    EXPECT_EQ(21, cube->nodes[7][2]);
}

TEST_F(NodeFiles, AShortOrMalformedFileChangesNothing)
{
    std::vector<float> before = nodesOf(cube.get());
    dir.put("short.apn", apnLines(7));
    // Three good lines, the bad one and four more make eight, so the line count is enough and only
    // the nan can cause the refusal.
    dir.put("nan.apn", apnLines(3) + "1 nan 2\n" + apnLines(4));
    putBinary(dir.path("short.bpn"), movedNodes(), 95);
    std::vector<float> infinite = movedNodes();
    // Value 4 is the y of node 1; the file has its full 96 bytes.
    infinite[4] = INFINITY;
    putBinary(dir.path("inf.bpn"), infinite, 96);
    MessageCapture capture;
    EXPECT_EQ(0, read_apn(cube.get(), path("short.apn")));
    EXPECT_EQ(0, read_apn(cube.get(), path("nan.apn")));
    EXPECT_EQ(0, read_bpn(cube.get(), path("short.bpn")));
    EXPECT_EQ(0, read_bpn(cube.get(), path("inf.bpn")));
    EXPECT_EQ(before, nodesOf(cube.get()));
    // Errors come in the order of the reads, so entries 0 and 2 belong to the two short files.
    ASSERT_EQ(4u, capture.errors().size());
    EXPECT_EQ("premature end of .apn file\n", capture.errors()[0]);
    EXPECT_EQ("premature end of .bpn file\n", capture.errors()[2]);
    capture.clear();
    EXPECT_EQ(0, read_apn(cube.get(), path("missing.apn")));
    EXPECT_EQ(0, read_bpn(cube.get(), path("missing.bpn")));
    EXPECT_TRUE(capture.all().empty());
}

TEST_F(NodeFiles, BpnFloatsAreLittleEndianAndExtraBytesIgnored)
{
    putBinary(dir.path("a.bpn"), movedNodes(), 96);
    ASSERT_EQ(1, read_bpn(cube.get(), path("a.bpn")));
    EXPECT_EQ(movedNodes(), nodesOf(cube.get()));
    std::vector<float> more = movedNodes();
    // A first value of 9 tells this read from the one before, which left 0 there.
    more[0] = 9;
    more.push_back(1);
    putBinary(dir.path("b.bpn"), more, 100);
    ASSERT_EQ(1, read_bpn(cube.get(), path("b.bpn")));
    EXPECT_EQ(9, cube->nodes[0][0]);
}

TEST_F(NodeFiles, ASurfaceWithoutNodesReadsNothing)
{
    // With no nodes to fill, an empty file already holds enough, so both reads succeed.
    tnPsurf empty;
    dir.put("a.apn", "");
    dir.put("a.bpn", "");
    EXPECT_EQ(1, read_apn(&empty, path("a.apn")));
    EXPECT_EQ(1, read_bpn(&empty, path("a.bpn")));
}

}  // namespace
