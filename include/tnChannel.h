#pragma once
// tnChannel: a track of one fixed-size value per frame for one scene object. The base class owns the
// storage and maps frames to slots; it also is the raw "param" channel, which copies the bound
// object's bytes. The classes that know their objects are in tnChannelClasses.h.
//
// Frame f lives in slot 0 when f <= start, slot f - start up to the end, and slot length beyond it:
// reads outside the span give the nearest end's value. One spare slot after the end is allocated
// and never addressed.
#include <cstdio>
#include <list>
#include <string>
#include <vector>

#include "tnHandle.h"
#include "tnObject.h"

class gList;
class tnChannelBinding;
class tnFigure;
class tnTypeFactory;
class tnValue;

// What a channel or a binding points at: any memory for the raw channel, and a library object held
// with its serial, so that once the object goes the reference reads null.
class tnChannelObject {
public:
    tnChannelObject(void* address = nullptr) { reset(address); }
    void reset(void* address);
    // The address while what lives there is the object set; null once a library object went.
    void* get() const { return m_live.gone() ? nullptr : m_address; }
    // The address last set, for identity only: never dereference it.
    const void* address() const { return m_address; }

private:
    void* m_address = nullptr;
    tnHandle<tnObject> m_live;  // set when a library object lives at the address
};

class tnChannel : public tnObject {
public:
    // Type codes: the rows of "channel_types".
    enum Code : int {
        FIGURE = 0,
        CONSLIST = 3,
        CONSTRAINT = 4,
        JOINT = 10,
        GROUP_JOINT = 11,
        PARAM = 20,
        SITE = 21,
        FLAG = 22,
        COLOR = 30,
        SCALE = 31,
        SCALESEG = 32,
        REALTIME = 34,
        VISIBILITY = 35,
        SHARED = 90
    };
    // Longest value text the text readers and writers of other formats take.
    static constexpr size_t TEXT_SIZE = 8096;
    // Longest span a channel holds: over two hours at 30 frames per second, eight times what
    // 16-bit frame numbers reached; a longer one would take memory the take never fills.
    static constexpr long MAX_FRAMES = 1L << 18;

    tnChannel(int code, long start, long length, void* object, unsigned valueSize, const char* name);
    // A raw channel of one word per frame and no span yet, of the row named typeName ("param" when
    // unknown), for code that only needs a named, findable channel.
    tnChannel(void* object, const char* name, const char* typeName = "param");
    ~tnChannel() override;

    static tnType* getClassType();

    // Storage.
    virtual void settime(long start, long length);
    virtual void resize(long count);
    virtual void setclear(const void* value);
    virtual void setinitial(const void* value);
    // Every frame start..end gets the clear value (nothing without one).
    virtual void clear();
    // The frame's slot, copied to out / filled from in when not null; null without storage.
    virtual void* get(long frame, void* out);
    virtual void* put(long frame, const void* in);

    // Text.
    virtual void writeToFile(FILE* file, int first, int last, int step, int indent);
    virtual void writeHeader(FILE* file, const char* indent, const char* innerIndent);
    void sprintdebug(char* out);
    // The frame's value as description text; sprintat copies it into out (TEXT_SIZE bytes).
    virtual std::string frameText(long frame);
    void sprintat(long frame, char* out);
    // Reads a frame from a value (the first element of a vector value, or the value itself).
    virtual void scan(long frame, tnValue* value);
    virtual void drawtamsel(int) {}

    // The name, and the full name: the row name, a dot and the name.
    virtual void rename(const char* name);

    // Record the bound object into the frame / put the frame into it; the slot used, or null.
    virtual void* grab(long frame);
    virtual void* stuff(long frame, float fraction);

    // Binding to another figure's objects (tnBoundChannelSet): bind counts the binding, looks the
    // channel's object up in the figure by its object name, stores it in the binding and rebinds;
    // rebind makes the binding's object the channel's. The base class finds nothing.
    virtual void bind(tnChannelBinding* binding, tnFigure* figure);
    virtual void rebind(tnChannelBinding*) {}
    virtual void* grabbind(long frame, tnChannelBinding* binding);
    virtual void* stuffbind(long frame, tnChannelBinding* binding, float fraction);
    // A binding goes: the channel stops pointing at its object.
    void release(void* object);

    // Accessors.
    int getChannelType() const { return m_code; }
    const char* getTypeName() const { return rowName(m_code); }
    long getSize() const { return m_count; }
    long getStart() const { return m_start; }
    long getLength() const { return m_length; }
    long getEnd() const { return m_end; }
    unsigned getValueSize() const { return m_valueSize; }
    // Null once the object went (a joint, site, group... deleted while the channel stays).
    void* getObject() const { return m_object.get(); }
    // The address the channel was last bound to, for identity only; and whether any channel is
    // bound to the address: a search for a channel of an object that none is bound to ends at once.
    const void* getObjectAddress() const { return m_object.address(); }
    static bool anyBoundTo(const void* object);
    // FindChannel's answer from the channels bound to the object, for a list that keeps an index
    // (gList::keepIndex): true with the channel found or null, false when the list keeps none or
    // holds more than one match, whose order only a walk tells.
    static bool findIndexed(gList* list, const char* name, void* object, tnChannel** found);
    const char* getPrototype() const { return m_prototype.empty() ? nullptr : m_prototype.c_str(); }
    void setPrototype(const char* text) { m_prototype = text ? text : ""; }
    const char* getObjectName() const { return m_objectName.empty() ? nullptr : m_objectName.c_str(); }
    void setObjectName(const char* text) { m_objectName = text ? text : ""; }
    int getBindCount() const { return m_bindCount; }
    void unbind();
    int activep() const { return m_flags & 1; }
    int activate(int on);
    long at(long frame) const;

    // Printouts through the warning handler; the bytes held.
    long printinfo(int verbose, int report);

    // Statics.
    static int Init();
    static tnTypeFactory* types;
    // The row name of a code; null when no row has it.
    static const char* rowName(int code);
    static tnChannel* findChannel(const char* name, void* object);
    static tnChannel* findByType(gList* list, int code);
    static tnChannel* resolve(gList* node);
    static std::list<tnChannel*>* getList();
    static long printList(gList* list, const char* label, int verbose, int report);
    static long printAll(int verbose, int report);
    static long printChannel(const char* name, int verbose);

protected:
    void setObject(void* object);
    // What bind does once a class has looked its object up.
    void bindFound(tnChannelBinding* binding, void* object);
    // What a class constructor does once its object is set: frame 0 recorded from the object
    // becomes the clear value of every frame.
    void fillFromObject()
    {
        grab(0);
        setclear(get(0, nullptr));
        clear();
    }
    // The clear value, or null before setclear.
    const void* getClearValue() const { return m_clear.empty() ? nullptr : m_clear.data(); }
    // The slot's bytes, or null without storage.
    unsigned char* slot(long index);
    // Frames a value-owning class must release before its storage goes: slots [from, count).
    virtual void releaseSlots(long from);

    int m_bindCount = 0;

private:
    static void initClass();

    int m_code;
    long m_start = 0;
    long m_length = -1;
    long m_end = -1;
    long m_count = 0;
    unsigned m_valueSize;
    std::vector<unsigned char> m_values;
    tnChannelObject m_object;  // reads null once its object goes
    std::vector<unsigned char> m_clear;
    std::vector<unsigned char> m_initial;
    unsigned m_flags = 1;
    std::string m_prototype;
    std::string m_objectName;

    static tnType* s_classType;
};

// Makes a channel of one class with no object, start 0 and the given length; the channel-set reader
// re-creates channels by type through them.
class ChannelBuilder {
public:
    virtual ~ChannelBuilder() = default;
    virtual tnChannel* build(long end, const char* name) = 0;
};

template <class T>
class builder : public ChannelBuilder {
public:
    tnChannel* build(long end, const char* name) override { return new T(nullptr, 0, end, name); }
};

// The recording channels, owned through this list; empty at load.
extern gList* tarnchannels;

// The first channel of the list with that name bound to object (any object when null); null if none.
tnChannel* FindChannel(gList* channels, const char* name, void* object);
// Records the frame into every active channel of the list; the constraint, constraint-list and
// group-joint channels only when all is not 0.
void GrabChannels(gList* channels, int frame, int all);
// Adds what the list lacks (joints, figures and their groups, "conslist", "realtime"), each new one
// holding length frames from 0; 1.
int InitChannels(gList** channels, long length);
// Gives every channel of the list frames 0..length and sorts the list (channelcmp); 1.
int ResizeChannels(gList** channels, long length);
// Order of the recording list: by type code from high to low, a figure after the figure it hangs
// from, otherwise by name.
int channelcmp(tnChannel** a, tnChannel** b);
// Puts the frame's recorded values into the scene; constraint channels only when all is not 0.
void StuffChannels(gList* channels, long frame, int all);
// Replays the time in seconds; the frame replayed, 0 without a realtime channel. A time that is
// not finite is refused with an error: the current frame.
long StuffChannelsRealtime(gList* channels, float seconds, int all, int interpolate);
// Every active channel back to its clear value.
void ClearChannels(gList* channels);
// Deletes a channel (null ignored); 1. The caller takes it off its list.
int DeleteChannel(tnChannel* channel);
