#pragma once
// Motions: timed changes of figures, kept in motion groups and placed on the timeline. For now the
// least layer: the base motion with its type code, span and flags, motion groups, and the motion
// type factory; the motions of each type come with the animation work.
#include <vector>

#include "tnObject.h"

class gList;
class tnFigure;
class tnMotionGroup;
class tnTimeline;
class tnTypeFactory;
class tnValue;

class tnMotion : public tnObject {
public:
    enum : unsigned { MF_OFF = 0x80 };
    enum VelocityType : int { VC_CONSTANT = 0, VC_ACCELERATE = 1, VC_DECELERATE = 2, VC_EASE = 3 };
    enum WeightType : int { WF_CONSTANT = 0, WF_DECAY = 1, WF_EASE = 2, WF_NONE = 3, WF_INCREASE = 4 };

    // A motion of that type code (0 for none): starting at the current frame (never below 0),
    // 30 frames long, in the global motion list.
    tnMotion(const char* name, int code);
    // Leaves its group, its timeline and the global motion list.
    ~tnMotion() override;
    tnMotion(const tnMotion&) = delete;
    tnMotion& operator=(const tnMotion&) = delete;

    static tnType* getClassType();

    // The motion of that type for the figure; null when the code has no create function.
    static tnMotion* create(int code, const char* name, tnFigure* figure);
    // Reads type-specific data from a value: 0 when it cannot (the base motion has none).
    virtual int scan(tnValue* value);

    int getCode() const { return m_code; }
    void setCode(int code) { m_code = code; }
    tnFigure* getFigure() const { return m_figure; }
    void setFigure(tnFigure* figure) { m_figure = figure; }
    long getStartTime() const { return m_start; }
    void setStartTime(long frames) { m_start = frames; }
    long getDuration() const { return m_duration; }
    void setDuration(long frames) { m_duration = frames; }
    unsigned getFlags() const { return m_flags; }
    int isOff() const { return (m_flags & MF_OFF) ? 1 : 0; }
    void setOff(int on) { m_flags = on ? (m_flags | MF_OFF) : (m_flags & ~MF_OFF); }
    VelocityType getVelocityType() const { return m_velocity; }
    void setVelocityType(VelocityType type) { m_velocity = type; }
    WeightType getWeightType() const { return m_weight; }
    void setWeightType(WeightType type) { m_weight = type; }
    tnMotionGroup* getGroup() const { return m_group; }
    // Leaves the old group's members and joins the new one's (null: none).
    void setGroup(tnMotionGroup* group);
    tnTimeline* getTimeline() const { return m_timeline; }
    void setTimeline(tnTimeline* timeline) { m_timeline = timeline; }

    // Every motion in existence, in creation order.
    static const std::vector<tnMotion*>& all();

    // The motion type factory "motion_types": name, code, create function; alias rows carry
    // 10000 plus the code. Made by Init.
    static tnTypeFactory* types;

    // Deletes every motion group but the default one, then every motion of the default group; 1.
    static int destroyAll();
    // Makes the motion factory "motion_types" and the default motion group; run once by the
    // start-up. 1.
    static int Init();

private:
    int m_code;
    long m_start;
    long m_duration;
    unsigned m_flags = 0;
    VelocityType m_velocity = VC_CONSTANT;
    WeightType m_weight = WF_CONSTANT;
    tnFigure* m_figure = nullptr;
    tnMotionGroup* m_group = nullptr;
    tnTimeline* m_timeline = nullptr;
    static tnType* s_classType;
};

class tnMotionGroup : public tnObject {
public:
    // The name is made legal and unique among motiongroups, which the group joins.
    explicit tnMotionGroup(const char* name);
    // Deletes its motions and leaves motiongroups.
    ~tnMotionGroup() override;
    tnMotionGroup(const tnMotionGroup&) = delete;
    tnMotionGroup& operator=(const tnMotionGroup&) = delete;

    // The member motion of that name, null when none.
    tnMotion* findMotion(const char* name) const;
    const std::vector<tnMotion*>& motions() const { return m_motions; }

private:
    friend class tnMotion;
    std::vector<tnMotion*> m_motions;  // owned
};

// Every motion group; the default group "default", made by tnMotion::Init.
extern gList* motiongroups;
extern tnMotionGroup* defaultms;

// The first motion of the list (tnMotion* data) whose name equals name, else null.
tnMotion* FindMotion(gList* list, const char* name);
// The first motion group of the list whose name equals name, else null.
tnMotionGroup* FindMotionGroup(gList* list, const char* name);

// Registers the "motion" and "motiongroup" keywords; run once by the start-up, after the channel-set
// keywords. 1.
int InitMotionParseTab();

// Every active motion of the global timeline that is not switched off applies itself at the current
// frame; 1.
int ApplyActiveMotions();
// Finishes the motions that end at the current frame and starts those that begin now; 1 while some
// motion ends after the current frame, else 0.
int UpdateMotions();
