// Writing a surface piece by piece: each connected set of faces, or each part (csurf), as psurf
// text of its own.
#include <cstdio>
#include <string>
#include <vector>

#include "psurf.h"
#include "tnMessages.h"

namespace {

// Where one piece goes: a file of its own named base<number>.pss, or the caller's file.
class PieceOutput {
public:
    PieceOutput(FILE* out, const char* base) : m_out(out), m_base(base) {}
    PieceOutput(const PieceOutput&) = delete;
    PieceOutput& operator=(const PieceOutput&) = delete;
    ~PieceOutput() { close(); }

    // The file for piece number; null (reported) when it cannot be opened.
    FILE* open(int number)
    {
        if (m_base == nullptr)
            return m_out;
        std::string name = std::string(m_base) + std::to_string(number) + ".pss";
        m_file = std::fopen(name.c_str(), "w");
        if (m_file == nullptr) {
            error("can't open %s for output\n", name.c_str());
            return nullptr;
        }
        info("writing to %s...\n", name.c_str());
        return m_file;
    }
    void close()
    {
        if (m_file != nullptr)
            std::fclose(m_file);
        m_file = nullptr;
    }
    bool toFiles() const { return m_base != nullptr; }
    bool usable() const { return m_base != nullptr || m_out != nullptr; }

private:
    FILE* m_out;
    const char* m_base;
    FILE* m_file = nullptr;
};

int smooth(tnPsurf* s, int f) { return s->getFaceSmoothShade(f); }

// The set's nodes, renumbered from 0 in node order; map holds each node's new number (-1 unused).
void writeSetNodes(tnPsurf* s, const std::vector<int>& set, std::vector<int>& map, FILE* file)
{
    std::vector<char> used(static_cast<size_t>(s->nnodes), 0);
    for (int f : set)
        for (int k = 0; k < s->nfacenodes[f]; k++) {
            int v = s->facenodes[f][k];
            if (v >= 0 && v < s->nnodes)
                used[static_cast<size_t>(v)] = 1;
        }
    int next = 0;
    for (int v = 0; v < s->nnodes; v++) {
        map[static_cast<size_t>(v)] = -1;
        if (!used[static_cast<size_t>(v)])
            continue;
        std::fprintf(file, "{ %2d } %12.6f %12.6f %12.6f { %d }\n", next, s->nodes[v][0],
                     s->nodes[v][1], s->nodes[v][2], v);
        map[static_cast<size_t>(v)] = next++;
    }
    std::fprintf(file, ";;\n");
}

int newIndex(tnPsurf* s, const std::vector<int>& map, int f, int k)
{
    int v = s->facenodes[f][k];
    return v >= 0 && v < s->nnodes ? map[static_cast<size_t>(v)] : -1;
}

// Repeated consecutive vertices (two old nodes of one new number) are written once.
void writeSetFaces(tnPsurf* s, const std::vector<int>& set, const std::vector<int>& map,
                   bool toFiles, int& running, FILE* file)
{
    int previousAttribute = 0;
    for (size_t i = 0; i < set.size(); i++) {
        int f = set[i];
        int n = s->nfacenodes[f];
        int previous = n > 0 ? newIndex(s, map, f, n - 1) : -1;
        for (int k = 0; k < n; k++) {
            int current = newIndex(s, map, f, k);
            if (current < 0)
                std::fprintf(file, "{ something's wrong! }\n");
            else if (current != previous)
                std::fprintf(file, "%d ", current + 1);
            previous = current;
        }
        if (smooth(s, f))
            std::fprintf(file, "[smooth] ");
        int attribute = s->faceattributes ? s->faceattributes[f] : 0;
        if (toFiles) {
            if (i == 0)
                std::fprintf(file, "[attribute 0] ");
        } else if (i == 0 || attribute != previousAttribute) {
            std::fprintf(file, "[attribute %d] ", attribute);
        }
        previousAttribute = attribute;
        std::fprintf(file, "; \t{%4d, %4d }\n", ++running, static_cast<int>(i) + 1);
    }
    std::fprintf(file, ";;\n");
}

}  // namespace

// The visited marks are cleared first, so that marks left by an earlier walk hide no face.
int csurfize(tnPsurf* s, FILE* out, const char* base)
{
    PieceOutput output(out, base);
    if (s == nullptr || !output.usable() || psurfnodetofaceref(s) == 0 ||
        getpsurffields(s, 0x2801) != 0 || s->nfaces == 0)
        return 0;
    for (int f = 0; f < s->nfaces; f++)
        s->faceflags[f] &= ~2;
    std::vector<int> faces(static_cast<size_t>(s->nfaces));
    std::vector<int> map(static_cast<size_t>(s->nnodes));
    int files = 0;
    int running = 0;
    for (int f = 0; f < s->nfaces; f++) {
        if (s->faceflags[f] & 2)
            continue;
        int found = connectedfaces(s, f, faces.data());
        if (found == s->nfaces)
            return 0;
        FILE* file = output.open(files);
        if (file == nullptr)
            return 0;
        std::vector<int> set(faces.begin(), faces.begin() + found);
        writeSetNodes(s, set, map, file);
        writeSetFaces(s, set, map, output.toFiles(), running, file);
        output.close();
        if (output.toFiles())
            files++;
    }
    return files;
}

int splitAlongCsurfs(tnPsurf* s, FILE* out, const char* base)
{
    PieceOutput output(out, base);
    if (s == nullptr || s->ncsurfs <= 1 || !output.usable() || getpsurffields(s, 0x2801) != 0)
        return 0;
    int firstNode = 0;
    int firstFace = 0;
    for (int k = 0; k < s->ncsurfs; k++) {
        const Pscsurf& cs = s->csurfs[k];
        FILE* file = output.open(k);
        if (file == nullptr)
            return 0;
        std::fprintf(file, "/* csurf: %d, ncount: %d, fcount: %d*/\n", k, cs.ncount, cs.fcount);
        for (int v = firstNode; v < firstNode + cs.ncount && v < s->nnodes; v++)
            std::fprintf(file, "%12.6f %12.6f %12.6f\n", s->nodes[v][0], s->nodes[v][1],
                         s->nodes[v][2]);
        std::fprintf(file, ";;\n");
        for (int f = firstFace; f < firstFace + cs.fcount && f < s->nfaces; f++) {
            for (int i = 0; i < s->nfacenodes[f]; i++)
                std::fprintf(file, "%d ", s->facenodes[f][i] - firstNode + 1);
            if (smooth(s, f))
                std::fprintf(file, "[smooth] ");
            std::fprintf(file, "[attribute %d]; \n",
                         output.toFiles() || !s->faceattributes ? 0 : s->faceattributes[f]);
        }
        std::fprintf(file, ";;\n");
        output.close();
        firstNode += cs.ncount;
        firstFace += cs.fcount;
    }
    return s->ncsurfs;
}
