#pragma once
// A free-standing DOF chain built from kind letters, axes and values, freed at the end, for tests.
#include <vector>

#include "tnDOF.h"
#include "tnNames.h"

// One DOF: 'r' or 't', its axis and its value.
struct Dof {
    char kind;
    float x, y, z;
    float value = 0;
};

class DofChain {
public:
    explicit DofChain(const std::vector<Dof>& dofs)
    {
        tnDOF* last = nullptr;
        for (const Dof& d : dofs) {
            const float axis[3] = {d.x, d.y, d.z};
            tnDOF* dof = NewDof(d.kind, axis);
            dof->value = d.value;
            if (last) {
                last->next = dof;
                dof->prev = last;
            } else {
                first_ = dof;
            }
            last = dof;
        }
    }
    ~DofChain() { DeleteDof(first_); }
    DofChain(const DofChain&) = delete;
    DofChain& operator=(const DofChain&) = delete;

    tnDOF* first() const { return first_; }
    tnDOF* at(int i) const
    {
        tnDOF* dof = first_;
        while (dof && i-- > 0)
            dof = dof->next;
        return dof;
    }

private:
    tnDOF* first_ = nullptr;
};
