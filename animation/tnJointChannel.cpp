/*
 * Records the pose of a joint or a joint group frame by frame, plays it back, and converts frames
 * to and from text. A frame has room for six floats; grab() fills one from the object, and stuff()
 * puts one back, blended toward the following frame when given a fraction. A joint without degrees
 * of freedom is stored as its displacement instead of angles. Group frames also carry a valid
 * flag, and playback skips those without it. A group channel watches its group and, when the group
 * goes, takes itself off the channel list and deletes itself.
 */
#include <algorithm>
#include <cstring>

#include "gList.h"
#include "tnArguments.h"
#include "tnChannelClasses.h"
#include "tnEval.h"
#include "tnFigureImp.h"
#include "tnGroupJoints.h"
#include "tnHuman.h"
#include "tnJointImp.h"
#include "tnMessages.h"
#include "tnObserver.h"
#include "tnValue.h"
#include "tnWriter.h"

namespace {

constexpr int MAX = tnJointChannel::MAX_VALUES;

// Six slots per frame: a joint or group needing more is refused.
tnJoint* acceptedJoint(tnJoint* joint)
{
    // A null joint passes through. A refused one also becomes null, so the channel is built
    // without an object, and grab() and stuff() then return null: six degrees of freedom are
    // accepted, seven are not.
    if (joint && joint->getNDOFs() > MAX) {
        error("joint %s has %d DOFs; a channel holds at most %d\n", joint->getFullName(),
              joint->getNDOFs(), MAX);
        return nullptr;
    }
    return joint;
}

// The same limit for groups, counted in parameters.
tnGroupJoints* acceptedGroup(tnGroupJoints* group)
{
    if (group && group->getParameterCount() > MAX) {
        error("joint group %s has %d parameters; a channel holds at most %d\n",
              group->getFullName(), group->getParameterCount(), MAX);
        return nullptr;
    }
    return group;
}

const char* fullNameOf(tnObject* object) { return object ? object->getFullName() : nullptr; }

// Each value as exactly as it reads back: a take written after one trip writes the same again.
std::string vectorText(const float* values, int n)
{
    // Gives the values comma separated in parentheses; an n of 0 gives an empty pair.
    std::string text = "(";
    std::vector<char> number(64);
    for (int i = 0; i < n; ++i) {
        sprintfloatexactly(number.data(), values[i]);
        text += (i ? "," : "") + std::string(number.data());
    }
    return text + ")";
}

// Numbers of the value chain, at most MAX; the count read. More are reported and left.
int readNumbers(tnValue* value, float* out, const char* channel)
{
    // Reading ends quietly at the first item that is not a number; the warning is for a chain that
    // goes on past six. Slots beyond the count get no value from here, so callers fill the array
    // beforehand.
    int n = 0;
    while (value && n < MAX) {
        if (!GetValue(&value, tnValue::V_NUMBER, &out[n]))
            return n;
        n++;
    }
    if (value)
        warning("channel %s: more than %d values in a frame; the rest are left out\n", channel, MAX);
    return n;
}

// A plain linear blend, with values as both start and result: 10 toward 20 at 0.25 gives 12.5.
// Angles are not wrapped, so 170 toward -170 at 0.5 passes through 0.
void interpolate(float* values, const float* next, int n, float fraction)
{
    for (int i = 0; i < n; i++)
        values[i] += (next[i] - values[i]) * fraction;
}

}  // namespace

// ---- joints ----

tnJointChannel::tnJointChannel(tnJoint* joint, long start, long length, const char* name)
    : tnChannel(JOINT, start, length, acceptedJoint(joint), sizeof(Data),
                name ? name : (fullNameOf(joint) ? fullNameOf(joint) : "_joint"))
{
    // Zero stands for a channel without a joint as well as for a joint moved by displacement;
    // frameText() writes all six slots in both cases.
    m_dofs = getJoint() ? getJoint()->getNDOFs() : 0;
    fillFromObject();
}

void* tnJointChannel::grab(long frame)
{
    tnJoint* joint = getJoint();
    if (!joint)
        return nullptr;
    // Starts at zero, so slots the joint does not use are stored as 0.
    Data value{};
    if (joint->getNDOFs() > 0) {
        joint->getAngles(value.values, 0);
    } else {
        gMatrix displacement;
        joint->getDisplacement(&displacement, nullptr);
        gVector t = displacement.getTranslation();
        gVector r = displacement.getXYZ();
        // Translation first, then the XYZ rotation. getDisplacement() and the comment in the file
        // header depend on this order.
        const float six[MAX] = {t.v[0], t.v[1], t.v[2], r.v[0], r.v[1], r.v[2]};
        std::copy(six, six + MAX, value.values);
    }
    return put(frame, &value);
}

// Reverses the layout grab() uses for joints without degrees of freedom. A frame without data
// gives the identity.
void tnJointChannel::getDisplacement(long frame, gMatrix& m)
{
    Data* data = getData(frame);
    m.id();
    if (!data)
        return;
    m.setRotation(gVector(data->values[3], data->values[4], data->values[5]));
    m.setTranslation(gVector(data->values[0], data->values[1], data->values[2]));
}

// Applies a frame to the joint. A fraction of 0 uses the frame as it is and returns its data. Any
// other fraction blends toward frame + 1 and returns null, as no stored frame matches the result,
// so null alone does not mean that nothing was applied.
void* tnJointChannel::stuff(long frame, float fraction)
{
    tnJoint* joint = getJoint();
    Data* data = getData(frame);
    if (!joint || !data)
        return nullptr;
    const int dofs = std::min(joint->getNDOFs(), MAX);
    if (dofs > 0) {
        // The blend works on a copy, so playing between frames leaves the recorded values
        // unchanged.
        Data value = *data;
        if (fraction != 0)
            interpolate(value.values, getData(frame + 1)->values, dofs, fraction);
        joint->setAngles(value.values, 0);
    } else {
        gMatrix displacement;
        getDisplacement(frame, displacement);
        if (fraction != 0) {
            gMatrix next;
            getDisplacement(frame + 1, next);
            // The result is written into displacement, so its starting value has to be kept apart.
            gMatrix from = displacement;
            displacement.interp(from, next, fraction);
        }
        joint->setDisplacement(&displacement, nullptr);
    }
    return fraction != 0 ? nullptr : data;
}

// A missing frame and an index outside 0 to 5 both give 0, which a caller cannot tell from a real
// angle of 0.
float tnJointChannel::getAngle(long frame, int i)
{
    Data* data = getData(frame);
    return data && i >= 0 && i < MAX ? data->values[i] : 0.0f;
}

std::string tnJointChannel::frameText(long frame)
{
    Data* data = getData(frame);
    if (!data)
        return "";
    return vectorText(data->values, m_dofs > 0 ? std::min(m_dofs, MAX) : MAX);
}

void tnJointChannel::scan(long frame, tnValue* value)
{
    // Values the text does not give keep what the frame already held: with 1, 2, 3 stored, reading
    // a single 9 leaves 9, 2, 3.
    Data read{};
    if (Data* old = getData(frame))
        read = *old;
    // The count belongs to the channel, not the frame, so the frame read last decides how many
    // values frameText() writes for all of them.
    m_dofs = readNumbers(value, read.values, getFullName());
    put(frame, &read);
}

// Opens the channel's block and leaves the closing brace to the caller. The channel's own object
// and prototype names win over those of the joint and its figure. With no object name the block
// goes under the channel's name and ends without an object line.
void tnJointChannel::writeHeader(FILE* file, const char* indent, const char* innerIndent)
{
    if (!tnGiven(file, "tnJointChannel::writeHeader", "file") || !tnGiven(indent, "tnJointChannel::writeHeader", "indent") ||
        !tnGiven(innerIndent, "tnJointChannel::writeHeader", "indent"))
        return;
    tnJoint* joint = getJoint();
    // A prototype or an object the channel neither holds nor takes from its joint is not written:
    // read back, it would bind what the channel did not.
    const char* object = getObjectName() ? getObjectName() : joint ? joint->getName() : nullptr;
    const char* name = object ? object : getName();
    tnFigure* figure = joint ? joint->getFigure() : nullptr;
    const char* prototype = getPrototype() ? getPrototype() : figure ? figure->getName() : nullptr;
    std::fprintf(file, "%ssharedchannel %s { /* joint angles */\n", indent, name);
    std::fprintf(file, "%stype = \"joint\";\n", innerIndent);
    if (prototype)
        std::fprintf(file, "%sprotofiletype = \"%s\";\n", innerIndent, prototype);
    if (!object)
        return;
    std::fprintf(file, "%sobject = \"%s\";", innerIndent, name);
    // The axes of the joint the name finds: one bound under a name it no longer has is not what
    // the text binds when read.
    if (joint && joint->getName() && std::strcmp(joint->getName(), name) == 0) {
        auto* imp = dynamic_cast<tnJointImp*>(joint);
        if (joint->getNDOFs() > 0 && imp) {
            std::vector<char> axes(TEXT_SIZE);
            sprintdofaxis(axes.data(), imp->getDOFs());
            std::fprintf(file, " /* %s */", axes.data());
        } else if (joint->getNDOFs() == 0) {
            std::fprintf(file, " /* pure displacement Px,Py,Pz,Rx,Ry,Rz */");
        }
    }
    std::fprintf(file, "\n");
}

// ---- joint groups ----

// Tells its channel when the group goes; the channel then decides whether to go too.
class tnGroupJointChannel::GroupWatch : public tnObserver {
public:
    // Asks for the UP_GONE notice alone. The group's name is read here, so the group must not be
    // null.
    GroupWatch(tnGroupJointChannel* channel, tnGroupJoints* group)
        : tnObserver(group->getFullName(), "group_joint_channel", group, UP_GONE), m_channel(channel)
    {
    }

    void update(updateProtocol protocol) override
    {
        if (protocol != UP_GONE)
            return;
        // The member is cleared before the base class handles the notice, and the local copy is
        // used afterwards, so nothing is read from the watch once the base is done with it.
        tnGroupJointChannel* channel = m_channel;
        m_channel = nullptr;
        tnObserver::update(protocol);
        if (channel)
            channel->groupGone();
    }
    // The channel goes or was bound elsewhere: the watch is detached and deleted with the next batch.
    void release()
    {
        m_channel = nullptr;
        invalidate();
    }

private:
    // Not owned. Null once the channel has let go or the notice has been passed on, which keeps a
    // late notice from reaching a deleted channel.
    tnGroupJointChannel* m_channel;
};

tnGroupJointChannel::tnGroupJointChannel(tnGroupJoints* group, long start, long length,
                                         const char* name)
    : tnChannel(GROUP_JOINT, start, length, acceptedGroup(group), sizeof(Data),
                name ? name : (fullNameOf(group) ? fullNameOf(group) : "_groupjoint"))
{
    m_count = getGroupJoint() ? getGroupJoint()->getParameterCount() : 0;
    // A refused or missing group gets no watch, and unwatch() allows for that.
    if (tnGroupJoints* watched = getGroupJoint())
        m_watch = new GroupWatch(this, watched);
    fillFromObject();
}

tnGroupJointChannel::~tnGroupJointChannel() { unwatch(); }

// The watch is released, not deleted, since it takes care of its own end. Clearing the pointer
// makes a second call harmless.
void tnGroupJointChannel::unwatch()
{
    if (m_watch)
        m_watch->release();
    m_watch = nullptr;
}

// The pointer is dropped first because the watch is already finishing, and the destructor's
// unwatch() must not release it again. The channel deletes itself just when it was taken off the
// list, and nothing may touch it after that.
void tnGroupJointChannel::groupGone()
{
    m_watch = nullptr;
    if (deletecirclistdata(&tarnchannels, this, nullptr, nullptr))
        delete this;
}

void* tnGroupJointChannel::grab(long frame)
{
    tnGroupJoints* group = getGroupJoint();
    if (!group)
        return nullptr;
    Data value{};
    // Called with null, GetGroupPara() is used just for the count, which is checked before six
    // slots are filled. If either test fails, the frame is still stored, as zeros with valid 0,
    // and stuff() will skip it.
    if (GetGroupValid(group) && GetGroupPara(group, nullptr) <= MAX) {
        GetGroupPara(group, value.values);
        value.valid = 1;
    }
    return put(frame, &value);
}

void* tnGroupJointChannel::stuff(long frame, float fraction)
{
    tnGroupJoints* group = getGroupJoint();
    Data* data = static_cast<Data*>(get(frame, nullptr));
    if (!group || !data || !data->valid)
        return nullptr;
    Data value = *data;
    const int n = std::min(group->getParameterCount(), MAX);
    // A blend needs both frames to be valid, otherwise the group is left as it is. With a fraction
    // of 0 the next frame is not looked at, so the last frame of a take can be played.
    if (fraction != 0) {
        Data* next = static_cast<Data*>(get(frame + 1, nullptr));
        if (!next || !next->valid)
            return nullptr;
        interpolate(value.values, next->values, n, fraction);
    }
    tnFigureImp* figure = group->getFigure();
    // The spine's values go straight into the group's parameters, and the human then brings its
    // torso angles in line with them. Other groups are set through SetGroupPara().
    if (group->getName() && std::strcmp(group->getName(), "spine") == 0) {
        if (float* parameters = group->getParameters())
            std::copy(value.values, value.values + n, parameters);
        if (figure && figure->getHuman())
            figure->getHuman()->synchTorsoAngles();
    } else {
        SetGroupPara(group, value.values);
    }
    return fraction != 0 ? nullptr : data;
}

std::string tnGroupJointChannel::frameText(long frame)
{
    Data* data = static_cast<Data*>(get(frame, nullptr));
    return data ? vectorText(data->values, std::min(m_count, MAX)) : "";
}

void tnGroupJointChannel::scan(long frame, tnValue* value)
{
    // Unlike the joint channel, slots the text does not give come from the channel's clear value,
    // or are 0 without one, not from the frame's earlier contents.
    Data read{};
    if (const void* cleared = getClearValue())
        std::memcpy(&read, cleared, sizeof read);
    m_count = readNumbers(value, read.values, getFullName());
    // The text has no valid flag, so a frame that was read counts as valid and can be played.
    read.valid = 1;
    put(frame, &read);
}

void tnGroupJointChannel::writeHeader(FILE* file, const char* indent, const char* innerIndent)
{
    if (!tnGiven(file, "tnGroupJointChannel::writeHeader", "file") || !tnGiven(indent, "tnGroupJointChannel::writeHeader", "indent") ||
        !tnGiven(innerIndent, "tnGroupJointChannel::writeHeader", "indent"))
        return;
    tnGroupJoints* group = getGroupJoint();
    // The channel's own name for the object wins over the group's. The block's name gets a suffix
    // while the object line keeps the bare name: an object called spine gives a block
    // spine_groupjoint with the object "spine". This keeps it apart from the block of a joint with
    // the same name.
    const char* object = getObjectName() ? getObjectName() : group ? group->getName() : nullptr;
    tnFigureImp* figure = group ? group->getFigure() : nullptr;
    const char* prototype = getPrototype() ? getPrototype() : figure ? figure->getName() : nullptr;
    // The block of a channel without a group to name keeps the channel's own name, suffix and all.
    if (object)
        std::fprintf(file, "%ssharedchannel %s_groupjoint { /* groupjoint */\n", indent, object);
    else
        std::fprintf(file, "%ssharedchannel %s { /* groupjoint */\n", indent, getName());
    std::fprintf(file, "%stype = \"groupjoint\";\n", innerIndent);
    if (prototype)
        std::fprintf(file, "%sprotofiletype = \"%s\";\n", innerIndent, prototype);
    if (object)
        std::fprintf(file, "%sobject = \"%s\";\n", innerIndent, object);
}
