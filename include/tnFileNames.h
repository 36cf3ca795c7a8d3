#pragma once
// File names as the system reads them. A name means the file the system finds under it: links,
// descriptors and pipes are what they lead to, and two names are one file when device and inode
// say so, however they are spelt. A name the system would not take whole is refused where it is
// given, never cut to fit.
#include <functional>
#include <string>

// Whether the system takes the path as it stands: shorter than PATH_MAX with its end, and no part
// longer than NAME_MAX. False for a null path.
bool PathFits(const char* path);

// The folder part of a path ("." for a bare name, "/" for a name at the root) and its last part.
std::string FolderOf(const std::string& path);
std::string LastPartOf(const std::string& path);

// The name the path's final symbolic links lead to, each hop read from where its link lies, also
// when the last one dangles: the file a write there creates. A link stop accepts is not followed.
// Empty when the links loop.
std::string LinkTarget(const std::string& path,
                       const std::function<bool(const std::string& link)>& stop = nullptr);

// The folder the file at path really lies in: its final links followed (a dangling one too), then
// the folder's own links resolved. A folder that does not exist is given as named.
std::string RealFolderOf(const std::string& path);

// Whether two names are one file: by device and inode, through links, when both exist; when
// neither does, by the real folder the name would be made in and the last part of its name.
// False when only one exists, or for a null name.
bool SameFile(const char* a, const char* b);

// Whether the path names the file open at the descriptor (the same pipe, terminal or file).
bool NamesOpenFile(const char* path, int fd);
