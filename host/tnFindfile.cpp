#include "tnFindfile.h"

#include <cstdlib>
#include <cstring>

#include "tnPy.h"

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
