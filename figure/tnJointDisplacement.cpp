// The joint's displacement: the product of its DOF transforms in chain order, with six common
// all-rotation chains written out in closed form.
#include <cmath>
#include <cstring>

#include "tnArguments.h"
#include "tnDOF.h"
#include "tnFiniteValues.h"
#include "tnJointImp.h"
#include "tnMatrix.h"
#include "tnMessages.h"
#include "tnScene.h"
#include "tnTransforms.h"

namespace {

// Cosine and sine of one rotation, computed once per DOF because the closed forms use each several
// times.
struct Trig {
    float c;
    float s;
};

// The letter of a rotation: the first non-zero axis component among x, y, z; 0 for none.
char axisLetter(const tnDOF* dof)
{
    // The sign does not matter here: an axis of (0, -1, 0) gives 'y', and signedTrig accounts for
    // the direction.
    if (dof->axis[0] != 0.0f)
        return 'x';
    if (dof->axis[1] != 0.0f)
        return 'y';
    if (dof->axis[2] != 0.0f)
        return 'z';
    return 0;
}

// The angle's cosine and sine, negated when the lettered axis component points backwards; an angle
// of exactly 0 costs no trigonometry.
Trig signedTrig(const tnDOF* dof)
{
    char letter = axisLetter(dof);
    // The letter doubles as an index, 'x' to 'z' giving 0 to 2. Without a letter the component
    // counts as positive.
    float component = letter ? dof->axis[letter - 'x'] : 1.0f;
    // Turning by an angle about a reversed axis equals turning by the negated angle about the
    // forward one, so value 0.5 about (0, -1, 0) becomes -0.5 about y.
    float angle = component < 0.0f ? -dof->value : dof->value;
    if (angle == 0.0f)
        return {1.0f, 0.0f};
    return {std::cos(angle), std::sin(angle)};
}

void setRotation(float m[4][4], const float r[3][3])
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            m[i][j] = r[i][j];
        m[i][3] = 0.0f;
    }
    // Translation lives in the last row, so a pure rotation has zeros there and in the last
    // column, with 1 in the corner.
    m[3][0] = m[3][1] = m[3][2] = 0.0f;
    m[3][3] = 1.0f;
}

// Rx(a) Ry(b) Rz(c).
void closedXYZ(float r[3][3], Trig a, Trig b, Trig c)
{
    // The closed forms treat points as row vectors, so the leftmost rotation acts first. With a at
    // 90 degrees and b and c at 0, the rows are (1, 0, 0), (0, 0, 1), (0, -1, 0): y turns into z.
    r[0][0] = b.c * c.c;
    r[0][1] = b.c * c.s;
    r[0][2] = -b.s;
    r[1][0] = a.s * b.s * c.c - a.c * c.s;
    r[1][1] = a.s * b.s * c.s + a.c * c.c;
    r[1][2] = a.s * b.c;
    r[2][0] = a.c * b.s * c.c + a.s * c.s;
    r[2][1] = a.c * b.s * c.s - a.s * c.c;
    r[2][2] = a.c * b.c;
}

// Rz(a) Ry(b).
void closedZY(float r[3][3], Trig a, Trig b)
{
    r[0][0] = a.c * b.c;
    r[0][1] = a.s;
    r[0][2] = -a.c * b.s;
    r[1][0] = -a.s * b.c;
    r[1][1] = a.c;
    r[1][2] = a.s * b.s;
    r[2][0] = b.s;
    r[2][1] = 0.0f;
    r[2][2] = b.c;
}

// Rz(a) Rx(b) Ry(c).
void closedZXY(float r[3][3], Trig a, Trig b, Trig c)
{
    r[0][0] = a.c * c.c + a.s * b.s * c.s;
    r[0][1] = a.s * b.c;
    r[0][2] = a.s * b.s * c.c - a.c * c.s;
    r[1][0] = a.c * b.s * c.s - a.s * c.c;
    r[1][1] = a.c * b.c;
    r[1][2] = a.s * c.s + a.c * b.s * c.c;
    r[2][0] = b.c * c.s;
    r[2][1] = -b.s;
    r[2][2] = b.c * c.c;
}

// Ry(a) Rz(b) Rx(c).
void closedYZX(float r[3][3], Trig a, Trig b, Trig c)
{
    r[0][0] = a.c * b.c;
    r[0][1] = a.c * b.s * c.c + a.s * c.s;
    r[0][2] = a.c * b.s * c.s - a.s * c.c;
    r[1][0] = -b.s;
    r[1][1] = b.c * c.c;
    r[1][2] = b.c * c.s;
    r[2][0] = a.s * b.c;
    r[2][1] = a.s * b.s * c.c - a.c * c.s;
    r[2][2] = a.s * b.s * c.s + a.c * c.c;
}

// Rx(a) Ry(b).
void closedXY(float r[3][3], Trig a, Trig b)
{
    r[0][0] = b.c;
    r[0][1] = 0.0f;
    r[0][2] = -b.s;
    r[1][0] = a.s * b.s;
    r[1][1] = a.c;
    r[1][2] = a.s * b.c;
    r[2][0] = a.c * b.s;
    r[2][1] = -a.s;
    r[2][2] = a.c * b.c;
}

// Rz(a) Rx(b) Rz(c) Rx(d).
void closedZXZX(float r[3][3], Trig a, Trig b, Trig c, Trig d)
{
    r[0][0] = a.c * c.c - a.s * b.c * c.s;
    r[0][1] = a.c * c.s * d.c + a.s * b.c * c.c * d.c - a.s * b.s * d.s;
    r[0][2] = a.c * c.s * d.s + a.s * b.c * c.c * d.s + a.s * b.s * d.c;
    r[1][0] = -a.s * c.c - a.c * b.c * c.s;
    r[1][1] = -a.s * c.s * d.c + a.c * b.c * c.c * d.c - a.c * b.s * d.s;
    r[1][2] = -a.s * c.s * d.s + a.c * b.c * c.c * d.s + a.c * b.s * d.c;
    r[2][0] = b.s * c.s;
    r[2][1] = -b.s * c.c * d.c - b.c * d.s;
    r[2][2] = -b.s * c.c * d.s + b.c * d.c;
}

void closedForm(float m[4][4], int kind, tnDOF* dofs)
{
    // Only as many entries are filled as the chain has DOFs, so kind must belong to this very
    // chain: kind 6 reads all four, kinds 3 and 5 just two. updatejoint checks this before
    // calling.
    Trig t[4];
    int n = 0;
    for (tnDOF* dof = dofs; dof && n < 4; dof = dof->next)
        t[n++] = signedTrig(dof);
    float r[3][3];
    switch (kind) {
    case 2:
        closedXYZ(r, t[0], t[1], t[2]);
        break;
    case 3:
        closedZY(r, t[0], t[1]);
        break;
    case 4:
        closedYZX(r, t[0], t[1], t[2]);
        break;
    case 5:
        closedXY(r, t[0], t[1]);
        break;
    case 6:
        closedZXZX(r, t[0], t[1], t[2], t[3]);
        break;
    case 7:
        closedZXY(r, t[0], t[1], t[2]);
        break;
    // An unknown kind leaves m as it was.
    default:
        return;
    }
    setRotation(m, r);
}

// T(first) x T(second) x ... x T(last), accumulated from the last DOF backwards.
void generalProduct(float m[4][4], tnDOF* dofs)
{
    // The chain must have at least one DOF, since last is dereferenced at once.
    tnDOF* last = dofs;
    while (last->next)
        last = last->next;
    float top[4][4];
    doftomatrix(top, last);
    for (tnDOF* dof = last->prev; dof; dof = dof->prev) {
        float t[4][4];
        doftomatrix(t, dof);
        // Each earlier DOF is multiplied on the left: for A, B, C, top is C, then B x C, then A x
        // B x C. The result goes back into an operand, so this relies on hmatmult coping with
        // that.
        hmatmult(top, t, top);
    }
    std::memcpy(m, top, sizeof(top));
}

}  // namespace

int specialcasejoint(tnJointImp* joint)
{
    if (!tnGiven(joint, "specialcasejoint", "joint"))
        return 0;
    // The kind numbers must agree with the cases in closedForm. Letters are in chain order, so
    // "xyz" and "zxy" are different entries.
    static const struct {
        const char* letters;
        int kind;
    } kinds[] = {{"xyz", 2}, {"zy", 3}, {"zxy", 7}, {"yzx", 4}, {"xy", 5}, {"zxzx", 6}};
    char letters[8];
    int n = 0;
    for (tnDOF* dof = joint->getDOFs(); dof; dof = dof->next) {
        // One DOF that is not a rotation rules out a closed form. Stopping at seven letters leaves
        // room for the terminator in the eight-character buffer.
        if (dof->kind != 'r' || n >= 7)
            return 0;
        char letter = axisLetter(dof);
        if (letter == 0)
            return 0;
        letters[n++] = letter;
    }
    letters[n] = '\0';
    if (n == 0)
        return 0;
    for (const auto& entry : kinds)
        if (std::strcmp(letters, entry.letters) == 0)
            return entry.kind;
    return 0;
}

// A kind set for an earlier chain is applied only while the chain still matches it.
int updatejoint(tnJointImp* joint)
{
    if (joint == nullptr) {  // called per joint on every read: the report only when missing
        tnGiven(joint, "updatejoint", "joint");
        return 0;
    }
    // Marked valid even when there are no DOFs; such a joint simply keeps the displacement already
    // stored in it.
    joint->setNodeFlag(tnNode::NF_VALID, 1);
    tnDOF* dofs = joint->m_dofs;
    if (dofs == nullptr)
        return 0;
    float (*m)[4] = joint->m_displacement.m;
    // The chain is walked for its kind only when one was set. A stale kind falls through to the
    // general product, which suits any chain.
    if (joint->m_special != 0 && joint->m_special == specialcasejoint(joint)) {
        closedForm(m, joint->m_special, dofs);
        // The result tells which route was taken, not whether it worked: 0 for a closed form or
        // nothing to compute, 1 for multiplied DOF matrices.
        return 0;
    }
    if (dofs->next == nullptr) {
        doftomatrix(m, dofs);
    } else if (dofs->next->next == nullptr) {
        // One and two DOFs, handled apart, skip the backward walk of generalProduct.
        float a[4][4], b[4][4];
        doftomatrix(a, dofs);
        doftomatrix(b, dofs->next);
        hmatmult(m, a, b);
    } else {
        generalProduct(m, dofs);
    }
    return 1;
}

int GetJointDisplacement(tnJointImp* joint, gMatrix* displacement, gMatrix* inverse)
{
    if (!tnGiven(joint, "GetJointDisplacement", "joint"))
        return 0;
    // The displacement is computed on demand: it is rebuilt only if something cleared NF_VALID
    // since the last read. Calling with both outputs null just brings the cache up to date.
    if (!joint->getNodeFlag(tnNode::NF_VALID))
        updatejoint(joint);
    const gMatrix& current = joint->getCachedDisplacement();
    if (displacement)
        *displacement = current;
    if (inverse)
        inverthomomatrix(inverse->m, current.m);
    return 1;
}

int SetJointDisplacement(tnJointImp* joint, const gMatrix* displacement, const gMatrix* inverse,
                         int force)
{
    if (!tnGiven(joint, "SetJointDisplacement", "joint"))
        return 0;
    // With DOFs the displacement follows from their values, so setting it takes force. A forced
    // matrix lasts only until NF_VALID is cleared and updatejoint works it out again.
    if (joint->m_dofs && !force) {
        error("Joint '%s' has %d DOF's, can't set displacement\n",
              joint->getFullName() ? joint->getFullName() : "(nil)", joint->m_ndofs);
        return 0;
    }
    // When both are given, displacement wins and inverse is neither checked nor used.
    const gMatrix* given = displacement ? displacement : inverse;
    if (given != nullptr && !finiteValues(*given, "SetJointDisplacement", joint->getFullName()))
        return 0;
    if (displacement)
        joint->m_displacement = *displacement;
    else if (inverse)
        inverthomomatrix(joint->m_displacement.m, inverse->m);
    // Reached with neither matrix as well: the stored displacement is then kept, yet declared
    // valid, stamped and reported as moved.
    joint->setNodeFlag(tnNode::NF_VALID, 1);
    joint->setTimestamp();
    jointmoved(joint);
    return 1;
}
