// The lexer's token reading: character classes and the readers of numbers, names, strings and
// comments.
#include "tnLexer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "Dstruct.h"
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

// Token text: characters beyond the buffer are counted but not stored. The length reaches lexleng
// when the token is complete.
class TokenText {
public:
    ~TokenText()
    {
        lexleng = length_;
        lextext[std::min(length_, LEX_TEXT_SIZE - 1)] = '\0';
    }
    void put(int c)
    {
        if (length_ < LEX_TEXT_SIZE - 1)
            lextext[length_] = static_cast<char>(c);
        length_ = std::min(length_ + 1, LEX_TEXT_SIZE);
        last_ = c;
    }
    void append(const unsigned char* from, const unsigned char* to)
    {
        if (from == to)
            return;
        if (length_ < LEX_TEXT_SIZE - 1) {
            size_t n = std::min(static_cast<size_t>(to - from),
                                static_cast<size_t>(LEX_TEXT_SIZE - 1 - length_));
            if (n > 16)
                memcpy(lextext + length_, from, n);
            else  // most names are short: a call would cost more than the copy
                std::copy(from, from + n, lextext + length_);
        }
        length_ = static_cast<int>(std::min<ptrdiff_t>(length_ + (to - from), LEX_TEXT_SIZE));
        last_ = to[-1];
    }
    int last() const { return last_; }

private:
    int length_ = 0;
    int last_ = 0;
};

void newline()
{
    ++lexcurrent()->line;
    lexechocount = 0;
}

// Reading the processor clock costs more than lexing a line, so the timer is asked at growing
// distances: at the line after a message (a short interval may be due again), then at twice the
// distance of the last ask, up to MOST_LINES_PER_CHECK lines. The time switch traces every line.
constexpr int MOST_LINES_PER_CHECK = 1024;
int linesPerCheck = 1;
int linesToCheck = 1;

void paceProgress()
{
    if (--linesToCheck > 0 && !debugOn(dbg::time))
        return;
    if (timeformessage(1)) {
        reportlex();
        linesPerCheck = 1;
    } else {
        linesPerCheck = std::min(2 * linesPerCheck, MOST_LINES_PER_CHECK);
    }
    linesToCheck = linesPerCheck;
}

// The rest of a hexadecimal number after its "0".
int readHex(LexScanner& in, TokenText& text, int c)
{
    text.put(c);
    for (c = in.get(); isHexDigit(c); c = in.get())
        text.put(c);
    in.hold(c);
    return LEX_KIND_HEXNUMBER;
}

// Digits with one "." and one exponent; an exponent sign other than "-" ends the number.
int readNumber(LexScanner& in, int c)
{
    TokenText text;
    bool dot = false;
    bool exponent = false;
    for (;;) {
        text.put(c);
        dot = dot || c == '.';
        c = in.get();
        if (isDigit(c) || (c == '.' && !dot && !exponent))
            continue;
        if ((c == 'e' || c == 'E') && !exponent) {
            exponent = true;
            text.put(c);
            c = in.get();
            if (isDigit(c) || c == '-')
                continue;
        }
        break;
    }
    if ((c == 'x' || c == 'X') && text.last() == '0')
        return readHex(in, text, c);
    in.hold(c);
    return LX_NUMBER;
}

// Takes the buffered run of characters that keeps is true of into the text, without a call per
// character; the character after the run is read next.
template <class Keeps>
void takeRun(LexScanner& in, TokenText& text, Keeps keeps)
{
    const unsigned char* to = in.next();
    while (to < in.end() && keeps(*to))
        ++to;
    text.append(in.next(), to);
    in.skipTo(to);
}

// A name: dotted full names and the punctuation ! # % & | ~ stay in one token.
int readIdentifier(LexScanner& in, int c)
{
    TokenText text;
    for (; continuesName(c); c = in.get()) {
        text.put(c);
        takeRun(in, text, [](int k) { return continuesName(k); });
    }
    in.hold(c);
    return LX_IDENTIFIER;
}

bool plainInString(int c) { return c != '"' && c != '\\' && c != 0; }

// Up to the closing quote or the end of input; only \" is an escape.
int readString(LexScanner& in)
{
    TokenText text;
    for (int c = in.get(); c != '"'; c = in.get()) {
        if (c == 0) {
            in.hold(0);  // a zero byte ends the input here, not just the string
            break;
        }
        if (c != '\\') {
            text.put(c);
            takeRun(in, text, [](int k) { return plainInString(k); });
            continue;
        }
        c = in.get();
        if (c != '"')
            text.put('\\');
        if (c == 0) {
            in.hold(0);
            break;
        }
        text.put(c);
    }
    return LX_STRING;
}

// Skips to the first "*/"; false when the input ends first.
bool skipComment(LexScanner& in)
{
    int previous = 0;
    for (int c = in.get(); c != 0; c = in.get()) {
        if (c == '\n')
            newline();
        if (previous == '*' && c == '/')
            return true;
        previous = c;
    }
    return false;
}

int readMinus(LexScanner& in)
{
    int c = in.get();
    if (c == '>')
        return LX_ARROW;
    in.hold(c);
    return LX_MINUS;
}

}  // namespace

int dolex()
{
    lexinput* input = lexcurrent();
    if (lexend || !input || input->ended)
        return LX_EOF;
    LexScanner in;
    int c = in.start(input);
    for (;;) {
        while (c == ' ' || c == '\t')  // the most common skip, ahead of the class dispatch
            c = in.get();
        int cls = lexclass(c);
        switch (cls) {
        case CLASS_SLASH: {
            int next = in.get();
            if (next != '*') {
                in.hold(next);
                return LX_DIVIDE;
            }
            c = skipComment(in) ? in.get() : 0;
            continue;
        }
        case CLASS_END:
            in.store();
            if (yywrap() == 0) {
                c = in.get();
                continue;
            }
            lexcurrent()->ended = true;  // a zero or DEL byte ends the input for good
            return LX_EOF;
        case LX_NUMBER:
            return readNumber(in, c);
        case LX_IDENTIFIER:
            return readIdentifier(in, c);
        case LX_STRING:
            return readString(in);
        case LX_MINUS:
            return readMinus(in);
        case LX_NEWLINE:
            newline();
            in.store();
            paceProgress();
            return LX_NEWLINE;
        default:
            if (cls & SKIPPED) {
                c = in.get();
                continue;
            }
            return cls;
        }
    }
}
