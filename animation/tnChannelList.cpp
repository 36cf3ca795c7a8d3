// The flat functions over lists of channels, above all the recording channels tarnchannels.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "Dstruct.h"
#include "gList.h"
#include "tnArguments.h"
#include "tnChannelClasses.h"
#include "tnConstraintFunctions.h"
#include "tnDeferredDestruction.h"
#include "tnFigureImp.h"
#include "tnGlobal.h"
#include "tnGroupJoints.h"
#include "tnJoint.h"
#include "tnMessages.h"
#include "tnScene.h"
#include "tnSite.h"

namespace {

// These two kinds are replayed only when a caller passes a nonzero all. GrabChannels,
// StuffChannels and StuffChannelsRealtime test for them here.
bool constraintCode(int code) { return code == tnChannel::CONSTRAINT || code == tnChannel::CONSLIST; }

tnFigure* figureOf(tnChannel* channel)
{
    // The type code has to be tested before the cast: getObject() gives a bare pointer, which for
    // a joint or segment channel is no tnFigure. An unbound figure channel gives null as well.
    return channel->getChannelType() == tnChannel::FIGURE ? static_cast<tnFigure*>(channel->getObject())
                                                          : nullptr;
}

// The figure the figure hangs from, or null.
tnFigure* parentOf(tnFigure* figure)
{
    tnSite* site = figure ? figure->getAttachedTo() : nullptr;
    tnFigure* parent = site ? site->getFigure() : nullptr;
    // A figure attached to a site of its own counts as hanging from nothing, so it is never
    // ordered against itself.
    return parent != figure ? parent : nullptr;
}

// Gives strcmp a string in every case; channels without a name sort first within their kind.
const char* nameOf(tnChannel* channel) { return channel->getName() ? channel->getName() : ""; }

void reholdConstraints()
{
    if (env)
        SetActiveHoldConstraints(env->getConstraints());
}

// Figure channels in name order, except that each waits for the channel of the figure it hangs
// from.
std::vector<tnChannel*> parentsFirst(std::vector<tnChannel*> waiting)
{
    // Each round moves one channel from waiting to ordered. With a hanging from b and the names in
    // order a, b, the first round passes over a and takes b, and the second takes a.
    std::vector<tnChannel*> ordered;
    auto ready = [&](tnChannel* channel) {
        tnFigure* parent = parentOf(figureOf(channel));
        // Only channels still waiting hold a child back, so a parent that has no channel in the
        // list, or whose channel is already placed, delays nothing.
        return !parent || std::none_of(waiting.begin(), waiting.end(), [&](tnChannel* other) {
            return other != channel && figureOf(other) == parent;
        });
    };
    while (!waiting.empty()) {
        // The search starts at the front again each round, so a child freed by its parent goes
        // ahead of later names.
        auto next = std::find_if(waiting.begin(), waiting.end(), ready);
        if (next == waiting.end())
            next = waiting.begin();  // a loop of attachments: keep the name order
        ordered.push_back(*next);
        waiting.erase(next);
    }
    return ordered;
}

}  // namespace

tnChannel* FindChannel(gList* channels, const char* name, void* object)
{
    // An object that no channel is bound to is answered at once, without a walk of the list.
    if (!name || (object && !tnChannel::anyBoundTo(object)))
        return nullptr;
    tnChannel* found = nullptr;
    // A true return settles the question even when found is still null; the walk below is for
    // lists or names the index cannot answer for.
    if (object && tnChannel::findIndexed(channels, name, object, &found))
        return found;
    // Walked in place: the force trees look channels up in computations that allocate nothing.
    for (gList* node = nullptr; (node = gList::iterator(channels, node));) {
        auto* channel = static_cast<tnChannel*>(node->data);
        // A null object asks for the name alone and takes the first bearer in list order. With an
        // object, both the stored address and getObject() must agree.
        if (channel && (!object || channel->getObjectAddress() == object) && channel->getName() &&
            std::strcmp(channel->getName(), name) == 0 && (!object || channel->getObject() == object))
            return channel;
    }
    return nullptr;
}

// No list node is removed here. A caller that owns a list drops the nodes itself, as
// tnChannelSet::clearChannels does with killcirclist.
int DeleteChannel(tnChannel* channel)
{
    delete channel;
    return 1;
}

namespace {

// The names and bound objects of a list's channels, so that making every missing channel asks
// FindChannel's question of the list without walking it per object.
class ChannelsPresent {
public:
    // The list is read once, here; a channel appended later is known only if it is passed to
    // enter().
    explicit ChannelsPresent(gList* channels)
    {
        for (gList* node = nullptr; (node = gList::iterator(channels, node));)
            if (auto* channel = static_cast<tnChannel*>(node->data))
                enter(channel);
    }
    void enter(tnChannel* channel)
    {
        // Unnamed channels are left out because FindChannel never matches one. An unbound channel
        // is entered with a null object and so answers only to its name.
        if (channel->getName())
            m_objects[channel->getName()].push_back(channel->getObject());
    }
    // Whether FindChannel(list, name, object) finds one.
    bool has(const char* name, const void* object) const
    {
        auto named = name ? m_objects.find(name) : m_objects.end();
        return named != m_objects.end() &&
               (!object || std::find(named->second.begin(), named->second.end(), object) !=
                               named->second.end());
    }

private:
    std::unordered_map<std::string, std::vector<const void*>> m_objects;
};

}  // namespace

// Adds only what is missing, so a repeated call appends nothing for objects that already have
// their channels. Existing channels keep their length; only new ones take the one given.
int InitChannels(gList** channels, long length)
{
    if (!tnGiven(channels, "InitChannels", "channel list"))
        return 0;
    if (!env)
        return 1;
    ChannelsPresent present(*channels);
    auto make = [&](tnChannel* channel) {
        appendcirclist(channels, channel);
        present.enter(channel);
    };
    for (tnJoint* joint : gList::snapshot<tnJoint>(env->getJoints()))
        if (!present.has(joint->getFullName(), joint))
            make(new tnJointChannel(joint, 0, length));
    for (tnFigure* figure : gList::snapshot<tnFigure>(env->getFigures())) {
        // This passes over the camera's joint groups as well as its figure channel.
        if (figure->isCamera())
            continue;
        if (!present.has(figure->getName(), figure))
            make(new tnFigureChannel(figure, 0, length));
        auto* imp = dynamic_cast<tnFigureImp*>(figure);
        for (tnGroupJoints* group : gList::snapshot<tnGroupJoints>(imp ? imp->getGroups() : nullptr)) {
            // A group too wide for a channel gets one unbound channel, refused once.
            const bool wide = group->getParameterCount() > tnGroupJointChannel::MAX_VALUES;
            // The channel of a wide group holds no object, so asking for the group itself would
            // miss it and every call would append another. Null asks for the name alone and finds
            // it.
            if (!present.has(group->getFullName(), wide ? nullptr : group))
                make(new tnGroupJointChannel(group, 0, length));
        }
    }
    // Looked up by type, since a figure may bear the name "conslist" or "realtime".
    if (!tnChannel::findByType(*channels, tnChannel::CONSLIST))
        appendcirclist(channels, new ConsListChannel("conslist", 0, length));
    if (!tnChannel::findByType(*channels, tnChannel::REALTIME))
        appendcirclist(channels, new tnRealtimeChannel(0, length));
    return 1;
}

// Higher type codes come first, then parents before the figures hanging from them, then names.
int channelcmp(tnChannel** a, tnChannel** b)
{
    if ((*a)->getChannelType() != (*b)->getChannelType())
        return (*b)->getChannelType() - (*a)->getChannelType();
    tnFigure* fa = figureOf(*a);
    tnFigure* fb = figureOf(*b);
    // Only a direct parent counts. With figures a, b and c, and a hanging from c, a sorts before b
    // and b before c, yet c before a.
    if (fa && fb && parentOf(fa) == fb)
        return 1;
    if (fa && fb && parentOf(fb) == fa)
        return -1;
    return std::strcmp(nameOf(*a), nameOf(*b));
}

// channelcmp is not a strict ordering once figures hang from figures, so the list is sorted by code
// and name and the figure channels are then put after their parents' explicitly.
int ResizeChannels(gList** channels, long length)
{
    if (!tnGiven(channels, "ResizeChannels", "channel list"))
        return 0;
    std::vector<tnChannel*> all = gList::snapshot<tnChannel>(*channels);
    for (tnChannel* channel : all)
        channel->settime(0, length);
    std::stable_sort(all.begin(), all.end(), [](tnChannel* a, tnChannel* b) {
        if (a->getChannelType() != b->getChannelType())
            return a->getChannelType() > b->getChannelType();
        return std::strcmp(nameOf(a), nameOf(b)) < 0;
    });
    // Sorting by code has put the figure channels side by side. Without any, both iterators are
    // the end and the copy below moves nothing.
    auto figures = std::find_if(all.begin(), all.end(),
                                [](tnChannel* c) { return c->getChannelType() == tnChannel::FIGURE; });
    auto figuresEnd = std::find_if(figures, all.end(),
                                   [](tnChannel* c) { return c->getChannelType() != tnChannel::FIGURE; });
    std::vector<tnChannel*> ordered = parentsFirst(std::vector<tnChannel*>(figures, figuresEnd));
    std::copy(ordered.begin(), ordered.end(), figures);
    auto next = all.begin();
    // The nodes stay where they are and only their data changes, so a pointer to the list's head
    // remains valid.
    for (gList* node = circlistiterator(*channels, nullptr); node; node = circlistiterator(*channels, node))
        node->data = *next++;
    // The data pointers were written straight into the nodes, so the index that FindChannel
    // consults must be renewed before the next lookup.
    gList::reindex(*channels);
    return 1;
}

void GrabChannels(gList* channels, int frame, int all)
{
    std::vector<tnChannel*> list = gList::snapshot<tnChannel>(channels);
    for (tnChannel* channel : list) {
        const int code = channel->getChannelType();
        if (!channel->activep())
            continue;
        // Without all, joint groups are skipped here along with the constraints, whereas
        // StuffChannels still replays them.
        if (!all && (constraintCode(code) || code == tnChannel::GROUP_JOINT))
            continue;
        channel->grab(frame);
    }
    if (debugOn(dbg::ani))
        std::printf("grabbed %d channels @ %d\n", static_cast<int>(list.size()), frame);
}

void StuffChannels(gList* channels, long frame, int all)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    // With all set, constraint channels are replayed too, so the holds are set from the scene's
    // constraints before the first channel and again after the last.
    if (all)
        reholdConstraints();
    int stuffed = 0;
    for (tnChannel* channel : gList::snapshot<tnChannel>(channels)) {
        if (!channel->activep() || (!all && constraintCode(channel->getChannelType())))
            continue;
        channel->stuff(frame, 0);
        stuffed++;
    }
    if (all)
        reholdConstraints();
    if (debugOn(dbg::ani))
        std::printf("stuffed %d channels @ %ld\n", stuffed, frame);
}

long StuffChannelsRealtime(gList* channels, float seconds, int all, int interpolate)
{
    // A NaN finds a frame but makes its fraction, and so every value replayed, NaN.
    if (!std::isfinite(seconds)) {
        error("the time %g is not finite: nothing replayed\n", static_cast<double>(seconds));
        // The current time goes back to the caller as the frame, and no channel has been touched.
        return tn.currentTime;
    }
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    if (all)
        reholdConstraints();
    auto* clock = static_cast<tnRealtimeChannel*>(tnChannel::findByType(channels, tnChannel::REALTIME));
    if (!clock)
        return 0;
    float fraction = 0;
    // The clock channel turns seconds into a frame and the fraction past it. Without
    // interpolation, a time a quarter past frame 3 replays frame 3 exactly.
    const long frame = clock->getFrame(seconds, &fraction);
    if (!interpolate)
        fraction = 0;
    for (tnChannel* channel : gList::snapshot<tnChannel>(channels)) {
        const int code = channel->getChannelType();
        // The clock has already served to find the frame, so it is not replayed itself.
        if (!channel->activep() || code == tnChannel::REALTIME || (!all && constraintCode(code)))
            continue;
        channel->stuff(frame, fraction);
    }
    if (all)
        reholdConstraints();
    if (debugOn(dbg::ani))
        std::printf("rt-stuffed channels @ %f: %ld\n", static_cast<double>(seconds), frame);
    return frame;
}

// The channels stay in the list; inactive ones keep what they recorded.
void ClearChannels(gList* channels)
{
    int cleared = 0;
    for (tnChannel* channel : gList::snapshot<tnChannel>(channels))
        if (channel->activep()) {
            channel->clear();
            cleared++;
        }
    if (debugOn(dbg::ani))
        std::printf("cleared %d channels\n", cleared);
}
