#pragma once
// Motion groups: named sets of motions with a common span, from the earliest start of the members
// to the latest end. Each group has its own group motion (always the first member), whose span
// mirrors the group's; re-timing it moves and stretches every member. Every initialised motion
// belongs to one group, the default group "default" when it is given none.
#include <memory>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "tnMotion.h"

class tnMotionGroup;

// The motion that stands for its group: code 1, no data, no actions.
class tnGroupMotion : public tnMotion {
public:
    enum { CODE = 1 };
    tnGroupMotion(const char* name, tnMotionGroup* group);
    ~tnGroupMotion() override;

    // Description "%d motions"; records the span but joins no group. 1.
    int init() override;
    // Moves and stretches the other members to the group motion's start and duration.
    void updatetime() override;
};

class tnMotionGroup : public tnObject {
public:
    // The name is made legal and unique among motiongroups, which the group joins; its group
    // motion becomes the first member.
    explicit tnMotionGroup(const char* name);
    // Deletes the members, then its group motion, and leaves motiongroups.
    ~tnMotionGroup() override;
    tnMotionGroup(const tnMotionGroup&) = delete;
    tnMotionGroup& operator=(const tnMotionGroup&) = delete;

    static tnType* getClassType();
    // Counted as a rename the timeline orders by.
    int setName(const char* name) override;

    // 1 when a member bears the motion's name.
    int ismember(tnMotion* motion) const;
    // The first member of that name, null when none.
    tnMotion* findMotion(const char* name) const;
    // Takes the motion from its old group, names it uniquely among the members, appends it and
    // updates the span; a member already is only brought up to date. 1.
    int add(tnMotion* motion);
    // Takes the motion out when a member bears its name; 1.
    int remove(tnMotion* motion);
    // Deletes every member but group motions; 1.
    int deleteall();
    // Recomputes the span from the initialised members and mirrors it in the group motion; 1.
    int update();
    // Told by a member whose start, duration, initialisation or type changed.
    void memberChanged(const tnMotion* motion);

    int size() const { return static_cast<int>(m_members.size()); }
    // The members in order; the vector stays valid until the members change.
    const std::vector<tnMotion*>& getMotions() const;
    // The members that are not group motions.
    int otherCount() const { return m_others; }
    // With -1 the start or duration; any other value is stored and the span recomputed from the
    // members, which is what is returned.
    long startFrame(long value);
    long duration(long value);
    int collapsed(int value);
    tnGroupMotion* getGroupMotion() const;
    // The name made legal (suffix "_motion" after a keyword) and numbered until no member bears
    // it; a member counts even when it is the motion being named.
    std::string uniqueMemberName(const char* wanted) const;

    // Writes the group's template file and from then on refers to it; 1, or 0 with an error when
    // the file cannot be written, its path holds a double quote or a backslash (a reference to it
    // would not read back), or the members drive more than one figure (the template binds one).
    int save(const char* path);
    const char* getFile() const { return m_file.get(); }
    // The path a file reference found the group's file at.
    const char* getFoundPath() const { return m_fileCopy.get(); }
    // What a file reference read the group from (file as given, path found); a group that already
    // has a file keeps it.
    void setFile(const char* file, const char* found);
    const char* getArgumentText() const { return m_arguments.get(); }
    // The text as given, written as it is.
    void setArgumentText(const char* text);
    // The arguments of a reference over the figure (as save makes them): the figure is named as it
    // is called when the reference is written.
    void setReferenceArguments(tnFigure* figure, long start, long duration);
    // What a reference to the group's file writes as its arguments now; empty for none.
    std::string referenceArgumentText() const;
    // The figure, start and duration of a reference over a figure; null while the arguments are
    // a text of another form (or the figure went).
    tnFigure* getReferenceFigure() const { return m_referenceFigure.get(); }
    long getReferenceStart() const { return m_referenceStart; }
    long getReferenceDuration() const { return m_referenceDuration; }
    // Whether the figure a reference's arguments name went: no reference to it can read back.
    bool referenceFigureGone() const { return m_referenceFigure.gone(); }
    // The argument text of a reference to a group's file: "((figure)<figure>, <start>, <duration>)"
    // with the frames in seconds, as save writes it.
    static std::string referenceArguments(const char* figure, long start, long duration);

    static gList* getMotionGroupList();

private:
    // What a member adds to the span and to the count of other members.
    struct Share {
        bool other = false;    // not a group motion
        bool counted = false;  // and initialised: its start and end count
        long start = 0;
        long end = 0;
    };
    // Takes the member's former share out and, while it is listed, its present one in.
    void recount(const tnMotion* motion, bool listed);
    tnMotion* firstMember() const;

    // The members in order, with an index of their names (not owned; a motion takes itself out
    // when it goes).
    mutable tnNamedList m_members;
    // getMotions' copy: kept while members are appended and the last one leaves, made again when
    // asked after another left.
    mutable std::vector<tnMotion*> m_motions;
    mutable bool m_motionsKnown = true;
    // Each member's share, and how many counted members start and end at each frame, so that
    // neither naming nor the span walks the members.
    std::unordered_map<const tnMotion*, Share> m_shares;
    std::map<long, int> m_starts;
    std::map<long, int> m_ends;
    int m_others = 0;
    int m_count = 0;
    long m_start = 0;
    long m_duration = 0;
    int m_collapsed = 0;
    std::unique_ptr<char[]> m_arguments;
    // The figure the reference's arguments name; once it went the group is written whole.
    tnHandle<tnFigure> m_referenceFigure;
    long m_referenceStart = 0;
    long m_referenceDuration = 0;
    std::unique_ptr<char[]> m_file;
    std::unique_ptr<char[]> m_fileCopy;

    static tnType* s_classType;
};

// Every motion group; the default group "default", made by tnMotion::Init.
extern gList* motiongroups;
extern tnMotionGroup* defaultms;

// The first motion group of the list whose name equals name, else null.
tnMotionGroup* FindMotionGroup(gList* list, const char* name);
// Deletes the group unless it is null or the default group; 1.
int DeleteMotionGroup(tnMotionGroup* group);
// Deletes every group but the default one; 1.
int DeleteMotionGroups();

// The group's text: a template, a reference line to its file, or a block of its members, after
// the text already in the buffer. The caller makes the buffer long enough. 1; 0 for null, or
// once writing a member (a script's printed arguments) made a member's figure go.
int sprintmotiongroup(char* buffer, tnMotionGroup* group, int indent, int templateMode);
// The same, appended to a text that grows to hold it. With base, the file being written, a
// reference names the group's file relative to it, so that the file read from elsewhere finds it.
int sprintmotiongroup(std::string& out, tnMotionGroup* group, int indent, int templateMode,
                      const char* base = nullptr);
