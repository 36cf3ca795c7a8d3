#pragma once
// File finding and the installation list, asked of the host's file-finding script module.
// No interpreter is embedded yet: until one is, the search and the installation list are answered
// by the library itself, as the module answers them.

// The cached current directory (a heap copy), null until asked for.
extern char* cwd;

// Adds a data directory to the installation list: 1, or 0 (nothing added) when the path is not a
// directory.
int installfile(const char* path);
// Fills list[0] .. list[n-1] with heap copies (freed with free) of the first n entries of the
// installation list; returns n. The caller asks for no more entries than the list holds.
int getinstalledfiles(char** list, int n);
// Frees and forgets the cached current directory.
void changecwd();
// Non-zero when the path lies in an installed data directory; 0 for a null path.
int installedpath(const char* path);
// The short form of a path by which the file is named and found again: a heap copy (freed with
// free), or null when the module gives none.
char* unpathify(const char* path);

// The user palette's path, asked for reading (1) or writing (0): a heap copy (freed with free), or
// null when there is none.
char* getUserPaletteFile(int forReading);
// Reads the user palette as an environment: 1 when it was read, 0 without a palette or when the
// read failed.
int ReadUserPalette();

// Copies into ext the path's extension, from its last "." to the end; for a compressed path ending
// in ".Z" the "." before that suffix is taken, so "room.env.Z" gives ".env.Z". A path without "."
// gives the empty text. ext must hold strlen(path) + 1 bytes.
void getFileExtension(const char* path, char* ext);

// Room a caller gives for a full path.
constexpr int TN_PATH_MAX = 4096;

// The steps of the file search. Each is 1 with the file's full path in dst when the file is found
// (a directory is not a file), else 0 with dst untouched:
// in the current directory (or the name is a full path);
int iscwdfile(char* dst, const char* filename);
// relative to parent: a directory, or a file whose directory is meant;
int isparentfile(char* dst, const char* filename, const char* parent);
// in an installed data directory, the first in the list's order (dst may be null).
int installedfile(char* dst, const char* filename);
