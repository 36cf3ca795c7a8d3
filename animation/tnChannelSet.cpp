#include "tnChannelSet.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <set>
#include <unordered_map>
#include <vector>

#include "gList.h"
#include "tnArguments.h"
#include "tnBoundChannelSet.h"
#include "tnChannelClasses.h"
#include "tnConsListEntries.h"
#include "tnDeferredDestruction.h"
#include "tnEval.h"
#include "tnFieldReports.h"
#include "tnFigureImp.h"
#include "tnGroupJoints.h"
#include "tnJoint.h"
#include "tnKeywords.h"
#include "tnMessages.h"
#include "tnStatements.h"
#include "tnNames.h"
#include "tnParserState.h"
#include "tnReaders.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnTextFile.h"
#include "tnTypeTable.h"

gList* tnChannelSet::globalList = nullptr;

namespace {

int channelSetBlock = -1;
int sharedChannelBlock = -1;
int boundChannelSetBlock = -1;

// Longest take the reader builds channels for.
constexpr long MAX_READ_SIZE = tnChannel::MAX_FRAMES;

struct Reader {
    tnChannelSet* set = nullptr;  // the last "channelset" block opened
    std::string channelName;      // of the "sharedchannel" block being read
    bool frameRead = false;       // whether that block has read a frame
    tnValue* lastFrame = nullptr;  // what the block's last frame field read
    long lastKey = -1;             // the block's highest frame read
    tnValue* lastKeyValue = nullptr;  // what was read into it
    ~Reader()
    {
        freeval(lastFrame);
        freeval(lastKeyValue);
    }
};

Reader reader;

int compareText(int* datum, void* key)
{
    return std::strcmp(reinterpret_cast<char*>(datum), static_cast<char*>(key));
}

std::string legalName(const char* name)
{
    const char* given = name ? name : "";
    std::vector<char> out(std::strlen(given) + std::strlen("_cs") + 2);
    LegalizeTamName(out.data(), given, "_cs");
    return out.data();
}

// The sets of globalList by name, each name's in the list's order, and per name that took
// numbered suffixes the numbers known free: a set made under a taken name finds its suffix without
// trying every one before it.
struct SetNames {
    struct Numbers {
        int next = 0;         // every number below is taken or in freed
        std::set<int> freed;  // may hold numbers taken again since: checked when drawn
    };
    std::unordered_map<std::string, std::vector<tnChannelSet*>> sets;
    std::unordered_map<std::string, Numbers> numbers;

    bool taken(const std::string& name) const { return sets.count(name) > 0; }

    // The name, or the first of name_0, name_1 ... that no listed set bears.
    std::string unique(const std::string& name)
    {
        if (!taken(name))
            return name;
        Numbers& run = numbers[name];
        auto numbered = [&name](int i) { return name + "_" + std::to_string(i); };
        while (!run.freed.empty()) {
            const int i = *run.freed.begin();
            run.freed.erase(run.freed.begin());
            if (!taken(numbered(i)))
                return numbered(i);
        }
        while (taken(numbered(run.next)))
            ++run.next;
        return numbered(run.next++);
    }

    // A name the numbering gave (base_number) frees its number when its last bearer leaves.
    void freed(const std::string& name)
    {
        const size_t cut = name.rfind('_');
        if (cut == std::string::npos)
            return;
        const std::string digits = name.substr(cut + 1);
        if (digits.empty() || digits.size() > 9 || (digits[0] == '0' && digits.size() > 1) ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return;
        auto run = numbers.find(name.substr(0, cut));
        const int number = std::stoi(digits);
        if (run != numbers.end() && number < run->second.next)
            run->second.freed.insert(number);
    }
};

SetNames& setNames()
{
    static auto* names = new SetNames;
    return *names;
}

}  // namespace

tnChannelSet::tnChannelSet(const char* name) : m_name(setNames().unique(legalName(name)))
{
    appendcirclist(&globalList, this);
    enterName();
}

tnChannelSet::~tnChannelSet()
{
    leaveName();
    deletecirclistdata(&globalList, this, nullptr, nullptr);
}

void tnChannelSet::enterName()
{
    setNames().sets[m_name].push_back(this);
    m_listed = true;
}

void tnChannelSet::leaveName()
{
    if (!m_listed)
        return;
    m_listed = false;
    SetNames& names = setNames();
    auto bearers = names.sets.find(m_name);
    if (bearers == names.sets.end())
        return;
    std::vector<tnChannelSet*>& sets = bearers->second;
    sets.erase(std::remove(sets.begin(), sets.end(), this), sets.end());
    if (!sets.empty())
        return;
    names.sets.erase(bearers);
    names.freed(m_name);
}

int tnChannelSet::destroy(tnChannelSet* set)
{
    if (!set)
        return 0;
    set->leaveName();
    deletecirclistdata(&globalList, set, nullptr, nullptr);
    if (reader.set == set)
        reader.set = nullptr;
    // Observers drop what they hold on the channels before the channels go.
    set->invalid();
    set->clearChannels();
    delete set;
    return 1;
}

tnChannelSet* tnChannelSet::find(const char* name) { return find(globalList, name); }

tnChannelSet* tnChannelSet::find(gList* list, const char* name)
{
    if (!name)
        return nullptr;
    if (list && list == globalList) {
        auto bearers = setNames().sets.find(name);
        return bearers == setNames().sets.end() ? nullptr : bearers->second.front();
    }
    for (gList* node = nullptr; (node = gList::iterator(list, node));)
        if (static_cast<tnChannelSet*>(node->data)->m_name == name)
            return static_cast<tnChannelSet*>(node->data);
    return nullptr;
}

tnChannelSet* tnChannelSet::resolve(gList* node)
{
    return node ? static_cast<tnChannelSet*>(node->data) : nullptr;
}

int tnChannelSet::setFPS(int fps)
{
    if (fps > 0)
        m_fps = fps;
    else
        error("channelset %s: %d frames a second is no rate\n", getName(), fps);
    return m_fps;
}

int tnChannelSet::addChannel(tnChannel* channel)
{
    if (!tnGiven(channel, "tnChannelSet::addChannel", "channel") || hasChannel(channel))
        return 0;
    insertcirclist(&m_channels, channel);
    hold(channel);
    return 1;
}

int tnChannelSet::removeChannel(tnChannel* channel)
{
    if (!hasChannel(channel))
        return 0;
    deletecirclistdata(&m_channels, channel, nullptr, nullptr);
    letGo(channel);
    return 1;
}

int tnChannelSet::hasChannel(tnChannel* channel) const { return m_held.count(channel) ? 1 : 0; }

void tnChannelSet::appendChannel(tnChannel* channel)
{
    if (!tnGiven(channel, "tnChannelSet::appendChannel", "channel"))
        return;
    appendcirclist(&m_channels, channel);
    hold(channel);
}

void tnChannelSet::hold(tnChannel* channel) { ++m_held[channel]; }

void tnChannelSet::letGo(tnChannel* channel)
{
    auto held = m_held.find(channel);
    if (held != m_held.end() && --held->second == 0)
        m_held.erase(held);
}

tnChannel* tnChannelSet::getRealtimeChannel() const
{
    return tnChannel::findByType(m_channels, tnChannel::REALTIME);
}

gList* tnChannelSet::getPrototypes() const
{
    gList* prototypes = nullptr;
    for (tnChannel* channel : gList::snapshot<tnChannel>(m_channels)) {
        const char* prototype = channel->getPrototype();
        if (prototype && !findcirclistdata(prototypes, const_cast<char*>(prototype), compareText))
            appendcirclist(&prototypes, const_cast<char*>(prototype));
    }
    return prototypes;
}

void tnChannelSet::stuffRealtime(float seconds, int all, int interpolate)
{
    tnDeferredDestruction deferred;
    StuffChannelsRealtime(m_channels, seconds, all, interpolate);
}

void tnChannelSet::setRealtimeMethod(int useFps)
{
    if (auto* clock = static_cast<tnRealtimeChannel*>(getRealtimeChannel()))
        clock->setMethod(useFps ? m_fps : 0);
}

int tnChannelSet::getRealtimeMethod() const
{
    auto* clock = static_cast<tnRealtimeChannel*>(getRealtimeChannel());
    return clock ? clock->getMethod() : 0;
}

// ---- saving ----

namespace {

// The frames first..last by step as a count of steps; -1, after an error, when they cannot be
// written: a step below 1 would never reach the end, a take longer than a channel holds would
// not read back.
long long stepsOf(int first, int last, int step)
{
    const long long size = step < 1 ? -1 : (static_cast<long long>(last) - first) / step;
    if (size >= 0 && size <= tnChannel::MAX_FRAMES)
        return size;
    error("can't save channelset frames %d..%d by %d\n", first, last, step);
    return -1;
}

// The set's text on a stream. The channels force their last frame only when they meet the end
// exactly: ending the range on a written frame keeps a repeated tail from being left out and lost.
void putText(std::FILE* file, const char* name, int first, long long size, int step, int fps,
             const std::function<void(std::FILE*, int)>& channels)
{
    std::fprintf(file, "channelset %s {\n", name ? name : "");
    std::fprintf(file, "    size = %d;\n", static_cast<int>(size));
    std::fprintf(file, "    fps = %d;\n", fps);
    channels(file, static_cast<int>(first + size * step));
    std::fprintf(file, "}\n");
}

}  // namespace

int tnChannelSet::writeText(const char* path, const char* name, int first, int last, int step,
                           int fps, const std::function<void(std::FILE*, int)>& channels)
{
    const long long size = stepsOf(first, last, step);
    if (size < 0)
        return 0;
    if (!path) {
        error("can't open file '%s'!\n", "");
        return 0;
    }
    return WriteStreamFile(path, [&](std::FILE* file) {
        putText(file, name, first, size, step, fps, channels);
        return true;
    }, [&](const char*) { error("can't open file '%s'!\n", path); });
}

std::string tnChannelSet::text()
{
    char* buffer = nullptr;
    size_t length = 0;
    std::FILE* file = ::open_memstream(&buffer, &length);
    if (!file)
        return std::string();
    putText(file, getName(), 0, m_size, 1, m_fps,
            [&](std::FILE* out, int end) { writeChannels(out, nullptr, 0, end, 1); });
    std::fclose(file);
    std::string out(buffer, length);
    std::free(buffer);
    return out;
}

int tnChannelSet::saveSubset(const char* path, gList* subset, const char* name, int first, int last,
                             int step, int fps)
{
    return writeText(path, name ? name : getName(), first, last, step, fps,
                     [&](std::FILE* file, int end) { writeChannels(file, subset, first, end, step); });
}

// The written times start at 0; the channel's own times are put back exactly afterwards.
void tnChannelSet::writeChannels(std::FILE* file, gList* subset, int first, int last, int step)
{
    auto* clock = first > 0 ? static_cast<tnRealtimeChannel*>(
                                  tnChannel::findByType(subset ? subset : m_channels, tnChannel::REALTIME))
                            : nullptr;
    std::vector<float> kept;
    if (clock) {
        for (long f = clock->getStart(); f <= clock->getEnd(); f++)
            kept.push_back(clock->getRealtime(f));
        clock->shift(-clock->getRealtime(first));
    }
    for (tnChannel* channel : gList::snapshot<tnChannel>(m_channels))
        if (!subset || findcirclistdata(subset, channel, nullptr))
            channel->writeToFile(file, first, last, step, 1);
    if (clock)
        for (long f = clock->getStart(); f <= clock->getEnd(); f++)
            clock->put(f, &kept[static_cast<size_t>(f - clock->getStart())]);
}

namespace {

// The recording channels of a figure: its own, its joints' and its joint groups'; the missing ones
// are reported, and a figure without its channel is passed over.
void appendFigureChannels(gList** channels, tnFigure* figure)
{
    tnChannel* own = FindChannel(tarnchannels, figure->getName(), figure);
    if (!own) {
        error("Figure %s: channel not found\n", figure->getName() ? figure->getName() : "");
        return;
    }
    appendcirclist(channels, own);
    for (tnJoint* joint : gList::snapshot<tnJoint>(figure->getJoints())) {
        if (tnChannel* channel = FindChannel(tarnchannels, joint->getFullName(), joint))
            appendcirclist(channels, channel);
        else
            error("Joint %s: channel not found\n", joint->getFullName() ? joint->getFullName() : "");
    }
    auto* imp = dynamic_cast<tnFigureImp*>(figure);
    for (tnGroupJoints* group : gList::snapshot<tnGroupJoints>(imp ? imp->getGroups() : nullptr)) {
        if (tnChannel* channel = FindChannel(tarnchannels, group->getFullName(), group))
            appendcirclist(channels, channel);
        else
            error("GroupJoint %s: channel not found\n", group->getFullName() ? group->getFullName() : "");
    }
}

}  // namespace

// The set's name gets a counted suffix while it is taken, so that saves are repeatable.
int tnChannelSet::save(const char* path, gList* figures, const char* name, int first, int last, int step,
                       int fps)
{
    auto* temporary = new tnChannelSet(name ? name : "tarnChannels");
    if (!figures) {
        for (tnChannel* channel : gList::snapshot<tnChannel>(tarnchannels))
            appendcirclist(&temporary->m_channels, channel);
    } else {
        if (tnChannel* clock = tnChannel::findByType(tarnchannels, tnChannel::REALTIME))
            appendcirclist(&temporary->m_channels, clock);
        for (tnFigure* figure : gList::snapshot<tnFigure>(figures))
            if (figure)
                appendFigureChannels(&temporary->m_channels, figure);
    }
    const int result = temporary->saveSubset(path, nullptr, temporary->getName(), first, last, step, fps);
    // The channels stay the recording channels.
    killcirclist(&temporary->m_channels, nullptr);
    temporary->m_held.clear();
    destroy(temporary);
    return result;
}

int tnChannelSet::saveInternal(const char* path, const char* name)
{
    if (!tarnchannels)
        return 0;
    const long count = tnChannel::resolve(tarnchannels)->getSize();
    return save(path, nullptr, name ? name : "tarnChannels", 0, static_cast<int>(count - 2), 1, 30);
}

tnChannelSet* tnChannelSet::load(const char* path)
{
    tnValue* result = path ? ReadEnvironment(path) : nullptr;
    if (!result)
        return nullptr;
    // A closed "sharedchannel" block gives the same kind of value: only a listed set counts.
    tnChannelSet* set = nullptr;
    if (result->kind == tnValue::V_CHANNEL)
        set = static_cast<tnChannelSet*>(findcirclistdata(globalList, result->ref.object, nullptr));
    if (!set) {
        warning("channelset did not parse correctly!\n");
        return nullptr;
    }
    set->setPath(path);
    return set;
}

void tnChannelSet::setPath(const char* path) { m_path = path ? path : ""; }

// ---- copying into the recording channels ----

namespace {

tnFigure* sceneFigure(const char* name)
{
    if (!env || !name)
        return nullptr;
    for (tnFigure* figure : gList::snapshot<tnFigure>(env->getFigures()))
        if (figure->getName() && std::strcmp(figure->getName(), name) == 0)
            return figure;
    return nullptr;
}

// The scene object a prototype channel stands for: found in the figure named by its prototype, by
// its object name, as the channel classes bind; the channel's own object when there is none.
void* standsFor(tnChannel* channel)
{
    tnFigure* figure = sceneFigure(channel->getPrototype());
    if (!figure)
        return channel->getObject();
    const char* object = channel->getObjectName();
    switch (channel->getChannelType()) {
    case tnChannel::FIGURE:
        return figure;
    case tnChannel::JOINT:
        return object ? figure->findJoint(object) : nullptr;
    case tnChannel::GROUP_JOINT: {
        auto* imp = dynamic_cast<tnFigureImp*>(figure);
        return imp && object ? FindJointGroup(imp->getGroups(), object) : nullptr;
    }
    case tnChannel::SITE:
        return object ? figure->findSite(object) : nullptr;
    case tnChannel::SCALESEG:
        return object ? static_cast<tnSegmentImp*>(figure->findSegment(object)) : nullptr;
    case tnChannel::VISIBILITY:
        return object ? figure->findSegment(object) : nullptr;
    default:
        return channel->getObject();
    }
}

// From the node after `from`, once round the list.
tnChannel* findRecording(gList** from, void* object, int code)
{
    if (!tarnchannels)
        return nullptr;
    gList* start = *from ? *from : tarnchannels;
    gList* node = start;
    do {
        node = node->next;
        auto* channel = static_cast<tnChannel*>(node->data);
        if (channel->getObject() == object && channel->getChannelType() == code) {
            *from = node;
            return channel;
        }
    } while (node != start);
    return nullptr;
}

// Frame j of `from` into `to`, each keeping values of its own.
void copyFrame(tnChannel* from, tnChannel* to, long j)
{
    switch (from->getChannelType()) {
    case tnChannel::FIGURE: {
        const auto* held = static_cast<tnFigureChannel*>(from)->getData(j);
        if (!held)
            break;
        tnFigureChannel::Data data = *held;
        data.root = data.root ? strdup(data.root) : nullptr;
        to->put(j, &data);
        break;
    }
    case tnChannel::CONSLIST: {
        gList* copy = nullptr;
        gList* entries = static_cast<ConsListChannel*>(from)->getEntries(j);
        for (auto* entry : gList::snapshot<ConsListChannel::Entry>(entries))
            appendcirclist(&copy, new ConsListChannel::Entry(*entry));
        gList** slot = static_cast<gList**>(to->get(j, nullptr));
        if (slot) {
            killcirclist(slot, freeEntry);
            *slot = copy;
        } else {
            killcirclist(&copy, freeEntry);
        }
        break;
    }
    default:
        to->put(j, from->get(j, nullptr));
    }
}

// A recording channel, watching its segment, for a visibility channel the recording lacks.
tnChannel* newVisibility(tnChannel* prototype, long size)
{
    auto* made = new VisibilityChannel(static_cast<tnSegment*>(standsFor(prototype)), 0, size,
                                       prototype->getName(), 1);
    made->setObjectName(prototype->getObjectName());
    appendcirclist(&tarnchannels, made);
    return made;
}

}  // namespace

int tnChannelSet::stuffToInternal()
{
    InitChannels(&tarnchannels, 1);
    gList* last = nullptr;
    for (tnChannel* prototype : gList::snapshot<tnChannel>(m_channels)) {
        const int code = prototype->getChannelType();
        tnChannel* recording = findRecording(&last, standsFor(prototype), code);
        if (!recording && code == tnChannel::VISIBILITY)
            recording = newVisibility(prototype, m_size);
        if (!recording) {
            error("ERROR: internal channel %s not found", prototype->getFullName());
            continue;
        }
        recording->settime(0, m_size);
        for (long j = 0; j <= m_size; j++)
            copyFrame(prototype, recording, j);
    }
    return 1;
}

long tnChannelSet::printinfo(int report) { return tnChannel::printList(m_channels, getName(), 0, report); }

long tnChannelSet::printCS(const char* name, int report)
{
    tnChannelSet* set = find(name);
    return set ? set->printinfo(report) : 0;
}

long tnChannelSet::printAll(int report)
{
    long sum = tnChannel::printAll(0, 1);
    for (tnChannelSet* set : gList::snapshot<tnChannelSet>(globalList))
        sum += set->printinfo(0);
    const char* dashes = "-----------------------------\n";
    warning("%s", dashes);
    warning("all channelsets: data = %ld bytes\n", sum);
    warning("%s", dashes);
    if (report)
        info("all channelsets: total data = %ld bytes\n", sum);
    return sum;
}

void tnChannelSet::clearChannels()
{
    for (tnChannel* channel : gList::snapshot<tnChannel>(m_channels))
        DeleteChannel(channel);
    killcirclist(&m_channels, nullptr);
    m_held.clear();
}

tnChannelSet* FindChannelSet(const char* name) { return tnChannelSet::find(name); }

tnChannelSet* LoadChannelSet(const char* path) { return tnChannelSet::load(path); }

// ---- reading ----

namespace {

tnChannel* channelOf(void* object) { return static_cast<tnChannel*>(static_cast<tnObject*>(object)); }

// Whether an enclosing block reads into the set: the entries below the current one.
bool beingRead(tnChannelSet* set)
{
    for (int up = 1; up <= gettamdepth(); up++)
        if ((tamstate - up)->block == channelSetBlock && (tamstate - up)->object.get() == set)
            return true;
    return false;
}

int channelSetBlockOpen(Tamkey*, const char* name)
{
    tnChannelSet* set = tnChannelSet::find(name);
    // Its channels are objects of the blocks around this one: they must not go.
    if (set && beingRead(set)) {
        error("channelset %s is already being read\n", set->getName());
        settamstate(channelSetBlock, nullptr, 0);
        return 0;
    }
    if (set) {
        // Whoever binds the old channels lets go of them now.
        set->notify(tnObserver::UP_CHANGE);
        set->clearChannels();
        infofile("(over) channelset", name, nullptr, nullptr);
    } else {
        set = new tnChannelSet(name);
        infofile("channelset", set->getName(), nullptr, nullptr);
    }
    reader.set = set;
    settamstate(channelSetBlock, set, 0);
    return 1;
}

// The value's number truncated; false for anything else, a number beyond an int and one that is
// not finite included.
bool wholeNumber(tnValue* value, int& out)
{
    tnValue v;
    evalval(&v, value);
    float number = 0;
    if (!v.get(number) || !(number >= -2147483648.0f && number < 2147483648.0f))
        return false;
    out = static_cast<int>(number);
    return true;
}

int channelSetField(Tamkey* key, tnValue* value, void* object, int)
{
    auto* set = static_cast<tnChannelSet*>(object);
    int number = 0;
    const bool isNumber = wholeNumber(value, number);
    if (!set)
        return 0;
    if (!std::strcmp(key->name, "size")) {
        // A negative size would make channels without frames; a huge one, channels too big to hold.
        if (!isNumber || number < 0 || number > MAX_READ_SIZE)
            error("channelset: bad size\n");
        else
            set->setSize(number);
    } else if (!std::strcmp(key->name, "fps")) {
        // The rate divides frame counts: only a positive one is taken.
        if (!isNumber || number <= 0)
            error("channelset: bad fps\n");
        else
            set->setFPS(number);
    } else if (!isNumber) {
        error("channelset: 'count' keyword is deprecated\n");
    }
    return 1;
}

int sharedChannelBlockOpen(Tamkey*, const char* name)
{
    // The entry is still a copy of the enclosing block's.
    if (tamstate->block != channelSetBlock || !tamstate->object.get()) {
        error("invalid channel block\n");
        return 0;
    }
    reader.set = static_cast<tnChannelSet*>(tamstate->object.get());
    reader.channelName = name ? name : "";
    reader.frameRead = false;
    reader.lastKey = -1;
    settamstate(sharedChannelBlock, nullptr, 0);
    return 1;
}

ChannelBuilder* builderFor(const char* type)
{
    if (!tnChannel::types || !type)
        return nullptr;
    const int code = tnChannel::types->findToken(type);
    if (code < 0)
        return nullptr;
    return reinterpret_cast<ChannelBuilder*>(tnChannel::types->findFactory(code));
}

void typeField(tnValue* value)
{
    const char* written = valtostring(value);
    std::string type = written ? written : "";
    if (type.compare(0, 6, "shared") == 0)
        type.erase(0, 6);
    if (type == "groupjoint")
        type = "group_joint";
    ChannelBuilder* builder = builderFor(type.c_str());
    if (!builder || !reader.set) {
        error("cannot re-create channel type '%s'\n", type.c_str());
        tamstate->object = nullptr;
        return;
    }
    tnChannel* channel = builder->build(reader.set->getSize(), reader.channelName.c_str());
    reader.set->appendChannel(channel);
    tamstate->object = static_cast<tnObject*>(channel);
}

void textField(tnChannel* channel, const char* field, tnValue* value)
{
    tnValue v;
    evalval(&v, value);
    char* text = nullptr;
    if (!v.get(text)) {
        invalidexpr(field);
        return;
    }
    if (!std::strcmp(field, "object"))
        channel->setObjectName(text);
    else
        channel->setPrototype(text);
}

void keepLastFrame(const tnValue* read, long k)
{
    freeval(reader.lastFrame);
    reader.lastFrame = dupval(read);
    if (k < reader.lastKey)
        return;
    reader.lastKey = k;
    freeval(reader.lastKeyValue);
    reader.lastKeyValue = dupval(read);
}

// Frames from..to read the value, as the keys' frames did.
void repeatFrame(tnChannel* channel, long from, long to, tnValue* value)
{
    if (!value)
        return;
    for (long i = from; i <= to; i++)
        channel->scan(i, value);
}

void frameField(tnChannel* channel, tnValue* value, int k)
{
    if (k < 0 || k > channel->getEnd()) {
        error("channelset: frame %d outside 0..%ld of channel %s\n", k, channel->getEnd(),
              channel->getName() ? channel->getName() : "");
        return;
    }
    const int p = tamstate->index;
    // The writer leaves out frames that repeat the one before.
    if (reader.frameRead)
        repeatFrame(channel, p + 1, k - 1, reader.lastFrame);
    tnValue v;
    evalval(&v, value);
    // A number no channel can play or write leaves the frame as it was.
    if (!finitevalue(&v, "frame"))
        return;
    tnValue* read = v.kind == tnValue::V_VECTOR ? static_cast<tnValue*>(v.ref.object) : &v;
    channel->scan(k, read);
    // Frames before the block's first key hold that key, as they would once played.
    if (!reader.frameRead)
        repeatFrame(channel, 0, k - 1, read);
    tamstate->index = k;
    reader.frameRead = true;
    keepLastFrame(read, k);
}

// Frames after the block's last key hold that key, as they would once played: a hand-written set
// often stops at its last change, and the writer leaves out a closing run of repeats when its range
// does not end on a step.
void sharedChannelBlockEnd(void* object, int)
{
    if (object && reader.frameRead)
        repeatFrame(channelOf(object), reader.lastKey + 1, channelOf(object)->getEnd(),
                    reader.lastKeyValue);
}

int sharedChannelField(Tamkey* key, tnValue* value, void* object, int index)
{
    if (!std::strcmp(key->name, "type")) {
        typeField(value);
        return 1;
    }
    if (!object)
        return 0;
    tnChannel* channel = channelOf(object);
    if (!std::strcmp(key->name, "frame"))
        frameField(channel, value, index);
    else
        textField(channel, key->name, value);
    return 1;
}

}  // namespace

// The keywords take their ids once, after the core language and before the motions, so that the
// keyword ids stay fixed.
int InitChannelParseTab()
{
    if (channelSetBlock >= 0)
        return 1;
    killcirclist(&tnChannelSet::globalList, nullptr);
    setNames() = SetNames();
    channelSetBlock = DefineTamselBlock("channelset", channelSetBlockOpen);
    for (const char* name : {"size", "count", "fps"})
        DefineTamselAssign(name, channelSetBlock, channelSetField);
    sharedChannelBlock = DefineTamselBlock("sharedchannel", sharedChannelBlockOpen);
    DefineTamselBlockEnd(sharedChannelBlock, sharedChannelBlockEnd);
    for (const char* name : {"type", "object", "protofiletype", "frame"})
        DefineTamselAssign(name, sharedChannelBlock, sharedChannelField);
    boundChannelSetBlock = DefineTamselBlock("boundchannelset", tamblock_boundchannelset);
    for (const char* name : {"channelset", "figures", "bindings"})
        DefineTamselAssign(name, boundChannelSetBlock, tamfield_boundchannelset);
    return 1;
}
