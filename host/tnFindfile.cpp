// File finding, installation paths and path utilities over the file-finding script module.
#include "tnPyInternal.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Dstruct.h"
#include "tnDeferredDestruction.h"
#include "tnFileArchive.h"
#include "tnFileNames.h"
#include "tnFindfile.h"
#include "tnMessages.h"
#include "tnReaders.h"

using tnPyInternal::Ref;

char* cwd = nullptr;

namespace {

// The module's answer to a function of its, called with the arguments: a new reference, or null
// after the report of a script error. Null arguments travel as None.
Ref ask(const char* function, std::initializer_list<const char*> paths)
{
    if (!tnPyInternal::running())
        return nullptr;
    Ref arguments(PyTuple_New(static_cast<Py_ssize_t>(paths.size())));
    Py_ssize_t at = 0;
    for (const char* path : paths) {
        PyObject* item = tnPyInternal::pathObject(path);
        if (arguments == nullptr || item == nullptr) {
            Py_XDECREF(item);
            return nullptr;
        }
        PyTuple_SET_ITEM(arguments.get(), at++, item);
    }
    return Ref(tnPyInternal::callNamed(("tnFindfile." + std::string(function)).c_str(),
                                       arguments.get()));
}

Ref askNumber(const char* function, long n)
{
    if (!tnPyInternal::running())
        return nullptr;
    Ref arguments(Py_BuildValue("(l)", n));
    return Ref(arguments ? tnPyInternal::callNamed(("tnFindfile." + std::string(function)).c_str(),
                                                   arguments.get())
                         : nullptr);
}

int number(const Ref& answer) { return static_cast<int>(tnPyInternal::number(answer.get())); }

std::string text(const Ref& answer) { return tnPyInternal::text(answer.get()); }

// A heap copy of a text answer; null for the empty one.
char* copyAnswer(const std::string& answer) { return answer.empty() ? nullptr : strdup(answer.c_str()); }

// Copies text into a buffer of size bytes; false (reported) when it does not fit.
bool copyOut(char* dst, size_t size, const std::string& text)
{
    if (text.size() >= size) {
        error("path longer than its buffer of %zu characters: %s\n", size, text.c_str());
        return false;
    }
    if (dst != nullptr)
        memcpy(dst, text.c_str(), text.size() + 1);
    return true;
}

// A found path: only a non-empty script string is one.
int foundPath(char* dst, size_t size, const Ref& answer)
{
    if (answer == nullptr || !PyUnicode_Check(answer.get()) || PyUnicode_GetLength(answer.get()) == 0)
        return 0;
    return copyOut(dst, size, text(answer)) ? 1 : 0;
}

const char* shown(const char* text) { return text ? text : "(null)"; }

}  // namespace

int iscwdfile(char* dst, const char* filename, size_t size)
{
    if (debugOn(dbg::file))
        printf("cwdfile: filename=%s\n", shown(filename));
    if (filename == nullptr || !foundPath(dst, size, ask("isCwdFile", {filename})))
        return 0;
    if (debugOn(dbg::file))
        printf("iscwdfile: %s\n", shown(dst));
    return 1;
}

int isparentfile(char* dst, const char* filename, const char* parent, size_t size)
{
    if (filename == nullptr || parent == nullptr ||
        !foundPath(dst, size, ask("isParentFile", {filename, parent})))
        return 0;
    if (debugOn(dbg::file))
        printf("isparentfile: %s\n", shown(dst));
    return 1;
}

int installedfile(char* dst, const char* filename, size_t size)
{
    if (filename == nullptr)
        return 0;
    return foundPath(dst, size, ask("installedFile", {filename}));
}

int findfile(char* dst, const char* filename, const char* parent, size_t size)
{
    bool trace = debugOn(dbg::file);
    if (trace)
        printf("findfile: filename=%s parent=%s\n", shown(filename), shown(parent));
    if (iscwdfile(dst, filename, size)) {
        if (trace)
            printf("findfile: cwdfile: %s\n", dst);
        return 1;
    }
    if (parent && isparentfile(dst, filename, parent, size)) {
        if (trace)
            printf("findfile: parentfile: %s\n", dst);
        return 2;
    }
    if (installedfile(dst, filename, size)) {
        if (trace)
            printf("findfile: installed file: %s\n", dst);
        return 3;
    }
    if (trace)
        printf("findfile: %s not found\n", shown(filename));
    return 0;
}

FILE* openfile(char* path, const char* filename, size_t size)
{
    return findfile(path, filename, nullptr, size) ? fopen(path, "r") : nullptr;
}

FILE* tnOpenFile(const char* path, const char* mode)
{
    return path && mode ? fopen(path, mode) : nullptr;
}

int setinstallationpaths(const char* installPath, const char* root)
{
    ask("setMainPath", {root});
    return number(ask("setInstallPath", {installPath ? installPath : "."}));
}

// Without TRLIB the module is given no main path.
int checkinstallationfile(const char*, const char*, int quiet, const char*)
{
    ask("setMainPath", {getenv("TRLIB")});
    int accepted = number(ask("setInstallPath", {"~"}));
    if (accepted == 0 && !quiet)
        error("Can't find installation file '~/.tr4.install'\n");
    return accepted;
}

int readinstallationfile() { return number(ask("readInstallationFile", {})); }

int getnuminstalledfiles() { return number(ask("getNumInstalledFiles", {})); }

int getinstalledfiles(char** list, int n)
{
    if (n < 0 || (list == nullptr && n > 0)) {
        error("getinstalledfiles: no room for %d entries\n", n);
        return 0;
    }
    for (int i = 0; i < n; i++)
        list[i] = strdup(text(askNumber("getNthInstalledFile", i)).c_str());
    return n;
}

int installfile(const char* path) { return path ? number(ask("installFile", {path})) : 0; }

int removeinstalledfile(const char* path)
{
    return path ? number(ask("removeInstalledFile", {path})) : 0;
}

int installedpath(const char* path) { return path ? number(ask("installedPath", {path})) : 0; }

int isReadableFile(const char* path) { return path ? number(ask("isReadable", {path})) : 0; }

std::string expandedtilde(const char* path)
{
    if (path == nullptr)
        return {};
    if (path[0] != '~')
        return path;
    const std::string expanded = text(ask("expandTilde", {path}));
    if (expanded.empty())
        error("couldn't resolve %s", path);
    return expanded.empty() ? path : expanded;
}

int expandtilde(char* dst, const char* src, size_t size)
{
    if (src == nullptr) {
        copyOut(dst, size, "");
        return -1;
    }
    if (src[0] == '~') {
        std::string expanded = expandedtilde(src);
        if (expanded != src && copyOut(dst, size, expanded))
            return static_cast<int>(expanded.size());
    }
    copyOut(dst, size, src);
    return -1;
}

// Only a whole leading directory is HOME: "/home/ann" does not begin "/home/anna/x".
int tildepath(char* path)
{
    const char* home = getenv("HOME");
    if (path == nullptr || home == nullptr)
        return 1;
    // "~" never lengthens the path: a HOME of "/" alone is left as it is.
    std::string prefix = home;
    if (!prefix.empty() && (prefix.back() == '/' || prefix.back() == '\\'))
        prefix.pop_back();
    size_t n = prefix.size();
    if (n > 0 && strncmp(path, prefix.c_str(), n) == 0 && (path[n] == '\0' || path[n] == '/')) {
        path[0] = '~';
        memmove(path + 1, path + n, strlen(path + n) + 1);
    }
    return 1;
}

void getFileExtension(const char* path, char* ext)
{
    if (ext == nullptr) {
        error("getFileExtension: no buffer for the extension of %s\n", shown(path));
        return;
    }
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

char* unpathify(const char* path)
{
    return path ? copyAnswer(text(ask("unPathify", {path}))) : nullptr;
}

namespace {

bool isRegularFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

// A program with a "/" names its file already, as for the shell; only a bare name is looked for
// on PATH.
int argv0(char* dst, const char* program, size_t size)
{
    if (program == nullptr || dst == nullptr || size == 0)
        return 0;
    int found = 1;
    if (strchr(program, '/') == nullptr) {
        const char* path = getenv("PATH");
        if (path == nullptr) {
            dst[0] = '\0';
            return 0;
        }
        std::string entries = path, candidate;
        found = 0;
        for (size_t start = 0; !found && start <= entries.size();) {
            size_t end = entries.find(':', start);
            end = end == std::string::npos ? entries.size() : end;
            candidate = entries.substr(start, end - start) + "/" + program;
            found = isRegularFile(candidate) ? 1 : 0;
            start = end + 1;
        }
        if (!found)
            error("can't locate executable!\n");
        if (!copyOut(dst, size, candidate))
            return 0;
    } else if (!copyOut(dst, size, program)) {
        return 0;
    }
    cleanuppath(dst, size);
    return found;
}

std::string cleanpathof(const char* path)
{
    if (path == nullptr)
        return {};
    // A name the system would not take is left as given, for the writer to refuse.
    const std::string clean = PathFits(path) ? text(ask("cleanUpPath", {path})) : std::string();
    return !clean.empty() && PathFits(clean.c_str()) ? clean : path;
}

int cleanuppath(char* path, size_t size)
{
    if (path == nullptr || size == 0)
        return 1;
    std::string clean = text(ask("cleanUpPath", {path}));
    if (!copyOut(path, size, clean))
        path[0] = '\0';
    GETCWD();
    return 1;
}

namespace {

const char* bareName(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Whether a lookup of the path's bare name finds that very file.
template <typename Lookup>
bool findsItself(const char* path, Lookup lookup)
{
    std::vector<char> found(TN_PATH_MAX, '\0');
    return lookup(found.data(), bareName(path), found.size()) && SameFile(path, found.data());
}

// A file deeper inside an installed data directory is not found again by its bare name: only
// the name that finds the same file may stand for it. A file of the current folder is found by
// its bare name only from that folder (a host booted with "." installs the folder it started
// in), so it is written relative to the file that names it, as a file beside that file is.
bool foundByBareName(const char* path)
{
    return findsItself(path, installedfile) && !findsItself(path, iscwdfile);
}

}  // namespace

std::string pathrelative(const char* base, const char* path, const char* id)
{
    if (base && base[0] == '*' && tnFileArchive::getDirectory()) {
        const char* name = tnFileArchive::getName(path, id);
        if (name && *name) {
            const char* relative = tnFileArchive::getRelPath(std::string(name).c_str());
            return relative ? relative : "";
        }
    }
    if (installedpath(path) && foundByBareName(path))
        return bareName(path);
    return path ? text(ask("makePathRelative", {base, path})) : "";
}

int makePathRelative(char* dst, const char* base, const char* path, const char* id, size_t size)
{
    return copyOut(dst, size, pathrelative(base, path, id)) ? 1 : 0;
}

int renameFile(const char* from, const char* to)
{
    Ref answer = ask("renameFile", {from, to});
    return answer ? number(answer) : -1;
}

void unw32ify(char* path)
{
    for (; path && *path; ++path)
        if (*path == '\\')
            *path = '/';
}

void GETCWD()
{
    if (cwd == nullptr)
        cwd = copyAnswer(text(ask("GETCWD", {})));
}

void changecwd()
{
    free(cwd);
    cwd = nullptr;
}

char* getUserPaletteFile(int forReading)
{
    return copyAnswer(text(askNumber("getUserPaletteFile", forReading)));
}

int ReadUserPalette()
{
    tnDeferredDestruction deferred;
    char* path = getUserPaletteFile(1);
    if (path == nullptr)
        return 0;
    int read = ReadEnvironment(path) != nullptr ? 1 : 0;
    free(path);
    return read;
}
