/*
 * Copies, cuts, searches and sorts C strings and duplicates raw arrays. Cut or replaced text is
 * returned in static buffers, one shared by both prefix functions and one for replacement, so a
 * later call overwrites the earlier result and the caller must not free it. The duplicating
 * functions return heap memory the caller owns, from new[] for text and from malloc for arrays.
 */
#include "tnString.h"

#include <cstdlib>
#include <cstring>

#include "foundation/duparray.h"
#include "tnArguments.h"

namespace {

char prefixBuffer[1024];
char replaceBuffer[128];

// Copies at most the buffer's room less one byte and terminates.
template <size_t N>
char* keep(char (&buffer)[N], const char* text, size_t length)
{
    if (length > N - 1)
        length = N - 1;
    // The text may already lie in this buffer, as when an earlier result is cut again, so the copy
    // has to allow overlap.
    memmove(buffer, text, length);
    buffer[length] = '\0';
    return buffer;
}

char* cutEnding(const char* str, size_t length, const char* ending)
{
    size_t endLength = strlen(ending);
    // A text no longer than the ending gives null, so a result is never empty: "a.gz" with ".gz"
    // gives "a", but ".gz" alone gives null.
    if (length <= endLength || strncmp(str + length - endLength, ending, endLength) != 0)
        return nullptr;
    return keep(prefixBuffer, str, length - endLength);
}

bool endsWithZ(const char* str, size_t length)
{
    return length >= 2 && str[length - 2] == '.' && str[length - 1] == 'Z';
}

}  // namespace

char* newtext(const char* text)
{
    if (text == nullptr)
        return nullptr;
    char* copy = new char[strlen(text) + 1];
    strcpy(copy, text);
    return copy;
}

const char* plural(int n, const char* word)
{
    if (n == 1)
        return "";
    size_t length = word ? strlen(word) : 0;
    if (length >= 2 && word[length - 2] == 'c' && word[length - 1] == 'h')
        return "es";
    return "s";
}

char* strprefix(const char* str, const char* ending)
{
    if (!tnGiven(str, __func__, "text") || !tnGiven(ending, __func__, "ending"))
        return nullptr;
    return cutEnding(str, strlen(str), ending);
}

char* strzprefix(const char* str, const char* ending)
{
    if (!tnGiven(str, __func__, "text") || !tnGiven(ending, __func__, "ending"))
        return nullptr;
    size_t length = strlen(str);
    // The trailing .Z is skipped by length alone and str stays untouched: "log.txt.Z" with ".txt"
    // is compared as "log.txt" and gives "log".
    if (endsWithZ(str, length))
        length -= 2;
    return cutEnding(str, length, ending);
}

void removeZsuffix(char* dst, const char* src)
{
    if (!tnGiven(dst, __func__, "destination") || !tnGiven(src, __func__, "text"))
        return;
    size_t length = strlen(src);
    // Moves the terminator too, and lets dst and src be the same buffer.
    memmove(dst, src, length + 1);
    if (endsWithZ(dst, length))
        dst[length - 2] = '\0';
}

namespace {
int compareTexts(const void* a, const void* b)
{
    return strcmp(*static_cast<char* const*>(a), *static_cast<char* const*>(b));
}
}  // namespace

void sortstrarray(char** texts, int n)
{
    if (n < 2)
        return;
    if (!tnGiven(texts, __func__, "texts"))
        return;
    // Every entry is checked before anything moves, because strcmp cannot take null; a rejected
    // entry leaves the order as it was.
    for (int i = 0; i < n; ++i)
        if (!tnGiven(texts[i], __func__, "text"))
            return;
    qsort(texts, n, sizeof(char*), compareTexts);
}

char* substring(char* str, const char* sub)
{
    if (!tnGiven(str, __func__, "text") || !tnGiven(sub, __func__, "part"))
        return nullptr;
    size_t subLength = strlen(sub);
    // An empty str gives null even for an empty sub, where strstr would return str.
    for (char* p = str; *p; ++p)
        if (strncmp(p, sub, subLength) == 0)
            return p;
    return nullptr;
}

char* strnrep(const char* str, const char* old, const char* replacement)
{
    if (!tnGiven(str, __func__, "text") || !tnGiven(old, __func__, "old text") ||
        !tnGiven(replacement, __func__, "replacement"))
        return nullptr;
    const char* at = strstr(str, old);
    if (at == nullptr)
        return nullptr;
    // Built whole before it lands in the buffer: str may be the buffer's previous result.
    size_t before = at - str;
    size_t oldLength = strlen(old);
    char joined[sizeof replaceBuffer];
    size_t used = 0;
    auto put = [&](const char* text, size_t length) {
        size_t room = sizeof joined - 1 - used;
        if (length > room)
            length = room;
        memcpy(joined + used, text, length);
        used += length;
    };
    put(str, before);
    put(replacement, strlen(replacement));
    put(at + oldLength, strlen(at + oldLength));
    return keep(replaceBuffer, joined, used);
}

void* duparray(const void* src, int count, int size)
{
    size_t bytes = static_cast<size_t>(count > 0 ? count : 0) * static_cast<size_t>(size > 0 ? size : 0);
    // At least one byte is requested, so null means a failed allocation and not an empty array.
    void* copy = malloc(bytes ? bytes : 1);
    if (copy && bytes)
        memcpy(copy, src, bytes);
    return copy;
}
