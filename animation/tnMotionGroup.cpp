#include "tnMotionGroup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Dstruct.h"
#include "gList.h"
#include "tnDeferredDestruction.h"
#include "tnFigure.h"
#include "tnFileNames.h"
#include "tnFindfile.h"
#include "tnKeywords.h"
#include "tnMessages.h"
#include "tnMotionCodes.h"
#include "tnMotionWatch.h"
#include "tnMotionText.h"
#include "tnNames.h"
#include "tnTextFile.h"
#include "tnType.h"
#include "tnWriter.h"

gList* motiongroups = nullptr;
tnMotionGroup* defaultms = nullptr;
tnType* tnMotionGroup::s_classType = nullptr;

namespace {

constexpr long NO_START = 100000;

bool sameName(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

std::unique_ptr<char[]> ownedCopy(const char* text)
{
    std::unique_ptr<char[]> copy(new char[std::strlen(text) + 1]);
    std::strcpy(copy.get(), text);
    return copy;
}

template <class... Args>
void traceGroup(const char* format, Args... args)
{
    if (debugOn(dbg::ani))
        std::printf(format, args...);
}

void countIn(std::map<long, int>& counts, long value) { ++counts[value]; }

void countOut(std::map<long, int>& counts, long value)
{
    auto at = counts.find(value);
    if (at != counts.end() && --at->second == 0)
        counts.erase(at);
}

tnMotion* memberOf(gList* node) { return static_cast<tnMotion*>(static_cast<tnObject*>(node->data)); }

tnObject* findGroupObject(gList* list, const char* name)
{
    return FindMotionGroup(list, name);
}

// The template's members are written over "fig", so they must all drive the one figure it binds
// (or all none); false when they drive more than one.
bool templateFigure(const tnMotionGroup& group, tnFigure** figure)
{
    bool first = true;
    *figure = nullptr;
    for (tnMotion* member : group.getMotions()) {
        if (isGroupMotion(member))
            continue;
        if (!first && member->getFigure() != *figure)
            return false;
        *figure = member->getFigure();
        first = false;
    }
    return true;
}

// The group's template text written into the file at clean; false with an error when it is not
// written whole or would not read back.
bool writeTemplate(tnMotionGroup* group, const char* path, const char* clean)
{
    std::string text;
    const unsigned long refused = tnWriteRefusals();
    sprintmotiongroup(text, group, 0, 1);
    if (tnWriteRefusals() != refused) {
        error("%s not written: it would not read back\n", path);
        return false;
    }
    return WriteTextFile(clean, text) != 0;
}

// The other groups read from the file at path, under whatever name: once it holds another group's
// template they no longer match it. Asked before the write, while the old file is the one they read.
std::vector<tnMotionGroup*> groupsReadFrom(const char* path, const tnMotionGroup* saving)
{
    std::vector<tnMotionGroup*> out;
    for (tnMotionGroup* group : gList::snapshot<tnMotionGroup>(motiongroups)) {
        const char* file = group->getFoundPath() ? group->getFoundPath() : group->getFile();
        if (group != saving && file && SameFile(file, path))
            out.push_back(group);
    }
    return out;
}

// A reference's file is written between quotes, where the reader takes \" for a quote and keeps
// any other backslash: neither reads back as given.
bool referablePath(const char* path) { return !std::strpbrk(path, "\"\\"); }

}  // namespace

// ---- the group motion ----

tnGroupMotion::tnGroupMotion(const char* name, tnMotionGroup* group) : tnMotion(name, CODE)
{
    setVelocityControl(VC_UNSHAPED);
    setMotionGroup(group);
}

tnGroupMotion::~tnGroupMotion() = default;

int tnGroupMotion::init()
{
    const tnMotionGroup* group = getMotionGroup();
    description("%d motions", group ? group->otherCount() : 0);
    recordSpan();
    setFlag(MF_UNINIT, 0);
    return 1;
}

// Members that go meanwhile (with a figure a placement destroyed) are passed over.
void tnGroupMotion::updatetime()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    tnMotionGroup* group = watch.standing() ? getMotionGroup() : nullptr;
    if (!group)
        return;
    const tnHandle<tnMotionGroup> kept(group);
    float g0 = static_cast<float>(group->startFrame(-1));
    long gd = group->duration(-1);
    // A group of no length has nothing to stretch: its members only move.
    float scale = gd != 0 ? static_cast<float>(getDuration()) / static_cast<float>(gd) : 1.0f;
    std::vector<tnHandle<tnMotion>> members;
    for (tnMotion* member : group->getMotions())
        if (!isGroupMotion(member) && member != this)
            members.emplace_back(member);
    for (const tnHandle<tnMotion>& held : members) {
        tnMotion* member = held.get();
        float offset = static_cast<float>(member->getStartTime()) - g0;
        member->setStartTime(static_cast<long>(static_cast<float>(getStartTime()) + offset * scale));
        member->setDuration(static_cast<long>(static_cast<float>(member->getDuration()) * scale));
    }
    for (const tnHandle<tnMotion>& held : members)
        if (tnMotion* member = held.get(); member && !MotionGoing(member))
            member->updatetime();
    if (kept.get())
        kept.get()->update();
}

// ---- the group ----

tnMotionGroup::tnMotionGroup(const char* name)
{
    setType(getClassType());
    // Room for a name of any length, its suffix and a number.
    std::vector<char> unique(std::strlen(name ? name : "") + std::strlen("_group") + 14);
    UniqueName(unique.data(), name, "_group", findGroupObject, motiongroups);
    setName(unique.data());
    gList::append(&motiongroups, this);
    add(new tnGroupMotion(getName(), this));
}

tnMotionGroup::~tnMotionGroup()
{
    if (this == defaultms) {
        error("blowing away the default motion group!\n");
        defaultms = nullptr;
    }
    traceGroup("killing motion group [%s] and [%d] motions\n", getName(), m_count);
    deleteall();
    // Its own group motion, and any other group's that was added here.
    while (tnMotion* first = firstMember())
        delete first;
    if (!deletecirclistdata(&motiongroups, this, nullptr, nullptr))
        error("motion group not removed from global list!\n");
}

tnType* tnMotionGroup::getClassType()
{
    if (!s_classType)
        s_classType = new tnType(tnObject::getClassType(), "tnMotionGroup");
    return s_classType;
}

std::string tnMotionGroup::uniqueMemberName(const char* wanted) const
{
    const char* name = wanted ? wanted : "";
    std::vector<char> legal(std::strlen(name) + std::strlen("_motion") + 2);
    LegalizeTamName(legal.data(), name, "_motion");
    return numberName(legal.data(), m_members, UNIQUE_NAME_SIZE);
}

int tnMotionGroup::ismember(tnMotion* motion) const
{
    return motion && findMotion(motion->getName()) ? 1 : 0;
}

tnMotion* tnMotionGroup::findMotion(const char* name) const
{
    return static_cast<tnMotion*>(m_members.find(name));
}

tnMotion* tnMotionGroup::firstMember() const
{
    gList* first = gList::iterator(m_members, nullptr);
    return first ? memberOf(first) : nullptr;
}

const std::vector<tnMotion*>& tnMotionGroup::getMotions() const
{
    if (!m_motionsKnown) {
        m_motions.clear();
        for (gList* node = gList::iterator(m_members, nullptr); node;
             node = gList::iterator(m_members, node))
            m_motions.push_back(memberOf(node));
        m_motionsKnown = true;
    }
    return m_motions;
}

tnGroupMotion* tnMotionGroup::getGroupMotion() const
{
    tnMotion* first = firstMember();
    if (!first || !isGroupMotion(first))
        return nullptr;
    return static_cast<tnGroupMotion*>(first);
}

void tnMotionGroup::recount(const tnMotion* motion, bool listed)
{
    Share now;
    now.other = !isGroupMotion(motion);
    now.counted = now.other && motion->isInitialised();
    now.start = motion->getStartTime();
    now.end = now.start + motion->getDuration();
    auto at = m_shares.find(motion);
    if (at != m_shares.end()) {
        const Share& was = at->second;
        if (listed && was.other == now.other && was.counted == now.counted &&
            (!now.counted || (was.start == now.start && was.end == now.end))) {
            at->second = now;
            return;
        }
        if (was.counted) {
            countOut(m_starts, was.start);
            countOut(m_ends, was.end);
        }
        m_others -= was.other ? 1 : 0;
        if (!listed)
            m_shares.erase(at);
    }
    if (!listed)
        return;
    m_shares[motion] = now;
    m_others += now.other ? 1 : 0;
    if (now.counted) {
        countIn(m_starts, now.start);
        countIn(m_ends, now.end);
    }
}

void tnMotionGroup::memberChanged(const tnMotion* motion)
{
    if (m_shares.count(motion))
        recount(motion, true);
}

// A motion named like another member is renamed and added, so that no motion is silently lost.
int tnMotionGroup::add(tnMotion* motion)
{
    if (!motion)
        return 0;
    if (m_members.holds(motion)) {
        update();
        return 1;
    }
    if (tnMotionGroup* old = motion->getMotionGroup())
        if (old != this)
            old->remove(motion);
    const std::string unique = uniqueMemberName(motion->getName());
    if (!sameName(unique.c_str(), motion->getName())) {
        traceGroup("renamed motion [%s] to [%s]\n", motion->getName() ? motion->getName() : "",
              unique.c_str());
        motion->tnObject::setName(unique.c_str());
    }
    m_members.append(motion);
    if (m_motionsKnown)
        m_motions.push_back(motion);
    motion->listedBy(this, true);
    recount(motion, true);
    m_count++;
    motion->setMotionGroup(this);
    motion->setFullName(getName(), motion->getName());
    update();
    traceGroup("added %s to group %s\n", motion->getName(), getName());
    return 1;
}

int tnMotionGroup::setName(const char* name)
{
    countOrderingRename();
    return tnObject::setName(name);
}

int tnMotionGroup::remove(tnMotion* motion)
{
    if (!motion || !m_members.holds(motion))
        return 1;
    traceGroup("removing %s from group %s\n", motion->getName() ? motion->getName() : "", getName());
    const bool last = m_members.list()->data == static_cast<tnObject*>(motion);
    while (m_members.remove(motion)) {
    }
    if (m_motionsKnown && last && !m_motions.empty() && m_motions.back() == motion) {
        m_motions.pop_back();
    } else {
        m_motions.clear();
        m_motionsKnown = false;
    }
    motion->listedBy(this, false);
    recount(motion, false);
    m_count--;
    motion->setMotionGroup(nullptr);
    update();
    return 1;
}

// Group motions lead the list, so the first other member is found at once.
int tnMotionGroup::deleteall()
{
    for (;;) {
        tnMotion* member = nullptr;
        for (gList* node = gList::iterator(m_members, nullptr); node && !member;
             node = gList::iterator(m_members, node))
            if (!isGroupMotion(memberOf(node)))
                member = memberOf(node);
        if (!member)
            return 1;
        delete member;
    }
}

// The starts and ends of the counted members give what a walk over them would.
int tnMotionGroup::update()
{
    long start = m_starts.empty() ? NO_START : std::min(NO_START, m_starts.begin()->first);
    const long end = m_ends.empty() ? 0 : std::max(0L, m_ends.rbegin()->first);
    if (start == NO_START)
        start = 0;
    m_start = start;
    m_duration = std::max(0L, end - start);
    if (tnGroupMotion* own = getGroupMotion()) {
        own->setStartTime(m_start);
        own->setDuration(m_duration);
        own->init();
    }
    traceGroup("updated motion group [%s] %d motions\n", getName(), m_count);
    return 1;
}

long tnMotionGroup::startFrame(long value)
{
    if (value != -1) {
        m_start = value;
        update();
    }
    return m_start;
}

long tnMotionGroup::duration(long value)
{
    if (value != -1) {
        m_duration = value;
        update();
    }
    return m_duration;
}

int tnMotionGroup::collapsed(int value)
{
    if (value != -1)
        m_collapsed = value;
    return m_collapsed;
}

void tnMotionGroup::setArgumentText(const char* text)
{
    m_arguments = text ? ownedCopy(text) : nullptr;
    m_referenceFigure.reset();
}

void tnMotionGroup::setReferenceArguments(tnFigure* figure, long start, long duration)
{
    setArgumentText(referenceArguments(figure ? figure->getName() : nullptr, start, duration).c_str());
    m_referenceFigure = figure;
    m_referenceStart = start;
    m_referenceDuration = duration;
}

std::string tnMotionGroup::referenceArgumentText() const
{
    if (tnFigure* figure = m_referenceFigure.get())
        return referenceArguments(figure->getName(), m_referenceStart, m_referenceDuration);
    return m_arguments ? m_arguments.get() : "";
}

void tnMotionGroup::setFile(const char* file, const char* found)
{
    if (m_file || !file)
        return;
    m_file = ownedCopy(file);
    m_fileCopy = ownedCopy(found ? found : file);
}

std::string tnMotionGroup::referenceArguments(const char* figure, long start, long duration)
{
    char from[64];
    char length[64];
    sprintframes(from, start);
    sprintframes(length, duration);
    return std::string("((figure)") + (figure ? figure : "") + ", " + from + ", " + length + ")";
}

gList* tnMotionGroup::getMotionGroupList() { return motiongroups; }

int tnMotionGroup::save(const char* path)
{
    tnDeferredDestruction deferred;
    if (!path || !*path) {
        error("motion group %s: no file to save to\n", getName());
        return 0;
    }
    tnFigure* figure = nullptr;
    if (!templateFigure(*this, &figure)) {
        error("motion group %s: its motions drive more than one figure: %s not written\n", getName(),
              path);
        return 0;
    }
    if (!CheckWritePath(path))
        return 0;
    const std::string cleanText = cleanpathof(path);
    const char* clean = cleanText.c_str();
    if (!referablePath(path) || !referablePath(clean)) {
        error("motion group %s: a file name with a double quote or a backslash cannot be referred "
              "to: %s not written\n",
              getName(), path);
        return 0;
    }
    // Writing the template sets the argument text: a save that fails keeps the reference it had.
    const bool hadText = m_arguments != nullptr;
    const std::string keptText = hadText ? m_arguments.get() : "";
    const tnHandle<tnFigure> keptFigure = m_referenceFigure;
    const std::vector<tnMotionGroup*> overwritten = groupsReadFrom(clean, this);
    if (!writeTemplate(this, path, clean)) {
        m_arguments = hadText ? ownedCopy(keptText.c_str()) : nullptr;
        m_referenceFigure = keptFigure;
        return 0;
    }
    // They are written whole, by their members, from now on.
    for (tnMotionGroup* other : overwritten) {
        other->m_file.reset();
        other->m_fileCopy.reset();
    }
    m_file = ownedCopy(clean);
    m_fileCopy = ownedCopy(clean);
    // With no figure the first member's name stands: its group motion's.
    if (figure)
        setReferenceArguments(figure, m_start, m_duration);
    else
        setArgumentText(referenceArguments(firstMember() ? firstMember()->getName() : "",
                                           m_start, m_duration)
                            .c_str());
    return 1;
}

namespace {

// The group's file as a reference in the file being written names it: relative to that file, as
// found when it was read, else as given.
std::string referredFile(const tnMotionGroup& group, const char* base)
{
    const char* found = group.getFoundPath() ? group.getFoundPath() : group.getFile();
    const std::string relative = base && found ? pathrelative(base, found, group.getName()) : "";
    return relative.empty() || !referablePath(relative.c_str()) ? group.getFile() : relative;
}

}  // namespace

int sprintmotiongroup(std::string& out, tnMotionGroup* group, int indent, int templateMode,
                      const char* base)
{
    tnDeferredDestruction deferred;  // a script printing a member may place a figure
    if (!group)
        return 0;
    char pad[64];
    setindent(pad, indent);
    const char* name = group->getName() ? group->getName() : "";
    // Once the figure its reference names went, only the members left can be written.
    if (!templateMode && group->getFile() && !group->referenceFigureGone()) {
        out += std::string(pad) + "motiongroup [\"" + referredFile(*group, base) + "\"] ";
        const std::string arguments = group->referenceArgumentText();
        if (!arguments.empty())
            out += arguments + " ";
        out += std::string(name) + ";\n";
        return 1;
    }
    if (templateMode) {
        group->setArgumentText("(fig, start, durate)");
        out += "motiongroup (fig, start, durate) {\n";
    } else {
        out += std::string(pad) + "motiongroup " + name + " {\n";
    }
    // Held by handle: a script printing one member may delete another outright, which is then
    // left out, or place a figure to its end, which takes its motions along: the text would name
    // what went. The members are looked at again only while some figure is going.
    std::vector<tnHandle<tnMotion>> members;
    for (tnMotion* member : group->getMotions())
        members.emplace_back(member);
    auto memberGoing = [&members] {
        return std::any_of(members.begin(), members.end(), [](const tnHandle<tnMotion>& held) {
            return held.get() && MotionGoing(held.get());
        });
    };
    for (const tnHandle<tnMotion>& held : members) {
        if (tnMotion* member = held.get(); member && !isGroupMotion(member))
            sprintmotion(out, member, indent + 1, templateMode);
        if (tnDeferredDestruction::anyGoing() && memberGoing())
            return 0;
    }
    out += "\n}\n";
    return 1;
}

int sprintmotiongroup(char* buffer, tnMotionGroup* group, int indent, int templateMode)
{
    if (!buffer || !group)
        return 0;
    std::string text;
    const int written = sprintmotiongroup(text, group, indent, templateMode);
    std::memcpy(buffer + std::strlen(buffer), text.c_str(), text.size() + 1);
    return written;
}

tnMotionGroup* FindMotionGroup(gList* list, const char* name)
{
    for (tnMotionGroup* group : gList::snapshot<tnMotionGroup>(list))
        if (sameName(group->getName(), name))
            return group;
    return nullptr;
}

int DeleteMotionGroup(tnMotionGroup* group)
{
    if (group && group != defaultms)
        delete group;
    return 1;
}

int DeleteMotionGroups()
{
    for (;;) {
        tnMotionGroup* doomed = nullptr;
        for (tnMotionGroup* group : gList::snapshot<tnMotionGroup>(motiongroups))
            if (group != defaultms) {
                doomed = group;
                break;
            }
        if (!doomed)
            return 1;
        delete doomed;
    }
}
