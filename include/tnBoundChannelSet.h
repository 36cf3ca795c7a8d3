#pragma once
// Bound channel sets: a channel set's prototype channels applied to figures of the scene. For a
// figure and a prototype name every channel of that prototype is bound, through one
// tnChannelBinding, to the object of the same name in the figure; stuffing a frame points each
// channel at each bound object in turn.
//
// A bound set watches its figures and its channel set: a figure that goes takes its bindings with
// it, a destroyed set leaves the bound set without set, and a set read again gets its bindings
// renewed on the next use, so no binding outlives its channel or its object.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tnChannel.h"

class gList;
class tnChannel;
class tnChannelSet;
class tnFigure;

class tnChannelBinding {
public:
    // Binds the channel in the figure (none: nothing to look up); the channel counts the binding.
    tnChannelBinding(tnChannel* channel, tnFigure* figure, long index);
    // The channel forgets the binding, and the object when it still points at it.
    ~tnChannelBinding();
    tnChannelBinding(const tnChannelBinding&) = delete;
    tnChannelBinding& operator=(const tnChannelBinding&) = delete;

    int isBound() const { return getObject() != nullptr; }
    // Null once the object is deleted: a joint or site can go while its figure stays.
    void* getObject() const;
    void setObject(void* object);
    tnChannel* getChannel() const { return m_channel; }
    tnFigure* getFigure() const { return m_figure; }
    int getIndex() const { return m_index; }

private:
    tnChannelObject m_object;  // reads null once the object goes; the next bind looks again
    tnChannel* m_channel;      // the bound set drops its bindings before their channels go
    tnFigure* m_figure;        // the bound set drops a figure's bindings when the figure goes
    int m_index;
};

class tnBoundChannelSet {
public:
    enum BindRC : int { BIND_OK = 0, BIND_PARTIAL = 1, BIND_NO_PROTOTYPE = 2 };

    // Every bound set still bound or never unbound, in creation order.
    static gList* globalList;
    // Stuffs the bound set's current frame; set at start-up for the host, unused by the library.
    static int (*updatef)(tnBoundChannelSet*);

    static tnBoundChannelSet* create(const char* name, tnChannelSet* set);
    // A new channel set of that name holding the figure and joint channels of the objects (figures,
    // or joints standing for their figure) and a realtime channel, bound to those figures.
    static tnBoundChannelSet* createEmpty(const char* name, gList* objects);
    // Unbinds, destroys the channel set when alsoSet is not 0, and deletes the bound set; 0 for null.
    static int destroy(tnBoundChannelSet* bound, int alsoSet);
    static tnBoundChannelSet* find(const char* name);
    static tnBoundChannelSet* find(gList* list, const char* name);
    static tnBoundChannelSet* resolve(gList* node);

    // Takes the set: every figure and binding dropped; its realtime channels bound.
    void setChannelSet(tnChannelSet* set);
    // Binds each figure by its file name (its name without one); 1 when every figure bound fully.
    int bind(gList* figures);
    BindRC bindToPrototype(const char* prototype, tnFigure* figure);
    // A binding without figure for every channel of that type; their number.
    int bindByType(int code);
    // The prototype of the figure channel bound to the figure; null when none.
    const char* getFigureBinding(tnFigure* figure);
    // Drops figures and bindings and leaves globalList; 1.
    int unbind();
    int isBound();

    void stuff(int frame, float fraction);
    int grab(long frame);
    // Grows every bound channel and the set to frames 0..size; 0 when it would not grow.
    int resize(int size);
    // Writes the bound channels as a channel set over frames first..last by step, ending on a
    // written frame; 0 (nothing written) when there is nothing to write, and after an error when
    // the range cannot be written or the file is not written (tnChannelSet::writeText).
    int saveCS(const char* path, int first, int last, int step, int fps, const char* name);

    const char* getName() const { return m_name.c_str(); }
    tnChannelSet* getCS() const { return m_set; }
    tnChannelSet* getChannelSet() const { return m_set; }
    int getSize() const;
    int getCurrentFrame() const { return m_current; }
    void setCurrentFrame(int frame) { m_current = frame; }
    int getDirection() const { return m_direction; }
    void setDirection(int direction) { m_direction = direction; }
    const std::vector<tnFigure*>& getFigures() const { return m_figures; }
    // Each figure with the prototypes it was bound by, in binding order: what binds it again.
    const std::vector<std::pair<tnFigure*, std::string>>& getPrototypes();
    int numBindings();
    tnChannelBinding* getBinding(int i);
    // Points each channel of the set at the object its binding here found (the last, where it has
    // several), and at none where it has none, as playing would before it stuffs.
    void pointChannels();

private:
    class Watch;

    tnBoundChannelSet(const char* name, tnChannelSet* set);
    ~tnBoundChannelSet();
    tnBoundChannelSet(const tnBoundChannelSet&) = delete;
    tnBoundChannelSet& operator=(const tnBoundChannelSet&) = delete;

    void watchSet(tnChannelSet* set);
    void addFigure(tnFigure* figure);
    void dropFigure(tnFigure* figure);
    void dropAll();
    // The set is read again: the bindings go, to be renewed on the next use.
    void prepareRenewal();
    void renew();
    // Acts on each binding in order, passing over those that went meanwhile.
    void eachBinding(const std::function<void(tnChannelBinding*)>& act);

    std::vector<tnFigure*> m_figures;  // watched: a figure that goes is dropped with its bindings
    std::vector<Watch*> m_watches;  // one per figure, invalidated, never deleted here
    Watch* m_setWatch = nullptr;
    std::string m_name;
    tnChannelSet* m_set = nullptr;  // watched: a set that goes leaves the bound set without one
    std::vector<std::unique_ptr<tnChannelBinding>> m_bindings;
    int m_current = 0;
    int m_direction = 0;
    // The figure and prototype pairs bound, each once, whether or not every channel found its
    // object; a figure that goes takes its pairs along.
    std::vector<std::pair<tnFigure*, std::string>> m_prototypes;
    // Figure and prototype pairs to bind again once the set has its new channels.
    std::vector<std::pair<tnFigure*, std::string>> m_pending;
    bool m_renew = false;
    unsigned long m_drops = 0;  // counts the times bindings were dropped: a walk looks again after one
};

// Writes the bound set's "boundchannelset" block at the indentation level into out; its length, 0
// (nothing written) without bound set, name, channel set or set name.
int sprintboundchannelset(char* out, tnBoundChannelSet* bound, int level);
// The same block appended to out.
int sprintboundchannelset(std::string& out, tnBoundChannelSet* bound, int level);

// The description-language readers of the "boundchannelset" block and its fields.
struct Tamkey;
class tnValue;
int tamblock_boundchannelset(Tamkey* key, const char* name);
int tamfield_boundchannelset(Tamkey* key, tnValue* value, void* object, int index);
