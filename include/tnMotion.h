#pragma once
// tnMotion: one timed action on the timeline. It starts at a frame, lasts a number of frames and acts
// on the scene at its start (preaction), at every frame of its span (apply) and at its end
// (postaction). The base class holds the span, the shaping of progress and weight, the state flags,
// the group and the observers that delete the motion with the objects it drives; subclasses do the
// acting. Motions are made by type code through the factory "motion_types".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tnHandle.h"
#include "tnObject.h"

class gList;
class tnConstraint;
class tnFigure;
class tnFigureImp;
class tnMaterial;
class tnMotionGroup;
class tnObserver;
class tnRefObserver;
class tnSegment;
class tnTimeline;
class tnTypeFactory;
class tnTypeTable;
class tnValue;

class tnMotion : public tnObject {
public:
    enum : unsigned {
        MF_UNINIT = 0x1,     // not yet initialised
        MF_MARK = 0xE,       // three-bit mark that init reads to choose a group
        MF_ACTIVE = 0x40,    // pre-action done, post-action pending
        MF_OFF = 0x80,       // the timeline skips the motion's actions
        MF_DELETE = 0x100,   // the timeline deletes the motion once finished
        MF_FINISHED = 0x200  // the end-frame actions have run
    };
    enum VelocityType : int {
        VC_CONSTANT = 0,
        VC_ACCELERATE = 1,
        VC_DECELERATE = 2,
        VC_EASE = 3,
        VC_UNSHAPED = 4  // classes that use no shaping; never written out
    };
    enum WeightType : int { WF_CONSTANT = 0, WF_DECAY = 1, WF_EASE = 2, WF_NONE = 3, WF_INCREASE = 4 };
    enum InterpType : int { IT_DEFAULT = 4 };

    // Starts at the current frame (never below 0), lasts 30 frames, not initialised, in no group
    // and on no timeline; joins the global motion list.
    explicit tnMotion(const char* name = nullptr, int code = 0);
    // Leaves its group, the global motion list and its timeline; drops its observers.
    ~tnMotion() override;
    tnMotion(const tnMotion&) = delete;
    tnMotion& operator=(const tnMotion&) = delete;

    static tnType* getClassType();
    static void destroy(tnMotion* motion);
    // Deletes every motion group but the default one, then the default group's motions; 1.
    static int destroyAll();

    // ---- factory ----
    // The signature of the create functions in "motion_types" (stored there untyped).
    typedef tnMotion* (*CreateFunc)(const char* name, tnFigure* figure);
    // The motion type factory "motion_types"; alias rows carry 10000 plus the code. Made by Init.
    static tnTypeFactory* types;
    // Makes "motion_types" and the default motion group; run once by the start-up. 1.
    static int Init();
    // The motion that the create function of the code's row makes from the name and figure; null
    // when the code has no create function (or a human type has no human).
    static tnMotion* create(int code, const char* name, tnFigure* figure);
    static tnTypeTable* getMotionTypeTable();
    // Whether a block of the code reads back only with a figure: the types that drive a figure or
    // a human.
    static bool needsFigure(int code);

    // ---- life cycle, driven by the timeline ----
    virtual int preaction() { return 1; }
    virtual int apply(long) { return 1; }
    virtual int postaction() { return 1; }
    // A motion that goes, or leaves its timeline, between its pre-action and its post-action
    // ends there as its span would: what it changed is put back (endEarly) on what still stands,
    // and it is no longer active. Nothing for a motion that is not active or is off.
    void leaveSpan();
    // Records the span and puts the motion into a group; 1.
    virtual int init();
    virtual void clear() {}
    // init, then brings the group's span up to date.
    virtual void updatetime();
    // Replaces the summary with the printf-formatted text.
    virtual void description(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // ---- text ----
    // Appends the motion's block after the text already in the buffer, which the caller makes long
    // enough; 1.
    int tamsprint(char* buffer, int indent) override;
    // Appends the block to the text, which grows to hold it; 1. Classes shape their text through
    // presprint, sprint and postsprint, which both forms run.
    int appendText(std::string& out, int indent);
    virtual int presprint(char**) { return 1; }
    virtual int postsprint(char**) { return 1; }
    // Writes the class's data arguments at the cursor; the base class has none.
    int sprint(char**) override { return 1; }
    // Reads the class's data arguments back and initialises; 0 when it cannot.
    virtual int scan(tnValue*) { return 1; }
    // "(" the data arguments ");" in a shared buffer that the next call overwrites.
    char* serialize();
    // Reads such a text back through scan; reports a failure and returns 1 regardless.
    int parse(const char* text);

    // Inside a group the name is made unique among its members and the full name is the group's
    // name, a dot and the name; outside a group nothing changes. 1.
    int setName(const char* name) override;

    // ---- span and shaping ----
    // A motion's first and last frames lie within this many frames either side of 0 (over 200
    // days): then any sum or difference of starts, ends and durations fits in an int frame.
    static constexpr long MAX_FRAME = 1L << 29;
    // 1 when a motion may start at that frame and last that many frames.
    static bool spanFits(long start, long duration);
    long getStartTime() const { return m_start; }
    // 0 with an error, and no change, when the span would leave the frames a motion may reach.
    int setStartTime(long frames);
    long getDuration() const { return m_duration; }
    int setDuration(long frames);
    int getEndTime() const { return static_cast<int>(m_endTime); }
    long getStartFrame() const { return m_startFrame; }
    void setStartFrame(long frame) { m_startFrame = frame; }
    long getEndFrame() const { return m_endFrame; }
    void setEndFrame(long frame) { m_endFrame = frame; }
    // 1 when start <= frame < start + duration.
    int activeq(long frame) const;
    // The fraction of the span reached at the frame, in [0, 1]; 1 for a span of 0 frames.
    float timeFraction(long frame) const;
    float velocityControl(float f) const;
    int getVelocityControl() const { return m_velocity; }
    // A code outside its enumeration is refused with an error and the old one kept.
    void setVelocityControl(int type);
    int getWeightFunction() const { return m_weight; }
    // What a motion of the class is made with, and so what reading gives without a weight line.
    int getClassWeightFunction() const { return m_classWeight; }
    void setWeightFunction(int type);
    int getInterpType() const { return m_interp; }
    // Only IT_DEFAULT is known: another code is refused with an error and the old one kept.
    void setInterpType(int type);

    // ---- state ----
    int getMotionType() const { return m_code; }
    void setMotionType(int code)
    {
        m_code = code;
        orderKeyChanged();
    }
    // The place the timeline last ordered it at, unless set since.
    int getOrder() const;
    void setOrder(int order);
    const char* getDescription() const { return m_description.get(); }
    void activate(int on) { setFlag(MF_OFF, !on); }
    int isActive() const { return hasFlag(MF_OFF) ? 0 : 1; }
    unsigned getFlags() const { return m_flags; }
    int hasFlag(unsigned bits) const { return (m_flags & bits) ? 1 : 0; }
    void setFlag(unsigned bits, int on)
    {
        const unsigned before = m_flags;
        m_flags = on ? (m_flags | bits) : (m_flags & ~bits);
        if ((before ^ m_flags) & MF_UNINIT)
            orderKeyChanged();
        if ((before ^ m_flags) & MF_MARK)
            markChanged();
        if ((before ^ m_flags) & MF_ACTIVE)
            activeChanged();
    }
    int isInitialised() const { return hasFlag(MF_UNINIT) ? 0 : 1; }
    // The three-bit mark (0 to 7); no operation of the library sets it.
    int getMark() const { return static_cast<int>((m_flags & MF_MARK) >> 1); }
    void setMark(int mark)
    {
        m_flags = (m_flags & ~MF_MARK) | ((static_cast<unsigned>(mark) << 1) & MF_MARK);
        markChanged();
    }

    tnMotionGroup* getMotionGroup() const { return m_group; }
    // Only the member; the group's lists are the group's business (tnMotionGroup::add, remove).
    void setMotionGroup(tnMotionGroup* group)
    {
        m_group = group;
        orderKeyChanged();
    }
    // Leaves the current group and joins the new one through its add (null: none).
    void setGroup(tnMotionGroup* group);
    // Kept by tnMotionGroup::add and remove: the groups whose member lists hold the motion, which
    // hear of every change of its span and which it leaves when it goes.
    void listedBy(tnMotionGroup* group, bool listed);
    tnTimeline* getTimeline() const { return m_timeline; }
    void setTimeline(tnTimeline* timeline) { m_timeline = timeline; }

    // ---- driven objects: each observer deletes the motion when its object goes away ----
    void setFigure(tnFigure* figure);
    tnFigure* getFigure() const;
    const tnHandle<tnFigure>& getFigureHandle() const { return m_figure; }
    void setSegment(tnSegment* segment);
    void observeFigure(tnFigure* figure);
    void observeObject(tnObject* object);
    void observeConstraint(tnConstraint* constraint);
    void observeMaterial(tnMaterial* material);

    // Every motion in existence, in construction order: a copy of the global motion list (tn.motions)
    // that stays safe to walk while motions go.
    static std::vector<tnMotion*> all();

protected:
    // The group motion records its span without joining a group.
    void recordSpan();
    // What a motion that ends early puts back: what its post-action puts back.
    virtual int endEarly() { return postaction(); }
    // Whether endEarly may still run once an object the motion goes with went (or goes, taking
    // the motion with it): only where it checks every object it touches itself.
    virtual bool endsWithoutObserved() const { return false; }
    // Run first by the destructor of each class that overrides postaction or endEarly, while
    // the class's own part still stands: the motion stops observing what would delete it again
    // and ends early when it is active.
    void leaveSpanGoing();
    // A class's own weight function, the one its motions are made and read back with.
    void setClassWeightFunction(int type) { m_weight = m_classWeight = type; }

private:
    friend class tnTimeline;  // numbers the orders it owes without asking for them first

    static void dropObserver(tnRefObserver*& observer);
    // Whether an object the motion goes with went: its observer let go of it.
    bool observedWent() const;
    void dropObservers();
    void endSpan(bool withObserved);
    void watchKey();
    void dropKeyWatch();
    // Tells the timeline that lists the motion that its place there may have changed, and the
    // groups that list it that its span may have.
    void orderKeyChanged();
    // Keeps the set of marked motions that init chooses a group by.
    void markChanged();
    // Tells the timeline that lists the motion.
    void activeChanged();

    tnTimeline* m_timeline = nullptr;  // the timeline clears it when it goes
    long m_start;
    long m_startFrame = 0;
    long m_duration = 30;
    long m_recordedDuration = 0;
    float m_endTime;
    long m_endFrame = 0;
    int m_velocity = VC_CONSTANT;
    int m_weight = WF_NONE;
    int m_classWeight = WF_NONE;
    int m_interp = IT_DEFAULT;
    // Observed while it is the motion's figure (the motion goes with it); once a segment is
    // observed instead, it reads null after the figure went.
    tnHandle<tnFigure> m_figure;
    tnRefObserver* m_figureObserver = nullptr;
    // While the motion goes with a segment instead, the figure's going still changes its sort key:
    // this observer tells the timeline.
    tnObserver* m_keyObserver = nullptr;
    std::vector<tnRefObserver*> m_observers;
    int m_code;
    unsigned m_flags = MF_UNINIT;
    int m_order = 0;
    std::uint64_t m_rank = 0;  // the timeline's: rises along its list
    tnMotionGroup* m_group = nullptr;  // the group takes the motion out when it goes
    // Usually m_group alone; a group takes the motion out when it goes.
    std::vector<tnMotionGroup*> m_listingGroups;
    gList* m_allNode = nullptr;  // its node in tn.motions
    std::unique_ptr<char[]> m_description;

    static tnType* s_classType;
};

// Progress shaping: the progress at fraction f of the span, and its rate scaled to a largest
// value of 1 on [0, 1]. Types outside the table leave f as it is. Run for every motion at every
// frame, they store nothing and check nothing: the caller guarantees a finite f and w.
float velocitycontrol(tnMotion::VelocityType type, float f);
float velocitycontrol(int type, float f);
float dvelocitycontrol(tnMotion::VelocityType type, float f);
float dvelocitycontrol(int type, float f);
// The weight to use at fraction f for the base weight w; types outside the table give w.
float weightfunction(tnMotion::WeightType type, float w, float f);
float weightfunction(int type, float w, float f);
float motiontimefraction(tnMotion* motion, long frame);

// The first motion of the list (tnMotion* data) whose name equals name, else null.
tnMotion* FindMotion(gList* list, const char* name);

// Registers the "motion" and "motiongroup" keywords; run once by the start-up, after the channel-set
// keywords. 1.
int InitMotionParseTab();

// Deletes every motion group but the default one, then the default group's motions; 1.
int DeleteMotions();
