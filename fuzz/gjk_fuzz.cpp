// Fuzz target: bytes as two point sets (with NaN, infinities, huge values, duplicates and flat
// sets), the distance options, a warm-start simplex and its precision, then node lists classified
// on a small surface. Every call must end, keep its simplex inside the sets, and read nothing
// outside the arrays it was given (each set has an allocation of its own, exactly sized).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "tests/support/PsurfBuilders.h"
#include "tnPolytopeDistance.h"

namespace {

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t next() { return m_at < m_size ? m_data[m_at++] : 0; }
    // A coordinate: small integers (for duplicates and flat sets), special values or raw floats.
    float coordinate()
    {
        uint8_t kind = next();
        switch (kind % 8) {
        case 0:
            return std::numeric_limits<float>::quiet_NaN();
        case 1:
            return (kind & 8) ? std::numeric_limits<float>::infinity()
                              : -std::numeric_limits<float>::infinity();
        case 2:
            return (kind & 8) ? 3e38f : 1e-40f;
        case 3: {
            float f;
            uint8_t raw[4] = {next(), next(), next(), next()};
            std::memcpy(&f, raw, 4);
            return f;
        }
        default:
            return static_cast<float>(static_cast<int>(next() % 9) - 4);
        }
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// A set in an allocation of its own, so that a read past its end is caught.
std::unique_ptr<float[][3]> pointSet(Bytes& in, int count, bool flat)
{
    std::unique_ptr<float[][3]> set(new float[count > 0 ? count : 1][3]);
    for (int i = 0; i < count; i++)
        for (int k = 0; k < 3; k++)
            set[i][k] = flat && k == 2 ? 0.0f : in.coordinate();
    return set;
}

FILE* nullTrace()
{
    static FILE* file = std::fopen("/dev/null", "w");
    return file;
}

// The unit cube with a face of two vertices and a face naming nodes it does not have.
tnPsurf* surface()
{
    static PsurfPtr s = [] {
        FaceList faces = cubeFaces();
        faces.push_back({0, 7});
        return buildPsurf(cubeNodes(), faces);
    }();
    return s.get();
}

void distance(Bytes& in)
{
    uint8_t sizes = in.next();
    int m = sizes % 29 == 0 ? 0 : 1 + in.next() % 40;
    int n = sizes % 31 == 0 ? 0 : 1 + in.next() % 40;
    uint8_t flags = in.next();
    auto P = pointSet(in, m, flags & 0x20);
    auto Q = pointSet(in, n, flags & 0x40);
    option opt = {(flags & 0x80) ? nullTrace() : nullptr, static_cast<short>(flags & 1),
                  static_cast<short>((flags >> 1) & 1), static_cast<short>((flags >> 2) & 1),
                  static_cast<short>((flags >> 3) & 1)};
    static const float precisions[] = {0, 1e-6f, 1e-3f, -1, 1e-12f,
                                       std::numeric_limits<float>::quiet_NaN()};
    float eps = precisions[in.next() % 6];
    int nvi = in.next() % 6;
    int ris[4];
    int rjs[4];
    for (int k = 0; k < 4; k++) {
        ris[k] = static_cast<int8_t>(in.next());
        rjs[k] = static_cast<int8_t>(in.next());
    }
    float zp[3], zq[3], zsol[3], als[4], gfinal, centre[3], sqrP, sqrQ;
    int ncy = 0;
    int status = -1;
    Dist_Pol_Cvx(m, n, P.get(), Q.get(), &opt, eps, zp, zq, zsol, &nvi, ris, rjs, als, &ncy,
                 &gfinal, centre, &sqrP, &sqrQ, &status);
    check(status >= 0 && status <= 3);
    if (status == 0 || status == 3) {
        check(nvi >= 1 && nvi <= 4);
        for (int k = 0; k < nvi; k++)
            check(ris[k] >= 0 && ris[k] < m && rjs[k] >= 0 && rjs[k] < n);
    }
}

void classify(Bytes& in)
{
    int count = in.next() % 7;
    std::unique_ptr<int[]> nodes(new int[count > 0 ? count : 1]);
    for (int k = 0; k < count; k++)
        nodes[k] = static_cast<int>(in.next() % 12) - 2;
    int index = 0;
    char kind = 0;
    int result = finditem(surface(), count, nodes.get(), &index, &kind);
    check(result == 0 || result == 1);
    if (result == 1)
        check((kind == 'n') || (kind == 'e' && index < surface()->nedges) ||
              (kind == 'f' && index < surface()->nfaces));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzScratch();
    Bytes in(data, size);
    distance(in);
    classify(in);
    return 0;
}
