#pragma once
// The one way the library writes a file, for every writer: the text is made whole first, then the
// old file is replaced by a whole new one or kept as it was.
//
// A regular file of one name that the caller can give back to its owner is replaced: the text goes
// to an unnamed file in the same directory (a named hidden one where the file system has none),
// every write and the sync are checked, and only then does it take the file's name, so a write
// that fails or is killed leaves the old file and nothing beside it. What cannot be replaced so is
// written in place, as a shell's redirection would write it: a descriptor of this process named by
// /dev/stdout, /dev/fd/N or /proc/self/fd/N (at its own offset, nothing truncated), a pipe, a
// character device, a file with other hard links, a file of another owner the caller cannot
// give it back to, and a file in a folder where no file can be made; a regular file then first
// gets the room the text needs, so that a full disk leaves it as it was, and a descriptor of one
// refuses a text that would pass the file-size limit from where it stands. A symbolic link is
// written through: its target gets the text and the link stays. Every failure is 0 with an error
// "cannot write <path>: <reason>\n", or with what the caller's report says instead (a writer whose
// failure has a message of its own).
#include <cstdio>
#include <functional>
#include <string>

// Says that the file was not written, given the reason ("No space left on device").
using WriteFailure = std::function<void(const char* reason)>;

// 1 for a path a file can be written at; 0 with an error naming it for an empty path and one that
// names a directory (a trailing "/", ".", "..", or an existing directory).
int CheckWritePath(const char* path);

// Writes text to path as above: 1, or 0 with an error naming the file, the old file untouched.
int WriteTextFile(const char* path, const std::string& text);
int WriteTextFile(const char* path, const std::string& text, const WriteFailure& report);

// What put writes on a stream in memory, then written as WriteTextFile writes it. put answers false
// when it could not make the text (having said why): nothing is written then, and the answer is 0.
// An empty put is a failure of its own.
int WriteStreamFile(const char* path, const std::function<bool(FILE*)>& put);
int WriteStreamFile(const char* path, const std::function<bool(FILE*)>& put,
                    const WriteFailure& report);

// The file's text followed by text (text alone when there is no file, or at the end of what a
// descriptor, pipe or device already received), written as WriteTextFile writes it.
int AppendTextFile(const char* path, const std::string& text);
int AppendTextFile(const char* path, const std::string& text, const WriteFailure& report);
