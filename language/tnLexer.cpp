// The lexer's token reading: character classes and the readers of numbers, names, strings and
// comments.
#include "tnLexer.h"

#include <algorithm>
#include <array>

#include "language/tnLexerInput.h"
#include "tnMessages.h"

const char* const lextokennames[LX_NEWLINE + 1] = {
    "LX_EOF",        "LX_COMMA",  "LX_LPAREN",     "LX_RPAREN",  "LX_LBRACKET", "LX_RBRACKET",
    "LX_LBRACE",     "LX_RBRACE", "LX_SEMI",       "LX_ARROW",   "LX_ASSIGN",   "LX_PLUS",
    "LX_MINUS",      "LX_TIMES",  "LX_DIVIDE",     "LX_STRING",  "LX_NUMBER",   "LX_IDENTIFIER",
    "LX_INVALID",    "LX_DOLLARSIGN", "LX_NEWLINE"};

char lextext[LEX_TEXT_SIZE];
int lexleng = 0;

namespace {

constexpr int SKIPPED = 0x80;        // bit of a class whose character is skipped
constexpr int CLASS_BLANK = 0x80;
constexpr int CLASS_SLASH = 0x81;
constexpr int CLASS_END = 0;

constexpr std::array<unsigned char, 128> makeClasses()
{
    std::array<unsigned char, 128> table{};
    for (int c = 1; c < 0x20; ++c)
        table[c] = LX_INVALID;
    table['\t'] = table[' '] = CLASS_BLANK;
    table['\n'] = LX_NEWLINE;
    for (char c : {'\'', '<', '>', '?', '\\', '`'})
        table[static_cast<unsigned char>(c)] = LX_INVALID;
    for (char c : {'!', '#', '%', '&', '|', '~'})
        table[static_cast<unsigned char>(c)] = LEX_KIND_PUNCT;
    for (int c = '0'; c <= '9'; ++c)
        table[c] = LX_NUMBER;
    for (int c = 'A'; c <= 'Z'; ++c)
        table[c] = table[c + 'a' - 'A'] = LX_IDENTIFIER;
    table['.'] = LX_NUMBER;
    table['_'] = LX_IDENTIFIER;
    table[','] = LX_COMMA;
    table['('] = LX_LPAREN;
    table[')'] = LX_RPAREN;
    table['['] = LX_LBRACKET;
    table[']'] = LX_RBRACKET;
    table['{'] = LX_LBRACE;
    table['}'] = LX_RBRACE;
    table[';'] = LX_SEMI;
    table['='] = LX_ASSIGN;
    table['+'] = LX_PLUS;
    table['-'] = LX_MINUS;
    table['*'] = LX_TIMES;
    table['/'] = CLASS_SLASH;
    table['"'] = LX_STRING;
    table['$'] = LX_DOLLARSIGN;
    table[':'] = LEX_KIND_COLON;
    table['^'] = LEX_KIND_CARET;
    table['@'] = LEX_KIND_ATSIGN;
    table[0x7F] = CLASS_END;
    return table;
}

constexpr std::array<unsigned char, 128> classes = makeClasses();

// Bytes 128 to 255 are invalid outside strings, like the control characters.
int lexclass(int c) { return c < 128 ? classes[c] : static_cast<int>(LX_INVALID); }

bool isDigit(int c) { return c >= '0' && c <= '9'; }

bool isHexDigit(int c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool continuesName(int c)
{
    int cls = lexclass(c);
    return cls == LX_NUMBER || cls == LX_IDENTIFIER || cls == LEX_KIND_PUNCT;
}

// Token text: characters beyond the buffer are counted but not stored.
class TokenText {
public:
    TokenText() { lexleng = 0; }
    ~TokenText() { lextext[std::min(lexleng, LEX_TEXT_SIZE - 1)] = '\0'; }
    void put(int c)
    {
        if (lexleng < LEX_TEXT_SIZE - 1)
            lextext[lexleng] = static_cast<char>(c);
        lexleng = std::min(lexleng + 1, LEX_TEXT_SIZE);
        last_ = c;
    }
    int last() const { return last_; }

private:
    int last_ = 0;
};

void newline()
{
    ++lexcurrent()->line;
    lexechocount = 0;
}

// The rest of a hexadecimal number after its "0".
int readHex(TokenText& text, int c)
{
    text.put(c);
    for (c = lexget(); isHexDigit(c); c = lexget())
        text.put(c);
    lexhold(c);
    return LEX_KIND_HEXNUMBER;
}

// Digits with one "." and one exponent; an exponent sign other than "-" ends the number.
int readNumber(int c)
{
    TokenText text;
    bool dot = false;
    bool exponent = false;
    for (;;) {
        text.put(c);
        dot = dot || c == '.';
        c = lexget();
        if (isDigit(c) || (c == '.' && !dot && !exponent))
            continue;
        if ((c == 'e' || c == 'E') && !exponent) {
            exponent = true;
            text.put(c);
            c = lexget();
            if (isDigit(c) || c == '-')
                continue;
        }
        break;
    }
    if ((c == 'x' || c == 'X') && text.last() == '0')
        return readHex(text, c);
    lexhold(c);
    return LX_NUMBER;
}

// A name: dotted full names and the punctuation ! # % & | ~ stay in one token.
int readIdentifier(int c)
{
    TokenText text;
    for (; continuesName(c); c = lexget())
        text.put(c);
    lexhold(c);
    return LX_IDENTIFIER;
}

// Up to the closing quote or the end of input; only \" is an escape.
int readString()
{
    TokenText text;
    for (int c = lexget(); c != '"'; c = lexget()) {
        if (c == 0) {
            lexhold(0);  // a zero byte ends the input here, not just the string
            break;
        }
        if (c != '\\') {
            text.put(c);
            continue;
        }
        c = lexget();
        if (c != '"')
            text.put('\\');
        if (c == 0) {
            lexhold(0);
            break;
        }
        text.put(c);
    }
    return LX_STRING;
}

// Skips to the first "*/"; false when the input ends first.
bool skipComment()
{
    int previous = 0;
    for (int c = lexget(); c != 0; c = lexget()) {
        if (c == '\n')
            newline();
        if (previous == '*' && c == '/')
            return true;
        previous = c;
    }
    return false;
}

int readMinus()
{
    int c = lexget();
    if (c == '>')
        return LX_ARROW;
    lexhold(c);
    return LX_MINUS;
}

}  // namespace

int dolex()
{
    lexinput* in = lexcurrent();
    if (lexend || !in || in->ended)
        return LX_EOF;
    int c = lexget();
    for (;;) {
        int cls = lexclass(c);
        switch (cls) {
        case CLASS_SLASH: {
            int next = lexget();
            if (next != '*') {
                lexhold(next);
                return LX_DIVIDE;
            }
            c = skipComment() ? lexget() : 0;
            continue;
        }
        case CLASS_END:
            if (yywrap() == 0) {
                c = lexget();
                continue;
            }
            lexcurrent()->ended = true;  // a zero or DEL byte ends the input for good
            return LX_EOF;
        case LX_NUMBER:
            return readNumber(c);
        case LX_IDENTIFIER:
            return readIdentifier(c);
        case LX_STRING:
            return readString();
        case LX_MINUS:
            return readMinus();
        case LX_NEWLINE:
            newline();
            if (timeformessage(1))
                reportlex();
            return LX_NEWLINE;
        default:
            if (cls & SKIPPED) {
                c = lexget();
                continue;
            }
            return cls;
        }
    }
}
