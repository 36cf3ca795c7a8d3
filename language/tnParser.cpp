// The parser's driver, token reader and error reporter, the statement pools and the small value
// actions of the grammar.
#include "tnParser.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

#include "Chunker.h"
#include "DofPhys.h"
#include "Unit.h"
#include "language/tnParserActions.h"
#include "tamselParser.hpp"
#include "tnArguments.h"
#include "tnDeferredDestruction.h"
#include "tnDOF.h"
#include "tnEval.h"
#include "tnLexer.h"
#include "tnMessages.h"
#include "tnNames.h"
#include "tnParserState.h"
#include "tnScene.h"
#include "tnReaders.h"

tnValue parsevalue;
int tamlasterrors = 0;

namespace {

constexpr int VALUES_PER_BLOCK = 64;
constexpr int STRING_BLOCK = 1024;

Chunker* valuePool()
{
    static Chunker* pool = newchunker(sizeof(tnValue), VALUES_PER_BLOCK, "tamval");
    return pool;
}

Chunker* stringPool()
{
    static Chunker* pool = newchunker(1, STRING_BLOCK, "tamstring");
    return pool;
}

// Texts longer than a pool block live here until the next parse begins.
std::vector<std::unique_ptr<char[]>>& longTexts()
{
    static std::vector<std::unique_ptr<char[]>> texts;
    return texts;
}

// DOF records that belong to the reading (see newtamdof). Never destroyed: those left at exit stay
// reachable rather than lost.
std::unordered_set<tnDOF*>& readingDofs()
{
    static auto* dofs = new std::unordered_set<tnDOF*>;
    return *dofs;
}

// Records are freed one at a time; a kept neighbour loses its link to them first.
void freeReadingDofs()
{
    auto& dofs = readingDofs();
    for (tnDOF* dof : dofs) {
        if (dof->prev && !dofs.count(dof->prev))
            dof->prev->next = nullptr;
        if (dof->next && !dofs.count(dof->next))
            dof->next->prev = nullptr;
    }
    for (tnDOF* dof : dofs) {
        dof->next = nullptr;
        DeleteDof(dof);
    }
    dofs.clear();
}

// Only a bare word is a keyword: a quoted "to" or "connect" stays a string, so that any text the
// writer quotes reads back as itself.
int wordToken(int kind)
{
    if (kind == LX_IDENTIFIER && lexleng == 7 && std::strcmp(lextext, "connect") == 0)
        return TAM_CONNECT;
    if (kind == LX_IDENTIFIER && lexleng == 2 && std::strcmp(lextext, "to") == 0)
        return TAM_TO;
    if (lexleng >= LEX_TEXT_SIZE) {
        error("String is too long - if it contains an absolute pathname, try replacing it with a "
              "relative one.\n");
        return TAM_END;
    }
    tamyylval.text = newtamstring(lextext, lexleng);
    return kind == LX_STRING ? TAM_STRING : TAM_IDENTIFIER;
}

// A float to an int without overflow: out-of-range values stop at the ends, NaN gives 0.
int clampToInt(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<float>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<float>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

void setText(tnValue* value, tnValue::vType kind, const char* text)
{
    value->kind = kind;
    std::strncpy(value->text, text ? text : "", tnValue::STRING_SIZE - 1);
    value->text[tnValue::STRING_SIZE - 1] = '\0';
}

// A name too long to be held inline is held whole in a copy that lasts until the next parse begins,
// as long as parsevalue may show it: object names and full names read back uncut.
void setVariable(tnValue* value, const char* name)
{
    const size_t length = name ? std::strlen(name) : 0;
    if (length < static_cast<size_t>(tnValue::STRING_SIZE)) {
        setText(value, tnValue::V_VARIABLE, name);
        return;
    }
    longTexts().emplace_back(new char[length + 1]);
    std::memcpy(longTexts().back().get(), name, length + 1);
    value->kind = tnValue::V_LONGVARIABLE;
    value->ref.object = longTexts().back().get();
}

}  // namespace

int tamparse()
{
    tnDeferredDestruction deferred;
    int saved = seterrorcnt(0);
    // Parts that react to changes (the centre-of-mass site, skins) wait while a file is read.
    const unsigned parsing = env ? env->inParser : 0;
    if (env)
        env->inParser = 1;
    tamyyparse();
    if (env)
        env->inParser = parsing;
    tamcleanup();
    tamlasterrors = seterrorcnt(saved);
    return 1;
}

int tamyylex()
{
    for (;;) {
        int kind = dolex();
        switch (kind) {
        case LX_EOF: return TAM_END;
        case LX_COMMA: return TAM_COMMA;
        case LX_LPAREN: return TAM_LPAREN;
        case LX_RPAREN: return TAM_RPAREN;
        case LX_LBRACKET: return TAM_LBRACKET;
        case LX_RBRACKET: return TAM_RBRACKET;
        case LX_LBRACE: return TAM_LBRACE;
        case LX_RBRACE: return TAM_RBRACE;
        case LX_SEMI: return TAM_SEMI;
        case LX_ARROW: return TAM_ARROW;
        case LX_ASSIGN: return TAM_ASSIGN;
        case LX_PLUS: return TAM_PLUS;
        case LX_MINUS: return TAM_MINUS;
        case LX_TIMES: return TAM_TIMES;
        case LX_DIVIDE: return TAM_DIVIDE;
        case LX_STRING:
        case LX_IDENTIFIER: return wordToken(kind);
        case LX_NUMBER:
            tamyylval.number = std::strtof(lextext, nullptr);
            return TAM_NUMBER;
        case LEX_KIND_HEXNUMBER:
            tamyylval.number = static_cast<float>(std::strtoll(lextext, nullptr, 0));
            return TAM_NUMBER;
        case LX_DOLLARSIGN:
        case LEX_KIND_COLON: return TAM_DOLLAR;
        case LEX_KIND_CARET: return TAM_CARET;
        case LEX_KIND_ATSIGN: return TAM_ATSIGN;
        case LX_NEWLINE:
        case LEX_KIND_PUNCT: resetlexline(); break;
        default: return TAM_INVALID;
        }
    }
}

// The generator's own words are given in the language's.
int tamyyerror(const char* message)
{
    if (!message)
        return 0;
    if (std::strcmp(message, "syntax error") == 0)
        error("parse error");
    else if (std::strcmp(message, "memory exhausted") == 0)
        error("parser stack overflow");
    else
        error("%s", message);
    return 1;
}

tnValue* newtamval()
{
    void* room = chunkeralloc(valuePool(), 1);
    if (!room) {
        // Unreachable while one record fits a block; a leaked record beats a null value.
        static tnValue spare;
        spare.nil();
        return &spare;
    }
    return new (room) tnValue();
}

char* newtamstring(const char* text, int length)
{
    // No text is the empty text: the room would otherwise hold whatever the pool held.
    if (length < 0 || !text)
        length = 0;
    char* room = nullptr;
    if (length + 1 <= STRING_BLOCK) {
        room = static_cast<char*>(chunkeralloc(stringPool(), length + 1));
    } else {
        longTexts().emplace_back(new char[static_cast<size_t>(length) + 1]);
        room = longTexts().back().get();
    }
    if (text)
        std::memcpy(room, text, static_cast<size_t>(length));
    room[length] = '\0';
    return room;
}

tnDOF* newtamdof(char kind, const float axis[3])
{
    if (!tnGiven(axis, "newtamdof", "axis"))
        return nullptr;
    if (kind != 'r' && kind != 't') {
        error("newtamdof: no DOF kind '%c'\n", kind);
        return nullptr;
    }
    tnDOF* dof = NewDof(kind, axis);
    if (dof)
        readingDofs().insert(dof);
    return dof;
}

tnDOF* tamcopydofs(const tnDOF* chain)
{
    tnDOF* first = nullptr;
    tnDOF* last = nullptr;
    for (; chain; chain = chain->next) {
        tnDOF* dof = new tnDOF(*chain);
        dof->phys = chain->phys ? new DofPhys(*chain->phys) : nullptr;
        dof->next = nullptr;
        dof->prev = last;
        if (last)
            last->next = dof;
        else
            first = dof;
        last = dof;
        readingDofs().insert(dof);
    }
    return first;
}

void tamkeepdofs(tnDOF* chain)
{
    for (; chain; chain = chain->next)
        readingDofs().erase(chain);
}

// ---- grammar actions ----

void tambegin()
{
    freechunker(valuePool());
    freechunker(stringPool());
    longTexts().clear();
    freeReadingDofs();
    tamlasterrors = 0;
}

void tamstatementdone()
{
    if (gettammode() == 1)
        lexend = 1;
}

void tamrewind()
{
    clearchunker(valuePool());
    clearchunker(stringPool());
}

void tamclose(int depthBefore)
{
    if (gettamdepth() > depthBefore)
        poptamstate();
}

int tamopenfileref(const char* keyword, const char* file, tnValue* args, const char* name)
{
    int depth = gettamdepth();
    tamfileref(keyword, file, args, name);
    if (gettamdepth() > depth && pushtamstate())
        poptamstate();
    return depth;
}

void tamsetparsevalue(tnValue* value)
{
    if (value)
        parsevalue = *value;
    else
        parsevalue.nil();
}

void tamsetvariable(const char* name)
{
    parsevalue.nil();
    setVariable(&parsevalue, name);
}

void tamreport(const char* message) { error("%s", message); }

char* tamnumbername(float number)
{
    char text[16];
    int length = std::snprintf(text, sizeof text, "%d", clampToInt(number));
    return newtamstring(text, length);
}

tnValue* tamkindvalue(tnValue::vType kind)
{
    tnValue* value = newtamval();
    value->kind = kind;
    return value;
}

tnValue* tamoperator(tnValue* left, tnValue* right, int op)
{
    tnValue* value = newtamval();
    makeoperator(value, left, right, op);
    return value;
}

// After a bare word the pair is a cast; after anything else a unit.
tnValue* tamunitorcast(tnValue* value, const char* word)
{
    tnValue* result = newtamval();
    if (const char* type = valtovarname(value)) {
        tamcast(result, type, word);
        return result;
    }
    tnValue number;
    evalval(&number, value);
    if (number.kind != tnValue::V_NUMBER) {
        error("malformed cast/unit expression\n");
        return result;
    }
    int row = findunit(word);
    if (row >= 0)
        number.number *= unitvalues[row].factor;
    else
        error("invalid unit: %s\n", word);
    result->set(number.number);
    return result;
}

tnValue* tamvariable(const char* name)
{
    tnValue* value = newtamval();
    setVariable(value, name);
    return value;
}

// A long text stays in the string pool; copies of the value make their own.
tnValue* tamstringvalue(const char* text)
{
    tnValue* value = newtamval();
    if (std::strlen(text) < static_cast<size_t>(tnValue::STRING_SIZE)) {
        setText(value, tnValue::V_STRING, text);
    } else {
        value->kind = tnValue::V_LONGSTRING;
        value->ref.object = const_cast<char*>(text);
    }
    return value;
}

namespace {

// Empty parentheses among a list's elements are an empty list, which is written back as such.
tnValue* orEmptyList(tnValue* element)
{
    return element ? element : tamkindvalue(tnValue::V_VECTOR);
}

}  // namespace

tnValue* tammoreexprs(tnValue* more, tnValue* next)
{
    if (!more)
        more = tamkindvalue(tnValue::V_VECTOR);
    tnValue* element = orEmptyList(next);
    element->next = static_cast<tnValue*>(more->ref.object);
    more->ref.object = element;
    return more;
}

tnValue* tamlist(tnValue* first, tnValue* more)
{
    if (!more) {
        // "(())": the parentheses around an empty list.
        first = orEmptyList(first);
        if (first->kind != tnValue::V_VECTOR)
            return first;
        tnValue* wrapper = tamkindvalue(tnValue::V_VECTOR);
        wrapper->ref.object = first;
        return wrapper;
    }
    tnValue* reversed = nullptr;
    for (tnValue* element = static_cast<tnValue*>(more->ref.object); element;) {
        tnValue* rest = element->next;
        element->next = reversed;
        reversed = element;
        element = rest;
    }
    tnValue* head = orEmptyList(first);
    head->next = reversed;
    more->ref.object = head;
    return more;
}

int tamtoint(float value) { return clampToInt(value); }
