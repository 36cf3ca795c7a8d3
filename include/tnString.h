#pragma once
// Small text routines for messages and file names. Routines returning text use a static buffer of
// their own, overwritten by their next call. A null text where one is needed is refused with an
// error (null answered, nothing written).

// A heap copy of the text (new[], freed with delete[]); null for null.
char* newtext(const char* text);
// "" for one, "es" for words ending in "ch", else "s".
const char* plural(int n, const char* word);
// str without ending when it ends so and is longer; else null.
char* strprefix(const char* str, const char* ending);
// As strprefix, ignoring a final ".Z" of str.
char* strzprefix(const char* str, const char* ending);
// Copies src to dst, dropping a final ".Z".
void removeZsuffix(char* dst, const char* src);
void sortstrarray(char** texts, int n);
// The first occurrence of sub in str, or null.
char* substring(char* str, const char* sub);
// str with its first occurrence of old replaced; null when old does not occur.
char* strnrep(const char* str, const char* old, const char* replacement);
