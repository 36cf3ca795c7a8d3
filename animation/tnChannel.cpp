#include "tnChannel.h"

#include <cstring>
#include <string>

#include "gList.h"
#include "tnType.h"

gList* tarnchannels = nullptr;

tnType* tnChannel::s_classType = nullptr;

static std::unique_ptr<char[]> copyText(const char* text)
{
    std::unique_ptr<char[]> copy(new char[std::strlen(text) + 1]);
    std::strcpy(copy.get(), text);
    return copy;
}

tnChannel::tnChannel(void* object, const char* name, const char* typeName)
    : m_object(object), m_typeName(copyText(typeName ? typeName : "param"))
{
    setType(getClassType());
    if (name)
        rename(name);
}

tnChannel::~tnChannel() = default;

void tnChannel::initClass() { s_classType = new tnType(tnObject::getClassType(), "tnChannel"); }

tnType* tnChannel::getClassType()
{
    if (!s_classType)
        initClass();
    return s_classType;
}

void tnChannel::rename(const char* name)
{
    setName(name);
    setFullName(m_typeName.get(), name);
}

tnChannel* FindChannel(gList* channels, const char* name, void* object)
{
    if (!name)
        return nullptr;
    for (gList* node = circlistiterator(channels, nullptr); node;
         node = circlistiterator(channels, node)) {
        auto* channel = static_cast<tnChannel*>(node->data);
        if (channel && channel->getName() && std::strcmp(channel->getName(), name) == 0 &&
            (!object || channel->getObject() == object))
            return channel;
    }
    return nullptr;
}

int DeleteChannel(tnChannel* channel)
{
    delete channel;
    return 1;
}

// Channels record nothing yet, so there is nothing to make, resize or replay.
void GrabChannels(gList*, int, int) {}
int InitChannels(gList**, long) { return 1; }
int ResizeChannels(gList**, long) { return 1; }
void StuffChannels(gList*, long, int) {}
long StuffChannelsRealtime(gList*, float, int, int) { return 0; }
