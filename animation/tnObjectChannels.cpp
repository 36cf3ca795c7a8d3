/*
 * Samples a site's transform, a material's colour, a figure's or segment's scale, elapsed time and
 * a segment's visibility into channels that hold one fixed-size record a frame. Typically grab
 * reads the live object and puts a record into the frame, and stuff takes that record back out and
 * drives the object with it. frameText and scan carry a record to text and back, and a value of
 * the wrong kind leaves the frame as it was. Visibility channels also sit in the global channel
 * list and are tied by an observer to the life of their segment.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "gList.h"
#include "tnArguments.h"
#include "tnAttributeFunctions.h"
#include "tnChannelClasses.h"
#include "tnEval.h"
#include "tnFigure.h"
#include "tnMaterial.h"
#include "tnPlatform.h"
#include "tnSegmentImp.h"
#include "tnSite.h"
#include "tnValue.h"
#include "tnWriter.h"

namespace {

std::string transformText(const gMatrix& m)
{
    std::vector<char> text(tnChannel::TEXT_SIZE);
    sprinttransform(text.data(), m.m);
    return text.data();
}

std::string tripleText(const float* values)
{
    std::vector<char> text(tnChannel::TEXT_SIZE);
    sprintvector(text.data(), values, 3, -1);
    return std::string("(") + text.data() + ")";
}

// An object without a name gets the fallback just as a missing object does, so callers need not
// test for null.
const char* nameOr(tnObject* object, const char* fallback)
{
    return object && object->getName() ? object->getName() : fallback;
}

const char* fullNameOr(tnObject* object, const char* fallback)
{
    return object && object->getFullName() ? object->getFullName() : fallback;
}

// A matrix value into the frame.
void scanMatrix(tnChannel* channel, long frame, tnValue* value)
{
    // GetValue is given the address of the local parameter, so the caller's own list pointer does
    // not move.
    float m[16];
    if (GetValue(&value, tnValue::V_MATRIX, m))
        channel->put(frame, m);
}

// Three numbers (a vector, or numbers in turn) into the frame.
void scanTriple(tnChannel* channel, long frame, tnValue* value)
{
    // Zeroed because one number read is enough to store the triple: a component that was not
    // filled goes in as 0.
    float v[3] = {};
    if (!value)
        return;
    // Works on a copy so that the link can be cut without changing the caller's list. A vector is
    // complete in itself and must not run on into the value after it, while numbers given in turn
    // need their links.
    tnValue single = *value;
    if (single.kind == tnValue::V_VECTOR)
        single.next = nullptr;
    if (valtovec(v, 3, &single) > 0)
        channel->put(frame, v);
}

// The per-axis factors that take the current scale to the wanted one (1 where it is 0).
gVector ratios(const float* wanted, const gVector& current)
{
    // Wanted (2, 3, 4) over current (1, 2, 0) gives (2, 1.5, 1): the last axis cannot be reached
    // by multiplying, so it is left alone.
    gVector factors(1, 1, 1);
    for (int i = 0; i < 3; i++)
        if (current.v[i] != 0)
            factors.v[i] = wanted[i] / current.v[i];
    return factors;
}

// Truncated towards zero; values beyond an int (or not numbers) are held at its range.
int truncated(float value)
{
    // Written as a negated test so that a NaN, which fails every ordered comparison, lands here
    // too; it is then told apart by not equalling itself and becomes 0.
    if (!(value > -2147483648.0f))
        return value != value ? 0 : -2147483647 - 1;
    // The largest int has no exact float: the nearest is 2147483648, already out of range, hence
    // the test with >=. The cast below then only sees values that fit.
    if (value >= 2147483648.0f)
        return 2147483647;
    return static_cast<int>(value);
}

}  // namespace

// ---- sites ----

SiteChannel::SiteChannel(tnSite* site, long start, long length, const char* name)
    : tnChannel(SITE, start, length, site, sizeof(gMatrix), name ? name : fullNameOr(site, "_site"))
{
    fillFromObject();
}

void* SiteChannel::grab(long frame)
{
    if (!getSite())
        return nullptr;
    gMatrix m;
    GetSiteLocation(getSite(), &m);
    return put(frame, &m);
}

void* SiteChannel::stuff(long frame, float)
{
    auto* m = static_cast<gMatrix*>(get(frame, nullptr));
    if (!getSite() || !m)
        return nullptr;
    // The site is handed a copy, so the record stored in the frame stays as it was.
    gMatrix value = *m;
    SetSiteLocation(getSite(), &value);
    return m;
}

std::string SiteChannel::frameText(long frame)
{
    auto* m = static_cast<gMatrix*>(get(frame, nullptr));
    return m ? transformText(*m) : "";
}

void SiteChannel::scan(long frame, tnValue* value) { scanMatrix(this, frame, value); }

SiteGlobalChannel::SiteGlobalChannel(tnSite* site, long start, long length, const char* name)
    : SiteChannel(site, start, length, name), m_site(site)
{
    // SiteChannel's constructor has already filled the frames, but a virtual call made there
    // cannot reach this class. The fill is repeated now that m_site is set and the global grab is
    // in force.
    fillFromObject();
}

void* SiteGlobalChannel::grab(long frame)
{
    tnSite* site = m_site.get();
    if (!site)
        return nullptr;
    gMatrix m;
    GetSiteGlobal(site, &m);
    return put(frame, &m);
}

// A global location is only recorded, never played back: the record is returned while the site
// exists, and the site is not moved.
void* SiteGlobalChannel::stuff(long frame, float) { return m_site ? get(frame, nullptr) : nullptr; }

// ---- colours ----

ColorChannel::ColorChannel(tnMaterial* material, long start, long length, const char* name)
    : tnChannel(COLOR, start, length, material, 3 * sizeof(float),
                name ? name : nameOr(material, "_color"))
{
    fillFromObject();
}

void* ColorChannel::grab(long frame)
{
    // The channel keeps its object untyped; the cast holds because the constructor takes nothing
    // but a tnMaterial.
    auto* material = static_cast<tnMaterial*>(getObject());
    if (!material)
        return nullptr;
    float rgb[3];
    GetAttributeColor(material, rgb);
    return put(frame, rgb);
}

void* ColorChannel::stuff(long frame, float)
{
    auto* material = static_cast<tnMaterial*>(getObject());
    auto* rgb = static_cast<float*>(get(frame, nullptr));
    if (!material || !rgb)
        return nullptr;
    SetAttributeColor(material, rgb[0], rgb[1], rgb[2]);
    return rgb;
}

std::string ColorChannel::frameText(long frame)
{
    auto* rgb = static_cast<float*>(get(frame, nullptr));
    return rgb ? tripleText(rgb) : "";
}

void ColorChannel::scan(long frame, tnValue* value) { scanTriple(this, frame, value); }

// ---- scales ----

ScaleChannel::ScaleChannel(tnFigure* figure, long start, long length, const char* name)
    : ScaleChannel(SCALE, figure, start, length, name)
{
    // The filling is done here and not in the constructor delegated to, which ScaleSegChannel also
    // uses.
    fillFromObject();
}

// Leaves the frames unfilled on purpose. For a ScaleSegChannel the object is a segment, and a fill
// at this stage would run ScaleChannel's grab, which takes the object for a figure.
ScaleChannel::ScaleChannel(int code, void* object, long start, long length, const char* name)
    : tnChannel(code, start, length, object, 3 * sizeof(float), name ? name : "_scale")
{
}

void* ScaleChannel::grab(long frame)
{
    auto* figure = static_cast<tnFigure*>(getObject());
    if (!figure)
        return nullptr;
    gVector scale(1, 1, 1);
    figure->getScale(&scale);
    return put(frame, scale.v);
}

void* ScaleChannel::stuff(long frame, float)
{
    auto* figure = static_cast<tnFigure*>(getObject());
    auto* wanted = static_cast<float*>(get(frame, nullptr));
    if (!figure || !wanted)
        return nullptr;
    // applyScale works by factors relative to the present scale, so that is read first: going from
    // 2 to 3 on an axis takes a factor of 1.5.
    gVector current(1, 1, 1);
    figure->getScale(&current);
    gVector factors = ratios(wanted, current);
    figure->applyScale(factors.v, 0, 1);
    // The wanted scale is set outright as well, so that rounding in the factors cannot add up from
    // frame to frame. An axis that stood at 0, and so got the factor 1, takes its wanted value
    // here too.
    gVector reached(wanted[0], wanted[1], wanted[2]);
    figure->setScale(&reached);
    return wanted;
}

std::string ScaleChannel::frameText(long frame)
{
    auto* s = static_cast<float*>(get(frame, nullptr));
    return s ? tripleText(s) : "";
}

void ScaleChannel::scan(long frame, tnValue* value) { scanTriple(this, frame, value); }

ScaleSegChannel::ScaleSegChannel(tnSegmentImp* segment, long start, long length, const char* name)
    : ScaleChannel(SCALESEG, segment, start, length, name)
{
    fillFromObject();
}

void* ScaleSegChannel::grab(long frame)
{
    auto* segment = static_cast<tnSegmentImp*>(getObject());
    if (!segment)
        return nullptr;
    gVector scale;
    segment->getAbsoluteScale(scale);
    return put(frame, scale.v);
}

void* ScaleSegChannel::stuff(long frame, float)
{
    auto* segment = static_cast<tnSegmentImp*>(getObject());
    auto* wanted = static_cast<float*>(get(frame, nullptr));
    if (!segment || !wanted)
        return nullptr;
    gVector current;
    segment->getAbsoluteScale(current);
    // The same relative step as for a figure: from (2, 1, 1) to (3, 1, 1) the factors are (1.5, 1,
    // 1).
    gVector factors = ratios(wanted, current);
    segment->scaleFast(factors);
    return wanted;
}

// ---- real time ----

tnRealtimeChannel::tnRealtimeChannel(long start, long length, const char* name)
    : tnChannel(REALTIME, start, length, nullptr, sizeof(float), name ? name : "realtime")
{
    fillFromObject();
}

void* tnRealtimeChannel::grab(long frame)
{
    float seconds = 0;
    // With a rate the time follows from the frame number alone: frame 45 at rate 30 is 1.5
    // seconds, whatever the channel's start. With rate 0 it is measured on the clock.
    if (m_rate != 0) {
        seconds = static_cast<float>(frame) / static_cast<float>(m_rate);
    } else {
        const double now = tnPlatform::getTime();
        // The clock starts anew at the channel's first frame, or when it has no start yet, and
        // that frame is recorded as 0 seconds. Later frames hold the microseconds since then,
        // turned into seconds.
        if (m_clockStart < 0 || frame == getStart())
            m_clockStart = now;
        else
            seconds = static_cast<float>((now - m_clockStart) * 0.000001);
    }
    return put(frame, &seconds);
}

// Time is an output only: there is no object to drive, so null is returned for each frame.
void* tnRealtimeChannel::stuff(long, float) { return nullptr; }

// Takes an index into the samples, not a frame number; getRealtime converts between the two. An
// index without a slot reads as 0. The bytes are copied out because a slot is raw storage.
float tnRealtimeChannel::timeAt(long index)
{
    float seconds = 0;
    if (unsigned char* s = slot(index))
        std::memcpy(&seconds, s, sizeof seconds);
    return seconds;
}

float tnRealtimeChannel::getRealtime(long frame) { return timeAt(at(frame)); }

// Finds the frame whose time is at or before the given one, and how far the time lies towards the
// next. It needs times that do not decrease. With start 10 and times 0, 0.1, 0.2, 0.3, the time
// 0.25 gives frame 12 and a fraction of about 0.5. Times outside the recorded span are held at the
// first or last frame with fraction 0.
long tnRealtimeChannel::getFrame(float seconds, float* fraction)
{
    float unused = 0;
    if (!fraction)
        fraction = &unused;
    *fraction = 0;
    if (getSize() == 0 || !tnFiniteArg(seconds, "tnRealtimeChannel::getFrame", "time"))
        return 0;
    if (seconds <= timeAt(0))
        return getStart();
    if (seconds >= timeAt(getLength()))
        return getEnd();
    long lo = 0;
    long hi = getLength();
    // Keeps timeAt(lo) <= seconds < timeAt(hi), which the two end tests above establish. Where
    // times repeat, lo therefore ends on the last of the equal ones.
    while (lo + 1 < hi) {
        const long mid = (lo + hi) / 2;
        if (timeAt(mid) > seconds)
            hi = mid;
        else
            lo = mid;
    }
    // Two equal times would divide by zero, so the fraction then stays 0.
    if (hi < getSize() && timeAt(hi) > timeAt(lo))
        *fraction = (seconds - timeAt(lo)) / (timeAt(hi) - timeAt(lo));
    return getStart() + lo;
}

void tnRealtimeChannel::shift(float seconds)
{
    if (!tnFiniteArg(seconds, "tnRealtimeChannel::shift", "time"))
        return;
    for (long f = getStart(); f <= getEnd(); f++)
        if (float* t = getData(f))
            *t += seconds;
}

// Rate 0 selects the clock in grab. The clock is restarted here, so frames grabbed next count from
// this call unless the start frame sets it again.
void tnRealtimeChannel::setMethod(int rate)
{
    m_rate = rate;
    m_clockStart = tnPlatform::getTime();
}

// The scene's precision where that reads back as the time, else the shortest text that does: a
// time read back a little early would end the take a frame short.
std::string tnRealtimeChannel::frameText(long frame)
{
    std::vector<char> text(64);
    sprintfloatexactly(text.data(), getRealtime(frame));
    return text.data();
}

void tnRealtimeChannel::scan(long frame, tnValue* value)
{
    float seconds;
    if (GetValue(&value, tnValue::V_NUMBER, &seconds))
        put(frame, &seconds);
}

// ---- visibility ----

VisibilityChannelObserver::VisibilityChannelObserver(VisibilityChannel* channel, tnSegment* segment)
    : tnObserver(segment ? segment->getFullName() : "none", "visibility_channel", segment, UP_GONE),
      m_channel(channel), m_segment(segment)
{
}

// When the segment goes, the channel goes with it. The pointers are cleared first, so nothing
// reaches back to the segment or the channel. The delete comes last because the channel's
// destructor calls destroy on this observer, and no member is used after it.
void VisibilityChannelObserver::update(updateProtocol protocol)
{
    if (protocol != UP_GONE)
        return;
    VisibilityChannel* channel = m_channel;
    m_channel = nullptr;
    m_segment = nullptr;
    tnObserver::update(protocol);
    delete channel;
}

// Called by the channel's destructor. With m_channel null, a notice that still arrives deletes
// nothing.
void VisibilityChannelObserver::destroy()
{
    m_channel = nullptr;
    invalidate();
}

void VisibilityChannelObserver::rebind(tnSegment* segment)
{
    // The old segment must let go first, or its end would delete a channel that by then follows
    // another segment.
    if (m_segment)
        m_segment->detach(this);
    m_segment = segment;
    setSubject(segment, UP_GONE);
}

VisibilityChannel::VisibilityChannel(tnSegment* segment, long start, long length, const char* name,
                                     int withObserver)
    : tnChannel(VISIBILITY, start, length, segment, sizeof(Data),
                name ? name : fullNameOr(segment, "_visibility"))
{
    if (segment) {
        tnFigure* figure = segment->getFigure();
        setPrototype(figure ? figure->getFullName() : nullptr);
        setObjectName(segment->getName());
    }
    // Without an observer nothing here deletes the channel when its segment goes.
    if (withObserver)
        m_observer = new VisibilityChannelObserver(this, segment);
    fillFromObject();
}

// Copies the span, segment and names but not the samples: the frames are filled afresh from the
// segment as it now stands. The copy gets an observer of its own, even if the other has none.
VisibilityChannel::VisibilityChannel(VisibilityChannel& other)
    : tnChannel(VISIBILITY, other.getStart(), other.getLength(), other.getSegment(), sizeof(Data),
                other.getName())
{
    tnSegment* segment = other.getSegment();
    tnFigure* figure = segment ? segment->getFigure() : nullptr;
    setPrototype(figure ? figure->getFullName() : nullptr);
    setObjectName(other.getObjectName());
    m_observer = new VisibilityChannelObserver(this, segment);
    fillFromObject();
}

VisibilityChannel::~VisibilityChannel()
{
    // Taken out of the global list first, which would otherwise keep a pointer to a deleted
    // channel.
    deletecirclistdata(&tarnchannels, this, nullptr, nullptr);
    if (m_observer)
        m_observer->destroy();
}

void* VisibilityChannel::grab(long frame)
{
    tnSegment* segment = getSegment();
    if (!segment)
        return nullptr;
    Data value{segment->getDisplay(tnSegment::SEG_DISPLAY_MODE), segment->getDisplay(tnSegment::SEG_VISIBLE)};
    return put(frame, &value);
}

void* VisibilityChannel::stuff(long frame, float)
{
    tnSegment* segment = getSegment();
    auto* data = static_cast<Data*>(get(frame, nullptr));
    if (!segment || !data)
        return nullptr;
    segment->setDisplay(tnSegment::SEG_DISPLAY_MODE, data->mode, 0);
    segment->setDisplay(tnSegment::SEG_VISIBLE, data->visible, 0);
    return data;
}

std::string VisibilityChannel::frameText(long frame)
{
    auto* data = static_cast<Data*>(get(frame, nullptr));
    if (!data)
        return "";
    char text[128];
    // Mode 2 with visible 1 is written as (2.000000,1.000000); the ints are widened because %f
    // takes a double. scan brings them back to ints by truncation.
    std::snprintf(text, sizeof text, "(%f,%f)", static_cast<double>(data->mode),
                  static_cast<double>(data->visible));
    return text;
}

void VisibilityChannel::scan(long frame, tnValue* value)
{
    float mode;
    float visible;
    // The first call moves value on, so the second reads the number after it. Both must be there
    // before anything is stored.
    if (!GetValue(&value, tnValue::V_NUMBER, &mode) || !GetValue(&value, tnValue::V_NUMBER, &visible))
        return;
    Data read{truncated(mode), truncated(visible)};
    put(frame, &read);
}

void VisibilityChannel::enable(tnSegment* segment)
{
    // A segment that already has its channel in the list is left alone, so repeated calls add no
    // duplicates.
    if (!segment || FindChannel(tarnchannels, segment->getFullName(), segment))
        return;
    // The new channel has an observer, so it leaves the list and is deleted when the segment goes.
    appendcirclist(&tarnchannels, new VisibilityChannel(segment, 0, 30, segment->getFullName(), 1));
}
