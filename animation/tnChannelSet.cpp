#include "tnChannelSet.h"

#include <cstring>
#include <initializer_list>
#include <vector>

#include "gList.h"
#include "tnBoundChannelSet.h"
#include "tnChannelClasses.h"
#include "tnKeywords.h"
#include "tnMessages.h"

gList* tnChannelSet::globalList = nullptr;

namespace {

int channelSetBlock = -1;
int sharedChannelBlock = -1;
int boundChannelSetBlock = -1;

std::string legalName(const char* name)
{
    const char* given = name ? name : "";
    std::vector<char> out(std::strlen(given) + std::strlen("_cs") + 2);
    LegalizeTamName(out.data(), given, "_cs");
    return out.data();
}

}  // namespace

tnChannelSet::tnChannelSet(const char* name)
{
    const std::string legal = legalName(name);
    m_name = legal;
    for (int i = 0; find(m_name.c_str()); ++i)
        m_name = legal + "_" + std::to_string(i);
    appendcirclist(&globalList, this);
}

tnChannelSet::~tnChannelSet()
{
    deletecirclistdata(&globalList, this, nullptr, nullptr);
}

int tnChannelSet::destroy(tnChannelSet* set)
{
    if (!set)
        return 0;
    deletecirclistdata(&globalList, set, nullptr, nullptr);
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
    for (tnChannelSet* set : gList::snapshot<tnChannelSet>(list))
        if (set->m_name == name)
            return set;
    return nullptr;
}

tnChannelSet* tnChannelSet::resolve(gList* node) { return node ? static_cast<tnChannelSet*>(node->data) : nullptr; }

int tnChannelSet::setFPS(int fps)
{
    if (fps > 0)
        m_fps = fps;
    return m_fps;
}

int tnChannelSet::addChannel(tnChannel* channel)
{
    if (hasChannel(channel))
        return 0;
    insertcirclist(&m_channels, channel);
    return 1;
}

int tnChannelSet::removeChannel(tnChannel* channel)
{
    if (!hasChannel(channel))
        return 0;
    deletecirclistdata(&m_channels, channel, nullptr, nullptr);
    return 1;
}

int tnChannelSet::hasChannel(tnChannel* channel) const
{
    for (tnChannel* held : gList::snapshot<tnChannel>(m_channels))
        if (held == channel)
            return 1;
    return 0;
}

tnChannel* tnChannelSet::getRealtimeChannel() const { return tnChannel::findByType(m_channels, tnChannel::REALTIME); }

gList* tnChannelSet::getPrototypes() const { return nullptr; }

void tnChannelSet::stuffRealtime(float seconds, int all, int interpolate)
{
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

int tnChannelSet::saveSubset(const char*, gList*, const char*, int, int, int, int) { return 0; }

int tnChannelSet::save(const char*, gList*, const char*, int, int, int, int) { return 0; }

int tnChannelSet::saveInternal(const char*, const char*) { return 0; }

tnChannelSet* tnChannelSet::load(const char*) { return nullptr; }

void tnChannelSet::setPath(const char* path) { m_path = path ? path : ""; }

int tnChannelSet::stuffToInternal() { return 1; }

long tnChannelSet::printinfo(int report) { return tnChannel::printList(m_channels, getName(), 0, report); }

long tnChannelSet::printCS(const char*, int) { return 0; }

long tnChannelSet::printAll(int) { return 0; }

void tnChannelSet::clearChannels()
{
    for (tnChannel* channel : gList::snapshot<tnChannel>(m_channels))
        DeleteChannel(channel);
    killcirclist(&m_channels, nullptr);
}

tnChannelSet* FindChannelSet(const char* name) { return tnChannelSet::find(name); }

tnChannelSet* LoadChannelSet(const char* path) { return tnChannelSet::load(path); }

// The keywords take their ids now, so that the motion and human keywords after them keep theirs.
int InitChannelParseTab()
{
    if (channelSetBlock >= 0)
        return 1;
    channelSetBlock = DefineTamselBlock("channelset", nullptr);
    for (const char* name : {"size", "count", "fps"})
        DefineTamselAssign(name, channelSetBlock, nullptr);
    sharedChannelBlock = DefineTamselBlock("sharedchannel", nullptr);
    for (const char* name : {"type", "object", "protofiletype", "frame"})
        DefineTamselAssign(name, sharedChannelBlock, nullptr);
    boundChannelSetBlock = DefineTamselBlock("boundchannelset", tamblock_boundchannelset);
    for (const char* name : {"channelset", "figures", "bindings"})
        DefineTamselAssign(name, boundChannelSetBlock, tamfield_boundchannelset);
    return 1;
}
