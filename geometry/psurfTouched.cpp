// Keeping the face normals and face centres up to date through edits, entry by entry.
#include "psurfTouched.h"

#include <algorithm>
#include <memory>

#include "psurf.h"
#include "psurfSides.h"
#include "psurfTopology.h"

using psurfside::inRange;

namespace {

constexpr unsigned KEPT = tnGeometry::FACE_NORMAL | tnGeometry::FACE_CENTER;

bool present(const tnPsurf* s, unsigned bit, const void* array)
{
    return (s->flags & bit) != 0 && array != nullptr;
}

bool kept(const tnPsurf* s)
{
    return present(s, tnGeometry::FACE_NORMAL, s->facenormals) ||
           present(s, tnGeometry::FACE_CENTER, s->facecenters);
}

// The record of what was touched, made when a kept field is present; null otherwise.
PsurfTouched* record(tnPsurf* s)
{
    if (s->touched == nullptr && kept(s)) {
        s->touched = new PsurfTouched();
        s->touched->nodeBase = s->nnodes;
    }
    return s->touched;
}

// The record of an edit of the faces or nodes.
PsurfTouched* edited(tnPsurf* s)
{
    // A node's normal sums the faces around it: remade whole when next asked for.
    s->flags &= ~static_cast<unsigned>(tnGeometry::NODE_NORMALS);
    return record(s);
}

// The faces naming one of the moved nodes, added to faces.
void facesOfMoved(const tnPsurf* s, const PsurfTouched& t, std::vector<int>& faces)
{
    int count = *std::max_element(t.nodes.begin(), t.nodes.end()) + 1;
    std::vector<char> moved(static_cast<size_t>(count), 0);
    for (int v : t.nodes)
        moved[static_cast<size_t>(v)] = 1;
    for (int f = 0; f < s->nfaces; f++) {
        const int* list = s->facenodes[f];
        bool uses = std::any_of(list, list + s->nfacenodes[f], [&](int v) {
            return inRange(v, count) && moved[static_cast<size_t>(v)] != 0;
        });
        if (uses)
            faces.push_back(f);
    }
}

// The array at the face count (new entries zeroed); false when memory is short.
bool fit(float (*&array)[3], int& size, int count)
{
    if (size == count)
        return true;
    float (*resized)[3] = psurfresize(array, size, count);
    if (resized == nullptr && count > 0)
        return false;
    array = resized;
    size = count;
    return true;
}

// Recomputes the entries of the faces listed and of every face past the array's old size.
void catchUp(tnPsurf* s, float (*&array)[3], int& size, const std::vector<int>& faces,
             int (*fill)(tnPsurf*, int), int (*whole)(tnPsurf*))
{
    int old = size;
    if (!fit(array, size, s->nfaces)) {
        whole(s);
        return;
    }
    for (int f : faces)
        if (f < old)
            fill(s, f);
    for (int f = old; f < s->nfaces; f++)
        fill(s, f);
}

}  // namespace

void psurftouchface(tnPsurf* s, int f)
{
    psurftopologytouchfaces(s, f, f + 1);
    if (PsurfTouched* t = edited(s))
        t->faces.push_back(f);
}

void psurftouchfaces(tnPsurf* s, int first, int end)
{
    psurftopologytouchfaces(s, first, end);
    if (PsurfTouched* t = edited(s))
        for (int f = first; f < end; f++)
            t->faces.push_back(f);
}

void psurftouchnode(tnPsurf* s, int v)
{
    PsurfTouched* t = edited(s);
    if (t != nullptr && inRange(v, t->nodeBase))
        t->nodes.push_back(v);
}

void psurftouchnewnodes(tnPsurf* s, int first)
{
    psurftopologytouchnodes(s);
    if (PsurfTouched* t = edited(s))
        t->nodeBase = std::min(t->nodeBase, first);
}

void psurftouchwhole(tnPsurf* s)
{
    if (PsurfTouched* t = record(s))
        t->whole = true;
}

void psurfforgettouched(tnPsurf* s)
{
    psurfforgettopology(s);
    delete s->touched;
    s->touched = nullptr;
}

void psurfcatchup(tnPsurf* s)
{
    PsurfTouched* t = s->touched;
    if (t == nullptr)
        return;
    bool normals = present(s, tnGeometry::FACE_NORMAL, s->facenormals);
    bool centres = present(s, tnGeometry::FACE_CENTER, s->facecenters);
    bool sized = (!normals || s->facenormalsize == s->nfaces) &&
                 (!centres || s->facecentersize == s->nfaces);
    // Transformed fields stay as they are until an edit touches something.
    if (t->faces.empty() && t->nodes.empty() && sized && (normals || centres))
        return;
    std::unique_ptr<PsurfTouched> taken(t);
    s->touched = nullptr;
    if (taken->whole) {
        if (normals)
            psurffacenormals(s);
        if (centres)
            psurffacecenters(s);
        return;
    }
    std::vector<int>& faces = taken->faces;
    if (!taken->nodes.empty())
        facesOfMoved(s, *taken, faces);
    std::sort(faces.begin(), faces.end());
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
    faces.erase(std::lower_bound(faces.begin(), faces.end(), s->nfaces), faces.end());
    if (normals)
        catchUp(s, s->facenormals, s->facenormalsize, faces, psurffacenormal, psurffacenormals);
    if (centres)
        catchUp(s, s->facecenters, s->facecentersize, faces, psurffacecenter, psurffacecenters);
}
