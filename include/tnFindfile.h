#pragma once
// File finding, installation paths and path utilities. The search rules and the list of installed
// data directories belong to the host's file-finding script module tnFindfile; these functions put
// the questions to it in a fixed order and copy its answers back. Paths travel to the module as
// arguments, never inside script text. Before the interpreter runs every question fails: nothing
// is found or installed and text answers are empty.
//
// A function that writes a path takes the caller's buffer and its size (TN_PATH_MAX unless told);
// an answer that does not fit is reported and not written.
#include <cstddef>
#include <cstdio>
#include <string>

// Room a caller gives for a full path.
constexpr int TN_PATH_MAX = 4096;

// The cached current directory (a heap copy), null until asked for.
extern char* cwd;

// Search and open. findfile resolves a name into a full path in dst and answers where it was found:
// 1 the current directory (or a full path), 2 relative to parent (a file whose directory is meant,
// or a directory; only when a parent is given), 3 an installed data directory, 0 nowhere. The
// "file" debug switch traces each step.
int findfile(char* dst, const char* filename, const char* parent, size_t size = TN_PATH_MAX);
// findfile with no parent, the full path left in path, then opened for reading; null when not found
// or not openable.
FILE* openfile(char* path, const char* filename, size_t size = TN_PATH_MAX);
// fopen; null for a null path or mode, or on failure.
FILE* tnOpenFile(const char* path, const char* mode);
// The steps of the search. Each is 1 with the full path in dst when the module answers a path (a
// non-empty script string), else 0 with dst untouched. installedfile accepts a null dst.
int iscwdfile(char* dst, const char* filename, size_t size = TN_PATH_MAX);
int isparentfile(char* dst, const char* filename, const char* parent, size_t size = TN_PATH_MAX);
int installedfile(char* dst, const char* filename, size_t size = TN_PATH_MAX);

// Hands the installation to the module: root becomes its main path and installPath (null meaning
// ".") its install path. Non-zero when the module accepts the installation.
int setinstallationpaths(const char* installPath, const char* root);
// Hands the module TRLIB as its main path and the user's installation file ("~") as the install
// path; the module's answer. 0 also reports "Can't find installation file '~/.tr4.install'" unless
// quiet. name, version and path are not used.
int checkinstallationfile(const char* name, const char* version, int quiet, const char* path);
// The module reads its installation file again; its count.
int readinstallationfile();
int getnuminstalledfiles();
// Fills list[0] .. list[n-1] with heap copies (freed with free) of the installation list's entries
// ("" beyond its end); returns n. 0 with an error for a negative n or a null list.
int getinstalledfiles(char** list, int n);
// Adds an existing file or directory to the installation list; the module's answer (1 listed).
int installfile(const char* path);
// Takes a path off the installation list; the module's answer.
int removeinstalledfile(const char* path);
// Non-zero when the path lies in an installed data directory; 0 for a null path.
int installedpath(const char* path);
// Non-zero when the path is a readable file.
int isReadableFile(const char* path);

// For a path beginning with "~", its expansion into dst and the expansion's length; otherwise, or
// when it cannot be expanded ("couldn't resolve %s" is reported), src copied into dst and -1.
int expandtilde(char* dst, const char* src, size_t size = TN_PATH_MAX);
// The path with a leading "~" expanded, whatever its length; as given when it has none or cannot
// be expanded ("couldn't resolve %s" is reported). The empty text for a null path.
std::string expandedtilde(const char* path);
// Replaces, in place, a leading HOME (a trailing "/" of HOME not counted) by "~" when a "/" or the
// end of the path follows it; 1.
int tildepath(char* path);
// Copies into ext the path's extension, from its last "." to the end; for a compressed path ending
// in ".Z" the "." before that suffix is taken, so "room.env.Z" gives ".env.Z". A path without "."
// gives the empty text. ext must hold strlen(path) + 1 bytes; a null ext is refused with an error.
void getFileExtension(const char* path, char* ext);
// The short form of a path by which the file is named and found again: a heap copy (freed with
// free), or null when the module gives none.
char* unpathify(const char* path);
// The full path of an executable: a program with a "/" in it as given, else the first regular file
// of that name on PATH ("can't locate executable!" when none; dst keeps the last candidate), then
// cleaned up. Without PATH dst is empty. 1 when found.
int argv0(char* dst, const char* program, size_t size = TN_PATH_MAX);
// Replaces the path, in place, by the module's clean full form (empty when the module gives none)
// and caches the current directory; 1. path holds size bytes.
int cleanuppath(char* path, size_t size = TN_PATH_MAX);
// The clean full form a file is written under: the module's, or the path as given when the module
// gives none or a form longer than the system takes (a path that does not fit stays as given, for
// the writer to refuse). The empty text for a null path.
std::string cleanpathof(const char* path);
// The form in which a file that a saved file refers to is written: with a base beginning with "*"
// while an archive is open and names the file, its archive-relative path; for a file of an
// installed data directory its bare name; else the path relative to the base. 1.
int makePathRelative(char* dst, const char* base, const char* path, const char* id,
                     size_t size = TN_PATH_MAX);
// The same form as a text, whatever its length.
std::string pathrelative(const char* base, const char* path, const char* id);
// Renames a file; the module's answer, -1 when the call fails.
int renameFile(const char* from, const char* to);
// Turns every backslash into "/", in place; a null path is accepted.
void unw32ify(char* path);
// Caches the module's current directory in cwd unless one is cached.
void GETCWD();
// Frees and forgets the cached current directory.
void changecwd();

// The user palette's path, asked for reading (1) or writing (0): a heap copy (freed with free), or
// null when there is none.
char* getUserPaletteFile(int forReading);
// Reads the user palette as an environment: 1 when it was read, 0 without a palette or when the
// read failed.
int ReadUserPalette();
