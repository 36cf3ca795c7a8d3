#pragma once
// Channel sets: named collections of prototype channels that hold one recorded take, saved and read
// as "channelset" blocks of the description language.
//
// A set is a subject so that what applies it (bound channel sets) can follow it: observers attached
// with UP_HIFREQ hear UP_CHANGE just before a re-read deletes the set's channels (bindings on them
// must be dropped then and renewed before use); every observer hears UP_GONE when the set is
// destroyed, before its channels are deleted.

#include <cstdio>
#include <functional>
#include <string>
#include <unordered_map>

#include "tnSubject.h"

class gList;
class tnChannel;

class tnChannelSet : public tnSubject {
public:
    // The name is legalised (suffix "_cs" after a keyword) and made unique with "_0", "_1", ...
    explicit tnChannelSet(const char* name);

    // Leaves globalList, tells the observers, deletes the channels and the set; 0 for null.
    static int destroy(tnChannelSet* set);

    // Lookups by name (strcmp) over globalList or a given list; null when none.
    static tnChannelSet* find(const char* name);
    static tnChannelSet* find(gList* list, const char* name);
    // The set held by a list node; null for null.
    static tnChannelSet* resolve(gList* node);

    const char* getName() const { return m_name.c_str(); }
    // The file the set was loaded from; null when it was not loaded.
    const char* getPath() const { return m_path.empty() ? nullptr : m_path.c_str(); }
    gList* getChannels() const { return m_channels; }
    int getSize() const { return m_size; }
    void setSize(int size) { m_size = size; }
    int getFPS() const { return m_fps; }
    // Only values above 0 are taken; the fps in force.
    int setFPS(int fps);

    // 0 when already there, else puts it at the front and 1.
    int addChannel(tnChannel* channel);
    // Takes it off the list without deleting it; 0 when it is not there.
    int removeChannel(tnChannel* channel);
    int hasChannel(tnChannel* channel) const;
    // To the end of the list, in file order (the reader's way).
    void appendChannel(tnChannel* channel);
    // The set's realtime channel, null when none.
    tnChannel* getRealtimeChannel() const;
    // A new list (the caller's) of the distinct prototype texts, in channel order.
    gList* getPrototypes() const;

    void stuffRealtime(float seconds, int all, int interpolate);
    // The realtime channel replays at the set's fps when useFps is not 0, else by its wall clock.
    void setRealtimeMethod(int useFps);
    int getRealtimeMethod() const;

    // Writes the channels (those in subset when given) as the text of a set named name, frames
    // first..last by step; 0, after an error and with no file, when the range cannot be written
    // or the file cannot be opened.
    int saveSubset(const char* path, gList* subset, const char* name, int first, int last, int step,
                   int fps);
    // Saves recording channels as a set: all of them, or the realtime channel and those of the
    // listed figures (missing ones reported).
    static int save(const char* path, gList* figures, const char* name, int first, int last,
                    int step, int fps);
    // Writes the text of a set named name over frames first..last by step: its size and fps, what
    // channels writes (given the last frame written, on which the range is made to end) and its
    // end, as one file written whole (tnTextFile.h). 1; 0 after an error when step is below 1,
    // last before first, the take longer than a channel holds, or the file is not written.
    static int writeText(const char* path, const char* name, int first, int last, int step,
                         int fps, const std::function<void(std::FILE*, int)>& channels);
    // The whole set as its text, frames 0..size at its own fps: what saveSubset writes for them.
    std::string text();
    // Every recorded frame of every recording channel; 0 without recording channels.
    static int saveInternal(const char* path, const char* name);
    // Reads a set file with the environment reader; null when it fails or holds no set.
    static tnChannelSet* load(const char* path);
    void setPath(const char* path);

    // Copies the take into the recording channels; 1.
    int stuffToInternal();

    // Printouts through the warning handler; the bytes held.
    long printinfo(int report);
    static long printCS(const char* name, int report);
    static long printAll(int report);

    // Deletes every channel, keeping name, path, size and fps (a re-read of the set).
    void clearChannels();

    // Every channel set, in creation order; null while there is none.
    static gList* globalList;

private:
    ~tnChannelSet() override;
    void writeChannels(std::FILE* file, gList* subset, int first, int last, int step);
    // Keep the count of each channel's entries in m_channels.
    void hold(tnChannel* channel);
    void letGo(tnChannel* channel);
    // globalList's sets by name, and the numbers free for a name's suffix.
    void enterName();
    void leaveName();

    std::string m_name;
    std::string m_path;
    gList* m_channels = nullptr;
    // How many entries of m_channels hold each channel: membership without a walk.
    std::unordered_map<const tnChannel*, int> m_held;
    bool m_listed = false;  // on globalList, and so in the name index
    int m_size = 0;
    int m_fps = 30;
};

tnChannelSet* FindChannelSet(const char* name);
tnChannelSet* LoadChannelSet(const char* path);

// Registers the channel-set keywords; run once by the start-up, after the core language. 1.
int InitChannelParseTab();

// Saves the channel set of every channel-set motion on a timeline into the open archive and, with
// a file, writes their "channelset" references to it; the number of sets saved.
int ArchiveChannelSetMotions(FILE* file);
