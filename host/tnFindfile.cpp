#include "tnFindfile.h"

#include <cstdlib>
#include <cstring>

#include "tnPy.h"
#include "tnReaders.h"

char* cwd = nullptr;

int installfile(const char* path)
{
    return atoi(tnPy::evalToStringFmt("tnFindfile.installFile(r'''%s''')", path));
}

int getinstalledfiles(char** list, int n)
{
    for (int i = 0; i < n; i++)
        list[i] = strdup(tnPy::evalToStringFmt("tnFindfile.getNthInstalledFile(%d)", i));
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
