#pragma once
// File finding and the installation list, asked of the host's file-finding script module.

// The cached current directory (a heap copy), null until asked for.
extern char* cwd;

// Adds a file or directory to the installation list; the module's integer answer.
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
