#include "tnTimeline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Dstruct.h"
#include "gList.h"
#include "tnChannel.h"
#include "tnDeferredDestruction.h"
#include "tnFigure.h"
#include "tnGlobal.h"
#include "tnHandle.h"
#include "tnMessages.h"
#include "tnMotion.h"
#include "tnMotionCodes.h"
#include "tnMotionGroup.h"
#include "tnMotionWatch.h"
#include "tnObject.h"
#include "tnPlayback.h"
#include "tnSim.h"

namespace {

// Recorded frames are never fewer than this.
constexpr long LEAST_CHANNEL_LENGTH = 30;

void traceTimeline(const char* format, const tnMotion* motion)
{
    if (debugOn(dbg::ani))
        std::printf(format, motion->getName() ? motion->getName() : "");
}

const char* groupName(const tnMotion* m)
{
    const char* name = m->getMotionGroup() ? m->getMotionGroup()->getName() : nullptr;
    return name ? name : "";
}

const char* figureName(const tnMotion* m)
{
    const tnFigure* figure = m->getFigure();
    const char* name = figure ? figure->getName() : nullptr;
    return name ? name : "";
}

// A strict weak ordering: the uninitialised motions form one class after all others, and a
// missing group or figure name counts as the empty name. The same group or figure has the same
// name, which need not be looked up.
bool goesBefore(const tnMotion* a, const tnMotion* b)
{
    if (debugOn(dbg::ani))
        std::printf("predicate: compare %s to %s\n", a->getName() ? a->getName() : "",
                    b->getName() ? b->getName() : "");
    if (a->isInitialised() != b->isInitialised())
        return a->isInitialised();
    if (!a->isInitialised())
        return false;
    if (a->getMotionGroup() != b->getMotionGroup())
        if (int c = std::strcmp(groupName(a), groupName(b)))
            return c > 0;
    if (isGroupMotion(a) != isGroupMotion(b))
        return isGroupMotion(b);
    if (!a->getFigureHandle().sameAs(b->getFigureHandle()))
        if (int c = std::strcmp(figureName(a), figureName(b)))
            return c > 0;
    if (a->getStartTime() != b->getStartTime())
        return a->getStartTime() < b->getStartTime();
    return a->getDuration() < b->getDuration();
}

long endOf(const tnMotion* m) { return m->getStartTime() + m->getDuration(); }

// A motion remembered across actions that may delete it: reads null once it went, and is then
// passed over.
using Held = tnHandle<tnMotion>;

// Gone, or going with a figure a placement destroyed during the pass: passed over.
bool away(const Held& held) { return !held || MotionGoing(held.get()); }

// The motions asked to go once finished go, also when their timeline went; 0.
int deleteFinished(const std::vector<Held>& finished)
{
    for (const Held& held : finished)
        delete held.get();
    return 0;
}

// The frame becomes current and the callbacks hear of it; the frame before.
long makeCurrent(long frame)
{
    long before = tn.currentTime;
    tn.currentTime = static_cast<int>(frame);
    tnSim::execCallbacks("tnTimeline::setTime", nullptr);
    return before;
}

// Timelines that owe orders, the one ordered last at the end.
std::vector<tnTimeline*>& owing()
{
    static auto* timelines = new std::vector<tnTimeline*>;
    return *timelines;
}

}  // namespace

// What the list held when a walk began, kept once the list changes under it.
struct tnTimeline::Walk {
    bool saved = false;
    std::vector<tnMotion*> motions;
    std::vector<Held> held;
};

namespace {

// The name the live-object registry knows timelines by.
constexpr const char* TIMELINE_LIVE_NAME = "tnTimeline";

}  // namespace

tnTimeline::Watch::Watch(const tnTimeline* timeline)
    : m_timeline(timeline), m_serial(tnObject::liveSerial(timeline, TIMELINE_LIVE_NAME))
{
}

bool tnTimeline::Watch::standing() const
{
    return m_serial != 0 && tnObject::liveSerial(m_timeline, TIMELINE_LIVE_NAME) == m_serial;
}

tnTimeline::tnTimeline() { tnObject::enterLive(this, TIMELINE_LIVE_NAME); }

tnTimeline::~tnTimeline()
{
    tnObject::leaveLive(this, TIMELINE_LIVE_NAME);
    // The tick and the flat functions find no timeline rather than a freed one.
    if (tn.timeline == this)
        tn.timeline = nullptr;
    tnPlaybackController::timelineGone(this);
    numberPending();
    const std::vector<Held> listed(getMotions().begin(), getMotions().end());
    for (const Held& held : listed)
        held.get()->setTimeline(nullptr);
    // Its motions in the middle of their spans end there; ending one may take others with a
    // figure, which then read null.
    for (const Held& held : listed)
        if (tnMotion* motion = held.get())
            motion->leaveSpan();
    killcirclist(&m_motionList, nullptr);
}

bool tnTimeline::lists(const tnMotion* motion) const { return m_entries.count(motion) > 0; }

template <class Action>
void tnTimeline::forEachListed(Action action)
{
    const Watch watch(this);
    const std::vector<Held> now(getMotions().begin(), getMotions().end());
    for (const Held& held : now) {
        if (!watch.standing())
            return;
        if (!away(held) && lists(held.get()))
            action(held);
    }
}

int tnTimeline::add(tnMotion* motion)
{
    if (!motion)
        return 0;
    // A motion has one timeline: the one it leaves would keep it after it went.
    if (tnTimeline* before = motion->getTimeline(); before && before != this)
        before->remove(motion);
    closeGaps();
    beforeListChange();
    m_motions.push_back(motion);
    if (++m_entries[motion] == 2)
        ++m_repeated;
    motion->setTimeline(this);
    m_moved.insert(motion);
    markStale(motion);
    restoreOrder();
    notify(tnObserver::UP_CHANGE);
    return 1;
}

int tnTimeline::remove(tnMotion* motion)
{
    auto entries = m_entries.find(motion);
    if (entries != m_entries.end()) {
        // The orders given stay as they are, whatever places shift later.
        numberPending();
        beforeListChange();
        if (entries->second > 1)
            --m_repeated;
        for (size_t place : placesOf(motion, entries->second)) {
            m_motions[place] = nullptr;
            m_gaps++;
            m_firstGap = std::min(m_firstGap, place);
        }
        m_entries.erase(entries);
        markStale(motion);
    }
    m_moved.erase(motion);
    if (motion && motion->getTimeline() == this) {
        motion->setTimeline(nullptr);
        // Taken off in the middle of its span, it ends there: no pass of this timeline ends it.
        motion->leaveSpan();
    }
    notify(tnObserver::UP_CHANGE);
    return 1;
}

gList* tnTimeline::getMotionList()
{
    killcirclist(&m_motionList, nullptr);
    for (tnMotion* motion : getMotions())
        appendcirclist(&m_motionList, motion);
    return m_motionList;
}

tnMotion* tnTimeline::findMotion(const char* name) const
{
    for (tnMotion* motion : getMotions())
        if (name && motion->getName() && std::strcmp(motion->getName(), name) == 0)
            return motion;
    return nullptr;
}

int tnTimeline::sort()
{
    numberPending();
    closeGaps();
    beforeListChange();
    m_ranked = 0;
    std::stable_sort(m_motions.begin(), m_motions.end(), goesBefore);
    m_moved.clear();
    m_renamesSeen = tnObject::orderingRenames();
    m_numbered = 0;
    numberOrders();
    return 1;
}

void tnTimeline::oweNumbers()
{
    auto& timelines = owing();
    timelines.erase(std::remove(timelines.begin(), timelines.end(), this), timelines.end());
    timelines.push_back(this);
}

void tnTimeline::numberOrders()
{
    for (size_t i = m_numbered; i < m_motions.size(); i++)
        if (m_motions[i])
            m_motions[i]->m_order = static_cast<int>(i);
    m_numbered = m_motions.size();
}

void tnTimeline::numberPending()
{
    auto& timelines = owing();
    for (tnTimeline* timeline : timelines)
        timeline->numberOrders();
    timelines.clear();
}

void tnTimeline::keyChanged(tnMotion* motion)
{
    if (!motion || motion->getTimeline() != this)
        return;
    m_moved.insert(motion);
    // Only a new span changes which frames visit the motion.
    auto span = m_spans.find(motion);
    if (lists(motion) && (span == m_spans.end() || span->second.start != motion->getStartTime() ||
                          span->second.end != endOf(motion)))
        markStale(motion);
}

void tnTimeline::activeChanged(tnMotion* motion)
{
    if (!motion || motion->getTimeline() != this || !lists(motion))
        return;
    pushStale(motion);
    ++m_activeVersion;
}

void tnTimeline::markStale(const tnMotion* motion)
{
    pushStale(motion);
    ++m_listVersion;
}

// Changes made without ticks in between are taken in now and then, so that repeats stay few.
void tnTimeline::pushStale(const tnMotion* motion)
{
    m_stale.push_back(motion);
    if (m_walks.empty() && m_stale.size() > 2 * m_entries.size() + 64)
        refreshIndex();
}

// Beyond this many moved motions a whole sort costs no more than placing each.
constexpr size_t MOST_PLACED = 16;

void tnTimeline::restoreOrder()
{
    if (m_renamesSeen != tnObject::orderingRenames() || m_moved.size() > MOST_PLACED) {
        sort();
        return;
    }
    placeMoved();
    m_moved.clear();
    oweNumbers();
}

void tnTimeline::closeGaps() const
{
    if (m_gaps == 0)
        return;
    beforeListChange();
    // The ranked entries stay ranked: their order does not change.
    if (m_ranked > m_firstGap)
        m_ranked -= static_cast<size_t>(std::count(m_motions.begin() + static_cast<long>(m_firstGap),
                                                   m_motions.begin() + static_cast<long>(m_ranked),
                                                   nullptr));
    m_motions.erase(std::remove(m_motions.begin() + static_cast<long>(m_firstGap), m_motions.end(),
                                nullptr),
                    m_motions.end());
    m_numbered = std::min(m_numbered, m_firstGap);
    m_gaps = 0;
    m_firstGap = SIZE_MAX;
}

std::vector<size_t> tnTimeline::placesOf(const tnMotion* motion, int entries) const
{
    std::vector<size_t> places;
    if (entries == 1) {
        const size_t place = placeOf(motion);
        if (place < m_motions.size())
            places.push_back(place);
        return places;
    }
    for (size_t i = 0; i < m_motions.size(); i++)
        if (m_motions[i] == motion)
            places.push_back(i);
    return places;
}

size_t tnTimeline::placeOf(const tnMotion* motion) const
{
    const size_t count = m_motions.size();
    if (count == 0)
        return count;
    if (m_motions.back() == motion)
        return count - 1;
    const size_t hint = std::min(static_cast<size_t>(std::max(motion->m_order, 0)), count - 1);
    for (size_t d = 0; d < count; d++) {
        if (hint + d < count && m_motions[hint + d] == motion)
            return hint + d;
        if (d <= hint && m_motions[hint - d] == motion)
            return hint - d;
    }
    return count;
}

// A stable sort orders by key, then by former place. The others are in that order already, so
// each moved motion goes after the others before it by key, and among its equals after those that
// stood before it. Only the entries from the first moved or placed one on change.
void tnTimeline::placeMoved()
{
    std::vector<size_t> places;
    for (const tnMotion* m : m_moved) {
        auto entries = m_entries.find(m);
        if (entries != m_entries.end())
            for (size_t place : placesOf(m, entries->second))
                places.push_back(place);
    }
    if (places.empty())
        return;
    std::sort(places.begin(), places.end());
    struct Moved {
        tnMotion* motion;
        size_t othersBefore;
    };
    std::vector<Moved> moved;
    for (size_t k = 0; k < places.size(); k++)
        moved.push_back({m_motions[places[k]], places[k] - k});
    // The entries from first to last, moved to start at to.
    auto shift = [this](size_t first, size_t last, size_t to) {
        tnMotion** list = m_motions.data();
        if (to < first)
            std::move(list + first, list + last, list + to);
        else
            std::move_backward(list + first, list + last, list + to + (last - first));
    };
    size_t out = places.front();
    for (size_t k = 0; k < places.size(); k++) {
        const size_t next = k + 1 < places.size() ? places[k + 1] : m_motions.size();
        shift(places[k] + 1, next, out);
        out += next - places[k] - 1;
    }
    m_motions.resize(out);
    std::stable_sort(moved.begin(), moved.end(),
                     [](const Moved& a, const Moved& b) { return goesBefore(a.motion, b.motion); });
    for (Moved& m : moved) {
        // After its equals that stood before it, but never before its first equal nor after its last.
        auto lo = std::lower_bound(m_motions.begin(), m_motions.end(), m.motion, goesBefore);
        const size_t first = static_cast<size_t>(lo - m_motions.begin());
        if (m.othersBefore <= first) {
            m.othersBefore = first;
            continue;
        }
        auto stop = m_motions.begin() + static_cast<long>(m.othersBefore);
        if (goesBefore(m.motion, *(stop - 1)))
            m.othersBefore = static_cast<size_t>(std::upper_bound(lo, stop, m.motion, goesBefore) -
                                                 m_motions.begin());
    }
    // Merged from the back, so that each other moves once.
    size_t from = m_motions.size();
    m_motions.resize(from + moved.size());
    size_t to = m_motions.size();
    for (size_t k = moved.size(); k-- > 0;) {
        const size_t at = moved[k].othersBefore;
        to -= from - at;
        shift(at, from, to);
        from = at;
        --to;
        tnMotion* motion = moved[k].motion;
        m_motions[to] = motion;
        // Where placeOf looks first; the owed numbering gives the same.
        motion->m_order = static_cast<int>(to);
    }
    m_numbered = std::min({m_numbered, places.front(), moved.front().othersBefore});
    m_ranked = std::min({m_ranked, places.front(), moved.front().othersBefore});
}

// ---- the index of frames ----

void tnTimeline::beforeListChange() const
{
    ++m_listVersion;
    for (Walk* walk : m_walks)
        if (!walk->saved) {
            walk->motions = m_motions;
            walk->held.assign(m_motions.begin(), m_motions.end());
            walk->saved = true;
        }
}

void tnTimeline::refreshIndex()
{
    for (const tnMotion* motion : m_stale) {
        unindex(motion);
        // Listed motions are alive: a motion leaves the list as it goes.
        if (lists(motion))
            index(const_cast<tnMotion*>(motion));
    }
    m_stale.clear();
}

void tnTimeline::index(tnMotion* motion)
{
    const Span span{motion->getStartTime(), endOf(motion)};
    m_spans[motion] = span;
    m_starting[span.start].insert(motion);
    m_ending[span.end].insert(motion);
    if (motion->hasFlag(tnMotion::MF_ACTIVE))
        m_active.insert(motion);
}

void tnTimeline::unindex(const tnMotion* motion)
{
    auto span = m_spans.find(motion);
    if (span == m_spans.end())
        return;
    auto* key = const_cast<tnMotion*>(motion);
    auto starting = m_starting.find(span->second.start);
    starting->second.erase(key);
    if (starting->second.empty())
        m_starting.erase(starting);
    auto ending = m_ending.find(span->second.end);
    ending->second.erase(key);
    if (ending->second.empty())
        m_ending.erase(ending);
    m_active.erase(key);
    m_spans.erase(span);
}

std::vector<tnMotion*> tnTimeline::indexedAt(Indexed which, long frame) const
{
    if (which == Indexed::active)
        return std::vector<tnMotion*>(m_active.begin(), m_active.end());
    if (which == Indexed::starting) {
        auto starting = m_starting.find(frame);
        return starting == m_starting.end()
                   ? std::vector<tnMotion*>()
                   : std::vector<tnMotion*>(starting->second.begin(), starting->second.end());
    }
    auto ending = m_ending.find(frame);
    return ending == m_ending.end() ? std::vector<tnMotion*>()
                                    : std::vector<tnMotion*>(ending->second.begin(), ending->second.end());
}

void tnTimeline::rankOwed()
{
    for (size_t i = m_ranked; i < m_motions.size(); i++)
        if (m_motions[i])
            m_motions[i]->m_rank = ++m_nextRank;
    m_ranked = m_motions.size();
}

// A figure marked as going passes its motions over: a walk that meets one is done plainly, and one
// marked during a walk changes what the rest of it passes over.
template <class Action, class Switched>
tnTimeline::WalkOutcome tnTimeline::forEachIndexed(Indexed which, long frame, Action action,
                                                   Switched switched)
{
    WalkOutcome outcome;
    const Watch watch(this);
    closeGaps();
    if (m_repeated > 0 || tnDeferredDestruction::anyGoing() || (!m_walks.empty() && !m_stale.empty())) {
        outcome.plain = true;
        forEachListed(action);
        return outcome;
    }
    if (m_walks.empty())
        refreshIndex();
    rankOwed();
    std::vector<tnMotion*> picked = indexedAt(which, frame);
    std::sort(picked.begin(), picked.end(),
              [](const tnMotion* a, const tnMotion* b) { return a->m_rank < b->m_rank; });
    std::vector<std::pair<size_t, Held>> turns;
    for (tnMotion* motion : picked) {
        auto at = std::lower_bound(
            m_motions.begin(), m_motions.end(), motion->m_rank,
            [](const tnMotion* entry, std::uint64_t rank) { return entry->m_rank < rank; });
        turns.emplace_back(static_cast<size_t>(at - m_motions.begin()), motion);
    }
    Walk walk;
    m_walks.push_back(&walk);
    const unsigned long listVersion = m_listVersion;
    const unsigned long activeVersion = m_activeVersion;
    auto changed = [&] {
        return m_listVersion != listVersion || tnDeferredDestruction::anyGoing() ||
               (which == Indexed::active && m_activeVersion != activeVersion);
    };
    // An action that deletes the timeline ends the walk, whose record went with it.
    for (const auto& [place, held] : turns) {
        if (!away(held) && lists(held.get()))
            action(held);
        if (!watch.standing())
            return outcome;
        if (changed()) {
            outcome.switchedAfter = place;
            break;
        }
    }
    if (outcome.switchedAfter != SIZE_MAX) {
        auto count = [&] { return walk.saved ? walk.motions.size() : m_motions.size(); };
        std::vector<const tnMotion*> before;
        for (size_t i = 0; i <= outcome.switchedAfter; i++)
            before.push_back(walk.saved ? walk.motions[i] : m_motions[i]);
        switched(before);
        for (size_t i = outcome.switchedAfter + 1; i < count(); i++) {
            const Held held = walk.saved ? walk.held[i] : Held(m_motions[i]);
            if (!away(held) && lists(held.get()))
                action(held);
            if (!watch.standing())
                return outcome;
        }
    }
    m_walks.pop_back();
    return outcome;
}

int tnTimeline::updateMotions()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const Watch watch(this);  // an action that deletes the timeline stops the call
    const long now = tn.currentTime;
    int left = 0;
    std::vector<Held> started;
    std::vector<Held> finished;
    // Left while some motion ends after now: those the walk passes over count as they stood.
    auto leftBefore = [&](const std::vector<const tnMotion*>& passed) {
        for (const tnMotion* m : passed) {
            auto span = m_spans.find(m);
            if (span != m_spans.end() && now < span->second.end)
                left = 1;
        }
    };
    const WalkOutcome ended = forEachIndexed(Indexed::ending, now, [&](const Held& held) {
        tnMotion* m = held.get();
        if (now < endOf(m))
            left = 1;
        if (now != endOf(m) || m->hasFlag(tnMotion::MF_FINISHED))
            return;
        // Inactive first: a motion that goes during its post-action is not ended again.
        m->setFlag(tnMotion::MF_ACTIVE, 0);
        if (m->isActive()) {
            traceTimeline("postaction: %s\n", m);
            m->postaction();
            if (away(held))
                return;
        }
        m->setFlag(tnMotion::MF_FINISHED, 1);
        if (m->hasFlag(tnMotion::MF_DELETE))
            finished.push_back(held);
    }, leftBefore);
    if (!watch.standing())
        return deleteFinished(finished);
    if (!ended.plain && ended.switchedAfter == SIZE_MAX && !m_ending.empty() &&
        now < m_ending.rbegin()->first)
        left = 1;
    forEachIndexed(Indexed::starting, now, [&](const Held& held) {
        tnMotion* m = held.get();
        if (m->getStartTime() != now || m->hasFlag(tnMotion::MF_ACTIVE) || !m->isActive())
            return;
        traceTimeline("preaction : %s\n", m);
        m->preaction();
        if (away(held))
            return;
        m->setFlag(tnMotion::MF_ACTIVE, 1);
        m->setFlag(tnMotion::MF_FINISHED, 0);
        started.push_back(held);
    }, [](const std::vector<const tnMotion*>&) {});
    for (const Held& held : started) {
        if (!watch.standing())
            return deleteFinished(finished);
        if (!away(held) && lists(held.get())) {
            traceTimeline("apply : %s\n", held.get());
            held.get()->apply(now);
        }
    }
    deleteFinished(finished);
    return watch.standing() ? left : 0;
}

int tnTimeline::applyActiveMotions()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    forEachIndexed(Indexed::active, 0, [](const Held& held) {
        tnMotion* m = held.get();
        if (m->hasFlag(tnMotion::MF_ACTIVE) && m->isActive()) {
            traceTimeline("apply : %s\n", m);
            m->apply(tn.currentTime);
        }
    }, [](const std::vector<const tnMotion*>&) {});
    return 1;
}

int tnTimeline::executePreActions()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const long now = tn.currentTime;
    forEachListed([now](const Held& held) {
        tnMotion* m = held.get();
        bool inside = m->getStartTime() < now && now < endOf(m);
        if (inside && !m->hasFlag(tnMotion::MF_ACTIVE) && m->isActive()) {
            traceTimeline("preaction: %s\n", m);
            m->preaction();
            if (!away(held))
                m->setFlag(tnMotion::MF_ACTIVE, 1);
        } else {
            m->setFlag(tnMotion::MF_ACTIVE, 0);
        }
    });
    return 1;
}

int tnTimeline::executePostActions()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    forEachListed([](const Held& held) {
        tnMotion* m = held.get();
        if (!m->hasFlag(tnMotion::MF_ACTIVE) || !m->isActive())
            return;
        traceTimeline("postaction : %s\n", m);
        // Inactive first: a motion that goes during its post-action is not ended again.
        m->setFlag(tnMotion::MF_ACTIVE, 0);
        m->postaction();
    });
    return 1;
}

int tnTimeline::startTime(int record)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const Watch watch(this);  // a pre-action that deletes the timeline stops the call
    recordChannels = record;
    if (record)
        GrabChannels(tarnchannels, tn.currentTime, 1);
    ResizeChannels(&tarnchannels, getDuration(0));
    executePreActions();
    if (!watch.standing())
        return 0;
    tn.currentTime--;
    tn.motionSystemOn = 1;
    tn.steppingActive = 0;
    return 1;
}

int tnTimeline::stopTime()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    executePostActions();
    tn.motionSystemOn = 0;
    return 1;
}

int tnTimeline::execute(int record)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    InitChannels(&tarnchannels, std::max(getDuration(0), LEAST_CHANNEL_LENGTH));
    for (tnMotion* motion : getMotions()) {
        motion->setFlag(tnMotion::MF_ACTIVE, 0);
        motion->setFlag(tnMotion::MF_FINISHED, 0);
    }
    // Each setTime runs the "tnTimeline::setTime" callbacks, which may delete the timeline.
    const Watch watch(this);
    for (int time = 0; time < 2; time++) {
        setTime(0, 1);
        if (!watch.standing())
            return 0;
    }
    return startTime(record);
}

long tnTimeline::setTime(long frame, int withConstraints)
{
    // The current frame is an int: a frame beyond any motion's reach would come back cut.
    if (frame < 0 || frame > tnMotion::MAX_FRAME) {
        error("setTime: frame %ld is outside 0 .. %ld\n", frame, tnMotion::MAX_FRAME);
        return tn.currentTime;
    }
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    StuffChannels(tarnchannels, frame, withConstraints);
    return makeCurrent(frame);
}

void tnTimeline::setRealtimeFactor(float factor)
{
    if (!std::isfinite(factor)) {
        error("timeline: a realtime factor that is not finite is refused\n");
        return;
    }
    m_realtimeFactor = factor;
}

long tnTimeline::setRealtime(float time, int interpolate, int withConstraints)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    return makeCurrent(StuffChannelsRealtime(tarnchannels, time, withConstraints, interpolate));
}

long tnTimeline::getTime() const { return tn.currentTime; }

long tnTimeline::step(int frames)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    long target = std::max(0L, static_cast<long>(tn.currentTime) + frames);
    target = std::min(target, getDuration(0));
    return setTime(target, 1);
}

int tnTimeline::setFrame(int frame)
{
    InitChannels(&tarnchannels, std::max(getDuration(0), LEAST_CHANNEL_LENGTH));
    GrabChannels(tarnchannels, frame, 1);
    return 1;
}

long tnTimeline::getDuration(int skipOff) const
{
    long latest = 0;
    for (tnMotion* motion : getMotions())
        if (!skipOff || motion->isActive())
            latest = std::max(latest, endOf(motion));
    return latest;
}

int tnTimeline::insertTime(long at, long frames)
{
    if (!shiftFits(at, frames))
        return 0;
    for (tnMotion* m : getMotions())
        if (!isGroupMotion(m) && m->getStartTime() < at && at < endOf(m)) {
            error("Insert time is in the middle of a motion.\n");
            return 0;
        }
    shiftFrom(at, frames);
    return 1;
}

// Checked before anything moves, so that a refused shift changes nothing.
bool tnTimeline::shiftFits(long at, long frames) const
{
    const long limit = 2 * tnMotion::MAX_FRAME;
    if (at < -limit || at > limit || frames < -limit || frames > limit) {
        error("timeline: cannot shift by %ld frames at frame %ld: beyond %ld frames\n", frames, at,
              limit);
        return false;
    }
    for (tnMotion* m : getMotions())
        if (m->getStartTime() >= at && !tnMotion::spanFits(m->getStartTime() + frames, m->getDuration())) {
            error("timeline: shifting by %ld frames would move motion %s beyond frame %ld\n",
                  frames, m->getName() ? m->getName() : "", tnMotion::MAX_FRAME);
            return false;
        }
    return true;
}

void tnTimeline::shiftFrom(long at, long frames)
{
    std::vector<tnMotion*> moved;
    for (tnMotion* m : getMotions())
        if (m->getStartTime() >= at) {
            m->setStartTime(m->getStartTime() + frames);
            moved.push_back(m);
        }
    for (tnMotion* m : moved)
        if (m->getMotionGroup())
            m->getMotionGroup()->update();
}

int tnTimeline::deleteTime(long at, long frames)
{
    if (!shiftFits(at, frames) || !shiftFits(at, -frames))
        return 0;
    for (tnMotion* m : getMotions()) {
        if (isGroupMotion(m))
            continue;
        bool cut = m->getStartTime() < at && at < endOf(m);
        bool inside = at < m->getStartTime() && m->getStartTime() < at + frames;
        if (cut || inside) {
            error("Time to delete coincides with a motion.\n");
            return 0;
        }
    }
    shiftFrom(at, -frames);
    return 1;
}

// ---- the global timeline ----

int UpdateMotions() { return tn.timeline ? tn.timeline->updateMotions() : 0; }
int ExecutePreActions() { return tn.timeline ? tn.timeline->executePreActions() : 1; }
int ApplyActiveMotions() { return tn.timeline ? tn.timeline->applyActiveMotions() : 1; }
int ExecutePostActions() { return tn.timeline ? tn.timeline->executePostActions() : 1; }
int StopTime() { return tn.timeline ? tn.timeline->stopTime() : 1; }
int StartTime(int) { return tn.timeline ? tn.timeline->startTime(1) : 1; }
long GetTotalMotionTime(int skipOff) { return tn.timeline ? tn.timeline->getDuration(skipOff) : 0; }
