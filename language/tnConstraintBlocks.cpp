// The constraint table: the "constraint" block and its fields, reading what the constraint's
// own text writer prints.
#include <cstring>
#include <initializer_list>
#include <string>

#include "NamedType.h"
#include "gList.h"
#include "gMatrix.h"
#include "gVector.h"
#include "language/tnBlocks.h"
#include "language/tnParserActions.h"
#include "psurf.h"
#include "tnAngleUnits.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnDOF.h"
#include "tnEval.h"
#include "tnFieldReports.h"
#include "tnFigureConstraints.h"
#include "tnFigure.h"
#include "tnGeometry.h"
#include "tnJointImp.h"
#include "tnKeywords.h"
#include "tnMessages.h"
#include "tnNames.h"
#include "tnParserState.h"
#include "tnPosture.h"
#include "tnPsurf.h"
#include "tnSegmentImp.h"
#include "tnStatements.h"
#include "tnWriter.h"

namespace {

constexpr int MOST_PARAMS = 5;
constexpr int MOST_JOINT_VALUES = 8;

tnPsurf* surfaceOf(const tnValue& v)
{
    if (v.isStale() || !v.ref.object)
        return nullptr;
    return static_cast<tnSegmentImp*>(static_cast<tnSegment*>(v.ref.object))->getPsurf();
}

bool validNode(const tnValue& v)
{
    tnPsurf* surface = surfaceOf(v);
    return surface && getpsurffields(surface, tnGeometry::NODE_COORDINATES) == 0 &&
           v.ref.index >= 0 && v.ref.index < surface->nnodes;
}

bool validFace(const tnValue& v)
{
    tnPsurf* surface = surfaceOf(v);
    return surface && v.ref.index >= 0 && v.ref.index < surface->nfaces;
}

}  // namespace

// The fields write the constraint's members as the text gives them, without the checks and
// normalising of its setters.
struct ConstraintReader {
    static void drop(tnConstraint* c)
    {
        tamreplaceobject(c, nullptr);
        delete c;
    }

    static void endEffector(Tamkey* key, tnValue* value, tnConstraint* c)
    {
        tnValue v;
        evalval(&v, value);
        bool ok = false;
        if (v.kind == tnValue::V_NODE) {
            ok = validNode(v);
            if (!ok)
                error("invalid end effector node\n");
        } else if (v.kind == tnValue::V_SITE) {
            ok = !v.isStale();
        } else {
            invalidexpr(key->name);
        }
        if (!ok) {
            drop(c);
            return;
        }
        v.next = nullptr;
        c->m_endEffector = v;
        c->fileEnd();  // so that the end's site or segment going finds the constraint
    }

    static void goal(Tamkey* key, tnValue* value, tnConstraint* c)
    {
        tnValue v;
        evalval(&v, value);
        v.next = nullptr;
        c->m_goal = v;
        bool ok = true;
        switch (v.kind) {
        case tnValue::V_NODE:
            if (!(ok = validNode(v)))
                error("invalid goal node\n");
            break;
        case tnValue::V_FACE:
            if (!(ok = validFace(v)))
                error("invalid goal face\n");
            break;
        case tnValue::V_SITE:
        case tnValue::V_SEGMENT:
        case tnValue::V_MATRIX: break;
        default:
            c->m_goal.nil();
            invalidexpr(key->name);
            ok = false;
        }
        c->fileGoal();  // so that the goal's figure going finds the constraint
        if (!ok)
            drop(c);
    }

    // A position word sets the position objective and a full share; an orientation word the
    // orientation objective and no share. An unknown word changes nothing.
    static void objective(tnConstraint* c, const char* word)
    {
        int isOrientation = 0;
        int type = ObjectiveTypeByName(word, &isOrientation);
        if (type < 0)
            return;
        if (isOrientation) {
            c->m_orientationType = type;
            c->m_poWeight = 0.0f;
        } else {
            if (c->m_positionType != type)
                ChainWanted(c);
            c->m_positionType = type;
            c->m_poWeight = 1.0f;
        }
    }

    static void type(Tamkey* key, tnValue* value, tnConstraint* c)
    {
        if (const char* name = valtovarname(value)) {
            SetObjectiveByName(c, name, nullptr);
            return;
        }
        if (value->kind != tnValue::V_VECTOR)
            return;
        tnValue* first = static_cast<tnValue*>(value->ref.object);
        tnValue* second = first ? first->next : nullptr;
        tnValue* third = second ? second->next : nullptr;
        const char* a = first ? valtostring(first) : nullptr;
        const char* b = second ? valtostring(second) : nullptr;
        float share = 0;
        if (!a || !b || !third) {
            invalidexpr(key->name);
            return;
        }
        if (!finitefield(third, &share, key->name))
            return;
        SetObjectiveByName(c, a, b);
        c->m_poWeight = share;
    }

    static int param(Tamkey* key, tnValue* value, tnConstraint* c)
    {
        tnValue v;
        evalval(&v, value);
        if (!checktype(&v, tnValue::V_VECTOR, key->name))
            return 1;
        c->setFlag(tnConstraint::CF_UNTOUCHED, 0);
        float vectors[MOST_PARAMS][3];
        int n = valtovectors(&v, vectors, MOST_PARAMS, key);
        if (n == 0)
            return 0;
        int s = 0;
        if (c->m_positionType == tnConstraint::point_to_line ||
            c->m_positionType == tnConstraint::point_to_plane) {
            c->m_lineVector = gVector(vectors[0][0], vectors[0][1], vectors[0][2]);
            s = 1;
        }
        if (c->m_orientationType == tnConstraint::aim) {
            if (n == s) {
                invalidveclen(key->name, n + 1);
                return 0;
            }
            c->m_aimDirection = gVector(vectors[s][0], vectors[s][1], vectors[s][2]);
        } else if (tnConstraint::usesTwoDirections(c->m_orientationType)) {
            if (n < s + 2) {
                invalidveclen(key->name, s + 2);
                return 0;
            }
            c->m_aimDirection = gVector(vectors[s][0], vectors[s][1], vectors[s][2]);
            c->m_goalDirection = gVector(vectors[s + 1][0], vectors[s + 1][1], vectors[s + 1][2]);
        }
        return 1;
    }

    static void takeStartJoint(tnConstraint* c, tnJoint* joint)
    {
        c->takeStartJoint(joint);
        gList::destroy(&c->m_joints, nullptr);
    }

    static void startJoint(Tamkey* key, tnValue* value, tnConstraint* c)
    {
        const char* name = valtostring(value);
        if (!name) {
            invalidexpr(key->name);
            drop(c);
            return;
        }
        if (tnJointImp* joint = lookupjoint(name, 0)) {
            takeStartJoint(c, joint);
            return;
        }
        tnFigure* figure = c->getEndEffectorFigure();
        tnJoint* root = figure ? figure->getRootJoint() : nullptr;
        if (root && root->getFullName() && std::strcmp(root->getFullName(), name) == 0) {
            takeStartJoint(c, root);
            return;
        }
        error("constraint joint: no such joint '%s'\n", name);
        drop(c);
    }

    // Spring widths or rest values in degrees, one per DOF of the start joint; a constraint
    // without a start joint takes none. SetJointLimitSpring stores the widths as rest values too:
    // a DOF whose rest still goes with its width takes the width read as its rest (the joint may
    // come from an older figure file), one whose rest was set apart since keeps it.
    static void jointValues(Tamkey* key, tnValue* value, tnConstraint* c, bool widths)
    {
        auto* joint = static_cast<tnJointImp*>(c->getStartJoint());
        int k = joint ? countdofs(joint->getDOFs()) : 0;
        float values[MOST_JOINT_VALUES] = {0};
        int count = valtovec(values, MOST_JOINT_VALUES, value);
        if (count == 0 || count != k) {
            invalidexpr(key->name);
            return;
        }
        int i = 0;
        for (tnDOF* dof = joint->getDOFs(); dof && i < count; dof = dof->next, ++i) {
            const float radians = static_cast<float>(values[i] * RADIANS_PER_DEGREE);
            if (!widths || samePrinted(dof->rest, dof->tolerance))
                keepFiner(dof->rest, radians);
            if (widths)
                keepFiner(dof->tolerance, radians);
        }
    }

    // The line repeats the joint's own value as an angle is printed: a value that prints the same
    // keeps the joint's finer one.
    static void keepFiner(float& held, float radians)
    {
        if (!samePrinted(radians, held))
            held = radians;
    }

    static bool samePrinted(float a, float b)
    {
        char first[64], second[64];
        sprintangle(first, a);
        sprintangle(second, b);
        return std::strcmp(first, second) == 0;
    }

    static void displacement(Tamkey* key, tnValue* value, tnConstraint* c)
    {
        tnValue v;
        evalval(&v, value);
        if (c->m_positionType == tnConstraint::limit_spring ||
            c->m_positionType == tnConstraint::rest_angle) {
            jointValues(key, &v, c, c->m_positionType == tnConstraint::limit_spring);
            return;
        }
        if (!checktype(&v, tnValue::V_MATRIX, key->name))
            return;
        gMatrix m(v.matrix);
        SetConstraintDisplacement(c, &m);
    }

    static void number(Tamkey* key, tnValue* value, tnConstraint* c)
    {
        // A number the constraint cannot hold leaves the field as it was.
        if (!std::strcmp(key->name, "priority")) {
            int priority = 0;
            if (!wholefield(value, &priority, key->name))
                return;
            c->setFlag(tnConstraint::CF_UNTOUCHED, 0);
            c->m_priority = priority;
            return;
        }
        float number = 0;
        if (!finitefield(value, &number, key->name))
            return;
        c->setFlag(tnConstraint::CF_UNTOUCHED, 0);
        if (!std::strcmp(key->name, "poweight"))
            c->m_poWeight = number;
        else
            c->m_weight = number;
    }

    static void setObjectives(tnConstraint* c, const char* word, const char* second)
    {
        objective(c, word);
        if (second)
            objective(c, second);
    }
};

int ObjectiveTypeByName(const char* word, int* isOrientation)
{
    if (isOrientation)
        *isOrientation = 0;
    if (!word)
        return -1;
    std::string first(word, std::strcspn(word, " "));
    int value = 0;
    if (FindNamedType(&value, first.c_str(), pos_objective_types))
        return value;
    if (FindNamedType(&value, first.c_str(), orient_objective_types)) {
        if (isOrientation)
            *isOrientation = 1;
        return value;
    }
    return -1;
}

int SetObjectiveByName(tnConstraint* constraint, const char* word, const char* second)
{
    if (!constraint || !word)
        return 0;
    ConstraintReader::setObjectives(constraint, word, second);
    return 1;
}

namespace {

// A human's behaviour constraints are never written as blocks, so a block under one's name is another
// constraint (made while the human's was gone, say): the human's yields the name, which no file
// holds, and the block gets a constraint of its own under it.
tnConstraint* blockConstraint(const char* name)
{
    tnConstraint* found = lookupconstraint(name, 1);
    if (!found || !found->isBehavior() || !name)
        return found;
    const std::string wanted = name;
    found->setName((wanted + "_").c_str());
    tnConstraint* own = NewConstraint(wanted.c_str());
    found->setName(wanted.c_str());  // numbered now that the block's holds the name
    return own;
}

}  // namespace

int tamblock_constraint(Tamkey* key, const char* name)
{
    int enclosing = tamenclosingblock();
    if (enclosing != TK_UNDEF && enclosing != tamblockid("posture"))
        error("invalid constraint block\n");
    if (tnConstraint* constraint = blockConstraint(name)) {
        if (enclosing == tamblockid("posture") && tamstate->object.get())
            NotePostureConstraint(static_cast<tnPosture*>(tamstate->object.get()), constraint);
        settamstate(key->id, constraint, 0);
    }
    return 1;
}

int tamfield_constraint(Tamkey* key, tnValue* value, void* object, int)
{
    auto* c = static_cast<tnConstraint*>(object);
    const char* name = key->name;
    if (!c)
        return std::strcmp(name, "displacement") ? 1 : 0;
    bool early = !std::strcmp(name, "endeffector") || !std::strcmp(name, "goal") ||
                 !std::strcmp(name, "type") || !std::strcmp(name, "startjoint");
    if (early)
        c->setFlag(tnConstraint::CF_UNTOUCHED, 0);
    if (!std::strcmp(name, "endeffector"))
        ConstraintReader::endEffector(key, value, c);
    else if (!std::strcmp(name, "goal"))
        ConstraintReader::goal(key, value, c);
    else if (!std::strcmp(name, "type"))
        ConstraintReader::type(key, value, c);
    else if (!std::strcmp(name, "param"))
        return ConstraintReader::param(key, value, c);
    else if (!std::strcmp(name, "startjoint"))
        ConstraintReader::startJoint(key, value, c);
    else if (!std::strcmp(name, "displacement"))
        ConstraintReader::displacement(key, value, c);
    else
        ConstraintReader::number(key, value, c);
    return 1;
}
