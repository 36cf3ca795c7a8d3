// psurf text written from a surface: each csurf's nodes, edges, faces, curves and patches, one line
// each, in the format the reader takes back (index base 1).
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "psurf.h"
#include "psurfSides.h"

namespace {

void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

void appendf(std::string& out, const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0)
        return;
    if (static_cast<size_t>(n) < sizeof text) {
        out.append(text, static_cast<size_t>(n));
        return;
    }
    std::string longer(static_cast<size_t>(n) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(&longer[0], longer.size(), format, args);
    va_end(args);
    out.append(longer, 0, static_cast<size_t>(n));
}

// The first number, then each further one after the separator; each plus offset.
void sprintintlist(std::string& out, const int* list, int count, int offset, const char* separator)
{
    for (int i = 0; i < count; i++)
        appendf(out, "%s%d", i ? separator : "", list[i] + offset);
}

// The settings the reader keeps from element to element, as the text written so far left them:
// a curve or patch writes the options whose values the reader would otherwise take wrongly.
struct ReaderSettings {
    int attribute = 0;
    int curveRes = 16;
};

// The csurf written (-1: the whole surface as one), where its items begin over the whole
// surface, and the writer's arguments.
struct CsurfPlace {
    int index;
    int nodesBefore;
    int edgesBefore;
    int facesBefore;
    int verbosity;
    int base;
};

bool has(const tnPsurf* s, unsigned bits) { return (s->flags & bits) == bits; }

// "%g", but without a "+" exponent: the reader ends a number at an exponent's "+".
void sprintg(std::string& out, float x)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", x);
    if (std::strstr(text, "e+"))
        std::snprintf(text, sizeof text, "%.1f", x);
    out += text;
}

// "(a,b)" with sprintg numbers.
void sprintpair(std::string& out, float a, float b)
{
    out += "(";
    sprintg(out, a);
    out += ",";
    sprintg(out, b);
    out += ")";
}

// "{psurf}" for the first csurf, else "{local,psurf}".
void sprintlabel(std::string& out, int index, int before, int base)
{
    if (before == 0)
        appendf(out, "{%d}\t", index + base);
    else
        appendf(out, "{%d,%d}\t", index - before + base, index + base);
}

void sprintpsnode(std::string& out, const tnPsurf* s, int n, const CsurfPlace& at)
{
    if (at.verbosity > 0)
        sprintlabel(out, n, at.nodesBefore, at.base);
    appendf(out, "%12.6f %12.6f %12.6f", s->nodes[n][0], s->nodes[n][1], s->nodes[n][2]);
    if ((s->flags & tnGeometry::NODE_COLORS) && s->nodecolors)
        appendf(out, " [ rgb( %7.6f, %7.6f, %7.6f) ]", s->nodecolors[n][0], s->nodecolors[n][1],
                s->nodecolors[n][2]);
    if (at.verbosity < 2)
        return;
    out += "\n {";
    if (has(s, tnGeometry::NODE_FACE_REFS) && s->nodefaces && s->nnodefaces) {
        out += " faces: ";
        sprintintlist(out, s->nodefaces[n], s->nnodefaces[n], at.base - at.facesBefore, " ");
    }
    if (has(s, tnGeometry::NODE_NORMALS) && s->nodenormals)
        appendf(out, " local normal: (%.2f,%.2f,%.2f)", s->nodenormals[n][0],
                s->nodenormals[n][1], s->nodenormals[n][2]);
    out += " }";
}

void sprintpsedge(std::string& out, const tnPsurf* s, int e, const CsurfPlace& at)
{
    if (at.verbosity >= 2) {
        appendf(out, "{%d,%d}\t", e - at.edgesBefore + at.base, e + at.base);
        if (has(s, tnGeometry::EDGE_LEFT_FACE | tnGeometry::EDGE_RIGHT_FACE) && s->edgelefts &&
            s->edgerights)
            appendf(out, "{ faces: %d %d }", s->edgelefts[e] + at.base - at.facesBefore,
                    s->edgerights[e] + at.base - at.facesBefore);
    }
    appendf(out, "%d %d", s->edgeheads[e] + at.base - at.nodesBefore,
            s->edgetails[e] + at.base - at.nodesBefore);
}

int texturePairs(const tnPsurf* s, int f)
{
    if (s->faceus == nullptr || s->facevs == nullptr || s->faceus[f] == nullptr ||
        s->facevs[f] == nullptr || s->nfacetexcoords == nullptr)
        return 0;
    return s->nfacetexcoords[f];
}

void sprintpstexture(std::string& out, const tnPsurf* s, int f)
{
    int pairs = texturePairs(s, f);
    int vertices = s->nfacenodes[f];
    const float* u = pairs > 0 ? s->faceus[f] : nullptr;
    const float* v = pairs > 0 ? s->facevs[f] : nullptr;
    int texture = s->facetextures ? s->facetextures[f] : -1;
    // Two pairs without a texture number come from "atexture 0" and are written as read: as a
    // texture option they would not be one pair per vertex.
    if (pairs >= 2 && (texture >= 0 || pairs != vertices)) {
        appendf(out, " [atexture %d ", texture >= 0 ? texture : 0);
        sprintpair(out, u[0], v[0]);
        out += " ";
        sprintpair(out, u[1], v[1]);
        out += "]";
        return;
    }
    if (pairs < vertices)  // fewer pairs than a texture option needs: none can be written
        return;
    out += " [texture ";
    for (int k = 0; k < vertices; k++)
        appendf(out, "(%4.2f,%4.2f) ", u[k], v[k]);
    out += "]";
}

void sprintpsface(std::string& out, const tnPsurf* s, int f, const CsurfPlace& at,
                  ReaderSettings& reader)
{
    if (at.verbosity > 0)
        sprintlabel(out, f, at.facesBefore, at.base);
    sprintintlist(out, s->facenodes[f], s->nfacenodes[f], at.base - at.nodesBefore, " ");
    if (s->faceflags && (s->faceflags[f] & 1))
        out += " [smooth]";
    int attribute = s->faceattributes ? s->faceattributes[f] : 0;
    appendf(out, " [attribute %d]", attribute);
    reader.attribute = attribute;
    sprintpstexture(out, s, f);
    out += ";";
    if (at.verbosity < 2)
        return;
    out += "\n {";
    if (has(s, tnGeometry::FACE_EDGE) && s->faceedges && s->nfaceedges) {
        out += " edges: ";
        sprintintlist(out, s->faceedges[f], s->nfaceedges[f], at.base - at.edgesBefore, " ");
    }
    if (has(s, tnGeometry::FACE_NORMAL) && s->facenormals)
        appendf(out, " normal: (%.2f,%.2f,%.2f)", s->facenormals[f][0], s->facenormals[f][1],
                s->facenormals[f][2]);
    out += " }";
}

void sprintattributechange(std::string& out, int attribute, ReaderSettings& reader)
{
    if (attribute == reader.attribute)
        return;
    appendf(out, " [attribute %d]", attribute);
    reader.attribute = attribute;
}

void sprintpscurve(std::string& out, const tnPsurf* s, int c, const CsurfPlace& at,
                   ReaderSettings& reader)
{
    const Pscurve& curve = s->curves[c];
    if (at.verbosity > 0)
        appendf(out, "{ %d } ", c + at.base);
    sprintintlist(out, curve.points, curve.npoints, at.base, " ");
    if (curve.type == 0)
        out += "[type bezier]";
    if (curve.times) {
        out += " [times";
        for (int k = 0; k < curve.npoints; k++)
            appendf(out, " %.3f", curve.times[k]);
        out += "]";
    }
    if (curve.res != reader.curveRes) {
        appendf(out, " [res %d]", curve.res);
        reader.curveRes = curve.res;
    }
    sprintattributechange(out, curve.attribute, reader);
    out += ";";
}

void sprintpspatch(std::string& out, const tnPsurf* s, int i, const CsurfPlace& at,
                   ReaderSettings& reader)
{
    static const char* const types[] = {" [type surfrev]", " [type ruled]", " [type coons]",
                                        " [type bezier]", "", " [type sphere]"};
    const Pspatch& patch = s->patches[i];
    if (at.verbosity > 0)
        appendf(out, "{ %3d } ", i + at.base);
    sprintintlist(out, patch.curves, patch.ncurves, at.base, " ");
    if (patch.type >= 0 && patch.type <= 5)
        out += types[patch.type];
    else if (patch.type == 6) {
        out += " [tube ";
        sprintpair(out, patch.axis[0], patch.axis[1]);
        out += " ";
        sprintpair(out, patch.origin[0], patch.origin[1]);
        out += "]";
    }
    appendf(out, " [ures %d %d] [vres %d %d]", patch.ures, patch.ures2, patch.vres, patch.vres2);
    sprintattributechange(out, patch.attribute, reader);
    out += ";";
}

void putline(std::string& line, FILE* file)
{
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), file);
    line.clear();
}

// Items [first, first + count) of a csurf, cut to the items there are.
struct Range {
    int first;
    int end;
};

Range clip(int first, int count, int total)
{
    int end = first + (count > 0 ? count : 0);
    return {first < total ? first : total, end < total ? end : total};
}

// The csurf's curves or patches; the last csurf also takes any the csurf counts leave over, so
// that every one is written once.
Range csurfShare(const tnPsurf* s, int c, int before, int count, int total)
{
    Range r = clip(before, count, total);
    if (c == s->ncsurfs - 1 || c < 0)
        r.end = total;
    return r;
}

// The counts of csurf c, or of the whole surface for -1; read again once the edges are counted.
Pscsurf csurfCounts(const tnPsurf* s, int c)
{
    if (c >= 0)
        return s->csurfs[c];
    Pscsurf all{};
    all.ncount = s->nnodes;
    all.ecount = s->nedges;
    all.fcount = s->nfaces;
    all.ccount = s->ncurves;
    all.pcount = s->npatches;
    return all;
}

void fwriteedges(std::string& line, tnPsurf* s, const Pscsurf& cs, const CsurfPlace& at,
                 FILE* file)
{
    Range edges = clip(at.edgesBefore, cs.ecount, s->nedges);
    for (int e = edges.first; e < edges.end; e++) {
        sprintpsedge(line, s, e, at);
        putline(line, file);
    }
}

void fwritedimensions(tnPsurf* s, FILE* file)
{
    getpsurffields(s, tnGeometry::DIMENSIONS);
    std::fprintf(file, "{\n");
    std::fprintf(file, "  min: (%.2f,%.2f,%.2f)\n", s->localmin[0], s->localmin[1],
                 s->localmin[2]);
    std::fprintf(file, "  max: (%.2f,%.2f,%.2f)\n", s->localmax[0], s->localmax[1],
                 s->localmax[2]);
    std::fprintf(file, "  center of gravity: (%.2f,%.2f,%.2f)\n", s->cog[0], s->cog[1],
                 s->cog[2]);
    std::fprintf(file, "}\n");
}

void fwritecsurf(tnPsurf* s, FILE* file, const CsurfPlace& at, int curvesBefore,
                 int patchesBefore, ReaderSettings& reader)
{
    Pscsurf cs = csurfCounts(s, at.index);
    std::string line;
    if (at.verbosity > 0)
        std::fprintf(file, "{ number of nodes: %d }\n", cs.ncount);
    Range nodes = clip(at.nodesBefore, cs.ncount, s->nnodes);
    for (int n = nodes.first; n < nodes.end; n++) {
        sprintpsnode(line, s, n, at);
        putline(line, file);
    }
    // Without edge ends (a big surface) the edge list stays empty: the csurf is still written.
    auto edgeEnds = [s] {
        return getpsurffields(s, tnGeometry::EDGE_HEAD | tnGeometry::EDGE_TAIL) == 0;
    };
    if (at.verbosity > 0 && edgeEnds()) {
        cs = csurfCounts(s, at.index);
        std::fprintf(file, ";\n{ number of edges: %d }\n", cs.ecount);
        fwriteedges(line, s, cs, at, file);
        std::fprintf(file, ";\n");
    } else if (at.verbosity == 0 && cs.fcount == 0 && cs.ecount > 0 && edgeEnds()) {
        cs = csurfCounts(s, at.index);
        std::fprintf(file, ";\n");
        fwriteedges(line, s, cs, at, file);
        std::fprintf(file, ";\n");
    } else {
        std::fprintf(file, ";;\n");
    }
    if (at.verbosity > 0)
        std::fprintf(file, "{ number of faces: %d }\n", cs.fcount);
    Range faces = clip(at.facesBefore, cs.fcount, s->nfaces);
    for (int f = faces.first; f < faces.end; f++) {
        if (s->nfacenodes[f] < 1)
            continue;
        sprintpsface(line, s, f, at, reader);
        putline(line, file);
    }
    Range curves = csurfShare(s, at.index, curvesBefore, cs.ccount, s->ncurves);
    if (curves.first < curves.end)
        std::fprintf(file, "curves:\n");
    for (int c = curves.first; c < curves.end; c++) {
        sprintpscurve(line, s, c, at, reader);
        putline(line, file);
    }
    Range patches = csurfShare(s, at.index, patchesBefore, cs.pcount, s->npatches);
    if (patches.first < patches.end)
        std::fprintf(file, "patches:\n");
    for (int i = patches.first; i < patches.end; i++) {
        sprintpspatch(line, s, i, at, reader);
        putline(line, file);
    }
    std::fprintf(file, ";;\n");
    if (at.verbosity > 0)
        fwritedimensions(s, file);
}

// The fields writing needs: essential ones with faces, edge ends for edges only, else nodes.
int writingFields(tnPsurf* s)
{
    if (s->nfaces > 0)
        return getessentialpsurffields(s);
    if (s->nedges > 0)
        return getpsurffields(s, tnGeometry::NODE_COORDINATES | tnGeometry::EDGE_HEAD |
                                     tnGeometry::EDGE_TAIL);
    return getpsurffields(s, tnGeometry::NODE_COORDINATES);
}

}  // namespace

int fwritepsurf(tnPsurf* s, FILE* file, int verbosity, int base)
{
    if (s == nullptr || file == nullptr || writingFields(s) != 0)
        return 0;
    if (base == 0)
        std::fprintf(file, "***** psurf with indices starting at 0 *****\n");
    // Read back, a big surface must stay big.
    if (s->big || (s->flags & tnGeometry::BIG_PSURF))
        std::fprintf(file, "[big]\n");
    ReaderSettings reader;
    int nodes = 0, edges = 0, faces = 0, curves = 0, patches = 0;
    // Departure: a csurf table an edit left wrong is written as one csurf, so nothing is lost.
    const bool whole = !psurfside::csurfsFit(s, true);
    for (int c = 0; c < (whole ? 1 : s->ncsurfs) && s->csurfs; c++) {
        CsurfPlace at{whole ? -1 : c, nodes, edges, faces, verbosity, base};
        fwritecsurf(s, file, at, curves, patches, reader);
        const Pscsurf cs = csurfCounts(s, at.index);
        nodes += cs.ncount;
        edges += cs.ecount;
        faces += cs.fcount;
        curves += cs.ccount;
        patches += cs.pcount;
    }
    return 1;
}
