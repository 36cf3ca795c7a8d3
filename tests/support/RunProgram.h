#pragma once
// Runs a program as a user would from a shell, in a scratch folder of its own.
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/ScratchDir.h"

// Runs a program with the arguments in a scratch directory: its exit status, standard output and
// standard error. The interpreter's memory is never freed: the sanitizer build's leak check would
// count it.
inline int runProgram(const char* program, const ScratchDir& dir, const std::string& arguments,
                      std::string& out, std::string* err = nullptr)
{
    std::string command = "cd '" + dir.path() + "' && ASAN_OPTIONS=detect_leaks=0 '" + program +
                          "' " + arguments + " 2>'" + dir.path() + "/err'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    const int status = pclose(pipe);
    if (err) {
        std::stringstream text;
        text << std::ifstream(dir.path() + "/err").rdbuf();
        *err = text.str();
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
