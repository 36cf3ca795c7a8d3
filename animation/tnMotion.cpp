/*
 * Keeps what motions have in common: a span of frames, curves that shape progress and weight,
 * links to the figure and objects they drive, and places in a group, a timeline and the list of
 * all motions. Init() has to run before create(), which looks up a maker by type code. A motion's
 * settings are then changed through setters or parse(), and init() copies the span into the
 * recorded fields and joins a group. Changes to start, duration or figure pass through
 * orderKeyChanged(), so that the containers follow. The destructor ends a running span first, then
 * withdraws the motion from those holders.
 */
#include "tnMotion.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "Dstruct.h"
#include "MotionValues.h"
#include "gList.h"
#include "tnChannelSetMotion.h"
#include "tnConstraint.h"
#include "tnDeferredDestruction.h"
#include "tnFigureImp.h"
#include "tnGenericMotions.h"
#include "tnGlobal.h"
#include "tnHumanMotion.h"
#include "tnJointMotion.h"
#include "tnMaterial.h"
#include "tnMessages.h"
#include "tnMotionGroup.h"
#include "tnMotionWatch.h"
#include "tnNames.h"
#include "tnObserver.h"
#include "tnPathMotion.h"
#include "tnReaders.h"
#include "tnScriptMotion.h"
#include "tnSegment.h"
#include "tnTimeline.h"
#include "tnType.h"
#include "tnTypeTable.h"
#include "tnValue.h"

// Null until Init() fills it, and create() returns null until then.
tnTypeFactory* tnMotion::types = nullptr;
tnType* tnMotion::s_classType = nullptr;

namespace {

// Longest description including its terminator, so text is cut after 1023 characters.
constexpr size_t TEXT_SIZE = 1024;
// Has to match the code of the "group" row in typeRows, since chooseGroup() compares motion types
// with it.
constexpr int GROUP_CODE = 1;

// A create function takes just a name and a figure, so the code is fixed at compile time, which
// gives every code its own function to put in the table.
template <int CODE>
tnMotion* makeHuman(const char* name, tnFigure* figure)
{
    return tnHumanMotion::create(CODE, name, figure);
}

template <int CODE>
tnMotion* makeGeneric(const char* name, tnFigure* figure)
{
    return CreateGenericMotion(CODE, name, figure);
}

tnMotion* makeJoint(const char* name, tnFigure* figure) { return CreateJointMotion(name, figure); }

// Path motions get their segment (and the path figure) from their data.
tnMotion* makePath(const char* name, tnFigure* figure)
{
    tnMotion* motion = new tnPathMotion(name, nullptr);
    motion->setFigure(figure);
    return motion;
}

tnMotion* makeFigurePath(const char* name, tnFigure* figure)
{
    tnMotion* motion = new tnFigurePathMotion(name, nullptr, nullptr);
    motion->setFigure(figure);
    return motion;
}

// The figure argument is ignored here, unlike in the makers around it.
tnMotion* makeChannelSet(const char* name, tnFigure*)
{
    return tnChannelSetMotion::create(name, nullptr);
}

tnMotion* makeScript(const char* name, tnFigure* figure)
{
    tnMotion* motion = new tnScriptMotion(name);
    motion->setFigure(figure);
    return motion;
}

// The result may only be called after it is cast back to tnMotion::CreateFunc, as create() does.
// Calling it through the factory's own type would be undefined behaviour.
tnTypeFactory::CreateFunc untyped(tnMotion::CreateFunc make)
{
    return reinterpret_cast<tnTypeFactory::CreateFunc>(reinterpret_cast<void (*)()>(make));
}

// One entry for the type factory: Init() registers the name and code, with the create function
// when there is one.
struct TypeRow {
    const char* name;
    int code;
    tnMotion::CreateFunc make;  // null: the type cannot be made by code
};

// Rows in registration order; an alias row shares the create function of its code.
const TypeRow typeRows[] = {
    {"unknown", 0, nullptr},
    {"group", 1, nullptr},
    {"human_arm", 35, makeHuman<35>},
    {"human_arm_control", 36, makeHuman<36>},
    {"hand", 10035, makeHuman<35>},
    {"hand control", 36, makeHuman<36>},
    {"human_torso", 37, makeHuman<37>},
    {"human_torso_control", 38, makeHuman<38>},
    {"torso", 10037, makeHuman<37>},
    {"torso control", 10038, makeHuman<38>},
    {"human_pelvis", 39, makeHuman<39>},
    {"human_pelvis_control", 40, makeHuman<40>},
    {"pelvis", 10039, makeHuman<39>},
    {"human_balance", 44, makeHuman<44>},
    {"human_balance_control", 45, makeHuman<45>},
    {"center of mass", 10044, makeHuman<44>},
    {"balance control", 10045, makeHuman<45>},
    {"human_head", 42, makeHuman<42>},
    {"human_head_control", 47, makeHuman<47>},
    {"head control", 10047, makeHuman<47>},
    {"human_foot", 41, makeHuman<41>},
    {"human_foot_control", 46, makeHuman<46>},
    {"foot control", 10046, makeHuman<46>},
    {"human_step", 50, makeHuman<50>},
    {"foot", 10050, makeHuman<50>},
    {"human_eye", 43, makeHuman<43>},
    {"eye", 10043, makeHuman<43>},
    {"human_knee_control", 48, makeHuman<48>},
    {"human_heel", 49, makeHuman<49>},
    {"heel", 10049, makeHuman<49>},
    {"figure", 22, makeGeneric<22>},
    {"scale", 31, makeGeneric<31>},
    {"scaleseg", 32, makeGeneric<32>},
    {"path", 24, makePath},
    {"figure path", 26, makeFigurePath},
    {"joint", 19, makeJoint},
    {"support", 17, makeGeneric<17>},
    {"constraint", 21, makeGeneric<21>},
    {"color", 30, makeGeneric<30>},
    {"channelset", tnChannelSetMotion::CODE, makeChannelSet},
    {"script", 52, makeScript},
};

// The living motions whose mark is not 0.
std::unordered_set<tnMotion*>& markedMotions()
{
    // Allocated once and never freed, so a motion destroyed during program exit can still erase
    // itself from the set.
    static auto* marked = new std::unordered_set<tnMotion*>;
    return *marked;
}

// The group that a motion without one joins: the group of the one marked motion when that is a
// group motion, else the default group.
tnMotionGroup* chooseGroup()
{
    // No mark or several marks give no clear choice, so both cases fall back to the default group.
    if (markedMotions().size() != 1)
        return defaultms;
    tnMotion* marked = *markedMotions().begin();
    if (marked->getMotionType() == GROUP_CODE && marked->getMotionGroup())
        return marked->getMotionGroup();
    return defaultms;
}

// Tells the motion that its figure goes; the motion does not go with it.
class KeyWatch : public tnObserver {
public:
    // Subscribes to UP_GONE alone. The motion pointer is not owned, so the motion must drop this
    // watch before it dies, which its destructor does through dropKeyWatch().
    KeyWatch(tnFigure* figure, tnMotion* motion, void (*tell)(tnMotion*))
        : tnObserver(motion->getName(), "tnMotionKeyWatch", figure, UP_GONE), m_motion(motion),
          m_tell(tell)
    {
    }
    // Stays live without its subject: the motion drops it.
    void update(updateProtocol protocol) override
    {
        if (protocol != UP_GONE)
            return;
        // The subject is forgotten before the motion is told, so the watch no longer refers to the
        // figure while the callback runs.
        forgetSubject();
        m_tell(m_motion);
    }
    void destroy() { invalidate(); }

private:
    tnMotion* m_motion;
    void (*m_tell)(tnMotion*);
};

// The format is handed to printf with one string argument, so it must contain exactly one %s.
void traceMotion(const char* format, const char* name)
{
    if (debugOn(dbg::ani))
        std::printf(format, name ? name : "noname");
}

}  // namespace

// The start is the current time, but not below 0, and the end lies 30 frames later: at time 120
// the span is 120 to 150, at time -5 it is 0 to 30. The end is computed from m_start, so m_start
// must be declared before m_endTime in the class.
tnMotion::tnMotion(const char* name, int code)
    : m_start(std::max(tn.currentTime, 0)), m_endTime(static_cast<float>(m_start + 30)), m_code(code)
{
    setType(getClassType());
    // The base version is called directly because tnMotion::setName() stores nothing while the
    // motion has no group.
    if (name)
        tnObject::setName(name);
    gList::append(&tn.motions, this);
    // Takes the list pointer after the append as this motion's own node. The destructor checks the
    // node's data before relying on it.
    m_allNode = tn.motions;
    traceMotion("created motion : %s\n", name);
}

tnMotion::~tnMotion()
{
    traceMotion("deleted tnMotion : %s\n", getName());
    // A class that puts nothing back ends here; the others ended in their own destructors.
    leaveSpanGoing();
    if (m_group)
        m_group->remove(this);
    // Listed by a group it was not given to (setMotionGroup): that list must not keep it either.
    while (!m_listingGroups.empty()) {
        tnMotionGroup* listing = m_listingGroups.back();
        listing->remove(this);
        // If remove() already led to listedBy(false), the entry is gone and must not be popped
        // twice. If it did not, popping here is what lets the loop end.
        if (!m_listingGroups.empty() && m_listingGroups.back() == listing)
            m_listingGroups.pop_back();
    }
    m_group = nullptr;
    // The set holds bare pointers, so a marked motion has to leave it before its memory goes.
    markedMotions().erase(this);
    // Its own node, unless the list was rearranged under it.
    if (m_allNode && m_allNode->data == this)
        gList::deleteNode(&tn.motions, m_allNode, nullptr);
    else
        deletecirclistdata(&tn.motions, this, nullptr, nullptr);
    if (m_timeline)
        m_timeline->remove(this);
    dropObservers();
    dropKeyWatch();
}

void tnMotion::leaveSpan() { endSpan(observedWent()); }

// Variant for a motion that is being destroyed: it lets go of its observers before ending the
// span, while leaveSpan() keeps them.
void tnMotion::leaveSpanGoing()
{
    // Must be read before dropObservers(), which clears the very observers that the answer comes
    // from.
    const bool withObserved = observedWent();
    // A figure that goes while the motion ends must not delete the motion a second time.
    dropObservers();
    endSpan(withObserved);
}

// Ends an active span once; on a motion that is not active it does nothing. endEarly() is reached
// only if the motion is not switched off, its figure still exists, it is not going itself, and
// either no observed object went or the motion can end without it.
void tnMotion::endSpan(bool withObserved)
{
    if (!hasFlag(MF_ACTIVE))
        return;
    // Inactive first: whatever the ending calls finds the span over and does not end it again.
    setFlag(MF_ACTIVE, 0);
    // A motion that is switched off still loses its active flag above, but skips endEarly().
    if (hasFlag(MF_OFF))
        return;
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    // What went with its figure, or with an object it goes with, needs nothing put back.
    if (m_figure.gone() || MotionGoing(this) || (withObserved && !endsWithoutObserved()))
        return;
    endEarly();
}

bool tnMotion::observedWent() const
{
    // An observer that has lost its subject means the object went. Null entries are slots that
    // dropObservers() has cleared and do not count.
    auto went = [](const tnRefObserver* observer) { return observer && !observer->getSubject(); };
    return went(m_figureObserver) || std::any_of(m_observers.begin(), m_observers.end(), went);
}

void tnMotion::dropObservers()
{
    dropObserver(m_figureObserver);
    // Iterates by reference so that each slot becomes null. The vector keeps its length, and a
    // second call, as happens during destruction, finds nothing left to destroy.
    for (tnRefObserver*& observer : m_observers)
        dropObserver(observer);
}

tnType* tnMotion::getClassType()
{
    // Built on first use, so it does not depend on the order in which static objects are
    // initialised.
    if (!s_classType)
        s_classType = new tnType(tnObject::getClassType(), "tnMotion");
    return s_classType;
}

void tnMotion::destroy(tnMotion* motion) { delete motion; }

int tnMotion::destroyAll()
{
    DeleteMotionGroups();
    if (defaultms)
        defaultms->deleteall();
    return 1;
}

int DeleteMotions() { return tnMotion::destroyAll(); }

// The vector is a copy of the pointers: it does not follow later creations, and a pointer in it
// dangles once its motion is deleted.
std::vector<tnMotion*> tnMotion::all() { return gList::snapshot<tnMotion>(tn.motions); }

// ---- factory ----

int tnMotion::Init()
{
    // A second call must not replace the table or the default group, which motions may already
    // have joined.
    if (types)
        return 1;
    types = new tnTypeFactory("motion_types");
    for (const TypeRow& row : typeRows) {
        if (row.make)
            types->addEntry(row.name, row.code, untyped(row.make));
        else
            types->addEntry(row.name, row.code);
    }
    defaultms = new tnMotionGroup("default");
    return 1;
}

// Returns null before Init() and for a code without a create function. An alias code ends in the
// function of its base code: 10035 runs makeHuman<35>, so the human motion is created with 35.
tnMotion* tnMotion::create(int code, const char* name, tnFigure* figure)
{
    // The factory keeps its functions untyped; void (*)() is the type a function may pass through.
    auto make = types ? reinterpret_cast<CreateFunc>(
                            reinterpret_cast<void (*)()>(types->findFactory(code)))
                      : nullptr;
    return make ? make(name, figure) : nullptr;
}

tnTypeTable* tnMotion::getMotionTypeTable() { return types; }

// True for 1 to 22, 26, 31 and 34 to 50. For example 37 needs a figure, while 24 and 52 do not.
bool tnMotion::needsFigure(int code)
{
    return (code >= 1 && code <= 22) || code == 26 || code == 31 || (code >= 34 && code <= 50);
}

// ---- life cycle ----

void tnMotion::recordSpan()
{
    // The setters change only m_start and m_duration; these recorded copies lag behind until the
    // next init(). With start 10 and duration 30 the recorded end is 40.
    m_startFrame = m_start;
    m_endTime = static_cast<float>(m_start + m_duration);
    m_recordedDuration = m_duration;
    m_endFrame = static_cast<long>(m_endTime);
}

int tnMotion::init()
{
    tnDeferredDestruction deferred;
    recordSpan();
    // A motion that already has a group keeps it. The choice can still be null when there is no
    // default group yet, hence the second test below.
    if (!m_group)
        setMotionGroup(chooseGroup());
    setFlag(MF_UNINIT, 0);
    if (m_group)
        m_group->add(this);
    return 1;
}

void tnMotion::updatetime()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return;
    init();
    // init() may have brought the motion down, so the watch is asked first and m_group is read
    // only if the motion still stands.
    if (watch.standing() && m_group)
        m_group->update();
}

void tnMotion::description(const char* format, ...)
{
    char text[TEXT_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The new text is complete in the local buffer before the old one is freed, so an argument may
    // point into the current description.
    m_description.reset(new char[std::strlen(text) + 1]);
    std::strcpy(m_description.get(), text);
}

int tnMotion::setName(const char* name)
{
    // Uniqueness is judged among a group's members, so without a group the name is ignored, though
    // the call still returns 1.
    if (!m_group)
        return 1;
    const std::string unique = m_group->uniqueMemberName(name);
    tnObject::setName(unique.c_str());
    setFullName(m_group->getName(), unique.c_str());
    return 1;
}

// Has to be called after the new value is stored, because the timeline and the listing groups may
// read the motion again to place it.
void tnMotion::orderKeyChanged()
{
    if (m_timeline)
        m_timeline->keyChanged(this);
    for (tnMotionGroup* group : m_listingGroups)
        group->memberChanged(this);
}

int tnMotion::getOrder() const
{
    // Numbers may still be waiting to be handed out, so they are settled before the order is read.
    tnTimeline::numberPending();
    return m_order;
}

void tnMotion::setOrder(int order)
{
    // Settled before the assignment, so that numbering still pending cannot replace the order
    // given here.
    tnTimeline::numberPending();
    m_order = order;
    if (m_timeline)
        m_timeline->orderSet();
}

void tnMotion::activeChanged()
{
    if (m_timeline)
        m_timeline->activeChanged(this);
}

// Keeps the set in step with the mark, which must already have its new value; chooseGroup()
// depends on this.
void tnMotion::markChanged()
{
    if (getMark() != 0)
        markedMotions().insert(this);
    else
        markedMotions().erase(this);
}

// Repeated calls are harmless: a group is stored once, and removing one that is not stored does
// nothing. The destructor uses these entries to find the lists it must leave.
void tnMotion::listedBy(tnMotionGroup* group, bool listed)
{
    auto at = std::find(m_listingGroups.begin(), m_listingGroups.end(), group);
    if (listed && at == m_listingGroups.end())
        m_listingGroups.push_back(group);
    else if (!listed && at != m_listingGroups.end())
        m_listingGroups.erase(at);
}

// Leaves the old group completely before entering the new one. Passing null takes the motion out
// of its group and puts it in no other.
void tnMotion::setGroup(tnMotionGroup* group)
{
    if (m_group == group)
        return;
    if (m_group)
        m_group->remove(this);
    setMotionGroup(nullptr);
    if (group)
        group->add(this);
}

// ---- text ----

int tnMotion::parse(const char* text)
{
    // Returns 0 only when the motion no longer stands. Null text, text that yields no value and a
    // failed scan all return 1, the last after an error message.
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    tnValue* value = text ? ReadTamselString(text) : nullptr;
    if (!value)
        return 1;
    // A vector wraps its elements, and scan() expects the element list itself, so it is unwrapped
    // here.
    if (value->kind == tnValue::V_VECTOR && value->ref.object)
        value = static_cast<tnValue*>(value->ref.object);
    const int scanned = scan(value);
    // Scanning can bring the motion down, so this is tested before anything else is done with it.
    if (!watch.standing())
        return 0;
    if (!scanned)
        error("motion failed to initialize");
    return 1;
}

// ---- span and shaping ----

bool tnMotion::spanFits(long start, long duration)
{
    // Start and duration are bounded first, so the sum in the last test is never formed from huge
    // values that could overflow. A duration may reach twice MAX_FRAME because a span can run from
    // -MAX_FRAME to MAX_FRAME.
    auto within = [](long frame, long limit) { return -limit <= frame && frame <= limit; };
    return within(start, MAX_FRAME) && within(duration, 2 * MAX_FRAME) &&
           within(start + duration, MAX_FRAME);
}

namespace {

// Returns 0 so that a setter can report and refuse in one statement, leaving the old span in
// place.
int refuseSpan(const tnMotion* motion, long start, long duration)
{
    error("motion %s: a span of %ld frames from frame %ld leaves frames -%ld..%ld\n",
          motion->getName() ? motion->getName() : "", duration, start, tnMotion::MAX_FRAME,
          tnMotion::MAX_FRAME);
    return 0;
}

}  // namespace

// An unknown type is reported and the previous one stays in force; the two setters below work the
// same way.
void tnMotion::setVelocityControl(int type)
{
    if (knownMotionCode(this, "velocity control", type, VC_CONSTANT, VC_UNSHAPED))
        m_velocity = type;
}

void tnMotion::setWeightFunction(int type)
{
    if (knownMotionCode(this, "weight function", type, WF_CONSTANT, WF_INCREASE))
        m_weight = type;
}

void tnMotion::setInterpType(int type)
{
    // Both ends of the range are IT_DEFAULT, so no other value is accepted.
    if (knownMotionCode(this, "interpolation type", type, IT_DEFAULT, IT_DEFAULT))
        m_interp = type;
}

int tnMotion::setStartTime(long frames)
{
    // Checked against the current duration, since moving the start moves the end as well. When
    // both change, the order of the two calls can decide whether the step between them fits.
    if (!spanFits(frames, m_duration))
        return refuseSpan(this, frames, m_duration);
    m_start = frames;
    orderKeyChanged();
    return 1;
}

int tnMotion::setDuration(long frames)
{
    if (!spanFits(m_start, frames))
        return refuseSpan(this, m_start, frames);
    m_duration = frames;
    orderKeyChanged();
    return 1;
}

int tnMotion::activeq(long frame) const
{
    // The end frame is excluded: start 10 with duration 30 is active on frames 10 to 39, and a
    // duration of 0 is active on none.
    return m_start <= frame && frame < m_start + m_duration ? 1 : 0;
}

float tnMotion::timeFraction(long frame) const
{
    // A motion without length counts as finished, which also avoids dividing by zero.
    if (m_duration == 0)
        return 1.0f;
    // The difference in double: a frame far from the start would overflow it as a long.
    const double offset = static_cast<double>(frame) - static_cast<double>(m_start);
    float f = static_cast<float>(offset) / static_cast<float>(m_duration);
    // Clamped so that frames outside the span give its ends. With start 10 and duration 30, frame
    // 25 gives 0.5, frame 5 gives 0 and frame 50 gives 1.
    return std::min(1.0f, std::max(0.0f, f));
}

float motiontimefraction(tnMotion* motion, long frame)
{
    return motion ? motion->timeFraction(frame) : 0.0f;
}

float tnMotion::velocityControl(float f) const { return velocitycontrol(m_velocity, f); }

// Maps progress to shaped progress, keeping 0 at 0 and 1 at 1. At 0.5, accelerate gives 0.25,
// decelerate 0.75 and ease 0.5. Constant and unlisted types return f unchanged.
float velocitycontrol(int type, float f)
{
    switch (type) {
    case tnMotion::VC_ACCELERATE:
        return f * f;
    case tnMotion::VC_DECELERATE:
        return f * (2.0f - f);
    case tnMotion::VC_EASE:
        return f * f * (3.0f - 2.0f * f);
    default:
        return f;
    }
}

float velocitycontrol(tnMotion::VelocityType type, float f)
{
    return velocitycontrol(static_cast<int>(type), f);
}

// For accelerate, decelerate and ease this is the slope of velocitycontrol() scaled to peak at
// 1.0. Ease has a true slope of 1.5 at the midpoint, and here 4 * 0.5 * 0.5 gives 1.0.
float dvelocitycontrol(int type, float f)
{
    switch (type) {
    case tnMotion::VC_CONSTANT:
        return 1.0f;
    case tnMotion::VC_ACCELERATE:
        return f;
    case tnMotion::VC_DECELERATE:
        return 1.0f - f;
    case tnMotion::VC_EASE:
        return 4.0f * f * (1.0f - f);
    default:
        return f;
    }
}

float dvelocitycontrol(tnMotion::VelocityType type, float f)
{
    return dvelocitycontrol(static_cast<int>(type), f);
}

// Scales the weight w over progress f. Decay runs from w at 0 to 0 at 1, increase runs the other
// way, and both give w / 2 at 0.5. Unlisted types keep w constant.
float weightfunction(int type, float w, float f)
{
    switch (type) {
    case tnMotion::WF_DECAY:
        return w * (f * f * (2.0f * f - 3.0f) + 1.0f);
    case tnMotion::WF_INCREASE:
        return w * f * f * (3.0f - 2.0f * f);
    case tnMotion::WF_EASE: {
        // Folds progress into a rise and a fall, so the weight peaks at the middle: f of 0.25 and
        // 0.75 both give g = 0.5 and half of w, and f = 0.5 gives all of w.
        float g = f <= 0.5f ? 2.0f * f : 2.0f * (1.0f - f);
        return w * g * g * (3.0f - 2.0f * g);
    }
    default:
        return w;
    }
}

float weightfunction(tnMotion::WeightType type, float w, float f)
{
    return weightfunction(static_cast<int>(type), w, f);
}

// ---- driven objects ----

void tnMotion::dropObserver(tnRefObserver*& observer)
{
    // Takes the pointer by reference and clears it, so the owner's slot never keeps an observer
    // that was told to destroy itself.
    if (observer)
        observer->destroy();
    observer = nullptr;
}

void tnMotion::setFigure(tnFigure* figure)
{
    // Setting the same figure again returns early, which keeps the present observers, including a
    // segment's observer set by setSegment().
    if (figure ? m_figure.holds(figure) : !m_figure)
        return;
    dropObserver(m_figureObserver);
    dropKeyWatch();
    m_figure = figure;
    // Called once the new figure is stored, so whoever orders by it sees the new one.
    orderKeyChanged();
    if (figure)
        m_figureObserver = new tnRefObserver(figure, this);
}

tnFigure* tnMotion::getFigure() const { return m_figure.get(); }

void tnMotion::setSegment(tnSegment* segment)
{
    // The segment takes over the slot that watched the figure, so the figure needs the separate
    // watch started below. Call setFigure() first: a later change of figure would drop the
    // segment's observer.
    dropObserver(m_figureObserver);
    if (segment)
        m_figureObserver = new tnRefObserver(segment, this);
    watchKey();
}

void tnMotion::watchKey()
{
    tnFigure* figure = m_figure.get();
    // At most one watch exists at a time, and without a figure there is nothing to watch.
    if (m_keyObserver || !figure)
        return;
    // The lambda captures nothing, which is what lets it convert to the plain function pointer
    // KeyWatch stores.
    m_keyObserver = new KeyWatch(figure, this, [](tnMotion* motion) { motion->orderKeyChanged(); });
}

void tnMotion::dropKeyWatch()
{
    if (m_keyObserver)
        static_cast<KeyWatch*>(m_keyObserver)->destroy();
    m_keyObserver = nullptr;
}

void tnMotion::observeObject(tnObject* object)
{
    // Null is ignored, but duplicates are not filtered: observing an object twice adds two
    // observers.
    if (object)
        m_observers.push_back(new tnRefObserver(object, this));
}

void tnMotion::observeFigure(tnFigure* figure) { observeObject(figure); }
void tnMotion::observeConstraint(tnConstraint* constraint) { observeObject(constraint); }
void tnMotion::observeMaterial(tnMaterial* material) { observeObject(material); }

tnMotion* FindMotion(gList* list, const char* name)
{
    // Returns the first motion in list order with exactly this name. A null name matches nothing,
    // and motions without a name are passed over.
    for (tnMotion* motion : gList::snapshot<tnMotion>(list))
        if (name && motion->getName() && std::strcmp(motion->getName(), name) == 0)
            return motion;
    return nullptr;
}

// ---- values a motion takes ----

namespace {

const char* motionName(const tnMotion* motion)
{
    const char* name = motion ? motion->getFullName() : nullptr;
    // Gives an empty string instead of null, because the result is printed with %s.
    return name ? name : "";
}

// Always returns false, so a check can end in "or refuse" and return the result directly.
bool refusedCode(const tnMotion* motion, const char* what, int value)
{
    error("motion %s: %s %d unknown\n", motionName(motion), what, value);
    return false;
}

}  // namespace

// Hands the caller's own test result back and adds only the message, so it can sit inside a
// condition, as in tnJointMotion::setNthAngle().
bool finiteMotionValues(const tnMotion* motion, bool finite)
{
    if (!finite)
        error("motion %s: a value that is not finite is refused\n", motionName(motion));
    return finite;
}

bool knownMotionCode(const tnMotion* motion, const char* what, int value, const NamedType* table,
                     const NamedType* older)
{
    // A value is accepted if either table names it; the older table is optional and may be null.
    if (TypeName(value, table) || (older && TypeName(value, older)))
        return true;
    return refusedCode(motion, what, value);
}

bool knownMotionCode(const tnMotion* motion, const char* what, int value, int first, int last)
{
    // Both ends of the range are accepted, and the message is printed only when the value lies
    // outside.
    return (value >= first && value <= last) || refusedCode(motion, what, value);
}
