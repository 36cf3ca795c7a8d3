#include "tnChannelSetMotion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "gList.h"
#include "tnBoundChannelSet.h"
#include "tnChannelClasses.h"
#include "tnChannelSet.h"
#include "tnDeferredDestruction.h"
#include "tnEval.h"
#include "tnFigure.h"
#include "tnHuman.h"
#include "tnMessages.h"
#include "tnMotionGroup.h"
#include "tnMotionText.h"
#include "tnMotionWatch.h"
#include "tnTypeTable.h"
#include "tnValue.h"

namespace {

constexpr int TIMELINE_FPS = 30;

tnRealtimeChannel* realtimeOf(tnChannelSet* set)
{
    return set ? dynamic_cast<tnRealtimeChannel*>(set->getRealtimeChannel()) : nullptr;
}

bool readString(tnValue** list, std::string& text)
{
    if (!*list)
        return false;
    tnValue* value = *list;
    *list = (*list)->next;
    return evaltext(value, text);
}

}  // namespace

// The take's own frames pace it: no velocity control, as reading the motion gives it.
tnChannelSetMotion::tnChannelSetMotion(const char* name, tnBoundChannelSet* set)
    : tnMotion(name, CODE), m_bound(set)
{
    setVelocityControl(VC_UNSHAPED);
}

tnChannelSetMotion* tnChannelSetMotion::create(const char* name, tnBoundChannelSet* set)
{
    return new tnChannelSetMotion(name, set);
}

tnTypeTable* tnChannelSetMotion::getDirectionsTable()
{
    return tnTypeTable::findTable("channelset_motion_directions");
}

const char* tnChannelSetMotion::directionName() const
{
    tnTypeTable* table = getDirectionsTable();
    const char* name = table ? table->findName(m_direction) : nullptr;
    return name ? name : "";
}

int tnChannelSetMotion::setParams(int direction)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    m_direction = direction;
    return init();
}

int tnChannelSetMotion::init()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    tnChannelSet* set = m_bound ? m_bound->getChannelSet() : nullptr;
    if (!set) {
        error("channelset motion cannot start: no channelset!\n");
        return 0;
    }
    const int size = set->getSize();
    double frames = size;
    if (tnRealtimeChannel* realtime = realtimeOf(set))
        frames = TIMELINE_FPS * static_cast<double>(realtime->getRealtime(size));
    else if (set->getFPS() != TIMELINE_FPS)
        frames = static_cast<double>(size) * TIMELINE_FPS / set->getFPS();
    // Recorded times are read from files: a span no motion can have is refused, not converted.
    if (!(std::fabs(frames) <= 2.0 * MAX_FRAME) || !setDuration(static_cast<long>(frames))) {
        error("channelset motion %s: the recording's length is no span of frames\n",
              getName() ? getName() : "");
        return 0;
    }
    // updatetime would call this init again: the span is recorded and the group brought up to date
    // directly.
    tnMotion::init();
    if (getMotionGroup())
        getMotionGroup()->update();
    description("%s (%s)", m_bound->getName(), directionName());
    for (tnFigure* figure : m_bound->getFigures())
        if (std::none_of(m_observed.begin(), m_observed.end(),
                         [figure](const tnHandle<tnFigure>& seen) { return seen.holds(figure); })) {
            observeFigure(figure);
            m_observed.push_back(figure);
        }
    return tnMotion::init();
}

// The motion goes with any bound figure it observes.
bool tnChannelSetMotion::standing(const MotionWatch& watch) const
{
    return watch.standing() &&
           std::none_of(m_observed.begin(), m_observed.end(), [](const tnHandle<tnFigure>& figure) {
               return tnDeferredDestruction::isGoing(figure.get());
           });
}

int tnChannelSetMotion::preaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!standing(watch))
        return 0;
    if (!m_bound || !m_bound->getChannelSet())
        return 1;
    const std::vector<tnFigure*> figures = m_bound->getFigures();
    for (tnFigure* figure : figures) {
        if (tnHuman* human = figure->getHuman())
            human->bodyNeutral();
        if (!standing(watch))
            return 0;
    }
    m_bound->setDirection(m_direction);
    m_bound->setCurrentFrame(m_direction == REVERSE ? m_bound->getSize() : 0);
    m_bound->stuff(m_bound->getCurrentFrame(), 0.0f);
    if (!standing(watch))
        return 0;
    return apply(getStartTime());
}

int tnChannelSetMotion::apply(long t)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!standing(watch))
        return 0;
    tnChannelSet* set = m_bound ? m_bound->getChannelSet() : nullptr;
    if (!set)
        return 1;
    // Reversed, the take is counted back from the end of the span in timeline frames, so that a
    // take at another rate, or with recorded times, is played whole from its last frame.
    const long u = m_direction == REVERSE ? getDuration() - (t - getStartTime()) : t - getStartTime();
    float fraction = 0.0f;
    long frame = u;
    if (tnRealtimeChannel* realtime = realtimeOf(set)) {
        frame = realtime->getFrame(static_cast<float>(u) / TIMELINE_FPS, &fraction);
    } else if (set->getFPS() != TIMELINE_FPS) {
        const double f = static_cast<double>(u) * set->getFPS() / TIMELINE_FPS;
        frame = static_cast<long>(f);
        fraction = static_cast<float>(f - static_cast<double>(frame));
    }
    m_bound->setCurrentFrame(static_cast<int>(frame));
    m_bound->stuff(static_cast<int>(frame), fraction);
    return standing(watch) ? 1 : 0;
}

namespace {

struct TakesWritten {
    int scopes = 0;
    std::set<const tnChannelSet*> sets;
};

TakesWritten& takesWritten()
{
    static TakesWritten written;
    return written;
}

}  // namespace

tnTakeWriting::tnTakeWriting() { ++takesWritten().scopes; }

tnTakeWriting::~tnTakeWriting()
{
    if (--takesWritten().scopes == 0)
        takesWritten().sets.clear();
}

bool tnTakeWriting::firstCopy(const tnChannelSet* set)
{
    TakesWritten& written = takesWritten();
    return written.scopes == 0 || written.sets.insert(set).second;
}

// The copy reads the take before the bound set that names it, or it would play nothing.
int tnChannelSetMotion::presprint(char** cursor)
{
    std::string block;
    tnChannelSet* set = m_bound ? m_bound->getChannelSet() : nullptr;
    if (set && tnTakeWriting::firstCopy(set)) {
        // The take's text names the joints its channels are bound to: those this bound set binds,
        // whatever the channels were last pointed at.
        m_bound->pointChannels();
        block = set->text();
    }
    if (sprintboundchannelset(block, m_bound, 0) > 0)
        RecordString(cursor, (block + "\n").c_str());
    return 1;
}

int tnChannelSetMotion::sprint(char** cursor)
{
    RecordArgumentString(cursor, m_bound ? m_bound->getName() : "");
    RecordArgumentString(cursor, directionName());
    return 1;
}

int tnChannelSetMotion::scan(tnValue* list)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    std::string name;
    tnBoundChannelSet* bound = readString(&list, name) ? tnBoundChannelSet::find(name.c_str()) : nullptr;
    if (!bound) {
        error("channelset not found!\n");
        m_bound = nullptr;
        return 0;
    }
    m_bound = bound;
    std::string direction;
    tnTypeTable* table = getDirectionsTable();
    if (readString(&list, direction) && table) {
        int token = table->findToken(direction.c_str());
        if (token >= 0)
            m_direction = token;
    }
    setVelocityControl(VC_UNSHAPED);
    return init();
}

void tnChannelSetMotion::forget(tnBoundChannelSet* set)
{
    for (tnMotion* motion : all())
        if (auto* played = dynamic_cast<tnChannelSetMotion*>(motion))
            if (played->m_bound == set)
                played->m_bound = nullptr;
}
