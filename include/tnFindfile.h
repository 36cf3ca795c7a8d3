#pragma once
// File finding and the installation list, asked of the host's file-finding script module.

// The cached current directory (a heap copy), null until asked for.
extern char* cwd;

// Adds a file or directory to the installation list; the module's integer answer.
int installfile(const char* path);
// Fills list[0] .. list[n-1] with heap copies (freed with free) of the first n entries of the
// installation list; returns n. The caller asks for no more entries than the list holds.
int getinstalledfiles(char** list, int n);
// Takes a path off the installation list; the module's integer answer.
int removeinstalledfile(const char* path);
// Hands the installation to the file-finding module: root becomes its main path and installPath
// (null meaning ".") its install path. Non-zero when the module accepts the installation.
int setinstallationpaths(const char* installPath, const char* root);
// Frees and forgets the cached current directory.
void changecwd();

// Copies into ext the path's extension, from its last "." to the end; for a compressed path ending
// in ".Z" the "." before that suffix is taken, so "room.env.Z" gives ".env.Z". A path without "."
// gives the empty text. ext must hold strlen(path) + 1 bytes.
void getFileExtension(const char* path, char* ext);
