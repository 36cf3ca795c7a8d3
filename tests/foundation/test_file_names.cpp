// File names as the system reads them: one file under two names, the real folder of a link whose
// target is still to be made, and names too long for the system.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/ScratchDir.h"
#include "tnFileNames.h"

namespace {

namespace fs = std::filesystem;

std::string tooLong(const std::string& file)
{
    std::string path;
    while (path.size() + file.size() <= 4100)
        path += "./";
    return path + file;
}

}  // namespace

// Two names are one file by device and inode; names not there yet by the real folder they would
// be made in and their last part.
TEST(FileNames, SameFileByIdentity)
{
    ScratchDir dir;
    const std::string d = dir.path();
    fs::create_directories(d + "/real");
    fs::create_directory_symlink("real", d + "/lnk");
    std::ofstream(d + "/real/a") << "x";
    std::ofstream(d + "/real/other") << "x";
    fs::create_hard_link(d + "/real/a", d + "/real/b");
    fs::create_symlink("new", d + "/real/dangling");
    const struct {
        std::string first, second;
        bool same;
    } rows[] = {
        {d + "/real/a", d + "/lnk/a", true},
        {d + "/real/a", d + "/real/../real/b", true},
        {d + "/real/a", d + "/real/other", false},
        {d + "/real/new", d + "/lnk/new", true},
        {d + "/real/new", d + "/real/dangling", true},
        {d + "/real/new", d + "/real/newer", false},
        {d + "/real/a", d + "/real/new", false},
        {d + "/no/such/x", d + "/no/such/x", true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.same, SameFile(row.first.c_str(), row.second.c_str()))
            << row.first << " " << row.second;
    EXPECT_FALSE(SameFile(nullptr, (d + "/real/a").c_str()));
    EXPECT_EQ(fs::canonical(d + "/real").string(), RealFolderOf(d + "/real/dangling"));
    EXPECT_EQ(fs::canonical(d + "/real").string(), RealFolderOf(d + "/lnk/new"));
    EXPECT_TRUE(PathFits(std::string(255, 'n').c_str()));
    EXPECT_FALSE(PathFits(std::string(256, 'n').c_str()));
    EXPECT_FALSE(PathFits(tooLong("x").c_str()));
    EXPECT_FALSE(PathFits(nullptr));
}
