#pragma once
// tnFileArchive: the library's handle on the archive of the host's archive script module, into
// which a scene's save gathers every file it refers to and which it packs into one file. At most
// one archive is open at a time; without one every operation answers 0 or null and calls nothing.
//
// Arguments travel inside the call texts in the interpreter's own quoted form, so any path is data.
// A file or folder name that would land outside the archive's directory is refused with an error.
// Text answers stay valid until the next text answer of the archive; callers copy what they keep.
// With an archive open, a null path or name is refused with an error: 0, null, or -1 for a copy.
#include <memory>
#include <string>

class tnFileArchive {
public:
    // Opens an archive: 1, or 0 when one is open already or the module gives no directory
    // ("ERROR: failed to start archive").
    static int start();
    // Closes the archive: 1, or 0 when none is open.
    static int stop();
    // The archive's directory; null when none is open.
    static char* getDirectory();
    // Packs the archive into the file; the module's answer.
    static int saveToFile(const char* file);
    // Moves the archive's directory; the module's answer.
    static int moveToDirectory(const char* dir);
    // Enters the sub-directory named by a followed by b (null b: a alone); 1, or 0 (with an error)
    // for a name that would lie outside the archive's directory, whose popDir then stays in the
    // current one.
    static int pushDir(const char* a, const char* b);
    // Leaves it; 1.
    static int popDir();
    // The path that a file saved from path (with the extension ext when given) takes in the archive.
    static char* makePath(const char* path, const char* ext, const char* id, const char* saveid);
    // Copies the file into the archive: the module's count of files copied, negative on failure.
    static int copyFile(const char* path, const char* id, const char* saveid);
    // The same for a file given relative to base.
    static int copyRelativeFile(const char* path, const char* base, const char* id,
                                const char* saveid);
    // The name under which the archive holds the file; empty when it holds none.
    static char* getName(const char* path, const char* id);
    // The archive-relative path of an archived name.
    static char* getRelPath(const char* name);

    tnFileArchive(const tnFileArchive&) = delete;
    tnFileArchive& operator=(const tnFileArchive&) = delete;

private:
    tnFileArchive() = default;
    // Closes the module's archive.
    ~tnFileArchive();

    // The archive's directory, null when opening failed.
    std::unique_ptr<std::string> m_directory;

    static tnFileArchive* s_archive;
};
