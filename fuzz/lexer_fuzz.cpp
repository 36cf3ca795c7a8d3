// Fuzz target: the lexer over arbitrary bytes read as a string, a file (including itself), a region
// of an open file and a caller-owned file, with the message services used along the way.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "tnLexer.h"
#include "tnMessages.h"

namespace {

constexpr int MAX_PUSHES = LEX_INCLUDE_MAX + 4;  // enough to meet the depth limit
constexpr size_t LINE_ROOM = 2050;

// Position services into buffers of exactly the room their callers give.
void probePosition()
{
    std::vector<char> line(LINE_ROOM);
    int n = getlexline(line.data());
    check(n >= 0 && static_cast<size_t>(n) < LINE_ROOM);
    check(strlen(line.data()) <= static_cast<size_t>(n));
    int p = getlexprefix(line.data(), "error: ");
    check(p == 0 || strlen(line.data()) + 1 == static_cast<size_t>(p));
    std::vector<char> name(LEX_NAME_MAX);
    getcurrentlexfile(name.data());
    getcurrentlexdir(name.data());
    getauxpath(name.data());
}

void checkText(int kind)
{
    bool hasText = kind == LX_STRING || kind == LX_NUMBER || kind == LX_IDENTIFIER ||
                   kind == LEX_KIND_HEXNUMBER;
    if (!hasText)
        return;
    check(lexleng >= 0 && lexleng <= LEX_TEXT_SIZE);
    if (kind != LX_STRING)  // only a string can be empty
        check(lexleng > 0);
    check(strlen(lextext) <= static_cast<size_t>(lexleng));
}

// Reads every token; "include" includes the scratch file again. Every token takes at least one
// byte, so more tokens than bytes read means the lexer is stuck.
void drain(size_t size, bool includes)
{
    size_t limit = (includes ? MAX_PUSHES + 1 : 1) * (size + 1) + 1;
    int pushes = 0;
    for (size_t n = 0;; ++n) {
        check(n <= limit);
        int kind = dolex();
        if (kind == LX_EOF)
            break;
        checkText(kind);
        if (kind == LX_INVALID)
            error("invalid character %s\n", lextokennames[kind]);
        if (kind == LX_NEWLINE) {
            if (n % 5 == 0)
                probePosition();
            if (n % 7 == 0)
                reportlex();
            resetlexline();
        }
        if (includes && kind == LX_IDENTIFIER && strcmp(lextext, "include") == 0 &&
            pushes < MAX_PUSHES) {
            ++pushes;
            pushlexfile(fuzzScratch().c_str());
            setauxpath(lextext);
        }
    }
    check(dolex() == LX_EOF);
}

void asString(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    sinitlex(text.c_str(), "tamsel: ");
    drain(size, false);
    probePosition();
    warning("end of string\n");
    terminatelex();
}

void asFile(const uint8_t* data, size_t size)
{
    FILE* file = fopen(fuzzScratch().c_str(), "wb");
    check(file != nullptr);
    check(fwrite(data, 1, size, file) == size);
    fclose(file);
    if (!initlex(fuzzScratch().c_str(), "psurf: "))
        abort();
    drain(size, true);
    probePosition();
    check(terminatelex() == 1);
}

// A region that starts a third of the way in and claims more bytes than are left.
void asRegion(std::vector<uint8_t>& bytes)
{
    if (bytes.empty())
        return;
    FILE* file = fmemopen(bytes.data(), bytes.size(), "r");
    check(file != nullptr);
    fseek(file, static_cast<long>(bytes.size() / 3), SEEK_SET);
    int length = static_cast<int>(bytes.size()) - static_cast<int>(bytes[0] % 3);
    int start = ainitlex("fuzz.tar", "member%s", file, length, "psurf: ");
    check(start == static_cast<int>(bytes.size() / 3));
    drain(bytes.size(), false);
    reportlex();
    terminatelex();  // closes the file
}

// A caller-owned file inside a string input: the outer input resumes untouched.
void asOwnedFile(std::vector<uint8_t>& bytes)
{
    if (bytes.empty())
        return;
    sinitlex("outer token", "tamsel: ");
    check(dolex() == LX_IDENTIFIER);
    FILE* file = fmemopen(bytes.data(), bytes.size(), "r");
    check(file != nullptr);
    finitlex(file, nullptr, 1, "tamsel: ");
    for (int n = 0; n < 16 && dolex() != LX_EOF; ++n)
        probePosition();
    check(ftell(file) <= static_cast<long>(bytes.size()));
    terminatelex();
    fclose(file);
    check(dolex() == LX_IDENTIFIER && strcmp(lextext, "token") == 0);
    check(dolex() == LX_EOF);
    terminatelex();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzScratch();
    std::vector<uint8_t> bytes(data, data + size);
    asString(data, size);
    asFile(data, size);
    asRegion(bytes);
    asOwnedFile(bytes);
    check(terminatelex() == 0);  // every input was ended
    seterrorcnt(0);
    return 0;
}
