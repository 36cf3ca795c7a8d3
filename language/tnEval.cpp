#include "tnEval.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gMatrix.h"
#include "gVector.h"
#include "tnAngleUnits.h"
#include "tnArguments.h"
#include "tnDOF.h"
#include "tnFieldReports.h"
#include "tnGroupJoints.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnKeywords.h"
#include "tnMatrix.h"
#include "tnMessages.h"
#include "tnParser.h"
#include "tnSegmentImp.h"
#include "tnSymbolTable.h"
#include "tnValueMatrix.h"

class tnFigure;
class tnSite;
class tnConstraint;

namespace {

tnValue* firstElement(const tnValue* vector) { return static_cast<tnValue*>(vector->ref.object); }

void makeUndefined(tnValue* result) { result->kind = tnValue::V_UNDEFINED; }

// A bare name: its variable's value, or the number 0 for an undeclared name.
void evalVariable(tnValue* result, const tnValue* value, bool quiet)
{
    const char* name = valtovarname(value);
    SYMBOL* symbol = lookupsymbol(name);
    if (symbol) {
        *result = symbol->value;
        // Each use gets a chain of its own, so that joining or handing it to a joint leaves the
        // variable's chain (and any other use of it) alone.
        if (result->kind == tnValue::V_DOF)
            result->ref.object = tamcopydofs(static_cast<tnDOF*>(result->ref.object));
    } else if (tamkeyword(name)) {
        if (!quiet)
            error("invalid variable name: '%s'\n", name);
        makeUndefined(result);
    } else {
        if (!quiet)
            warning("undeclared identifier '%s'\n", name);
        result->set(0.0f);
    }
}

// One value of a joint reference: the group's parameter for a grouped joint, else the DOF value in
// chain order, the order the joint's "displacement" field lists its values in.
bool dofRefValue(tnJointImp* joint, int index, float& out)
{
    if (tnGroupJoints* group = joint->getGroup()) {
        if (index < 0 || index >= group->getParameterCount())
            return false;
        out = group->getParameters()[index];
        return true;
    }
    float values[6];
    if (joint->isRootJoint() || index < 0 || index >= joint->getNDOFs() || index >= 6)
        return false;
    GetJointAngles(joint, values, 0);
    out = values[index];
    return true;
}

// A reference to a DOF the joint does not have (the whole displacement, -1, among them) is
// reported and evaluates to undefined. The result's next is kept.
void evalDofRef(tnValue* result, const tnValue* value)
{
    auto* joint = static_cast<tnJointImp*>(value->dofref.joint);
    int index = value->dofref.dof;
    float v = 0.0f;
    if (joint == nullptr || !dofRefValue(joint, index, v)) {
        const char* name = joint && joint->getFullName() ? joint->getFullName() : "(nil)";
        error("joint %s has no degree of freedom %d\n", name, index);
        makeUndefined(result);
        return;
    }
    result->set(static_cast<float>(v * RADIANS_TO_DEGREES));
}

// A null value, a reference to a deleted object, or no place for the result, evaluates to
// undefined.
int evaluate(tnValue* result, tnValue* value, bool quiet)
{
    if (!tnGiven(result, quiet ? "evalvalquiet" : "evalval", "result"))
        return tnValue::V_UNDEFINED;
    if (!value || reportstale(value)) {
        makeUndefined(result);
        return result->kind;
    }
    switch (value->kind) {
    case tnValue::V_VARIABLE:
    case tnValue::V_LONGVARIABLE:
        evalVariable(result, value, quiet);
        if (reportstale(result))
            makeUndefined(result);
        break;
    case tnValue::V_OPERATOR:
        evalop(result, value);
        if (!quiet)
            result->next = nullptr;
        break;
    case tnValue::V_DOFREF:
        evalDofRef(result, value);
        break;
    default:
        *result = *value;
        break;
    }
    return result->kind;
}

// Both operands evaluated; right stays undefined when there is none.
struct Operands {
    tnValue left;
    tnValue right;
    bool unary = false;
    Operands() = default;
    Operands(tnValue* l, tnValue* r) : unary(r == nullptr)
    {
        evalval(&left, l);
        if (r)
            evalval(&right, r);
    }
    bool are(tnValue::vType l, tnValue::vType r) const { return left.kind == l && right.kind == r; }
};

void setProduct(tnValue* result, const Operands& o)
{
    gMatrix product;
    hmatmult(product.m, o.left.matrix, o.right.matrix);
    setMatrix(result, product.m);
}

// The product of e factors by repeated squaring, so that a large exponent costs little.
gMatrix matrixPower(const float m[4][4], unsigned long long e)
{
    gMatrix result(m);
    gMatrix square(m);
    for (e -= 1; e > 0; e >>= 1) {
        if (e & 1)
            hmatmult(result.m, result.m, square.m);
        if (e > 1)
            hmatmult(square.m, square.m, square.m);
    }
    return result;
}

void setMatrixPower(tnValue* result, const float m[4][4], float exponent)
{
    double e = std::trunc(static_cast<double>(exponent));
    if (std::isnan(e) || e < -1.0) {
        error("invalid matrix exponent\n");
        makeUndefined(result);
    } else if (e == -1.0) {
        gMatrix inverse;
        inverthomomatrix(inverse.m, m);
        setMatrix(result, inverse.m);
    } else if (e == 0.0) {
        setMatrix(result, idmat);
    } else {
        // Exponents are capped at 2^62, far past where a float product still means anything.
        double capped = std::fmin(e, 4611686018427387904.0);
        setMatrix(result, matrixPower(m, static_cast<unsigned long long>(capped)).m);
    }
}

tnDOF* chainOf(const tnValue& v) { return static_cast<tnDOF*>(v.ref.object); }

// Links the right chain after the last record of the left one, in place. Refused: a right chain
// that already follows another record (two chains would share its records and free them twice),
// and one that runs through the left one's end (a chain joined to itself would close a loop).
bool joinChains(tnValue* result, const Operands& o)
{
    tnDOF* first = chainOf(o.left);
    tnDOF* right = chainOf(o.right);
    if (right && right->prev)
        return false;
    tnDOF* last = first;
    while (last && last->next)
        last = last->next;
    for (tnDOF* dof = right; dof && last; dof = dof->next)
        if (dof == last)
            return false;
    if (last && right) {
        last->next = right;
        right->prev = last;
    }
    result->set(first ? first : right);
    return true;
}

void refuse(tnValue* result, const char* message)
{
    error("%s", message);
    makeUndefined(result);
}

// A number the operator computed from finite operands; one that overflowed or has no value is no
// number of the text. An operand that was not finite already is handed on for its taker to judge.
void setComputed(tnValue* result, float number, char oper, const Operands& o)
{
    const bool given = std::isfinite(o.left.number) && (o.unary || std::isfinite(o.right.number));
    if (std::isfinite(number) || !given) {
        result->set(number);
        return;
    }
    error("result of %c is not a finite number\n", oper);
    makeUndefined(result);
}

}  // namespace

int evalval(tnValue* result, tnValue* value) { return evaluate(result, value, false); }

int evalvalquiet(tnValue* result, tnValue* value) { return evaluate(result, value, true); }

namespace {

// The operators on evaluated operands.

void add(tnValue* result, const Operands& o)
{
    if (o.are(tnValue::V_NUMBER, tnValue::V_NUMBER))
        setComputed(result, o.left.number + o.right.number, '+', o);
    else if (o.are(tnValue::V_MATRIX, tnValue::V_MATRIX))
        setProduct(result, o);
    else if (!(o.are(tnValue::V_DOF, tnValue::V_DOF) && joinChains(result, o)))
        refuse(result, "invalid operands to +\n");
}

void subtract(tnValue* result, const Operands& o)
{
    if (o.unary && o.left.kind == tnValue::V_NUMBER)
        setComputed(result, -o.left.number, '-', o);
    else if (o.are(tnValue::V_NUMBER, tnValue::V_NUMBER))
        setComputed(result, o.left.number - o.right.number, '-', o);
    else
        refuse(result, "invalid operands to -\n");
}

void multiply(tnValue* result, const Operands& o)
{
    if (o.are(tnValue::V_NUMBER, tnValue::V_NUMBER))
        setComputed(result, o.left.number * o.right.number, '*', o);
    else if (o.are(tnValue::V_MATRIX, tnValue::V_MATRIX))
        setProduct(result, o);
    else if (!(o.are(tnValue::V_DOF, tnValue::V_DOF) && joinChains(result, o)))
        refuse(result, "invalid operands to *\n");
}

void divide(tnValue* result, const Operands& o)
{
    if (!o.are(tnValue::V_NUMBER, tnValue::V_NUMBER)) {
        refuse(result, "invalid operands to /\n");
    } else if (o.right.number == 0.0f) {
        warning("division by 0");
        result->set(0.0f);
    } else {
        setComputed(result, o.left.number / o.right.number, '/', o);
    }
}

void power(tnValue* result, const Operands& o)
{
    if (o.are(tnValue::V_NUMBER, tnValue::V_NUMBER))
        setComputed(result, std::pow(o.left.number, o.right.number), '^', o);
    else if (o.are(tnValue::V_MATRIX, tnValue::V_NUMBER))
        setMatrixPower(result, o.left.matrix, o.right.number);
    else
        refuse(result, "invalid operands to ^\n");
}

// The evaluated operand into result.
void absolute(tnValue* result, const Operands& o)
{
    *result = o.left;
    if (result->kind == tnValue::V_NUMBER)
        result->number = std::fabs(result->number);
    else
        refuse(result, "invalid operand of absolute value\n");
}

using Combine = void (*)(tnValue*, const Operands&);

// The operator of a node's character; null for a character that names none.
Combine combinerOf(char oper)
{
    switch (oper) {
    case '+': return add;
    case '-': return subtract;
    case '*': return multiply;
    case '/': return divide;
    case '^': return power;
    case 'a': return absolute;
    default: return nullptr;
    }
}

bool isOperatorNode(const tnValue* value)
{
    return value && value->kind == tnValue::V_OPERATOR && combinerOf(value->op.oper);
}

// A step of the walk: a node whose operands are still to be evaluated, or one whose operands
// lie evaluated on the value stack.
struct Step {
    tnValue* node;
    bool operandsDone;
};

// The operand slots of a node, in evaluation order; the absolute value has one.
int operandCount(const tnValue* node)
{
    return node->op.oper == 'a' || node->op.right == nullptr ? 1 : 2;
}

// A stack of the walk, kept from one evaluation to the next so that a statement allocates
// nothing. An evaluation an operand starts (a function it calls) works above the entries of the one
// that started it, and takes its own off as it ends.
template <class T>
class SharedStack {
public:
    SharedStack() : m_base(items().size()) {}
    ~SharedStack() { items().resize(m_base); }
    SharedStack(const SharedStack&) = delete;
    SharedStack& operator=(const SharedStack&) = delete;

    bool empty() const { return items().size() == m_base; }
    // A copy: an evaluation started meanwhile may move the stack.
    T back() const { return items().back(); }
    void push_back(const T& item) { items().push_back(item); }
    void pop_back() { items().pop_back(); }

private:
    static std::vector<T>& items()
    {
        static thread_local std::vector<T> stack;
        return stack;
    }

    size_t m_base;
};

// Evaluates an operator tree in post-order with stacks of its own: the reader's operators group
// to the left, so a chain of n operators is a tree n deep. An operand that is an operator node of
// an unknown character evaluates to undefined, as it did when operands were evaluated one by one.
void evaluateTree(tnValue* result, tnValue* root)
{
    SharedStack<Step> steps;
    steps.push_back({root, false});
    SharedStack<tnValue> values;
    while (!steps.empty()) {
        Step step = steps.back();
        steps.pop_back();
        tnValue* node = step.node;
        if (!step.operandsDone && !isOperatorNode(node)) {
            tnValue value;
            if (!node || node->kind != tnValue::V_OPERATOR)
                evalval(&value, node);
            values.push_back(value);
            continue;
        }
        if (!step.operandsDone) {
            steps.push_back({node, true});
            if (operandCount(node) == 2)
                steps.push_back({node->op.right, false});
            steps.push_back({node->op.left, false});
            continue;
        }
        Operands o;
        o.unary = node->op.right == nullptr;
        if (operandCount(node) == 2) {
            o.right = values.back();
            values.pop_back();
        }
        o.left = values.back();
        values.pop_back();
        tnValue combined;
        combinerOf(node->op.oper)(&combined, o);
        combined.next = nullptr;
        values.push_back(combined);
    }
    tnValue answer = values.back();
    answer.next = result->next;
    *result = answer;
}

}  // namespace

int addval(tnValue* result, tnValue* left, tnValue* right)
{
    if (!tnGiven(result, "addval", "result"))
        return 0;
    add(result, Operands(left, right));
    return 1;
}

int subval(tnValue* result, tnValue* left, tnValue* right)
{
    if (!tnGiven(result, "subval", "result"))
        return 0;
    subtract(result, Operands(left, right));
    return 1;
}

int mulval(tnValue* result, tnValue* left, tnValue* right)
{
    if (!tnGiven(result, "mulval", "result"))
        return 0;
    multiply(result, Operands(left, right));
    return 1;
}

int divval(tnValue* result, tnValue* left, tnValue* right)
{
    if (!tnGiven(result, "divval", "result"))
        return 0;
    divide(result, Operands(left, right));
    return 1;
}

int powval(tnValue* result, tnValue* left, tnValue* right)
{
    if (!tnGiven(result, "powval", "result"))
        return 0;
    power(result, Operands(left, right));
    return 1;
}

int absval(tnValue* result, tnValue* operand)
{
    if (!tnGiven(result, "absval", "result"))
        return 0;
    absolute(result, Operands(operand, nullptr));
    return 1;
}

// The whole tree is read before result is written, so result may be the node itself.
int evalop(tnValue* result, tnValue* node)
{
    if (!tnGiven(result, "evalop", "result"))
        return 0;
    if (isOperatorNode(node))
        evaluateTree(result, node);
    return 1;
}

int valtovec(float out[], int n, tnValue* value)
{
    if (n > 0 && !tnGiven(out, "valtovec", "room"))
        return 0;
    tnValue v;
    evalval(&v, value);
    if (v.kind == tnValue::V_NUMBER) {
        if (n > 0)
            out[0] = v.number;
        return 1;
    }
    if (v.kind != tnValue::V_VECTOR) {
        invalidvecelem("number", &v);
        return 0;
    }
    int count = 0;
    for (tnValue* element = firstElement(&v); element; element = element->next, ++count) {
        tnValue e;
        if (evalval(&e, element) != tnValue::V_NUMBER) {
            invalidvecelem("number", &e);
            return 0;
        }
        if (count < n)
            out[count] = e.number;
    }
    return count;
}

int valtopartialvec(float out[], int supplied[], int n, tnValue* value)
{
    if (n > 0 && (!tnGiven(out, "valtopartialvec", "room") ||
                  !tnGiven(supplied, "valtopartialvec", "supplied flags")))
        return 0;
    tnValue v;
    evalval(&v, value);
    if (v.kind == tnValue::V_NUMBER) {
        if (n > 0) {
            out[0] = v.number;
            supplied[0] = 1;
        }
        return 1;
    }
    if (v.kind != tnValue::V_VECTOR) {
        invalidvecelem("number/vector", &v);
        return 0;
    }
    int count = 0;
    for (tnValue* element = firstElement(&v); element; element = element->next, ++count) {
        tnValue e;
        evalval(&e, element);
        bool given = e.kind == tnValue::V_NUMBER;
        if (!given && e.kind != tnValue::V_UNSUPPLIED) {
            invalidvecelem("number/unsupplied", &e);
            return 0;
        }
        if (count < n) {
            if (given)
                out[count] = e.number;
            supplied[count] = given ? 1 : 0;
        }
    }
    return count;
}

int valtostringvec(char* out[], int n, tnValue* value)
{
    if (n > 0 && !tnGiven(out, "valtostringvec", "room"))
        return 0;
    if (valtostring(value)) {
        if (n > 0)
            out[0] = valtostring(value);
        return 1;
    }
    if (!value || value->kind != tnValue::V_VECTOR)
        return 0;
    int count = 0;
    for (tnValue* element = firstElement(value); element; element = element->next, ++count) {
        if (count >= n)
            continue;
        out[count] = valtostring(element);
        if (!out[count]) {
            invalidvecelem("string", element);
            return 0;
        }
    }
    return count;
}

char* valtostring(tnValue* value)
{
    if (value && value->kind == tnValue::V_STRING)
        return value->text;
    return valtovarname(value);
}

char* valtovarname(const tnValue* value)
{
    if (value && value->kind == tnValue::V_VARIABLE)
        return const_cast<char*>(value->text);
    if (value && value->kind == tnValue::V_LONGVARIABLE)
        return static_cast<char*>(value->ref.object);
    return nullptr;
}

// No room (n below 1) takes nothing.
int valtoarray(tnValue out[], int n, tnValue* value)
{
    if (n < 1 || !tnGiven(out, "valtoarray", "room"))
        return 0;
    evalval(&out[0], value);
    if (out[0].kind != tnValue::V_VECTOR)
        return 1;
    int count = 0;
    for (tnValue* element = firstElement(&out[0]); element && count < n; element = element->next)
        evalval(&out[count++], element);
    return count;
}

int countvals(tnValue* value)
{
    if (!value || value->kind == tnValue::V_UNDEFINED)
        return 0;
    if (value->kind != tnValue::V_VECTOR)
        return 1;
    int count = 0;
    for (tnValue* element = firstElement(value); element; element = element->next)
        ++count;
    return count;
}

namespace {

template <typename T>
void store(void* out, T value)
{
    *static_cast<T*>(out) = value;
}

char* copyText(const char* text) { return text ? strdup(text) : nullptr; }

// The kinds an argument can be taken as.
bool takeable(int kind)
{
    switch (kind) {
    case tnValue::V_NUMBER:
    case tnValue::V_MATRIX:
    case tnValue::V_STRING:
    case tnValue::V_LONGSTRING:
    case tnValue::V_VECTOR:
    case tnValue::V_FIGURE:
    case tnValue::V_SEGMENT:
    case tnValue::V_SITE:
    case tnValue::V_JOINT:
    case tnValue::V_CONSTRAINT:
        return true;
    default:
        return false;
    }
}

// Texts are heap copies that the caller frees; a vector shares its elements. Segments and joints
// are handed over as their implementation classes, null when implemented otherwise.
void storeArgument(const tnValue& v, void* out)
{
    switch (v.kind) {
    case tnValue::V_NUMBER: store(out, v.number); break;
    case tnValue::V_MATRIX: std::memcpy(out, v.matrix, sizeof v.matrix); break;
    case tnValue::V_STRING: store(out, copyText(v.text)); break;
    case tnValue::V_LONGSTRING: store(out, copyText(static_cast<char*>(v.ref.object))); break;
    case tnValue::V_VECTOR: store(out, v); break;
    case tnValue::V_FIGURE: store(out, static_cast<tnFigure*>(v.ref.object)); break;
    case tnValue::V_SEGMENT:
        store(out, dynamic_cast<tnSegmentImp*>(static_cast<tnSegment*>(v.ref.object)));
        break;
    case tnValue::V_JOINT:
        store(out, dynamic_cast<tnJointImp*>(static_cast<tnJoint*>(v.ref.object)));
        break;
    case tnValue::V_SITE: store(out, static_cast<tnSite*>(v.ref.object)); break;
    case tnValue::V_CONSTRAINT: store(out, static_cast<tnConstraint*>(v.ref.object)); break;
    default: break;
    }
}

// The word for what an argument turned out to be; a long string has none of its own.
const char* foundKind(int kind) { return kind == tnValue::V_LONGSTRING ? "string" : valname(kind); }

}  // namespace

// A null out takes the argument without storing it.
int GetValue(tnValue** list, int kind, void* out)
{
    if (!list || !*list) {
        error("expecting %s, got nothing\n", valname(kind));
        return 0;
    }
    tnValue v;
    evalval(&v, *list);
    // A text of any length is a string to a reader that wants one.
    if (kind == tnValue::V_STRING && v.kind == tnValue::V_LONGSTRING)
        kind = tnValue::V_LONGSTRING;
    if (v.kind != kind) {
        error("expecting %s, got a %s\n", valname(kind), foundKind(v.kind));
        return 0;
    }
    if (!takeable(kind))
        error("can't get a %s\n", valname(kind));
    else if (out)
        storeArgument(v, out);
    *list = (*list)->next;
    return 1;
}

std::string GetString(tnValue** list)
{
    char* text = nullptr;
    if (!GetValue(list, tnValue::V_STRING, &text) || !text)
        return std::string();
    std::string word(text);
    std::free(text);
    return word;
}

bool evaltext(tnValue* value, std::string& text)
{
    tnValue v;
    evalval(&v, value);
    char* s = nullptr;
    if (!v.get(s) || !s)
        return false;
    text = s;
    return true;
}

// Exactly three numbers, or nothing is stored.
int tnValue::get(gVector*& vector)
{
    float xyz[3];
    if (kind != V_VECTOR || !vector || valtovec(xyz, 3, this) != 3)
        return 0;
    vector->set(xyz[0], xyz[1], xyz[2]);
    return 1;
}
