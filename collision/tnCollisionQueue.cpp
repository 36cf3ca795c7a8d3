#include "tnCollisionQueue.h"

#include <cmath>
#include <unordered_map>
#include <vector>

#include "gList.h"
#include "CollisionSurface.h"
#include "tnArguments.h"
#include "tnCollision.h"
#include "tnCollisionPair.h"
#include "tnFigure.h"
#include "tnHandle.h"
#include "tnMessages.h"
#include "tnPsurf.h"
#include "tnScene.h"
#include "tnSegment.h"
#include "tnSim.h"
#include "tnTypeTable.h"

tnCollisionQueue Q;

// The touching faces found for each segment during one update; the keys are only compared.
struct tnCollisionQueue::FaceLists {
    std::unordered_map<tnSegment*, std::list<int>> bySegment;
};

namespace {

bool isCamera(tnSegment* segment)
{
    tnFigure* figure = segment->getFigure();
    return figure != nullptr && figure->isCamera();
}

bool hasNode(gList* list, void* datum) { return list && list->findNode(datum, nullptr) != nullptr; }

// The host's callbacks may delete segments: a segment gone since the snapshot is skipped.
std::vector<tnHandle<tnSegment>> handles(gList* list)
{
    std::vector<tnHandle<tnSegment>> out;
    for (tnSegment* s : gList::snapshot<tnSegment>(list))
        out.emplace_back(s);
    return out;
}

gList* sceneSegments() { return env ? env->getSegments() : nullptr; }

// Calls visit on every pair in list order until it returns true; the pair it stopped at, or null.
// visit must not change the list.
template <class Visit>
tnCollisionPair* firstPair(gList* pairs, Visit visit)
{
    for (gList* node = gList::iterator(pairs, nullptr); node; node = gList::iterator(pairs, node)) {
        auto* pair = static_cast<tnCollisionPair*>(node->data);
        if (visit(pair))
            return pair;
    }
    return nullptr;
}

}  // namespace

tnCollisionQueue::tnCollisionQueue()
{
    m_resetCallback = tnSim::bindCallback("simulation_pre", "collision detection reset",
                                          resetCollisionHighlights, this);
}

tnCollisionQueue::~tnCollisionQueue()
{
    tnSim::unbindCallback(m_resetCallback);
    gList::destroy(&m_segments, nullptr);
    while (m_pairs != nullptr)
        delete static_cast<tnCollisionPair*>(gList::iterator(m_pairs, nullptr)->data);
}

int tnCollisionQueue::setActive(int active)
{
    m_active = active;
    m_modified = 1;
    return 1;
}

int tnCollisionQueue::setType(int type)
{
    m_type = type;
    return 1;
}

int tnCollisionQueue::setDisplay(int display)
{
    m_display = display;
    m_modified = 1;
    return 1;
}

int tnCollisionQueue::setThreshold(float threshold)
{
    if (!std::isfinite(threshold)) {
        error("tnCollisionQueue::setThreshold: %g is no threshold\n", threshold);
        return 0;
    }
    m_threshold = threshold;
    return 1;
}

int tnCollisionQueue::setCB(CollisionCB callback)
{
    m_collisionCB = callback;
    return 1;
}

int tnCollisionQueue::setFaceCB(FaceCB callback)
{
    m_faceCB = callback;
    return 1;
}

tnTypeTable* tnCollisionQueue::getModes() { return tnTypeTable::findTable("collision_modes"); }
tnTypeTable* tnCollisionQueue::getDisplayTypes() { return tnTypeTable::findTable("collision_display"); }
tnTypeTable* tnCollisionQueue::getTypes() { return tnTypeTable::findTable("collision_types"); }

// A null segment is refused like one without geometry.
int tnCollisionQueue::add(tnSegment* a, tnSegment* b)
{
    if (!tnGiven(a, "tnCollisionQueue::add", "segment") || !tnGiven(b, "tnCollisionQueue::add", "segment"))
        return 0;
    if (a == b || findpair(a, b) != nullptr)
        return 0;
    if (a == nullptr || b == nullptr || a->getGeometry() == nullptr || b->getGeometry() == nullptr)
        return 0;
    if (isCamera(a) || isCamera(b))
        return 0;
    gList::append(&m_pairs, new tnCollisionPairImp(a, b, this));
    return 1;
}

int tnCollisionQueue::add(tnSegment* s)
{
    if (!tnGiven(s, "tnCollisionQueue::add", "segment"))
        return 1;
    for (tnSegment* t : gList::snapshot<tnSegment>(sceneSegments()))
        add(s, t);
    return 1;
}

int tnCollisionQueue::add(tnFigure* f)
{
    if (!tnGiven(f, "tnCollisionQueue::add", "figure"))
        return 1;
    for (tnSegment* s : gList::snapshot<tnSegment>(f->getSegments()))
        for (tnSegment* t : gList::snapshot<tnSegment>(sceneSegments()))
            add(t, s);
    return 1;
}

int tnCollisionQueue::add(tnFigure* f, tnFigure* g)
{
    if (!tnGiven(f, "tnCollisionQueue::add", "figure") || !tnGiven(g, "tnCollisionQueue::add", "figure"))
        return 1;
    for (tnSegment* s : gList::snapshot<tnSegment>(f->getSegments()))
        for (tnSegment* t : gList::snapshot<tnSegment>(g->getSegments()))
            add(s, t);
    return 1;
}

int tnCollisionQueue::add()
{
    std::vector<tnSegment*> all = gList::snapshot<tnSegment>(sceneSegments());
    for (size_t i = 0; i < all.size(); i++)
        for (size_t j = i + 1; j < all.size(); j++)
            add(all[i], all[j]);
    return 1;
}

int tnCollisionQueue::remove(tnSegment* a, tnSegment* b)
{
    if (!tnGiven(a, "tnCollisionQueue::remove", "segment") || !tnGiven(b, "tnCollisionQueue::remove", "segment"))
        return 0;
    tnCollisionPair* pair = findpair(a, b);
    if (pair == nullptr)
        return 0;
    gList::deleteNode(&m_pairs, m_pairs->findNode(pair, nullptr), nullptr);
    pair->un_highlight();
    delete pair;
    return 1;
}

// The segment list shrinks while pairs go, so the loops below walk copies of it.
int tnCollisionQueue::remove(tnSegment* s)
{
    if (!tnGiven(s, "tnCollisionQueue::remove", "segment"))
        return 1;
    for (tnSegment* t : gList::snapshot<tnSegment>(m_segments))
        remove(s, t);
    return 1;
}

int tnCollisionQueue::remove(tnFigure* f)
{
    if (!tnGiven(f, "tnCollisionQueue::remove", "figure"))
        return 1;
    for (tnSegment* t : gList::snapshot<tnSegment>(m_segments))
        for (tnSegment* s : gList::snapshot<tnSegment>(f->getSegments()))
            remove(t, s);
    return 1;
}

int tnCollisionQueue::remove(tnFigure* f, tnFigure* g)
{
    if (!tnGiven(f, "tnCollisionQueue::remove", "figure") || !tnGiven(g, "tnCollisionQueue::remove", "figure"))
        return 1;
    for (tnSegment* s : gList::snapshot<tnSegment>(f->getSegments()))
        for (tnSegment* t : gList::snapshot<tnSegment>(g->getSegments()))
            remove(s, t);
    return 1;
}

int tnCollisionQueue::remove()
{
    std::vector<tnSegment*> all = gList::snapshot<tnSegment>(m_segments);
    for (size_t i = 0; i < all.size(); i++)
        for (size_t j = i + 1; j < all.size(); j++)
            remove(all[i], all[j]);
    return 1;
}

int tnCollisionQueue::ignoreSelf(tnFigure* f)
{
    if (!tnGiven(f, "tnCollisionQueue::ignoreSelf", "figure"))
        return 1;
    std::vector<tnSegment*> own = gList::snapshot<tnSegment>(f->getSegments());
    for (size_t i = 0; i < own.size(); i++)
        for (size_t j = i + 1; j < own.size(); j++)
            remove(own[i], own[j]);
    return 1;
}

int tnCollisionQueue::ignoreCurrent(tnFigure* f)
{
    if (!tnGiven(f, "tnCollisionQueue::ignoreCurrent", "figure"))
        return 1;
    gList* node = gList::iterator(m_pairs, nullptr);
    while (node != nullptr) {
        auto* pair = static_cast<tnCollisionPair*>(node->data);
        gList* next = gList::iterator(m_pairs, node);
        tnSegment* a = pair->getSegmentA();
        tnSegment* b = pair->getSegmentB();
        if (pair->collision() && a->getFigure() == f && b->getFigure() == f)
            remove(a, b);
        node = next;
    }
    return 1;
}

tnCollisionPair* tnCollisionQueue::findpair(tnSegment* a, tnSegment* b)
{
    return firstPair(m_pairs, [a, b](tnCollisionPair* pair) {
        tnSegment* pa = pair->getSegmentA();
        tnSegment* pb = pair->getSegmentB();
        return (pa == a && pb == b) || (pa == b && pb == a);
    });
}

int tnCollisionQueue::findSegments(tnSegment* s, std::list<tnSegment*>& out)
{
    out.clear();
    if (s == nullptr)
        return 0;
    firstPair(m_pairs, [s, &out](tnCollisionPair* pair) {
        if (pair->getSegmentA() == s)
            out.push_front(pair->getSegmentB());
        else if (pair->getSegmentB() == s)
            out.push_front(pair->getSegmentA());
        return false;
    });
    return out.empty() ? 0 : 1;
}

int tnCollisionQueue::accessSegments(SegmentFunc fn)
{
    if (fn == nullptr) {
        error("tnCollisionQueue::accessSegments: no function\n");
        return 1;
    }
    for (const tnHandle<tnSegment>& s : handles(m_segments))
        if (tnSegment* segment = s.get())
            fn(segment);
    return 1;
}

int tnCollisionQueue::rebuild()
{
    gList::destroy(&m_segments, nullptr);
    firstPair(m_pairs, [this](tnCollisionPair* pair) {
        addcirclist(&m_segments, pair->getSegmentA());
        addcirclist(&m_segments, pair->getSegmentB());
        return false;
    });
    return 0;
}

int tnCollisionQueue::update()
{
    FaceLists lists;
    if (m_rebuildPending) {
        rebuild();
        m_rebuildPending = 0;
    }
    m_numCollisions = 0;
    for (tnCollisionPair* pair : gList::snapshot<tnCollisionPair>(m_pairs)) {
        if (pair->update(m_type) == 0)
            continue;
        m_numCollisions++;
        if (m_display == 4)
            pair->highlight();
        else if (m_display == 32)
            highlightFaces(pair, lists);
    }
    report(lists);
    return m_numCollisions;
}

// Faces are put at the front, so the latest pair's faces come first in a segment's list.
void tnCollisionQueue::highlightFaces(tnCollisionPair* pair, FaceLists& lists)
{
    tnSegment* a = pair->getSegmentA();
    tnSegment* b = pair->getSegmentB();
    tnPsurf* sa = collisionSurface(a);
    tnPsurf* sb = collisionSurface(b);
    if (sa == nullptr || sb == nullptr)
        return;
    pair->highlight();
    float sphere[4];
    GetPsurfGlobals(a, sphere);
    GetPsurfGlobals(b, sphere);
    std::list<int>& facesA = lists.bySegment[a];
    for (int i = 0; i < sa->nfaces; i++)
        if (fast_face_psurf_int(sa, i, sb) == 1)
            facesA.push_front(i);
    std::list<int>& facesB = lists.bySegment[b];
    for (int i = 0; i < sb->nfaces; i++)
        if (fast_face_psurf_int(sb, i, sa) == 1)
            facesB.push_front(i);
}

void tnCollisionQueue::report(FaceLists& lists)
{
    if (m_display != 4 && m_display != 32)
        return;
    for (const tnHandle<tnSegment>& handle : handles(m_segments)) {
        tnSegment* s = handle.get();
        if (s == nullptr)
            continue;
        if (m_display == 4) {
            if (m_collisionCB != nullptr)
                m_collisionCB(s, s->highlight ? 1 : 0);
            continue;
        }
        if (s->highlight) {
            auto found = lists.bySegment.find(s);
            if (found == lists.bySegment.end())
                continue;
            if (m_faceCB != nullptr)
                m_faceCB(s, &found->second, 1);
            lists.bySegment.erase(found);
            continue;
        }
        tnPsurf* surface = collisionSurface(s);
        if (surface == nullptr || m_faceCB == nullptr)
            continue;
        std::list<int> all;
        for (int i = 0; i < surface->nfaces; i++)
            all.push_front(i);
        m_faceCB(s, &all, 0);
    }
}

int tnCollisionQueue::resetCollisionHighlights(void*, tnCallback*)
{
    for (tnSegment* s : gList::snapshot<tnSegment>(sceneSegments()))
        s->highlight = 0;
    return 1;
}

void tnCollisionQueue::pairLeft(tnCollisionPair* pair, tnSegment* dying)
{
    if (m_pairs != nullptr)
        gList::deleteNode(&m_pairs, m_pairs->findNode(pair, nullptr), nullptr);
    m_rebuildPending = 1;
    if (dying != nullptr)
        dropSegment(dying);
    // A segment that no pair names any more has nothing to tell the queue when it goes.
    for (tnSegment* s : {pair->getSegmentA(), pair->getSegmentB()})
        if (s != dying && hasNode(m_segments, s) && !names(s))
            dropSegment(s);
}

bool tnCollisionQueue::names(tnSegment* segment) const
{
    return firstPair(m_pairs, [segment](tnCollisionPair* pair) {
        return pair->getSegmentA() == segment || pair->getSegmentB() == segment;
    }) != nullptr;
}

void tnCollisionQueue::dropSegment(tnSegment* segment)
{
    if (m_segments != nullptr)
        deletecirclistdata(&m_segments, segment, nullptr, nullptr);
}
