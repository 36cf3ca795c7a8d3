// The state of one psurf parse: what has been read so far, the settings that stay in force from
// element to element, the checks on every number that becomes an index, and the surface built
// from it all at the end (parsepsurf).
#include "geometry/psurfParse.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "psurf.h"
#include "psurfFinite.h"
#include "psurfParser.hpp"
#include "tnLexer.h"
#include "tnMessages.h"
#include "tnString.h"

namespace {

constexpr size_t MAX_VERTICES = 256;  // numbers of one face, curve or patch
constexpr size_t MAX_WORD = 79;       // characters kept of a word
constexpr int MAX_ATTRIBUTE = 65535;
constexpr int MAX_TEXTURE = 32767;    // texture numbers are kept as shorts
constexpr int MAX_PATCHES = 32767;    // and so is the number of patches

struct CsurfCounts {
    int nodes;
    int edges;
    int faces;
    int curves;
    int patches;
};

// An array of trivially copyable records grown geometrically with realloc (a large block grows
// in place), handed to the surface whole.
template <class T>
class Grown {
public:
    Grown() = default;
    Grown(const Grown&) = delete;
    Grown& operator=(const Grown&) = delete;
    ~Grown() { std::free(m_data); }

    long size() const { return m_size; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    // False when memory is short (nothing added).
    bool push(const T& item)
    {
        if (m_size == m_room && !grow())
            return false;
        m_data[m_size++] = item;
        return true;
    }
    // The records in a block of their own size (null for none); the array is empty after.
    T* release()
    {
        T* out = m_data;
        if (m_size == 0) {
            std::free(out);
            out = nullptr;
        } else if (m_size < m_room) {
            void* fitted = std::realloc(out, static_cast<size_t>(m_size) * sizeof(T));
            out = fitted ? static_cast<T*>(fitted) : out;
        }
        m_data = nullptr;
        m_size = m_room = 0;
        return out;
    }
    void clear()
    {
        std::free(m_data);
        m_data = nullptr;
        m_size = m_room = 0;
    }

private:
    bool grow()
    {
        long room = m_room < 1024 ? 1024 : m_room + m_room / 2;
        void* grown = std::realloc(m_data, static_cast<size_t>(room) * sizeof(T));
        if (grown == nullptr)
            return false;
        m_data = static_cast<T*>(grown);
        m_room = room;
        return true;
    }

    T* m_data = nullptr;
    long m_size = 0;
    long m_room = 0;
};

struct Node {
    float xyz[3];
};

// A face with texture pairs or a texture number; most faces have neither. Its pairs index the
// shared pair array.
struct FaceTexture {
    int face;
    short texture;  // -1: none
    int pairFirst;  // in floats
    int pairCount;  // pairs
};

struct CurveRecord {
    int first;
    int count;
    int attribute;
    int type;
    int res;
    int timeFirst;
    int timeCount;
};

struct PatchRecord {
    int first;
    int count;
    int attribute;
    int type;
    short ures, vres, ures2, vres2;
    float tube[4];  // b0 b1 a0 a1
};

// How the numbers of the elements being read are checked and turned into indices.
struct Numbering {
    const char* element = "face";
    const char* referred = "node";
    int limit = 0;
    int base = 0;
    int counter = 1;
};

// Settings that stay in force for every later element of the parse.
struct Sticky {
    int curveType = 0;
    int patchType = 3;
    int curveRes = 16;
    short ures = 8, vres = 8, ures2 = 8, vres2 = 8;
    float tube[4] = {0, 0, 0, 0};
    int attribute = 0;
    bool smooth = false;
    bool big = false;
};

// Where texture pairs and time values may go: inside a face or a curve, before its ";".
enum class Window { none, face, curve };

// The nodes and faces go straight into the blocks the surface takes over: each face's vertex
// list is its own block, as every editor of the surface expects.
struct ParseState {
    Grown<Node> nodes;
    std::vector<float> colors;  // r g b per colour, in the order read
    std::vector<int> edges;     // head tail per edge, as indices
    Grown<int*> faceLists;
    Grown<int> faceCounts;
    Grown<int> faceAttributes;
    Grown<int> faceFlags;
    std::vector<FaceTexture> textures;
    std::vector<float> pairs;   // u v per pair
    std::vector<CurveRecord> curves;
    std::vector<int> curvePoints;
    std::vector<float> times;
    std::vector<PatchRecord> patches;
    std::vector<int> patchCurves;
    std::vector<CsurfCounts> csurfs;
    CsurfCounts totals{};
    bool memoryShort = false;

    Sticky sticky;
    Numbering numbering;
    Window window = Window::none;
    std::vector<int> vertices;  // of the element being read
    std::vector<float> elementPairs;
    std::vector<float> elementTimes;
    short texture = -1;
    bool atexture = false;
};

ParseState& state()
{
    static ParseState parse;
    return parse;
}

CsurfCounts& csurf()
{
    ParseState& p = state();
    if (p.csurfs.empty())
        p.csurfs.push_back({});
    return p.csurfs.back();
}

// Truncated toward zero and saturated: no float reaches an int unchecked.
int toInt(float x)
{
    if (std::isnan(x))
        return 0;
    if (x >= 2147483647.0f)
        return INT_MAX;
    if (x <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(x);
}

// The index of a number of the element being read; -1 (reported) outside 1..limit.
int checkedIndex(int number)
{
    const Numbering& n = state().numbering;
    if (number < 1 || number > n.limit) {
        error("invalid vertex %d: %d %s%s defined\n", number, n.limit, n.referred,
              plural(n.limit, n.referred));
        return -1;
    }
    return number + n.base - 1;
}

void startNumbering(const char* element, const char* referred, int limit, int base)
{
    ParseState& p = state();
    p.numbering = Numbering{element, referred, limit, base, 1};
    p.vertices.clear();
}

void clearElement()
{
    ParseState& p = state();
    p.vertices.clear();
    p.elementPairs.clear();
    p.elementTimes.clear();
    p.texture = -1;
    p.atexture = false;
}

const char* patchTypeName(int type)
{
    static const char* const names[] = {"surfrev", "ruled", "coons", "bezier", "", "sphere", "tube"};
    return type >= 0 && type <= 6 ? names[type] : "";
}

// Whether the patch holds the curves its kind is evaluated over.
bool patchFits(int type, const std::vector<int>& curves)
{
    const ParseState& p = state();
    size_t needed = type == 1 ? 2 : type == 2 ? 4 : 1;
    if (type != 5 && curves.size() < needed)
        return false;
    if (type != 3)
        return true;
    int points = p.curves[curves[0]].count;
    return std::all_of(curves.begin(), curves.end(),
                       [&](int c) { return p.curves[c].count == points; });
}

}  // namespace

namespace psparse {

void reset()
{
    rewind();
    ParseState& p = state();
    p.totals = {};
    p.sticky = Sticky{};
    p.numbering = Numbering{};
    p.window = Window::none;
    clearElement();
}

void rewind()
{
    ParseState& p = state();
    for (long f = 0; f < p.faceLists.size(); f++)
        psurffree(p.faceLists.data()[f]);
    for (auto* v : {&p.faceCounts, &p.faceAttributes, &p.faceFlags})
        v->clear();
    p.faceLists.clear();
    p.nodes.clear();
    p.memoryShort = false;
    for (auto* v : {&p.colors, &p.pairs, &p.times})
        v->clear();
    for (auto* v : {&p.edges, &p.curvePoints, &p.patchCurves})
        v->clear();
    p.textures.clear();
    p.curves.clear();
    p.patches.clear();
    p.csurfs.clear();
}

bool noNodes() { return state().nodes.size() == 0; }

void startCsurf() { state().csurfs.push_back({}); }

void finishCsurf()
{
    ParseState& p = state();
    const CsurfCounts& c = csurf();
    p.totals.nodes += c.nodes;
    p.totals.edges += c.edges;
    p.totals.faces += c.faces;
    p.totals.curves += c.curves;
    p.totals.patches += c.patches;
}

void addNode(float x, float y, float z)
{
    ParseState& p = state();
    if (!p.nodes.push(Node{{x, y, z}}))
        p.memoryShort = true;
    csurf().nodes++;
}

void addColor(float r, float g, float b)
{
    std::vector<float>& colors = state().colors;
    colors.insert(colors.end(), {r, g, b});
}

void startEdges() { startNumbering("edge", "node", csurf().nodes, state().totals.nodes); }

void addEdge(float head, float tail)
{
    int h = checkedIndex(toInt(head));
    if (h < 0)
        return;
    int t = checkedIndex(toInt(tail));
    if (t < 0)
        return;
    state().edges.insert(state().edges.end(), {h, t});
    csurf().edges++;
}

void startFaces() { startNumbering("face", "node", csurf().nodes, state().totals.nodes); }

void startFace()
{
    clearElement();
    state().window = Window::face;
}

void closeElement() { state().window = Window::none; }

void finishFace()
{
    ParseState& p = state();
    size_t pairCount = p.elementPairs.size() / 2;
    if (!p.atexture && pairCount > 0 && pairCount < p.vertices.size())
        error("too few texture coords\n");
    int face = static_cast<int>(p.faceLists.size());
    int count = static_cast<int>(p.vertices.size());
    int* list = psurfalloc<int>(count);
    if (list != nullptr)
        std::memcpy(list, p.vertices.data(), p.vertices.size() * sizeof(int));
    if ((list == nullptr && count > 0) || !p.faceLists.push(list)) {
        psurffree(list);
        p.memoryShort = true;
    } else if (!p.faceCounts.push(count) || !p.faceAttributes.push(p.sticky.attribute) ||
               !p.faceFlags.push(p.sticky.smooth ? 1 : 0)) {
        p.memoryShort = true;
    } else if (pairCount > 0 || p.texture > 0) {
        p.textures.push_back(FaceTexture{face, p.texture, static_cast<int>(p.pairs.size()),
                                         static_cast<int>(pairCount)});
        p.pairs.insert(p.pairs.end(), p.elementPairs.begin(), p.elementPairs.end());
    }
    p.sticky.smooth = false;
    p.numbering.counter++;
    csurf().faces++;
    clearElement();
}

// Curve points are node numbers over the whole surface, as the writer writes them.
void startCurves()
{
    const ParseState& p = state();
    startNumbering("curve", "node", p.totals.nodes + csurf().nodes, 0);
}

void startCurve()
{
    clearElement();
    state().window = Window::curve;
}

void finishCurve()
{
    ParseState& p = state();
    if (!p.elementTimes.empty() && p.elementTimes.size() < p.vertices.size())
        error("too few time values\n");
    int timeCount = p.elementTimes.size() == p.vertices.size() ? static_cast<int>(p.vertices.size())
                                                                : 0;
    CurveRecord r{static_cast<int>(p.curvePoints.size()),
                  static_cast<int>(p.vertices.size()),
                  p.sticky.attribute,
                  p.sticky.curveType,
                  p.sticky.curveRes,
                  static_cast<int>(p.times.size()),
                  timeCount};
    p.curves.push_back(r);
    p.curvePoints.insert(p.curvePoints.end(), p.vertices.begin(), p.vertices.end());
    if (timeCount > 0)
        p.times.insert(p.times.end(), p.elementTimes.begin(), p.elementTimes.end());
    p.numbering.counter++;
    csurf().curves++;
    clearElement();
}

// Patch curves are curve numbers over the whole surface, as the writer writes them.
void startPatches()
{
    const ParseState& p = state();
    startNumbering("patch", "curve", p.totals.curves + csurf().curves, 0);
}

void finishPatch()
{
    ParseState& p = state();
    const Sticky& s = p.sticky;
    if (p.totals.patches + csurf().patches >= MAX_PATCHES)
        error("too many patches\n");
    else if (!p.vertices.empty() && !patchFits(s.patchType, p.vertices))
        error("patch %d: its curves do not fit a %s patch\n", p.numbering.counter,
              patchTypeName(s.patchType));
    PatchRecord r{static_cast<int>(p.patchCurves.size()),
                  static_cast<int>(p.vertices.size()),
                  s.attribute,
                  s.patchType,
                  s.ures,
                  s.vres,
                  s.ures2,
                  s.vres2,
                  {s.tube[0], s.tube[1], s.tube[2], s.tube[3]}};
    p.patches.push_back(r);
    p.patchCurves.insert(p.patchCurves.end(), p.vertices.begin(), p.vertices.end());
    p.numbering.counter++;
    csurf().patches++;
    clearElement();
}

void markVertex(float number)
{
    ParseState& p = state();
    if (p.vertices.size() >= MAX_VERTICES) {
        error("too many vertices in %s %d\n", p.numbering.element, p.numbering.counter);
        return;
    }
    int index = checkedIndex(toInt(number));
    if (index >= 0)
        p.vertices.push_back(index);
}

void setAttribute(float number)
{
    int attribute = toInt(number);
    if (attribute < 0 || attribute > MAX_ATTRIBUTE) {
        error("invalid attribute %d: attributes are numbered from 0 to %d\n", attribute,
              MAX_ATTRIBUTE);
        return;
    }
    state().sticky.attribute = attribute;
}

void setBig() { state().sticky.big = true; }

void setSmooth(bool smooth) { state().sticky.smooth = smooth; }

void addTexturePair(float u, float v)
{
    ParseState& p = state();
    if (p.window != Window::face) {
        error("invalid location of texture coords\n");
        return;
    }
    // A face with an atexture option has its two pairs: pairs added to them would be dropped.
    if (p.atexture) {
        error("can't have more than one set of texture coordinates\n");
        return;
    }
    if (p.elementPairs.size() / 2 >= p.vertices.size()) {
        error("too many texture coords\n");
        return;
    }
    p.elementPairs.insert(p.elementPairs.end(), {u, v});
}

void setATexture(float number, float u0, float v0, float u1, float v1)
{
    ParseState& p = state();
    if (p.window != Window::face) {
        error("invalid location of texture coords\n");
        return;
    }
    if (p.atexture || !p.elementPairs.empty()) {
        error("can't have more than one set of texture coordinates\n");
        return;
    }
    int texture = toInt(number);
    if (texture < 0 || texture > MAX_TEXTURE) {
        error("invalid texture number %d: texture numbers are numbered from 0 to %d\n", texture,
              MAX_TEXTURE);
        return;
    }
    p.atexture = true;
    p.texture = static_cast<short>(texture);
    p.elementPairs.assign({u0, v0, u1, v1});
}

void addTime(float t)
{
    ParseState& p = state();
    if (p.window != Window::curve) {
        error("invalid location of time coords\n");
        return;
    }
    if (p.elementTimes.size() >= p.vertices.size()) {
        error("too many time values\n");
        return;
    }
    p.elementTimes.push_back(t);
}

// A resolution is kept as a short: one beyond is reported and leaves the resolution as it was.
template <class Whole>
void setResolution(float res, Whole& out)
{
    if (!(res >= -32768.0f && res < 32768.0f)) {
        error("invalid resolution %g: resolutions are whole numbers from -32768 to 32767\n",
              static_cast<double>(res));
        return;
    }
    out = static_cast<short>(res);
}

void setCurveResolution(float res) { setResolution(res, state().sticky.curveRes); }
void setUResolution(float res) { setResolution(res, state().sticky.ures); }
void setVResolution(float res) { setResolution(res, state().sticky.vres); }

void setUResolutions(float res, float res2)
{
    setUResolution(res);
    setResolution(res2, state().sticky.ures2);
}

void setVResolutions(float res, float res2)
{
    setVResolution(res);
    setResolution(res2, state().sticky.vres2);
}

void setTube(float b0, float b1, float a0, float a1)
{
    Sticky& s = state().sticky;
    s.patchType = 6;
    s.tube[0] = b0;
    s.tube[1] = b1;
    s.tube[2] = a0;
    s.tube[3] = a1;
}

void setType(const char* word)
{
    Sticky& s = state().sticky;
    if (strcmp(word, "bezier") == 0) {
        s.curveType = 0;
        s.patchType = 3;
    } else if (strcmp(word, "sphere") == 0) {
        s.patchType = 5;
    } else if (strcmp(word, "coons") == 0) {
        s.patchType = 2;
    } else if (strcmp(word, "ruled") == 0) {
        s.patchType = 1;
    } else if (strcmp(word, "surfrev") == 0) {
        s.patchType = 0;
    } else {
        error("undefined type\n");
    }
}

void unrecognized() { warning("unrecognized option\n"); }

// Only the last word read is ever looked at (the word of "type"), and it is always the last one
// read when its option ends: room for one word is the whole pool, whatever the input holds.
char* poolWord(const char* text)
{
    static char word[MAX_WORD + 1];
    size_t n = std::min(strlen(text), MAX_WORD);
    std::memcpy(word, text, n);
    word[n] = '\0';
    return word;
}

}  // namespace psparse

// ---- The surface ------------------------------------------------------------------------------

namespace {

template <class T>
bool allocated(T*& array, long count)
{
    array = psurfalloc<T>(count);
    return count < 1 || array != nullptr;
}

template <class T>
bool copied(T*& array, const T* from, long count)
{
    if (!allocated(array, count))
        return false;
    if (count > 0)
        std::memcpy(static_cast<void*>(array), from, static_cast<size_t>(count) * sizeof(T));
    return true;
}

bool buildNodes(tnPsurf* s)
{
    ParseState& p = state();
    s->nnodes = static_cast<int>(p.nodes.size());
    s->nodes = reinterpret_cast<float(*)[3]>(p.nodes.release());
    if (!allocated(s->nodeflags, s->nnodes))
        return false;
    if (p.colors.empty())
        return true;
    // The k-th colour read is the k-th node's; nodes beyond the last colour stay black.
    long colored = std::min<long>(s->nnodes, static_cast<long>(p.colors.size() / 3));
    if (!allocated(s->nodecolors, s->nnodes))
        return false;
    std::memcpy(s->nodecolors, p.colors.data(), static_cast<size_t>(colored) * 3 * sizeof(float));
    return true;
}

bool buildEdges(tnPsurf* s)
{
    const ParseState& p = state();
    s->nedges = static_cast<int>(p.edges.size() / 2);
    if (!allocated(s->edgeheads, s->nedges) || !allocated(s->edgetails, s->nedges))
        return false;
    for (int e = 0; e < s->nedges; e++) {
        s->edgeheads[e] = p.edges[2 * e];
        s->edgetails[e] = p.edges[2 * e + 1];
    }
    return true;
}

// The face's texture pairs: the tables are made at the first face that has any.
bool buildFaceTexture(tnPsurf* s, const FaceTexture& r)
{
    const ParseState& p = state();
    int f = r.face;
    if (r.pairCount > 0) {
        if (s->faceus == nullptr &&
            (!allocated(s->faceus, s->nfaces) || !allocated(s->facevs, s->nfaces) ||
             !allocated(s->nfacetexcoords, s->nfaces)))
            return false;
        if (!allocated(s->faceus[f], r.pairCount) || !allocated(s->facevs[f], r.pairCount))
            return false;
        for (int k = 0; k < r.pairCount; k++) {
            s->faceus[f][k] = p.pairs[r.pairFirst + 2 * k];
            s->facevs[f][k] = p.pairs[r.pairFirst + 2 * k + 1];
        }
        s->nfacetexcoords[f] = r.pairCount;
    }
    // Texture number 0 is not recorded: the face keeps its two pairs.
    if (r.texture > 0) {
        if (s->facetextures == nullptr) {
            if (!allocated(s->facetextures, s->nfaces))
                return false;
            std::fill(s->facetextures, s->facetextures + s->nfaces, static_cast<short>(-1));
        }
        s->facetextures[f] = r.texture;
    }
    return true;
}

// The surface takes the face blocks over: the lists first, so that a failure later frees them
// with the surface.
bool buildFaces(tnPsurf* s)
{
    ParseState& p = state();
    s->nfaces = static_cast<int>(p.faceLists.size());
    s->facenodes = p.faceLists.release();
    s->nfacenodes = p.faceCounts.release();
    s->faceattributes = p.faceAttributes.release();
    s->faceflags = p.faceFlags.release();
    for (const FaceTexture& r : p.textures)
        if (!buildFaceTexture(s, r))
            return false;
    return true;
}

bool buildCurves(tnPsurf* s)
{
    const ParseState& p = state();
    s->ncurves = static_cast<int>(p.curves.size());
    if (!allocated(s->curves, s->ncurves))
        return false;
    for (int c = 0; c < s->ncurves; c++) {
        const CurveRecord& r = p.curves[c];
        Pscurve& curve = s->curves[c];
        curve.type = r.type;
        curve.res = static_cast<short>(r.res);
        curve.attribute = r.attribute;
        curve.npoints = r.count;
        if (!copied(curve.points, p.curvePoints.data() + r.first, r.count) ||
            (r.timeCount > 0 && !copied(curve.times, p.times.data() + r.timeFirst, r.timeCount)))
            return false;
    }
    return true;
}

bool buildPatches(tnPsurf* s)
{
    const ParseState& p = state();
    s->npatches = static_cast<short>(p.patches.size());
    if (!allocated(s->patches, s->npatches))
        return false;
    for (int i = 0; i < s->npatches; i++) {
        const PatchRecord& r = p.patches[i];
        Pspatch& patch = s->patches[i];
        patch.type = r.type;
        patch.ures = r.ures;
        patch.vres = r.vres;
        patch.ures2 = r.ures2;
        patch.vres2 = r.vres2;
        patch.ncurves = r.count;
        patch.changed = 1;
        patch.attribute = r.attribute;
        if (r.type == 6) {
            patch.axis[0] = r.tube[0];
            patch.axis[1] = r.tube[1];
            patch.origin[0] = r.tube[2];
            patch.origin[1] = r.tube[3];
        } else {
            patch.axis[1] = 1;
        }
        if (!copied(patch.curves, p.patchCurves.data() + r.first, r.count))
            return false;
    }
    return true;
}

bool buildCsurfs(tnPsurf* s)
{
    const ParseState& p = state();
    s->ncsurfs = static_cast<int>(p.csurfs.size());
    if (!allocated(s->csurfs, s->ncsurfs))
        return false;
    for (int c = 0; c < s->ncsurfs; c++) {
        const CsurfCounts& counts = p.csurfs[c];
        s->csurfs[c] = Pscsurf{counts.nodes, counts.edges, counts.faces, counts.curves,
                               static_cast<short>(counts.patches)};
    }
    return true;
}

// The largest attribute of any face, curve or patch, plus 1; warns of a number no face has.
void countAttributes(tnPsurf* s)
{
    int largest = 0;
    for (int f = 0; f < s->nfaces; f++)
        largest = std::max(largest, s->faceattributes[f]);
    for (int c = 0; c < s->ncurves; c++)
        largest = std::max(largest, s->curves[c].attribute);
    for (int i = 0; i < s->npatches; i++)
        largest = std::max(largest, s->patches[i].attribute);
    s->nattributes = largest + 1;
    std::vector<bool> used(static_cast<size_t>(s->nattributes), false);
    for (int f = 0; f < s->nfaces; f++)
        used[s->faceattributes[f]] = true;
    if (std::find(used.begin(), used.end(), false) != used.end())
        warning("psurf attributes are not numbered consecutively from 0!\n");
}

// The counts read must be those of the csurfs: a parse without errors always leaves them so.
bool countsAgree()
{
    const ParseState& p = state();
    return !p.memoryShort && p.totals.nodes == static_cast<int>(p.nodes.size()) &&
           p.totals.edges == static_cast<int>(p.edges.size() / 2) &&
           p.totals.faces == static_cast<int>(p.faceLists.size()) &&
           p.totals.curves == static_cast<int>(p.curves.size()) &&
           p.totals.patches == static_cast<int>(p.patches.size());
}

}  // namespace

tnPsurf* psparse::build()
{
    const ParseState& p = state();
    tnPsurf* s = countsAgree() ? new (std::nothrow) tnPsurf() : nullptr;
    if (s == nullptr) {
        error("can't allocate space for psurf\n");
        return nullptr;
    }
    s->scale[0] = s->scale[1] = s->scale[2] = 1;
    if (!buildCsurfs(s) || !buildNodes(s) || !buildEdges(s) || !buildFaces(s) ||
        !buildCurves(s) || !buildPatches(s)) {
        delete s;
        error("can't allocate space for psurf\n");
        return nullptr;
    }
    s->globaltime = -1;
    countAttributes(s);
    s->flags = s->nfaces > 0 ? ESSENTIAL_FIELDS : tnGeometry::NODE_COORDINATES;
    if (!p.colors.empty())
        s->flags |= tnGeometry::NODE_COLORS;
    if (p.sticky.big) {
        s->flags |= tnGeometry::BIG_PSURF;
        s->big = 1;
    }
    if (s->nedges > 0)
        s->flags |= tnGeometry::EDGE_HEAD | tnGeometry::EDGE_TAIL;
    return s;
}

tnPsurf* psparse::parse(const char* name, float* scale)
{
    int saved = seterrorcnt(0);
    reset();
    rpyyparse();
    int errors = seterrorcnt(saved);
    tnPsurf* s = errors == 0 && !noNodes() ? build() : nullptr;
    if (s != nullptr) {
        s->setFileName(name);
        if (scale != nullptr) {
            for (int n = 0; n < s->nnodes; n++)
                for (int k = 0; k < 3; k++)
                    s->nodes[n][k] *= scale[k];
            std::copy(scale, scale + 3, s->scale);
            std::copy(scale, scale + 3, s->readscale);
        }
    }
    rewind();
    return s;
}

tnPsurf* parsepsurf(float* scale)
{
    char file[LEX_NAME_MAX];
    bool named = getcurrentlexfile(file) != 0;
    tnPsurf* s = scale != nullptr && !psurfFinite(scale, 3, __func__)
                     ? nullptr
                     : psparse::parse(named ? file : nullptr, scale);
    terminatelex();
    return s;
}
