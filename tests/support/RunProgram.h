#pragma once
// Runs a program as a user would from a shell, in a scratch folder of its own.
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/ScratchDir.h"

// Runs a program with the arguments in a folder (its standard error goes to a file "err" there):
// its exit status, standard output and standard error. The interpreter's memory is never freed:
// the sanitizer build's leak check would count it.
inline int runProgramIn(const char* program, const std::string& folder, const std::string& arguments,
                        std::string& out, std::string* err = nullptr)
{
    std::string command = "cd '" + folder + "' && ASAN_OPTIONS=detect_leaks=0 '" + program + "' " +
                          arguments + " 2>'" + folder + "/err'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    const int status = pclose(pipe);
    if (err) {
        std::stringstream text;
        text << std::ifstream(folder + "/err").rdbuf();
        *err = text.str();
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The program run in a scratch directory.
inline int runProgram(const char* program, const ScratchDir& dir, const std::string& arguments,
                      std::string& out, std::string* err = nullptr)
{
    return runProgramIn(program, dir.path(), arguments, out, err);
}
