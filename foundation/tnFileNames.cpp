/*
 * Resolves file names through the file system so that different spellings, or a symbolic link and
 * its target, can be recognised as one file. Files that exist are compared by device and inode;
 * names not there yet are compared by real folder and last part. The link walk serves the folder
 * resolution, and both serve that second comparison.
 */
#include "tnFileNames.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {
namespace filenames {

bool sameNode(const struct stat& a, const struct stat& b)
{
    // Inode numbers are unique only within one device, so both must match.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Where a name not there yet would be made: its real folder and its last part, links followed.
struct Place {
    std::string folder;
    std::string name;
};

Place placeOf(const std::string& path)
{
    std::string target = LinkTarget(path);
    // An empty target means the link walk gave up; the name then stands for itself.
    if (target.empty())
        target = path;
    return {RealFolderOf(target), LastPartOf(target)};
}

bool sameFolder(const std::string& a, const std::string& b)
{
    struct stat first, second;
    if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0)
        return sameNode(first, second);
    return a == b;
}

}  // namespace filenames
}  // namespace

bool PathFits(const char* path)
{
    if (!path)
        return false;
    // PATH_MAX counts the terminating null and NAME_MAX does not, hence >= here and > below.
    if (std::strlen(path) >= PATH_MAX)
        return false;
    for (const char* part = path; *part;) {
        const char* end = std::strchr(part, '/');
        const size_t length = end ? static_cast<size_t>(end - part) : std::strlen(part);
        if (length > NAME_MAX)
            return false;
        part += length + (end ? 1 : 0);
    }
    return true;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LastPartOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows links one at a time and returns the first name that is no link, does not exist, or is a
// link that stop accepts. A dangling link thus yields the name it points to. After 40 hops, as in
// a loop of links, the result is empty.
std::string LinkTarget(const std::string& path, const std::function<bool(const std::string&)>& stop)
{
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || (stop && stop(at)))
            return at;
        // Some file systems report size 0 for a link, so PATH_MAX stands in.
        std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = ::readlink(at.c_str(), target.data(), target.size() - 1);
        if (n <= 0)
            return at;
        const std::string next(target.data(), static_cast<size_t>(n));
        // A relative target counts from the link's own folder: /a/b pointing to c leads to /a/c.
        at = next[0] == '/' ? next : FolderOf(at) + "/" + next;
    }
    return {};
}

std::string RealFolderOf(const std::string& path)
{
    std::string target = LinkTarget(path);
    const std::string folder = FolderOf(target.empty() ? path : target);
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr), &std::free);
    return real ? real.get() : folder;
}

bool SameFile(const char* a, const char* b)
{
    if (!a || !b)
        return false;
    struct stat first, second;
    const bool firstThere = ::stat(a, &first) == 0, secondThere = ::stat(b, &second) == 0;
    // If just one of the two exists, they cannot be the same file.
    if (firstThere || secondThere)
        return firstThere && secondThere && filenames::sameNode(first, second);
    const filenames::Place one = filenames::placeOf(a), other = filenames::placeOf(b);
    return one.name == other.name && filenames::sameFolder(one.folder, other.folder);
}

bool NamesOpenFile(const char* path, int fd)
{
    struct stat named, open;
    return path && ::stat(path, &named) == 0 && ::fstat(fd, &open) == 0 &&
           filenames::sameNode(named, open);
}
