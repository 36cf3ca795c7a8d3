// psurf files: finding a file where a referring file expects it, and reading it.
#include <cstdio>
#include <cstring>

#include "Dstruct.h"
#include "geometry/psurfParse.h"
#include "psurf.h"
#include "psurfFinite.h"
#include "tnFindfile.h"
#include "tnLexer.h"
#include "tnMessages.h"

namespace {

// Places of readpsurf: the wherepsurf codes.
enum Place { NOWHERE = 0, CWD = 1, PARENT = 3, INSTALLED = 5 };

// A null name counts as empty, and the name needs something before the suffix: "x.a" passes, ".a"
// alone does not.
bool isArchiveName(const char* name)
{
    size_t n = name ? strlen(name) : 0;
    return n > 2 && strcmp(name + n - 2, ".a") == 0;
}

// Archives are not read: the file is looked for in the next place.
int openpsurfarchive(const char* archive)
{
    warning("psurf archive \"%s\" can't be read: archives are not supported\n", archive);
    return NOWHERE;
}

// Where the file is first found, its full path in path; NOWHERE when it is not.
int findpsurffile(char* path, const char* filename, const char* archive, const char* parentdir)
{
    // The archive argument has two meanings: a name ending in ".a" is an archive file, and any
    // other name is a directory to search.
    bool archiveFile = isArchiveName(archive);
    const char* directory = archive && !archiveFile ? archive : nullptr;
    char archivePath[TN_PATH_MAX];
    if (iscwdfile(path, filename))
        return CWD;
    // An archive found here only brings the warning; the search goes on, and archivePath keeps its
    // name out of the caller's path.
    if (archiveFile && iscwdfile(archivePath, archive))
        openpsurfarchive(archivePath);
    if (parentdir) {
        if (isparentfile(path, filename, parentdir))
            return PARENT;
        if (archiveFile && isparentfile(archivePath, archive, parentdir))
            openpsurfarchive(archivePath);
    }
    // A file found in this directory gets the same code as one found through parentdir, which is
    // tried first.
    if (directory && isparentfile(path, filename, directory))
        return PARENT;
    if (installedfile(path, filename))
        return INSTALLED;
    if (archiveFile && installedfile(archivePath, archive))
        openpsurfarchive(archivePath);
    return NOWHERE;
}

const char* text(const char* s) { return s ? s : "(null)"; }

}  // namespace

tnPsurf* readpsurf(char* filename, char* archive, char* parentdir, float* scale)
{
    if (debugOn(dbg::file))
        printf("readpsurf: filename=%s archive=%s parentdir=%s\n", text(filename), text(archive),
               text(parentdir));
    // The scale is three floats, checked before any file is looked for; a null scale skips the
    // check.
    if (scale != nullptr && !psurfFinite(scale, 3, __func__))
        return nullptr;
    char path[TN_PATH_MAX];
    int where = filename ? findpsurffile(path, filename, archive, parentdir) : NOWHERE;
    if (where == NOWHERE)
        return nullptr;
    if (debugOn(dbg::file))
        printf("psurf found: type=%d\n", where);
    tnPsurf* s = nullptr;
    // False means the block reading could not be used, for example because a message came up; the
    // file is then parsed again from its start through the lexer, which reports messages with
    // their place.
    if (!psparse::readFile(path, scale, &s)) {
        if (!initlex(path, "psurf: "))
            return nullptr;
        s = parsepsurf(scale);
    }
    if (s == nullptr)
        return nullptr;
    getpsurffields(s, static_cast<unsigned>(defaultpsurffields));
    s->setFileName(path);
    s->archived = 0;
    // The stored code is 1, 3 or 5, which wherepsurf turns into words.
    s->where = static_cast<unsigned>(where);
    return s;
}

// Codes count from 1, so 3 picks places[2], "a parent directory"; 0 and 7 both give the unknown
// text.
char* wherepsurf(int code)
{
    static char const* const places[] = {"the current directory",
                                         "an archive in the current directory",
                                         "a parent directory", "an archive a parent directory",
                                         "an installed file", "an installed archive"};
    static char unknown[] = "huh?";
    if (code < 1 || code > 6)
        return unknown;
    return const_cast<char*>(places[code - 1]);
}
