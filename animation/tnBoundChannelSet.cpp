/*
 * Ties the channels of one tnChannelSet to the figures they drive, then plays or records frames
 * through those ties. setChannelSet binds the realtime channels, bindToPrototype adds bindings for
 * channels whose prototype text equals the one given, and stuff and grab walk m_bindings. Watch
 * observers report a figure that goes or a set that changes. A change drops the bindings at once
 * and parks the figure and prototype pairs, which renew(), run first by the methods that need
 * bindings, binds again. The rest writes a bound set as text, builds one from objects and reads
 * the text back.
 */
#include "tnBoundChannelSet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Dstruct.h"
#include "gList.h"
#include "tnArguments.h"
#include "tnBlockWriters.h"
#include "tnChannelClasses.h"
#include "tnChannelSet.h"
#include "tnChannelSetMotion.h"
#include "tnDeferredDestruction.h"
#include "tnEval.h"
#include "tnFigure.h"
#include "tnJoint.h"
#include "tnKeywords.h"
#include "tnMessages.h"
#include "tnObserver.h"
#include "tnParserState.h"
#include "tnValue.h"
#include "tnWriter.h"

gList* tnBoundChannelSet::globalList = nullptr;

namespace {

int stuffCurrent(tnBoundChannelSet* bound)
{
    bound->stuff(bound->getCurrentFrame(), 0.0f);
    return 1;
}

// Takes out the first node that holds datum. It returns right after the deletion, as the loop
// could not step on from a deleted node. A datum that is not in the list changes nothing, so the
// destructor can call this after unbind() has already done so.
void removeFrom(gList** list, void* datum)
{
    for (gList* node = circlistiterator(*list, nullptr); node; node = circlistiterator(*list, node))
        if (node->data == datum) {
            deletecirclistnode(list, node, nullptr);
            return;
        }
}

}  // namespace

int (*tnBoundChannelSet::updatef)(tnBoundChannelSet*) = stuffCurrent;

// Follows a figure (UP_GONE) or the channel set (every notice) for its bound set.
class tnBoundChannelSet::Watch : public tnObserver {
public:
    // A null figure marks the watch as the one on the channel set, and update() tells the two
    // kinds apart by that alone.
    Watch(tnBoundChannelSet* owner, tnSubject* subject, tnFigure* figure)
        : tnObserver("bound channel set watch", nullptr, subject, figure ? UP_GONE : UP_HIFREQ),
          m_owner(owner), m_figure(figure)
    {
    }

    void update(updateProtocol protocol) override
    {
        // The local copy is needed because m_owner is cleared before the owner is called.
        // dropFigure then releases this same watch while update() is still running.
        tnBoundChannelSet* owner = m_owner;
        if (owner && m_figure && protocol == UP_GONE) {
            m_owner = nullptr;
            owner->dropFigure(m_figure);
        } else if (owner && !m_figure) {
            if (protocol == UP_GONE) {
                m_owner = nullptr;
                // Forgetting the watch here keeps a later watchSet from releasing an observer
                // whose subject has gone. Once m_set is null as well, the bound set goes on as one
                // without channels: getSize() gives 0 and isBound() gives 0.
                owner->m_setWatch = nullptr;
                owner->dropAll();
                owner->m_set = nullptr;
            } else if (protocol == UP_CHANGE) {
                // The bindings point at channels that are about to go, so they are dropped now.
                // Binding again has to wait, since the new channels are not there yet.
                owner->prepareRenewal();
            }
        }
        tnObserver::update(protocol);
    }

    // The owner lets go; the observer waits for the purge.
    void release()
    {
        // With no owner, a notice that still arrives before the purge passes through update()
        // without touching the bound set, which may be destroyed by then.
        m_owner = nullptr;
        invalidate();
    }

    tnFigure* figure() const { return m_figure; }

private:
    tnBoundChannelSet* m_owner;
    tnFigure* m_figure;
};

// ---- construction ----

tnBoundChannelSet::tnBoundChannelSet(const char* name, tnChannelSet* set)
{
    const char* given = name ? name : "";
    std::vector<char> legal(std::strlen(given) + 8);
    LegalizeTamName(legal.data(), given, "_bcs");
    m_name = legal.data();
    // The set joins globalList at the end of the constructor, so find() cannot meet the set itself
    // here. Suffixes are put on the legal name and do not pile up: if "walk" is taken the next
    // tries are "walk_0", then "walk_1".
    for (int i = 0; find(m_name.c_str()); i++)
        m_name = std::string(legal.data()) + "_" + std::to_string(i);
    setChannelSet(set);
    appendcirclist(&globalList, this);
}

// Both kinds of watch are released before the memory goes, otherwise a later notice would call
// into a destroyed owner.
tnBoundChannelSet::~tnBoundChannelSet()
{
    dropAll();
    watchSet(nullptr);
    removeFrom(&globalList, this);
    tnChannelSetMotion::forget(this);
}

tnBoundChannelSet* tnBoundChannelSet::create(const char* name, tnChannelSet* set)
{
    return new tnBoundChannelSet(name, set);
}

// Returns 0 for a null set and 1 otherwise. The channel set is destroyed while the bound set still
// exists, so a notice from it finds a live owner behind the watch.
int tnBoundChannelSet::destroy(tnBoundChannelSet* bound, int alsoSet)
{
    if (!bound)
        return 0;
    if (bound->isBound())
        bound->unbind();
    if (alsoSet && bound->m_set)
        tnChannelSet::destroy(bound->m_set);
    delete bound;
    return 1;
}

tnBoundChannelSet* tnBoundChannelSet::find(const char* name) { return find(globalList, name); }

tnBoundChannelSet* tnBoundChannelSet::find(gList* list, const char* name)
{
    for (tnBoundChannelSet* bound : gList::snapshot<tnBoundChannelSet>(list))
        if (name && bound->m_name == name)
            return bound;
    return nullptr;
}

tnBoundChannelSet* tnBoundChannelSet::resolve(gList* node)
{
    return node ? static_cast<tnBoundChannelSet*>(node->data) : nullptr;
}

// ---- watching ----

void tnBoundChannelSet::watchSet(tnChannelSet* set)
{
    // The old watch is released and not deleted, because it may be the one whose update() is
    // running or may still be held by its subject.
    if (m_setWatch)
        m_setWatch->release();
    m_setWatch = set ? new Watch(this, set, nullptr) : nullptr;
}

// m_figures and m_watches run in parallel: the watch at index i follows the figure at index i. A
// figure is entered once however many prototypes it is bound to, so one notice is enough to drop
// it.
void tnBoundChannelSet::addFigure(tnFigure* figure)
{
    if (std::find(m_figures.begin(), m_figures.end(), figure) != m_figures.end())
        return;
    m_figures.push_back(figure);
    m_watches.push_back(new Watch(this, figure, figure));
}

// Removes whatever names the figure: its bindings, its remembered pairs and its watch. m_pending
// must be trimmed too, or a renewal still waiting would bind a figure that no longer exists. The
// raised m_drops tells a walk in eachBinding that its copied pointers may be stale.
void tnBoundChannelSet::dropFigure(tnFigure* figure)
{
    m_drops++;
    auto& b = m_bindings;
    b.erase(std::remove_if(b.begin(), b.end(), [figure](const auto& binding) {
                return binding->getFigure() == figure;
            }),
            b.end());
    for (auto* pairs : {&m_pending, &m_prototypes})
        pairs->erase(std::remove_if(pairs->begin(), pairs->end(),
                                    [figure](const auto& pair) { return pair.first == figure; }),
                     pairs->end());
    for (size_t i = 0; i < m_figures.size(); i++)
        if (m_figures[i] == figure) {
            // The watch is released while its pointer is still in the vector, then both vectors
            // lose the same index to stay in step.
            m_watches[i]->release();
            m_figures.erase(m_figures.begin() + static_cast<long>(i));
            m_watches.erase(m_watches.begin() + static_cast<long>(i));
            return;
        }
}

// Empties the set of bindings, pairs and figure watches but leaves m_set and its watch alone.
// Clearing m_renew cancels a waiting renewal, so nothing dropped here comes back by itself.
void tnBoundChannelSet::dropAll()
{
    m_drops++;
    m_bindings.clear();
    m_pending.clear();
    m_prototypes.clear();
    m_renew = false;
    for (Watch* watch : m_watches)
        watch->release();
    m_watches.clear();
    m_figures.clear();
}

// The set is about to lose its channels: what was bound is remembered and bound again on the next
// use, by then to the new channels.
void tnBoundChannelSet::prepareRenewal()
{
    if (m_renew)
        return;
    // m_prototypes and the figure watches stay as they are while the renewal waits, so a figure
    // that goes in the meantime is still taken out of both lists by dropFigure.
    m_pending = m_prototypes;
    m_drops++;
    m_bindings.clear();
    m_renew = true;
}

void tnBoundChannelSet::renew()
{
    if (!m_renew)
        return;
    // The pairs move to a local first because setChannelSet calls dropAll, which empties
    // m_pending.
    auto pending = std::move(m_pending);
    m_pending.clear();
    // Must be cleared before the calls below: setChannelSet reaches bindByType, and that and
    // bindToPrototype both begin with renew(), which would otherwise start over without end.
    m_renew = false;
    setChannelSet(m_set);
    for (const auto& pair : pending)
        bindToPrototype(pair.second.c_str(), pair.first);
}

// ---- binding ----

void tnBoundChannelSet::setChannelSet(tnChannelSet* set)
{
    // Giving the same set again keeps its watch, as renew() does. A new watch is made when the set
    // differs or when the old one ended with its subject.
    if (set != m_set || !m_setWatch)
        watchSet(set);
    m_set = set;
    // Earlier bindings lead to channels of the former set, so the figures have to be bound again
    // after this call. Realtime channels need no figure and are bound at once.
    dropAll();
    if (set)
        bindByType(tnChannel::REALTIME);
}

// Binds each figure under its file name, or under its own name when the file name is null or
// empty. A figure that does not bind fully turns the result to 0 but does not stop the others; an
// empty list gives 1.
int tnBoundChannelSet::bind(gList* figures)
{
    int all = 1;
    for (tnFigure* figure : gList::snapshot<tnFigure>(figures)) {
        const char* file = figure->getFileName();
        const char* prototype = file && *file ? file : figure->getName();
        if (bindToPrototype(prototype, figure) != BIND_OK)
            all = 0;
    }
    return all;
}

// Goes through the channels and makes a binding for each one whose prototype equals the text
// exactly. If 5 channels match and 1 of them finds nothing to drive, 4 bindings are kept and the
// result is BIND_PARTIAL. BIND_NO_PROTOTYPE means no channel set, a null prototype or no matching
// channel, and then neither figure nor pair is recorded.
tnBoundChannelSet::BindRC tnBoundChannelSet::bindToPrototype(const char* prototype, tnFigure* figure)
{
    renew();
    if (!m_set || !prototype)
        return BIND_NO_PROTOTYPE;
    bool matched = false;
    BindRC result = BIND_OK;
    for (tnChannel* channel : gList::snapshot<tnChannel>(m_set->getChannels())) {
        const char* own = channel->getPrototype();
        if (!own || std::strcmp(own, prototype) != 0)
            continue;
        matched = true;
        auto binding = std::make_unique<tnChannelBinding>(channel, figure, -1);
        if (binding->isBound())
            m_bindings.push_back(std::move(binding));
        else
            result = BIND_PARTIAL;
    }
    if (!matched)
        return BIND_NO_PROTOTYPE;
    // A partial result is recorded like a full one, so a renewal tries the pair again on the new
    // channels. The pair is kept once, which keeps it from being bound twice by renew() or written
    // twice as text.
    addFigure(figure);
    std::pair<tnFigure*, std::string> pair(figure, prototype);
    if (std::find(m_prototypes.begin(), m_prototypes.end(), pair) == m_prototypes.end())
        m_prototypes.push_back(pair);
    return result;
}

// Works in two passes: the channels of the set first let go of the object they hold, then the
// bindings of this set point theirs again. A channel without a binding here is thus left pointing
// at nothing, not at the object of another bound set.
void tnBoundChannelSet::pointChannels()
{
    renew();
    for (tnChannel* channel : gList::snapshot<tnChannel>(m_set ? m_set->getChannels() : nullptr))
        channel->release(channel->getObject());
    for (const auto& binding : m_bindings)
        binding->getChannel()->rebind(binding.get());
}

// Makes bindings without a figure and returns how many. No pair is remembered for them, so after a
// renewal the REALTIME ones come back through setChannelSet and not through m_pending.
int tnBoundChannelSet::bindByType(int code)
{
    renew();
    int n = 0;
    for (tnChannel* channel : gList::snapshot<tnChannel>(m_set ? m_set->getChannels() : nullptr))
        if (channel->getChannelType() == code) {
            m_bindings.push_back(std::make_unique<tnChannelBinding>(channel, nullptr, -1));
            n++;
        }
    return n;
}

const std::vector<std::pair<tnFigure*, std::string>>& tnBoundChannelSet::getPrototypes()
{
    // Renewing first can shorten the list: a pair whose prototype is carried by none of the new
    // channels is not entered again.
    renew();
    return m_prototypes;
}

// Gives the prototype of the FIGURE channel that drives this figure, or nullptr when there is
// none. Joint channels bound for the same figure do not count.
const char* tnBoundChannelSet::getFigureBinding(tnFigure* figure)
{
    renew();
    for (const auto& binding : m_bindings)
        if (binding->getChannel()->getChannelType() == tnChannel::FIGURE &&
            binding->getObject() == figure)
            return binding->getChannel()->getPrototype();
    return nullptr;
}

// Also takes the set out of globalList, so find() by name no longer meets it. The object itself,
// its channel set and the watch on that set remain.
int tnBoundChannelSet::unbind()
{
    dropAll();
    removeFrom(&globalList, this);
    return 1;
}

// Realtime bindings count as well: a set can be bound without holding any figure.
int tnBoundChannelSet::isBound()
{
    renew();
    return m_bindings.empty() ? 0 : 1;
}

int tnBoundChannelSet::numBindings()
{
    renew();
    return static_cast<int>(m_bindings.size());
}

// An index outside 0..numBindings()-1 gives nullptr. The binding stays owned by this set, and the
// pointer ends with the next drop or renewal.
tnChannelBinding* tnBoundChannelSet::getBinding(int i)
{
    renew();
    return i >= 0 && i < static_cast<int>(m_bindings.size()) ? m_bindings[static_cast<size_t>(i)].get()
                                                             : nullptr;
}

// ---- frames ----

// Walks a copy: a figure channel's placement can destroy its figure, whose bindings then go.
void tnBoundChannelSet::eachBinding(const std::function<void(tnChannelBinding*)>& act)
{
    std::vector<tnChannelBinding*> walk;
    for (const auto& binding : m_bindings)
        walk.push_back(binding.get());
    // While m_drops keeps this value no binding has been dropped and the copied pointers hold, so
    // the search through m_bindings is spared. If the first of 3 calls destroys a figure, the
    // count changes and the other two bindings are called only if their addresses are still held.
    // The check compares addresses and never looks into a binding that may be gone.
    const unsigned long drops = m_drops;
    auto held = [this](tnChannelBinding* binding) {
        return std::any_of(m_bindings.begin(), m_bindings.end(),
                           [binding](const auto& kept) { return kept.get() == binding; });
    };
    for (tnChannelBinding* binding : walk)
        if (m_drops == drops || held(binding))
            act(binding);
}

int tnBoundChannelSet::getSize() const { return m_set ? m_set->getSize() : 0; }

void tnBoundChannelSet::stuff(int frame, float fraction)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    if (!tnFiniteArg(fraction, "tnBoundChannelSet::stuff", "fraction"))
        return;
    renew();
    if (debugOn(dbg::ani))
        std::printf("stuff: %s frame=%2d/%d, fraction=%.4f\n", getName(), frame, getSize(), fraction);
    eachBinding([frame, fraction](tnChannelBinding* binding) {
        binding->getChannel()->stuffbind(frame, binding, fraction);
    });
}

// Frame getSize() itself is accepted: resize(10) gives the bound channels the span 0..10, so 10
// has a slot of its own while 11 is refused with 0.
int tnBoundChannelSet::grab(long frame)
{
    renew();
    if (!m_set || frame > getSize())
        return 0;
    eachBinding([frame](tnChannelBinding* binding) { binding->getChannel()->grabbind(frame, binding); });
    return 1;
}

// Grows the bound channels to the span 0..size, then the channel set to match. It does not shrink:
// with a size of 30, asking for 20 or 30 returns 0 and changes nothing.
int tnBoundChannelSet::resize(int size)
{
    renew();
    if (!m_set || size < 0 || size <= getSize())
        return 0;
    for (const auto& binding : m_bindings)
        binding->getChannel()->settime(0, size);
    m_set->setSize(size);
    return 1;
}

// Writes the bound channels, not all channels of the set. An fps of 0 or a null name takes the
// value of the channel set. The last frame comes from writeText through end, which is why the
// lambda does not use last.
int tnBoundChannelSet::saveCS(const char* path, int first, int last, int step, int fps,
                              const char* name)
{
    renew();
    if (getSize() == 0 || m_bindings.empty() || !m_set || !path)
        return 0;
    return tnChannelSet::writeText(path, name ? name : m_set->getName(), first, last, step,
                                   fps ? fps : m_set->getFPS(), [&](std::FILE* file, int end) {
                                       for (const auto& binding : m_bindings)
                                           binding->getChannel()->writeToFile(file, first, end,
                                                                              step, 1);
                                   });
}

// ---- text ----

namespace {

// In double quotes as the lexer reads the text back.
std::string quotedText(const char* text)
{
    // The first call has no buffer and measures, the second writes. The added byte leaves room for
    // the terminator, and the resize cuts it off again.
    std::string out(static_cast<size_t>(sprintquoted(nullptr, text)) + 1, '\0');
    out.resize(static_cast<size_t>(sprintquoted(&out[0], text)));
    return out;
}

}  // namespace

// Appends the block to out and returns the number of characters added. Without a name or a named
// channel set it returns 0 and leaves out as it was.
int sprintboundchannelset(std::string& out, tnBoundChannelSet* bound, int level)
{
    if (!bound || !bound->getName() || !*bound->getName() || !bound->getChannelSet() ||
        !bound->getChannelSet()->getName())
        return 0;
    char outer[256];
    char inner[256];
    setindent(outer, level);
    setindent(inner, level + 1);
    std::string text = std::string(outer) + "boundchannelset " + bound->getName() + " {\n";
    // This line has to come before the bindings: on reading, setting the channel set drops
    // whatever is bound.
    text += std::string(outer) + "    channelset = " +
            quotedText(bound->getChannelSet()->getName()) + ";\n";
    std::string pairs;
    // Figure and prototype follow each other in one flat list, which readBindings takes two at a
    // time.
    for (const auto& [figure, prototype] : bound->getPrototypes())
        pairs += std::string(pairs.empty() ? "" : ",\n") + inner + "    (figure)" +
                 legalname(figure->getName()) + ", " + quotedText(prototype.c_str());
    // An empty list does not read: a set that binds no figure has no line.
    if (!pairs.empty())
        text += std::string(outer) + "    bindings = (\n" + pairs + ");\n";
    text += std::string(outer) + "}\n";
    out += text;
    return static_cast<int>(text.size());
}

// The caller's buffer must hold the whole text and its terminator, as no size is passed in. When
// the result is 0 nothing is written to it.
int sprintboundchannelset(char* out, tnBoundChannelSet* bound, int level)
{
    std::string text;
    int n = sprintboundchannelset(text, bound, level);
    if (n > 0)
        std::memcpy(out, text.c_str(), text.size() + 1);
    return n;
}

// ---- making a take from objects ----

tnBoundChannelSet* tnBoundChannelSet::createEmpty(const char* name, gList* objects)
{
    // Made without a channel set at first, because setChannelSet binds the realtime channels it
    // finds at that moment. The set is filled before it is handed over.
    tnBoundChannelSet* bound = create(name, nullptr);
    auto* set = new tnChannelSet(name);
    std::vector<tnChannel*> channels;
    std::vector<tnFigure*> figures;
    auto figureChannel = [&](tnFigure* figure) {
        auto* channel = new tnFigureChannel(figure, 0, 0);
        channel->setObjectName(figure->getName());
        channel->setPrototype(figure->getName());
        channels.push_back(channel);
        figures.push_back(figure);
    };
    // The channel is named after the joint but carries the figure's name as prototype, so a single
    // bindToPrototype call for the figure binds its joints too.
    auto jointChannel = [&](tnJoint* joint, tnFigure* figure) {
        auto* channel = new tnJointChannel(joint, 0, 0);
        channel->setObjectName(joint->getName());
        channel->setPrototype(figure->getName());
        channels.push_back(channel);
    };
    for (void* item : gList::snapshot<void>(objects)) {
        auto* object = static_cast<tnObject*>(item);
        if (auto* figure = dynamic_cast<tnFigure*>(object)) {
            figureChannel(figure);
            for (tnJoint* joint : gList::snapshot<tnJoint>(figure->getJoints()))
                jointChannel(joint, figure);
        } else if (auto* joint = dynamic_cast<tnJoint*>(object)) {
            // A joint given by itself brings a channel for its figure along. A joint that belongs
            // to no figure adds nothing.
            if (tnFigure* figure = joint->getFigure()) {
                figureChannel(figure);
                jointChannel(joint, figure);
            }
        }
    }
    channels.push_back(new tnRealtimeChannel(0, 0));
    // addChannel puts each in front: added backwards, they keep their order.
    for (auto at = channels.rbegin(); at != channels.rend(); ++at)
        set->addChannel(*at);
    bound->setChannelSet(set);
    // Bound by name and not through bind(), which would prefer the file name and miss the
    // prototypes set above.
    for (tnFigure* figure : figures)
        bound->bindToPrototype(figure->getName(), figure);
    return bound;
}

// ---- reader ----

namespace {

tnBoundChannelSet* boundOf(void* object) { return static_cast<tnBoundChannelSet*>(object); }

// Evaluates into a local value and sets figure to null first, so after a false result the caller
// does not keep the figure of an earlier element.
bool isFigure(tnValue* value, tnFigure*& figure)
{
    tnValue v;
    evalval(&v, value);
    figure = nullptr;
    return v.kind == tnValue::V_FIGURE && v.get(figure) && figure;
}

// Gives the first element of a list, the others following through next. For other kinds of value
// it gives nullptr, which ends the callers' loops at once.
tnValue* elements(tnValue& v)
{
    return v.kind == tnValue::V_VECTOR ? static_cast<tnValue*>(v.ref.object) : nullptr;
}

bool readChannelSet(tnBoundChannelSet* bound, tnValue& v)
{
    std::string name;
    if (!evaltext(&v, name)) {
        error("boundchannelset: bad channelset\n");
        return false;
    }
    tnChannelSet* set = FindChannelSet(name.c_str());
    if (!set) {
        error("channelset %s not found or loaded\n", name.c_str());
        return false;
    }
    bound->setChannelSet(set);
    return true;
}

// Takes one figure or a list of them. A bad element does not stop the loop, so the other bad ones
// are reported too, but then nothing is bound. A figure that matches no prototype is no failure
// here, as the result of bind() is not looked at.
bool readFigures(tnBoundChannelSet* bound, tnValue& v)
{
    gList* figures = nullptr;
    bool ok = true;
    tnFigure* figure = nullptr;
    if (v.kind == tnValue::V_FIGURE) {
        if (isFigure(&v, figure))
            appendcirclist(&figures, figure);
    } else if (v.kind == tnValue::V_VECTOR) {
        for (tnValue* e = elements(v); e; e = e->next) {
            if (isFigure(e, figure)) {
                appendcirclist(&figures, figure);
            } else {
                error("invalid figure in list");
                ok = false;
            }
        }
    } else {
        error("boundchannelset: bad figure list\n");
        ok = false;
    }
    if (ok)
        bound->bind(figures);
    killcirclist(&figures, nullptr);
    return ok;
}

bool readBindings(tnBoundChannelSet* bound, tnValue& v)
{
    if (v.kind != tnValue::V_VECTOR) {
        error("boundchannelset: bad binding list\n");
        return false;
    }
    // Steps by pairs. An invalid figure is skipped together with its prototype to stay in step:
    // from (bad, "a", fig, "b") the loop goes on at fig. A figure without a prototype after it
    // ends the list. Errors in single pairs still return true and the good pairs stay bound;
    // BIND_PARTIAL is accepted without an error.
    for (tnValue* e = elements(v); e;) {
        tnFigure* figure = nullptr;
        tnValue* after = e->next;
        if (!isFigure(e, figure)) {
            error("invalid figure in list");
            e = after ? after->next : nullptr;
            continue;
        }
        if (!after) {
            error("missing prototype in list");
            break;
        }
        std::string prototype;
        if (!evaltext(after, prototype))
            error("invalid prototype in list");
        else if (bound->bindToPrototype(prototype.c_str(), figure) == tnBoundChannelSet::BIND_NO_PROTOTYPE)
            error("invalid binding (%s, %s) in list", figure->getName(), prototype.c_str());
        e = after->next;
    }
    return true;
}

}  // namespace

int tamblock_boundchannelset(Tamkey* key, const char* name)
{
    // A name already in globalList is reused, so the fields that follow change the existing set
    // and do not make a second one.
    tnBoundChannelSet* bound = tnBoundChannelSet::find(name);
    const char* kind = "(over) boundchannelset";
    if (!bound) {
        bound = tnBoundChannelSet::create(name, nullptr);
        kind = "boundchannelset";
    }
    infofile(kind, bound->getName(), nullptr, nullptr);
    settamstate(key->id, bound, 0);
    return 1;
}

// Evaluates the value once and hands it to the reader for the field's name; a name that matches
// none of the three changes nothing. After a failure the parser state lets go of the set, which
// itself stays in globalList.
int tamfield_boundchannelset(Tamkey* key, tnValue* value, void* object, int)
{
    tnBoundChannelSet* bound = boundOf(object);
    if (!bound)
        return 0;
    tnValue v;
    evalval(&v, value);
    bool ok = true;
    if (!std::strcmp(key->name, "channelset"))
        ok = readChannelSet(bound, v);
    else if (!std::strcmp(key->name, "figures"))
        ok = readFigures(bound, v);
    else if (!std::strcmp(key->name, "bindings"))
        ok = readBindings(bound, v);
    if (!ok) {
        if (debugOn(dbg::ani))
            std::printf("delete invalid bcs '%s'\n", bound->getName());
        tamstate->object = nullptr;
    }
    return 1;
}
