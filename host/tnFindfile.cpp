#include "tnFindfile.h"

#include <cstdlib>
#include <cstring>

#include "tnPyImp.h"

char* cwd = nullptr;

namespace {

// The module's integer answer about a path: 0 for a null path or a failed call. Paths travel to the
// module as arguments, never inside script text.
int askAboutPath(const char* function, const char* path)
{
    int answer = 0;
    if (path == nullptr ||
        tnPyImp::Run_Function("tnFindfile", function, "i", &answer, "(s)", path) != 0)
        return 0;
    return answer;
}

}  // namespace

int installfile(const char* path) { return askAboutPath("installFile", path); }

int getinstalledfiles(char** list, int n)
{
    for (int i = 0; i < n; i++) {
        const char* path = nullptr;
        if (tnPyImp::Run_Function("tnFindfile", "getNthInstalledFile", "s", &path, "(i)", i) != 0)
            path = nullptr;
        list[i] = strdup(path ? path : "");
    }
    return n;
}

int removeinstalledfile(const char* path) { return askAboutPath("removeInstalledFile", path); }

int setinstallationpaths(const char* installPath, const char* root)
{
    tnPyImp::Run_Function("tnFindfile", "setMainPath", nullptr, nullptr, "(z)", root);
    return askAboutPath("setInstallPath", installPath ? installPath : ".");
}

void changecwd()
{
    free(cwd);
    cwd = nullptr;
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
