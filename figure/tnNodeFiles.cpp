// Node coordinate files, read into a copy of the node array that replaces the surface's only once
// the whole file was read.
#include "tnNodeFiles.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "psurf.h"
#include "tnMessages.h"
#include "tnPsurf.h"

namespace {

using Nodes = std::vector<std::array<float, 3>>;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The surface's nodes as they are, to be overwritten by what the file gives.
Nodes currentNodes(const tnPsurf* s)
{
    Nodes nodes(static_cast<size_t>(s->nnodes));
    for (int i = 0; i < s->nnodes; i++)
        for (int k = 0; k < 3; k++)
            nodes[static_cast<size_t>(i)][static_cast<size_t>(k)] = s->nodes[i][k];
    return nodes;
}

bool finite(const Nodes& nodes)
{
    for (const auto& node : nodes)
        for (float x : node)
            if (!std::isfinite(x))
                return false;
    return true;
}

// The new positions replace the old ones; what was derived from the old positions is computed
// again on demand.
void commit(tnPsurf* s, const Nodes& nodes)
{
    for (int i = 0; i < s->nnodes; i++)
        for (int k = 0; k < 3; k++)
            s->nodes[i][k] = nodes[static_cast<size_t>(i)][static_cast<size_t>(k)];
    s->removeAttribute(static_cast<tnGeometry::hasFlag>(
        tnGeometry::NODE_NORMALS | tnGeometry::FACE_NORMAL | tnGeometry::FACE_CENTER |
        tnGeometry::DIMENSIONS | tnGeometry::FACE_EQUATIONS));
    s->flags &= ~static_cast<unsigned>(tnGeometry::EDGE_DISPLAYLIST | tnGeometry::FACE_DISPLAY);
    s->bsphere[3] = 0;
}

bool hasNodes(tnPsurf* s) { return s != nullptr && (s->nnodes == 0 || s->nodes != nullptr); }

// Bytes b[0..3] as a little-endian IEEE-754 float, whatever the host's byte order.
float littleEndianFloat(const unsigned char* b)
{
    uint32_t bits = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                    static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    float x;
    static_assert(sizeof x == sizeof bits, "32-bit floats");
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

}  // namespace

namespace {

// Reads the file through fill, which writes into the nodes and answers false when the file ends
// early; the nodes are committed only when the whole file was read and gave finite numbers.
template <class Fill>
int readNodeFile(tnPsurf* s, char* path, const char* mode, const char* kind, Fill fill)
{
    if (!hasNodes(s) || path == nullptr)
        return 0;
    File file(std::fopen(path, mode));
    if (!file)
        return 0;
    Nodes nodes = currentNodes(s);
    if (!fill(file.get(), nodes)) {
        error("premature end of .%s file\n", kind);
        return 0;
    }
    if (!finite(nodes)) {
        error("malformed .%s file \"%s\": a coordinate is not a finite number\n", kind, path);
        return 0;
    }
    commit(s, nodes);
    return 1;
}

// A line of at most 511 characters a node; a longer one counts as several lines.
bool fillFromText(FILE* file, Nodes& nodes)
{
    char line[512];
    for (auto& node : nodes) {
        if (std::fgets(line, sizeof line, file) == nullptr)
            return false;
        std::sscanf(line, "%f %f %f", &node[0], &node[1], &node[2]);
    }
    return true;
}

bool fillFromBinary(FILE* file, Nodes& nodes)
{
    std::vector<unsigned char> bytes(nodes.size() * 12);
    if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
        return false;
    for (size_t i = 0; i < nodes.size(); i++)
        for (size_t k = 0; k < 3; k++)
            nodes[i][k] = littleEndianFloat(&bytes[(i * 3 + k) * 4]);
    return true;
}

}  // namespace

int read_apn(tnPsurf* s, char* path) { return readNodeFile(s, path, "r", "apn", fillFromText); }

int read_bpn(tnPsurf* s, char* path) { return readNodeFile(s, path, "rb", "bpn", fillFromBinary); }
