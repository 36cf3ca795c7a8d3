#pragma once
// A small reader of description-language expressions for tests that check what the writer prints
// against what reading gives back. It lexes the text with the library's lexer and builds the tree
// the grammar builds: "+" loosest, then "-", then "*" and "/", then "^", then unary minus, every
// binary operator grouping to the left; a unit word or a cast after an operand, and "->" field
// references, bind tightest. Lists, "$", "@", function calls (abs, trans, scale, xyz, quat, R and
// T as the built-ins make them; any other name an unresolved call) and casts of scene objects
// follow the grammar's actions. Trees are new-family values (tnValue::destroy).
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Unit.h"
#include "tnConstraint.h"
#include "tnDOF.h"
#include "tnEval.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnLexer.h"
#include "tnMatrix.h"
#include "tnNames.h"
#include "tnRotation.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "support/ValueTrees.h"
#include "tnValue.h"

class ExpressionReader {
public:
    // The value of the whole text, or null (with why() telling) when it is no single expression.
    tnValue* read(const char* text)
    {
        tokens_.clear();
        at_ = 0;
        problem_.clear();
        sinitlex(text, "reader: ");
        for (int kind = dolex(); kind != LX_EOF; kind = dolex())
            if (kind != LX_NEWLINE && kind != LEX_KIND_PUNCT)
                tokens_.push_back({kind, std::string(lextext, static_cast<size_t>(lexleng))});
        terminatelex();
        tnValue* value = expression();
        if (problem_.empty() && at_ != tokens_.size())
            fail("text after the expression");
        if (!problem_.empty()) {
            tnValue::destroy(value);
            return nullptr;
        }
        return value;
    }

    const std::string& why() const { return problem_; }

private:
    struct Token {
        int kind;
        std::string text;
    };

    // Binary operators by binding, loosest first.
    static constexpr int LOOSEST = 0;
    static constexpr int TIGHTEST_BINARY = 3;

    static bool isOperatorAt(int level, int kind)
    {
        switch (level) {
        case 0: return kind == LX_PLUS;
        case 1: return kind == LX_MINUS;
        case 2: return kind == LX_TIMES || kind == LX_DIVIDE;
        default: return kind == LEX_KIND_CARET;
        }
    }

    static char operatorOf(int kind)
    {
        switch (kind) {
        case LX_PLUS: return '+';
        case LX_MINUS: return '-';
        case LX_TIMES: return '*';
        case LX_DIVIDE: return '/';
        default: return '^';
        }
    }

    int peek(size_t ahead = 0) const
    {
        return at_ + ahead < tokens_.size() ? tokens_[at_ + ahead].kind : LX_EOF;
    }
    const std::string& take() { return tokens_[at_++].text; }
    void fail(const std::string& why)
    {
        if (problem_.empty())
            problem_ = why;
    }
    bool expect(int kind)
    {
        if (peek() == kind) {
            ++at_;
            return true;
        }
        fail("expected token " + std::to_string(kind));
        return false;
    }

    tnValue* expression() { return binary(LOOSEST); }

    tnValue* binary(int level)
    {
        if (level > TIGHTEST_BINARY)
            return unary();
        tnValue* left = binary(level + 1);
        while (problem_.empty() && isOperatorAt(level, peek())) {
            char oper = operatorOf(tokens_[at_++].kind);
            left = op(oper, left, binary(level + 1));
        }
        return left;
    }

    tnValue* unary()
    {
        if (peek() == LX_MINUS) {
            ++at_;
            return op('-', unary());
        }
        return postfix(primary());
    }

    // Unit words, casts and field references after an operand.
    tnValue* postfix(tnValue* value)
    {
        while (problem_.empty()) {
            if (peek() == LX_IDENTIFIER) {
                value = unitOrCast(value, take());
            } else if (peek() == LX_ARROW) {
                ++at_;
                value = fieldReference(value);
            } else {
                break;
            }
        }
        return value;
    }

    tnValue* primary()
    {
        switch (peek()) {
        case LX_NUMBER: return new tnValue(std::strtof(take().c_str(), nullptr));
        case LEX_KIND_HEXNUMBER:
            return new tnValue(static_cast<float>(std::strtol(take().c_str(), nullptr, 0)));
        case LX_STRING: return new tnValue(take().c_str());
        case LX_DOLLARSIGN:
        case LEX_KIND_COLON: return kindOnly(tnValue::V_UNSUPPLIED);
        case LEX_KIND_ATSIGN: return kindOnly(tnValue::V_ATSIGN);
        case LX_LPAREN: return list();
        case LX_IDENTIFIER: {
            std::string name = take();
            if (peek() == LX_LPAREN)
                return call(name, list());
            return variable(name);
        }
        default:
            fail("no operand");
            return nullptr;
        }
    }

    tnValue* kindOnly(tnValue::vType kind)
    {
        ++at_;
        return ofKind(kind);
    }

    static tnValue* variable(const std::string& name)
    {
        tnValue* v = ofKind(tnValue::V_VARIABLE);
        std::strncpy(v->text, name.c_str(), tnValue::STRING_SIZE - 1);
        return v;
    }

    // "(" ")" is no value; one expression is itself, a vector in parentheses becomes a vector of
    // one vector; two or more make a vector.
    tnValue* list()
    {
        expect(LX_LPAREN);
        if (peek() == LX_RPAREN) {
            ++at_;
            return nullptr;
        }
        std::vector<tnValue*> items{expression()};
        while (problem_.empty() && peek() == LX_COMMA) {
            ++at_;
            items.push_back(expression());
        }
        expect(LX_RPAREN);
        if (items.size() == 1 && (items[0] == nullptr || items[0]->kind != tnValue::V_VECTOR))
            return items[0];
        tnValue* v = ofKind(tnValue::V_VECTOR);
        for (size_t i = items.size(); i-- > 0;) {
            if (items[i] == nullptr)
                continue;
            items[i]->next = static_cast<tnValue*>(v->ref.object);
            v->ref.object = items[i];
        }
        return v;
    }

    // A transform built from n numbers, as the built-ins make them.
    static tnValue* transform(const std::string& name, tnValue* args)
    {
        float a[4] = {0, 0, 0, 0};
        int n = name == "quat" ? 4 : 3;
        tnValue* v = new tnValue();
        if (valtovec(a, n, args) == n) {
            gMatrix m;
            if (name == "trans")
                transtomatrix(m.m, a[0], a[1], a[2]);
            else if (name == "scale")
                scaletomatrix(m.m, a[0], a[1], a[2]);
            else if (name == "xyz")
                xyztomatrix(m.m, a[0] * 0.017453292f, a[1] * 0.017453292f, a[2] * 0.017453292f);
            else
                qtomatrix(m.m, a);
            v->set(&m);
        }
        tnValue::destroy(args);
        return v;
    }

    // R(x), R(-y) and their kin, as the built-ins make them.
    static tnValue* dof(char letter, tnValue* args)
    {
        tnValue* v = new tnValue();
        const tnValue* axisText = args;
        float sign = 1.0f;
        if (args && args->kind == tnValue::V_OPERATOR && args->op.oper == '-' && !args->op.right) {
            axisText = args->op.left;
            sign = -1.0f;
        }
        const char* text = valtostring(const_cast<tnValue*>(axisText));
        if (text && text[0] >= 'x' && text[0] <= 'z') {
            float axis[3] = {0, 0, 0};
            axis[text[0] - 'x'] = sign;
            v->set(NewDof(letter, axis));
        }
        tnValue::destroy(args);
        return v;
    }

    static tnValue* call(const std::string& name, tnValue* args)
    {
        if (name == "abs")
            return args ? op('a', args) : new tnValue();
        if (name == "trans" || name == "scale" || name == "xyz" || name == "quat")
            return transform(name, args);
        if (name == "R" || name == "T")
            return dof(name == "R" ? 'r' : 't', args);
        tnValue* v = ofKind(tnValue::V_FUNCALL);
        v->call.name = strdup(name.c_str());
        v->call.args = args;
        return v;
    }

    // After a bare word, the object of that type named by the word; after a number, the number in
    // the unit's base.
    tnValue* unitOrCast(tnValue* value, const std::string& word)
    {
        if (value && value->kind == tnValue::V_VARIABLE) {
            tnValue* object = cast(value->text, word);
            tnValue::destroy(value);
            return object;
        }
        tnValue number;
        evalval(&number, value);
        tnValue::destroy(value);
        if (number.kind != tnValue::V_NUMBER) {
            fail("unit after no number");
            return new tnValue();
        }
        for (int row = 0; row < NUNITS; ++row)
            if (word == unitvalues[row].name)
                return new tnValue(number.number * unitvalues[row].factor);
        fail("no unit " + word);
        return new tnValue(number.number);
    }

    static tnValue* cast(const std::string& type, const std::string& name)
    {
        std::vector<char> copy(name.begin(), name.end());
        copy.push_back('\0');
        char* path = copy.data();
        tnValue* v = new tnValue();
        if (type == "figure")
            v->set(static_cast<tnFigure*>(FindFigureByName(0, &path)));
        else if (type == "segment")
            v->set(static_cast<tnSegment*>(FindSegmentByName(nullptr, &path)));
        else if (type == "site")
            v->set(static_cast<tnSite*>(FindSiteByName(nullptr, &path)));
        else if (type == "joint")
            v->set(static_cast<tnJoint*>(FindJointByName(nullptr, &path)));
        else if (type == "constraint")
            v->set(FindConstraintByName(0, &path));
        if (v->ref.object == nullptr || (type != "constraint" && path != nullptr))
            v->nil();
        return v;
    }

    // name->displacement or name->displacement[i]: a joint DOF reference.
    tnValue* fieldReference(tnValue* value)
    {
        std::string field = peek() == LX_IDENTIFIER ? take() : "";
        short index = -1;
        if (peek() == LX_LBRACKET) {
            ++at_;
            if (peek() == LX_NUMBER)
                index = static_cast<short>(std::atoi(take().c_str()));
            expect(LX_RBRACKET);
        }
        const char* name = valtostring(value);
        std::vector<char> copy;
        if (name)
            copy.assign(name, name + std::strlen(name) + 1);
        tnValue::destroy(value);
        tnValue* v = new tnValue();
        if (field != "displacement" || copy.empty()) {
            fail("no joint displacement reference");
            return v;
        }
        char* path = copy.data();
        tnJointImp* joint = FindJointByName(nullptr, &path);
        if (joint)
            v->set(static_cast<tnJoint*>(joint), index);
        return v;
    }

    std::vector<Token> tokens_;
    size_t at_ = 0;
    std::string problem_;
};
