// Every writer of the library on a full disk: it answers 0, keeps the old file as it was and leaves
// nothing beside it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/ASMXML.h"
#include "psurf.h"
#include "support/ChainFigure.h"
#include "support/ChannelScene.h"
#include "support/FullDisk.h"
#include "support/MeshBuilders.h"
#include "support/PsurfBuilders.h"
#include "support/SceneDigest.h"
#include "support/ScratchDir.h"
#include "tnChannel.h"
#include "tnChannelFile.h"
#include "tnChannelSet.h"
#include "gVector.h"
#include "tnFileArchive.h"
#include "tnFileWriters.h"
#include "tnHandShape.h"
#include "tnMotionGroup.h"
#include "tnPosture.h"
#include "tnPsurf.h"
#include "tnPy.h"
#include "tnScene.h"
#include "tnSegmentImp.h"

namespace {

// Shares the fixture's scene, env, and its record of messages between both tests. googletest
// builds a new fixture object for each test, so each one gets its own scratch member.
class FullDiskWriters : public ChannelTest {
protected:
    ScratchDir scratch;
};

}  // namespace

TEST_F(FullDiskWriters, EveryWriterKeepsTheOldFileAndAnswers0)
{
    ASSERT_EQ(1, env->load((std::string(TARN_TEST_DATA) + "/blocks/arm.env").c_str()));
    auto* upper = static_cast<tnSegmentImp*>(env->findSegment("arm.upper"));
    ASSERT_NE(nullptr, upper);
    ASSERT_NE(nullptr, upper->getPsurf());
    auto* arm = static_cast<tnFigureImp*>(upper->getFigure());
    tnPosture* sit = tnPosture::create(arm, "sit");
    ASSERT_NE(nullptr, sit);
    Chain bob("bob", 2);
    InitChannels(&tarnchannels, 5);
    auto* walk = new tnMotionGroup("walk");
    motion("a", 0, 10, walk, arm);  // a figure motion reads back only with its figure
    tnHandShape* hands = tnHandShape::create((scratch.path() + "/hands.data").c_str(), 1);
    ASSERT_NE(nullptr, hands);
    const std::string document = scratch.write(
        "doc.asm", "asmxml 1\nocc \"a\" - - - 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n");
    void* placed = ASMXML_load(document.c_str());
    ASSERT_NE(nullptr, placed);
    // The "archive" row needs the archive started, and stop() at the end closes it. From here to
    // that call the checks are EXPECT, not ASSERT, so a failing row cannot return early and leave
    // the archive running for later tests.
    ASSERT_EQ(1, tnFileArchive::start());
    MeshPtr mesh = buildMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    PsurfPtr cubes = twoCubes();

    using Writer = std::function<int(const std::string&)>;
    // Each row adapts one writer to the same shape, a path in and an answer out, with 1 for
    // written. The lambdas hold the locals above by reference, so the table must not outlive this
    // test. Where a writer takes a plain char*, the row passes the buffer of a temporary string,
    // which lives until that call returns.
    const std::vector<std::pair<std::string, Writer>> writers = {
        {"scene", [](const std::string& p) { return WriteEnvironment(p.c_str(), 1, 0, nullptr, 0); }},
        {"motions", [](const std::string& p) { return env->saveMotions(p.c_str(), "w", 0, 1); }},
        {"motions added", [](const std::string& p) { return env->saveMotions(p.c_str(), "a", 0, 1); }},
        {"positions", [](const std::string& p) { return env->savePositions(p.c_str(), 1, 1); }},
        {"all surfaces", [](const std::string& p) { return env->saveToPsurf(p.c_str()); }},
        {"segment surface", [&](const std::string& p) { return upper->savePsurfToFile(p.c_str(), 1); }},
        {"surface", [&](const std::string& p) { return upper->getPsurf()->write(&std::string(p)[0], 0, 1); }},
        {"hand shapes", [&](const std::string& p) { return hands->save(p.c_str()); }},
        {"channel file", [](const std::string& p) { return WriteChannels(p.c_str(), tarnchannels); }},
        {"channel set", [](const std::string& p) { return tnChannelSet::save(p.c_str(), nullptr, "x", 0, 3, 1, 30); }},
        {"motion group", [&](const std::string& p) { return walk->save(p.c_str()); }},
        {"product structure", [&](const std::string& p) { return ASMXML_save(placed, p.c_str()); }},
        {"archive", [](const std::string& p) { return tnFileArchive::saveToFile(p.c_str()); }},
        {"script writer", [](const std::string& p) {
             // evalToString takes an expression, hence __import__ in place of an import statement.
             // The raw triple-quoted string keeps backslashes in the path as they are. The answer
             // comes back as text, and atoi turns anything that is not a number into 0, so a
             // script that fails counts as a refusal.
             const std::string call = "__import__('tnFindfile').writeFile(r\"\"\"" + p + "\"\"\", b'x' * 100)";
             return std::atoi(tnPy::evalToString(call.c_str()));
         }},
        {"posture", [&](const std::string& p) { return sit->save(p.c_str()); }},
        {"figure positions", [&](const std::string& p) { return arm->savePositions(p.c_str(), 1); }},
        {"global positions", [&](const std::string& p) { return arm->saveGlobalPositions(p.c_str()); }},
        {"figure file", [&](const std::string& p) { return arm->saveToFile(p.c_str(), 1, 1); }},
    };
    for (size_t i = 0; i < writers.size(); ++i) {
        // Each writes where there is room, so that its 0 on a full disk means what it says.
        EXPECT_EQ(1, writers[i].second(scratch.path() + "/room" + std::to_string(i))) << writers[i].first;
        // An empty string means no fault was found; otherwise the text says what went wrong. The
        // row's index is the file name, so row 3 uses "room3" and then "3", and no writer meets a
        // file left by another.
        EXPECT_EQ("", fullDiskFaults(writers[i].second, scratch.path() + "/" + std::to_string(i)))
            << writers[i].first;
    }

    // Writers that answer nothing: the old file stays all the same.
    const std::vector<std::pair<std::string, Writer>> silent = {
        {"mesh", [&](const std::string& p) {
             testing::internal::CaptureStdout();  // its one message goes there
             mesh->writeToPsurf(&std::string(p)[0], 1, 5e-5f);
             testing::internal::GetCapturedStdout();
             return 0;
         }},
        {"pieces", [&](const std::string& p) {
             // Hands over p without its last five characters, so a p of 20 characters gives its
             // first 15. p must be at least five long: below that the unsigned subtraction wraps
             // and substr returns the whole path.
             return csurfize(cubes.get(), nullptr, p.substr(0, p.size() - 5).c_str());
         }},
    };
    // These rows have no run with room first, since their return value proves nothing: the mesh
    // row returns a constant 0. The "s" in the name keeps their files apart from those of the
    // first table.
    for (size_t i = 0; i < silent.size(); ++i)
        EXPECT_EQ("", fullDiskFaults(silent[i].second, scratch.path() + "/s" + std::to_string(i), false))
            << silent[i].first;
    tnFileArchive::stop();
}

// A writer whose failure has a message of its own says that one only, naming the file.
TEST_F(FullDiskWriters, WritersWithMessagesOfTheirOwnSayOnlyThose)
{
    ASSERT_EQ(1, env->load((std::string(TARN_TEST_DATA) + "/blocks/arm.env").c_str()));
    auto* upper = static_cast<tnSegmentImp*>(env->findSegment("arm.upper"));
    ASSERT_NE(nullptr, upper);
    auto* arm = static_cast<tnFigureImp*>(upper->getFigure());
    tnPosture* sit = tnPosture::create(arm, "sit");
    ASSERT_NE(nullptr, sit);
    // The parent folder does not exist, so each writer fails on the path itself and no full disk
    // is needed.
    const std::string p = scratch.path() + "/no such folder/file";
    using Writer = std::function<int()>;
    const std::vector<std::pair<Writer, std::string>> writers = {
        {[&] { return sit->save(p.c_str()); }, "Can't save posture to file: " + p + "\n"},
        {[&] { return arm->savePositions(p.c_str(), 1); }, "can't open " + p + " for output"},
        {[&] { return arm->saveGlobalPositions(p.c_str()); }, "can't open file for output!"},
        {[&] { return env->savePositions(p.c_str(), 1, 1); }, "can't open " + p + " for output\n"},
        {[&] { return env->saveMotions(p.c_str(), "w", 0, 1); }, "can't open " + p + " for output w!"},
        {[&] { return upper->getPsurf()->write(&std::string(p)[0], 0, 1); }, "ERROR: cannot write " + p + "\n"},
    };
    for (const auto& writer : writers) {
        // Messages pile up across rows, so they are cleared before each writer. The comparison is
        // with a whole one-element vector: a second error fails the row just as a wrong or absent
        // one does.
        messages.clear();
        EXPECT_EQ(0, writer.first()) << writer.second;
        EXPECT_EQ(std::vector<std::string>{writer.second}, errors());
    }
}

namespace {

// Where a scene is written: the path to give the writer, and what the text went to.
struct Output {
    // Empty when the output could not be set up, as in the Output{} that the pipe and terminal
    // rows return on failure.
    std::string path;
    int reader = -1;       // the end the text is read from (pipe, terminal), or -1
    int writer = -1;       // the other end, closed once written so that reading ends
    std::string file;      // the regular file that holds the text, or empty
    bool ownFolder = true; // names are relative to the file's folder, else whole
    int standardOutput = -1;  // the standard output the row put aside, given back once written
};

// Reads until the other end is closed, a read fails, or 50 ms pass with nothing to read, so an end
// left open somewhere cannot hang the test. It is called only after the writer has returned, so
// the whole text must fit in the pipe's or terminal's buffer; a longer one would block the writer
// with nobody reading.
std::string drain(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        pollfd ready = {fd, POLLIN, 0};
        if (poll(&ready, 1, 50) <= 0)
            return text;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return text;
        text.append(buffer, static_cast<size_t>(n));
    }
}

std::string textOf(const std::string& path)
{
    // A file that cannot be opened gives an empty string, not an error, so callers cannot tell it
    // from an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The .pss files under the folder, by name.
std::string surfacesIn(const std::string& folder)
{
    std::string names;
    // Looks at this folder only, not below it, and throws if the folder does not exist. The order
    // of entries is unspecified, so callers test the result for emptiness or print it, and do not
    // compare names.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".pss")
            names += entry.path().filename().string() + " ";
    return names;
}

// The name the text gives the upper segment's surface.
std::string surfaceNamed(const std::string& text)
{
    const size_t segment = text.find("segment upper");
    // If the segment is not found, this search starts at npos and finds nothing either, so one
    // check after both is enough.
    const size_t at = text.find("psurf = \"", segment);
    if (segment == std::string::npos || at == std::string::npos)
        return "";
    // The 9 is the length of the searched text, psurf = ", with its quote. For psurf = "box.pss"
    // found at 40, the name starts at 49, the closing quote is at 56, and 7 characters are
    // returned.
    const size_t from = at + 9;
    return text.substr(from, text.find('"', from) - from);
}

}  // namespace

// A scene with an edited surface written to a pipe, a descriptor of a file, the standard output
// sent to a file, a terminal, a read-only file and a folder where nothing can be made, with and
// without a size limit, each in a child of its own.
// Written, the text names its surface so that it is found from wherever the text is saved, and
// the surface lies there; refused, nothing new is left and the segment names what it named.
TEST_F(FullDiskWriters, AnEditedSurfaceFollowsItsSceneWhereverTheTextGoes)
{
    const std::string data = TARN_TEST_DATA;
    // One row gives up root for user 4321, who must still be able to pass through the scratch
    // folder to reach the files below it.
    ASSERT_EQ(0, chmod(scratch.path().c_str(), 0755));
    struct Row {
        std::string name;
        // Called inside the row's child process, so the descriptors it opens, and a redirected
        // standard output, end with that child.
        std::function<Output(const std::string& folder)> open;
        rlim_t limit;
        int answer;
        bool anotherUser = false;
    };
    auto pipeOutput = [](const std::string&) {
        int ends[2];
        if (pipe(ends) != 0)
            return Output{};
        return Output{"/dev/fd/" + std::to_string(ends[1]), ends[0], ends[1], "", false};
    };
    auto descriptorOutput = [](const std::string& folder) {
        const std::string file = folder + "/out/out.env";
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        return Output{"/dev/fd/" + std::to_string(fd), -1, -1, file, true};
    };
    auto standardOutput = [](const std::string& folder) {
        const std::string file = folder + "/out/out.env";
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Text still buffered for the old standard output must leave before descriptor 1 changes,
        // or it would land in the scene's file and spoil the comparison.
        std::fflush(stdout);
        const int kept = dup(1);
        dup2(fd, 1);
        close(fd);
        return Output{"/dev/stdout", -1, -1, file, true, kept};
    };
    auto terminalOutput = [](const std::string&) {
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return Output{};
        const std::string name = ptsname(master);
        const int slave = open(name.c_str(), O_RDWR | O_NOCTTY);
        // A terminal in its usual mode rewrites output, for instance newline as carriage return
        // and newline. Raw mode lets the master end read the very bytes written. The slave stays
        // open until the scene is written, so that the setting holds.
        termios raw;
        tcgetattr(slave, &raw);
        cfmakeraw(&raw);
        tcsetattr(slave, TCSANOW, &raw);
        return Output{name, master, slave, "", false};
    };
    // The user's own file in the user's own folder, where no file can be made.
    auto closedFolderOutput = [](const std::string& folder) {
        const std::string out = folder + "/out", file = out + "/out.env";
        std::ofstream(file) << "old text\n";
        // Root is not held back by permission bits, so the file and folder go to user 4321, whom
        // the child then becomes. Mode 0555 lets that user list and enter the folder but not
        // create, rename or remove anything in it.
        chown(file.c_str(), 4321, 4321);
        chown(out.c_str(), 4321, 4321);
        chmod(out.c_str(), 0555);
        return Output{file, -1, -1, file, true};
    };
    auto readOnlyOutput = [](const std::string& folder) {
        const std::string file = folder + "/out/copy.env";
        std::ofstream(file) << "old text\n";
        chmod(file.c_str(), 0444);
        return Output{file, -1, -1, file, true};
    };
    const rlim_t none = RLIM_INFINITY, between = 768;  // the surface fits, the scene does not
    // The size limit applies to regular files, not to pipes or terminals. With the same 768 bytes
    // a pipe therefore still takes the whole scene and the answer is 1, while a descriptor of a
    // file is cut short and the answer is 0.
    std::vector<Row> rows = {
        {"a pipe", pipeOutput, none, 1},
        {"a pipe under a size limit", pipeOutput, between, 1},
        {"a descriptor of a file", descriptorOutput, none, 1},
        {"a descriptor of a file under a size limit", descriptorOutput, between, 0},
        {"the standard output sent to a file", standardOutput, none, 1},
        {"a read-only file", readOnlyOutput, none, 0},
    };
    // Giving files away and changing user both need root, so other users run without this row.
    if (geteuid() == 0)
        rows.push_back({"a folder where no file can be made", closedFolderOutput, none, 0, true});
    // Only a probe: where no pseudo-terminal can be opened, the terminal rows are left out instead
    // of failing. The rows open their own later.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0) {
        close(master);
        rows.push_back({"a terminal", terminalOutput, none, 1});
        rows.push_back({"a terminal under a size limit", terminalOutput, between, 1});
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const std::string folder = scratch.path() + "/" + std::to_string(i);
        for (const char* part : {"/src", "/here", "/out", "/elsewhere/deeper/still"})
            std::filesystem::create_directories(folder + part);
        std::filesystem::copy_file(data + "/blocks/arm.env", folder + "/src/arm.env");
        std::filesystem::copy_file(data + "/blocks/box.pss", folder + "/src/box.pss");
        // The child changes its working directory, user, limits and descriptors, and a dropped
        // root user cannot be taken back. A process of its own keeps all that from the next row.
        // The string returned is the row's list of faults, empty when it passes.
        const std::string faults = scenedigest::inChild([&]() -> std::string {
            // The scene lies in src, the process stands in here and the text goes to out. With
            // three different folders, a surface named relative to the wrong one is not found.
            if (chdir((folder + "/here").c_str()) != 0 ||
                !env->load((folder + "/src/arm.env").c_str()))
                return "not read";
            auto* upper = static_cast<tnSegmentImp*>(env->findSegment("arm.upper"));
            gVector moved(7, 8, 9);
            // Moving a node leaves the surface modified, so the scene writer has to save it to a
            // new file and cannot just repeat the name it was loaded from.
            upper->setNodeLocation(0, moved);
            const std::string before = upper->getFileName();
            const Output out = row.open(folder);
            const std::string old = out.file.empty() ? "" : textOf(out.file);
            // The output is set up before this, while the child may still change owners. The group
            // goes first, because after setuid the process no longer has the right to change it.
            if (row.anotherUser && (setgid(4321) != 0 || setuid(4321) != 0))
                return "not another user";
            // Passing the size limit raises SIGXFSZ, which by default kills the process. Ignored,
            // it lets the write fail with an error that the writer can answer.
            auto* signal = std::signal(SIGXFSZ, SIG_IGN);
            rlimit kept;
            getrlimit(RLIMIT_FSIZE, &kept);
            // Only the soft limit is lowered. The hard one stays as it was, so that an ordinary
            // user can raise the soft limit again after the write.
            rlimit limit = {row.limit, kept.rlim_max};
            setrlimit(RLIMIT_FSIZE, &limit);
            const int answer = WriteEnvironment(out.path.c_str(), 1, 0, nullptr, 0);
            setrlimit(RLIMIT_FSIZE, &kept);
            std::signal(SIGXFSZ, signal);
            // The reading end reports the end of the text only once the writing end is closed;
            // otherwise drain would have to wait out its 50 ms.
            if (out.writer >= 0)
                close(out.writer);
            if (out.standardOutput >= 0) {
                dup2(out.standardOutput, 1);
                close(out.standardOutput);
            }
            const std::string text = out.reader >= 0 ? drain(out.reader) : textOf(out.file);
            std::string faults;
            if (answer != row.answer)
                faults += "answered " + std::to_string(answer) + "; ";
            // An output given as /dev/fd/5 must not lead to a surface saved beside it under /dev.
            // If one was, it is removed here, since it lies outside the scratch folder.
            if (std::string(upper->getFileName()).compare(0, 5, "/dev/") == 0) {
                faults += std::string("saved the surface as ") + upper->getFileName() + "; ";
                unlink(upper->getFileName());
            }
            if (answer == 0) {
                if (text != old)
                    faults += "the output became \"" + text.substr(0, 40) + "\"; ";
                if (!surfacesIn(folder + "/here").empty() || !surfacesIn(folder + "/out").empty())
                    faults += "left " + surfacesIn(folder + "/here") + surfacesIn(folder + "/out");
                // After a refusal the edit must still count as unsaved and the old name must
                // stand, so that a later save does not skip the surface.
                if (!upper->getModified() || before != upper->getFileName())
                    faults += std::string("the segment names ") + upper->getFileName() + "; ";
                return faults;
            }
            const std::string named = surfaceNamed(text);
            // A relative name is taken from the folder of the text. An empty name is allowed here:
            // its first character reads as the null character, found becomes the out folder
            // itself, and the comparison of real paths below reports it.
            const std::string found = named[0] == '/' ? named : folder + "/out/" + named;
            // A fault when both sides agree: a whole name where a relative one is due, or the
            // reverse. For a pipe the name starts with '/' (true) and ownFolder is false, so they
            // differ and the row passes.
            if ((named[0] == '/') == out.ownFolder)
                faults += "named the surface \"" + named + "\"; ";
            if (!out.ownFolder && text.size() > 0 &&
                (chdir((folder + "/elsewhere/deeper/still").c_str()) != 0 ||
                 !std::filesystem::exists(named)))
                faults += "\"" + named + "\" is not found from another folder; ";
            namespace fs = std::filesystem;
            // exists comes first because canonical throws on a missing path. canonical resolves
            // links and "..", so two spellings of one file compare equal.
            if (!fs::exists(found) || upper->getModified() ||
                fs::canonical(upper->getFileName()) != fs::canonical(found))
                faults += std::string("the segment names ") + upper->getFileName() + "; ";
            // A pipe or terminal has no folder of its own to hold the surface, so there it is
            // expected in the working folder, here.
            if (surfacesIn(folder + (out.ownFolder ? "/out" : "/here")).empty())
                faults += "no surface where the text lies; ";
            return faults;
        });
        EXPECT_EQ("", faults) << row.name;
    }
}
