#include "tnNode.h"

#include <algorithm>
#include <vector>

#include "gList.h"
#include "tnRefObject.h"
#include "tnType.h"

tnType* tnNode::s_classType = nullptr;

void tnNode::initClass() { s_classType = new tnType(tnObject::getClassType(), "tnNode"); }

tnType* tnNode::getClassType()
{
    if (s_classType == nullptr)
        initClass();
    return s_classType;
}

tnNode::tnNode() : m_flags(0), m_attached(nullptr) { setType(getClassType()); }

// Detaching changes the list, so the records are taken from a snapshot. A record that already left
// this list (listed twice, or ended by another record) is not touched again.
tnNode::~tnNode()
{
    std::vector<tnRefObject*> records;
    for (gList* node = gList::iterator(m_attached, nullptr); node;
         node = gList::iterator(m_attached, node))
        records.push_back(static_cast<tnRefObject*>(node->data));
    for (tnRefObject* record : records) {
        if (findcirclistnode(m_attached, record, nullptr) == nullptr)
            continue;
        record->setKeep(0);
        record->detach(&m_attached);
    }
    gList::destroy(&m_attached, nullptr);
}

int tnNode::getParent() { return 0; }
