// File finding without the script module: the search steps and the installation list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/ScratchDirectory.h"
#include "tnFindfile.h"

namespace {

class Findfile : public testing::Test {
protected:
    Findfile()
    {
        m_scratch.makeFolder("data");
        m_scratch.makeFolder("data/sub");
        m_scratch.put("data/sub/shape.pss", "0 0 0\n");
        m_root = m_scratch.path("");
    }
    ScratchDirectory m_scratch;
    std::string m_root;
};

TEST_F(Findfile, SearchSteps)
{
    char found[TN_PATH_MAX] = "untouched";
    const std::string shape = m_root + "/data/sub/shape.pss";
    EXPECT_EQ(iscwdfile(found, "data/sub/shape.pss"), 1);
    EXPECT_EQ(found, shape);
    EXPECT_EQ(iscwdfile(found, "data/sub"), 0);  // a directory is not a file
    EXPECT_EQ(iscwdfile(found, "shape.pss"), 0);
    // Relative to a directory, or to the directory of a referring file.
    EXPECT_EQ(isparentfile(found, "sub/shape.pss", "data"), 1);
    EXPECT_EQ(found, shape);
    EXPECT_EQ(isparentfile(found, "shape.pss", (m_root + "/data/sub/figure.fig").c_str()), 1);
    EXPECT_EQ(isparentfile(found, "shape.pss", nullptr), 0);
    EXPECT_EQ(isparentfile(found, shape.c_str(), "data"), 0);
    strcpy(found, "untouched");
    EXPECT_EQ(installedfile(found, "shape.pss"), 0);
    EXPECT_STREQ(found, "untouched");
}

TEST_F(Findfile, InstallationList)
{
    EXPECT_EQ(installfile("data/sub/shape.pss"), 0);  // only directories are installed
    EXPECT_EQ(installfile("data/missing"), 0);
    EXPECT_EQ(installfile("data/sub"), 1);
    EXPECT_EQ(installfile((m_root + "/data/sub/").c_str()), 1);  // listed once
    char* paths[2] = {nullptr, nullptr};
    EXPECT_EQ(getinstalledfiles(paths, 2), 2);
    EXPECT_EQ(std::string(paths[0]), m_root + "/data/sub");
    EXPECT_STREQ(paths[1], "");
    free(paths[0]);
    free(paths[1]);
    char found[TN_PATH_MAX];
    EXPECT_EQ(installedfile(found, "shape.pss"), 1);
    EXPECT_EQ(found, m_root + "/data/sub/shape.pss");
    EXPECT_EQ(installedfile(nullptr, "shape.pss"), 1);
    EXPECT_EQ(installedfile(found, "other.pss"), 0);
}

}  // namespace
