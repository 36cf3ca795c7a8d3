// The archive handle: every request is a call text of the archive module's object, evaluated in the
// main module.
#include "tnPyInternal.h"

#include <string>

#include "tnArguments.h"
#include "tnFileArchive.h"
#include "tnMessages.h"
#include "tnPy.h"

using tnPyInternal::Ref;

// The one archive handle, set by start() and cleared by stop(). It is null while no archive runs,
// and its m_directory is filled only once the script has opened the archive, so the two together
// tell "started" from "open".
tnFileArchive* tnFileArchive::s_archive = nullptr;

namespace {

// Text answers live here until the next one.
char* textAnswer(const std::string& text)
{
    // Allocated once and not deleted, so a returned pointer does not dangle at program exit; the
    // next text answer still overwrites what it points to.
    static std::string* answer = new std::string;
    *answer = text;
    return &(*answer)[0];
}

// The answer of a call text: a new reference, or null after the interpreter's report.
Ref evaluate(const std::string& call) { return Ref(tnPy::evalString(call.c_str())); }

std::string method(const char* name) { return "tnFileArchive.archive." + std::string(name); }

// A method call of one quoted path.
std::string callOf(const char* name, const char* path)
{
    return method(name) + "(" + tnPyInternal::quoted(path) + ")";
}

// The call texts of make_path, add_file, add_relative and get_name: path, base, ext, id, saveid,
// in that order, each given one present.
std::string fileCall(const char* name, const char* path, const char* base, const char* ext,
                     const char* id, const char* saveid)
{
    // An id of 7 with no base, ext or saveid gives the method name, then the quoted path, then id=
    // and the quoted 7. The base goes by position, the rest by keyword, so leaving one out does
    // not shift the others.
    std::string call = method(name) + "(" + tnPyInternal::quoted(path);
    if (base)
        call += ", " + tnPyInternal::quoted(base);
    if (ext)
        call += ", ext=" + tnPyInternal::quoted(ext);
    if (id)
        call += ", id=" + tnPyInternal::quoted(id);
    if (saveid)
        call += ", saveid=" + tnPyInternal::quoted(saveid);
    return call + ")";
}

int callNumber(const std::string& call)
{
    // The temporary reference lives until the end of the full expression, so the object is still
    // held while its number is read.
    return static_cast<int>(tnPyInternal::number(evaluate(call).get()));
}

char* callText(const std::string& call)
{
    return textAnswer(tnPyInternal::text(evaluate(call).get()));
}

// A request of the open archive about a path: none is asked about no path.
bool askable(const char* path, const char* call)
{
    // The directory is tested first: without an open archive the path is not looked at.
    return tnFileArchive::getDirectory() && tnGiven(path, call, "path");
}

}  // namespace

// Also runs when start() gives up, since that path goes through stop().
tnFileArchive::~tnFileArchive() { evaluate("tnFileArchive.closeArchive()"); }

int tnFileArchive::start()
{
    // A second start leaves the running archive as it is, so 0 does not by itself mean that there
    // is none.
    if (s_archive)
        return 0;
    s_archive = new tnFileArchive;
    tnPy::evalSimple("import tnFileArchive");
    // Any answer counts as opened, even None; only a failed evaluation gives null and leaves
    // m_directory unset.
    if (evaluate("tnFileArchive.openArchive()") != nullptr)
        s_archive->m_directory.reset(new std::string(
            tnPyInternal::text(evaluate("tnFileArchive.archive.getdir()").get())));
    if (s_archive->m_directory)
        return 1;
    stop();
    error("ERROR: failed to start archive");
    return 0;
}

int tnFileArchive::stop()
{
    if (s_archive == nullptr)
        return 0;
    delete s_archive;
    s_archive = nullptr;
    return 1;
}

char* tnFileArchive::getDirectory()
{
    // Points into the handle's own string, not the shared text answer, so later requests do not
    // overwrite it; it ends with stop().
    return s_archive && s_archive->m_directory ? &(*s_archive->m_directory)[0] : nullptr;
}

int tnFileArchive::saveToFile(const char* file)
{
    return askable(file, "tnFileArchive::saveToFile") ? callNumber(callOf("pack_to", file)) : 0;
}

int tnFileArchive::moveToDirectory(const char* dir)
{
    return askable(dir, "tnFileArchive::moveToDirectory") ? callNumber(callOf("rename_dir", dir))
                                                           : 0;
}

int tnFileArchive::pushDir(const char* a, const char* b)
{
    if (!askable(a, "tnFileArchive::pushDir"))
        return 0;
    // The parts are joined without a separator: "sub" and "dir" name "subdir".
    std::string name = std::string(a) + (b ? b : "");
    return callNumber(callOf("push_dir", name.c_str()));
}

int tnFileArchive::popDir()
{
    if (s_archive == nullptr)
        return 0;
    // The script's answer is dropped: 1 says only that a handle existed and the request was made.
    evaluate(method("pop_dir") + "()");
    return 1;
}

char* tnFileArchive::makePath(const char* path, const char* ext, const char* id, const char* saveid)
{
    return askable(path, "tnFileArchive::makePath")
               ? callText(fileCall("make_path", path, nullptr, ext, id, saveid))
               : nullptr;
}

int tnFileArchive::copyFile(const char* path, const char* id, const char* saveid)
{
    // Keeps the results apart: 0 when no archive is started, -1 when the request cannot be asked,
    // otherwise the script's number.
    if (!s_archive)
        return 0;
    return askable(path, "tnFileArchive::copyFile")
               ? callNumber(fileCall("add_file", path, nullptr, nullptr, id, saveid))
               : -1;
}

int tnFileArchive::copyRelativeFile(const char* path, const char* base, const char* id,
                                    const char* saveid)
{
    if (!s_archive)
        return 0;
    // A null base becomes an empty string because fileCall leaves out only null arguments;
    // add_relative thus gets its second positional argument every time.
    return askable(path, "tnFileArchive::copyRelativeFile")
               ? callNumber(fileCall("add_relative", path, base ? base : "", nullptr, id, saveid))
               : -1;
}

char* tnFileArchive::getName(const char* path, const char* id)
{
    // The name lands in the buffer that getRelPath also answers in, which is why pathrelative
    // copies it before asking for the relative path.
    return askable(path, "tnFileArchive::getName")
               ? callText(fileCall("get_name", path, nullptr, nullptr, id, nullptr))
               : nullptr;
}

char* tnFileArchive::getRelPath(const char* name)
{
    return askable(name, "tnFileArchive::getRelPath") ? callText(callOf("get_archive_path", name))
                                                       : nullptr;
}
