#pragma once
// A table of calls with bad arguments, each row run in a child process of its own so that a crash
// or a sanitizer report fails that row alone. A row passes when its child exits normally after
// the call gave its refusal answer and the message handlers heard what the row expects.
//
//   refusal::run({
//       {"GetJointLimits null joint", [] { return GetJointLimits(nullptr, 0, &lo, &hi) == 0; }},
//       {"GetFigureLocation null result", [&] { return GetFigureLocation(fig, nullptr) == 1; },
//        refusal::Says::Nothing},
//   });
//
// Build the scene the rows use before run(): each child starts from a copy of the parent.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/MessageCapture.h"

namespace refusal {

// What the message handlers must have heard by the end of a row's call.
enum class Says {
    Error,    // at least one error message
    Warning,  // at least one warning message, and no error
    Nothing,  // no error and no warning (a null result pointer skipped quietly)
};

struct Row {
    std::string name;
    std::function<bool()> call;  // makes the call; true when its answer is the refusal one
    Says says = Says::Error;
};

namespace detail {

// Exit codes of a child that came to its end.
constexpr int kWrongAnswer = 3;
constexpr int kWrongMessages = 4;
// A row that takes longer than this is taken as hanging.
constexpr unsigned kSecondsPerRow = 60;

inline bool heardWhatItSays(const MessageCapture& capture, Says says)
{
    const bool errors = !capture.texts('E').empty();
    const bool warnings = !capture.texts('W').empty();
    switch (says) {
    case Says::Error: return errors;
    case Says::Warning: return warnings && !errors;
    case Says::Nothing: return !errors && !warnings;
    }
    return false;
}

inline const char* saysText(Says says)
{
    switch (says) {
    case Says::Error: return "an error";
    case Says::Warning: return "a warning and no error";
    case Says::Nothing: return "no error and no warning";
    }
    return "?";
}

[[noreturn]] inline void runChild(const Row& row, int outFd)
{
    dup2(outFd, 1);
    dup2(outFd, 2);
    close(outFd);
    alarm(kSecondsPerRow);
    int code = 0;
    {
        MessageCapture capture;
        const bool refused = row.call();
        if (!refused) {
            std::fprintf(stderr, "the call did not give its refusal answer\n");
            code = kWrongAnswer;
        } else if (!heardWhatItSays(capture, row.says)) {
            std::fprintf(stderr, "the handlers did not hear %s; they heard:\n", saysText(row.says));
            for (const CapturedMessage& m : capture.all())
                std::fprintf(stderr, "  [%c %c] %s\n", m.slot, m.kind, m.text.c_str());
            code = kWrongMessages;
        }
    }
    std::fflush(nullptr);
    // _exit: neither the leak check nor the parent's exit handlers run in the child.
    _exit(code);
}

inline std::string readAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

inline bool sanitizerSpoke(const std::string& output)
{
    return output.find("Sanitizer") != std::string::npos ||
           output.find("runtime error:") != std::string::npos;
}

inline std::string describe(int status)
{
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status));
    if (!WIFEXITED(status))
        return "ended oddly";
    switch (WEXITSTATUS(status)) {
    case 0: return "exited 0";
    case kWrongAnswer: return "wrong answer";
    case kWrongMessages: return "wrong messages";
    default: return "exited " + std::to_string(WEXITSTATUS(status));
    }
}

}  // namespace detail

// Runs one row in a child; empty when it passed, else why it failed with the child's output.
inline std::string runRow(const Row& row)
{
    int ends[2];
    if (pipe(ends) != 0)
        return "no pipe";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(ends[0]);
        close(ends[1]);
        return "no fork";
    }
    if (pid == 0) {
        close(ends[0]);
        detail::runChild(row, ends[1]);
    }
    close(ends[1]);
    const std::string output = detail::readAll(ends[0]);
    close(ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const bool exitedClean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (exitedClean && !detail::sanitizerSpoke(output))
        return {};
    return detail::describe(status) + (detail::sanitizerSpoke(output) ? ", sanitizer report" : "") +
           "\n" + output;
}

// Runs every row, each in its own child; one test failure for each row that fails, by its name.
inline void run(const std::vector<Row>& rows)
{
    ASSERT_FALSE(rows.empty());
    for (const Row& row : rows) {
        const std::string why = runRow(row);
        if (!why.empty())
            ADD_FAILURE() << "row \"" << row.name << "\": " << why;
    }
}

}  // namespace refusal
