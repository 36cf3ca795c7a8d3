/*
 * Records and replays where a figure stands: each frame's slot holds a location matrix and the
 * root site's "segment.site" text. Sampling reads both from the figure, and playback restores the
 * root first and then the location, blending between neighbouring frames where their roots agree.
 * Text conversion goes through the same slots. A slot owns its root text, so storing a value hands
 * that text over. The last root site looked up stays cached, which spares a search while
 * successive frames name the same root.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include "tnArguments.h"
#include "tnChannelClasses.h"
#include "tnDeferredDestruction.h"
#include "tnEval.h"
#include "tnFigure.h"
#include "tnFigureImp.h"
#include "tnHuman.h"
#include "tnHumanFunctions.h"
#include "tnSegment.h"
#include "tnSite.h"
#include "tnValue.h"
#include "tnWriter.h"

namespace {

// Allocates with malloc because the slots release their text with free.
char* copyText(const char* text)
{
    if (!text)
        return nullptr;
    char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
    std::strcpy(copy, text);
    return copy;
}

// "segment.site", the site's full name without its figure's.
std::string rootName(tnSite* site)
{
    // An empty result means no usable root; callers store it as a null text.
    tnSegment* segment = site ? site->getSegment() : nullptr;
    if (!segment || !segment->getName() || !site->getName())
        return "";
    return std::string(segment->getName()) + "." + site->getName();
}

bool sameText(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

}  // namespace

tnFigureChannel::tnFigureChannel(tnFigure* figure, long start, long length, const char* name)
    : tnChannel(FIGURE, start, length, figure, sizeof(Data),
                name ? name : (figure && figure->getName() ? figure->getName() : "_figure"))
{
    Data first{};
    if (figure) {
        figure->getLocation(first.location);
        cacheRoot(figure->getRoot());
        std::string root = rootName(m_root.get());
        first.root = root.empty() ? nullptr : copyText(root.c_str());
    }
    // The clear value keeps the location but a null root: one text pointer repeated over several
    // slots would be freed more than once.
    Data cleared{first.location, nullptr};
    setclear(&cleared);
    clear();
    put(0, &first);
}

tnFigureChannel::~tnFigureChannel() { releaseSlots(0); }

// Nulling each pointer after the free makes a second pass over the same slots harmless.
void tnFigureChannel::releaseSlots(long from)
{
    for (long i = from; i < getSize(); i++) {
        Data* data = reinterpret_cast<Data*>(slot(i));
        std::free(data->root);
        data->root = nullptr;
    }
}

// Takes ownership of the incoming root text. A null input stores nothing and just returns the
// slot.
void* tnFigureChannel::put(long frame, const void* in)
{
    Data* data = static_cast<Data*>(get(frame, nullptr));
    if (!data)
        return nullptr;
    if (in) {
        const Data* value = static_cast<const Data*>(in);
        // When the value carries the slot's own pointer, freeing it would leave the slot with dead
        // text.
        if (data->root != value->root)
            std::free(data->root);
        *data = *value;
    }
    return data;
}

void* tnFigureChannel::grab(long frame)
{
    tnFigure* figure = getFigure();
    if (!figure)
        return nullptr;
    Data value{};
    figure->getLocation(value.location);
    cacheRoot(figure->getRoot());
    std::string root = rootName(m_root.get());
    value.root = root.empty() ? nullptr : copyText(root.c_str());
    return put(frame, &value);
}

gMatrix tnFigureChannel::getLocation(long frame)
{
    Data* data = getData(frame);
    return data ? data->location : gMatrix();
}

void tnFigureChannel::reroot(const char* name)
{
    // Splits at the first dot, so "a.b.c" gives segment "a" and site "b.c". Text without a dot
    // leaves the root alone.
    tnFigure* figure = getFigure();
    const char* dot = std::strchr(name, '.');
    if (!dot)
        return;
    const std::string segmentName(name, dot);
    const std::string siteName(dot + 1);
    tnSite* cached = m_root.get();
    tnSegment* cachedSegment = cached ? cached->getSegment() : nullptr;
    const bool matches = cachedSegment && sameText(cachedSegment->getName(), segmentName.c_str()) &&
                         sameText(cached->getName(), siteName.c_str());
    // The names matching is not enough: the figure may have been rerooted elsewhere since the site
    // was cached.
    if (matches && figure->getRoot() == cached)
        return;
    if (!matches) {
        tnSegment* segment = figure->findSegment(segmentName.c_str());
        std::string path = siteName;
        char* rest = path.data();
        cacheRoot(segment ? tnSite::find(segment, &rest) : nullptr);
    }
    tnSite* root = m_root.get();
    tnHuman* human = figure->getHuman();
    // A human is rerooted through its support: a toes site selects that foot, and any other root,
    // even one not found, selects seated.
    if (doHumanBehaviors && human) {
        int support = tnHuman::SEATED;
        if (root && root == human->getToesSite(tnHuman::LEFT))
            support = tnHuman::LEFT_FOOT;
        else if (root && root == human->getToesSite(tnHuman::RIGHT))
            support = tnHuman::RIGHT_FOOT;
        SetFigureSupport(static_cast<tnFigureImp*>(figure), support);
    } else if (root) {
        figure->setRoot(root);
    }
}

// Returns the slot only when an unblended frame was applied. A blended placement also returns
// null, though the figure has moved.
void* tnFigureChannel::stuff(long frame, float fraction)
{
    tnDeferredDestruction deferred;
    tnFigure* figure = getFigure();
    Data* data = getData(frame);
    if (!figure || !data)
        return nullptr;
    Data* next = fraction != 0 ? getData(frame + 1) : nullptr;
    // Locations under different roots are not blended. At frame 4 with fraction 0.25 and a
    // different root in frame 5, frame 4 is applied as it is.
    if (!next || !data->root || !next->root || std::strcmp(data->root, next->root) != 0)
        fraction = 0;
    // A copy, because the placement below may destroy this channel and its slots with the figure.
    gMatrix location = data->location;
    if (fraction != 0)
        location.interp(data->location, next->location, fraction);
    // Null once a placement destroyed the figure; its recording channel, perhaps this one, went too.
    tnHandle<tnFigure> placed(figure);
    if (data->root)
        reroot(data->root);
    if (!tnDeferredDestruction::standing(placed.get()))
        return nullptr;
    figure->setLocation(&location);
    return tnDeferredDestruction::standing(placed.get()) && fraction == 0 ? data : nullptr;
}

std::string tnFigureChannel::frameText(long frame)
{
    Data* data = getData(frame);
    if (!data)
        return "";
    std::vector<char> transform(TEXT_SIZE);
    sprinttransform(transform.data(), data->location.m);
    return std::string("(\"") + (data->root ? data->root : "???") + "\", " + transform.data() + ")";
}

void tnFigureChannel::scan(long frame, tnValue* value)
{
    char* text = nullptr;
    float m[16];
    if (!GetValue(&value, tnValue::V_STRING, &text))
        return;
    Data read{};
    read.root = text;
    Data* old = getData(frame);
    // The matrix is optional; without one the frame keeps its old location, since put overwrites
    // the whole slot.
    if (old)
        read.location = old->location;
    if (GetValue(&value, tnValue::V_MATRIX, m))
        std::memcpy(read.location.m, m, sizeof m);
    put(frame, &read);
}

void tnFigureChannel::writeHeader(FILE* file, const char* indent, const char* innerIndent)
{
    if (!tnGiven(file, "tnFigureChannel::writeHeader", "file") || !tnGiven(indent, "tnFigureChannel::writeHeader", "indent") ||
        !tnGiven(innerIndent, "tnFigureChannel::writeHeader", "indent"))
        return;
    tnFigure* figure = getFigure();
    const char* figureName = figure ? figure->getName() : nullptr;
    const char* first = getObjectName() ? getObjectName() : getName();
    // The brace opened here is left for the caller to close.
    std::fprintf(file, "%ssharedchannel %s { /* figure position */\n", indent, first);
    std::fprintf(file, "%stype = \"figure\";\n", innerIndent);
    // Only what the channel holds or takes from its figure: read back, anything more would bind.
    if (const char* prototype = getPrototype() ? getPrototype() : figureName)
        std::fprintf(file, "%sprotofiletype = \"%s\";\n", innerIndent, prototype);
    if (const char* object = getObjectName() ? getObjectName() : figureName)
        std::fprintf(file, "%sobject = \"%s\";\n", innerIndent, object);
}
