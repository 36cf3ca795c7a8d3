/*
 * Holds the frames of one animated value and moves them to and from the object the channel is
 * bound to. Frames lie in one flat byte array of m_valueSize bytes each; at() turns a frame into
 * an index, slot() checks it, and get and put copy. Binding goes through bindFound, or through
 * grabbind and stuffbind, which rebind before recording or playing. A process-wide index from
 * object address to channel follows the bindings, so m_object has to change through setObject.
 * Init fills the type factory from kRows, and the rest writes and reports channels.
 */
#include "tnChannel.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <unordered_map>

#include "Dstruct.h"
#include "gList.h"
#include "tnArguments.h"
#include "tnBoundChannelSet.h"
#include "tnChannelClasses.h"
#include "tnDeferredDestruction.h"
#include "tnMessages.h"
#include "tnScene.h"
#include "tnType.h"
#include "tnTypeTable.h"
#include "tnWriter.h"

gList* tarnchannels = nullptr;
tnTypeFactory* tnChannel::types = nullptr;
tnType* tnChannel::s_classType = nullptr;

namespace {

// A null builder marks a type that has a name and a code but that Init registers without a way to
// create it.
struct Row {
    const char* name;
    int code;
    ChannelBuilder* (*builder)();
};

// One builder object per row, kept for the life of the process like the factory that holds it.
template <class T>
ChannelBuilder* made()
{
    static builder<T> one;
    return &one;
}

// In registration order.
const Row kRows[] = {
    {"param", tnChannel::PARAM, nullptr},
    {"figure", tnChannel::FIGURE, made<tnFigureChannel>},
    {"joint", tnChannel::JOINT, made<tnJointChannel>},
    {"group_joint", tnChannel::GROUP_JOINT, made<tnGroupJointChannel>},
    {"constraint", tnChannel::CONSTRAINT, nullptr},
    {"conslist", tnChannel::CONSLIST, made<ConsListChannel>},
    {"flag", tnChannel::FLAG, nullptr},
    {"site", tnChannel::SITE, made<SiteChannel>},
    {"color", tnChannel::COLOR, nullptr},
    {"scale", tnChannel::SCALE, nullptr},
    {"scaleseg", tnChannel::SCALESEG, nullptr},
    {"realtime", tnChannel::REALTIME, made<tnRealtimeChannel>},
    {"visibility", tnChannel::VISIBILITY, made<VisibilityChannel>},
    {"sharedchannel", tnChannel::SHARED, nullptr},
};

// A null or unknown name falls back to PARAM.
int codeOf(const char* name)
{
    for (const Row& row : kRows)
        if (name && std::strcmp(row.name, name) == 0)
            return row.code;
    return tnChannel::PARAM;
}

void traceChannel(const char* format, const char* name)
{
    if (debugOn(dbg::ani))
        std::printf(format, name ? name : "");
}

// The channels bound to each address.
std::unordered_multimap<const void*, tnChannel*>& boundChannels()
{
    // Allocated on first use and never freed, so channels made or destroyed while static objects
    // come and go still find it. It is a multimap because several channels can drive the same
    // object.
    static auto* bound = new std::unordered_multimap<const void*, tnChannel*>;
    return *bound;
}

void enterBound(const void* object, tnChannel* channel)
{
    if (object)
        boundChannels().emplace(object, channel);
}

// Several channels may share the address, so the entry is found by channel as well. Erasing ends
// the use of the iterator, hence the return.
void leaveBound(const void* object, const tnChannel* channel)
{
    auto range = boundChannels().equal_range(object);
    for (auto at = range.first; at != range.second; ++at)
        if (at->second == channel) {
            boundChannels().erase(at);
            return;
        }
}

bool sameName(const tnChannel* channel, const char* name)
{
    return channel->getName() && std::strcmp(channel->getName(), name) == 0;
}

// The recording list is searched and trimmed per joint, site and figure that goes: it keeps an
// index from the first.
struct RecordingListIndexed {
    RecordingListIndexed() { gList::keepIndex(&tarnchannels); }
} recordingListIndexed;

}  // namespace

bool tnChannel::anyBoundTo(const void* object) { return boundChannels().count(object) > 0; }

// Looks for a channel by name and object through the address index. True means *found is the
// answer, null if there is none. False means the list itself has to be searched: it keeps no
// index, or two different channels match, and the index does not know which comes first in the
// list.
bool tnChannel::findIndexed(gList* list, const char* name, void* object, tnChannel** found)
{
    *found = nullptr;
    int held = 0;
    auto range = boundChannels().equal_range(object);
    for (auto at = range.first; at != range.second; ++at) {
        tnChannel* channel = at->second;
        // The index goes by address, so the channel is asked again whether it still has this
        // object.
        if (channel->getObject() != object || !sameName(channel, name))
            continue;
        const int count = gList::countIndexed(list, channel);
        if (count < 0)
            return false;
        if (count > 0) {
            *found = channel;
            held++;
        }
    }
    return held <= 1;
}

// The old address must be used before it is overwritten, since it is the key of the entry to
// remove. A change that bypassed these steps would leave an entry that the destructor cannot find,
// pointing at a destroyed channel.
void tnChannel::setObject(void* object)
{
    leaveBound(m_object.address(), this);
    m_object.reset(object);
    enterBound(object, this);
}

// The plain address is kept beside the live reference because it is the key under which the index
// holds the channel.
void tnChannelObject::reset(void* address)
{
    m_address = address;
    m_live.reset(tnObject::liveObject(address));
}

tnChannel::tnChannel(int code, long start, long length, void* object, unsigned valueSize,
                     const char* name)
    : m_code(code), m_valueSize(valueSize), m_object(object)
{
    setType(getClassType());
    enterBound(object, this);
    // Reported, but construction goes on: with a value size of 0, slot() gives nullptr for every
    // frame and nothing is stored.
    if (valueSize == 0)
        error("tnChannel size wrong!\n");
    // The name comes before the span, because settime and resize print the full name in their
    // messages.
    rename(name ? name : "");
    settime(start, length);
    traceChannel("created tnChannel %s\n", getFullName());
}

// Makes a channel from a type name, with a span of 0 and one 32-bit word per frame.
tnChannel::tnChannel(void* object, const char* name, const char* typeName)
    : tnChannel(codeOf(typeName), 0, 0, object, sizeof(std::int32_t), name)
{
}

tnChannel::~tnChannel()
{
    leaveBound(m_object.address(), this);
    traceChannel("deleting tnChannel [%s]\n", getFullName());
}

void tnChannel::initClass() { s_classType = new tnType(tnObject::getClassType(), "tnChannel"); }

tnType* tnChannel::getClassType()
{
    if (!s_classType)
        initClass();
    return s_classType;
}

const char* tnChannel::rowName(int code)
{
    for (const Row& row : kRows)
        if (row.code == code)
            return row.name;
    return nullptr;
}

// A null name leaves the old one. The full name is built from the type's row name, with "param"
// for a code that has no row.
void tnChannel::rename(const char* name)
{
    if (!name)
        return;
    setName(name);
    const char* row = rowName(m_code);
    setFullName(row ? row : "param", name);
}

// ---- storage ----

void tnChannel::settime(long start, long length)
{
    if (start == m_start && length == m_length)
        return;
    // A negative length would map frames outside the storage.
    length = std::max(0L, length);
    // Refused before any member changes, so the channel keeps its former span and frames.
    if (length > MAX_FRAMES) {
        error("channel %s: a span of %ld frames is more than a channel holds\n",
              getFullName() ? getFullName() : "", length);
        return;
    }
    // The slot past the old end holds no frame (zeros, or what a shrink left there), yet resize
    // copies it along: where it lands on a frame of a longer channel, that frame gets the clear
    // value like the other new frames, not a zero transform or a stale value.
    const long pastOldEnd = m_count - 1;
    // Start, length and end must be set before resize, which calls clear(), and that walks
    // m_start..m_end and maps frames through them.
    m_start = start;
    m_length = length;
    m_end = start + length;
    resize(length + 2);
    // With a span of 0..10 there are 12 slots, and slot 11 holds no frame. Growing to 0..20 copies
    // all 12, so slot 11 is now frame 11 and gets the clear value here; frames 12 to 20 got theirs
    // in resize. When shrinking, the old index lies past the new length and nothing is done.
    if (pastOldEnd > 0 && pastOldEnd <= m_length && !m_clear.empty())
        put(m_start + pastOldEnd, m_clear.data());
}

// Called by resize before it cuts the slots from count on. Plain bytes hold nothing that needs
// letting go, so there is nothing to do here.
void tnChannel::releaseSlots(long) {}

// Slots are kept by index, not by frame: after a move of the start from 0 to 5, what was frame 0
// is frame 5.
void tnChannel::resize(long count)
{
    count = std::max(0L, count);
    if (count == m_count)
        return;
    const long oldCount = m_count;
    if (count < oldCount)
        releaseSlots(count);
    std::vector<unsigned char> old;
    old.swap(m_values);
    m_values.assign(static_cast<size_t>(count) * m_valueSize, 0);
    m_count = count;
    // The new slots first get the clear value, then the old ones are copied over them, so just the
    // added frames keep it. m_count has to be set by now, as slot() checks against it.
    clear();
    const long copied = std::min(oldCount, count);
    if (copied > 0)
        std::memcpy(m_values.data(), old.data(), static_cast<size_t>(copied) * m_valueSize);
    if (debugOn(dbg::ani)) {
        std::printf("resized channel [%s] from %ld to %ld values", getFullName(), oldCount, count);
        if (oldCount > 0)
            std::printf(" (copied %ld values)", copied);
        std::printf("\n");
    }
}

// Frames outside the span are held at its ends. With start 10 and length 5, frame 8 gives index 0,
// 12 gives 2, and 15 and 99 both give 5.
long tnChannel::at(long frame) const
{
    if (frame <= m_start)
        return 0;
    if (frame <= m_end)
        return frame - m_start;
    return m_length;
}

// The pointer leads into m_values and is good until the next resize.
unsigned char* tnChannel::slot(long index)
{
    if (m_valueSize == 0 || index < 0 || index >= m_count)
        return nullptr;
    return m_values.data() + static_cast<size_t>(index) * m_valueSize;
}

// Copies the frame to out and returns its slot. A null out just asks for the slot; nullptr comes
// back when the channel has no storage for it.
void* tnChannel::get(long frame, void* out)
{
    unsigned char* s = slot(at(frame));
    if (s && out)
        std::memcpy(out, s, m_valueSize);
    return s;
}

// Since at() holds frames within the span, a write past the end lands on the last frame and one
// before the start on the first.
void* tnChannel::put(long frame, const void* in)
{
    unsigned char* s = slot(at(frame));
    if (s && in)
        std::memcpy(s, in, m_valueSize);
    return s;
}

// A null value stands for all zeros. That is not the same as never calling this: m_clear is then
// not empty, so clear() and settime do write the zeros. Frames already stored stay until the next
// clear().
void tnChannel::setclear(const void* value)
{
    m_clear.resize(m_valueSize);
    if (value)
        std::memcpy(m_clear.data(), value, m_valueSize);
    else
        std::fill(m_clear.begin(), m_clear.end(), 0);
}

void tnChannel::setinitial(const void* value)
{
    m_initial.resize(m_valueSize);
    if (value)
        std::memcpy(m_initial.data(), value, m_valueSize);
}

void tnChannel::clear()
{
    if (m_clear.empty())
        return;
    for (long f = m_start; f <= m_end; f++)
        put(f, m_clear.data());
}

// Takes just the lowest bit of on, so 1 switches on and 2 switches off; the other flags are kept.
// Returns the state before the change.
int tnChannel::activate(int on)
{
    const int before = activep();
    m_flags = (m_flags & ~1u) | (on & 1);
    return before;
}

void tnChannel::unbind()
{
    if (m_bindCount > 0)
        m_bindCount--;
}

// ---- binding ----

void tnChannel::bind(tnChannelBinding* binding, tnFigure*) { bindFound(binding, nullptr); }

void tnChannel::bindFound(tnChannelBinding* binding, void* object)
{
    if (!tnGiven(binding, "tnChannel::bind", "binding"))
        return;
    m_bindCount++;
    // The binding gets its object before rebind, which is handed the binding to point this channel
    // by. A null object is counted in m_bindCount too.
    binding->setObject(object);
    rebind(binding);
}

void* tnChannel::grabbind(long frame, tnChannelBinding* binding)
{
    if (!tnGiven(binding, "tnChannel::grabbind", "binding"))
        return nullptr;
    // The channel holds one object at a time but can serve several bindings, so it is pointed at
    // this one again before it records.
    rebind(binding);
    return grab(frame);
}

void* tnChannel::stuffbind(long frame, tnChannelBinding* binding, float fraction)
{
    // Stands first so that it lasts until stuff has returned: what a placement destroys is still
    // there while stuff runs.
    tnDeferredDestruction deferred;
    if (!tnGiven(binding, "tnChannel::stuffbind", "binding") ||
        !tnFiniteArg(fraction, "tnChannel::stuffbind", "fraction"))
        return nullptr;
    rebind(binding);
    return stuff(frame, fraction);
}

// Lets go only if this object is the one held, so a caller cannot take away an object the channel
// has since moved on to.
void tnChannel::release(void* object)
{
    if (object && m_object.get() == object)
        setObject(nullptr);
}

// ---- raw behaviour ----

void* tnChannel::grab(long frame)
{
    // The base channel treats the bound address as the value itself and copies m_valueSize bytes
    // from it, so the object must be at least that large. Without an object nothing is recorded
    // and the result is nullptr.
    void* object = getObject();
    return object ? put(frame, object) : nullptr;
}

// Copies the stored frame back over the object. The fraction is not used: the base channel does
// not blend between frames.
void* tnChannel::stuff(long frame, float)
{
    tnDeferredDestruction deferred;
    void* object = getObject();
    return object ? get(frame, object) : nullptr;
}

// Writes the value as 32-bit integers, such as "(3,7)" for 8 bytes. Bytes left over after the last
// whole word are not written, and a frame without a slot gives "()".
std::string tnChannel::frameText(long frame)
{
    std::string text = "(";
    const unsigned char* s = slot(at(frame));
    for (unsigned i = 0; s && i + 4 <= m_valueSize; i += 4) {
        std::int32_t word;
        // Copied and not read through a cast pointer, because a slot need not be aligned for a
        // 32-bit integer.
        std::memcpy(&word, s + i, 4);
        if (i > 0)
            text += ",";
        text += std::to_string(static_cast<long>(word));
    }
    return text + ")";
}

// The buffer must hold TEXT_SIZE characters; longer text is cut to TEXT_SIZE - 1 and the
// terminator.
void tnChannel::sprintat(long frame, char* out)
{
    if (!tnGiven(out, "tnChannel::sprintat", "buffer"))
        return;
    std::string text = frameText(frame);
    size_t n = std::min(text.size(), TEXT_SIZE - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// The base channel cannot read a value back: it warns and prints the value it was given, so that
// the line can be found.
void tnChannel::scan(long, tnValue* value)
{
    warning("channel: %s doesn't have a scan method\n", getFullName());
    std::vector<char> text(1 << 16);
    snprintvalue(text.data(), text.size(), value);
    warning("value: %s\n", text.data());
}

// ---- text ----

void tnChannel::writeHeader(FILE* file, const char* indent, const char* innerIndent)
{
    // Leaves the block open after the header lines; writeToFile adds the frames and the closing
    // brace.
    if (!tnGiven(file, "tnChannel::writeHeader", "file") || !tnGiven(indent, "tnChannel::writeHeader", "indent") ||
        !tnGiven(innerIndent, "tnChannel::writeHeader", "indent"))
        return;
    const char* object = getObjectName() ? getObjectName() : getName();
    std::fprintf(file, "%ssharedchannel %s {\n", indent, object);
    std::fprintf(file, "%stype = \"%s\";\n", innerIndent, getTypeName());
    if (getPrototype())
        std::fprintf(file, "%sprotofiletype = \"%s\";\n", innerIndent, getPrototype());
    if (getObjectName())
        std::fprintf(file, "%sobject = \"%s\";\n", innerIndent, getObjectName());
}

void tnChannel::writeToFile(FILE* file, int first, int last, int step, int indent)
{
    if (!tnGiven(file, "tnChannel::writeToFile", "file"))
        return;
    // A step of 0 or less would never bring the loop below to last.
    if (step < 1) {
        error("channel %s: frame step %d is not positive\n", getFullName(), step);
        return;
    }
    const std::string outer(static_cast<size_t>(std::max(0, indent)) * 4, ' ');
    const std::string inner = outer + "    ";
    writeHeader(file, outer.c_str(), inner.c_str());
    // The setting is shared through env, so the 6 decimals for joints hold just for this loop and
    // the former number is put back after it.
    const short decimals = env ? env->distanceDecimals : 0;
    if (env && m_code == JOINT)
        env->distanceDecimals = 6;
    std::string written;
    int k = 0;
    // k counts steps, not frames, and moves on for skipped ones too, so the gaps show where a
    // value repeats. Values a, a, b, b, b for frames 0 to 4 are written as frame[0] = a, frame[2]
    // = b and frame[4] = b; the last is written although unchanged, which shows where the motion
    // ends.
    for (long t = first; t <= last; t += step, k++) {
        std::string text = frameText(t);
        if (t <= first || t >= last || text != written) {
            std::fprintf(file, "%sframe[%d] = %s;\n", inner.c_str(), k, text.c_str());
            written = text;
        }
    }
    if (env)
        env->distanceDecimals = decimals;
    std::fprintf(file, "%s}\n", outer.c_str());
}

void tnChannel::sprintdebug(char* out)
{
    if (!tnGiven(out, "tnChannel::sprintdebug", "buffer"))
        return;
    std::sprintf(out, "[%-24.24s] %-10.10s [%1d] %3ld<-%2ld->%3ld sz=%ld dsz=%u", getFullName(),
                 getTypeName() ? getTypeName() : "", activep(), m_start, m_length, m_end, m_count,
                 m_valueSize);
}

long tnChannel::printinfo(int verbose, int report)
{
    if (verbose)
        for (long f = m_start; f < m_end; f++)
            warning("%s\n", frameText(f).c_str());
    // Counts all slots, including the one past the end: a length of 10 with 4-byte values gives 12
    // slots and 48 bytes.
    const long bytes = m_count * static_cast<long>(m_valueSize);
    if (report)
        info("channel %s data = %ld bytes\n", getName(), bytes);
    return bytes;
}

// ---- statics ----

int tnChannel::Init()
{
    // A second call keeps the factory and its entries. Not being weak, this definition is taken by
    // the linker over the one in tnAnimationStartUp.cpp.
    if (types)
        return 1;
    types = new tnTypeFactory("channel_types");
    for (const Row& row : kRows) {
        if (row.builder)
            // The row's entry is the builder object itself; its users cast it back.
            types->addEntry(row.name, row.code, reinterpret_cast<tnTypeFactory::CreateFunc>(row.builder()));
        else
            types->addEntry(row.name, row.code);
    }
    return 1;
}

tnChannel* tnChannel::findChannel(const char* name, void* object)
{
    return FindChannel(tarnchannels, name, object);
}

tnChannel* tnChannel::findByType(gList* list, int code)
{
    for (tnChannel* channel : gList::snapshot<tnChannel>(list))
        if (channel && channel->getChannelType() == code)
            return channel;
    return nullptr;
}

tnChannel* tnChannel::resolve(gList* node) { return node ? static_cast<tnChannel*>(node->data) : nullptr; }

// Refills and returns the same list on each call, so an earlier result changes with it and callers
// must not delete it.
std::list<tnChannel*>* tnChannel::getList()
{
    static std::list<tnChannel*>* channels = new std::list<tnChannel*>;
    channels->clear();
    for (tnChannel* channel : gList::snapshot<tnChannel>(tarnchannels))
        channels->push_back(channel);
    return channels;
}

long tnChannel::printList(gList* list, const char* label, int verbose, int report)
{
    const char* shortRule = "-----------------------\n";
    const char* longRule = "-----------------------------\n";
    warning("%s", shortRule);
    warning("channelset: %s\n", label ? label : "");
    warning("%s", shortRule);
    long total = 0;
    // The channels are asked not to report themselves, so report gives one line with the total.
    for (tnChannel* channel : gList::snapshot<tnChannel>(list))
        total += channel->printinfo(verbose, 0);
    warning("%s", longRule);
    warning("total channel data = %ld bytes\n", total);
    warning("%s", longRule);
    if (report)
        info("total channel data = %ld bytes\n", total);
    return total;
}

long tnChannel::printAll(int verbose, int report)
{
    return printList(tarnchannels, "tarnchannels", verbose, report);
}

long tnChannel::printChannel(const char* name, int verbose)
{
    tnChannel* channel = FindChannel(tarnchannels, name, nullptr);
    if (!channel) {
        error("Channel '%s' not found.\n", name ? name : "");
        return 0;
    }
    return channel->printinfo(verbose, 1);
}
