#include "tnFindfile.h"

#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Dstruct.h"
#include "tnPy.h"
#include "tnReaders.h"

char* cwd = nullptr;

namespace {

// The installed data directories, as full paths, in the order they were installed.
std::vector<std::string>& installedDirectories()
{
    static std::vector<std::string> directories;
    return directories;
}

bool isDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int installfile(const char* path)
{
    char full[PATH_MAX];
    if (path == nullptr || realpath(path, full) == nullptr || !isDirectory(full))
        return 0;
    std::vector<std::string>& directories = installedDirectories();
    for (const std::string& directory : directories)
        if (directory == full)
            return 1;
    directories.push_back(full);
    return 1;
}

int getinstalledfiles(char** list, int n)
{
    const std::vector<std::string>& directories = installedDirectories();
    for (int i = 0; i < n; i++)
        list[i] = strdup(static_cast<size_t>(i) < directories.size() ? directories[i].c_str() : "");
    return n;
}

void changecwd()
{
    free(cwd);
    cwd = nullptr;
}

int installedpath(const char* path)
{
    if (path == nullptr)
        return 0;
    return atoi(tnPy::evalToStringFmt("tnFindfile.installedPath(r'%s')", path));
}

namespace {

// A heap copy of a text answer; null for the empty one.
char* copyAnswer(const char* answer)
{
    return answer && *answer ? strdup(answer) : nullptr;
}

}  // namespace

char* unpathify(const char* path)
{
    if (path == nullptr)
        return nullptr;
    return copyAnswer(tnPy::evalToStringFmt("tnFindfile.unPathify(r'''%s''')", path));
}

char* getUserPaletteFile(int forReading)
{
    return copyAnswer(tnPy::evalToStringFmt("tnFindfile.getUserPaletteFile(%d)", forReading));
}

int ReadUserPalette()
{
    char* path = getUserPaletteFile(1);
    if (path == nullptr)
        return 0;
    int read = ReadEnvironment(path) != nullptr ? 1 : 0;
    free(path);
    return read;
}

void getFileExtension(const char* path, char* ext)
{
    ext[0] = '\0';
    if (path == nullptr)
        return;
    size_t end = strlen(path);
    if (end >= 2 && strcmp(path + end - 2, ".Z") == 0)
        end -= 2;
    for (size_t i = end; i-- > 0;)
        if (path[i] == '.') {
            strcpy(ext, path + i);
            return;
        }
    // "name.Z": the compression suffix is the only extension there is.
    strcpy(ext, path + end);
}

namespace {

// The full path of an existing file (not a directory) at path, or the empty text.
std::string existingFile(const std::string& path)
{
    char full[PATH_MAX];
    if (path.empty() || realpath(path.c_str(), full) == nullptr || isDirectory(full))
        return {};
    return full;
}

std::string joined(const std::string& directory, const char* name)
{
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// Copies a found path into dst (when given); 1 when there is one and it fits.
int answer(char* dst, const std::string& path)
{
    if (path.empty() || path.size() >= static_cast<size_t>(TN_PATH_MAX))
        return 0;
    if (dst != nullptr)
        memcpy(dst, path.c_str(), path.size() + 1);
    return 1;
}

bool relativeName(const char* filename) { return filename && *filename && *filename != '/'; }

}  // namespace

int iscwdfile(char* dst, const char* filename)
{
    if (debugOn(dbg::file))
        printf("cwdfile: filename=%s\n", filename ? filename : "(null)");
    if (filename == nullptr || answer(dst, existingFile(filename)) == 0)
        return 0;
    if (debugOn(dbg::file))
        printf("iscwdfile: %s\n", dst);
    return 1;
}

int isparentfile(char* dst, const char* filename, const char* parent)
{
    if (!relativeName(filename) || parent == nullptr || *parent == '\0')
        return 0;
    std::string directory = parent;
    if (!isDirectory(directory)) {
        size_t cut = directory.find_last_of('/');
        directory = cut == std::string::npos ? std::string(".") : directory.substr(0, cut + 1);
    }
    if (answer(dst, existingFile(joined(directory, filename))) == 0)
        return 0;
    if (debugOn(dbg::file))
        printf("isparentfile: %s\n", dst);
    return 1;
}

int installedfile(char* dst, const char* filename)
{
    if (!relativeName(filename))
        return 0;
    for (const std::string& directory : installedDirectories())
        if (answer(dst, existingFile(joined(directory, filename))))
            return 1;
    return 0;
}
