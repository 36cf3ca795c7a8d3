#include "tnCollisionQueue.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "BoxGap.h"
#include "gList.h"
#include "CollisionSurface.h"
#include "tnArguments.h"
#include "tnCollision.h"
#include "tnCollisionPair.h"
#include "tnFigure.h"
#include "tnGlobal.h"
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

// What the queue knows of its pairs besides their list, kept in step with it: each pair under its
// two segments, and each segment's pairs in list order, with the world box the last box pass saw.
struct tnCollisionQueue::Index {
    using Pairs = std::list<tnCollisionPairImp*>;
    struct Segment {
        Pairs pairs;
        float min[3] = {0, 0, 0};
        float max[3] = {0, 0, 0};
    };
    struct Entry {
        tnCollisionPairImp* pair;
        Pairs::iterator inA, inB;
    };
    using Key = std::pair<tnSegment*, tnSegment*>;
    struct KeyHash {
        size_t operator()(const Key& k) const
        {
            std::hash<const void*> h;
            return h(k.first) * 0x9e3779b97f4a7c15ULL ^ h(k.second);
        }
    };
    // A segment with the order of the pair that names it first, B after A of the same pair.
    struct Named {
        unsigned long long order;
        int second;
        tnSegment* segment;
        Segment* entry;
    };

    std::unordered_map<Key, Entry, KeyHash> byKey;
    std::unordered_map<tnSegment*, Segment> bySegment;
    unsigned long long lastOrder = 0;
    // The last box pass: the timestamp before it, and after each surface it brought up to date the
    // order of the pair that first names the surface's segment and the timestamp then.
    int stampBefore = 0;
    std::vector<std::pair<unsigned long long, int>> stamps;

    static Key key(tnSegment* a, tnSegment* b)
    {
        return std::less<tnSegment*>()(a, b) ? Key(a, b) : Key(b, a);
    }

    tnCollisionPairImp* find(tnSegment* a, tnSegment* b) const
    {
        auto at = byKey.find(key(a, b));
        return at == byKey.end() ? nullptr : at->second.pair;
    }

    void enter(tnCollisionPairImp* pair)
    {
        tnSegment* a = pair->getSegmentA();
        tnSegment* b = pair->getSegmentB();
        Pairs& ofA = bySegment[a].pairs;
        Pairs& ofB = bySegment[b].pairs;
        byKey[key(a, b)] = {pair, ofA.insert(ofA.end(), pair), ofB.insert(ofB.end(), pair)};
    }

    void leave(tnCollisionPair* pair)
    {
        tnSegment* a = pair->getSegmentA();
        tnSegment* b = pair->getSegmentB();
        auto at = byKey.find(key(a, b));
        if (at == byKey.end() || at->second.pair != pair)
            return;
        unlist(a, at->second.inA);
        unlist(b, at->second.inB);
        byKey.erase(at);
    }

    void unlist(tnSegment* segment, Pairs::iterator place)
    {
        auto at = bySegment.find(segment);
        at->second.pairs.erase(place);
        if (at->second.pairs.empty())
            bySegment.erase(at);
    }

    // The segments in the order the pair list first names them.
    std::vector<Named> firstNamed()
    {
        std::vector<Named> out;
        out.reserve(bySegment.size());
        for (auto& [segment, entry] : bySegment) {
            tnCollisionPairImp* first = entry.pairs.front();
            out.push_back({first->m_order, first->getSegmentB() == segment ? 1 : 0, segment, &entry});
        }
        std::sort(out.begin(), out.end(), [](const Named& x, const Named& y) {
            return x.order != y.order ? x.order < y.order : x.second < y.second;
        });
        return out;
    }

    // The timestamp a pair of that order read when the box pass reached it.
    int stampAt(unsigned long long order) const
    {
        auto after = std::upper_bound(stamps.begin(), stamps.end(), order,
                                      [](unsigned long long o, const std::pair<unsigned long long, int>& s) {
                                          return o < s.first;
                                      });
        return after == stamps.begin() ? stampBefore : std::prev(after)->second;
    }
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

tnCollisionQueue::tnCollisionQueue() : m_index(new Index)
{
    gList::keepIndex(&m_pairs);
    gList::keepIndex(&m_segments);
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
    auto* pair = new tnCollisionPairImp(a, b, this);
    pair->m_order = ++m_index->lastOrder;
    pair->m_settled = m_frame;
    gList::append(&m_pairs, pair);
    m_index->enter(pair);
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

// The removals below collect their pairs first: the index and the lists change while pairs go.
// The pairs of s whose partner the segment list holds: those that removing s against every listed
// segment takes. Each as (partner, s).
void tnCollisionQueue::listedPartners(tnSegment* s, std::vector<std::pair<tnSegment*, tnSegment*>>& out)
{
    auto at = m_index->bySegment.find(s);
    if (at == m_index->bySegment.end())
        return;
    out.reserve(out.size() + at->second.pairs.size());
    for (tnCollisionPairImp* pair : at->second.pairs) {
        tnSegment* t = pair->getSegmentA() == s ? pair->getSegmentB() : pair->getSegmentA();
        if (hasNode(m_segments, t))
            out.emplace_back(t, s);
    }
}

int tnCollisionQueue::remove(tnSegment* s)
{
    if (!tnGiven(s, "tnCollisionQueue::remove", "segment"))
        return 1;
    std::vector<std::pair<tnSegment*, tnSegment*>> going;
    listedPartners(s, going);
    for (auto& [t, own] : going)
        remove(own, t);
    return 1;
}

int tnCollisionQueue::remove(tnFigure* f)
{
    if (!tnGiven(f, "tnCollisionQueue::remove", "figure"))
        return 1;
    std::vector<std::pair<tnSegment*, tnSegment*>> going;
    for (tnSegment* s : gList::snapshot<tnSegment>(f->getSegments()))
        listedPartners(s, going);
    for (auto& [t, s] : going)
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

// Every pair of two listed segments, found from the pairs rather than from every two segments.
int tnCollisionQueue::remove()
{
    std::vector<std::pair<tnSegment*, tnSegment*>> going;
    firstPair(m_pairs, [this, &going](tnCollisionPair* pair) {
        tnSegment* a = pair->getSegmentA();
        tnSegment* b = pair->getSegmentB();
        if (hasNode(m_segments, a) && hasNode(m_segments, b))
            going.emplace_back(a, b);
        return false;
    });
    for (auto& [a, b] : going)
        remove(a, b);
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

tnCollisionPair* tnCollisionQueue::findpair(tnSegment* a, tnSegment* b) { return m_index->find(a, b); }

int tnCollisionQueue::findSegments(tnSegment* s, std::list<tnSegment*>& out)
{
    out.clear();
    auto at = s ? m_index->bySegment.find(s) : m_index->bySegment.end();
    if (at == m_index->bySegment.end())
        return 0;
    for (tnCollisionPairImp* pair : at->second.pairs)
        out.push_front(pair->getSegmentA() == s ? pair->getSegmentB() : pair->getSegmentA());
    return 1;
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
    for (const Index::Named& named : m_index->firstNamed())
        gList::append(&m_segments, named.segment);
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
    m_frame++;
    std::vector<tnCollisionPairImp*> tested;
    const bool near = nearPairs(tested);
    if (!near) {
        settleAll();
        m_swept = 0;
        tested = gList::snapshot<tnCollisionPairImp>(m_pairs);
    }
    for (tnCollisionPairImp* pair : tested) {
        const int colliding = pair->update(m_type);
        // The box pass brought every surface up to date first; the pair keeps the timestamp a
        // walk in list order would have shown it.
        if (near)
            pair->m_lastUpdate = static_cast<double>(m_index->stampAt(pair->m_order));
        if (colliding == 0)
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
    m_index->leave(pair);
    m_rebuildPending = 1;
    if (dying != nullptr)
        dropSegment(dying);
    // A segment that no pair names any more has nothing to tell the queue when it goes.
    for (tnSegment* s : {pair->getSegmentA(), pair->getSegmentB()})
        if (s != dying && hasNode(m_segments, s) && !names(s))
            dropSegment(s);
}

bool tnCollisionQueue::names(tnSegment* segment) const { return m_index->bySegment.count(segment) != 0; }

void tnCollisionQueue::dropSegment(tnSegment* segment)
{
    if (m_segments != nullptr)
        deletecirclistdata(&m_segments, segment, nullptr, nullptr);
}

// ---- the box pass ----

namespace {

// A segment's box for the sweep, grown by the margin at its upper ends.
struct SweptBox {
    double lo[3];
    double hi[3];
    tnSegment* segment;
};

bool finiteBox(const float min[3], const float max[3])
{
    for (int k = 0; k < 3; k++)
        if (!std::isfinite(min[k]) || !std::isfinite(max[k]))
            return false;
    return true;
}

bool overlapOn(const SweptBox& a, const SweptBox& b, int axis)
{
    return a.lo[axis] <= b.hi[axis] && b.lo[axis] <= a.hi[axis];
}

// The axis along which the boxes' centres spread widest: the sweep along it meets fewest boxes.
int widestAxis(const std::vector<SweptBox>& boxes)
{
    double low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    for (size_t i = 0; i < boxes.size(); i++)
        for (int k = 0; k < 3; k++) {
            double centre = boxes[i].lo[k] + boxes[i].hi[k];
            low[k] = i == 0 ? centre : std::min(low[k], centre);
            high[k] = i == 0 ? centre : std::max(high[k], centre);
        }
    int axis = 0;
    for (int k = 1; k < 3; k++)
        if (high[k] - low[k] > high[axis] - low[axis])
            axis = k;
    return axis;
}

// Calls meet on every two boxes that overlap on all three axes: a sweep over the box ends along
// one axis, so that only boxes that overlap along it are compared.
template <class Meet>
void sweep(std::vector<SweptBox>& boxes, Meet meet)
{
    const int axis = widestAxis(boxes);
    std::sort(boxes.begin(), boxes.end(),
              [axis](const SweptBox& x, const SweptBox& y) { return x.lo[axis] < y.lo[axis]; });
    std::vector<const SweptBox*> open;
    for (const SweptBox& box : boxes) {
        size_t kept = 0;
        for (const SweptBox* other : open)
            if (other->hi[axis] >= box.lo[axis])
                open[kept++] = other;
        open.resize(kept);
        for (const SweptBox* other : open)
            if (overlapOn(box, *other, (axis + 1) % 3) && overlapOn(box, *other, (axis + 2) % 3))
                meet(box.segment, other->segment);
        open.push_back(&box);
    }
}

// Boxes farther apart than this on some axis give a box distance above the threshold however the
// test rounds (a gap below 1e-18 squares to 0 in floats); pairs nearer than it are tested.
double sweepMargin(int type, float threshold)
{
    if (type != 3)
        return 0;
    return std::max(static_cast<double>(threshold), 0.0) * (1 + 1e-5) + 1e-18;
}

}  // namespace

bool tnCollisionQueue::nearPairs(std::vector<tnCollisionPairImp*>& out)
{
    if (m_type != 1 && m_type != 3 && m_type != 5)
        return false;
    Index& index = *m_index;
    std::vector<Index::Named> named = index.firstNamed();
    // A segment whose surface cannot be brought up to date changes which surfaces a walk reaches
    // in which pair; such a queue is walked.
    for (const Index::Named& n : named) {
        tnPsurf* s = collisionSurface(n.segment);
        if (s == nullptr || s->nodes == nullptr)
            return false;
    }
    // Surfaces are brought up to date in the order a walk of the pairs first reaches them.
    const int before = tnGlobal::getTimestamp();
    std::vector<std::pair<unsigned long long, int>> stamps;
    std::vector<char> usable(named.size(), 0);
    std::vector<float> boxes(6 * named.size(), 0.0f);
    bool failed = false;
    for (size_t i = 0; i < named.size(); i++) {
        const int was = tnGlobal::getTimestamp();
        float sphere[4];
        tnPsurf* s = GetPsurfGlobals(named[i].segment, sphere) == 0 ? collisionSurface(named[i].segment) : nullptr;
        if (tnGlobal::getTimestamp() != was)
            stamps.emplace_back(named[i].order, tnGlobal::getTimestamp());
        usable[i] = s != nullptr && s->gnodes != nullptr;
        failed = failed || !usable[i];
        if (usable[i]) {
            std::copy(s->bbmin, s->bbmin + 3, &boxes[6 * i]);
            std::copy(s->bbmax, s->bbmax + 3, &boxes[6 * i + 3]);
        }
    }
    // The pairs of a segment without a box are tested whole, and may read what they owe.
    if (failed)
        settleAll();
    index.stampBefore = before;
    index.stamps = std::move(stamps);
    m_swept = m_frame;

    auto take = [this, &out](tnCollisionPairImp* pair) {
        if (pair != nullptr && pair->m_settled != m_frame) {
            pair->m_settled = m_frame;
            out.push_back(pair);
        }
    };
    const double margin = sweepMargin(m_type, m_threshold);
    std::vector<SweptBox> swept;
    swept.reserve(named.size());
    for (size_t i = 0; i < named.size(); i++) {
        Index::Segment& entry = *named[i].entry;
        std::copy(&boxes[6 * i], &boxes[6 * i + 3], entry.min);
        std::copy(&boxes[6 * i + 3], &boxes[6 * i + 6], entry.max);
        // A box that is not finite may overlap anything.
        if (!usable[i] || !finiteBox(entry.min, entry.max)) {
            for (tnCollisionPairImp* pair : entry.pairs)
                take(pair);
            continue;
        }
        SweptBox box{};
        for (int k = 0; k < 3; k++) {
            box.lo[k] = entry.min[k];
            box.hi[k] = static_cast<double>(entry.max[k]) + margin;
        }
        box.segment = named[i].segment;
        swept.push_back(box);
    }
    sweep(swept, [&](tnSegment* a, tnSegment* b) { take(index.find(a, b)); });
    std::sort(out.begin(), out.end(), [](const tnCollisionPairImp* x, const tnCollisionPairImp* y) {
        return x->m_order < y->m_order;
    });
    return true;
}

void tnCollisionQueue::settle(tnCollisionPairImp* pair)
{
    if (pair->m_settled >= m_swept)
        return;
    pair->m_settled = m_swept;
    auto a = m_index->bySegment.find(pair->getSegmentA());
    auto b = m_index->bySegment.find(pair->getSegmentB());
    if (a == m_index->bySegment.end() || b == m_index->bySegment.end())
        return;
    pair->m_flags &= ~tnCollisionPairImp::COLLIDING;
    boxGap(a->second.min, a->second.max, b->second.min, b->second.max, pair->m_distance);
    pair->m_lastUpdate = static_cast<double>(m_index->stampAt(pair->m_order));
}

void tnCollisionQueue::settleAll()
{
    if (m_swept == 0)
        return;
    firstPair(m_pairs, [this](tnCollisionPair* pair) {
        settle(static_cast<tnCollisionPairImp*>(pair));
        return false;
    });
}
