// File writers: environments and figure files written, the scene cleared, and read back the same.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DofPhys.h"
#include "gList.h"
#include "psurf.h"
#include "SampleTexts.h"
#include "support/FullDisk.h"
#include "support/RunProgram.h"
#include "support/ScratchDir.h"
#include "support/TamselText.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnFileArchive.h"
#include "tnDOF.h"
#include "tnFigureImp.h"
#include "tnFileWriters.h"
#include "tnGeometryHandler.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnLightSource.h"
#include "tnMaterialImp.h"
#include "tnNames.h"
#include "tnParserState.h"
#include "tnPosture.h"
#include "tnPath.h"
#include "tnPsurf.h"
#include "tnReaders.h"
#include "tnScene.h"
#include "tnSegPhys.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnSitePhys.h"
#include "tnWriter.h"
#include "language/tnPathBlocks.h"

namespace {

// Numbers as the comparison sees them: close values print alike.
std::string fixed3(float x)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(x) + 0.0);
    return std::string(text) == "-0.000" ? "0.000" : text;
}

std::string matrix(const gMatrix& m)
{
    std::string out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            out += fixed3(m.m[i][j]) + " ";
    return out;
}

std::string materials(tnSegmentImp* segment)
{
    std::string out;
    segment->loadMaterials();
    for (int i = 0; i < segment->getNMaterials(); ++i) {
        gVector c;
        segment->getMaterials()[i]->getDiffuse(c);
        out += std::string(segment->getMaterials()[i]->getName()) + "(" + fixed3(c[0]) + fixed3(c[1]) +
               fixed3(c[2]) + ")";
    }
    return out;
}

// Everything the round trip must keep, one line per object, in an order that does not depend on
// list order.
std::string snapshot()
{
    std::vector<std::string> lines;
    for (tnFigureImp* f : gList::snapshot<tnFigureImp>(env->getFigures())) {
        gMatrix location;
        f->getLocation(location);
        lines.push_back("figure " + std::string(f->getName()) + " root " +
                        (f->getRoot() ? f->getRoot()->getFullName() : "-") + " at " +
                        matrix(location) + f->propertyText(0));
        for (tnSegmentImp* s : gList::snapshot<tnSegmentImp>(f->getSegments())) {
            std::string line = "segment " + std::string(s->getFullName()) + " " + materials(s);
            if (tnPsurf* p = s->getPsurf())
                line += " scale " + fixed3(p->scale[0]) + fixed3(p->scale[1]) + fixed3(p->scale[2]);
            if (s->getPhysical() && s->getPhysical()->getMassFlag())
                line += " mass " + fixed3(s->getPhysical()->getMass());
            if (s->getPhysical() && s->getPhysical()->getDensityFlag())
                line += " density " + fixed3(s->getPhysical()->getDensity());
            lines.push_back(line + (s->getLight() ? " light" : "") + s->propertyText(0));
        }
        for (tnSiteImp* site : gList::snapshot<tnSiteImp>(f->getSites()))
            lines.push_back("site " + std::string(site->getFullName()) + " " +
                            matrix(site->getLocationRef()) + site->propertyText(0));
        for (tnJointImp* j : gList::snapshot<tnJointImp>(f->getJoints())) {
            std::string line = "joint " + std::string(j->getFullName());
            for (tnDOF* d = j->getDOFs(); d; d = d->next)
                line += std::string(" ") + d->kind + fixed3(d->value) + fixed3(d->lower) + fixed3(d->upper) +
                        fixed3(d->rest) + fixed3(d->tolerance) + fixed3(GetDofPhys(d)->stiffness);
            if (!j->getDOFs()) {
                gMatrix m;
                GetJointDisplacement(j, &m, nullptr);
                line += " " + matrix(m);
            }
            lines.push_back(line + j->propertyText(0));
        }
    }
    for (tnSiteImp* site : gList::snapshot<tnSiteImp>(env->getWorld()->getSites()))
        lines.push_back("world site " + std::string(site->getName()) + " " +
                        matrix(site->getLocationRef()));
    for (tnConstraint* c : gList::snapshot<tnConstraint>(env->getConstraints()))
        lines.push_back(c->tamtext(0));
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

const char* const SCENE =
    "attribute red { color = (1, 0, 0); specular = (0.5, 0.5, 0.5); glossiness = 5; }\n"
    "figure arm {\n"
    "    attribute blue { color = (0, 0, 1); }\n"
    "    segment upper { psurf = \"BOX\" * scale(2, 1, 1); attribute = red; mass = 2; }\n"
    "    segment lower { psurf = \"BOX\"; attribute = blue; }\n"
    "    light lamp { color = (1, 0.5, 0); attenuation = (1, 0.125); }\n"
    "    site upper.shoulder { location = trans(0, 0, 0); }\n"
    "    site upper.elbow { location = xyz(0, 0, 30) * trans(0, 1, 0); }\n"
    "    site lower.elbow { }\n"
    "    site lower.wrist { location = trans(0, -25, 0); localforce = (0, -9.8, 0); }\n"
    "    site lamp.base { }\n"
    "    joint elbow { connect upper.elbow to lower.elbow; type = R(x) * T(y);\n"
    "        llimit = (-45, -2); ulimit = (45, 3); rest = (10, 1.5); tolerance = (0.5, 0.25);\n"
    "        displacement = (20, 1); }\n"
    "    joint hang { connect upper.shoulder to lamp.base;\n"
    "        displacement = xyz(0, 90, 0) * trans(1, 2, 3); }\n"
    "    root = upper.shoulder;\n"
    "    location = trans(5, 0, 7);\n"
    "}\n"
    "site world.target { location = trans(100, 0, 0); }\n"
    "constraint reach { endeffector = (site)arm.lower.wrist; goal = (site)world.target;\n"
    "    type = point_to_point; startjoint = arm.elbow; weight = 2; priority = 1; }\n"
    "constraint resting { endeffector = (site)arm.lower.wrist; goal = (site)world.target;\n"
    "    type = rest_angle; startjoint = arm.elbow; displacement = (30, 2); }\n";

class FileWriters : public TamselTest {
protected:
    void loadScene()
    {
        std::string text = SCENE;
        for (size_t at; (at = text.find("BOX")) != std::string::npos;)
            text.replace(at, 3, boxFile());
        std::string file = dir.write("source.env", text);
        int loaded = env->load(file.c_str());
        ASSERT_TRUE(errors().empty()) << errors().front();
        ASSERT_EQ(1, loaded);
        tnFigureImp* arm = lookupfigure("arm", 0);
        arm->setProperty("note", tnValue("say \"hi\" C:\\dir\\ 100% \\n"));
        lookupsegment("arm.upper", 0)->setProperty("count", tnValue(3.5f));
        messages.clear();
    }
    // Empties the scene as far as the file can fill it again.
    static void clearScene()
    {
        env->clear();
        for (tnConstraint* c : gList::snapshot<tnConstraint>(env->getConstraints()))
            tnConstraint::destroy(c);
        gMatrix identity;
        for (tnSiteImp* site : gList::snapshot<tnSiteImp>(env->getWorld()->getSites()))
            site->setLocation(&identity);
    }
    // Writes the scene, reads it into an emptied scene and writes it again: the same scene, the
    // same text.
    void expectReadsBackAsWritten()
    {
        std::string before = snapshot();
        std::string path = dir.path() + "/scene.env";
        ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
        std::string written = contents(path);
        clearScene();
        ASSERT_EQ(1, env->load(path.c_str())) << errors().front() << written;
        EXPECT_EQ(before, snapshot()) << written;
        ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
        EXPECT_EQ(written, contents(path));
    }
    // The test human's block surface, of one attribute.
    static std::string partFile() { return std::string(TARN_TEST_DATA) + "/human/part.pss"; }
    // Figure a: segments s and u, each a block of the part file, joined by joint j.
    void loadTwoBlocks()
    {
        std::string text =
            "figure a { segment s { psurf = \"PART\"; } segment u { psurf = \"PART\"; }\n"
            "    site s.o { } site s.e { } site u.o { } joint j { connect s.e to u.o; }\n"
            "    root = s.o; }\n";
        for (size_t at; (at = text.find("PART")) != std::string::npos;)
            text.replace(at, 4, partFile());
        ASSERT_EQ(1, env->load(dir.write("two.env", text).c_str())) << errors().front();
    }
    ScratchDir dir;
};

TEST_F(FileWriters, EnvironmentReadsBackAsWritten)
{
    loadScene();
    std::string before = snapshot();
    std::string path = dir.path() + "/scene.env";
    ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
    std::string text = contents(path);
    clearScene();
    ASSERT_EQ(nullptr, lookupfigure("arm", 0));
    int loaded = env->load(path.c_str());
    EXPECT_TRUE(errors().empty()) << errors().front() << text;
    ASSERT_EQ(1, loaded) << text;
    EXPECT_EQ(before, snapshot()) << text;
}

TEST_F(FileWriters, SwitchedOffAndOwnedConstraintsAreNotWritten)
{
    loadScene();
    lookupconstraint("resting", 0)->setFlag(tnConstraint::CF_OFF, 1);
    std::string path = dir.path() + "/scene.env";
    ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
    std::string text = contents(path);
    EXPECT_NE(std::string::npos, text.find("constraint reach {"));
    EXPECT_EQ(std::string::npos, text.find("resting"));
    lookupconstraint("resting", 0)->setFlag(tnConstraint::CF_OFF, 0);
    lookupconstraint("reach", 0)->setBehavior(1);
    ASSERT_EQ(1, WriteEnvironment(path.c_str(), 0, 0, nullptr, 0));
    EXPECT_EQ(std::string::npos, contents(path).find("constraint"));
}

// What the API sets beyond the text's own lines is written so that it reads back: a density the
// user gave (the unit box of density 2.5 weighs 2.5 g, not the 1 g of the default density), the
// material of a new path's segment, which has no surface, and a limit spring's rest values when
// the joint's own lines come from a figure file written before the spring was set.
TEST_F(FileWriters, SettingsBeyondTheBlocksReadBack)
{
    const struct {
        const char* what;
        void (*change)(const std::string& directory);
        std::string (*observe)();
    } cases[] = {
        {"density", [](const std::string&) { lookupsegment("arm.lower", 0)->getPhysical()->setDensity(2.5f); },
         [] {
             tnSegPhys* phys = lookupsegment("arm.lower", 0)->getPhysical();
             phys->updateMassDensityVolume();
             return std::to_string(phys->getDensityFlag()) + " " + fixed3(phys->getDensity()) + " " +
                    fixed3(phys->getMass());
         }},
        {"new path", [](const std::string&) { tnPath::create("route"); },
         [] { return materials(lookupsegment("route.paths", 0)); }},
        {"limit spring",
         [](const std::string& directory) {
             ReadTamselString("figure swing { segment a { } segment b { } site a.o { } site a.e { }\n"
                              "    site b.o { } joint hinge { connect a.e to b.o; type = R(z); }\n"
                              "    root = a.o; }\n");
             const std::string file = directory + "/swing.fig";
             WriteFigureFile(lookupfigure("swing", 0), file.c_str(), 1, 0, nullptr, 0);
             float width[1] = {0.3f};
             SetJointLimitSpring(lookupjoint("swing.hinge", 0), width, nullptr);
         },
         [] {
             tnDOF* dof = lookupjoint("swing.hinge", 0)->getDOFs();
             return fixed3(dof->rest) + " " + fixed3(dof->tolerance);
         }},
    };
    const std::string path = dir.path() + "/scene.env";
    for (const auto& c : cases) {
        loadScene();
        c.change(dir.path());
        const std::string before = c.observe();
        ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0)) << c.what;
        clearScene();
        ASSERT_EQ(1, env->load(path.c_str())) << c.what;
        EXPECT_TRUE(errors().empty()) << c.what << ": " << errors().front();
        EXPECT_EQ(before, c.observe()) << c.what << "\n" << contents(path);
        clearScene();
    }
}

// A joint's damping, strengths and stiffness come back from a saved scene as the same floats; a
// stiffness whose two decimals read back exactly keeps that text, and a joint without these
// settings gets none of their lines.
TEST_F(FileWriters, JointPhysicalSettingsReadBackExactly)
{
    const struct {
        const char* fields;
        const char* written;  // a line the file must hold, or null
        std::vector<const char*> absent;  // fields the file must not name
    } cases[] = {
        {"damp = (1.5, 2.5); pstrength = (3, 4); nstrength = (5, 6); stiffness = (1, 0.004);",
         "stiffness = (1.00,0.004);", {}},
        {"stiffness = (0.125, 0.5);", "stiffness = (0.125,0.50);", {"damp", "strength"}},
        {"damp = (0, 0.001); pstrength = (2.5, 7);", "damp = (0.00,0.001);", {"nstrength", "stiffness"}},
        {"", nullptr, {"stiffness", "damp", "strength"}},
    };
    auto observe = [] {
        tnJointImp* joint = lookupjoint("f.j", 0);
        float stiffness[6] = {}, damping[6] = {}, positive[6] = {}, negative[6] = {};
        joint->getStiffness(stiffness);
        joint->getDamp(damping);
        const int p = GetJointStrength(joint, positive, nullptr);
        const int n = GetJointStrength(joint, nullptr, negative);
        char text[256];
        std::snprintf(text, sizeof text, "stiff %.9g %.9g damp %.9g %.9g strength %d %.9g %.9g %d %.9g %.9g",
                      stiffness[0], stiffness[1], damping[0], damping[1], p, positive[0], positive[1], n,
                      negative[0], negative[1]);
        return std::string(text);
    };
    const std::string path = dir.path() + "/joint.env";
    for (const auto& c : cases) {
        ASSERT_NE(nullptr, ReadTamselString((std::string("figure f { segment a { } segment b { }\n"
                                                         "    site a.o { } site a.e { } site b.o { }\n"
                                                         "    joint j { connect a.e to b.o; type = R(x) * R(y); ") +
                                             c.fields + " }\n    root = a.o; }\n").c_str()))
            << c.fields;
        const std::string before = observe();
        ASSERT_EQ(1, env->save(path.c_str(), 0)) << c.fields;
        const std::string written = contents(path);
        env->clear();
        ASSERT_EQ(1, env->load(path.c_str())) << c.fields << "\n" << written;
        EXPECT_TRUE(errors().empty()) << errors().front();
        EXPECT_EQ(before, observe()) << written;
        if (c.written) {
            EXPECT_NE(std::string::npos, written.find(c.written)) << written;
        }
        for (const char* field : c.absent)
            EXPECT_EQ(std::string::npos, written.find(field)) << written;
        ASSERT_EQ(1, env->save(path.c_str(), 0));
        EXPECT_EQ(written, contents(path));
        env->clear();
    }
}

// A write that cannot be done returns 0 with an error naming the file and keeps the old one.
TEST_F(FileWriters, FailedWritesKeepTheOldFile)
{
    loadScene();
    std::string missing = dir.path() + "/no/such/dir/scene.env";
    EXPECT_EQ(0, WriteEnvironment(missing.c_str(), 1, 0, nullptr, 0));
    ASSERT_EQ(1u, errors().size());
    EXPECT_NE(std::string::npos, errors()[0].find("scene.env"));

    // A full disk: every file may hold no more than a few bytes.
    std::string path = dir.write("scene.env", "old text\n");
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = {16, 16};
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    EXPECT_EQ(0, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
    EXPECT_EQ(0, WriteFigureFile(lookupfigure("arm", 0), path.c_str(), 1, 1, nullptr, 0));
    EXPECT_EQ("old text\n", contents(path));
    EXPECT_EQ(3u, errors().size());
    // Nothing is left behind beside the file.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(2u, files);  // source.env and scene.env
}

// The text goes where the path leads: through a link to its target, at a name as long as the
// system allows; a path that names no file is refused with an error naming it.
TEST_F(FileWriters, WritesFollowLinksAndRefusePathsThatNameNoFile)
{
    loadScene();
    std::string target = dir.write("target.env", "old text\n");
    std::string link = dir.path() + "/link.env";
    ASSERT_EQ(0, symlink("target.env", link.c_str()));
    ASSERT_EQ(1, WriteEnvironment(link.c_str(), 1, 0, nullptr, 0));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_NE(std::string::npos, contents(target).find("figure arm"));

    std::string longest = dir.path() + "/" + std::string(246, 'n') + ".env";  // 250 characters
    EXPECT_EQ(1, WriteEnvironment(longest.c_str(), 1, 0, nullptr, 0));
    EXPECT_NE(std::string::npos, contents(longest).find("figure arm"));
    EXPECT_EQ(1, WriteTextFile(longest.c_str(), "again\n"));
    EXPECT_EQ("again\n", contents(longest));
    EXPECT_TRUE(errors().empty());

    const std::string refused[] = {"", dir.path() + "/x.env/", dir.path() + "/.", dir.path()};
    for (const std::string& path : refused) {
        messages.clear();
        EXPECT_EQ(0, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0)) << path;
        EXPECT_EQ(0, WriteTextFile(path.c_str(), "text\n")) << path;
        ASSERT_EQ(2u, errors().size()) << path;
        EXPECT_NE(std::string::npos, errors()[0].find(path.empty() ? "\"\"" : path)) << errors()[0];
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/x.env"));
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(4u, files);  // source.env, target.env, its link and the long name; no temporary
}

// Only a regular file of one name, or none, is replaced by a new file: a pipe's reader gets the
// text, a device stays a device, every name of a hard-linked file sees the text, and a file that
// its permission bits make read-only is refused, also for a caller whose privileges pass over them.
TEST_F(FileWriters, WritesReplaceOnlyARegularFileOfOneName)
{
    loadScene();
    auto write = [](const std::string& path) { return WriteEnvironment(path.c_str(), 1, 0, nullptr, 0); };

    const std::string pipe = dir.path() + "/pipe.env";
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0644));
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_LE(0, reader);
    ASSERT_EQ(1, write(pipe)) << errors().front();
    std::string received;
    char buffer[4096];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
        received.append(buffer, static_cast<size_t>(n));
    close(reader);
    EXPECT_NE(std::string::npos, received.find("figure arm")) << received;
    struct stat st;
    ASSERT_EQ(0, stat(pipe.c_str(), &st));
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A pipe whose reader leaves after one byte fails a text longer than the pipe holds, and the
    // process goes on.
    tnSegmentImp* upper = lookupsegment("arm.upper", 0);
    for (int i = 0; i < 8000; ++i)
        upper->setProperty(("p" + std::to_string(i)).c_str(), tnValue(0.5f));
    std::thread early([&] {
        const int fd = open(pipe.c_str(), O_RDONLY);
        char byte;
        EXPECT_EQ(1, ::read(fd, &byte, 1));
        close(fd);
    });
    messages.clear();
    EXPECT_EQ(0, write(pipe));
    early.join();
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ("cannot write " + pipe + ": Broken pipe\n", errors().front());
    for (int i = 0; i < 8000; ++i)
        upper->removeProperty(("p" + std::to_string(i)).c_str());

    const std::string first = dir.write("first.env", "old text\n");
    const std::string second = dir.path() + "/second.env";
    ASSERT_EQ(0, link(first.c_str(), second.c_str()));
    messages.clear();
    ASSERT_EQ(1, write(second));
    EXPECT_NE(std::string::npos, contents(first).find("figure arm"));
    EXPECT_EQ(contents(first), contents(second));
    ASSERT_EQ(0, stat(first.c_str(), &st));
    EXPECT_EQ(2u, st.st_nlink);

    const std::string locked = dir.write("locked.env", "old text\n");
    ASSERT_EQ(0, chmod(locked.c_str(), 0444));
    EXPECT_EQ(0, write(locked));
    ASSERT_EQ(1u, errors().size());
    EXPECT_EQ("cannot write " + locked + ": Permission denied\n", errors()[0]);
    EXPECT_EQ("old text\n", contents(locked));

    if (geteuid() != 0)
        return;  // only a privileged caller makes device nodes and owns others' files
    const std::string null = dir.path() + "/null.env";
    ASSERT_EQ(0, mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)));
    messages.clear();
    EXPECT_EQ(1, write(null)) << errors().front();
    ASSERT_EQ(0, stat(null.c_str(), &st));
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // A file of another user that its owner lets the caller write keeps its owner.
    const std::string theirs = dir.write("theirs.env", "old text\n");
    ASSERT_EQ(0, chown(theirs.c_str(), 4321, 4321));
    ASSERT_EQ(1, write(theirs));
    ASSERT_EQ(0, stat(theirs.c_str(), &st));
    EXPECT_EQ(4321u, st.st_uid);
    EXPECT_NE(std::string::npos, contents(theirs).find("figure arm"));
}

// The header names the written file inside a comment: a "*/" in the path must not close it.
TEST_F(FileWriters, HeaderCommentHoldsAnyPath)
{
    loadScene();
    const std::string before = snapshot();
    for (const char* folder : {"v2*", "a*/b*/**"}) {
        std::filesystem::create_directories(dir.path() + "/" + folder);
        const std::string path = dir.path() + "/" + folder + "/copy.env";
        ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 1, nullptr, 0)) << folder;
        const std::string written = contents(path);
        EXPECT_NE(std::string::npos, written.find("* /copy.env")) << written;
        clearScene();
        messages.clear();
        ASSERT_EQ(1, env->load(path.c_str())) << folder << ": " << errors().front();
        EXPECT_EQ(before, snapshot()) << folder;
    }
}

// Values within 0.0001 of a whole number print all the decimals they need: they read back as the
// same float, where "%.0f" made 1.5e-7 into 0; whole numbers keep their plain form.
TEST_F(FileWriters, NumbersCloseToWholeReadBackAsTheSameFloat)
{
    loadScene();
    std::mt19937 random(85);
    std::uniform_int_distribution<int> whole(-1000, 1000);
    std::uniform_real_distribution<float> exponent(-45.0f, -4.0f);
    std::vector<float> values = {1.5e-7f, -0.000001f, 2.00003f, -7.00009f, 1e-45f, 3.0f, -0.0f};
    for (int i = 0; i < 200; ++i) {
        // Away from zero, so that the whole number is the value's truncation.
        const float w = static_cast<float>(whole(random));
        const float offset = std::pow(10.0f, exponent(random));
        values.push_back(w + (w < 0 || (w == 0 && i % 2) ? -offset : offset));
    }
    tnSegmentImp* upper = lookupsegment("arm.upper", 0);
    for (size_t i = 0; i < values.size(); ++i)
        upper->setProperty(("v" + std::to_string(i)).c_str(), tnValue(values[i]));
    const std::string path = dir.path() + "/scene.env";
    ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
    const std::string written = contents(path);
    EXPECT_NE(std::string::npos, written.find("v5 = 3;")) << written;
    clearScene();
    ASSERT_EQ(1, env->load(path.c_str())) << errors().front();
    upper = lookupsegment("arm.upper", 0);
    ASSERT_NE(nullptr, upper);
    for (size_t i = 0; i < values.size(); ++i) {
        tnValue read;
        ASSERT_TRUE(upper->getProperty(("v" + std::to_string(i)).c_str(), &read)) << i;
        ASSERT_EQ(tnValue::V_NUMBER, read.kind) << i;
        EXPECT_EQ(0, std::memcmp(&values[i], &read.number, sizeof(float)))
            << i << ": " << values[i] << " read back as " << read.number;
    }
}

// A number that is not finite, or that overflows in its unit's conversion, has no text that reads
// back: the file is not written, and the error names the object and the field.
TEST_F(FileWriters, NumbersWithoutATextThatReadsBackAreRefused)
{
    using Spoil = void (*)();
    const struct {
        Spoil spoil;
        const char* message;
    } cases[] = {
        {[] { lookupjoint("arm.elbow", 0)->getDOFs()->lower = std::nanf(""); },
         "cannot write joint arm.elbow: llimit is not a finite number\n"},
        {[] { lookupjoint("arm.elbow", 0)->getDOFs()->upper = INFINITY; },
         "cannot write joint arm.elbow: ulimit is not a finite number\n"},
        // Finite in radians, beyond the float range in degrees.
        {[] { lookupjoint("arm.elbow", 0)->getDOFs()->lower = -3.4e38f; },
         "cannot write joint arm.elbow: llimit is not a finite number\n"},
        {[] { lookupjoint("arm.elbow", 0)->getDOFs()->next->rest = -INFINITY; },
         "cannot write joint arm.elbow: rest is not a finite number\n"},
        // The site's setter refuses it: planted in its storage, as a fault would leave it.
        {[] {
             tnSiteImp* site = lookupsite("arm.upper.elbow", 0);
             const_cast<gMatrix&>(site->getLocationRef()).m[3][1] = std::nanf("");
         },
         "cannot write site arm.upper.elbow: location is not a finite number\n"},
    };
    std::string path = dir.write("scene.env", "old text\n");
    for (const auto& c : cases) {
        messages.clear();
        loadScene();
        c.spoil();
        EXPECT_EQ(0, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0)) << c.message;
        ASSERT_FALSE(errors().empty()) << c.message;
        EXPECT_EQ(c.message, errors().front());
        EXPECT_NE(std::string::npos, errors().back().find("scene.env")) << errors().back();
        EXPECT_EQ("old text\n", contents(path));
        clearScene();
    }
}

// What is written only when it is not zero is tested as it is printed: a value too small to show
// is left out the first time, as it is once read back, so a second write gives the same text.
TEST_F(FileWriters, ValuesThatPrintAsZeroAreLeftOutAlike)
{
    loadScene();
    tnJointImp* elbow = lookupjoint("arm.elbow", 0);
    for (tnDOF* d = elbow->getDOFs(); d; d = d->next)
        d->lower = d->upper = d->rest = 0.0f;
    elbow->getDOFs()->lower = 1e-45f;
    elbow->getDOFs()->rest = 1e-7f;
    const float tiny[3] = {0.001f, 0.0f, 0.0f};
    lookupsite("arm.lower.wrist", 0)->getPhysical()->setGlobalMoment(tiny);
    lookupsegment("arm.lower", 0)->getPhysical()->setMass(1e-6f);
    std::string path = dir.path() + "/scene.env";
    ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
    // The blocks that hold the tiny values; the order of a figure's materials is not at stake.
    auto blocks = [](const std::string& text) {
        std::string out;
        for (const char* header : {"    segment lower {", "    joint elbow {"}) {
            size_t at = text.find(header);
            out += at == std::string::npos ? "" : text.substr(at, text.find("    }\n", at) - at);
        }
        return out;
    };
    std::string first = blocks(contents(path));
    for (const char* field : {"llimit", "rest =", "globalmoment", "mass ="})
        EXPECT_EQ(std::string::npos, first.find(field)) << field << "\n" << first;
    clearScene();
    ASSERT_EQ(1, env->load(path.c_str()));
    ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
    EXPECT_EQ(first, blocks(contents(path)));
    EXPECT_TRUE(errors().empty()) << errors().front();
}

// A figure written to its own file and not changed since is written as a reference to it.
TEST_F(FileWriters, UnmodifiedFigureFileIsReferenced)
{
    loadScene();
    tnFigureImp* arm = lookupfigure("arm", 0);
    std::string figurePath = dir.path() + "/arm.fig";
    ASSERT_EQ(1, WriteFigureFile(arm, figurePath.c_str(), 1, 1, nullptr, 0));
    EXPECT_EQ(0, arm->getModified());
    std::string before = snapshot();
    std::string path = dir.path() + "/scene.env";
    ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
    std::string text = contents(path);
    EXPECT_NE(std::string::npos, text.find("figure [\"arm.fig\"] arm {\n")) << text;
    EXPECT_EQ(std::string::npos, text.find("segment upper {")) << text;
    EXPECT_EQ(0u, contents(figurePath).find("figure {\n"));

    clearScene();
    int loaded = env->load(path.c_str());
    EXPECT_TRUE(errors().empty()) << errors().front() << text;
    ASSERT_EQ(1, loaded) << text;
    EXPECT_EQ(before, snapshot()) << text << contents(figurePath);

    // Changed since, the figure is written inline.
    lookupfigure("arm", 0)->setModified(1);
    ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
    EXPECT_NE(std::string::npos, contents(path).find("segment upper {"));
}

// Another figure written over the file an unmodified figure came from leaves that figure modified:
// a reference to the file would now read back the other figure.
TEST_F(FileWriters, FigureWhoseFileIsOverwrittenIsWrittenInline)
{
    loadScene();
    tnFigureImp* arm = lookupfigure("arm", 0);
    std::string figurePath = dir.path() + "/arm.fig";
    ASSERT_EQ(1, WriteFigureFile(arm, figurePath.c_str(), 1, 1, nullptr, 0));
    ASSERT_EQ(0, arm->getModified());
    tnFigureImp* other = NewFigure("other");
    other->setRootSite(NewSite("base", NewSegment("body", other)));
    other->setBeingRead(0);
    ASSERT_EQ(1, WriteFigureFile(other, figurePath.c_str(), 1, 1, nullptr, 0));
    EXPECT_EQ(1, arm->getModified());
    EXPECT_EQ(0, other->getModified());
    std::string path = dir.path() + "/scene.env";
    ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
    EXPECT_NE(std::string::npos, contents(path).find("segment upper {"));
}

// A segment value changed after the figure was read through its own file is written with the scene
// and reads back; the figure read through the reference is not itself marked changed.
TEST_F(FileWriters, SegmentValueChangedAfterItsFigureFileReadsBack)
{
    auto upper = [] { return lookupsegment("arm.upper", 0); };
    auto light = [] { return lookupsegment("arm.lamp", 0)->getLight(); };
    auto triple = [](const float* v) { return fixed3(v[0]) + fixed3(v[1]) + fixed3(v[2]); };
    struct Edit {
        const char* what;
        std::function<void()> apply;
        std::function<std::string()> look;  // the value that must read back
    };
    const std::string box = boxFile();
    const std::vector<Edit> edits = {
        {"property set", [&] { upper()->setProperty("grip", tnValue(2.0f)); },
         [&] { return upper()->propertyText(0); }},
        {"property removed", [&] { upper()->removeProperty("count"); },
         [&] { return upper()->propertyText(0); }},
        {"inertia", [&] { upper()->setInertiaVector(gVector(1, 2, 3)); },
         [&] { return triple(upper()->getInertiaVector().v); }},
        {"sphere", [&] { upper()->setSphere(4); }, [&] { return fixed3(upper()->getSphere()); }},
        {"vrpd", [&] { upper()->setVRPD(5); }, [&] { return fixed3(upper()->getVRPD()); }},
        {"display mode back to shaded",
         [&] { upper()->setDisplay(tnSegment::SEG_DISPLAY_MODE, 2, 0); },
         [&] { return std::to_string(upper()->getDisplay(tnSegment::SEG_DISPLAY_MODE)); }},
        {"surface file",
         [&] { upper()->setPsurf((std::string(TARN_TEST_DATA) + "/psurf/square.pss").c_str(), nullptr); },
         [&] { return std::to_string(upper()->getPsurf()->nnodes); }},
        {"surface scaled",
         [&] {
             gVector twice(2, 2, 2);
             upper()->scaleGeometry(twice);
         },
         [&] { return triple(upper()->getPsurf()->scale); }},
        {"light colour", [&] { light()->setColor(gVector(0, 1, 0)); },
         [&] {
             gVector c;
             light()->getColor(c);
             return triple(c.v);
         }},
        {"light intensity", [&] { light()->setIntensity(2); },
         [&] { return fixed3(light()->getIntensity()); }},
        {"mass by a statement", [&] { read("segment arm.upper { mass = 9; }"); },
         [&] { return fixed3(upper()->getMass()); }},
        {"centre of mass by a statement",
         [&] { read("segment arm.upper { centerofmass = (1, 2, 3); }"); },
         [&] {
             gVector c;
             upper()->getCenterOfMass(c);
             return triple(c.v);
         }},
        {"surface rescaled by a statement",
         [&] { read("segment arm.upper { psurf = \"" + box + "\" * scale(3, 1, 1); }"); },
         [&] { return triple(upper()->getPsurf()->scale); }},
    };
    const std::string figurePath = dir.path() + "/arm.fig";
    const std::string path = dir.path() + "/scene.env";
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.what);
        clearScene();
        loadScene();
        upper()->setDisplay(tnSegment::SEG_DISPLAY_MODE, 3, 0);
        ASSERT_EQ(1, WriteFigureFile(lookupfigure("arm", 0), figurePath.c_str(), 1, 1, nullptr, 0));
        ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
        clearScene();
        ASSERT_EQ(1, env->load(path.c_str())) << contents(path);
        ASSERT_EQ(0, lookupfigure("arm", 0)->getModified());

        edit.apply();
        EXPECT_EQ(1, lookupfigure("arm", 0)->getModified());
        const std::string changed = edit.look();
        ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
        clearScene();
        ASSERT_EQ(1, env->load(path.c_str())) << contents(path);
        EXPECT_EQ(changed, edit.look()) << contents(path);
    }
    EXPECT_TRUE(errors().empty()) << errors().front();
}

// Materials in the order the segments first use them, those that stextures name in front (the
// last named first); a material named by two stextures is listed twice and draws both warnings for
// both orders of the pair.
TEST_F(FileWriters, FigureFileMaterialsComeBeforeTheirUsers)
{
    std::string text = "attribute a { color = (0, 1, 0); }\n"
                       "attribute b { color = (0, 0, 1); }\n"
                       "attribute c { color = (1, 0, 0); stexture = (\"marble\", a, b, 1); }\n"
                       "attribute d { color = (1, 1, 0); stexture = (\"wood\", a, b, 2); }\n"
                       "figure f { segment s { attributes = (c, c); } segment t { attribute = d; }\n"
                       "    segment u { attributes = (a, b); } site s.o { } root = s.o; }\n";
    ASSERT_EQ(1, env->load(dir.write("m.env", text).c_str()));
    gList* segments = nullptr;
    gList::append(&segments, lookupsegment("f.s", 0));
    std::vector<tnMaterialImp*> table;
    EXPECT_EQ(3, NumberFigureAttributes(segments, table));
    ASSERT_EQ(3u, table.size());
    EXPECT_STREQ("b", table[0]->getName());
    EXPECT_STREQ("a", table[1]->getName());
    EXPECT_STREQ("c", table[2]->getName());
    EXPECT_TRUE(warnings().empty());

    gList::append(&segments, lookupsegment("f.t", 0));
    EXPECT_EQ(6, NumberFigureAttributes(segments, table));
    gList::destroy(&segments, nullptr);
    std::vector<std::string> names;
    for (tnMaterialImp* m : table)
        names.push_back(m->getName());
    EXPECT_EQ((std::vector<std::string>{"b", "a", "b", "a", "c", "d"}), names);
    std::vector<std::string> expected;
    for (const char* pair : {"0,2 b", "1,3 a", "2,0 b", "3,1 a"})
        for (const char* kind : {"duplicate attributes: ", "duplicate attribute names: "})
            expected.push_back(std::string(kind) + pair + "\n");
    std::vector<std::string> got = warnings();
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, got);
}

// A path segment's path is written after its sites and reads back as the same path.
TEST_F(FileWriters, PathSegmentReadsBackWithItsPath)
{
    std::string text = "figure walk {\n    segment paths { }\n    site paths.base { }\n"
                       "    site paths.point { }\n"
                       "    site paths.pnt0 { location = trans(0, 0, 0); }\n"
                       "    site paths.pnt1 { location = xyz(0, 30, 0) * trans(10, 0, 0); }\n"
                       "    site paths.pnt2 { location = trans(10, 5, 0); }\n"
                       "    segment paths { path = (\"linear\", 40, (site)point, (site)pnt0, 0, 1,\n"
                       "        (site)pnt1, 0.25, 0, (site)pnt2, 1, 1); }\n"
                       "    root = paths.base;\n}\n";
    ASSERT_EQ(1, env->load(dir.write("walk.env", text).c_str())) << errors().front();
    auto pathField = [] {
        std::string field;
        WritePathField(field, lookupsegment("walk.paths", 0), 1);
        return field;
    };
    const std::string field = pathField();
    ASSERT_EQ("    path = (\"linear\", 63, (site)point,\n        (site)pnt0, 0.00, 1,\n"
              "        (site)pnt1, 0.25, 0,\n        (site)pnt2, 1.00, 1);\n",
              field);
    std::string before = snapshot();
    std::string path = dir.path() + "/scene.env";
    ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
    std::string written = contents(path);
    EXPECT_NE(std::string::npos, written.find("        site pnt2->visibility = 1;\n        path = ("))
        << written;
    clearScene();
    ASSERT_EQ(nullptr, lookupsegment("walk.paths", 0));
    ASSERT_EQ(1, env->load(path.c_str())) << errors().front() << written;
    EXPECT_TRUE(errors().empty()) << errors().front() << written;
    EXPECT_EQ(before, snapshot()) << written;
    EXPECT_EQ(field, pathField()) << written;
}

// A moving site that a path motion left partway along the path reads back where it stood, not
// at the end where reading the path puts it.
TEST_F(FileWriters, MovingSiteReadsBackWhereItStood)
{
    std::string text = "figure walk {\n    segment paths { }\n    site paths.base { }\n"
                       "    site paths.point { }\n"
                       "    site paths.pnt0 { location = trans(0, 0, 0); }\n"
                       "    site paths.pnt1 { location = trans(10, 0, 0); }\n"
                       "    site paths.pnt2 { location = trans(10, 0, 10); }\n"
                       "    segment paths { path = (\"spline\", 31, (site)point, (site)pnt0, 0, 1,\n"
                       "        (site)pnt1, 0.3, 0, (site)pnt2, 1, 1); }\n"
                       "    root = paths.base;\n}\n";
    ASSERT_EQ(1, env->load(dir.write("walk.env", text).c_str())) << errors().front();
    tnSegmentImp* paths = lookupsegment("walk.paths", 0);
    ASSERT_NE(nullptr, paths);
    paths->getPath()->eval(0.4f, 0);
    const gMatrix& at = static_cast<tnSiteImp*>(paths->getPath()->getMovingSite())->getLocationRef();
    ASSERT_GT(10.0f - at.m[3][2], 1.0f);  // well short of the end
    expectReadsBackAsWritten();
}

// A segment given a material of a figure written after its own reads back with that material,
// not with a new default one.
TEST_F(FileWriters, MaterialOfAnotherFigureReadsBackOnItsSegment)
{
    std::string text = "figure a { segment s { psurf = \"BOX\"; } segment u { psurf = \"BOX\"; }\n"
                       "    site s.o { } root = s.o; }\n"
                       "figure b { segment t { psurf = \"BOX\"; } site t.o { } root = t.o; }\n";
    const std::string part = std::string(TARN_TEST_DATA) + "/human/part.pss";  // one attribute
    for (size_t at; (at = text.find("BOX")) != std::string::npos;)
        text.replace(at, 3, part);
    ASSERT_EQ(1, env->load(dir.write("two.env", text).c_str())) << errors().front();
    tnMaterialImp* spare = tnMaterialImp::create("base", lookupfigure("b", 0));
    tnMaterialImp* paint = tnMaterialImp::create("paint", lookupfigure("b", 0));
    spare->setColor(gVector(0, 1, 0));
    paint->setColor(gVector(1, 0, 1));
    lookupsegment("b.t", 0)->setMaterial(paint);
    lookupsegment("a.s", 0)->setMaterial(paint);
    lookupsegment("a.u", 0)->setMaterial(spare);
    expectReadsBackAsWritten();
}

// A material keeps a name the language cannot hold (a dot, a blank); the scene names it in the
// legal form the reader makes of it, so that its segments read back with it and its colour.
TEST_F(FileWriters, MaterialsNamedWithADotReadBackOnTheirSegments)
{
    loadTwoBlocks();
    tnMaterial* scene = tnMaterial::create("x.y");
    tnMaterialImp* own = tnMaterialImp::create("paint", lookupfigure("a", 0));
    ASSERT_EQ(1, own->setName("q r.s"));
    scene->setColor(gVector(0, 1, 0));
    own->setColor(gVector(1, 0, 1));
    lookupsegment("a.s", 0)->setMaterial(scene);
    lookupsegment("a.u", 0)->setMaterial(own);
    const std::string path = dir.path() + "/scene.env";
    ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
    const std::string written = contents(path);
    clearScene();
    ASSERT_EQ(1, env->load(path.c_str())) << errors().front() << written;
    EXPECT_TRUE(errors().empty()) << errors().front() << written;
    const struct {
        const char* segment;
        const char* material;
        gVector colour;
    } expected[] = {{"a.s", "x_y", gVector(0, 1, 0)}, {"a.u", "q_r_s", gVector(1, 0, 1)}};
    for (const auto& e : expected) {
        tnMaterial* material = lookupsegment(e.segment, 0)->getMaterials()[0];
        EXPECT_STREQ(e.material, material->getName()) << written;
        gVector colour;
        material->getColor(colour);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(e.colour.v[i], colour.v[i], 1e-5f) << e.segment;
    }
    ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
    EXPECT_EQ(written, contents(path));
}

// A figure written inline carries the materials reading keeps: one that no segment uses would be
// dropped when the file is read, so it is not written.
TEST_F(FileWriters, InlineFigureWritesTheMaterialsItUses)
{
    std::string text = "figure a { segment s { psurf = \"PART\"; } site s.o { } root = s.o; }\n";
    text.replace(text.find("PART"), 4, std::string(TARN_TEST_DATA) + "/human/part.pss");
    ASSERT_EQ(1, env->load(dir.write("one.env", text).c_str())) << errors().front();
    tnFigureImp* a = lookupfigure("a", 0);
    tnMaterialImp::create("spare", a);
    tnMaterialImp* paint = tnMaterialImp::create("paint", a);
    lookupsegment("a.s", 0)->setMaterial(paint);
    std::string path = dir.path() + "/scene.env";
    ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
    std::string written = contents(path);
    EXPECT_EQ(std::string::npos, written.find("attribute spare")) << written;
    EXPECT_NE(std::string::npos, written.find("attribute paint")) << written;
    clearScene();
    ASSERT_EQ(1, env->load(path.c_str())) << errors().front() << written;
    ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
    EXPECT_EQ(written, contents(path));
}

// A "geometry" property names its file relative to the file written, keeps its version and any
// further elements, and afterwards holds the full path again, with slashes for backslashes.
TEST_F(FileWriters, GeometryPropertyIsWrittenRelativeAndKeptFull)
{
    tnGeometryHandler::Init();  // as the boot does: assigned files are resolved to full paths
    loadScene();
    std::string model = dir.file("geo/body.obj", "model");
    read("figure arm { geometry = (\"psurf\", 1.25, \"" + model + "\", 3); }");
    ASSERT_TRUE(errors().empty()) << errors().front();
    const std::string held = lookupfigure("arm", 0)->propertyText(0);
    ASSERT_NE(std::string::npos, held.find(model)) << held;
    std::string before = snapshot();
    std::string path = dir.path() + "/scene.env";
    ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
    std::string text = contents(path);
    EXPECT_NE(std::string::npos, text.find("geometry = (\"psurf\",1.2500,\"geo/body.obj\",3);")) << text;
    EXPECT_EQ(held, lookupfigure("arm", 0)->propertyText(0));
    clearScene();
    ASSERT_EQ(1, env->load(path.c_str())) << errors().front() << text;
    EXPECT_EQ(before, snapshot()) << text;

    // Backslashes: the property afterwards names the file with slashes.
    std::string windows = model;
    for (char& c : windows)
        c = c == '/' ? '\\' : c;
    read("figure arm { geometry = (\"psurf\", 1, \"" + windows + "\"); }");
    std::string kept;
    ASSERT_EQ(1, RelativizeGeometryProperty(lookupfigure("arm", 0), path.c_str(), kept));
    EXPECT_EQ(model, kept);
    EXPECT_NE(std::string::npos, lookupfigure("arm", 0)->propertyText(0).find("\"geo/body.obj\""));
    ASSERT_EQ(1, RestoreGeometryProperty(lookupfigure("arm", 0), kept));
    EXPECT_NE(std::string::npos, lookupfigure("arm", 0)->propertyText(0).find("\"" + model + "\""));
    // Without a file element nothing changes.
    read("figure arm { geometry = (\"psurf\", 1); }");
    const std::string bare = lookupfigure("arm", 0)->propertyText(0);
    EXPECT_EQ(0, RelativizeGeometryProperty(lookupfigure("arm", 0), path.c_str(), kept));
    EXPECT_EQ(bare, lookupfigure("arm", 0)->propertyText(0));
}

// A figure written to its own file that takes a material later lists it ahead of the file's; the
// reference block defines them all again, and reading them keeps that order.
TEST_F(FileWriters, MaterialTakenAfterTheFigureFileReadsBackInItsPlace)
{
    loadScene();
    tnFigureImp* arm = lookupfigure("arm", 0);
    auto* lower = static_cast<tnSegmentImp*>(arm->findSegment("lower"));
    lower->setMaterial(lower->getMaterials()[0]);  // its surface gets face attributes
    ASSERT_EQ(1, WriteFigureFile(arm, (dir.path() + "/arm.fig").c_str(), 1, 1, nullptr, 0));
    lower->setMaterial(tnMaterialImp::create("later", arm));
    const std::string path = dir.path() + "/scene.env";
    ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
    const std::string first = contents(path);
    ASSERT_NE(std::string::npos, first.find("figure [\"arm.fig\"] arm {\n")) << first;
    ASSERT_LT(first.find("attribute later"), first.find("attribute blue")) << first;

    clearScene();
    ASSERT_EQ(1, env->load(path.c_str()));
    ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
    EXPECT_EQ(first, contents(path));
}

// In archive mode the header names no file, figure files the archive holds are referenced by
// their archived names, and the archived scene reads back as it was.
TEST_F(FileWriters, ArchivedEnvironmentReferencesArchivedFigures)
{
    loadScene();
    std::string before = snapshot();
    ASSERT_EQ(1, tnFileArchive::start());
    ASSERT_EQ(1, tnFileArchive::pushDir("arm", "_files"));
    ASSERT_EQ(1, tnFileArchive::copyFile(boxFile().c_str(), "arm.upper", nullptr));
    ASSERT_EQ(1, tnFileArchive::copyFile(boxFile().c_str(), "arm.lower", nullptr));
    ASSERT_EQ(1, tnFileArchive::popDir());
    const std::string place = tnFileArchive::makePath("arm.fig", ".fig", nullptr, nullptr);
    ASSERT_EQ(1, WriteFigureFile(lookupfigure("arm", 0), place.c_str(), 1, 1, "*", 1));
    const std::string path =
        tnFileArchive::makePath((dir.path() + "/scene.env").c_str(), ".env", nullptr, nullptr);
    ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 1, nullptr, 1));
    const std::string text = contents(path);
    EXPECT_EQ(0u, text.find("/*\n * Environment file\n */\n")) << text;
    EXPECT_NE(std::string::npos, text.find("figure [\"arm.fig\"] arm {\n")) << text;
    EXPECT_EQ(std::string::npos, text.find(dir.path())) << text;
    const std::string figureText = contents(place);
    EXPECT_EQ(std::string::npos, figureText.find(std::string(TARN_TEST_DATA))) << figureText;

    clearScene();
    ASSERT_EQ(1, env->load(path.c_str())) << errors().front() << text << figureText;
    EXPECT_TRUE(errors().empty()) << errors().front();
    EXPECT_EQ(before, snapshot()) << text << figureText;
    EXPECT_EQ(1, tnFileArchive::stop());
}

// Statements read on their own that name a figure's material or define a new one leave them
// with their owners, so that a save defines every material it names.
TEST_F(FileWriters, MaterialsOfStatementsStayWithTheirOwners)
{
    loadScene();
    read("figure arm { segment lower { attribute = blue; } }");
    read("attribute green { color = (0, 1, 0); }\nfigure arm { segment upper { attribute = green; } }");
    ASSERT_TRUE(errors().empty()) << errors().front();
    auto has = [](tnObject* owner, const char* name) {
        gList* list = tnMaterialImp::getMaterials(owner);
        bool found = false;
        for (tnMaterialImp* m : gList::snapshot<tnMaterialImp>(list))
            found = found || std::string(m->getName()) == name;
        gList::destroy(&list, nullptr);
        return found;
    };
    EXPECT_TRUE(has(lookupfigure("arm", 0), "blue"));
    EXPECT_TRUE(has(env, "green"));

    std::string before = snapshot();
    std::string path = dir.path() + "/scene.env";
    ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
    std::string text = contents(path);
    clearScene();
    ASSERT_EQ(1, env->load(path.c_str())) << errors().front() << text;
    EXPECT_EQ(before, snapshot()) << text;
}

}  // namespace

// A merged segment holds a surface its file does not: the surface is saved beside the scene under
// a new name, the scene names that file, and the segment reads back with both materials and all
// nodes; the file it came from is left alone.
TEST_F(FileWriters, EditedSurfaceIsSavedBesideTheSceneAndReadsBack)
{
    ASSERT_NO_FATAL_FAILURE(loadTwoBlocks());
    const std::string part = partFile();
    const std::string original = contents(part);
    tnFigureImp* a = lookupfigure("a", 0);
    lookupsegment("a.s", 0)->setMaterial(tnMaterialImp::create("paint", a));
    lookupsegment("a.u", 0)->setMaterial(tnMaterialImp::create("spare", a));
    const int nodes = lookupsegment("a.s", 0)->getPsurf()->nnodes;
    ASSERT_EQ(1, tnSegment::editMerge(lookupsegment("a.s", 0), lookupsegment("a.u", 0)));

    expectReadsBackAsWritten();
    const std::string written = contents(dir.path() + "/scene.env");
    EXPECT_NE(std::string::npos, written.find("psurf = \"a.s.pss\";\n        attributes = (paint,spare);"))
        << written;
    EXPECT_EQ(2 * nodes, lookupsegment("a.s", 0)->getPsurf()->nnodes);
    EXPECT_EQ(original, contents(part));
}

// The edited surface saved beside the scene is written whole or not at all: on a full disk the
// scene is not written and no cut-off surface is left; the surface alone answers 0 on /dev/full.
TEST_F(FileWriters, EditedSurfaceOnAFullDiskLeavesNothingBehind)
{
    ASSERT_NO_FATAL_FAILURE(loadTwoBlocks());
    ASSERT_EQ(1, tnSegment::editMerge(lookupsegment("a.s", 0), lookupsegment("a.u", 0)));
    EXPECT_EQ("", fullDiskFaults([](const std::string& path) {
                  return WriteEnvironment(path.c_str(), 1, 0, nullptr, 0);
              }, dir.path() + "/full", false));
    if (access("/dev/full", W_OK) == 0) {
        EXPECT_EQ(0, lookupsegment("a.s", 0)->savePsurfToFile("/dev/full", 0));
    }
    ASSERT_EQ(1, WriteEnvironment((dir.path() + "/full/scene.env").c_str(), 1, 0, nullptr, 0));
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "/full/a.s.pss"));
}

// A moved node goes with a figure file too; an edit after that save goes to another new file, so
// the one the figure file names still holds what it held.
TEST_F(FileWriters, EditedSurfaceOfAFigureFileGoesToANewFileEachTime)
{
    std::string text = "figure a { segment s { psurf = \"PART\"; } site s.o { } root = s.o; }\n";
    text.replace(text.find("PART"), 4, std::string(TARN_TEST_DATA) + "/human/part.pss");
    ASSERT_EQ(1, env->load(dir.write("one.env", text).c_str())) << errors().front();
    tnFigureImp* a = lookupfigure("a", 0);
    tnSegmentImp* s = lookupsegment("a.s", 0);
    gVector moved(7, 8, 9);
    s->setNodeLocation(0, moved);
    const std::string figurePath = dir.path() + "/a.fig";
    ASSERT_EQ(1, WriteFigureFile(a, figurePath.c_str(), 1, 1, nullptr, 0));
    EXPECT_NE(std::string::npos, contents(figurePath).find("psurf = \"a.s.pss\";"));
    EXPECT_EQ(0, s->getModified());
    gVector again(1, 2, 3);
    s->setNodeLocation(0, again);
    std::string path = dir.path() + "/scene.env";
    ASSERT_EQ(1, WriteEnvironment(path.c_str(), 1, 0, nullptr, 0));
    EXPECT_NE(std::string::npos, contents(path).find("psurf = \"a.s1.pss\";")) << contents(path);

    clearScene();
    tnFigureImp* read = tnFigureImp::readFromFile(figurePath.c_str(), "b");
    ASSERT_NE(nullptr, read) << errors().front();
    tnPsurf* surface = lookupsegment("b.s", 0)->getPsurf();
    ASSERT_NE(nullptr, surface);
    EXPECT_EQ(7.0f, surface->nodes[0][0]);
    EXPECT_EQ(9.0f, surface->nodes[0][2]);
}

// A node deleted from a merged surface takes the last node's place in the other part: the surface
// saved beside the scene must still read back, so that the scene names it again.
TEST_F(FileWriters, MergedSurfaceWithANodeDeletedReadsBack)
{
    ASSERT_NO_FATAL_FAILURE(loadTwoBlocks());
    ASSERT_EQ(1, tnSegment::editMerge(lookupsegment("a.s", 0), lookupsegment("a.u", 0)));
    ASSERT_EQ(1, deletenode(lookupsegment("a.s", 0)->getPsurf(), 0, 0));
    const int nodes = lookupsegment("a.s", 0)->getPsurf()->nnodes;

    expectReadsBackAsWritten();
    EXPECT_TRUE(errors().empty()) << errors().front();
    EXPECT_NE(std::string::npos, contents(dir.path() + "/scene.env").find("psurf = \"a.s.pss\";"));
    ASSERT_NE(nullptr, lookupsegment("a.s", 0)->getPsurf());
    EXPECT_EQ(nodes, lookupsegment("a.s", 0)->getPsurf()->nnodes);
}

namespace {

// Figure f: segments a and b joined by j (two DOFs); each case adds its settings at TOP and EXTRA.
const char* const SETTINGS_SCENE =
    "TOP\n"
    "figure f {\n"
    "    segment a { psurf = \"BOX\"; }\n"
    "    segment b { psurf = \"BOX\"; }\n"
    "    site a.o { } site a.e { } site b.o { } site b.e { }\n"
    "    joint j { connect a.e to b.o; type = R(x) * R(y); }\n"
    "    root = a.o;\n"
    "    EXTRA\n"
    "}\n";

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

std::string numbers(const float* v, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += fixed3(v[i]) + " ";
    return out;
}

// What snapshot() leaves out of each case's setting.
std::string surfaceAndTextures()
{
    tnSegmentImp* c = lookupsegment("f.c", 0);
    tnMaterialImp* t = tnMaterialImp::find("t", nullptr);
    std::string out = c && c->getFileName() ? c->getFileName() : "no surface";
    for (tnTexture* texture : gList::snapshot<tnTexture>(t ? t->getTextures() : nullptr))
        out += std::string(" texture ") + texture->file + " " + std::to_string(texture->nreps);
    return out;
}

std::string concentration()
{
    tnSegmentImp* lamp = lookupsegment("f.lamp", 0);
    return lamp && lamp->getLight() ? std::to_string(lamp->getLight()->getConcentration()) : "no light";
}

std::string strengthTables()
{
    std::string out;
    for (tnDOF* d = lookupjoint("f.j", 0)->getDOFs(); d; d = d->next)
        out += numbers(&GetDofPhys(d)->pdata[0][0], 16) + "/ " + numbers(&GetDofPhys(d)->ndata[0][0], 16);
    return out;
}

std::string postures()
{
    std::string out;
    for (tnPosture* posture : *lookupfigure("f", 0)->getPostureList())
        out += std::string(posture->getName()) + ": " +
               (posture->getCachedText() ? posture->getCachedText() : "no text") + "\n";
    return out;
}

std::string postureNames()
{
    std::string out;
    for (tnPosture* posture : *lookupfigure("f", 0)->getPostureList())
        out += std::string(posture->getName()) + " ";
    return out;
}

// The scene's materials, which emptying the scene keeps.
void destroySceneMaterials()
{
    gList* list = tnMaterialImp::getMaterials(env);
    for (tnMaterial* m : gList::snapshot<tnMaterial>(list))
        tnMaterialImp::destroy(env, m);
    gList::destroy(&list, nullptr);
}

std::string matrixProperty()
{
    tnValue value;
    lookupsegment("f.a", 0)->getProperty("mtx", &value);
    return value.kind == tnValue::V_MATRIX ? matrix(gMatrix(value.matrix)) + fixed3(value.matrix[0][0])
                                           : "no matrix";
}

}  // namespace

// Each setting saved with the postures, read and saved again by the host program in a fresh process
// (which starts without this scene's materials), and read back here into an emptied scene without
// materials: the same text both times, the same scene and the same setting.
TEST_F(FileWriters, SettingsReadBackInAFreshProcess)
{
    // The scene is read from a deep folder and saved above it: the files it names get long names.
    const std::string deep = std::string(64, 'd') + "/" + std::string(64, 'e') + "/" + std::string(64, 'f') +
                             "/" + std::string(64, 'g');
    std::filesystem::create_directories(dir.path() + "/" + deep);
    std::filesystem::copy_file(partFile(), dir.path() + "/" + deep + "/part.pss");
    const struct {
        const char* what;
        const char* top;
        const char* extra;
        std::string (*observe)();
        void (*change)() = nullptr;
    } cases[] = {
        {"file names of 256 characters or more",
         "attribute t { color = (1, 0, 0); texture = (\"part.pss\", \"p\", 4); }",
         "segment c { psurf = \"part.pss\" * scale(2, 2, 2); attribute = t; }\n"
         "    site c.o { } joint k { connect b.e to c.o; }",
         surfaceAndTextures},
        {"calls of unknown functions and bare names",
         "", "segment a { call = foo(1, 2); one = foo(1); nested = foo((1, 2), bar(x)); }", nullptr},
        {"light of two materials",
         "attribute shiny { color = (1, 1, 1); } attribute dull { color = (0.6, 0.4, 0.2); }",
         "light lamp { psurf = \"TWO\"; attribute = (shiny, dull); } site lamp.o { }\n"
         "    joint h { connect a.o to lamp.o; }",
         nullptr},
        {"light concentration", "",
         "light lamp { concentration = 12; } site lamp.o { } joint h { connect a.o to lamp.o; }", concentration},
        {"site without loads with properties", "", "site a.e { location = trans(1, 2, 3); note = \"kept?\"; }",
         nullptr},
        {"joint strength tables", "",
         "joint j { pdata = (((1, 2, 3, 4), (5, 6, 7, 8), (9, 10, 11, 12), (13, 14, 15, 16.5)),\n"
         "    ((0, 0, 0, 0), (0, 0, 0, 0), (0, 0, 0, 0), (0, 0, 0, -2)));\n"
         "    ndata = (((0.25, 0, 0, 0), (0, 0, 0, 0), (0, 0, 0, 0), (0, 0, 0, 0)),\n"
         "    ((0, 0, 0, 0), (0, 0, 0, 0), (0, 0, 0, 0), (0, 0, 0, 1e-7))); }",
         strengthTables},
        // kept where the figure stood when it was read, not where the figure stands now
        {"posture of the scene file", "", "posture bent { joint j->displacement = (20, 10); }\n"
         "    joint j->displacement = (5, 0); location = trans(5, 0, 7);", postures},
        {"scaled matrix property", "", "segment a { mtx = scale(2, 1, 1) * trans(1, 2, 3); }", matrixProperty},
        // written as the figure stands, and read back with that text
        {"posture made and never saved", "", "", postureNames,
         [] { tnPosture::create(lookupfigure("f", 0), "made"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string scene = replaced(replaced(SETTINGS_SCENE, "TOP", c.top), "EXTRA", c.extra);
        scene = replaced(replaced(scene, "BOX", boxFile()), "TWO", std::string(TARN_TEST_DATA) + "/blocks/twoboxes.pss");
        ASSERT_EQ(1, env->load(dir.file(deep + "/source.env", scene).c_str()));
        ASSERT_TRUE(errors().empty()) << errors().front();
        if (c.change)
            c.change();
        const std::string before = snapshot() + (c.observe ? c.observe() : "");
        const std::string first = dir.path() + "/first.env", second = dir.path() + "/second.env";
        ASSERT_EQ(1, env->save(first.c_str(), 1));
        std::string out, err;
        EXPECT_EQ(0, runProgram(TARN_HOST_PROGRAM, dir, "first.env second.env", out, &err)) << err;
        EXPECT_EQ(contents(first), replaced(contents(second), "second.env", "first.env")) << err;
        clearScene();
        destroySceneMaterials();
        EXPECT_EQ(1, env->load(second.c_str())) << contents(second);
        EXPECT_TRUE(errors().empty()) << errors().front() << contents(second);
        EXPECT_EQ(before, snapshot() + (c.observe ? c.observe() : "")) << contents(second);
        clearScene();
        destroySceneMaterials();
        messages.clear();
    }
}
