#include "tnMotion.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "gList.h"
#include "tnGlobal.h"
#include "tnTimeline.h"
#include "tnType.h"
#include "tnTypeTable.h"

gList* motiongroups = nullptr;
tnMotionGroup* defaultms = nullptr;
tnTypeFactory* tnMotion::types = nullptr;
tnType* tnMotion::s_classType = nullptr;

namespace {

// Kept for the life of the process, so that motions left at exit stay reachable.
std::vector<tnMotion*>& motionList()
{
    static auto* motions = new std::vector<tnMotion*>;
    return *motions;
}

template <class T>
void forget(std::vector<T*>& list, T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// The least layer's motions of every type are base motions carrying the type code and figure.
void* makePlain() { return nullptr; }

struct TypeRow {
    const char* name;
    int code;
    bool made;
};

// Rows in registration order; those marked made have a create function in this layer.
const TypeRow typeRows[] = {
    {"unknown", 0, false},          {"group", 1, false},
    {"human_arm", 35, false},       {"human_arm_control", 36, false},
    {"hand", 10035, false},         {"hand control", 36, false},
    {"human_torso", 37, false},     {"human_torso_control", 38, false},
    {"torso", 10037, false},        {"torso control", 10038, false},
    {"human_pelvis", 39, false},    {"human_pelvis_control", 40, false},
    {"pelvis", 10039, false},       {"human_balance", 44, false},
    {"human_balance_control", 45, false}, {"center of mass", 10044, false},
    {"balance control", 10045, false},    {"human_head", 42, false},
    {"human_head_control", 47, false},    {"head control", 10047, false},
    {"human_foot", 41, false},      {"human_foot_control", 46, false},
    {"foot control", 10046, false}, {"human_step", 50, false},
    {"foot", 10050, false},         {"human_eye", 43, false},
    {"eye", 10043, false},          {"human_knee_control", 48, false},
    {"human_heel", 49, false},      {"heel", 10049, false},
    {"figure", 22, true},           {"scale", 31, false},
    {"scaleseg", 32, false},        {"path", 24, false},
    {"figure path", 26, false},     {"joint", 19, true},
    {"support", 17, false},         {"constraint", 21, true},
    {"color", 30, false},           {"channelset", 29, false},
    {"script", 52, false},
};

}  // namespace

tnMotion::tnMotion(const char* name, int code)
    : m_code(code), m_start(std::max(tn.currentTime, 0)), m_duration(30)
{
    setType(getClassType());
    if (name)
        setName(name);
    motionList().push_back(this);
}

tnMotion::~tnMotion()
{
    setGroup(nullptr);
    if (m_timeline)
        m_timeline->remove(this);
    forget(motionList(), this);
}

tnType* tnMotion::getClassType()
{
    if (!s_classType)
        s_classType = new tnType(tnObject::getClassType(), "tnMotion");
    return s_classType;
}

int tnMotion::scan(tnValue*) { return 0; }

tnMotion* tnMotion::create(int code, const char* name, tnFigure* figure)
{
    if (!types || !types->findFactory(code))
        return nullptr;
    auto* motion = new tnMotion(name, code);
    motion->setFigure(figure);
    return motion;
}

void tnMotion::setGroup(tnMotionGroup* group)
{
    if (m_group)
        forget(m_group->m_motions, this);
    m_group = group;
    if (group)
        group->m_motions.push_back(this);
}

const std::vector<tnMotion*>& tnMotion::all() { return motionList(); }

int tnMotion::Init()
{
    if (types)
        return 1;
    types = new tnTypeFactory("motion_types");
    for (const TypeRow& row : typeRows) {
        if (row.made)
            types->addEntry(row.name, row.code, makePlain);
        else
            types->addEntry(row.name, row.code);
    }
    defaultms = new tnMotionGroup("default");
    return 1;
}

int tnMotion::destroyAll()
{
    for (tnMotionGroup* group : gList::snapshot<tnMotionGroup>(motiongroups))
        if (group != defaultms)
            delete group;
    if (defaultms)
        while (!defaultms->motions().empty())
            delete defaultms->motions().back();
    return 1;
}

tnMotionGroup::tnMotionGroup(const char* name)
{
    char legal[UNIQUE_NAME_SIZE];
    std::strncpy(legal, name ? name : "", sizeof legal - 1);
    legal[sizeof legal - 1] = '\0';
    uniqueName(legal, motiongroups, sizeof legal);
    setName(legal);
    gList::append(&motiongroups, this);
}

tnMotionGroup::~tnMotionGroup()
{
    while (!m_motions.empty())
        delete m_motions.back();
    deletecirclistdata(&motiongroups, this, nullptr, nullptr);
    if (defaultms == this)
        defaultms = nullptr;
}

tnMotion* tnMotionGroup::findMotion(const char* name) const
{
    for (tnMotion* motion : m_motions)
        if (name && motion->getName() && std::strcmp(motion->getName(), name) == 0)
            return motion;
    return nullptr;
}

tnMotion* FindMotion(gList* list, const char* name)
{
    for (tnMotion* motion : gList::snapshot<tnMotion>(list))
        if (name && motion->getName() && std::strcmp(motion->getName(), name) == 0)
            return motion;
    return nullptr;
}

tnMotionGroup* FindMotionGroup(gList* list, const char* name)
{
    for (tnMotionGroup* group : gList::snapshot<tnMotionGroup>(list))
        if (name && group->getName() && std::strcmp(group->getName(), name) == 0)
            return group;
    return nullptr;
}

// No motion does anything at a frame yet: none applies itself, and none is left.
int ApplyActiveMotions() { return 1; }

int UpdateMotions() { return 0; }
