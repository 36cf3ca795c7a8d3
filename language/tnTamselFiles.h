#pragma once
// Inside the language: finding the files that text names.
#include <string>

// The full path of a file named in text or by a caller: in the current directory, relative to
// parent (a directory or a file in it) when one is given, then in the installed data
// directories. Both '/' and '\' separate directories in name. 0 when not found.
int tamfindfile(std::string& found, const char* name, const char* parent);
