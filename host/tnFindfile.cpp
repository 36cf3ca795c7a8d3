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
