// Presence of a surface's fields and their computation on demand.
#include "psurf.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "Dstruct.h"
#include "psurfBits.h"
#include "psurfTopology.h"
#include "psurfTouched.h"
#include "tnArguments.h"
#include "tnMessages.h"

int defaultpsurffields = 0;
int dflag = 0;
int psurfindexoffset = 1;
char* psurfpath = nullptr;
Psflags psflags = {0};

namespace {

// Names of the presence bits, bit k at index k; null where a bit has no name.
const char* const fieldNames[32] = {
    "node coordinates", "node normals", "node colors", "node-face references",
    "node-edge references", "node flag", "edge head", "edge tail", "edge left face",
    "edge right face", "edge displaylist", "face vertex", "face flag", "face attribute",
    "face normal", "face color", "face center", "face edge", "face texture", "face display",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "site scale"};

// One computing step of getpsurffields: the bits that start it, the bits that skip it when
// present in flags, the routine and its trace.
struct FieldStep {
    // Any one of these bits starts the step, even if it computes several fields, as the edge step
    // does.
    unsigned wanted;
    // Tested against the flags when the step's turn comes, not when the build starts.
    unsigned blockers;
    int (*compute)(tnPsurf*);
    const char* trace;
};

// getpsurffields walks this table once from top to bottom, so a step that reads what another
// computes must stand below it. A bit that no step lists cannot be computed here and is reported
// back as missing if it is absent.
const FieldStep fieldSteps[] = {
    {tnGeometry::FACE_NORMAL, 0, psurffacenormals, "computing face normals\n"},
    {tnGeometry::NODE_NORMALS, 0, psurfnodenormals, "computing node normals\n"},
    {EDGE_BITS, tnGeometry::BIG_PSURF, psurfedges, "computing edges\n"},
    {tnGeometry::NODE_FACE_REFS, 0, psurfnodetofaceref, "computing node face refs\n"},
    {tnGeometry::NODE_EDGE_REFS, 0, psurfnodetoedgeref, "computing node edge refs\n"},
    {tnGeometry::EDGE_DISPLAYLIST, tnGeometry::NODE_COLORS | tnGeometry::BIG_PSURF, genedgedl,
     "computing edge display\n"},
    {tnGeometry::FACE_DISPLAY, tnGeometry::NODE_COLORS | tnGeometry::BIG_PSURF, genfacedl,
     "computing face display\n"},
    {tnGeometry::FACE_EDGE, 0, psurffacetoedgeref, "computing face edge refs\n"},
    {tnGeometry::FACE_CENTER, 0, psurffacecenters, "computing face centers\n"},
    {tnGeometry::DIMENSIONS, 0, psurfdimensions, "computing psurf dimensions\n"},
    {tnGeometry::FACE_EQUATIONS, 0, computefaceeqns, "computing face equations\n"},
};

// The present per-node and per-face fields whose arrays were made for another count: an edit has
// changed the counts since, and reading them by the current count would run past their end.
unsigned outgrown(const tnPsurf* s)
{
    struct Sized {
        unsigned bit;
        int size;
        int count;
    };
    // Each row pairs the count an array was made for with the count it is read by now. Node
    // normals made for 8 nodes no longer fit once there are 9, and a shrunken count is treated the
    // same way.
    const Sized sized[] = {
        {tnGeometry::NODE_NORMALS, s->nodenormalsize, s->nnodes},
        {tnGeometry::NODE_FACE_REFS, s->nodefacesize, s->nnodes},
        {tnGeometry::NODE_EDGE_REFS, s->nodeedgesize, s->nnodes},
        {tnGeometry::FACE_NORMAL, s->facenormalsize, s->nfaces},
        {tnGeometry::FACE_CENTER, s->facecentersize, s->nfaces},
        {tnGeometry::FACE_EDGE, s->faceedgesize, s->nfaces},
        {tnGeometry::FACE_EQUATIONS, s->faceplanesize, s->nfaces},
    };
    unsigned bits = 0;
    for (const Sized& field : sized)
        if ((s->flags & field.bit) != 0 && field.size != field.count)
            bits |= field.bit;
    return bits;
}

// The format must take the mask first, as %x, and then the names, as %s.
void traceNeeded(const char* format, unsigned needed, bool viaLog)
{
    char names[600];
    sprintpsurffields(names, sizeof names, needed);
    if (viaLog)
        tnLog(format, needed, names);
    else
        info(format, needed, names);
}

}  // namespace

// Gives null for 0 bytes as well as on failure, so a caller that may ask for nothing can't take
// null alone as an error. The block comes from aligned_alloc or malloc, and free releases either.
void* psurfbigalloc(size_t bytes, bool zero)
{
    if (bytes == 0)
        return nullptr;
    void* block = nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Whole huge pages, so that no end of the block falls back to small ones.
    constexpr size_t HUGE_PAGE = size_t{2} << 20;
    if (bytes >= 2 * HUGE_PAGE) {
        // Rounds up to a multiple of the page size, which also suits aligned_alloc: 5 MiB becomes
        // 6 MiB. Requests under 4 MiB go to malloc.
        size_t rounded = (bytes + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
        block = std::aligned_alloc(HUGE_PAGE, rounded);
        if (block != nullptr)
            madvise(block, rounded, MADV_HUGEPAGE);  // advice only: a refusal changes nothing
    }
#endif
    // Also reached when the aligned request failed, so a large block still gets a second chance.
    if (block == nullptr)
        block = std::malloc(bytes);
    // Clears only the bytes asked for; the rounded tail stays unset.
    if (block != nullptr && zero)
        std::memset(block, 0, bytes);
    return block;
}

namespace {

// Shared by all surfaces. A step may call getpsurffields again, and only the outermost call may
// drop the spares.
int buildDepth = 0;  // nesting of getpsurffields

// Lays count lists with the given lengths out in a block made by alloc(bytes).
template <class Alloc>
int** layLists(int count, const int* lengths, Alloc alloc)
{
    if (count < 1)
        return nullptr;
    // Summed as size_t so that many long lists don't overflow an int. A negative length counts as
    // 0.
    size_t entries = 0;
    for (int i = 0; i < count; i++)
        entries += lengths[i] > 0 ? static_cast<size_t>(lengths[i]) : 0;
    size_t bytes = static_cast<size_t>(count) * sizeof(int*) + entries * sizeof(int);
    int** lists = static_cast<int**>(alloc(bytes));
    if (lists == nullptr)
        return nullptr;
    // The entries start right behind the pointer table. With lengths {2, 0, 3} and 8-byte pointers
    // the block has 24 + 20 = 44 bytes: list 0 starts at entry 0, list 1 is null and list 2 starts
    // at entry 2. The lists are never freed one by one, only with the block.
    int* next = reinterpret_cast<int*>(lists + count);
    for (int i = 0; i < count; i++) {
        lists[i] = lengths[i] > 0 ? next : nullptr;
        next += lengths[i] > 0 ? lengths[i] : 0;
    }
    return lists;
}

}  // namespace

// The lists share the table's block, after the pointers.
int** psurfalloclists(int count, const int* lengths)
{
    if (count > 0 && !tnGiven(lengths, __func__, "lengths"))
        return nullptr;
    return layLists(count, lengths, [](size_t bytes) { return psurfbigalloc(bytes, true); });
}

// Like psurfalloclists, but takes a spare of the surface if one is large enough. The lengths are
// not checked for null here.
int** psurfreuselists(tnPsurf* s, int count, const int* lengths)
{
    return layLists(count, lengths, [s](size_t bytes) { return psurfreuse(s, bytes, true); });
}

// The same sum as in layLists, so it gives the size of a block laid out with these counts. Null
// counts leave just the pointer table.
size_t psurflistbytes(int count, const int* counts)
{
    size_t bytes = count > 0 ? static_cast<size_t>(count) * sizeof(int*) : 0;
    for (int i = 0; counts != nullptr && i < count; i++)
        bytes += counts[i] > 0 ? static_cast<size_t>(counts[i]) * sizeof(int) : 0;
    return bytes;
}

// The surface takes over the block: the caller must not free or use it afterwards. The bytes must
// not exceed its real size, since psurfreuse hands it out and clears it on the strength of that
// number.
void psurfspare(tnPsurf* s, void* block, size_t bytes)
{
    if (block == nullptr)
        return;
    if (s->spares == nullptr)
        s->spares = new PsurfSpares();
    s->spares->blocks.emplace_back(block, bytes);
}

void* psurfreuse(tnPsurf* s, size_t bytes, bool zero)
{
    if (bytes == 0)
        return nullptr;
    auto* blocks = s->spares ? &s->spares->blocks : nullptr;
    // An index equal to the number of blocks means that none fits yet.
    size_t best = blocks ? blocks->size() : 0;
    for (size_t i = 0; blocks && i < blocks->size(); i++) {
        size_t size = (*blocks)[i].second;
        // Best fit, which keeps larger spares for larger requests: of spares of 100, 40 and 60
        // bytes, a request for 50 takes the one of 60.
        if (size >= bytes && (best == blocks->size() || size < (*blocks)[best].second))
            best = i;
    }
    if (blocks == nullptr || best == blocks->size())
        return psurfbigalloc(bytes, zero);
    void* block = (*blocks)[best].first;
    // Off the list before it is handed out, so that it now belongs to the caller and
    // psurfdropspares won't free it.
    blocks->erase(blocks->begin() + static_cast<long>(best));
    if (zero)
        std::memset(block, 0, bytes);
    return block;
}

void psurfdropspares(tnPsurf* s)
{
    if (s->spares == nullptr)
        return;
    for (const auto& block : s->spares->blocks)
        psurffree(block.first);
    delete s->spares;
    // Null again, so that the next psurfspare starts a new list.
    s->spares = nullptr;
}

bool psurfbuilding() { return buildDepth > 0; }

int freepsurf(tnPsurf* surface)
{
    delete surface;
    return 1;
}

// Returns the asked bits that are still absent, 0 when all are there, or 1 for a null surface.
int getpsurffields(tnPsurf* surface, unsigned mask)
{
    if (surface == nullptr)
        return 1;
    psurfcatchup(surface);
    // A field is needed if it is absent, if its array was made for another count or if the
    // topology check calls it stale. Fields outside the mask are left alone even when they are
    // outdated.
    unsigned needed = mask & (~surface->flags | outgrown(surface) | psurfstaletopology(surface));
    if (needed == 0) {
        // A nested call leaves the spares alone, because the outer build may still take them.
        if (buildDepth == 0)
            psurfdropspares(surface);
        return 0;
    }
    // Outdated fields may still have their bits set. Clearing them makes the flags at the end tell
    // which fields were really rebuilt.
    surface->flags &= ~needed;
    if (debugOn(dbg::get))
        traceNeeded(" to read %x: %s\n", needed, true);
    // A file name is never a format: formatted first, passed through "%s".
    if (timeformessage(1)) {
        char text[1200];
        std::snprintf(text, sizeof text, "computing psurf info for \"%s\"...",
                      surface->filename ? surface->filename : "(null)");
        info("%s", text);
    }
    if (debugOn(dbg::get))
        traceNeeded(" not read %x: %s\n", needed, false);
    buildDepth++;
    for (const FieldStep& step : fieldSteps) {
        if ((needed & step.wanted) == 0 || (surface->flags & step.blockers) != 0)
            continue;
        // The result is not looked at; success is judged by the flags when all steps are done.
        step.compute(surface);
        psurftopologybuilt(surface, step.wanted);
        if (debugOn(dbg::get))
            std::fputs(step.trace, stdout);
    }
    // What the fields did not take again goes when the outermost build ends.
    if (--buildDepth == 0)
        psurfdropspares(surface);
    // Texture coordinates are optional: asking for them makes them present.
    if (needed & tnGeometry::FACE_TEXTURE)
        surface->flags |= tnGeometry::FACE_TEXTURE;
    return static_cast<int>(mask & ~surface->flags);
}

int getessentialpsurffields(tnPsurf* surface) { return getpsurffields(surface, ESSENTIAL_FIELDS); }

// Judges by the arrays that exist rather than by the flags, so the two can be compared.
int whatpsurfhas(tnPsurf* s)
{
    if (s == nullptr)
        return 0;
    struct Present {
        const void* array;
        unsigned bit;
    };
    const Present present[] = {
        {s->nodes, tnGeometry::NODE_COORDINATES}, {s->nodenormals, tnGeometry::NODE_NORMALS},
        {s->nodecolors, tnGeometry::NODE_COLORS}, {s->nodefaces, tnGeometry::NODE_FACE_REFS},
        {s->nodeedges, tnGeometry::NODE_EDGE_REFS}, {s->nodeflags, tnGeometry::NODE_FLAG},
        {s->edgeheads, tnGeometry::EDGE_HEAD}, {s->edgetails, tnGeometry::EDGE_TAIL},
        {s->edgelefts, tnGeometry::EDGE_LEFT_FACE}, {s->edgerights, tnGeometry::EDGE_RIGHT_FACE},
        {s->edgedl, tnGeometry::EDGE_DISPLAYLIST}, {s->facedl, tnGeometry::FACE_DISPLAY},
        {s->faceflags, tnGeometry::FACE_FLAG}, {s->faceattributes, tnGeometry::FACE_ATTRIBUTE},
        {s->facenormals, tnGeometry::FACE_NORMAL}, {s->facecolors, tnGeometry::FACE_COLOR},
        {s->facecenters, tnGeometry::FACE_CENTER}, {s->faceedges, tnGeometry::FACE_EDGE},
        {s->faceus, tnGeometry::FACE_TEXTURE}, {s->facenodes, tnGeometry::FACE_VERTEX},
    };
    // These two have no array in the table below, so the flags are the only source for them.
    unsigned mask = s->flags & (tnGeometry::DIMENSIONS | tnGeometry::SITE_SCALE);
    for (const Present& p : present)
        if (p.array != nullptr)
            mask |= p.bit;
    return static_cast<int>(mask);
}

// Names only the lowest bit set: mask 6 gives "node normals", the name of bit 1.
const char* psurffieldname(unsigned mask)
{
    if (mask == 0)
        return "header";
    // The search ends because a mask of 0 has already returned.
    int bit = 0;
    while ((mask & (1u << bit)) == 0)
        bit++;
    return fieldNames[bit] ? fieldNames[bit] : "(null)";
}

char* sprintpsurffields(char* buffer, size_t size, unsigned mask)
{
    if (buffer == nullptr || size == 0)
        return buffer;
    if (mask == 0) {
        std::snprintf(buffer, size, "(none)");
        return buffer;
    }
    size_t used = 0;
    buffer[0] = '\0';
    for (int bit = 0; bit < 32 && used < size; bit++) {
        if ((mask & (1u << bit)) == 0)
            continue;
        int n = std::snprintf(buffer + used, size - used, "%s%s", used ? ", " : "",
                              psurffieldname(1u << bit));
        if (n < 0)
            break;
        // snprintf returns the full length even when it cuts the text. With a size of 10, "node
        // coordinates" brings used to 16, which ends the loop before size - used could wrap
        // around; the buffer keeps its first 9 characters and the terminator.
        used += static_cast<size_t>(n);
    }
    return buffer;
}
