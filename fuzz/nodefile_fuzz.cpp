// Fuzz target: arbitrary bytes read as a .apn and as a .bpn node coordinate file onto a cube. A
// file that is read leaves only finite coordinates; a refused one leaves the nodes as they were.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "psurf.h"
#include "tnNodeFiles.h"
#include "tnPsurf.h"

namespace {

tnPsurf* cube()
{
    auto* s = new tnPsurf();
    s->nnodes = 8;
    s->nodes = psurfalloc<float[3]>(8);
    for (int i = 0; i < 8; i++)
        for (int k = 0; k < 3; k++)
            s->nodes[i][k] = static_cast<float>((i >> k) & 1);
    s->flags = tnGeometry::NODE_COORDINATES;
    return s;
}

std::vector<float> nodesOf(const tnPsurf* s)
{
    return std::vector<float>(&s->nodes[0][0], &s->nodes[0][0] + 3 * s->nnodes);
}

void exercise(int (*read)(tnPsurf*, char*), std::string& path)
{
    tnPsurf* s = cube();
    std::vector<float> before = nodesOf(s);
    if (read(s, &path[0])) {
        for (float x : nodesOf(s))
            check(std::isfinite(x));
    } else {
        check(before == nodesOf(s));
    }
    delete s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string scratch = fuzzScratch();
    FILE* file = fopen(scratch.c_str(), "wb");
    check(file != nullptr);
    check(fwrite(data, 1, size, file) == size);
    fclose(file);
    exercise(read_apn, scratch);
    exercise(read_bpn, scratch);
    return 0;
}
