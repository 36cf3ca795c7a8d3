#include "tnCollisionPair.h"

#include <cmath>

#include "BoxGap.h"
#include "CollisionSurface.h"
#include "tnArguments.h"
#include "tnCollision.h"
#include "tnCollisionQueue.h"
#include "tnGlobal.h"
#include "tnPolytopeDistance.h"
#include "tnPsurf.h"
#include "tnSegmentImp.h"

namespace {

const short KIND = 4;
// A pair made outside a queue tests with the queue's defaults.
const float DEFAULT_THRESHOLD = 0.0f;
const float DEFAULT_PRECISION = 2.0e-7f;

// No trace, no change of origin, absolute precision, negative distance; warm start per call.
option distanceOptions = {nullptr, 0, 0, 0, 1};

// What the distance routine returns beside the pair's own fields; never read.
struct DistanceScratch {
    float multipliers[4];
    int cycles;
    float gap;
    float centre[3];
    float radiusP, radiusQ;
    int status;
} scratch;

// Brings both surfaces' world fields up to date; false when either segment has no geometry.
bool worldSurfaces(tnSegmentImp* a, tnSegmentImp* b, tnPsurf*& sa, tnPsurf*& sb)
{
    float sphere[4];
    if (GetPsurfGlobals(a, sphere) != 0 || GetPsurfGlobals(b, sphere) != 0)
        return false;
    sa = collisionSurface(a);
    sb = collisionSurface(b);
    return sa != nullptr && sb != nullptr && sa->gnodes != nullptr && sb->gnodes != nullptr;
}

bool indicesBelow(const int* nodes, int count, int limit)
{
    for (int k = 0; k < count; k++)
        if (nodes[k] < 0 || nodes[k] >= limit)
            return false;
    return true;
}

}  // namespace

tnCollisionPair::tnCollisionPair(tnSegment*, tnSegment*, void*) : tnRefObject(KIND) {}

// Every segment of the library is a tnSegmentImp.
tnCollisionPairImp::tnCollisionPairImp(tnSegment* a, tnSegment* b, void* queue)
    : tnCollisionPair(a, b, queue), m_segA(static_cast<tnSegmentImp*>(a)),
      m_segB(static_cast<tnSegmentImp*>(b)), m_lastUpdate(0),
      m_queue(static_cast<tnCollisionQueue*>(queue)), m_flags(MARK), m_witnessA{}, m_witnessB{},
      m_separation{}, m_simplexSize(0), m_simplexA{}, m_simplexB{}, m_distance(0), m_featureA(-1),
      m_featureB(-1), m_kindA('n'), m_kindB('n'), m_listA(a ? a->getAttachmentList() : nullptr),
      m_listB(b ? b->getAttachmentList() : nullptr)
{
    // A pair without its two segments is in no list and tests as apart.
    if (!tnGiven(a, "tnCollisionPair", "segment") || !tnGiven(b, "tnCollisionPair", "segment"))
        return;
    // On each segment's list once: a pair leaving a segment of many pairs is searched for from both
    // ends, where the newest and the oldest are.
    setListedOnce();
    gList** lists[2] = {m_listA, m_listB};
    attach(lists, 2);
}

tnCollisionPairImp::~tnCollisionPairImp()
{
    setKeep(1);
    detach(nullptr);
    m_segA = m_segB = nullptr;
}

// The dying segment is only compared, never read: its own part is already destroyed.
void tnCollisionPairImp::detach(gList** list)
{
    tnSegment* dying = nullptr;
    if (list != nullptr && list == m_listA)
        dying = m_segA;
    else if (list != nullptr && list == m_listB)
        dying = m_segB;
    if (m_queue != nullptr)
        m_queue->pairLeft(this, dying);
    tnRefObject::detach(nullptr);
}

void tnCollisionPairImp::settle()
{
    if (m_queue != nullptr && m_settled < m_queue->m_swept)
        m_queue->settle(this);
}

int tnCollisionPairImp::collision()
{
    settle();
    return (m_flags & COLLIDING) ? 1 : 0;
}

float tnCollisionPairImp::distance()
{
    settle();
    return m_distance;
}

double tnCollisionPairImp::getLastUpdate()
{
    settle();
    return m_lastUpdate;
}

tnSegment* tnCollisionPairImp::getSegmentA() { return m_segA; }
tnSegment* tnCollisionPairImp::getSegmentB() { return m_segB; }

int tnCollisionPairImp::setCollision(int colliding)
{
    m_flags = colliding ? (m_flags | COLLIDING) : (m_flags & ~COLLIDING);
    return collision();
}

int tnCollisionPairImp::update(int type)
{
    settle();
    switch (type) {
    case 1:
        setCollision(bbox_check());
        break;
    case 2:
        setCollision(bsphere_check());
        break;
    case 3: {
        setCollision(0);
        bbox_check();
        float threshold = m_queue ? m_queue->getThreshold() : DEFAULT_THRESHOLD;
        if (threshold >= m_distance)
            setCollision(psurf_check());
        break;
    }
    case 4:
        setCollision(CheckCollision(m_segA, m_segB, nullptr, 0));
        break;
    case 5:
        if (setCollision(bbox_check()))
            setCollision(fast_seg_seg_int(m_segA, m_segB));
        break;
    default:
        break;
    }
    m_lastUpdate = static_cast<double>(tnGlobal::getTimestamp());
    return collision();
}

int tnCollisionPairImp::bbox_check()
{
    settle();
    tnPsurf *a, *b;
    if (!worldSurfaces(m_segA, m_segB, a, b))
        return 0;
    return boxGap(a->bbmin, a->bbmax, b->bbmin, b->bbmax, m_distance);
}

// A pair whose segment went has no spheres to test.
int tnCollisionPairImp::bsphere_check() { return m_segA && m_segB ? bsint(m_segA, m_segB) : 0; }

// A surface replaced or edited since the last test may have fewer nodes than the kept simplex
// names; such a test starts cold.
bool tnCollisionPairImp::warmStartFits(const tnPsurf* a, const tnPsurf* b) const
{
    return m_simplexSize >= 1 && m_simplexSize <= 4 &&
           indicesBelow(m_simplexA, m_simplexSize, a->nnodes) &&
           indicesBelow(m_simplexB, m_simplexSize, b->nnodes);
}

int tnCollisionPairImp::psurf_check()
{
    settle();
    tnPsurf *a, *b;
    if (!worldSurfaces(m_segA, m_segB, a, b))
        return 0;
    if (!warmStartFits(a, b))
        m_simplexSize = 0;
    distanceOptions.warmStart = static_cast<short>(m_simplexSize);
    float precision = m_queue ? m_queue->getPrecision() : DEFAULT_PRECISION;
    m_distance = Dist_Pol_Cvx(a->nnodes, b->nnodes, a->gnodes, b->gnodes, &distanceOptions,
                              precision, m_witnessA, m_witnessB, m_separation, &m_simplexSize,
                              m_simplexA, m_simplexB, scratch.multipliers, &scratch.cycles,
                              &scratch.gap, scratch.centre, &scratch.radiusP, &scratch.radiusQ,
                              &scratch.status);
    finditem(a, m_simplexSize, m_simplexA, &m_featureA, &m_kindA);
    finditem(b, m_simplexSize, m_simplexB, &m_featureB, &m_kindB);
    float threshold = m_queue ? m_queue->getThreshold() : DEFAULT_THRESHOLD;
    // A NaN distance counts as a collision.
    return (m_distance - threshold > 0) ? 0 : 1;
}

void tnCollisionPairImp::highlight()
{
    m_segB->highlight = 1;
    m_segA->highlight = 1;
}

void tnCollisionPairImp::un_highlight()
{
    m_segB->highlight = 0;
    m_segA->highlight = 0;
}
