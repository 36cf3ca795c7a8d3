#pragma once
// tnFileArchive: the library's handle on the archive folder of the host's archive script module,
// into which a scene's save gathers the files it refers to. At most one archive is open at a time;
// without one every operation answers 0 and calls nothing.

class tnFileArchive {
public:
    // Copies the file into the open archive: the module's count of files copied, negative on
    // failure; 0 when no archive is open.
    static int copyFile(const char* path, const char* id, const char* saveid);

    tnFileArchive(const tnFileArchive&) = delete;
    tnFileArchive& operator=(const tnFileArchive&) = delete;

private:
    tnFileArchive() = default;
    ~tnFileArchive() = default;
};
