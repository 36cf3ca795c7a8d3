// The script modules' writer writes a file as the library's C++ writers do: the same answer and
// the same folder afterwards, wherever the path leads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/MessageCapture.h"
#include "support/ScratchDir.h"
#include "support/ScriptFileFinding.h"
#include "tnPy.h"
#include "tnTextFile.h"

namespace {

using Writer = std::function<int(const std::string& path)>;

// The script call puts this text between triple quotes without escaping, so it must hold no
// backslash and no run of quotes. Its length, 9 bytes, counts in the size limit case below.
const std::string kText = "new text\n";

int cppWrite(const std::string& path) { return WriteTextFile(path.c_str(), kText); }

int scriptWrite(const std::string& path)
{
    // The path goes into a raw literal as it stands, so it must not end in a backslash or hold
    // three single quotes. The paths made in this test hold neither.
    const std::string call =
        "__import__('tnFindfile').writeFile(r'''" + path + "''', b'''" + kText + "''')";
    // The script's answer arrives as text, and atoi makes it comparable with the C++ writer's int.
    // A text that is no number counts as 0.
    return std::atoi(tnPy::evalToString(call.c_str()));
}

void put(const std::string& path, const std::string& text, mode_t mode = 0644)
{
    std::ofstream(path, std::ios::binary) << text;
    // The mode is set after writing for two reasons: the umask cannot cut bits from it, and a
    // read-only file can still be filled. The temporary stream has closed the file by then.
    chmod(path.c_str(), mode);
}

// What the folder holds: each entry's name, kind, link target or text, link count, owner and
// permissions, in name order.
std::string digest(const std::string& folder)
{
    std::vector<std::string> rows;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string path = entry.path().string();
        struct stat st;
        // lstat looks at a link itself, so a link that was replaced by a plain file shows up as a
        // difference.
        lstat(path.c_str(), &st);
        std::ostringstream row;
        row << entry.path().filename().string() << " " << st.st_uid << ":" << st.st_gid << " ";
        if (S_ISLNK(st.st_mode)) {
            row << "-> " << std::filesystem::read_symlink(path).string();
        } else if (S_ISDIR(st.st_mode)) {
            row << "folder";
        } else {
            std::ifstream in(path, std::ios::binary);
            // A fresh file of mode 0640 reads "640 x1" and then its text. The mask keeps the
            // sticky and set-id bits, and the stream goes back to decimal for the link count.
            row << std::oct << (st.st_mode & 07777) << std::dec << " x" << st.st_nlink << " "
                << in.rdbuf();
        }
        rows.push_back(row.str());
    }
    // A directory is listed in no fixed order. Sorting makes two folders with the same contents
    // give the same text, and a leftover temporary file appears as a row too many.
    std::sort(rows.begin(), rows.end());
    std::string out;
    for (const std::string& row : rows)
        out += row + "\n";
    return out;
}

// The writer's answer as another user (4321, in group 5000) would get it, in a child process.
int asAnotherUser(const Writer& write, const std::string& path)
{
    // Text still waiting in the buffers would otherwise be copied into the child and could be
    // printed twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const gid_t groups[] = {5000};
        // The user id goes last, because after giving it up the process may no longer change its
        // groups. Group 5000 is what lets this user write the shared file below. The exit code 100
        // cannot be taken for an answer of 0 or 1.
        if (setgroups(1, groups) != 0 || setgid(4321) != 0 || setuid(4321) != 0)
            _exit(100);
        // _exit leaves at once, so the child runs none of the test program's exit handlers. The
        // writer's answer travels back as the exit status.
        _exit(write(path));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Case {
    std::string name;
    int answer;
    // Makes the case in the folder; the path to write.
    std::function<std::string(const std::string& folder)> make;
    bool anotherUser = false;
    rlim_t sizeLimit = RLIM_INFINITY;  // the file-size limit the write runs under
    std::string kept = "";  // a file of the folder that must keep its text
};

// The writer's answer under a file-size limit whose signal is ignored.
int underSizeLimit(const Writer& write, const std::string& path, rlim_t size)
{
    // By default this signal ends the process. Ignored, it lets the write fail with an error that
    // the writer can answer.
    auto* before = std::signal(SIGXFSZ, SIG_IGN);
    rlimit kept;
    getrlimit(RLIMIT_FSIZE, &kept);
    // Just the soft limit is lowered. The hard limit stays, so the old value can be restored
    // without special rights.
    rlimit small = {size, kept.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    const int answer = write(path);
    setrlimit(RLIMIT_FSIZE, &kept);
    std::signal(SIGXFSZ, before);
    return answer;
}

// The script side needs a started interpreter, so the fixture makes sure of it before the cases
// run. Both writers then work in one scratch folder, in subfolders of their own.
class ScriptWriter : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scripts.started()); }

    ScriptFileFinding scripts;
    ScratchDir dir;
    MessageCapture messages;
    std::vector<int> opened;  // descriptors a case opened, closed after its write
};

}  // namespace

TEST_F(ScriptWriter, WritesAsTheLibraryWrites)
{
    std::vector<Case> cases = {
        {"a new file", 1, [](const std::string& f) { return f + "/new.env"; }},
        {"an old file", 1, [](const std::string& f) {
             put(f + "/old.env", "old text\n", 0640);
             return f + "/old.env";
         }},
        {"a link", 1, [](const std::string& f) {
             put(f + "/target.env", "old text\n");
             // The link's target is relative, so both writers' folders show the same row. A full
             // path would hold the folder's own name and differ.
             symlink("target.env", (f + "/link.env").c_str());
             return f + "/link.env";
         }},
        {"a dangling link", 1, [](const std::string& f) {
             symlink("missing.env", (f + "/dangling.env").c_str());
             return f + "/dangling.env";
         }},
        {"a file of two names", 1, [](const std::string& f) {
             put(f + "/a.env", "old text\n");
             link((f + "/a.env").c_str(), (f + "/b.env").c_str());
             return f + "/b.env";
         }},
        {"a read-only file", 0, [](const std::string& f) {
             // The expected answer is 0 for root as well, whom the permission bits alone would not
             // stop from writing.
             put(f + "/locked.env", "old text\n", 0444);
             return f + "/locked.env";
         }},
        {"a folder", 0, [](const std::string& f) {
             std::filesystem::create_directory(f + "/sub");
             return f + "/sub/";
         }},
        {"a descriptor appending to a log", 1, [this](const std::string& f) {
             put(f + "/log.txt", "earlier\n");
             // The path leads to a log that is already open for appending, not to a name that
             // could be replaced. The digest shows what became of the earlier line.
             opened.push_back(::open((f + "/log.txt").c_str(), O_WRONLY | O_APPEND));
             return "/dev/fd/" + std::to_string(opened.back());
         }},
        {"a descriptor named in the process's folder", 1, [this](const std::string& f) {
             put(f + "/log.txt", "earlier\n");
             opened.push_back(::open((f + "/log.txt").c_str(), O_WRONLY | O_APPEND));
             return "/proc/self/fd/" + std::to_string(opened.back());
         }},
        {"a descriptor named in the thread's folder", 1, [this](const std::string& f) {
             put(f + "/log.txt", "earlier\n");
             opened.push_back(::open((f + "/log.txt").c_str(), O_WRONLY | O_APPEND));
             return "/proc/" + std::to_string(getpid()) + "/task/" + std::to_string(gettid()) +
                    "/fd/" + std::to_string(opened.back());
         }},
        // The text would pass the limit where the descriptor stands, though not from the start.
        {"a descriptor appending past the size limit", 0, [this](const std::string& f) {
             // The log holds 8 bytes and the text has 9: together 17, past the limit of 12, while
             // 9 alone would fit. A plain append would still get 4 bytes in before failing, so the
             // log is also checked for having kept its text.
             put(f + "/log.txt", "earlier\n");
             opened.push_back(::open((f + "/log.txt").c_str(), O_WRONLY | O_APPEND));
             return "/dev/fd/" + std::to_string(opened.back());
         }, false, 12, "log.txt"},
    };
    // Giving files away and changing to another user need root, so these cases are left out
    // otherwise.
    if (geteuid() == 0) {
        cases.push_back({"a shared file of another user", 1, [](const std::string& f) {
                             chmod(f.c_str(), 0777);
                             put(f + "/shared.env", "old text\n", 0664);
                             chown((f + "/shared.env").c_str(), 1234, 5000);
                             return f + "/shared.env";
                         }, true});
        cases.push_back({"another user's file in a sticky folder", 1, [](const std::string& f) {
                             // In a sticky folder a user may not delete or rename over another
                             // user's file. The mode 0666 still lets the user write into the file
                             // where it stands.
                             chmod(f.c_str(), 01777);
                             put(f + "/theirs.env", "old text\n", 0666);
                             chown((f + "/theirs.env").c_str(), 1234, 1234);
                             return f + "/theirs.env";
                         }, true});
        cases.push_back({"the user's file in the user's folder where no file can be made", 1,
                         [](const std::string& f) {
                             put(f + "/mine.env", "old text\n", 0644);
                             chown((f + "/mine.env").c_str(), 4321, 4321);
                             chown(f.c_str(), 4321, 4321);
                             // The folder takes no new entries even from its owner, so a writer
                             // that needs a temporary file beside the target cannot make one
                             // there.
                             chmod(f.c_str(), 0555);
                             return f + "/mine.env";
                         }, true});
        // The other user has to pass through the scratch folder to reach the case's own folder.
        chmod(dir.path().c_str(), 0755);
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        std::vector<int> answers;
        std::vector<std::string> after;
        for (const Writer& write : {Writer(cppWrite), Writer(scriptWrite)}) {
            // Each writer gets a fresh folder, numbered by case and by the answers so far: case 3
            // uses 3-0 for the C++ writer and 3-1 for the script's.
            const std::string folder = dir.path() + "/" + std::to_string(i) + "-" +
                                       std::to_string(answers.size());
            std::filesystem::create_directory(folder);
            // The files are made under the test's own user and without the size limit. Both apply
            // to the write alone.
            const std::string path = cases[i].make(folder);
            const std::string kept = cases[i].kept.empty() ? "" : folder + "/" + cases[i].kept;
            std::stringstream before;
            before << std::ifstream(kept, std::ios::binary).rdbuf();
            const rlim_t limit = cases[i].sizeLimit;
            answers.push_back(cases[i].anotherUser ? asAnotherUser(write, path)
                                                   : underSizeLimit(write, path, limit));
            std::stringstream now;
            now << std::ifstream(kept, std::ios::binary).rdbuf();
            EXPECT_EQ(before.str(), now.str()) << cases[i].name << ": " << kept;
            // The descriptors must stay open through the write, since the path names them. The
            // list is emptied so that the second writer's setup opens its own.
            for (int fd : opened)
                close(fd);
            opened.clear();
            after.push_back(digest(folder));
        }
        // Both answers are compared with the expected one, and the two folders with each other, so
        // a shared wrong answer fails as well as a difference between the writers.
        EXPECT_EQ(std::vector<int>(2, cases[i].answer), answers) << cases[i].name;
        EXPECT_EQ(after[0], after[1]) << cases[i].name;
    }
}
