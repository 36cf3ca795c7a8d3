// Function calls in expressions and the language's built-in functions.
#include "tnBuiltins.h"

#include <cmath>
#include <cstring>
#include <string>

#include "gMatrix.h"
#include "tnArguments.h"
#include "tnAngleUnits.h"
#include "tnEval.h"
#include "tnFigure.h"
#include "tnJointImp.h"
#include "tnKeywords.h"
#include "tnMatrix.h"
#include "tnMessages.h"
#include "tnParser.h"
#include "tnParserState.h"
#include "tnRotation.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnString.h"
#include "tnValueMatrix.h"
#include "tnWriter.h"

namespace {

// A null key or an unnamed one gives an empty string, so the result can go straight into strcmp
// and a %s.
const char* keyName(Tamkey* key) { return key && key->name ? key->name : ""; }

// n numbers from the argument into out; the result is made undefined when they are not there.
bool getfuncargs(tnValue* result, tnValue* args, Tamkey* key, int n, float* out)
{
    // A missing argument counts as zero numbers and so takes the same error path as one that
    // valtovec cannot read.
    int count = args ? valtovec(out, n, args) : 0;
    if (count == 0) {
        error("invalid arguments to function call '%s'\n", keyName(key));
        result->nil();
        return false;
    }
    // Some numbers were read, but not the wanted n: two numbers given to xyz end here with
    // "expecting 3".
    if (count != n) {
        error("invalid function call to '%s': expecting %d argument%s\n", keyName(key), n,
              plural(n, "argument"));
        result->nil();
        return false;
    }
    // A matrix or axis made of a number that is not finite would poison whatever takes it.
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(out[i])) {
            error("invalid arguments to function call '%s': not a finite number\n", keyName(key));
            result->nil();
            return false;
        }
    }
    return true;
}

bool haveResult(tnValue* result, const char* call) { return tnGiven(result, call, "result"); }

// Turns an axis letter into a signed unit vector: 'y' with sign -1 gives (0, -1, 0). Callers pass
// the first character of a string, so an empty string arrives as its terminator and fails the
// range test. On failure the axis is left as it was.
bool lettertoaxis(char letter, float sign, float axis[3])
{
    if (letter < 'x' || letter > 'z') {
        error("invalid dof expression");
        return false;
    }
    axis[0] = axis[1] = axis[2] = 0.0f;
    axis[letter - 'x'] = sign;
    return true;
}

// Builds a rotation ('r') or translation ('t') DOF from one of three argument forms: an axis
// letter, three numbers, or a negated axis letter. Three numbers are passed on as given, without
// being normalised to unit length.
int dofcall(tnValue* result, tnValue* args, Tamkey* key, char kind)
{
    if (!haveResult(result, kind == 'r' ? "R" : "T"))
        return 0;
    float axis[3] = {0, 0, 0};
    bool have = false;
    // The order of the tests matters: a string is taken as a letter first, and an operator is kept
    // away from getfuncargs so that the last branch can look for a minus before a letter. Minus z
    // gives the axis (0, 0, -1).
    if (const char* text = valtostring(args))
        have = lettertoaxis(text[0], 1.0f, axis);
    else if (args && args->kind != tnValue::V_OPERATOR)
        have = getfuncargs(result, args, key, 3, axis);
    else if (args && args->op.oper == '-' && valtostring(args->op.left))
        have = lettertoaxis(valtostring(args->op.left)[0], -1.0f, axis);
    if (!have) {
        error("invalid dof expression\n");
        return 0;
    }
    result->set(newtamdof(kind, axis));
    return 1;
}

// Returns a copy of the local buffer; the warnings use its c_str() within the same statement,
// while the temporary still lives.
std::string printed(tnValue* value)
{
    char text[1024];
    snprintvalue(text, sizeof text, value);
    return text;
}

// The name part of a reference: a string, or a bare name as written.
const char* argumentReference(tnValue& evaluated, tnValue* written)
{
    // The evaluated text wins over the written name. The pointer is borrowed from the value, which
    // must outlive its use.
    if (evaluated.kind == tnValue::V_STRING)
        return evaluated.text;
    return valtovarname(written);
}

}  // namespace

// An unresolved call keeps its name and arguments in the statement's pools: the parser is its
// only caller, and a value kept beyond the statement is copied (dupval) by its keeper.
int dofuncall(tnValue* result, const char* name, tnValue* args)
{
    if (!haveResult(result, "dofuncall"))
        return 0;
    if (!tnGiven(name, "dofuncall", "function name")) {
        result->nil();
        return 0;
    }
    Tamkey* key = tamfunc(name);
    // A registered function runs at once. Its own return code is dropped: failure shows only in
    // its messages and in what it left in the result.
    if (key && key->callback.funcfn) {
        key->callback.funcfn(result, args, key);
        return 1;
    }
    // With no function of that name the call itself becomes the value. The arguments are linked by
    // pointer, not copied.
    result->nil();
    result->kind = tnValue::V_FUNCALL;
    result->call.name = newtamstring(name, name ? static_cast<int>(std::strlen(name)) : 0);
    result->call.args = args;
    return 1;
}

int tamfunc_xyz(tnValue* result, tnValue* args, Tamkey* key)
{
    if (!haveResult(result, "xyz"))
        return 0;
    float a[3];
    if (!getfuncargs(result, args, key, 3, a))
        return 0;
    gMatrix m;
    // The language gives angles in degrees while xyztomatrix takes radians, so 90 goes in as about
    // 1.5708.
    xyztomatrix(m.m, static_cast<float>(a[0] * RADIANS_PER_DEGREE),
                static_cast<float>(a[1] * RADIANS_PER_DEGREE),
                static_cast<float>(a[2] * RADIANS_PER_DEGREE));
    setMatrix(result, m.m);
    return 1;
}

namespace {

// A matrix made from three numbers by make.
int threeNumberMatrix(tnValue* result, tnValue* args, Tamkey* key,
                      void (*make)(float[4][4], float, float, float))
{
    // The shared body of trans and scale, which differ only in the maker they pass. The three
    // numbers reach it without any unit conversion.
    if (!haveResult(result, keyName(key)))
        return 0;
    float a[3];
    if (!getfuncargs(result, args, key, 3, a))
        return 0;
    gMatrix m;
    make(m.m, a[0], a[1], a[2]);
    setMatrix(result, m.m);
    return 1;
}

}  // namespace

int tamfunc_trans(tnValue* result, tnValue* args, Tamkey* key)
{
    return threeNumberMatrix(result, args, key, transtomatrix);
}

int tamfunc_scale(tnValue* result, tnValue* args, Tamkey* key)
{
    return threeNumberMatrix(result, args, key, scaletomatrix);
}

int tamfunc_quat(tnValue* result, tnValue* args, Tamkey* key)
{
    if (!haveResult(result, "quat"))
        return 0;
    float q[4];
    if (!getfuncargs(result, args, key, 4, q))
        return 0;
    gMatrix m;
    qtomatrix(m.m, q);
    // Clears the translation row, so the result is a pure rotation whatever qtomatrix leaves
    // there.
    m.m[3][0] = m.m[3][1] = m.m[3][2] = 0.0f;
    setMatrix(result, m.m);
    return 1;
}

int tamfunc_rdof(tnValue* result, tnValue* args, Tamkey* key) { return dofcall(result, args, key, 'r'); }

int tamfunc_tdof(tnValue* result, tnValue* args, Tamkey* key) { return dofcall(result, args, key, 't'); }

// The argument is kept as it is, in the statement's pool with the node.
int tamfunc_abs(tnValue* result, tnValue* args, Tamkey*)
{
    if (!haveResult(result, "abs"))
        return 0;
    // Nothing is computed here: the result is an operator node 'a' over the unevaluated argument,
    // left for a later evaluation. Without an argument the result stays undefined, yet the call
    // still counts as handled.
    result->nil();
    if (!args)
        return 1;
    result->kind = tnValue::V_OPERATOR;
    result->op.oper = 'a';
    result->op.left = args;
    result->op.right = nullptr;
    return 1;
}

// Serves several keywords, told apart by the key's name: finds a site, segment or joint from a
// figure and a part name. Once there is a result to fill, it returns 1 even for bad arguments,
// which leave the result undefined.
int tamfunc_ref(tnValue* result, tnValue* args, Tamkey* key)
{
    if (!haveResult(result, keyName(key)))
        return 0;
    result->nil();
    tnValue v;
    evalval(&v, args);
    if (v.kind != tnValue::V_VECTOR) {
        warning("bad arguments to: %s (not a tnValue::V_VECTOR)\n", keyName(key));
        return 1;
    }
    // The vector's elements form a list linked through next; the first is the figure, the second
    // the part, and later ones are not looked at.
    tnValue* first = static_cast<tnValue*>(v.ref.object);
    tnValue* second = first ? first->next : nullptr;
    tnValue a, b;
    evalvalquiet(&a, first);
    evalvalquiet(&b, second);
    if (!first || !second)
        return 1;
    tnFigure* figure = nullptr;
    if (a.kind != tnValue::V_FIGURE || !a.get(figure) || !figure) {
        warning("bad arguments to: %s (should be a figure ref, is [%s])\n", keyName(key),
                printed(&a).c_str());
        return 1;
    }
    // Both forms of the second argument are needed: a string is found in its evaluated value, a
    // bare part name only in the value as written.
    const char* part = argumentReference(b, second);
    if (!part) {
        warning("bad arguments to: %s (should be a string/var ref, is [%s])\n", keyName(key),
                printed(&b).c_str());
        return 1;
    }
    // The lookups take a full name, figure and part joined by a dot: figure "desk" with part "top"
    // gives "desk.top".
    std::string full = std::string(figure->getName() ? figure->getName() : "") + "." + part;
    if (std::strcmp(keyName(key), "siteref") == 0) {
        tnSiteImp* site = lookupsite(full.c_str(), 0);
        result->set(static_cast<tnSite*>(site));
        if (!site)
            warning("site not found: %s\n", full.c_str());
    } else if (std::strcmp(keyName(key), "segmentref") == 0) {
        tnSegmentImp* segment = lookupsegment(full.c_str(), 0);
        // The cast to the base class has to stay: readers of a segment value, such as surfaceOf,
        // cast the stored object to tnSegment before going down to tnSegmentImp.
        result->set(static_cast<tnSegment*>(segment));
        if (!segment)
            warning("segment not found: %s\n", full.c_str());
    } else {
        // Any keyword other than siteref and segmentref ends up here, so a new one needs its own
        // branch above.
        tnJointImp* joint = lookupjoint(full.c_str(), 0);
        result->set(static_cast<tnJoint*>(joint));
        if (!joint)
            warning("joint not found: %s\n", full.c_str());
    }
    return 1;
}
