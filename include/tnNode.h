#pragma once
// tnNode: a tnObject with six one-bit node flags and a list of attached reference-counted records
// (postures, eye-head states, collision pairs, non-uniform scales). The records put themselves on
// the list; the node does not own them, but ends them when it dies.
#include "tnObject.h"

class gList;

class tnNode : public tnObject {
public:
    // The node flags as segments, sites and joints use them.
    enum nodeFlag : unsigned {
        NF_MODIFIED = 0x1,   // differs from what was last saved
        NF_TREEWALK = 0x2,   // the tree builder is inside it
        NF_VALID = 0x4,      // cached global transform or joint displacement current
        NF_KEPT = 0x8,       // the global transform is stored when computed
        NF_TRAVERSAL = 0x10, // followed by a partial traversal
        NF_BRANCH = 0x20,    // a traversal saves the transform stack around it
    };

    tnNode();
    // Detaches every attached record from this node's list; a record that no other list holds
    // deletes itself.
    ~tnNode() override;

    static tnType* getClassType();

    // 0 in tnNode.
    virtual int getParent();

    // 1 when every flag of the mask is set.
    int getNodeFlag(unsigned mask) const { return (m_flags & mask) == mask ? 1 : 0; }
    // Sets (on non-zero) or clears the flags of the mask.
    void setNodeFlag(unsigned mask, int on) { m_flags = on ? (m_flags | mask) : (m_flags & ~mask); }
    unsigned getNodeFlags() const { return m_flags; }

    // The list that records attach to (tnRefObject::attach); null while empty.
    gList** getAttachmentList() { return &m_attached; }

private:
    static void initClass();

    unsigned m_flags : 6;
    gList* m_attached;  // data: tnRefObject*

    static tnType* s_classType;
};
