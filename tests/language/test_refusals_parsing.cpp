// The lexer, the keyword and symbol tables, the parser's pools and state, the statement actions,
// the evaluation and the built-in functions called with null texts, values and buffers, codes
// outside their sets and numbers that are not finite. Each row runs in a child.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "support/ChainFigure.h"
#include "support/MessageCapture.h"
#include "support/RefusalRows.h"
#include "support/StartUp.h"
#include "support/ValueTrees.h"
#include "gMatrix.h"
#include "gVector.h"
#include "tnBuiltins.h"
#include "tnDOF.h"
#include "tnEval.h"
#include "tnFieldReports.h"
#include "tnKeywords.h"
#include "tnLexer.h"
#include "tnParser.h"
#include "tnParserState.h"
#include "tnStatements.h"
#include "tnSymbolTable.h"

namespace {

// Drives the lexer, tables, parser state, statement actions, evaluation and built-ins with null,
// out-of-range and non-finite arguments. Each test gathers rows, a name with a call that is true
// on the expected outcome, and hands them to refusal::run. Rows that need a lexer or parser start
// one themselves, joined with && so that a failed start fails the row. Outputs are filled with
// marker values beforehand to show whether a refused call wrote to them. These two constants
// supply the non-finite numbers, and the tests for axes, fields and built-ins loop over them.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The progress line reportlexat sends for line 1 of the file.
std::string progress(const char* prefix, const char* name, double done, double whole)
{
    // Must exist before the report is sent, or the message would not be caught.
    MessageCapture capture;
    reportlexat(prefix, name, 1, done, whole);
    const std::vector<std::string> lines = capture.texts('I');
    // Calling back() on an empty list is undefined, so a missing line becomes "(none)", which
    // matches none of the expected texts and fails the row. If several lines were sent, the last
    // one counts.
    return lines.empty() ? "(none)" : lines.back();
}

// True only for an axis of exactly (0, 0, 1). A null DOF gives false, and so does an axis holding
// NaN, since NaN equals nothing.
bool alongZ(const tnDOF* dof)
{
    return dof && dof->axis[0] == 0 && dof->axis[1] == 0 && dof->axis[2] == 1;
}

class ParsingRefusals : public ::testing::Test {
protected:
    void SetUp() override { startUp(); }
    // Begins with 'u', so the LegalizeTamName row that looks for '_' in the first place passes
    // only if the function wrote there.
    char buffer[4096] = "untouched";
};

TEST_F(ParsingRefusals, Lexer)
{
    const auto quiet = refusal::Says::Nothing;
    refusal::run({
        {"initlex null path", [] { return initlex(nullptr, "") == 0; }},
        {"finitlex null file", [] { return finitlex(nullptr, "f", 1, "") == 0; }, quiet},
        // No text and a region of negative length read as empty.
        {"sinitlex null text", [] { return sinitlex(nullptr, "") == 1 && dolex() == LX_EOF; },
         quiet},
        {"ainitlex null file", [] { return ainitlex("p", "n", nullptr, 10, "") == -1; }, quiet},
        {"ainitlex negative length",
         [] {
             // The file really holds six characters, so reaching LX_EOF at once shows that the
             // length of -4 was taken as no text. Without the rewind the position would be at the
             // end of the file, and the lexer would find nothing whatever the length.
             FILE* file = std::tmpfile();
             std::fputs("a = 1;", file);
             std::rewind(file);
             return ainitlex("p", "n", file, -4, "") == 0 && dolex() == LX_EOF;
         },
         quiet},
        {"pushlexfile null", [] { return sinitlex("a;", "") == 1 && pushlexfile(nullptr) == 0; }},
        {"getlexprefix null out",
         [] { return sinitlex("a;", "") == 1 && getlexprefix(nullptr, "error: ") == 0; }},
        {"getlexline null out", [] { return sinitlex("a;", "") == 1 && getlexline(nullptr) == 0; }},
        {"getcurrentlexfile null out",
         [] { return initlex(TARN_SOURCE_ROOT "/README.md", "") == 1 &&
                     getcurrentlexfile(nullptr) == 0; }},
        {"getcurrentlexdir null out",
         [] { return initlex(TARN_SOURCE_ROOT "/README.md", "") == 1 &&
                     getcurrentlexdir(nullptr) == 0; }},
        {"setauxpath null clears it",
         [&] {
             // A path is set first so that the null has something to clear; getauxpath returning 0
             // afterwards shows that none is left.
             return sinitlex("a;", "") == 1 && setauxpath("/x") == 1 && setauxpath(nullptr) == 1 &&
                    getauxpath(buffer) == 0;
         },
         quiet},
        {"getauxpath null out", [] { return sinitlex("a;", "") == 1 && getauxpath(nullptr) == 0; }},
        // Progress counts that are not finite give no share rather than "nan%".
        {"reportlexat null names",
         [] { return progress(nullptr, nullptr, 5, 10) == "file \"\", line 1 (50%)"; }, quiet},
        {"reportlexat NaN done",
         [] { return progress("", "f", static_cast<double>(kNaN), 10) == "file \"f\", line 1 "; },
         quiet},
        {"reportlexat infinite whole",
         [] { return progress("", "f", 5, static_cast<double>(kInf)) == "file \"f\", line 1 "; },
         quiet},
    });
}

// The answers follow the kind of function: the Define calls return -1, the lookups a null pointer
// and LegalIdentifier 0. LegalizeTamName is followed by a comma and a second expression, so its
// row rests on that expression and not on a result of the call.
TEST_F(ParsingRefusals, Keywords)
{
    const auto quiet = refusal::Says::Nothing;
    refusal::run({
        {"DefineTamselBlock null", [] { return DefineTamselBlock(nullptr, nullptr) == -1; }, quiet},
        {"DefineTamselAssign null", [] { return DefineTamselAssign(nullptr, 0, nullptr) == -1; },
         quiet},
        {"DefineTamselFunc null", [] { return DefineTamselFunc(nullptr, nullptr) == -1; }, quiet},
        {"tamkey null", [] { return tamkey(nullptr) == nullptr; }, quiet},
        {"tamfield null", [] { return tamfield(nullptr, TK_SEGMENT) == nullptr; }, quiet},
        {"tamfunc null", [] { return tamfunc(nullptr) == nullptr; }, quiet},
        {"tamkeyword null", [] { return tamkeyword(nullptr) == nullptr; }, quiet},
        {"LegalizeTamName null out", [] { return LegalizeTamName(nullptr, "a b", "_x"), true; }},
        {"LegalizeTamName null name",
         [&] { return LegalizeTamName(buffer, nullptr, nullptr), buffer[0] == '_'; }, quiet},
        {"LegalIdentifier null", [] { return LegalIdentifier(nullptr) == 0; }, quiet},
    });
}

TEST_F(ParsingRefusals, SymbolTable)
{
    const auto quiet = refusal::Says::Nothing;
    // Has SYMBOL_NAME_SIZE characters before its terminator, so it is the shortest name that
    // cannot fit, terminator included, in an array of that size.
    const std::string tooLong(SYMBOL_NAME_SIZE, 'a');
    // lookupsymbol and installsymbol refuse a null name quietly, while the getsymbol row leaves
    // out the quiet value. All three return a null pointer, so callers have to check the result.
    refusal::run({
        {"hashsymbol null", [] { return hashsymbol(nullptr) == 0; }, quiet},
        {"lookupsymbol null", [] { return lookupsymbol(nullptr) == nullptr; }, quiet},
        {"installsymbol null", [] { return installsymbol(nullptr) == nullptr; }, quiet},
        {"installsymbol too long", [&] { return installsymbol(tooLong.c_str()) == nullptr; },
         quiet},
        {"getsymbol null", [] { return getsymbol(nullptr) == nullptr; }},
    });
}

TEST_F(ParsingRefusals, Parser)
{
    // A valid axis, so that the kind 'q' is the only thing wrong in the row that uses it.
    const float x[3] = {1, 0, 0};
    // The bad number takes each of the three places in turn with zeros elsewhere, so a check that
    // skipped one component would let one of these through.
    const float notFinite[][3] = {{kNaN, 0, 0}, {0, kInf, 0}, {0, 0, -kInf}};
    // A missing axis or unknown kind yields no DOF at all, but an axis with unusable numbers still
    // yields one, turned to z. Likewise newtamstring returns an empty string, not null, for a null
    // text or a length of -1, so its result can be read in both cases.
    std::vector<refusal::Row> rows = {
        {"tamyyerror null", [] { return tamyyerror(nullptr) == 0; }, refusal::Says::Nothing},
        {"newtamstring null",
         [] { const char* s = newtamstring(nullptr, 5); return s && s[0] == '\0'; },
         refusal::Says::Nothing},
        {"newtamstring negative length",
         [] { const char* s = newtamstring("abc", -1); return s && s[0] == '\0'; },
         refusal::Says::Nothing},
        {"newtamdof null axis", [] { return newtamdof('r', nullptr) == nullptr; }},
        {"newtamdof unknown kind", [&] { return newtamdof('q', x) == nullptr; }},
        // An axis off the coordinate axes is reported and replaced by z.
        {"newtamdof zero axis",
         [] { const float zero[3] = {0, 0, 0}; return alongZ(newtamdof('t', zero)); }},
        {"tamkeepdofs null", [] { return tamkeepdofs(nullptr), true; }, refusal::Says::Nothing},
        {"tamowndofs null", [] { return tamowndofs(nullptr), true; }, refusal::Says::Nothing},
        {"tamreleasedofs null", [] { return tamreleasedofs(nullptr), true; },
         refusal::Says::Nothing},
    };
    // The closure copies all three floats of the axis, and the name spells them out to tell the
    // rows apart. Each one expects the z axis in place of the bad one.
    for (const auto& axis : notFinite)
        rows.push_back({"newtamdof axis (" + std::to_string(axis[0]) + "," +
                            std::to_string(axis[1]) + "," + std::to_string(axis[2]) + ")",
                        [axis] { return alongZ(newtamdof('r', axis)); }});
    refusal::run(rows);
}

// Null arguments are answered in two ways. With nowhere to put a result, tamcast, tamfieldref and
// makeoperator return 0. With a result but a missing type or field, tamcast and tamfieldref return
// 1 and leave the value empty, so a return of 1 alone does not mean that a value was produced.
TEST_F(ParsingRefusals, ParserState)
{
    const auto quiet = refusal::Says::Nothing;
    Chain chain("fig", 2);
    // Working space for the split functions, passed in by the caller along with parts.
    char work[TAM_NAME_MAX];
    // Starts as null pointers. Splitting a null name returns 1 and must leave parts[0] null, so
    // the caller can tell that no piece was found.
    char* parts[3] = {};
    int index = 0;
    // tamkeycount + 5 lies past the end of the keyword table whatever its size, so settamstate has
    // to check the range before using it as an index. Values built as v(1.0f) start out holding a
    // number, so a kind of 0 afterwards shows that the call emptied them.
    refusal::run({
        {"settamstate unknown block",
         [] { return initparser(0) == 1 && settamstate(tamkeycount + 5, nullptr, 0) == 0; }},
        {"gettamstate null outputs",
         [] { return initparser(0) == 1 && gettamstate(nullptr, nullptr, nullptr) == 1; }, quiet},
        {"tamreadinginto null", [] { return initparser(0) == 1 && tamreadinginto(nullptr) == 0; },
         quiet},
        {"tamreplaceobject null", [] { return tamreplaceobject(nullptr, nullptr), true; }, quiet},
        {"tamargumenttext null", [] { return tamargumenttext(nullptr).empty(); }, quiet},
        {"tamexpectconstruct null keyword",
         [&] { return tamexpectconstruct(nullptr, chain.figure) == 0; }, quiet},
        {"tamopenblock null keyword",
         [] { return initparser(0) == 1 && tamopenblock(nullptr, "x") == 1; },
         refusal::Says::Warning},
        {"tamfileref null keyword",
         [] { return initparser(0) == 1 && tamfileref(nullptr, "f", nullptr, "x") == 1; }},
        {"tamopenconstruct null keyword",
         [] { return initparser(0) == 1 && tamopenconstruct(nullptr, nullptr) == 1; }},
        {"tamcast null value", [] { return tamcast(nullptr, "figure", "fig") == 0; }},
        {"tamcast null type",
         [] { tnValue v(1.0f); return tamcast(&v, nullptr, "fig") == 1 && v.kind == 0; }},
        {"tamfieldref null value", [] { return tamfieldref(nullptr, nullptr, "x", 0) == 0; }},
        {"tamfieldref null field",
         [] { tnValue v(1.0f); return tamfieldref(&v, nullptr, nullptr, 0) == 1 && v.kind == 0; }},
        {"tamfieldref negative DOF",
         [&] {
             // The owner is given as a joint's name, which leaves the DOF number -2 as the bad
             // part. The call returns 1, yet v stays empty.
             tnValue v, of("fig.j1");
             return tamfieldref(&v, &of, "displacement", -2) == 1 && v.kind == 0;
         }},
        {"makeoperator null value",
         [] {
             // With no result to fill, the return is 0. The next row gives a result and an
             // operator that is not known, and expects 0 with the result left empty.
             return makeoperator(nullptr, nullptr, nullptr, '+') == 0;
         }},
        {"makeoperator unknown operator",
         [] { tnValue v, a(1.0f); return makeoperator(&v, &a, &a, '%') == 0 && v.kind == 0; }},
        {"findunit null", [] { return findunit(nullptr) == -1; }, quiet},
        {"bindformal null formal", [] { return bindformal(nullptr, nullptr) == nullptr; }},
        {"lookupfigsegment null figure",
         [] { return initparser(0) == 1 && lookupfigsegment("a", nullptr, 0) == nullptr; }, quiet},
        {"lookupfigjoint null figure",
         [] { return initparser(0) == 1 && lookupfigjoint("j", nullptr, 0) == nullptr; }, quiet},
        {"lookupsegsite null segment",
         [] { return initparser(0) == 1 && lookupsegsite("s", nullptr, 0) == nullptr; }, quiet},
        {"lookupitem null name",
         [&] { return lookupitem(nullptr, &index, tnValue::V_NODE, "node") == nullptr; }, quiet},
        {"lookupitem null index",
         [] { return lookupitem("fig.seg0.1", nullptr, tnValue::V_NODE, "node") == nullptr; }},
        {"lookupitem unknown kind",
         [&] { return lookupitem("fig.seg0.1", &index, tnValue::V_FIGURE, "node") == nullptr; }},
        {"splitfigurename null name",
         [&] { return splitfigurename(nullptr, work, parts) == 1 && !parts[0]; }, quiet},
        {"splitfullname null work", [&] { return splitfullname("a.b", nullptr, parts) == 0; }},
        {"splitsitename null parts", [&] { return splitsitename("a.b.c", work, nullptr) == 0; }},
    });
}

TEST_F(ParsingRefusals, Statements)
{
    const auto quiet = refusal::Says::Nothing;
    // A keyword entry made by hand, so the functions that take one can be called without looking
    // it up in the table. The rows capture it by reference, so it must live until the run ends.
    Tamkey key{"location", 0, -1, {nullptr}};
    // The marker 7 differs from the inputs 1, 2 and 3, so a component stored before the refusal
    // shows up.
    float out[3] = {7, 7, 7};
    float vectors[2][3] = {{7, 7, 7}, {7, 7, 7}};
    // Looks at all three components, because a function that stores as it goes could change only
    // the first. Captured by reference, it reads out after the call has been made.
    auto untouched = [&] { return out[0] == 7 && out[1] == 7 && out[2] == 7; };
    std::vector<refusal::Row> rows = {
        {"doassign null name", [] { tnValue v(1.0f); return doassign(nullptr, &v) == 0; }},
        {"doindexassign null name",
         [] { tnValue v(1.0f); return doindexassign(nullptr, 0, &v) == 0; }},
        {"doconnect null", [] { return initparser(0) == 1 && doconnect(nullptr, nullptr) == 1; },
         quiet},
        {"preparevec3 null out",
         [&] { return preparevec3(&key, vec({num(1), num(2), num(3)}), nullptr) == 0; }},
        {"checktype null", [] { return checktype(nullptr, tnValue::V_NUMBER, "x") == 0; }},
        {"checkstring null", [] { return checkstring(nullptr, "x") == nullptr; }},
        {"argfloat null out", [] { tnValue v(1.0f); return argfloat(&v, nullptr) == 0; }},
        {"argvec null out", [] { return argvec(vec({num(1), num(2), num(3)}), nullptr) == 0; }},
        {"parse_a_vec_float null out",
         [] { tnValue v(1.0f); return parse_a_vec_float(&v, nullptr, "x") == 0; }},
        {"valtovectors null out",
         [&] { return valtovectors(vec({num(1), num(2), num(3)}), nullptr, 1, &key) == 0; }},
        {"valtovectors negative room",
         [&] {
             // The list holds one good vector and the output is real, so the 0 can only come from
             // the room of -1.
             return valtovectors(vec({vec({num(1), num(2), num(3)})}), vectors, -1, &key) == 0;
         }},
    };
    // Three values and six functions add 18 rows to the fixed ones above. Both signs of infinity
    // are tried, so a check against an upper limit alone would not be enough.
    for (float bad : {kNaN, kInf, -kInf}) {
        const std::string text = std::to_string(bad);
        rows.push_back({"doindexassign index " + text,
                        [bad] { tnValue v(1.0f); return doindexassign("x", bad, &v) == 0; }});
        rows.push_back({"preparevec3 " + text,
                        [&, bad] {
                            // The bad number comes second. If the 1 before it were stored at once,
                            // out[0] would change from 7 to 1 and the row would fail, so the whole
                            // vector has to be checked before anything is written.
                            return preparevec3(&key, vec({num(1), num(bad), num(3)}), out) == 0 &&
                                   untouched();
                        }});
        rows.push_back({"argfloat " + text,
                        [&, bad] {
                            tnValue v(bad);
                            // The array serves as a pointer to a single float, so out[0] is where
                            // an accepted number would go.
                            return argfloat(&v, out) == 0 && untouched();
                        }});
        rows.push_back({"argvec " + text,
                        [&, bad] {
                            // Here the bad number comes first and the finite ones follow, the
                            // reverse of the order that the preparevec3 row relies on.
                            return argvec(vec({num(bad), num(2), num(3)}), out) == 0 && untouched();
                        }});
        rows.push_back({"parse_a_vec_float " + text,
                        [&, bad] {
                            // A single number in place of a vector, to cover the case where the
                            // value is not a list of three.
                            tnValue v(bad);
                            return parse_a_vec_float(&v, out, "x") == 0 && untouched();
                        }});
        rows.push_back({"valtovectors " + text,
                        [&, bad] {
                            // The first vector is good and only the last number of the second is
                            // bad, so the check has to go through both to the end.
                            tnValue* v = vec({vec({num(1), num(2), num(3)}),
                                              vec({num(1), num(2), num(bad)})});
                            // Only the place of the bad number is compared with its marker. The
                            // row does not say whether the finite numbers before it were stored.
                            return valtovectors(v, vectors, 2, &key) == 0 && vectors[1][2] == 7;
                        }});
    }
    refusal::run(rows);
}

// Arithmetic and conversion treat bad input differently. Without a result to fill, the arithmetic
// functions return 0. When the result cannot be represented they return 1 and leave it empty, and
// division by zero returns 1 with the number 0 and a warning. Callers therefore have to look at
// the kind as well as the return value.
TEST_F(ParsingRefusals, Eval)
{
    const auto quiet = refusal::Says::Nothing;
    // Passed with a room of -1 by two rows, which expect out[0] to be 7 still.
    float out[3] = {7, 7, 7};
    int supplied[3] = {1, 1, 1};
    char* texts[2] = {};
    tnValue values[2];
    // A list with no items: the address of this pointer is valid but the pointer itself is null.
    // GetValue has to refuse it just as it refuses a null address.
    tnValue* none = nullptr;
    // The overflow rows start from finite numbers: 3e38 times 10 and 3e38 plus 3e38 both exceed
    // the largest float, about 3.4e38, and so does 10 to the power 100. Raising -2 to 0.5 has no
    // real result and gives NaN. In each case the result is left empty and does not carry the
    // non-finite number on.
    refusal::run({
        {"evalval null result", [] { tnValue v(1.0f); return evalval(nullptr, &v) == 0; }},
        {"evalvalquiet null result",
         [] { tnValue v(1.0f); return evalvalquiet(nullptr, &v) == 0; }},
        {"evalval null value",
         [] { tnValue r(1.0f); return evalval(&r, nullptr) == 0 && r.kind == 0; }, quiet},
        {"evalop null node",
         [] {
             // Starts at 2 so the row can tell a result left alone from one cleared. A null node
             // is nothing to do: evalop returns 1 and keeps the 2, whereas evalval given a null
             // value returns 0 and empties its result.
             tnValue r(2.0f);
             return evalop(&r, nullptr) == 1 && r.number == 2;
         },
         quiet},
        {"evalop null result",
         [] { return evalop(nullptr, op('+', num(1), num(2))) == 0; }},
        {"addval null result", [] { return addval(nullptr, num(1), num(2)) == 0; }},
        {"subval null left",
         [] {
             // A missing operand is not treated as zero: the result stays empty, although the
             // return is 1.
             tnValue r;
             return subval(&r, nullptr, num(1)) == 1 && r.kind == 0;
         }},
        {"absval null result", [] { return absval(nullptr, num(1)) == 0; }},
        {"divval by zero",
         [] { tnValue r; return divval(&r, num(1), num(0)) == 1 && r.number == 0; },
         refusal::Says::Warning},
        {"mulval overflow",
         [] { tnValue r; return mulval(&r, num(3e38f), num(10)) == 1 && r.kind == 0; }},
        {"addval overflow",
         [] { tnValue r; return addval(&r, num(3e38f), num(3e38f)) == 1 && r.kind == 0; }},
        {"powval overflow",
         [] { tnValue r; return powval(&r, num(10), num(100)) == 1 && r.kind == 0; }},
        {"powval NaN",
         [] { tnValue r; return powval(&r, num(-2), num(0.5f)) == 1 && r.kind == 0; }},
        {"valtovec null out",
         [] { return valtovec(nullptr, 3, vec({num(1), num(2), num(3)})) == 0; }},
        {"valtovec negative room",
         [&] { return valtovec(out, -1, vec({num(1), num(2), num(3)})) == 3 && out[0] == 7; },
         quiet},
        {"valtopartialvec null supplied",
         [&] { return valtopartialvec(out, nullptr, 3, vec({num(1), num(2), num(3)})) == 0; }},
        {"valtopartialvec negative room",
         [&] {
             // The return is the number of items in the list, 3, not the number stored. With a
             // room of -1 nothing is stored, so a caller must not take the return as the count of
             // entries it can read.
             return valtopartialvec(out, supplied, -1, vec({num(1), num(2), num(3)})) == 3 &&
                    out[0] == 7;
         },
         quiet},
        {"valtostringvec null out", [] { return valtostringvec(nullptr, 2, str("a")) == 0; }},
        {"valtostringvec negative room",
         [&] { return valtostringvec(texts, -1, str("a")) == 1 && !texts[0]; }, quiet},
        {"valtoarray null out", [] { return valtoarray(nullptr, 2, num(1)) == 0; }},
        {"valtoarray negative room",
         [&] { return valtoarray(values, -1, num(1)) == 0 && values[0].kind == 0; }, quiet},
        {"valtostring null", [] { return valtostring(nullptr) == nullptr; }, quiet},
        {"valtovarname null", [] { return valtovarname(nullptr) == nullptr; }, quiet},
        {"countvals null", [] { return countvals(nullptr) == 0; }, quiet},
        {"GetValue null list", [&] { return GetValue(nullptr, tnValue::V_NUMBER, out) == 0; }},
        {"GetValue empty list", [&] { return GetValue(&none, tnValue::V_NUMBER, out) == 0; }},
        {"GetValue null out takes without storing",
         [] { tnValue* list = num(1); return GetValue(&list, tnValue::V_NUMBER, nullptr) == 1; },
         quiet},
        {"GetValue unknown kind",
         [&] { tnValue* list = num(1); return GetValue(&list, 999, out) == 0; }},
        {"GetString null list", [] { return GetString(nullptr).empty(); }},
        {"evaltext null", [] { std::string t; return !evaltext(nullptr, t); }, quiet},
    });
}

TEST_F(ParsingRefusals, Builtins)
{
    // Passed straight to the built-ins, which take the keyword entry as their third argument. It
    // stands in the test's scope because the closures hold it by reference.
    Tamkey key{"f", 0, -1, {nullptr}};
    // The rows that call a built-in directly bypass dofuncall, so each function has to check its
    // own result pointer. The letter "w" is a text that tamfunc_rdof does not accept as an axis,
    // and the result must stay empty.
    std::vector<refusal::Row> rows = {
        {"dofuncall null result", [] { return dofuncall(nullptr, "xyz", nullptr) == 0; }},
        {"dofuncall null name",
         [] { tnValue r; return dofuncall(&r, nullptr, nullptr) == 0 && r.kind == 0; }},
        {"tamfunc_ref null result", [&] { return tamfunc_ref(nullptr, nullptr, &key) == 0; }},
        {"tamfunc_xyz null result",
         [&] { return tamfunc_xyz(nullptr, vec({num(1), num(2), num(3)}), &key) == 0; }},
        {"tamfunc_abs null result", [&] { return tamfunc_abs(nullptr, num(1), &key) == 0; }},
        {"tamfunc_rdof unknown letter",
         [&] { tnValue r; return tamfunc_rdof(&r, str("w"), &key) == 0 && r.kind == 0; }},
    };
    using Builtin = int (*)(tnValue*, tnValue*, Tamkey*);
    // The built-ins share one signature, so they can be called through a pointer from one table.
    // The count picks the argument list: four numbers for quat and three for the others.
    const struct {
        const char* name;
        Builtin call;
        int count;
    } numeric[] = {{"xyz", tamfunc_xyz, 3},   {"trans", tamfunc_trans, 3},
                   {"scale", tamfunc_scale, 3}, {"quat", tamfunc_quat, 4},
                   {"R", tamfunc_rdof, 3},     {"T", tamfunc_tdof, 3}};
    for (const auto& f : numeric) {
        for (float bad : {kNaN, kInf}) {
            // Six functions with two values each add 12 rows. The table entry is captured by copy
            // and the keyword by reference.
            rows.push_back({std::string(f.name) + " with " + std::to_string(bad),
                            [&key, f, bad] {
                                // The bad number is never the first one: quat gets (1, 0, bad, 0)
                                // and the others (1, bad, 0). A function that looked only at its
                                // first argument would accept these lists.
                                tnValue* args = f.count == 4
                                                    ? vec({num(1), num(0), num(bad), num(0)})
                                                    : vec({num(1), num(bad), num(0)});
                                tnValue r;
                                // Both signs of refusal are required: a return of 0 and a result
                                // with nothing in it.
                                return f.call(&r, args, &key) == 0 && r.kind == 0;
                            }});
        }
    }
    refusal::run(rows);
}

// The value's setters keep what the text gave, numbers that are not finite included: the checks
// that hand a number on to a field refuse those (Statements). What names nothing is refused here.
TEST_F(ParsingRefusals, Value)
{
    const auto quiet = refusal::Says::Nothing;
    Chain chain("fig", 2);
    // Holds a number, so asking it for a matrix or a vector has to return 0 whatever pointer is
    // supplied.
    tnValue kept(3.0f);
    // A setter given null empties the value and does not keep the old contents: v starts as 1 in
    // these rows and must end with kind 0. The release functions return nothing to compare, so
    // their rows pass once the call has come back.
    refusal::run({
        {"set null text",
         [] {
             tnValue v(1.0f);
             // The cast chooses among the setters for text, matrix and vector. A bare nullptr
             // would fit each of these pointer types equally well and would not compile.
             v.set(static_cast<const char*>(nullptr));
             return v.kind == 0;
         },
         quiet},
        {"set null matrix",
         [] {
             tnValue v(1.0f);
             v.set(static_cast<gMatrix*>(nullptr));
             return v.kind == 0;
         },
         quiet},
        {"set null vector",
         [] {
             tnValue v(1.0f);
             v.set(static_cast<gVector*>(nullptr));
             return v.kind == 0;
         },
         quiet},
        {"setItem unknown kind",
         [&] {
             tnValue v(1.0f);
             // The segment is real but V_FIGURE is not a kind that setItem stores, so the value is
             // emptied and does not hold a pointer under the wrong kind.
             v.setItem(tnValue::V_FIGURE, chain.segments[0], 0);
             return v.kind == 0;
         },
         quiet},
        {"set DOF -2",
         [&] { tnValue v(1.0f); v.set(chain.joints[0], -2); return v.kind == 0; }},
        {"get null matrix", [&] { gMatrix* m = nullptr; return kept.get(m) == 0; }, quiet},
        {"get null vector", [&] { gVector* g = nullptr; return kept.get(g) == 0; }, quiet},
        {"copy of null",
         [] {
             // The cast selects the constructor that copies from another value, since a value can
             // also be built from text.
             tnValue v(static_cast<const tnValue*>(nullptr));
             return v.kind == 0;
         },
         quiet},
        {"dupval null", [] { return dupval(nullptr) == nullptr; }, quiet},
        {"freeval null", [] { return freeval(nullptr), true; }, quiet},
        {"destroy null", [] { return tnValue::destroy(nullptr), true; }, quiet},
        {"reportstale null", [] { return reportstale(nullptr) == 0; }, quiet},
        {"valname 999", [] { return std::string(valname(999)) == "?"; }, quiet},
    });
}

// The reporters take whatever they are given: a null text or segment is reported as empty.
TEST_F(ParsingRefusals, FieldReports)
{
    // The result of each reporter is dropped by the comma, so a row rests on the call coming back
    // and on the message it sends. No row here is quiet. The item and length rows also pass -3 and
    // -1, so negative positions have to be reported without being used as an index.
    refusal::run({
        {"invalidvecelem null", [] { return invalidvecelem(nullptr, nullptr), true; }},
        {"invaliditem null", [] { return invaliditem(nullptr, -3, -1, nullptr), true; }},
        {"invaliditemblock null", [] { return invaliditemblock(nullptr, nullptr), true; }},
        {"invalidblock null", [] { return invalidblock(nullptr), true; }},
        {"invalidexpr null", [] { return invalidexpr(nullptr), true; }},
        {"invalidfield null", [] { return invalidfield(nullptr, nullptr), true; }},
        {"invalidveclen null", [] { return invalidveclen(nullptr, -1), true; }},
    });
}

} // namespace
