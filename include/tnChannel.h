#pragma once
// Recording channels: per-frame tracks of one scene object each. For now only the global list that
// figures, joints and groups find their channel in, and the operations they call on it.
#include <memory>

#include "tnObject.h"

class gList;

class tnChannel : public tnObject {
public:
    // typeName is the channel's row name in "channel_types" ("param" for the raw channel).
    tnChannel(void* object, const char* name, const char* typeName = "param");
    ~tnChannel() override;

    static tnType* getClassType();

    // Renames the channel; its full name becomes the type's name, a dot and the new name.
    virtual void rename(const char* name);
    // Discards what the channel recorded; the constraint-list channel drops its entries when a
    // constraint with a fixed goal is deleted. Nothing is recorded yet.
    virtual void clear() {}

    // Makes the channel factory "channel_types"; run once by the start-up. 1.
    static int Init();

    // The bound object (not owned).
    void* getObject() const { return m_object; }
    const char* getTypeName() const { return m_typeName.get(); }

private:
    static void initClass();

    void* m_object;
    std::unique_ptr<char[]> m_typeName;

    static tnType* s_classType;
};

// The recording channels, owned through this list; empty at load.
extern gList* tarnchannels;

// The first channel of the list with that name bound to object (any object when null); null if none.
tnChannel* FindChannel(gList* channels, const char* name, void* object);
// Records the frame into every active channel of the list; the constraint, constraint-list and
// group-joint channels only when all is 1.
void GrabChannels(gList* channels, int frame, int all);
// Adds what the list lacks for length frames; 1.
int InitChannels(gList** channels, long length);
// Gives every channel of the list length frames and sorts the list; 1.
int ResizeChannels(gList** channels, long length);
// Puts the frame's recorded values into the scene; constraint channels only when all is 1.
void StuffChannels(gList* channels, long frame, int all);
// Replays the time in seconds; the frame replayed, 0 without a realtime channel.
long StuffChannelsRealtime(gList* channels, float seconds, int all, int interpolate);
// Deletes a channel (null ignored); 1. The caller takes it off its list.
int DeleteChannel(tnChannel* channel);
