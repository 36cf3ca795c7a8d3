#pragma once
// A scene text taken through tarn three times, each run in a folder of its own reading the file
// the run before wrote in another: the texts written, tarn's messages and what the scene holds
// after each reading (its digest, taken in a child process that reads the file alone).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/SceneDigest.h"
#include "support/ScriptRoot.h"
#include "tnKit.h"
#include "tnReaders.h"

class FreshTrips {
public:
    // Folder 0 holds the source and the files it names, copied from the test data: a file as
    // "from" lands in folder 0 under its own name, as "from>to" at to (a path in folder 0).
    explicit FreshTrips(const std::vector<std::string>& dataFiles = {})
    {
        for (int i = 0; i <= TRIPS; ++i)
            std::filesystem::create_directories(folder(i));
        for (const std::string& file : dataFiles) {
            const size_t arrow = file.find('>');
            const std::string from = file.substr(0, arrow);
            const std::string to = arrow == std::string::npos ? from.substr(from.find_last_of('/') + 1)
                                                              : file.substr(arrow + 1);
            std::filesystem::create_directories(std::filesystem::path(folder(0) + "/" + to).parent_path());
            std::filesystem::copy(std::string(TARN_TEST_DATA) + "/" + from, folder(0) + "/" + to,
                                  std::filesystem::copy_options::recursive);
        }
    }

    static constexpr int TRIPS = 3;

    std::string folder(int i) const { return dir.path() + "/f" + std::to_string(i); }
    std::string scene(int i) const { return folder(i) + "/scene.env"; }

    // Writes the source and takes it through the trips; false (with the reason in messages) when a
    // run failed.
    bool run(const std::string& source)
    {
        std::ofstream(scene(0)) << source;
        texts.assign(1, source);
        messages.clear();
        for (int i = 1; i <= TRIPS; ++i) {
            std::string out, err;
            const int status = runProgramIn(TARN_HOST_PROGRAM, folder(i),
                                            "'" + scene(i - 1) + "' scene.env", out, &err);
            messages.push_back(err);
            if (status != 0)
                return false;
            texts.push_back(comparable(readFile(scene(i))));
        }
        return true;
    }

    // The scene's digest after reading the file of trip i (0: the source).
    std::vector<std::string> digest(int i) const
    {
        const std::string path = scene(i);
        const std::string text = scenedigest::inChild([&path] {
            if (!tnKit::Init(sourceRoot(), nullptr, nullptr, 0))
                return std::string("the library did not start");
            // As tarn reads it: the scene's load also gives the materials read their owners.
            env->load(path.c_str());
            std::string all;
            for (const std::string& line : scenedigest::lines())
                all += line + "\n";
            return all;
        });
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // The lines of one digest that the other lacks, each marked with the side that holds it.
    static std::string difference(const std::vector<std::string>& a, const std::vector<std::string>& b)
    {
        const std::multiset<std::string> left(a.begin(), a.end()), right(b.begin(), b.end());
        std::string text;
        for (const std::string& line : left)
            if (right.count(line) < left.count(line))
                text += "- " + line + "\n";
        for (const std::string& line : right)
            if (left.count(line) < right.count(line))
                text += "+ " + line + "\n";
        return text;
    }

    // The lines of the source's digest that the digest of a copy changed or lost: a line of the
    // copy whose object and aspect (its first three words) the source lacks is something the
    // writer made (a human's own constraints), not a field the copy changed; aspects a human's
    // solver settles are left to the comparison of copy with copy.
    static std::string changed(const std::vector<std::string>& source, const std::vector<std::string>& copy)
    {
        std::set<std::string> sourceKeys, settledKeys;
        for (const std::string& line : source)
            sourceKeys.insert(key(plain(line)));
        for (const auto* lines : {&source, &copy})
            for (const std::string& line : *lines)
                if (settles(line))
                    settledKeys.insert(key(plain(line)));
        auto compared = [&](const std::vector<std::string>& lines, bool inSourceOnly) {
            std::vector<std::string> kept;
            for (const std::string& line : lines) {
                const std::string k = key(plain(line));
                if (!settledKeys.count(k) && (!inSourceOnly || sourceKeys.count(k)))
                    kept.push_back(line);
            }
            return kept;
        };
        return difference(compared(source, false), compared(copy, true));
    }

    static std::string plain(std::string line)
    {
        for (size_t at; (at = line.find(" ~")) != std::string::npos;)
            line.erase(at + 1, 1);
        return line;
    }

    // The library's errors and warnings in tarn's messages (lines "[e]" and "[w]", with the lines
    // "[t]" and "[m]" that go on with them).
    static std::string complaints(const std::string& messages)
    {
        std::string text;
        std::istringstream in(messages);
        for (std::string line; std::getline(in, line);)
            for (const char* kind : {"[e]", "[w]", "[t]", "[m]"})
                if (line.rfind(kind, 0) == 0)
                    text += line + "\n";
        return text;
    }

    // A line of an aspect the digest marks as settled by a human's solver.
    static bool settles(const std::string& line) { return line.find(" ~") != std::string::npos; }

    static std::string key(const std::string& line)
    {
        size_t end = 0;
        for (int word = 0; word < 3 && end != std::string::npos; ++word)
            end = line.find(' ', end + (word ? 1 : 0));
        return line.substr(0, end);
    }

    static std::string readFile(const std::string& path)
    {
        std::stringstream text;
        text << std::ifstream(path, std::ios::binary).rdbuf();
        return text.str();
    }

    // The text without the header line that names the file written, and with the files a trip
    // saved beside its text (an edited surface) named as from their own folder: a later trip
    // names them through the folder they lie in.
    static std::string comparable(const std::string& text)
    {
        const std::string unheaded =
            std::regex_replace(text, std::regex(" \\* Environment \\(w/ Postures\\) file \"[^\"]*\"\\n"), "");
        return std::regex_replace(unheaded, std::regex("\"\\.\\./f[1-9][0-9]*/"), "\"");
    }

    std::vector<std::string> texts;     // the source, then what each trip wrote
    std::vector<std::string> messages;  // tarn's standard error of each trip

private:
    ScriptEnvironment environment;
    ScratchDir dir;
};
