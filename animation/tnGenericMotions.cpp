// Figure, scale, segment-scale, colour, support, timed-constraint and dummy motions.
#include "tnGenericMotions.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "gList.h"
#include "tnChannel.h"
#include "tnChannelClasses.h"
#include "tnBlockWriters.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnDeferredDestruction.h"
#include "tnEval.h"
#include "tnFinite.h"
#include "tnFigureImp.h"
#include "tnHandle.h"
#include "tnMaterialImp.h"
#include "tnMatrix.h"
#include "tnMessages.h"
#include "tnMotionGroup.h"
#include "tnMotionText.h"
#include "tnMotionWatch.h"
#include "MotionValues.h"
#include "tnNames.h"
#include "tnObserver.h"
#include "tnPlainUnit.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSite.h"
#include "tnValue.h"
#include "tnWriter.h"

namespace {

// How many motions hold each recording channel; the last to let go deletes it, unless someone
// already took it off tarnchannels. An entry of a channel deleted meanwhile is renewed when a
// later channel takes its address.
struct Holders {
    tnHandle<tnChannel> channel;
    int count = 0;
};

std::map<tnChannel*, Holders>& holders()
{
    static auto* counts = new std::map<tnChannel*, Holders>;
    return *counts;
}

tnChannel* holdChannel(tnChannel* channel)
{
    if (!channel)
        return nullptr;
    Holders& held = holders()[channel];
    if (!held.channel.holds(channel))
        held = {channel, 0};
    held.count++;
    return channel;
}

void releaseChannel(tnHandle<tnChannel>& handle)
{
    tnChannel* channel = handle.get();
    handle.reset();
    auto found = channel ? holders().find(channel) : holders().end();
    if (found == holders().end() || --found->second.count > 0)
        return;
    holders().erase(found);
    if (deletecirclistdata(&tarnchannels, channel, nullptr, nullptr))
        DeleteChannel(channel);
}

// The held channel while it is still a recording channel.
tnChannel* listed(const tnHandle<tnChannel>& handle)
{
    tnChannel* channel = handle.get();
    return channel && findcirclistdata(tarnchannels, channel, nullptr) ? channel : nullptr;
}

// The recording channel of that name bound to the object, else a new one appended.
template <class Make>
tnChannel* findOrMake(const std::string& name, void* object, Make make)
{
    if (tnChannel* channel = FindChannel(tarnchannels, name.c_str(), object))
        return channel;
    tnChannel* channel = make();
    appendcirclist(&tarnchannels, channel);
    return channel;
}

gVector lerp(const gVector& a, const gVector& b, float v)
{
    gVector out;
    vecinterp(out.v, a.v, b.v, v);
    return out;
}

// target / current per component; a zero component cannot be scaled from and stays.
gVector relative(const gVector& target, const gVector& current)
{
    gVector out(1, 1, 1);
    for (int k = 0; k < 3; ++k)
        if (current.v[k] != 0.0f)
            out.v[k] = target.v[k] / current.v[k];
    return out;
}

float progress(const tnMotion* motion, long frame)
{
    return velocitycontrol(motion->getVelocityControl(), motion->timeFraction(frame));
}

// Up to three numbers of the next vector value into out; out keeps its values on failure.
int readVector(tnValue** list, gVector& out)
{
    tnValue vector;
    if (!GetValue(list, tnValue::V_VECTOR, &vector))
        return 0;
    gVector read = out;
    if (!valtovec(read.v, 3, &vector))
        return 0;
    out = read;
    return 1;
}

void describeVector(tnMotion* motion, const gVector& v)
{
    motion->description("(%.2f,%.2f,%.2f)", v.v[0], v.v[1], v.v[2]);
}

// Copies the value into out: 1; 0 for null.
template <class T>
int copyTo(const T& value, T* out)
{
    if (!out)
        return 0;
    *out = value;
    return 1;
}

const char* fullNameOrEmpty(const tnObject* object)
{
    return object && object->getFullName() ? object->getFullName() : "";
}

// The full name as the scene's blocks name the object: a name that is no identifier is written
// there in its legal form, which is the name it reads back with.
std::string writtenName(const tnObject* object) { return legalname(fullNameOrEmpty(object)); }

}  // namespace

// ---- dummy ----

tnDummyMotion::tnDummyMotion(const char* name) : tnMotion(name, 28) {}

int tnDummyMotion::init()
{
    tnDeferredDestruction deferred;
    description("Null motion");
    return tnMotion::init();
}

// ---- figure ----

tnFigureMotion::tnFigureMotion(const char* name, tnFigure* figure) : tnMotion(name, 22)
{
    setFigure(figure);
}

int tnFigureMotion::setParams(gMatrix end)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing() || !finiteMotionValues(this, allFinite(end)))
        return 0;
    m_end = end;
    return init();
}

int tnFigureMotion::getEndLocation(gMatrix* out) const { return copyTo(m_end, out); }

int tnFigureMotion::getStartLocation(gMatrix* out) const { return copyTo(m_start, out); }

int tnFigureMotion::preaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (tnFigure* figure = getFigure())
        figure->getLocation(m_start);
    return 1;
}

int tnFigureMotion::apply(long frame)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    tnFigure* figure = getFigure();
    if (!figure)
        return 1;
    gMatrix at;
    linterpmatrix(at.m, m_start.m, m_end.m, progress(this, frame));
    figure->setLocation(&at);
    if (!watch.standing())
        return 0;
    // The human's hold goals follow the moved figure.
    if (figure->getHuman())
        SetBehaviorHoldConstraints(static_cast<tnFigureImp*>(figure));
    return 1;
}

int tnFigureMotion::sprint(char** cursor)
{
    RecordArgumentTransform(cursor, &m_end);
    return 1;
}

int tnFigureMotion::scan(tnValue* list)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    float m[16];
    if (GetValue(&list, tnValue::V_MATRIX, m))
        std::memcpy(m_end.m, m, sizeof m);
    return init();
}

int tnFigureMotion::init()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    char text[256];
    sprintvector(text, m_end.m[3], 3, PLAIN);
    description("%s", text);
    return tnMotion::init();
}

// ---- scale ----

tnScaleMotion::tnScaleMotion(const char* name, tnFigure* figure) : tnMotion(name, 31)
{
    setFigure(figure);
    if (!figure)
        return;
    const std::string channel = std::string("scale.") + (figure->getName() ? figure->getName() : "");
    m_channel = holdChannel(findOrMake(channel, figure, [&] {
        return new ScaleChannel(figure, 0, getStartTime() + getDuration(), channel.c_str());
    }));
}

tnScaleMotion::~tnScaleMotion() { releaseChannel(m_channel); }

int tnScaleMotion::setParams(gVector& end)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing() || !finiteMotionValues(this, allFinite(end)))
        return 0;
    m_end = end;
    return init();
}

int tnScaleMotion::getStart(gVector* out) const { return copyTo(m_start, out); }

int tnScaleMotion::getEnd(gVector* out) const { return copyTo(m_end, out); }

tnChannel* tnScaleMotion::getChannel() const { return listed(m_channel); }

int tnScaleMotion::preaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    tnFigure* figure = getFigure();
    return figure && figure->getScale(&m_start) ? 1 : 0;
}

int tnScaleMotion::apply(long frame)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    tnFigure* figure = getFigure();
    gVector current;
    if (!figure || !figure->getScale(&current))
        return 1;
    gVector target = lerp(m_start, m_end, progress(this, frame));
    gVector factors = relative(target, current);
    figure->setScale(&target);
    figure->applyScale(factors.v, 0, 1);
    return 1;
}

int tnScaleMotion::sprint(char** cursor)
{
    RecordArgumentVector(cursor, m_end.v, 3);
    return 1;
}

int tnScaleMotion::scan(tnValue* list)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    readVector(&list, m_end);
    return init();
}

int tnScaleMotion::init()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    describeVector(this, m_end);
    return tnMotion::init();
}

// ---- segment scale ----

tnScaleSegMotion::tnScaleSegMotion(const char* name, tnSegment* segment) : tnMotion(name, 32)
{
    setSegment(segment);
}

tnScaleSegMotion::~tnScaleSegMotion() { releaseChannel(m_channel); }

void tnScaleSegMotion::setSegment(tnSegment* segment)
{
    if (segment == m_segment)
        return;
    releaseChannel(m_channel);
    m_segment = segment;
    tnMotion::setSegment(segment);
}

int tnScaleSegMotion::setParams(gVector end)
{
    tnDeferredDestruction deferred;
    if (!finiteMotionValues(this, allFinite(end)))
        return 0;
    m_end = end;
    return init();
}

int tnScaleSegMotion::getStart(gVector* out) const { return copyTo(m_start, out); }

int tnScaleSegMotion::getEnd(gVector* out) const { return copyTo(m_end, out); }

tnChannel* tnScaleSegMotion::getChannel() const { return listed(m_channel); }

int tnScaleSegMotion::preaction()
{
    if (m_segment)
        m_segment->getAbsoluteScale(m_start);
    return 1;
}

int tnScaleSegMotion::apply(long frame)
{
    if (!m_segment)
        return 1;
    gVector current;
    m_segment->getAbsoluteScale(current);
    gVector factors = relative(lerp(m_start, m_end, progress(this, frame)), current);
    m_segment->scaleFast(factors);
    return 1;
}

int tnScaleSegMotion::sprint(char** cursor)
{
    RecordArgumentString(cursor, writtenName(m_segment).c_str());
    RecordArgumentVector(cursor, m_end.v, 3);
    return 1;
}

int tnScaleSegMotion::scan(tnValue* list)
{
    tnDeferredDestruction deferred;
    const std::string name = GetString(&list);
    tnSegment* found = nullptr;
    for (tnSegment* segment : gList::snapshot<tnSegment>(env ? env->getSegments() : nullptr))
        if (segment->getFullName() && name == segment->getFullName()) {
            found = segment;
            break;
        }
    if (!found)
        return 0;
    setSegment(found);
    readVector(&list, m_end);
    return init();
}

int tnScaleSegMotion::init()
{
    tnDeferredDestruction deferred;
    describeVector(this, m_end);
    if (!m_segment)
        return 0;
    if (!m_channel) {
        auto* segment = static_cast<tnSegmentImp*>(m_segment);
        const std::string channel = std::string("scaleseg.") + fullNameOrEmpty(segment);
        m_channel = holdChannel(findOrMake(channel, segment, [&] {
            return new ScaleSegChannel(segment, 0, getStartTime() + getDuration(), channel.c_str());
        }));
    }
    return tnMotion::init();
}

// ---- colour ----

tnColorMotion::tnColorMotion(const char* name, tnMaterial* material) : tnMotion(name, 30)
{
    setMaterial(material);
}

tnColorMotion::~tnColorMotion() { releaseChannel(m_channel); }

void tnColorMotion::setMaterial(tnMaterial* material)
{
    if (!material || material == m_material)
        return;
    releaseChannel(m_channel);
    m_material = material;
    observeMaterial(material);
}

int tnColorMotion::setParams(gVector& end)
{
    tnDeferredDestruction deferred;
    if (!finiteMotionValues(this, allFinite(end)))
        return 0;
    m_end = end;
    return init();
}

tnChannel* tnColorMotion::getChannel() const { return listed(m_channel); }

int tnColorMotion::preaction()
{
    if (m_material)
        m_material->getColor(m_start);
    return 1;
}

int tnColorMotion::apply(long frame)
{
    if (m_material)
        m_material->setColor(lerp(m_start, m_end, progress(this, frame)));
    return 1;
}

// A figure's material by figure and name even when its full name lacks the figure: the reader
// looks a bare name up among the scene's materials.
int tnColorMotion::sprint(char** cursor)
{
    const std::string qualified =
        m_material ? static_cast<tnMaterialImp*>(m_material)->figureQualifiedName() : "";
    const std::string name = legalMaterialReference(
        qualified.empty() ? fullNameOrEmpty(m_material) : qualified.c_str(), m_material);
    RecordArgumentString(cursor, name.c_str());
    RecordArgumentVector(cursor, m_end.v, 3);
    return 1;
}

int tnColorMotion::scan(tnValue* list)
{
    tnDeferredDestruction deferred;
    const std::string name = GetString(&list);
    // While a file is read, among the live materials and those the file defined before.
    if (!name.empty())
        setMaterial(tnMaterialImp::find(name.c_str(), nullptr));
    readVector(&list, m_end);
    return init();
}

int tnColorMotion::init()
{
    tnDeferredDestruction deferred;
    describeVector(this, m_end);
    if (!m_material)
        return 0;
    if (!m_channel) {
        auto* channel = new ColorChannel(m_material, 0, getStartTime() + getDuration());
        appendcirclist(&tarnchannels, holdChannel(channel));
        m_channel = channel;
    }
    return tnMotion::init();
}

int ColoredByMotion(tnMaterial* material)
{
    for (tnMotion* motion : tnMotion::all()) {
        auto* color = dynamic_cast<tnColorMotion*>(motion);
        if (material && color && color->getMaterial() == material && color->getTimeline())
            return 1;
    }
    return 0;
}

// ---- support ----

class tnTimedAttach::SiteWatch : public tnObserver {
public:
    SiteWatch(tnTimedAttach* motion, tnSite* site)
        : tnObserver("tnTimedAttach::SiteWatch", nullptr, site, UP_GONE), m_motion(motion)
    {
    }
    void update(updateProtocol protocol) override
    {
        if (protocol == UP_GONE)
            m_motion->siteGone();
        tnObserver::update(protocol);
    }
    void release() { invalidate(); }

private:
    tnTimedAttach* m_motion;
};

tnTimedAttach::tnTimedAttach(const char* name, tnFigure* figure) : tnMotion(name, 17)
{
    setVelocityControl(VC_UNSHAPED);
    setFigure(figure);
}

tnTimedAttach::~tnTimedAttach()
{
    leaveSpanGoing();
    watch(nullptr);
}

void tnTimedAttach::watch(tnSite* site)
{
    if (m_watch)
        m_watch->release();
    m_watch = site ? new SiteWatch(this, site) : nullptr;
    m_site = site;
}

int tnTimedAttach::setParams(tnSite* site)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    this->watch(site);
    return init();
}

int tnTimedAttach::preaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (tnFigure* figure = getFigure())
        if (m_site)
            figure->setRootJoint(m_site);
    return watch.standing() ? 1 : 0;
}

int tnTimedAttach::postaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (tnFigure* figure = getFigure())
        figure->setRootJoint();
    return watch.standing() ? 1 : 0;
}

int tnTimedAttach::sprint(char** cursor)
{
    // A cast of no name reads back as no site, and the reader drops the motion.
    if (!m_site) {
        error("motion %s: no site to write: it would not read back\n", getName() ? getName() : "");
        tnCountWriteRefusal();
    }
    std::string text = std::string("(site)") + fullNameOrEmpty(m_site);
    RecordArgument(cursor, text.c_str());
    return 1;
}

int tnTimedAttach::scan(tnValue* list)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    tnSite* site = nullptr;
    if (GetValue(&list, tnValue::V_SITE, &site) && site != m_site)
        this->watch(site);
    return init();
}

int tnTimedAttach::init()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (!m_site)
        return 0;
    description("%s", fullNameOrEmpty(m_site));
    return tnMotion::init();
}

// ---- timed constraint ----

namespace {

// The own constraint of a timed constraint is named after the motion with this ending.
constexpr char ownConstraintEnding[] = "_tnTimedConstraint";

}  // namespace

tnTimedConstraint::tnTimedConstraint(const char* name) : tnMotion(name, 21)
{
    setVelocityControl(VC_UNSHAPED);
    setClassWeightFunction(WF_CONSTANT);
    const std::string own = std::string(name ? name : "") + ownConstraintEnding;
    auto* constraint = new tnConstraint(own.c_str());
    constraint->setFlag(tnConstraint::CF_MOTION, 1);
    // Off outside the motion's span from the start, as init leaves it: its text is the same
    // before and after the motion is read back.
    SetConstraintStatus(constraint, 0);
    m_constraint = constraint;
}

int tnTimedConstraint::preaction()
{
    if (tnConstraint* constraint = m_constraint.get())
        SetConstraintStatus(constraint, 1);
    return 1;
}

int tnTimedConstraint::apply(long frame)
{
    if (tnConstraint* constraint = m_constraint.get())
        constraint->setWeight(weightfunction(getWeightFunction(), m_weight, timeFraction(frame)));
    return 1;
}

int tnTimedConstraint::postaction()
{
    if (tnConstraint* constraint = m_constraint.get())
        SetConstraintStatus(constraint, 0);
    return 1;
}

// The constraint's block comes first, so that reading the text back defines it before the motion
// names it.
int tnTimedConstraint::presprint(char** cursor)
{
    tnConstraint* constraint = m_constraint.get();
    if (!constraint)
        return 1;
    std::string block;
    sprintconstraint(block, constraint, 0);
    block += "\n";
    RecordString(cursor, block.c_str());
    return 1;
}

int tnTimedConstraint::sprint(char** cursor)
{
    tnConstraint* constraint = m_constraint.get();
    std::string text = std::string("(constraint)") +
                       (constraint && constraint->getName() ? constraint->getName() : "");
    RecordArgument(cursor, text.c_str());
    return 1;
}

int tnTimedConstraint::scan(tnValue* list)
{
    tnDeferredDestruction deferred;
    tnConstraint* constraint = nullptr;
    if (GetValue(&list, tnValue::V_CONSTRAINT, &constraint) && constraint)
        m_constraint = constraint;
    return init();
}

int tnTimedConstraint::init()
{
    tnDeferredDestruction deferred;
    tnConstraint* constraint = m_constraint.get();
    if (!constraint) {
        error("initializing a tnTimedConstraint\n");
        return 0;
    }
    // One observer per constraint, however often init runs.
    if (!m_observed.holds(constraint)) {
        observeConstraint(constraint);
        m_observed = constraint;
    }
    const char* orientation = TypeName(constraint->getOrientationType(), orient_objective_types);
    const char* position = TypeName(constraint->getPositionType(), pos_objective_types);
    description("(%s/%s)", orientation ? orientation : "", position ? position : "");
    m_weight = constraint->getWeight();
    SetConstraintStatus(constraint, 0);
    // A constraint not yet placed on a figure leaves the motion its own: the text names it, and a
    // motion of this type is not read without one.
    if (tnFigure* figure = constraint->getEndEffectorFigure())
        setFigure(figure);
    // A second motion on the constraint keeps its own name: read back, a block of the first one's
    // name would replace the first. So does the motion the constraint was made for and named after.
    const std::string own = getName() ? getName() : "";
    if (constraint->getName() && own + ownConstraintEnding != constraint->getName())
        tnObject::setName(constraint->getName());
    if (tnMotionGroup* group = getMotionGroup())
        for (tnMotion* other : group->getMotions())
            if (other != this && other->getName() && getName() &&
                std::strcmp(other->getName(), getName()) == 0) {
                tnObject::setName(own.c_str());
                break;
            }
    return tnMotion::init();
}

// ---- factory ----

tnMotion* CreateGenericMotion(int code, const char* name, tnFigure* figure)
{
    switch (code) {
    case 17:
        return new tnTimedAttach(name, figure);
    case 21: {
        auto* motion = new tnTimedConstraint(name);
        motion->setFigure(figure);
        return motion;
    }
    case 22:
        return new tnFigureMotion(name, figure);
    case 30:
        return new tnColorMotion(name);
    case 31:
        return new tnScaleMotion(name, figure);
    case 32:
        return new tnScaleSegMotion(name);
    default:
        return nullptr;
    }
}
