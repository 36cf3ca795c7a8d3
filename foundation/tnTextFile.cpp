#include "tnTextFile.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "tnFileNames.h"
#include "tnMessages.h"

// Named within the file's own: the folder's sources compile together in unity units.
namespace {
namespace textfile {

// The caller's report of a failure, while a write with one runs.
const WriteFailure* s_report = nullptr;

class Reporting {
public:
    explicit Reporting(const WriteFailure& report) : m_before(s_report) { s_report = &report; }
    ~Reporting() { s_report = m_before; }
    Reporting(const Reporting&) = delete;
    Reporting& operator=(const Reporting&) = delete;

private:
    const WriteFailure* m_before;
};

bool say(const char* path, const char* reason)
{
    if (s_report && *s_report)
        (*s_report)(reason);
    else
        error("cannot write %s: %s\n", path, reason);
    return false;
}

bool fail(const char* path, int code) { return say(path, std::strerror(code ? code : EIO)); }

// A name too long for the system, as a message line shows it whole: its start, its length and its
// end, so that the reason after it is not cut off.
std::string shownWhole(const char* path)
{
    const std::string name = path;
    const size_t part = 150;
    if (name.size() <= 3 * part)
        return name;
    return name.substr(0, part) + "[... " + std::to_string(name.size()) + " bytes ...]" +
           name.substr(name.size() - part);
}

// A name that can only be a directory: empty last part, ".", "..", or an existing directory.
bool namesDirectory(const std::string& path)
{
    std::string base = LastPartOf(path);
    struct stat st;
    return base.empty() || base == "." || base == ".." ||
           (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

// Where a path leads. A link in a /proc/<pid>/fd folder stands for an open descriptor, not for
// the name it reads as: the text goes to that descriptor.
struct Destination {
    std::string target;    // the file the links end at; empty when they loop
    bool descriptor = false;
    int ownDescriptor = -1;  // this process's descriptor, when it is one
};

bool allDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The descriptor folders of a process, /proc/<pid>/fd or /proc/<pid>/task/<tid>/fd, as the system
// names them; the pid through pid.
bool descriptorFolder(const std::string& folder, std::string& pid)
{
    const std::string proc = "/proc/";
    if (folder.compare(0, proc.size(), proc) != 0 || folder.size() < proc.size() + 4 ||
        folder.compare(folder.size() - 3, 3, "/fd") != 0)
        return false;
    std::string middle = folder.substr(proc.size(), folder.size() - proc.size() - 3);
    size_t task = middle.find("/task/");
    pid = middle.substr(0, task);
    return allDigits(pid) && (task == std::string::npos || allDigits(middle.substr(task + 6)));
}

// Whether the link at names an open descriptor; this process's own through own, else -1.
bool namesDescriptor(const std::string& at, int& own)
{
    std::unique_ptr<char, decltype(&std::free)> folder(::realpath(FolderOf(at).c_str(), nullptr),
                                                     &std::free);
    std::string pid, base = LastPartOf(at);
    if (!folder || !allDigits(base) || base.size() > 9 || !descriptorFolder(folder.get(), pid))
        return false;
    own = pid == std::to_string(::getpid()) ? std::atoi(base.c_str()) : -1;
    return true;
}

// The file a path ends at: a symbolic link is followed (also a dangling one, whose target the
// write creates), so that the new text replaces the target and the link stays.
Destination destinationOf(const std::string& path)
{
    Destination out;
    out.target = LinkTarget(path, [&](const std::string& link) {
        out.descriptor = namesDescriptor(link, out.ownDescriptor);
        return out.descriptor;
    });
    return out;
}

// The whole text through the descriptor, across short writes and interruptions. A pipe whose
// reader went away fails with EPIPE here instead of ending the host with its signal.
bool writeAll(int fd, const std::string& text)
{
    sigset_t pipeSignal, before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno != EINTR)
            ok = false;
    }
    int code = errno;
    if (!ok && code == EPIPE && !sigismember(&before, SIGPIPE)) {
        const timespec now = {0, 0};
        sigtimedwait(&pipeSignal, nullptr, &now);  // the signal this write raised, not delivered
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = code;
    return ok;
}

// Whether the process's file-size limit lets a file grow to end bytes.
bool withinSizeLimit(off_t end)
{
    rlimit limit;
    return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
           static_cast<rlim_t>(end) <= limit.rlim_cur;
}

// Whether a regular file open at fd takes size more bytes where it stands (its end, when it
// appends) within the size limit: the writes would stop at the limit with part of the text written.
bool fitsAt(int fd, size_t size)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return true;
    const int flags = ::fcntl(fd, F_GETFL);
    const off_t at = flags >= 0 && (flags & O_APPEND) ? st.st_size : ::lseek(fd, 0, SEEK_CUR);
    if (at < 0 || withinSizeLimit(at + static_cast<off_t>(size)))
        return true;
    errno = EFBIG;
    return false;
}

// Room for a regular file to grow from size to wanted, taken before anything is written, so that
// a full disk or a size limit leaves the file as it was. The limit is asked first: the writes
// would stop at it even inside the file, leaving new text followed by old. Where the file system
// cannot set room aside, the free space is asked instead.
bool reserve(int fd, off_t size, size_t wanted)
{
    const off_t end = static_cast<off_t>(wanted);
    if (!withinSizeLimit(end)) {
        errno = EFBIG;
        return false;
    }
    if (end <= size || ::fallocate(fd, 0, 0, end) == 0)
        return true;
    int code = errno;
    if (code == EOPNOTSUPP || code == ENOSYS) {
        struct statvfs room;
        if (::fstatvfs(fd, &room) == 0 &&
            static_cast<unsigned long long>(room.f_bavail) * room.f_frsize <
                static_cast<unsigned long long>(end - size))
            code = ENOSPC;
        else
            return true;
    }
    struct stat now;
    if (::fstat(fd, &now) == 0 && now.st_size != size && ::ftruncate(fd, size) != 0)
        code = errno;
    errno = code;
    return false;
}

// A descriptor of this process takes the text where it stands, as a shell's redirection to
// /dev/stdout would: a log it appends to keeps what it holds.
bool writeToDescriptor(const char* path, int own, const std::string& text)
{
    int fd = ::fcntl(own, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return fail(path, errno);
    bool ok = fitsAt(fd, text.size()) && writeAll(fd, text);
    int code = errno;
    ::close(fd);
    return ok || fail(path, code);
}

// What is not replaced gets the text as opening it for writing would give it: in place, so that
// the node stays what it is, every name of it sees the text and its owner keeps it. A pipe waits
// for its reader.
bool writeInPlace(const char* path, const std::string& text)
{
    int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(path, errno);
    struct stat st;
    bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    bool ok = (!regular || reserve(fd, st.st_size, text.size())) && writeAll(fd, text);
    if (ok && regular)
        ok = ::ftruncate(fd, static_cast<off_t>(text.size())) == 0 && ::fsync(fd) == 0;
    int code = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    return ok || fail(path, code);
}

// A hidden name beside the file that stays within the name limit however long the file's is.
std::string hiddenName(const std::string& target, const std::string& suffix)
{
    std::string base = "." + LastPartOf(target);
    if (base.size() + suffix.size() > NAME_MAX)
        base.resize(NAME_MAX - suffix.size());
    return (target.find('/') == std::string::npos ? "" : FolderOf(target) + "/") + base + suffix;
}

// The directory's entry for the renamed file reaches the disk, not only the file's data.
bool syncDirectory(const std::string& directory)
{
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync a directory
    ::close(fd);
    return ok;
}

// The new file beside the target: unnamed where the file system allows it, so that nothing is
// left when the process dies before the rename; else a hidden name of its own.
struct NewFile {
    int fd = -1;
    std::string name;  // empty while the file has none

    ~NewFile()
    {
        if (fd >= 0)
            ::close(fd);
        if (!name.empty())
            ::unlink(name.c_str());
    }
};

bool openNewFile(NewFile& file, const std::string& target)
{
    file.fd = ::open(FolderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (file.fd >= 0)
        return true;
    std::string name = hiddenName(target, ".XXXXXX");
    file.fd = ::mkostemp(&name[0], O_CLOEXEC);
    if (file.fd < 0)
        return false;
    file.name = name;
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(file.fd, 0666 & ~mask);
    return true;
}

// The new file takes the old one's owner and permissions. False when the owner cannot be kept:
// only a privileged caller can give a file away.
bool keepOwner(int fd, const struct stat& old)
{
    struct stat made;
    if (::fstat(fd, &made) != 0)
        return false;
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return false;
    ::fchmod(fd, old.st_mode & 07777);
    return true;
}

// Links the unnamed file at name; the descriptor alone serves where the caller may, its /proc
// entry elsewhere.
bool linkAt(int fd, const std::string& name)
{
    if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    const std::string entry = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, entry.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// The finished file takes the target's name: straight when there is none yet, else through a
// hidden name renamed over it, which has a name only for that moment.
bool putInPlace(NewFile& file, const std::string& target)
{
    if (file.name.empty()) {
        if (linkAt(file.fd, target))
            return true;
        if (errno != EEXIST)
            return false;
        for (int n = 0; file.name.empty(); ++n) {
            std::string name = hiddenName(target, "." + std::to_string(::getpid()) + "." +
                                                      std::to_string(n));
            if (linkAt(file.fd, name))
                file.name = name;
            else if (errno != EEXIST || n > 1000)
                return false;
        }
    }
    if (std::rename(file.name.c_str(), target.c_str()) != 0)
        return false;
    file.name.clear();
    return true;
}

// ownerLost and folderClosed: the file is to be written in place instead.
enum class Replaced { done, failed, ownerLost, folderClosed };

// The text into a new file beside the target, synced, then given the target's name.
Replaced replaceFile(const char* path, const std::string& target, const std::string& text,
                     const struct stat* old)
{
    NewFile file;
    if (!openNewFile(file, target)) {
        // A folder where no file can be made still lets its owner's file be written, as a shell
        // would write it.
        if (old && (errno == EACCES || errno == EPERM))
            return Replaced::folderClosed;
        fail(path, errno);
        return Replaced::failed;
    }
    if (old && !keepOwner(file.fd, *old))
        return Replaced::ownerLost;
    if (!writeAll(file.fd, text) || ::fsync(file.fd) != 0 || !putInPlace(file, target)) {
        fail(path, errno);
        return Replaced::failed;
    }
    if (!syncDirectory(FolderOf(target))) {
        fail(path, errno);
        return Replaced::failed;
    }
    return Replaced::done;
}

// A file whose own permission bits forbid writing is refused, as opening it would be, also for a
// caller whose privileges pass over those bits: replacing it would undo what its owner set.
bool writable(const struct stat& st, const char* path)
{
    return (st.st_mode & S_IWUSR) != 0 && ::access(path, W_OK) == 0;
}

// A regular file of one name, or none, is replaced whole; a block device is refused (a text is
// never a disk's contents); anything else is written in place, as is a file whose owner the
// caller cannot keep. The path is asked as the system follows it.
bool putFile(const char* path, const std::string& target, const std::string& text)
{
    struct stat st;
    if (::stat(path, &st) != 0)
        return replaceFile(path, target, text, nullptr) == Replaced::done;
    if (S_ISBLK(st.st_mode)) {
        return textfile::say(path, "it names a block device");
    }
    if (!writable(st, path))
        return fail(path, EACCES);
    if (S_ISREG(st.st_mode) && st.st_nlink == 1) {
        Replaced replaced = replaceFile(path, target, text, &st);
        if (replaced == Replaced::done || replaced == Replaced::failed)
            return replaced == Replaced::done;
    }
    return writeInPlace(path, text);
}

// The whole of a regular file; false when it cannot be read.
bool readWhole(const char* path, std::string& text)
{
    std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(path, "rb"), &std::fclose);
    if (!file)
        return false;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;)
        text.append(buffer, n);
    return !std::ferror(file.get());
}

}  // namespace textfile
}  // namespace

int CheckWritePath(const char* path)
{
    if (!path || !*path) {
        textfile::say("\"\"", "a file needs a name");
        return 0;
    }
    // A name the system would not take whole is refused: cut, it would name another file.
    if (!PathFits(path)) {
        textfile::fail(textfile::shownWhole(path).c_str(), ENAMETOOLONG);
        return 0;
    }
    if (textfile::namesDirectory(path)) {
        textfile::say(path, "it names a directory");
        return 0;
    }
    return 1;
}

int WriteTextFile(const char* path, const std::string& text)
{
    if (!CheckWritePath(path))
        return 0;
    const textfile::Destination to = textfile::destinationOf(path);
    if (to.descriptor) {
        bool ok = to.ownDescriptor >= 0 ? textfile::writeToDescriptor(path, to.ownDescriptor, text)
                                        : textfile::writeInPlace(path, text);
        return ok ? 1 : 0;
    }
    if (to.target.empty())
        return textfile::fail(path, ELOOP) ? 1 : 0;
    if (to.target != path && !CheckWritePath(to.target.c_str()))
        return 0;
    return textfile::putFile(path, to.target, text) ? 1 : 0;
}

int WriteTextFile(const char* path, const std::string& text, const WriteFailure& report)
{
    textfile::Reporting reporting(report);
    return WriteTextFile(path, text);
}

int WriteStreamFile(const char* path, const std::function<bool(FILE*)>& put)
{
    if (!CheckWritePath(path))
        return 0;
    if (!put)
        return textfile::say(path, "nothing makes its text") ? 1 : 0;
    char* buffer = nullptr;
    size_t size = 0;
    FILE* stream = ::open_memstream(&buffer, &size);
    if (!stream)
        return textfile::fail(path, errno) ? 1 : 0;
    const bool made = put(stream);
    const bool closed = std::fclose(stream) == 0;
    std::unique_ptr<char, decltype(&std::free)> held(buffer, &std::free);
    if (!made)
        return 0;
    if (!closed)
        return textfile::fail(path, ENOMEM) ? 1 : 0;
    return WriteTextFile(path, std::string(buffer, size));
}

int WriteStreamFile(const char* path, const std::function<bool(FILE*)>& put,
                    const WriteFailure& report)
{
    textfile::Reporting reporting(report);
    return WriteStreamFile(path, put);
}

int AppendTextFile(const char* path, const std::string& text)
{
    if (!CheckWritePath(path))
        return 0;
    struct stat st;
    if (textfile::destinationOf(path).descriptor || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return WriteTextFile(path, text);
    std::string old;
    if (!textfile::readWhole(path, old))
        return textfile::fail(path, errno) ? 1 : 0;
    return WriteTextFile(path, old + text);
}

int AppendTextFile(const char* path, const std::string& text, const WriteFailure& report)
{
    textfile::Reporting reporting(report);
    return AppendTextFile(path, text);
}
