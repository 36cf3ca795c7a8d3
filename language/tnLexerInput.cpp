// The lexer's stack of inputs: opening and ending inputs, reading characters, and the position
// services that messages and file lookups read.
#include "language/tnLexerInput.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "tnArguments.h"
#include "tnLexer.h"
#include "tnMessages.h"

int lexechocount = 0;
int lexend = 0;

namespace {

std::unique_ptr<lexinput> current;
// The line number that last got a position line; -1 after an input starts or resumes.
int lastPrefixLine = -1;

// Size of a regular file, 0 (unknown) for anything else.
long fileSize(FILE* file)
{
    struct stat st;
    if (fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode))
        return static_cast<long>(st.st_size);
    return 0;
}

bool compressed(const char* path)
{
    size_t n = strlen(path);
    return n >= 2 && strcmp(path + n - 2, ".Z") == 0;
}

// Opens a file for the lexer; reports and answers null when it cannot.
FILE* lexopen(const char* path)
{
    // A compressed (.Z) path is refused as if it could not be opened: nothing here decompresses.
    FILE* file = (path && !compressed(path)) ? fopen(path, "r") : nullptr;
    if (!file)
        error("can't open file %s!!!\n", path ? path : "(null)");
    return file;
}

// Pushes a new input on top of the current one.
lexinput* lexnewinput(const char* prefix)
{
    auto input = std::make_unique<lexinput>();
    input->prefix = prefix ? prefix : "";
    input->below = std::move(current);
    current = std::move(input);
    lastPrefixLine = -1;
    return current.get();
}

// Frees the current input and resumes the one below it where it stopped.
void lexfreeinput()
{
    std::unique_ptr<lexinput> done = std::move(current);
    current = std::move(done->below);
    lexechocount = 0;
    lastPrefixLine = -1;
}

void startFile(lexinput* in, FILE* file, const char* path)
{
    in->file = file;
    in->mode = LEX_FILE;
    in->named = true;
    in->name = path;
    in->line = 1;
    in->size = fileSize(file);
}

int includeDepth(const lexinput* in)
{
    int depth = 0;
    for (; in->included; in = in->below.get())
        ++depth;
    return depth;
}

// Next block of a file or region. The line's beginning is kept in saved (once per line) so that a
// message can still echo it.
int lexrefill(lexinput& in)
{
    if (in.lineStart <= 0) {
        int from = std::min(-in.lineStart, in.count);
        int kept = in.count - from;
        memcpy(in.saved, in.data + from, kept);
        in.lineStart = kept;
    }
    size_t want = LEX_BLOCK;
    if (in.mode == LEX_REGION)
        want = std::min(want, static_cast<size_t>(in.regionLength));
    size_t got = want ? fread(in.data, 1, want, in.file) : 0;
    if (in.mode == LEX_REGION)
        in.regionLength -= static_cast<int>(got);
    in.exhausted = got < want || (in.mode == LEX_REGION && in.regionLength == 0);
    in.count = static_cast<int>(got);
    in.data[got] = '\0';
    in.pos = got ? 1 : 0;
    return got ? static_cast<unsigned char>(in.data[0]) : 0;
}

int lexread()
{
    lexinput* in = current.get();
    if (!in)
        return 0;
    if (in->mode == LEX_STRING_INPUT) {
        auto c = static_cast<unsigned char>(in->text[in->pos]);
        if (c)
            ++in->pos;  // never past the terminating zero
        return c;
    }
    if (in->callerOwnsFile) {
        int c = fgetc(in->file);
        return c == EOF ? 0 : c;
    }
    if (in->pos < in->count)
        return static_cast<unsigned char>(in->data[in->pos++]);
    return in->exhausted ? 0 : lexrefill(*in);
}

// Appends at most length bytes of text while out has room for a newline and a zero after them.
size_t appendLine(char* out, size_t used, const char* text, int length)
{
    constexpr size_t room = 2 * LEX_BLOCK;
    size_t n = std::min(static_cast<size_t>(std::max(length, 0)), room - used);
    memcpy(out + used, text, n);
    return used + n;
}

// The current line of a string input; a line longer than the echo keeps its beginning and end.
size_t stringLine(const lexinput& in, char* out)
{
    int start = -in.lineStart;
    int length = in.pos - start;
    if (length <= 2 * LEX_BLOCK)
        return appendLine(out, 0, in.text + start, length);
    size_t used = appendLine(out, 0, in.text + start, LEX_BLOCK);
    return appendLine(out, used, in.text + in.pos - LEX_BLOCK, LEX_BLOCK);
}

size_t bufferLine(const lexinput& in, char* out)
{
    if (in.lineStart > 0) {
        size_t used = appendLine(out, 0, in.saved, in.lineStart);
        return appendLine(out, used, in.data, in.pos);
    }
    int start = std::min(-in.lineStart, in.pos);
    return appendLine(out, 0, in.data + start, in.pos - start);
}

// Copies text into out of LEX_NAME_MAX bytes, cut to fit.
void copyLexName(char* out, const std::string& text)
{
    size_t n = std::min(text.size(), static_cast<size_t>(LEX_NAME_MAX - 1));
    memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Bytes of the input taken so far: the file position less what still waits in the buffer.
long positionRead(const lexinput& in)
{
    long at = ftell(in.file);
    if (in.callerOwnsFile)
        return at;
    long position = at - (in.count - in.pos);
    return position < 0 ? in.pos : position;
}

// Bytes of the input read and its size; the size is 0 when unknown or not to be shown.
void progress(const lexinput& in, double* done, double* whole)
{
    if (in.mode == LEX_REGION) {
        *done = static_cast<double>(positionRead(in) - in.size);
        *whole = in.regionTotal;
    } else {
        *done = static_cast<double>(positionRead(in));
        *whole = static_cast<double>(in.size);
    }
    if (in.flags & 1)
        *whole = 0;
}

}  // namespace

lexinput::~lexinput()
{
    if (file && !callerOwnsFile && file != stdin)
        fclose(file);
}

lexinput* lexcurrent() { return current.get(); }

int lexget()
{
    lexinput* in = current.get();
    if (in && in->held >= 0) {
        int c = in->held;
        in->held = -1;
        return c;
    }
    return lexread();
}

void lexhold(int c)
{
    if (current)
        current->held = c;
}

int LexScanner::refill()
{
    store();
    int c = lexget();
    load(current.get());
    return c;
}

int initlex(const char* path, const char* prefix)
{
    FILE* file = lexopen(path);
    if (!file)
        return 0;
    startFile(lexnewinput(prefix), file, path);
    lexend = 0;  // whatever end a statement-mode parse left, a new file is read
    return 1;
}

int finitlex(FILE* file, const char* name, int line, const char* prefix)
{
    if (!file)
        return 0;
    lexinput* in = lexnewinput(prefix);
    in->file = file;
    in->callerOwnsFile = true;
    in->named = true;
    in->name = name ? name : "(null)";
    in->line = line;
    in->size = fileSize(file);
    lexend = 0;
    return 1;
}

int sinitlex(const char* text, const char* prefix)
{
    lexinput* in = lexnewinput(prefix);
    in->mode = LEX_STRING_INPUT;
    in->text = text ? text : "";
    in->textLength = static_cast<int>(strlen(in->text));
    lexend = 0;
    return 1;
}

int ainitlex(const char* path, const char* name, FILE* file, int length, const char* prefix)
{
    if (!file)
        return -1;
    long start = ftell(file);
    lexinput* in = lexnewinput(prefix);
    in->file = file;
    in->mode = LEX_REGION;
    in->named = true;
    in->name = path ? path : "(null)";
    in->regionName = name ? name : "";
    in->regionLength = in->regionTotal = std::max(length, 0);
    in->size = start;
    // A region counts its lines from 1, as a file does.
    in->line = 1;
    lexend = 0;
    return static_cast<int>(start);
}

int pushlexfile(const char* path)
{
    if (!current)
        return 0;
    if (includeDepth(current.get()) >= LEX_INCLUDE_MAX) {
        error("includes nested deeper than %d: can't open file %s!!!\n", LEX_INCLUDE_MAX,
              path ? path : "(null)");
        return 0;
    }
    FILE* file = lexopen(path);
    if (!file)
        return 0;
    std::string prefix = current->prefix;
    lexinput* in = lexnewinput(prefix.c_str());
    startFile(in, file, path);
    in->included = true;
    return 1;
}

int poplex()
{
    if (!current || !current->included)
        return 1;
    lexfreeinput();
    return 0;
}

int yywrap() { return poplex(); }

int terminatelex()
{
    if (!current)
        return 0;
    while (current->included)
        lexfreeinput();
    lexfreeinput();
    // An end set for the finished input must not stop the outer one.
    lexend = 0;
    return 1;
}

int getlexprefix(char* out, const char* text)
{
    if (!tnGiven(out, "getlexprefix", "room") || !current || current->line == lastPrefixLine)
        return 0;
    const lexinput& in = *current;
    lastPrefixLine = in.line;
    std::string line = in.prefix + (text ? text : "");
    if (in.mode != LEX_STRING_INPUT) {
        if (in.named)
            line += "\"" + in.name + "\", ";
        line += "line " + std::to_string(in.line) + ": ";
    }
    line.resize(std::min(line.size(), static_cast<size_t>(2 * LEX_BLOCK - 1)));
    memcpy(out, line.data(), line.size());
    memcpy(out + line.size(), "\n", 2);
    return static_cast<int>(line.size()) + 2;
}

int getlexline(char* out)
{
    if (!tnGiven(out, "getlexline", "room") || !current)
        return 0;
    const lexinput& in = *current;
    size_t n = 0;  // a caller-owned file keeps no line text
    if (in.mode == LEX_STRING_INPUT)
        n = stringLine(in, out);
    else if (!in.callerOwnsFile)
        n = bufferLine(in, out);
    out[n++] = '\n';
    out[n] = '\0';
    ++lexechocount;
    return static_cast<int>(n);
}

int getcurrentlexfile(char* out)
{
    if (!tnGiven(out, "getcurrentlexfile", "room") || !current || !current->named)
        return 0;
    copyLexName(out, current->name);
    return 1;
}

int getcurrentlexdir(char* out)
{
    if (!tnGiven(out, "getcurrentlexdir", "room"))
        return 0;
    out[0] = '\0';
    if (!current || !current->named)
        return 0;
    // Names in the file are the file's own: they start from the folder it really lies in, also
    // when it was reached through a link.
    std::string name = current->name;
    const char* separators = "/\\";
    if (char* real = ::realpath(name.c_str(), nullptr)) {
        name = real;
        separators = "/";  // a backslash of a name that exists is one of its characters
        std::free(real);
    }
    size_t cut = name.find_last_of(separators);
    if (cut == std::string::npos)
        return 0;
    copyLexName(out, name.substr(0, cut));
    return 1;
}

int setauxpath(const char* path)
{
    if (!current)
        return 0;
    current->hasAux = path != nullptr;
    current->auxPath = path ? path : "";
    return 1;
}

int getauxpath(char* out)
{
    if (!tnGiven(out, "getauxpath", "room"))
        return 0;
    std::string paths;
    for (const lexinput* in = current.get(); in; in = in->included ? in->below.get() : nullptr)
        if (in->hasAux)
            paths += in->auxPath + ":";
    copyLexName(out, paths);
    return static_cast<int>(strlen(out));
}

void reportlex()
{
    if (!current || current->mode == LEX_STRING_INPUT)
        return;
    const lexinput& in = *current;
    std::string name = in.name;
    if (in.mode == LEX_REGION)
        name += "(" + in.regionName + ")";
    double done = 0, whole = 0;
    progress(in, &done, &whole);
    reportlexat(in.prefix.c_str(), name.c_str(), in.line, done, whole);
}

void reportlexat(const char* prefix, const char* name, int line, double done, double whole)
{
    std::string text = std::string(prefix ? prefix : "") + "file \"" + (name ? name : "") +
                       "\", line " + std::to_string(line) + " ";
    // A share of counts that are not finite would read "nan%": it is left out.
    if (whole > 0 && std::isfinite(whole) && std::isfinite(done)) {
        char share[64];
        snprintf(share, sizeof share, "(%.0f%%)", done * 100.0 / whole);
        text += share;
    }
    info("%s", text.c_str());
}

int resetlexline()
{
    if (current)
        current->lineStart = -current->pos;
    lexechocount = 0;
    return 1;
}
