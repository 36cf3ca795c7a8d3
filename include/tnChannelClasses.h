#pragma once
// The channel classes: each binds the storage of tnChannel to one kind of scene object, records it
// (grab), puts it back with interpolation where it can (stuff), and prints and reads a frame's
// value. Without their object they do nothing. Each constructor records frame 0 from its object and
// fills every frame with it (zeros without an object).
#include <cstdint>

#include "gMatrix.h"
#include "tnChannel.h"
#include "tnConstraint.h"
#include "tnHandle.h"
#include "tnObserver.h"
#include "tnSite.h"

class tnConstraint;
class tnFigure;
class tnGroupJoints;
class tnJoint;
class tnMaterial;
class tnSegment;
class tnSegmentImp;
class tnSite;

class tnFigureChannel : public tnChannel {
public:
    // The location and the root site named "segment.site" (owned by the frame; null when none).
    struct Data {
        gMatrix location;
        char* root;
    };

    tnFigureChannel(tnFigure* figure, long start, long length, const char* name = nullptr);
    ~tnFigureChannel() override;

    // Takes over the value's root name; the slot's old name is freed.
    void* put(long frame, const void* in) override;
    void* grab(long frame) override;
    void* stuff(long frame, float fraction) override;
    void bind(tnChannelBinding* binding, tnFigure* figure) override;
    void rebind(tnChannelBinding* binding) override;
    std::string frameText(long frame) override;
    void scan(long frame, tnValue* value) override;
    void writeHeader(FILE* file, const char* indent, const char* innerIndent) override;

    tnFigure* getFigure() const { return static_cast<tnFigure*>(getObject()); }
    gMatrix getLocation(long frame);
    Data* getData(long frame) { return static_cast<Data*>(get(frame, nullptr)); }

protected:
    void releaseSlots(long from) override;

private:
    // Re-roots the figure at the named site unless it already is its root.
    void reroot(const char* rootName);

    // The root site last found or recorded.
    void cacheRoot(tnSite* site) { m_root = site; }
    tnHandle<tnSite> m_root;  // reads null once the site goes: the next frame looks it up again
};

// Six values: a joint's DOF values, or for a joint without DOFs its displacement as Px, Py, Pz, Rx,
// Ry, Rz. A joint with more than six DOFs is refused.
class tnJointChannel : public tnChannel {
public:
    static constexpr int MAX_VALUES = 6;
    struct Data {
        float values[MAX_VALUES];
    };

    tnJointChannel(tnJoint* joint, long start, long length, const char* name = nullptr);

    void* grab(long frame) override;
    void* stuff(long frame, float fraction) override;
    void bind(tnChannelBinding* binding, tnFigure* figure) override;
    void rebind(tnChannelBinding* binding) override;
    std::string frameText(long frame) override;
    void scan(long frame, tnValue* value) override;
    void writeHeader(FILE* file, const char* indent, const char* innerIndent) override;

    tnJoint* getJoint() const { return static_cast<tnJoint*>(getObject()); }
    int getNDOFs() const { return m_dofs; }
    float getAngle(long frame, int i);
    Data* getData(long frame) { return static_cast<Data*>(get(frame, nullptr)); }
    void getDisplacement(long frame, gMatrix& m);

private:
    int m_dofs = 0;
};

// Up to six parameters of a joint group and whether they were valid. A group with more than six
// parameters is refused.
class tnGroupJointChannel : public tnChannel {
public:
    static constexpr int MAX_VALUES = 6;
    struct Data {
        float values[MAX_VALUES];
        unsigned char valid;
    };

    tnGroupJointChannel(tnGroupJoints* group, long start, long length, const char* name = nullptr);
    ~tnGroupJointChannel() override;

    void* grab(long frame) override;
    void* stuff(long frame, float fraction) override;
    void bind(tnChannelBinding* binding, tnFigure* figure) override;
    void rebind(tnChannelBinding* binding) override;
    std::string frameText(long frame) override;
    void scan(long frame, tnValue* value) override;
    void writeHeader(FILE* file, const char* indent, const char* innerIndent) override;

    tnGroupJoints* getGroupJoint() const { return static_cast<tnGroupJoints*>(getObject()); }
    int getParameterCount() const { return m_count; }

    class GroupWatch;

private:
    // The group went: a recording channel goes with it, as a joint's channel goes with the joint.
    void groupGone();
    void unwatch();

    int m_count = 0;
    GroupWatch* m_watch = nullptr;  // on the group it was made for; dropped once rebound elsewhere
};

// Per frame, the scene's switched-on constraints with fixed goals: their goals and weights.
class ConsListChannel : public tnChannel {
public:
    struct Entry {
        tnHandle<tnConstraint> constraint;  // reads null once the constraint goes: the entry is skipped
        gMatrix goal;
        float weight;
    };

    ConsListChannel(const char* name, long start, long length);
    ~ConsListChannel() override;

    void* grab(long frame) override;
    void* stuff(long frame, float fraction) override;
    std::string frameText(long frame) override;
    void scan(long frame, tnValue* value) override;
    // Every frame start..end left with an empty list.
    void clear() override;
    void trash(long frame);
    // The frame's entries (gList of Entry*).
    gList* getEntries(long frame);

protected:
    void releaseSlots(long from) override;
};

class ConstraintChannel : public tnChannel {
public:
    struct Data {
        gMatrix goal;
        float weight;
    };

    ConstraintChannel(tnConstraint* constraint, long start, long length, const char* name = nullptr);

    void* grab(long frame) override;
    void* stuff(long frame, float fraction) override;

private:
    tnHandle<tnConstraint> m_constraint;  // reads null once the constraint goes: nothing to do
};

class FlagChannel : public tnChannel {
public:
    FlagChannel(long start, long length, const char* name = "flagChannel");

    void* grab(long frame) override;
    void* stuff(long frame, float fraction) override;
};

// A site's location relative to its segment.
class SiteChannel : public tnChannel {
public:
    SiteChannel(tnSite* site, long start, long length, const char* name = nullptr);

    void* grab(long frame) override;
    void* stuff(long frame, float fraction) override;
    void bind(tnChannelBinding* binding, tnFigure* figure) override;
    void rebind(tnChannelBinding* binding) override;
    std::string frameText(long frame) override;
    void scan(long frame, tnValue* value) override;

    tnSite* getSite() const { return static_cast<tnSite*>(getObject()); }
};

// A site's global transform, recorded only.
class SiteGlobalChannel : public SiteChannel {
public:
    SiteGlobalChannel(tnSite* site, long start, long length, const char* name = nullptr);

    void* grab(long frame) override;
    void* stuff(long frame, float fraction) override;

private:
    tnHandle<tnSite> m_site;  // reads null once the site goes: nothing to record
};

// A material's base colour.
class ColorChannel : public tnChannel {
public:
    ColorChannel(tnMaterial* material, long start, long length, const char* name = nullptr);

    void* grab(long frame) override;
    void* stuff(long frame, float fraction) override;
    std::string frameText(long frame) override;
    void scan(long frame, tnValue* value) override;
};

// Three scale factors: a figure's current scale, or a segment's absolute one.
class ScaleChannel : public tnChannel {
public:
    ScaleChannel(tnFigure* figure, long start, long length, const char* name);

    void* grab(long frame) override;
    void* stuff(long frame, float fraction) override;
    void bind(tnChannelBinding* binding, tnFigure* figure) override;
    void rebind(tnChannelBinding* binding) override;
    std::string frameText(long frame) override;
    void scan(long frame, tnValue* value) override;

protected:
    ScaleChannel(int code, void* object, long start, long length, const char* name);
};

class ScaleSegChannel : public ScaleChannel {
public:
    ScaleSegChannel(tnSegmentImp* segment, long start, long length, const char* name);

    void* grab(long frame) override;
    void* stuff(long frame, float fraction) override;
    void bind(tnChannelBinding* binding, tnFigure* figure) override;
    void rebind(tnChannelBinding* binding) override;
};

// The time of each frame in seconds: frame / rate, or the wall clock when the rate is 0.
class tnRealtimeChannel : public tnChannel {
public:
    tnRealtimeChannel(long start, long length, const char* name = "realtime");

    void* grab(long frame) override;
    void* stuff(long frame, float fraction) override;
    std::string frameText(long frame) override;
    void scan(long frame, tnValue* value) override;

    float* getData(long frame) { return static_cast<float*>(get(frame, nullptr)); }
    float getRealtime(long frame);
    // The frame at that time and, through fraction, how far it is towards the next one.
    long getFrame(float seconds, float* fraction);
    void shift(float seconds);
    int getMethod() const { return m_rate != 0; }
    void setMethod(int rate);

private:
    float timeAt(long index);

    int m_rate = 30;
    double m_clockStart = -1;
};

class VisibilityChannel;

// Deletes its channel when the watched segment goes away.
class VisibilityChannelObserver : public tnObserver {
public:
    VisibilityChannelObserver(VisibilityChannel* channel, tnSegment* segment);

    void update(updateProtocol protocol) override;
    void destroy();
    void rebind(tnSegment* segment);

private:
    VisibilityChannel* m_channel;  // the channel tells it to forget (destroy) when it goes first
    tnSegment* m_segment;          // watched: its end deletes the channel
};

// A segment's display mode and visibility.
class VisibilityChannel : public tnChannel {
public:
    struct Data {
        int mode;
        int visible;
    };

    VisibilityChannel(tnSegment* segment, long start, long length, const char* name = nullptr,
                      int withObserver = 0);
    VisibilityChannel(VisibilityChannel& other);
    ~VisibilityChannel() override;

    void* grab(long frame) override;
    void* stuff(long frame, float fraction) override;
    void bind(tnChannelBinding* binding, tnFigure* figure) override;
    void rebind(tnChannelBinding* binding) override;
    std::string frameText(long frame) override;
    void scan(long frame, tnValue* value) override;

    tnSegment* getSegment() const { return static_cast<tnSegment*>(getObject()); }
    // Adds a channel with an observer for the segment to the recording channels unless it has one.
    static void enable(tnSegment* segment);

private:
    VisibilityChannelObserver* m_observer = nullptr;
};

template <>
inline tnChannel* builder<ConsListChannel>::build(long end, const char* name)
{
    return new ConsListChannel(name, 0, end);
}

template <>
inline tnChannel* builder<tnRealtimeChannel>::build(long end, const char* name)
{
    return new tnRealtimeChannel(0, end, name);
}

template <>
inline tnChannel* builder<VisibilityChannel>::build(long end, const char* name)
{
    return new VisibilityChannel(nullptr, 0, end, name, 0);
}
