// The psurf token reader: the shared lexer's tokens turned into the psurf grammar's, with the
// keyword table, comments in braces and the parser's error texts; and readpsurf's own reading of a
// file in large blocks, which gives the same tokens for the common characters and leaves every
// text that gives a message to the lexer.
#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "Dstruct.h"
#include "geometry/psurfParse.h"
#include "psurfParser.hpp"
#include "tnLexer.h"
#include "tnMessages.h"

namespace {

struct PsurfKey {
    const char* name;
    int token;
};

// Sorted by strcmp for the bisection.
const PsurfKey psurfkeys[] = {
    {"atexture", PS_ATEXTURE}, {"attribute", PS_ATTRIBUTE}, {"big", PS_BIG},
    {"bound", PS_BOUND},       {"curve", PS_CURVE},         {"curves", PS_CURVE},
    {"flat", PS_FLAT},         {"patch", PS_PATCH},         {"patches", PS_PATCH},
    {"res", PS_RES},           {"resolution", PS_RES},      {"rgb", PS_RGB},
    {"smooth", PS_SMOOTH},     {"texture", PS_TEXTURE},     {"time", PS_TIME},
    {"times", PS_TIME},        {"tube", PS_TUBE},           {"type", PS_TYPE},
    {"ures", PS_URES},         {"uresolution", PS_URES},    {"vres", PS_VRES},
    {"vresolution", PS_VRES},
};

// The keyword's token, 0 when the word is not a keyword (bisection of the sorted table).
int psurfkeyword(const char* word)
{
    auto end = std::end(psurfkeys);
    auto found = std::lower_bound(std::begin(psurfkeys), end, word,
                                  [](const PsurfKey& key, const char* w) {
                                      return strcmp(key.name, w) < 0;
                                  });
    return found != end && strcmp(found->name, word) == 0 ? found->token : 0;
}

// A number's value as a float; a value a float cannot hold is reported and read as 0.
float numberValue(int kind)
{
    errno = 0;
    double value = kind == LEX_KIND_HEXNUMBER ? static_cast<double>(strtoll(lextext, nullptr, 0))
                                              : strtod(lextext, nullptr);
    if (errno == ERANGE || !std::isfinite(value) || std::fabs(value) > FLT_MAX) {
        error("number %s out of range\n", lextext);
        return 0;
    }
    return static_cast<float>(value);
}

// Skips a comment in braces; false when the input ends inside it.
bool skipComment()
{
    for (;;) {
        int kind = dolex();
        if (kind == LX_EOF)
            return false;
        if (kind == LX_RBRACE)
            return true;
        if (kind == LX_NEWLINE)
            resetlexline();
    }
}

// The psurf token of a lexer token; 0 for one that is skipped, -1 at the end of input.
int translate(int kind)
{
    switch (kind) {
    case LX_EOF:
        return -1;
    case LX_SEMI:
        return PS_SEMI;
    case LX_COMMA:
        return PS_COMMA;
    case LX_LBRACKET:
        return PS_LBRACKET;
    case LX_RBRACKET:
        return PS_RBRACKET;
    case LX_LPAREN:
        return PS_LPAREN;
    case LX_RPAREN:
        return PS_RPAREN;
    case LX_MINUS:
        return PS_MINUS;
    case LX_NUMBER:
    case LEX_KIND_HEXNUMBER:
        rpyylval.number = numberValue(kind);
        return PS_NUMBER;
    case LX_IDENTIFIER:
    case LX_STRING: {
        int token = psurfkeyword(lextext);
        if (token != 0)
            return token;
        rpyylval.word = psparse::poolWord(lextext);
        return PS_WORD;
    }
    case LX_LBRACE:
        return skipComment() ? 0 : -1;
    case LX_NEWLINE:
        resetlexline();
        return 0;
    case LX_RBRACE:
    case LEX_KIND_COLON:
    case LEX_KIND_ATSIGN:
    case LEX_KIND_PUNCT:
        return 0;
    default:
        return PS_OTHER;
    }
}

// ---- Reading a file in blocks -------------------------------------------------------------------

constexpr size_t BLOCK = 1 << 20;        // bytes read at a time
constexpr int PROGRESS_LINES = 2048;     // lines between looks at the clock
constexpr int LONGEST_NUMBER = 400;      // a longer number is left to the lexer
constexpr int LONGEST_WORD = LEX_TEXT_SIZE - 2;  // the lexer cuts longer ones
constexpr int END = -1;

// Marks the reading spoiled when any error or warning comes: the file is then read again through
// the lexer, which gives the message with its place.
bool messageCame = false;
int noteMessage(char*, int)
{
    messageCame = true;
    return 1;
}

bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isPunct(int c)
{
    return c == '!' || c == '#' || c == '%' || c == '&' || c == '|' || c == '~';
}
bool continuesName(int c) { return isDigit(c) || c == '.' || isLetter(c) || isPunct(c); }

// The value of digits with at most one "." and no exponent when the digits make an integer a
// double holds exactly and at most 22 of them follow the ".": that integer over an exact power of
// ten, one correctly rounded division, is what strtod gives. False for any other text.
bool plainValue(const char* text, int n, double* value)
{
    static const double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    unsigned long long digits = 0;
    int after = -1;  // digits after the "."; -1 before it
    bool any = false;
    for (int i = 0; i < n; i++) {
        char c = text[i];
        if (c == '.') {
            after = 0;
            continue;
        }
        if (!isDigit(c) || digits > (1ull << 53) / 10)
            return false;
        digits = digits * 10 + static_cast<unsigned>(c - '0');
        any = true;
        if (after >= 0 && ++after > 22)
            return false;
    }
    if (!any || digits > (1ull << 53))
        return false;
    *value = static_cast<double>(digits) / powers[after > 0 ? after : 0];
    return true;
}

// A file read in large blocks into the tokens the lexer and translate would give the grammar, with
// the lexer's line count and progress texts.
class BlockReader {
public:
    BlockReader(FILE* file, const char* path) : m_file(file), m_name(path)
    {
        std::fseek(file, 0, SEEK_END);
        m_size = std::ftell(file);
        std::rewind(file);
        // A small file takes one block of its own size (and one more read to see its end).
        m_block.resize(m_size > 0 ? std::min(BLOCK, static_cast<size_t>(m_size) + 1) : BLOCK);
    }

    // The psurf token, or END (also when the text is left to the lexer: spoiled is then set).
    int token()
    {
        for (;;) {
            int c = peek();
            if (c == END)
                return END;
            ++m_at;
            switch (c) {
            case ' ':
            case '\t':
                continue;
            case '\n':
                newline();
                if (spoiled())
                    return END;
                continue;
            case ';': return PS_SEMI;
            case ',': return PS_COMMA;
            case '[': return PS_LBRACKET;
            case ']': return PS_RBRACKET;
            case '(': return PS_LPAREN;
            case ')': return PS_RPAREN;
            case '}': case ':': case '@': case '!': case '#': case '%': case '&': case '|': case '~':
                continue;  // tokens the psurf grammar skips
            case '{':
                if (!skipComment())
                    return END;
                continue;
            case '-':
                return peek() == '>' ? leave() : PS_MINUS;
            default:
                --m_at;  // a number or a word starts here
                if (isDigit(c) || c == '.')
                    return number();
                if (isLetter(c))
                    return word();
                return leave();
            }
        }
    }

    bool spoiled() const { return m_left || messageCame; }

private:
    int leave()
    {
        m_left = true;
        return END;
    }

    int peek()
    {
        if (m_at == m_count && !refill())
            return END;
        return static_cast<unsigned char>(m_block[m_at]);
    }

    bool refill()
    {
        m_before += static_cast<long>(m_count);
        m_count = std::fread(m_block.data(), 1, m_block.size(), m_file);
        m_at = 0;
        return m_count > 0;
    }

    // As the lexer counts lines, and looks at the clock every few thousand of them.
    void newline()
    {
        ++m_line;
        if (++m_unchecked < PROGRESS_LINES)
            return;
        m_unchecked = 0;
        if (timeformessage(1))
            progress();
    }

    void progress() const
    {
        reportlexat("psurf: ", m_name.c_str(), m_line,
                    static_cast<double>(m_before + static_cast<long>(m_at)),
                    static_cast<double>(m_size));
    }

    // After "{": up to "}"; false at the end of the input or for what only the lexer reads (a
    // string or a C comment may hold "}", and a zero or DEL byte ends the input).
    bool skipComment()
    {
        for (;;) {
            int c = peek();
            ++m_at;
            switch (c) {
            case END: return false;
            case '}': return true;
            case '\n': newline(); continue;
            case '"': case 0: case 0x7F:
                leave();
                return false;
            case '/':
                if (peek() != '*')
                    continue;
                leave();
                return false;
            default: continue;
            }
        }
    }

    // Digits with one "." and one exponent, as the lexer reads them; the value as strtod gives it.
    int number()
    {
        char text[LONGEST_NUMBER + 1];
        int n = 0;
        bool dot = false, exponent = false;
        int c = peek();
        for (;;) {
            if (n == LONGEST_NUMBER)
                return leave();
            text[n++] = static_cast<char>(c);
            dot = dot || c == '.';
            ++m_at;
            c = peek();
            if (isDigit(c) || (c == '.' && !dot && !exponent))
                continue;
            if ((c == 'e' || c == 'E') && !exponent) {
                exponent = true;
                if (n == LONGEST_NUMBER)
                    return leave();
                text[n++] = static_cast<char>(c);
                ++m_at;
                c = peek();
                if (isDigit(c) || c == '-')
                    continue;
            }
            break;
        }
        if ((c == 'x' || c == 'X') && text[n - 1] == '0')
            return leave();  // hexadecimal
        double value = 0;
        if (!exponent && plainValue(text, n, &value)) {
            rpyylval.number = static_cast<float>(value);
            return PS_NUMBER;
        }
        std::from_chars_result read = std::from_chars(text, text + n, value);
        if (read.ec == std::errc::invalid_argument)
            value = 0;  // no digits: strtod reads 0
        else if (read.ec != std::errc())
            return leave();
        // strtod reports an underflow; a value a float cannot hold is an error.
        bool tiny = value == 0 ? std::any_of(text, std::find_if(text, text + n,
                                                                 [](char d) { return d == 'e' || d == 'E'; }),
                                             [](char d) { return d >= '1' && d <= '9'; })
                               : std::fabs(value) < DBL_MIN;
        if (tiny || std::fabs(value) > FLT_MAX)
            return leave();
        rpyylval.number = static_cast<float>(value);
        return PS_NUMBER;
    }

    int word()
    {
        m_word.clear();
        for (int c = peek(); continuesName(c); c = peek()) {
            if (static_cast<int>(m_word.size()) == LONGEST_WORD)
                return leave();
            m_word += static_cast<char>(c);
            ++m_at;
        }
        int token = psurfkeyword(m_word.c_str());
        if (token != 0)
            return token;
        rpyylval.word = psparse::poolWord(m_word.c_str());
        return PS_WORD;
    }

    FILE* m_file;
    std::string m_name;
    std::vector<char> m_block;
    size_t m_at = 0;
    size_t m_count = 0;
    long m_before = 0;  // bytes before the block
    long m_size = 0;
    int m_line = 1;
    int m_unchecked = 0;
    bool m_left = false;
    std::string m_word;
};

BlockReader* blocks = nullptr;

bool compressedName(const char* path)
{
    size_t n = strlen(path);
    return n >= 2 && strcmp(path + n - 2, ".Z") == 0;
}

// Error and warning handlers that only note a message, and the lexer's state around the read as
// the lexer leaves it after an input of its own; restored whatever happens.
class QuietReading {
public:
    QuietReading(FILE* file, const char* path) : m_reader(file, path)
    {
        messageCame = false;
        m_error = seterrorhandler(noteMessage);
        m_warning = setwarninghandler(noteMessage);
        sinitlex("", "psurf: ");  // messages' places go to an empty input of its own
        blocks = &m_reader;
    }
    ~QuietReading()
    {
        blocks = nullptr;
        terminatelex();
        seterrorhandler(m_error);
        setwarninghandler(m_warning);
    }
    bool spoiled() const { return m_reader.spoiled(); }

private:
    BlockReader m_reader;
    tnMsgHandler m_error;
    tnMsgHandler m_warning;
};

}  // namespace

bool psparse::readFile(const char* path, float* scale, tnPsurf** surface)
{
    *surface = nullptr;
    if (debugOn(dbg::lex) || compressedName(path))
        return false;
    FILE* file = std::fopen(path, "r");
    if (file == nullptr)
        return false;
    tnPsurf* s = nullptr;
    bool spoiled = true;
    {
        QuietReading reading(file, path);
        s = parse(path, scale);
        spoiled = reading.spoiled();
    }
    std::fclose(file);
    if (spoiled) {
        delete s;
        return false;
    }
    *surface = s;
    return true;
}

int rpyylex()
{
    if (blocks != nullptr) {
        int token = blocks->token();
        return token == END ? PS_YYEOF : token;
    }
    for (;;) {
        int kind = dolex();
        int token = translate(kind);
        if (token == 0)
            continue;
        if (token < 0)
            token = PS_YYEOF;
        if (debugOn(dbg::lex))
            printf("yylex: %d token=%d %s\n", kind, token,
                   kind <= LX_NEWLINE ? lextokennames[kind] : "(unnamed)");
        return token;
    }
}

// Bison's own two texts read as this parser has always named them.
void rpyyerror(const char* message)
{
    if (strcmp(message, "syntax error") == 0)
        message = "parse error";
    else if (strcmp(message, "memory exhausted") == 0)
        message = "parser stack overflow";
    error("%s", message);
}
