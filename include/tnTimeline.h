#pragma once
// The timeline: the motions to be played, kept sorted, and the actions that start, apply and end
// them frame by frame while the motion system runs. One timeline is made by the start-up and kept
// in tn; the simulation tick advances the frame, applies the active motions and, after the solver,
// runs the end and start actions of the new frame.
#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tnSubject.h"

class gList;
class tnMotion;

class tnTimeline : public tnSubject {
public:
    tnTimeline();
    // The motions stay; they forget the timeline.
    ~tnTimeline() override;
    tnTimeline(const tnTimeline&) = delete;
    tnTimeline& operator=(const tnTimeline&) = delete;

    // Taken on entry by a call that runs callbacks or motions' actions and goes on after them:
    // standing() is false once the timeline was deleted meanwhile, and a later timeline at the
    // same address is not taken for it.
    class Watch {
    public:
        explicit Watch(const tnTimeline* timeline);
        bool standing() const;

    private:
        const tnTimeline* m_timeline;
        std::uint64_t m_serial;
    };

    // Appends the motion, takes it off the timeline it was on, sets its timeline, sorts and tells
    // the observers; 1 (0 for null).
    int add(tnMotion* motion);
    // Takes every entry of the motion off, clears its timeline and tells the observers; 1.
    int remove(tnMotion* motion);
    int numMotions() const { return static_cast<int>(m_motions.size() - m_gaps); }
    const std::vector<tnMotion*>& getMotions() const
    {
        closeGaps();
        return m_motions;
    }
    // The motions in list order in one gList kept by the timeline and rebuilt by every call.
    gList* getMotionList();
    // The first motion in list order of that name, null when none.
    tnMotion* findMotion(const char* name) const;

    // Orders the motions: initialised ones first; then groups and figures by descending name, a
    // group's own motion after its members, earlier start and shorter duration first. Stable. 1.
    int sort();
    // Told by a listed motion whose start, duration, group, figure, type or initialisation
    // changed: the next add puts it back in place.
    void keyChanged(tnMotion* motion);
    // Told by a listed motion whose active flag changed.
    void activeChanged(tnMotion* motion);
    // Gives the motions the orders every timeline owes them, in the order the timelines were
    // ordered: run before a motion's order is read or set.
    static void numberPending();
    // A listed motion's order was set by hand: the next add numbers every place again, as a whole
    // sort does.
    void orderSet() { m_numbered = 0; }

    // The end-frame then start-frame actions of the current frame; 1 while some motion ends after
    // it, else 0 (also when an action deleted the timeline, which stops the call).
    int updateMotions();
    int executePreActions();
    int applyActiveMotions();
    int executePostActions();

    // Begins a run of the motion system from the current frame; 1, or 0 when a pre-action deleted
    // the timeline (the motion system then stays off).
    int startTime(int record);
    // Runs the pending post-actions and switches the motion system off; 1.
    int stopTime();
    // Resets every motion and starts a run from frame 0; 1, or 0 when a callback or an action
    // deleted the timeline, which stops the call there.
    int execute(int record);

    // Puts the frame's recorded values into the scene and makes it current; the frame before. A
    // frame below 0 or beyond tnMotion::MAX_FRAME is refused with an error: the current frame.
    long setTime(long frame, int withConstraints);
    // The same for a time in seconds through the realtime channel; the frame before.
    long setRealtime(float time, int interpolate, int withConstraints);
    long getTime() const;
    // Moves the current frame by frames within [0, total duration]; what setTime returns.
    long step(int frames);
    // Prepares the recording channels and records the frame into them; 1.
    int setFrame(int frame);
    // The latest end over the motions (switched-off ones skipped when asked); 0 when none.
    long getDuration(int skipOff) const;

    // Shift the motions that start at or after at; 0 with an error when a motion would be cut.
    int insertTime(long at, long frames);
    int deleteTime(long at, long frames);

    // Starts (start not 0) or stops playing the recording channels. type names a row of
    // playback_types; first and last -1 stand for frame 0 and the total duration. A start while
    // this timeline plays changes nothing. 0 with an error for an unknown type, for real time
    // without a realtime channel, or for a start while another timeline plays; else 1.
    int playback(int start, const char* type, int first, int last);

    // 0 frame by frame, anything else real time.
    int playbackMode = 0;
    void setPlaybackMode(int mode) { playbackMode = mode; }
    int getPlaybackMode() const { return playbackMode; }
    // A factor that is not finite is refused with an error and the old one kept.
    void setRealtimeFactor(float factor);
    float getRealtimeFactor() const { return m_realtimeFactor; }
    void setInterpolate(int on) { m_interpolate = on; }
    int getInterpolate() const { return m_interpolate; }

private:
    // The motions listed now, each called while it is still alive and on this timeline.
    template <class Action>
    void forEachListed(Action action);

    // A tick visits only the motions whose frame it is: the listed motions are indexed by start
    // frame, end frame and active flag. Changes mark motions stale; the index catches up at the
    // start of a walk, never during one, so that it tells what the list held when the walk began.
    enum class Indexed { starting, ending, active };
    struct Span {
        long start;
        long end;
    };
    struct Walk;
    // How a walk of the indexed motions went: over every listed motion from the start (plain), over
    // the indexed ones only, or over those up to a place and every listed one after it.
    struct WalkOutcome {
        bool plain = false;
        size_t switchedAfter = SIZE_MAX;
    };
    // Calls the action, in list order, for each listed motion of the index entry that is alive and
    // listed at its turn, as forEachListed does for all; once the list or the keys change under
    // the walk it goes on as forEachListed from the place reached. switched is told the motions
    // at and before that place first.
    template <class Action, class Switched>
    WalkOutcome forEachIndexed(Indexed which, long frame, Action action, Switched switched);
    std::vector<tnMotion*> indexedAt(Indexed which, long frame) const;
    void markStale(const tnMotion* motion);
    void pushStale(const tnMotion* motion);
    void refreshIndex();
    void index(tnMotion* motion);
    void unindex(const tnMotion* motion);
    // Ranks rise along the list: places in list order without a walk, kept over gaps closing.
    void rankOwed();
    // Every change of the list comes here first: walks under way keep what the list held.
    void beforeListChange() const;
    bool lists(const tnMotion* motion) const;
    // Every motion starting at or after at moves by frames; their groups follow.
    void shiftFrom(long at, long frames);
    // false with an error when the shift or a motion it moves would leave the frames motions reach.
    bool shiftFits(long at, long frames) const;

    // What a stable sort of the whole list gives, from the list kept in order but for the moved
    // motions; then every motion's order is its place.
    void restoreOrder();
    // Puts the few moved motions back among the others, which are still in order.
    void placeMoved();
    // Where the motion's entries are; the only one is looked for from where it was placed last.
    std::vector<size_t> placesOf(const tnMotion* motion, int entries) const;
    size_t placeOf(const tnMotion* motion) const;
    // Takes out the entries of motions that left, which were only emptied: a motion leaves
    // without a walk over the list.
    void closeGaps() const;
    // Orders numbering the places from m_numbered on are owed, after those owed before.
    void oweNumbers();
    void numberOrders();

    // Not owned; a motion takes itself off when it goes. Null entries are gaps its leaving made.
    mutable std::vector<tnMotion*> m_motions;
    mutable size_t m_gaps = 0;
    mutable size_t m_firstGap = SIZE_MAX;
    // How many entries of m_motions hold each motion.
    std::unordered_map<const tnMotion*, int> m_entries;
    // The entries before this hold their place as their order; while numbers are owed, those
    // from here on are given theirs before any order is read or set, or any entry goes.
    mutable size_t m_numbered = 0;
    // Listed motions whose place may have changed since the list was last in order; a motion
    // leaves the set when it leaves the list.
    std::unordered_set<const tnMotion*> m_moved;
    // Figure and group renames counted when the list was last in order: any since, and the names
    // it is ordered by may have changed.
    unsigned long m_renamesSeen = 0;
    gList* m_motionList = nullptr;

    std::unordered_map<const tnMotion*, Span> m_spans;
    std::unordered_map<long, std::unordered_set<tnMotion*>> m_starting;
    std::map<long, std::unordered_set<tnMotion*>> m_ending;
    std::unordered_set<tnMotion*> m_active;
    // Motions changed since the index was last brought up to date, repeats allowed: a cleared
    // vector costs nothing, unlike a hash set's buckets.
    std::vector<const tnMotion*> m_stale;
    // Raised by every change of the list or of a listed motion's keys, and of its active flag.
    mutable unsigned long m_listVersion = 0;
    unsigned long m_activeVersion = 0;
    // The walks under way, innermost last.
    mutable std::vector<Walk*> m_walks;
    // Motions listed more than once: a rank cannot tell their places.
    size_t m_repeated = 0;
    // Entries before this have ranks; the next rank given.
    mutable size_t m_ranked = 0;
    std::uint64_t m_nextRank = 0;

    float m_realtimeFactor = 1.0f;
    int m_interpolate = 0;
};

// The global timeline's operations.
int UpdateMotions();
int ExecutePreActions();
int ApplyActiveMotions();
int ExecutePostActions();
int StopTime();
// Always records, whatever the argument.
int StartTime(int record);
long GetTotalMotionTime(int skipOff);
