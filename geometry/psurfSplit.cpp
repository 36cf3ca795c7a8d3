// Writing a surface apart as psurf text: one piece per connected set of faces (csurfize) or per
// csurf (splitAlongCsurfs), each into a file of its own or all into one open file.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "psurf.h"
#include "psurfBits.h"
#include "psurfSides.h"
#include "tnMessages.h"
#include "tnTextFile.h"

using psurfside::inRange;

namespace {

// The file of piece `number`: "<base><number>.pss" exactly where the caller's base name says,
// made in memory and written whole by finish, or the caller's open file.
class PieceFile {
public:
    PieceFile(FILE* given, const char* base, int number) : m_file(given)
    {
        if (base == nullptr)
            return;
        m_name = std::string(base) + std::to_string(number) + ".pss";
        m_file = ::open_memstream(&m_text, &m_size);
        m_opened = m_file != nullptr;
        if (m_file == nullptr)
            error("can't open %s for output\n", m_name.c_str());
        else
            info("writing to %s...\n", m_name.c_str());
    }
    ~PieceFile()
    {
        if (m_opened)
            std::fclose(m_file);
        std::free(m_text);
    }
    PieceFile(const PieceFile&) = delete;
    PieceFile& operator=(const PieceFile&) = delete;

    FILE* get() const { return m_file; }

    // The piece's file written whole; false (with an error naming it) when it was not.
    bool finish()
    {
        if (!m_opened)
            return true;
        m_opened = false;
        if (std::fclose(m_file) != 0) {
            error("can't open %s for output\n", m_name.c_str());
            return false;
        }
        return WriteTextFile(m_name.c_str(), std::string(m_text, m_size), [&](const char*) {
                   error("can't open %s for output\n", m_name.c_str());
               }) != 0;
    }

private:
    FILE* m_file;
    std::string m_name;
    char* m_text = nullptr;
    size_t m_size = 0;
    bool m_opened = false;
};

bool hasTarget(FILE* file, const char* base, const char* routine)
{
    if (file != nullptr || base != nullptr)
        return true;
    error("%s: no file or base name to write to\n", routine);
    return false;
}

int attributeOf(const tnPsurf* s, int f) { return s->faceattributes ? s->faceattributes[f] : 0; }

// Read from the face marks directly: asking for the never-computed face flag field at every face
// would consult the message clock each time.
bool smooth(const tnPsurf* s, int f) { return s->faceflags != nullptr && (s->faceflags[f] & 1); }

void clearVisited(tnPsurf* s)
{
    for (int f = 0; f < s->nfaces; f++)
        s->faceflags[f] &= ~VISITED;
}

// One connected set of faces with the nodes they use, renumbered from 0.
void writeConnected(tnPsurf* s, FILE* out, const std::vector<int>& faces, int& running)
{
    std::vector<int> map(static_cast<size_t>(s->nnodes), -1);
    for (int f : faces)
        for (int k = 0; k < s->nfacenodes[f]; k++)
            if (inRange(s->facenodes[f][k], s->nnodes))
                map[s->facenodes[f][k]] = 0;
    int next = 0;
    for (int v = 0; v < s->nnodes; v++)
        if (map[v] == 0) {
            std::fprintf(out, "{ %2d } %12.6f %12.6f %12.6f { %d }\n", next, s->nodes[v][0],
                         s->nodes[v][1], s->nodes[v][2], v);
            map[v] = next++;
        }
    std::fputs(";;\n", out);
    auto mapped = [&](int v) { return inRange(v, s->nnodes) ? map[v] : -1; };
    for (size_t i = 0; i < faces.size(); i++) {
        int f = faces[i];
        int n = s->nfacenodes[f];
        int previous = n > 0 ? mapped(s->facenodes[f][n - 1]) : -1;
        for (int k = 0; k < n; k++) {
            int m = mapped(s->facenodes[f][k]);
            if (m == -1)
                std::fputs("{ something's wrong! }\n", out);
            else if (m != previous)
                std::fprintf(out, "%d ", m + 1);
            previous = m;
        }
        if (smooth(s, f))
            std::fputs("[smooth] ", out);
        // Every piece keeps its faces' attribute numbers, so that it can take the same materials.
        if (i == 0 || attributeOf(s, f) != attributeOf(s, faces[i - 1]))
            std::fprintf(out, "[attribute %d] ", attributeOf(s, f));
        std::fprintf(out, "; \t{%4d, %4d }\n", ++running, static_cast<int>(i) + 1);
    }
    std::fputs(";;\n", out);
}

}  // namespace

// Faces marked by an earlier walk are unmarked first, and the marks are cleared again at the end.
int csurfize(tnPsurf* s, FILE* file, const char* base)
{
    if (s == nullptr || !hasTarget(file, base, "csurfize"))
        return 0;
    if (!psurfnodetofaceref(s) || getpsurffields(s, tnGeometry::NODE_COORDINATES) != 0 ||
        s->nfaces < 1)
        return 0;
    if (s->faceflags == nullptr && (s->faceflags = psurfalloc<int>(s->nfaces)) == nullptr)
        return 0;
    clearVisited(s);
    std::vector<int> set(static_cast<size_t>(s->nfaces));
    int written = 0, running = 0;
    for (int f = 0; f < s->nfaces; f++) {
        if (s->faceflags[f] & VISITED)
            continue;
        int count = connectedfaces(s, f, set.data());
        if (count == s->nfaces)
            break;
        PieceFile out(file, base, written);
        if (out.get() == nullptr) {
            clearVisited(s);
            return 0;
        }
        writeConnected(s, out.get(), std::vector<int>(set.begin(), set.begin() + count), running);
        if (!out.finish()) {
            clearVisited(s);
            return 0;
        }
        if (base != nullptr)
            written++;
    }
    clearVisited(s);
    return written;
}

int splitAlongCsurfs(tnPsurf* s, FILE* file, const char* base)
{
    if (s == nullptr || s->ncsurfs <= 1 || !hasTarget(file, base, "splitAlongCsurfs"))
        return 0;
    if (getpsurffields(s, 0x2801) != 0 || !psurfside::csurfsFit(s, false)) {
        error("splitAlongCsurfs: the csurfs do not match the surface's nodes and faces\n");
        return 0;
    }
    int firstNode = 0, firstFace = 0;
    for (int k = 0; k < s->ncsurfs; k++) {
        const Pscsurf& c = s->csurfs[k];
        PieceFile piece(file, base, k);
        FILE* out = piece.get();
        if (out == nullptr)
            return 0;
        std::fprintf(out, "/* csurf: %d, ncount: %d, fcount: %d*/\n", k, c.ncount, c.fcount);
        for (int v = firstNode; v < firstNode + c.ncount; v++)
            std::fprintf(out, "%12.6f %12.6f %12.6f\n", s->nodes[v][0], s->nodes[v][1],
                         s->nodes[v][2]);
        std::fputs(";;\n", out);
        for (int f = firstFace; f < firstFace + c.fcount; f++) {
            for (int i = 0; i < s->nfacenodes[f]; i++)
                std::fprintf(out, "%d ", s->facenodes[f][i] - firstNode + 1);
            if (smooth(s, f))
                std::fputs("[smooth] ", out);
            std::fprintf(out, "[attribute %d]; \n", attributeOf(s, f));
        }
        std::fputs(";;\n", out);
        if (!piece.finish())
            return 0;
        firstNode += c.ncount;
        firstFace += c.fcount;
    }
    return s->ncsurfs;
}
