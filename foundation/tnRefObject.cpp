#include "tnRefObject.h"

#include "gList.h"
#include "tnArguments.h"
#include "tnMessages.h"

namespace {

const short kValid = 12345;

// Removes the first node holding datum; nothing when the list does not hold it.
void removeFirst(gList** list, void* datum)
{
    if (list && *list)
        gList::deleteNode(list, (*list)->findNode(datum, nullptr), nullptr);
}

}  // namespace

void tnRefObject::removeFrom(gList** list)
{
    if (!m_listedOnce)
        removeFirst(list, this);
    else if (list && *list)
        gList::deleteNode(list, gList::findOnly(*list, this), nullptr);
}

tnRefObject::tnRefObject(short kind)
    : m_detachBehavior(0), m_validity(kValid), m_kind(kind), m_ownerList(nullptr), m_lists(nullptr),
      m_keep(0)
{
}

tnRefObject::~tnRefObject()
{
    // Subclasses normally leave their lists first; a record deleted while still listed must not
    // leave dangling pointers behind, nor leak its own list of lists.
    leaveAllLists();
    leaveOwnerList();
    m_validity = 0;
}

void tnRefObject::attach(gList*** lists, int count)
{
    // All or none: a record half attached would count lists it is not on.
    if (count < 0) {
        error("tnRefObject::attach: %d lists\n", count);
        return;
    }
    if (count > 0 && !tnGiven(lists, "tnRefObject::attach", "lists"))
        return;
    for (int i = 0; i < count; ++i)
        if (!tnGiven(lists[i], "tnRefObject::attach", "list"))
            return;
    for (int i = 0; i < count; ++i) {
        gList::append(lists[i], this);
        gList::append(&m_lists, lists[i]);
    }
}

void tnRefObject::attach(gList** list)
{
    if (!tnGiven(list, "tnRefObject::attach", "list"))
        return;
    gList::append(list, this);
    m_ownerList = list;
}

void tnRefObject::detach(gList** list)
{
    if (m_detachBehavior == 1 || list == nullptr)
        leaveAllLists();
    else
        leaveList(list);
    if (!m_keep && !stillHeld())
        delete this;
}

void tnRefObject::leaveList(gList** list)
{
    removeFrom(list);
    removeFirst(&m_lists, list);
    if (list == m_ownerList)
        m_ownerList = nullptr;
}

void tnRefObject::leaveAllLists()
{
    if (m_lists) {
        for (gList* node = gList::iterator(m_lists, nullptr); node; node = gList::iterator(m_lists, node))
            removeFrom(static_cast<gList**>(node->data));
        gList::destroy(&m_lists, nullptr);
    } else {
        leaveOwnerList();
    }
}

void tnRefObject::leaveOwnerList()
{
    removeFrom(m_ownerList);
    m_ownerList = nullptr;
}

bool tnRefObject::stillHeld() const
{
    return (m_ownerList && *m_ownerList) || m_lists;
}
