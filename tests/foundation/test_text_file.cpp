// The one way files are written: a whole new file or the old one, where the path really leads,
// nothing left behind, and the owner kept.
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
#include <filesystem>
#include <string>
#include <vector>

#include "support/MessageCapture.h"
#include "support/ScratchDir.h"
#include "tnFileWriters.h"

namespace {

std::vector<std::string> entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct stat statOf(const std::string& path)
{
    struct stat st = {};
    stat(path.c_str(), &st);
    return st;
}

// Runs body in a child process and answers its exit status (-signal when a signal ended it).
template <class Body>
int inChild(Body body)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
        _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

class TextFile : public testing::Test {
protected:
    ScratchDir dir;
    MessageCapture messages;
};

}  // namespace

// A write that the file-size limit's signal ends leaves the old file and nothing beside it.
TEST_F(TextFile, AWriteKilledHalfWayLeavesTheOldFileAndNothingElse)
{
    const std::string path = dir.write("sample.env", "old text\n");
    const int ended = inChild([&] {
        rlimit small = {4096, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &small);
        return WriteTextFile(path.c_str(), std::string(100000, 'x'));
    });
    EXPECT_EQ(-SIGXFSZ, ended);
    EXPECT_EQ("old text\n", dir.read("sample.env"));
    EXPECT_EQ(std::vector<std::string>{"sample.env"}, entries(dir.path()));
}

// A file of two names is written in place, so both see the text; on a full disk it keeps its old
// text whole rather than become part new, part old: also for a text shorter than the old one but
// longer than the size limit, where the writes would stop inside the file.
TEST_F(TextFile, AFileOfTwoNamesOnAFullDiskKeepsItsOldText)
{
    const std::string first = dir.write("first.env", "old text, long enough to be cut\n");
    const std::string second = dir.path() + "/second.env";
    ASSERT_EQ(0, link(first.c_str(), second.c_str()));
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit kept;
    getrlimit(RLIMIT_FSIZE, &kept);
    rlimit small = {16, kept.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    const int longer = WriteTextFile(second.c_str(), std::string(1000, 'x'));
    const int shorter = WriteTextFile(second.c_str(), std::string(20, 'x'));
    setrlimit(RLIMIT_FSIZE, &kept);
    EXPECT_EQ(0, longer);
    EXPECT_EQ(0, shorter);
    EXPECT_EQ("old text, long enough to be cut\n", dir.read("second.env"));
    EXPECT_EQ(2u, statOf(first).st_nlink);
    const std::string tooLarge = "cannot write " + second + ": File too large\n";
    EXPECT_EQ(std::vector<std::string>(2, tooLarge), messages.texts('E'));

    ASSERT_EQ(1, WriteTextFile(second.c_str(), "new\n"));
    EXPECT_EQ("new\n", dir.read("first.env"));
    if (access("/dev/full", W_OK) == 0) {
        EXPECT_EQ(0, WriteTextFile("/dev/full", "text\n"));
    }
}

// A name of an open descriptor gets the text where the descriptor stands, as a shell's redirection
// does: a log opened for appending keeps its lines and takes later ones after the text.
TEST_F(TextFile, NamesOfOpenDescriptorsAreWrittenWhereTheyStand)
{
    const std::string log = dir.write("log.txt", "earlier\n");
    const int fd = open(log.c_str(), O_WRONLY | O_APPEND);
    ASSERT_LE(0, fd);
    std::fflush(stdout);
    const int out = dup(1);
    ASSERT_EQ(1, dup2(fd, 1));
    const std::string names[] = {"/dev/stdout", "/dev/fd/" + std::to_string(fd),
                                 "/proc/self/fd/" + std::to_string(fd)};
    std::vector<int> answers;
    for (const std::string& name : names) {
        answers.push_back(WriteTextFile(name.c_str(), name + "\n"));
        EXPECT_EQ(6, write(fd, "later\n", 6));
    }
    dup2(out, 1);
    close(out);
    close(fd);
    EXPECT_EQ((std::vector<int>{1, 1, 1}), answers);
    std::string expected = "earlier\n";
    for (const std::string& name : names)
        expected += name + "\nlater\n";
    EXPECT_EQ(expected, dir.read("log.txt"));
    EXPECT_EQ(std::vector<std::string>{"log.txt"}, entries(dir.path()));
}

// A file of another user that the caller may write keeps its owner, whom a new file would not
// have; so does one in a sticky shared folder, where the caller may write it but not replace it.
TEST_F(TextFile, AnotherUsersFileKeepsItsOwner)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only a privileged caller makes files of other users";
    ASSERT_EQ(0, chmod(dir.path().c_str(), 0755));
    const std::string plain = dir.path() + "/open", sticky = dir.path() + "/sticky";
    std::filesystem::create_directories(plain);
    std::filesystem::create_directories(sticky);
    ASSERT_EQ(0, chmod(plain.c_str(), 0777));
    ASSERT_EQ(0, chmod(sticky.c_str(), 01777));
    const std::string shared = dir.write("open/shared.env", "old\n");
    const std::string theirs = dir.write("sticky/theirs.env", "old\n");
    ASSERT_EQ(0, chown(shared.c_str(), 1234, 5000));
    ASSERT_EQ(0, chmod(shared.c_str(), 0664));
    ASSERT_EQ(0, chown(theirs.c_str(), 1234, 1234));
    ASSERT_EQ(0, chmod(theirs.c_str(), 0666));
    const int written = inChild([&] {
        const gid_t groups[] = {5000};
        if (setgroups(1, groups) != 0 || setgid(4321) != 0 || setuid(4321) != 0)
            return 100;
        return WriteTextFile(shared.c_str(), "new\n") + 2 * WriteTextFile(theirs.c_str(), "new\n");
    });
    EXPECT_EQ(3, written);
    for (const std::string& path : {shared, theirs}) {
        EXPECT_EQ(1234u, statOf(path).st_uid) << path;
        std::filesystem::path p(path);
        EXPECT_EQ("new\n", dir.read(p.parent_path().filename().string() + "/" + p.filename().string()));
    }
    EXPECT_EQ(5000u, statOf(shared).st_gid);
    EXPECT_EQ(std::vector<std::string>{"shared.env"}, entries(plain));
    EXPECT_EQ(std::vector<std::string>{"theirs.env"}, entries(sticky));
}
