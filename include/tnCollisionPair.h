#pragma once
// A collision pair: two segments tested together by the collision queue. The pair hangs on the
// attached-record lists of both segments and dies with either of them.
#include "tnRefObject.h"

class gList;
class tnCollisionQueue;
class tnSegment;
class tnPsurf;
class tnSegmentImp;

class tnCollisionPair : public tnRefObject {
public:
    // Builds only the record base (kind 4); the implementation attaches itself.
    tnCollisionPair(tnSegment* a, tnSegment* b, void* queue);
    ~tnCollisionPair() override = default;

    void detach(gList** list) override = 0;
    // 1 when the world boxes overlap; the distance becomes the distance between the boxes.
    virtual int bbox_check() = 0;
    // 1 when the world bounding spheres overlap.
    virtual int bsphere_check() = 0;
    // The convex distance test; 1 when the distance is within the queue's threshold.
    virtual int psurf_check() = 0;
    // Runs the test of the collision type (1 to 5); the new collision flag.
    virtual int update(int type) = 0;
    virtual int collision() = 0;
    // Sets (clears) the highlight flag of segment B, then of segment A.
    virtual void highlight() = 0;
    virtual void un_highlight() = 0;
    virtual float distance() = 0;
    virtual tnSegment* getSegmentA() = 0;
    virtual tnSegment* getSegmentB() = 0;
};

class tnCollisionPairImp : public tnCollisionPair {
public:
    // Attaches to A's list, then B's; the queue (may be null for a pair of the host's) is not told.
    tnCollisionPairImp(tnSegment* a, tnSegment* b, void* queue);
    ~tnCollisionPairImp() override;

    // Leaves the queue and both segments' lists; deletes the pair unless it is kept. A list of one
    // of the two segments names the segment that is going away.
    void detach(gList** list) override;
    int bbox_check() override;
    int bsphere_check() override;
    int psurf_check() override;
    int update(int type) override;
    int collision() override;
    void highlight() override;
    void un_highlight() override;
    float distance() override;
    tnSegment* getSegmentA() override;
    tnSegment* getSegmentB() override;

    // The host's mark; set at construction, never read by the library.
    void mark() { m_flags |= MARK; }
    void unmark() { m_flags &= ~MARK; }
    int marked() const { return (m_flags & MARK) ? 1 : 0; }

    // What the last distance test found (world witnesses, separation A - B, final simplex, nearest
    // node 'n', edge 'e' or face 'f' and its index, -1 for none).
    const float* getWitnessA() const { return m_witnessA; }
    const float* getWitnessB() const { return m_witnessB; }
    const float* getSeparation() const { return m_separation; }
    int getSimplexSize() const { return m_simplexSize; }
    const int* getSimplexA() const { return m_simplexA; }
    const int* getSimplexB() const { return m_simplexB; }
    int getFeatureA() const { return m_featureA; }
    int getFeatureB() const { return m_featureB; }
    char getFeatureKindA() const { return m_kindA; }
    char getFeatureKindB() const { return m_kindB; }
    double getLastUpdate();

private:
    friend class tnCollisionQueue;
    enum : int { MARK = 0x1, COLLIDING = 0x2 };

    // Takes the queue's last box result first when the pair owes it one.
    void settle();

    int setCollision(int colliding);
    bool warmStartFits(const tnPsurf* a, const tnPsurf* b) const;

    // Both segments outlive the pair: a segment's end detaches the pair, which then deletes itself.
    tnSegmentImp* m_segA;
    tnSegmentImp* m_segB;
    double m_lastUpdate;
    // The queue that listed the pair; a queue deletes its listed pairs when it goes.
    tnCollisionQueue* m_queue;
    int m_flags;
    float m_witnessA[3];
    float m_witnessB[3];
    float m_separation[3];
    int m_simplexSize;
    int m_simplexA[4];
    int m_simplexB[4];
    float m_distance;
    int m_featureA;
    int m_featureB;
    char m_kindA;
    char m_kindB;
    // The segments' attached lists, to tell which one is going without touching it.
    gList** m_listA;
    gList** m_listB;
    // The queue's bookkeeping: the pair's place in the list order (later pairs have larger ones)
    // and the update whose result it holds.
    unsigned long long m_order = 0;
    unsigned long long m_settled = 0;
};
