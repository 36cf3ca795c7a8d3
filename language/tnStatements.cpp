// Assignments and connections as the parser hands them over, the variables they set, and the
// checks that field callbacks share.
#include "tnStatements.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "gMatrix.h"
#include "tnArguments.h"
#include "language/tnParserActions.h"
#include "tnConstraint.h"
#include "tnDOF.h"
#include "tnDeferredDestruction.h"
#include "tnEval.h"
#include "tnFieldReports.h"
#include "tnJointImp.h"
#include "tnKeywords.h"
#include "tnMessages.h"
#include "tnParser.h"
#include "tnParserState.h"
#include "tnPropertyList.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnSymbolTable.h"

namespace {

// Variables whose value this module made and so may release.
std::unordered_set<SYMBOL*>& ownedSymbols()
{
    // Membership in this set is what gives releaseSymbolValue the right to free a value;
    // tamstoresymbol is where symbols enter it.
    static std::unordered_set<SYMBOL*> symbols;
    return symbols;
}

// Calls fn on every DOF chain a value tree holds; a work list of its own, as trees may be deep.
template <typename F>
void forEachDofChain(tnValue* value, F fn)
{
    std::vector<tnValue*> pending{value};
    while (!pending.empty()) {
        tnValue* v = pending.back();
        pending.pop_back();
        if (!v)
            continue;
        // The sibling goes on the list before the children, so a value's own contents are visited
        // first. Null links may be pushed freely, as the check after the pop drops them.
        pending.push_back(v->next);
        switch (v->kind) {
        case tnValue::V_DOF: fn(v); break;
        case tnValue::V_VECTOR: pending.push_back(static_cast<tnValue*>(v->ref.object)); break;
        case tnValue::V_OPERATOR:
            pending.push_back(v->op.right);
            pending.push_back(v->op.left);
            break;
        case tnValue::V_FUNCALL: pending.push_back(v->call.args); break;
        default: break;
        }
    }
}

void releaseSymbolValue(SYMBOL* symbol)
{
    // The erase is also the test: a symbol outside the set keeps its value untouched, and a second
    // release does nothing.
    if (!ownedSymbols().erase(symbol))
        return;
    tamreleasedofs(&symbol->value);
    // The head of the value lies inside the SYMBOL record, but freeval frees the head along with
    // the tree. So the head is moved into a calloc'ed shell, which freeval can release like any
    // dupval result.
    auto* shell = static_cast<tnValue*>(std::calloc(1, sizeof(tnValue)));
    if (!shell)
        return;
    *shell = symbol->value;
    freeval(shell);
    // Clears the links that still point into the freed tree.
    symbol->value.nil();
}

bool isKeyOrFunction(const char* name) { return tamkey(name) || tamfunc(name); }

// Null means either no such field or a field without a callback; callers ask tamfield again to
// tell the two apart.
Tamkey* fieldOfBlock(const char* name, int block)
{
    Tamkey* key = tamfield(name, block);
    return key && key->callback.fieldfn ? key : nullptr;
}

// A bare name stands for the site of that name; false after reporting a name that is none.
bool resolveSite(tnValue* operand, tnValue& out)
{
    if (const char* name = valtovarname(operand)) {
        tnSiteImp* site = lookupsite(name, 0);
        if (!site) {
            error("no such site: %s\n", name);
            return false;
        }
        out.nil();
        out.set(static_cast<tnSite*>(site));
        return true;
    }
    // This copy is member-wise: out shares the operand's links and must not be released as a tree.
    if (operand)
        out = *operand;
    else
        out.nil();
    return true;
}

// Null for any other kind and for a deleted site; in the latter case get has already reported the
// stale reference.
tnSite* siteOf(tnValue& v)
{
    tnSite* site = nullptr;
    return v.kind == tnValue::V_SITE && v.get(site) ? site : nullptr;
}

// A deleted segment gives null without a message, so the caller's own error is the one shown.
tnSegment* itemSegment(tnValue& v)
{
    return v.isStale() ? nullptr : static_cast<tnSegment*>(v.ref.object);
}

// Both ends must be sites, or nothing is connected at all.
void connectJoint(tnJointImp* joint, tnValue& a, tnValue& b)
{
    tnSite* from = siteOf(a);
    tnSite* to = siteOf(b);
    if (joint && from && to)
        AssignJointConnectivity(joint, from, to);
    else
        error("invalid operands to connect statement\n");
}

// An operand the constraint cannot take is reported and leaves that end as it was.
void connectConstraint(tnConstraint* constraint, tnValue& goal, tnValue& end)
{
    if (!constraint)
        return;
    // A deleted site or segment fails its test, matches no later branch and ends in the error.
    if (tnSite* site = siteOf(goal))
        constraint->setGoalSite(site);
    else if (goal.kind == tnValue::V_NODE && itemSegment(goal))
        constraint->setGoalNode(itemSegment(goal), goal.ref.index);
    else if (goal.kind == tnValue::V_FACE && itemSegment(goal))
        constraint->setGoalFace(itemSegment(goal), goal.ref.index);
    else if (goal.kind == tnValue::V_MATRIX) {
        gMatrix m(goal.matrix);
        constraint->setGoalTransform(&m);
    } else
        error("invalid goal in connect statement\n");
    // Handled whatever became of the goal. Only a site or a node will do here; a face or a matrix
    // is accepted as a goal but not as an end effector.
    if (tnSite* site = siteOf(end))
        constraint->setEndEffectorSite(site);
    else if (end.kind == tnValue::V_NODE && itemSegment(end))
        constraint->setEndEffectorNode(itemSegment(end), end.ref.index);
    else
        error("invalid end effector in connect statement\n");
}

}  // namespace

// dupval copies a DOF value's pointer but not its chain, so a copied tree still shares chains with
// its source until this gives it its own. It writes into the nodes, so the tree must belong to the
// caller.
void tamowndofs(tnValue* value)
{
    forEachDofChain(value, [](tnValue* v) {
        tnDOF* own = tamcopydofs(static_cast<tnDOF*>(v->ref.object));
        tamkeepdofs(own);
        v->ref.object = own;
    });
}

// Must run before the tree itself is freed, because the walk needs its nodes and freeval leaves
// DOF chains alone.
void tamreleasedofs(tnValue* value)
{
    forEachDofChain(value, [](tnValue* v) {
        DeleteDof(static_cast<tnDOF*>(v->ref.object));
        v->ref.object = nullptr;
    });
}

void tamstoresymbol(SYMBOL* symbol, tnValue* value)
{
    if (!symbol)
        return;
    // Cutting next keeps dupval from copying the values that follow this one in a list. A null
    // value stores an undefined one.
    tnValue single = value ? *value : tnValue();
    single.next = nullptr;
    // Copied before the old value is released, so operands, elements and texts that value may
    // share with the old tree can still be read.
    tnValue* copy = dupval(&single);
    releaseSymbolValue(symbol);
    if (!copy)
        return;
    tamowndofs(copy);
    symbol->value = *copy;
    // Only the head's memory goes: its links now belong to symbol->value, and freeval would take
    // the whole tree with it.
    std::free(copy);
    ownedSymbols().insert(symbol);
}

// The open block decides what name means: first a field of the block, then a variable when no
// block is open, else a property of the block's object. Inside a block without an object the value
// is dropped silently.
int doassign(const char* name, tnValue* value)
{
    if (!tnGiven(name, "doassign", "name"))
        return 0;
    tnDeferredDestruction deferred;
    int block = 0;
    void* object = nullptr;
    int index = 0;
    gettamstate(&block, &object, &index);
    // The callback receives the value unevaluated and evaluates it itself, as
    // tamfield_sitelocation does.
    if (Tamkey* field = fieldOfBlock(name, block)) {
        field->callback.fieldfn(field, value, object, index);
        return 1;
    }
    if (tamfield(name, block))
        return 1;  // a field whose action is not registered
    if (isKeyOrFunction(name))
        error("invalid variable: '%s'\n", name);
    if (block == TK_UNDEF) {
        tnValue result;
        evalval(&result, value);
        tamstoresymbol(getsymbol(name), &result);
    } else if (object) {
        // Empty parentheses make the property an empty list, as they do a list's element.
        tnValue empty;
        empty.kind = tnValue::V_VECTOR;
        if (tnObject* owner = tamblockobject(block, object)) {
            if (assignproperty(name, value ? value : &empty, block, owner))
                tamnotepartproperty(owner);
        } else
            warning("'%s' is no field of this block\n", name);
    }
    return 1;
}

int doindexassign(const char* name, float index, tnValue* value)
{
    if (!tnGiven(name, "doindexassign", "name"))
        return 0;
    // The index is cut to an int: one that is not finite has none.
    if (!std::isfinite(index)) {
        error("invalid index of '%s': not a finite number\n", name);
        return 0;
    }
    int block = 0;
    void* object = nullptr;
    gettamstate(&block, &object, nullptr);
    if (Tamkey* field = fieldOfBlock(name, block)) {
        field->callback.fieldfn(field, value, object, tamtoint(index));
        return 1;
    }
    if (tamfield(name, block))
        return 1;
    if (isKeyOrFunction(name))
        error("invalid variable: '%s'\n", name);
    // The value is evaluated and the name entered in the table, but nothing is stored: after x[2]
    // = 5, x exists with whatever value it had before.
    tnValue result;
    evalval(&result, value);
    getsymbol(name);
    warning("indexed variable assignment not supported: '%s'[%.0f]\n", name, index);
    return 1;
}

// Names are resolved before the block is looked at, so an unknown one is reported in any block.
// For a constraint the first operand is the goal and the second the end effector; blocks other
// than joints and constraints ignore the statement.
int doconnect(tnValue* a, tnValue* b)
{
    tnValue first, second;
    if (!resolveSite(a, first) || !resolveSite(b, second))
        return 1;
    int block = 0;
    void* object = nullptr;
    gettamstate(&block, &object, nullptr);
    if (block == TK_JOINT)
        connectJoint(static_cast<tnJointImp*>(object), first, second);
    else if (block == TK_CONSTRAINT)
        connectConstraint(static_cast<tnConstraint*>(object), first, second);
    return 1;
}
