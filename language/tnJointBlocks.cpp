// The joint table: the "joint" block and the fields that build and set its DOF chain.
#include <cstring>

#include "DofPhys.h"
#include "gMatrix.h"
#include "gVector.h"
#include "language/tnBlocks.h"
#include "tnAngleUnits.h"
#include "tnDOF.h"
#include "tnEval.h"
#include "tnFieldReports.h"
#include "tnJointDofs.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnKeywords.h"
#include "tnMessages.h"
#include "tnNames.h"
#include "tnNameText.h"
#include "tnParserState.h"
#include "tnStatements.h"

namespace {

bool convertsDegrees(const char* field)
{
    return !std::strcmp(field, "displacement") || !std::strcmp(field, "llimit") ||
           !std::strcmp(field, "ulimit") || !std::strcmp(field, "rest");
}

// One number per DOF into values; false after the reports. Rotations of the fields given in
// degrees come back in radians, converted in double.
bool dofVector(Tamkey* key, tnValue* value, tnJointImp* joint, float values[MOST_DOFS])
{
    int ndofs = countdofs(joint->getDOFs());
    int count = valtovec(values, MOST_DOFS, value);
    if (count == 0) {
        invalidexpr(key->name);
        return false;
    }
    if (count != ndofs || ndofs > MOST_DOFS) {
        invalidveclen(key->name, ndofs);
        return false;
    }
    if (convertsDegrees(key->name)) {
        int i = 0;
        for (tnDOF* dof = joint->getDOFs(); dof; dof = dof->next, ++i)
            if (dof->kind == 'r')
                values[i] = static_cast<float>(values[i] * RADIANS_PER_DEGREE);
    }
    return true;
}

// Values outside limits in force are brought to the nearest limit; a DOF without limits keeps
// what was written. Also when every value was outside (setAngles took none and gave -1): left
// unclamped, such a line would read as no displacement at all.
void setDisplacement(tnJointImp* joint, float values[MOST_DOFS])
{
    if (joint->setAngles(values, 0) == 1 || joint->getGroup())
        return;
    if (joint->clampIntoLimitsInForce(values))
        joint->setAngles(values, 0);
}

void displacementWithoutDofs(Tamkey* key, tnValue* value, tnJointImp* joint)
{
    tnValue v;
    evalval(&v, value);
    if (v.kind == tnValue::V_MATRIX) {
        gMatrix m(v.matrix);
        SetJointDisplacement(joint, &m, nullptr, 0);
    } else if (v.kind == tnValue::V_VECTOR) {
        error("invalid %s: joint '%s' has no degrees of freedom\n", key->name, fullName(joint));
    }
}

// The joint takes the chain's records as its own (copies, so the reading keeps what it made).
void typeField(Tamkey* key, tnValue* value, tnJointImp* joint)
{
    tnValue v;
    evalval(&v, value);
    if (!checktype(&v, tnValue::V_DOF, key->name))
        return;
    joint->clearDOFs();
    for (tnDOF* source = static_cast<tnDOF*>(v.ref.object); source; source = source->next) {
        gVector axis(source->axis[0], source->axis[1], source->axis[2]);
        if (!joint->appendDOF(source->kind == 't' ? tnJoint::translational : tnJoint::rotational,
                              axis))
            break;
        tnDOF* made = joint->getDOFs();
        while (made->next)
            made = made->next;
        made->value = source->value;
        made->upper = source->upper;
        made->lower = source->lower;
        made->tolerance = source->tolerance;
        made->rest = source->rest;
        made->updateLimitFlag();
    }
    joint->setSpecialKind(specialcasejoint(joint));
}

// (dof1, dof2 ...) with four rows per DOF, each a number or up to four numbers. A value that
// runs out keeps what went in before; the caller refuses one holding a number that is not finite.
void strengthData(Tamkey* key, tnValue* value, tnJointImp* joint, bool positive)
{
    tnValue* element = value && value->kind == tnValue::V_VECTOR
                           ? static_cast<tnValue*>(value->ref.object)
                           : value;
    for (tnDOF* dof = joint->getDOFs(); dof; dof = dof->next, element = element->next) {
        if (!element) {
            error("invalid %s field in joint %s\n", key->name, fullName(joint));
            return;
        }
        DofPhys* phys = GetDofPhys(dof);
        float(*block)[4] = positive ? phys->pdata : phys->ndata;
        tnValue* row = element->kind == tnValue::V_VECTOR ? static_cast<tnValue*>(element->ref.object)
                                                          : element;
        for (int r = 0; r < 4; ++r, row = row->next) {
            if (!row) {
                error("invalid %s field in joint %s\n", key->name, fullName(joint));
                return;
            }
            tnValue single = *row;
            single.next = nullptr;
            float read[4];
            std::memcpy(read, block[r], sizeof read);
            int count = valtovec(read, 4, &single);
            for (int k = 0; k < count && k < 4; ++k)
                block[r][k] = read[k];
        }
    }
}

}  // namespace

int tamblock_joint(Tamkey* key, const char* name)
{
    int enclosing = tamenclosingblock();
    if (enclosing != TK_FIGURE && enclosing != TK_UNDEF && enclosing != tamblockid("posture"))
        error("invalid joint block\n");
    tnJointImp* joint = lookupjoint(name, 1);
    if (!joint) {
        error("invalid joint %s: could not be created or found\n", name ? name : "");
        settamstate(TK_UNDEF, nullptr, 0);
        return 0;
    }
    settamstate(key->id, joint, 0);
    return 1;
}

int tamfield_joint(Tamkey* key, tnValue* value, void* object, int)
{
    auto* joint = static_cast<tnJointImp*>(object);
    if (!joint)
        return 1;
    const char* name = key->name;
    bool hasDofs = joint->getDOFs() != nullptr;
    if (!std::strcmp(name, "type")) {
        typeField(key, value, joint);
        return 1;
    }
    if (!std::strcmp(name, "displacement") && !hasDofs) {
        displacementWithoutDofs(key, value, joint);
        return 1;
    }
    bool strength = !std::strcmp(name, "pdata") || !std::strcmp(name, "ndata") ||
                    !std::strcmp(name, "pstrength") || !std::strcmp(name, "nstrength");
    if (strength) {
        if (!hasDofs) {
            error("joint %s has no degrees of freedom\n", fullName(joint));
            return 1;
        }
        bool positive = name[0] == 'p';
        if (!finitevalue(value, name))
            return 1;
        if (!std::strcmp(name + 1, "data"))
            strengthData(key, value, joint, positive);
        else if (positive)
            joint->setPositiveStrength(dupval(value));
        else
            joint->setNegativeStrength(dupval(value));
        return 1;
    }
    float values[MOST_DOFS] = {0, 0, 0, 0, 0, 0};
    if (!dofVector(key, value, joint, values))
        return 1;
    if (!std::strcmp(name, "displacement"))
        setDisplacement(joint, values);
    else if (!std::strcmp(name, "damp"))
        SetJointDamp(joint, values);
    else if (!std::strcmp(name, "llimit"))
        SetJointLimits(joint, values, nullptr);
    else if (!std::strcmp(name, "ulimit"))
        SetJointLimits(joint, nullptr, values);
    else if (!std::strcmp(name, "rest"))
        SetJointRest(joint, values);
    else if (!std::strcmp(name, "tolerance"))
        SetJointTolerance(joint, values);
    else
        SetJointStiffness(joint, values);  // "stiff", "stiffness"
    return 1;
}
