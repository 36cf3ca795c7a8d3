#pragma once
// The global collision queue Q: the segment pairs tested for collision once per tick, the number
// of colliding pairs, their highlights and the host's collision and face callbacks.
#include <list>
#include <memory>
#include <utility>
#include <vector>

class gList;
class tnCallback;
class tnCollisionPair;
class tnCollisionPairImp;
class tnFigure;
class tnSegment;
class tnTypeTable;

class tnCollisionQueue {
public:
    // Called per queued segment with 1 when it is highlighted, else 0.
    typedef int (*CollisionCB)(tnSegment* segment, int colliding);
    // Called per queued segment with its touching faces and 1, or all its faces and 0; the list
    // lives only during the call.
    typedef int (*FaceCB)(tnSegment* segment, std::list<int>* faces, int colliding);
    typedef int (*SegmentFunc)(tnSegment* segment);

    // Binds "collision detection reset" on "simulation_pre".
    tnCollisionQueue();
    // Unbinds the reset callback and deletes every pair.
    ~tnCollisionQueue();
    tnCollisionQueue(const tnCollisionQueue&) = delete;
    tnCollisionQueue& operator=(const tnCollisionQueue&) = delete;

    // While active the simulation and playback steps update the queue every tick; 0 at load.
    int getActive() const { return m_active; }
    int setActive(int active);
    // Set for good by setActive and setDisplay.
    int getModified() const { return m_modified; }
    // 1 boxes, 2 spheres, 3 boxes then the convex distance, 4 crossing test, 5 boxes then the fast
    // surface test; any value is taken.
    int getType() const { return m_type; }
    int setType(int type);
    // 2 none, 4 highlight, 32 highlight faces; other values behave like none.
    int getDisplay() const { return m_display; }
    int setDisplay(int display);
    float getThreshold() const { return m_threshold; }
    int setThreshold(float threshold);
    // The precision every pair hands to the convex distance.
    float getPrecision() const { return m_precision; }
    int setCB(CollisionCB callback);
    int setFaceCB(FaceCB callback);

    tnTypeTable* getModes();
    tnTypeTable* getDisplayTypes();
    tnTypeTable* getTypes();

    // data: tnSegment*, as of the last rebuild, less the segments that no pair names any more: a
    // segment that goes leaves it at once (its pairs tell the queue as they die).
    gList* getSegments() { return m_segments; }
    // data: tnCollisionPair*, owned.
    gList* getPairs() { return m_pairs; }
    int getNumCollisions() const { return m_numCollisions; }

    // 0 when refused: the same segment, a pair of the two already, a segment without geometry or
    // of a camera figure.
    int add(tnSegment* a, tnSegment* b);
    // The segment against every segment of the scene.
    int add(tnSegment* s);
    // Every segment of the scene (segment A) against every segment of the figure.
    int add(tnFigure* f);
    int add(tnFigure* f, tnFigure* g);
    // Every two segments of the scene.
    int add();

    // 0 when there is no pair of the two.
    int remove(tnSegment* a, tnSegment* b);
    int remove(tnSegment* s);
    int remove(tnFigure* f);
    int remove(tnFigure* f, tnFigure* g);
    int remove();
    // Removes every pair inside the figure.
    int ignoreSelf(tnFigure* f);
    // Removes every pair inside the figure that collides now.
    int ignoreCurrent(tnFigure* f);

    tnCollisionPair* findpair(tnSegment* a, tnSegment* b);
    // Empties out, then puts in the partners of s, the latest pair's first; 1 when there are any.
    int findSegments(tnSegment* s, std::list<tnSegment*>& out);
    int accessSegments(SegmentFunc fn);
    // The distinct segments of the pairs in the order the pairs first name them; 0.
    int rebuild();
    // Tests every pair, highlights and reports; the number of colliding pairs. Under the box types
    // (1, 3, 5) only the pairs whose boxes come near are tested; every other pair takes the result
    // of its box test (apart, at the boxes' distance) the first time it is asked for.
    int update();

    // "collision detection reset": clears the highlight flag of every segment of the scene; 1.
    static int resetCollisionHighlights(void* queue, tnCallback* self);

private:
    friend class tnCollisionPairImp;

    // A pair leaves the queue; dying is its segment that is going away, or null.
    void pairLeft(tnCollisionPair* pair, tnSegment* dying);
    bool names(tnSegment* segment) const;
    void listedPartners(tnSegment* s, std::vector<std::pair<tnSegment*, tnSegment*>>& out);
    void dropSegment(tnSegment* segment);
    struct FaceLists;
    void highlightFaces(tnCollisionPair* pair, FaceLists& lists);
    void report(FaceLists& lists);
    // The pairs an update tests, in list order; false when it is to test every pair.
    bool nearPairs(std::vector<tnCollisionPairImp*>& out);
    // The pair takes what the last update's box pass found for it, when it was not tested there.
    void settle(tnCollisionPairImp* pair);
    void settleAll();

    struct Index;
    std::unique_ptr<Index> m_index;
    // Updates so far, and the last one whose box pass left results owed (0: none owed).
    unsigned long long m_frame = 0;
    unsigned long long m_swept = 0;

    int m_active = 0;
    gList* m_segments = nullptr;
    gList* m_pairs = nullptr;
    int m_numCollisions = 0;
    float m_threshold = 0.0f;
    float m_precision = 2.0e-7f;
    int m_type = 3;
    int m_display = 2;
    CollisionCB m_collisionCB = nullptr;
    int m_rebuildPending = 0;
    FaceCB m_faceCB = nullptr;
    int m_modified = 0;
    tnCallback* m_resetCallback = nullptr;
};

extern tnCollisionQueue Q;
