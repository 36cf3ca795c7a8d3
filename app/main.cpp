// tarn: the stand-in host program. It installs message handlers that print every message with its
// kind character on standard error, boots the library with the script modules installed beside it,
// builds a small jointed figure through the flat function layer, poses it and prints the global
// positions of its sites. Given an environment file and a second path, it reads the one and writes
// the scene to the other instead, saying what smooth skin each skinned human carries; with
// "--scale S W" first, it scales the scene's first human to the stature S (cm) and weight W (kg)
// before writing. Information messages show only with "--verbose" (first); warnings and errors
// always.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gList.h"
#include "gVector.h"
#include "tnAnthroScale.h"
#include "tnChannelSet.h"
#include "tnChannelSetMotion.h"
#include "tnFigureImp.h"
#include "tnFileNames.h"
#include "tnFileWriters.h"
#include "tnFindfile.h"
#include "tnHuman.h"
#include "tnJoint.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnKit.h"
#include "tnMessages.h"
#include "tnNames.h"
#include "tnRotation.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnSmoothSkin.h"

namespace {

bool verbose = false;
// Where tarn's own lines go: the standard error when the scene takes the standard output.
FILE* said = stdout;

// Some of the library's messages end without a newline: each still ends its own line here.
int printMessage(char* text, int kind)
{
    size_t length = strlen(text);
    fprintf(stderr, "[%c] %s%s", kind, text, length > 0 && text[length - 1] == '\n' ? "" : "\n");
    return 1;
}

int printInformation(char* text, int kind) { return verbose ? printMessage(text, kind) : 1; }

void installHandlers()
{
    seterrorhandler(printMessage);
    setwarninghandler(printMessage);
    setinfohandler(printInformation);
    setfileinfohandler(printInformation);
}

bool isFile(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

// The library's root: the directory that holds library/script, beside this program (a build
// directory) or one level up (an installed bin directory). Empty when neither does.
std::string libraryRoot()
{
    const std::string self = LinkTarget("/proc/self/exe");
    if (self.empty() || self == "/proc/self/exe")
        return {};
    const std::string directory = FolderOf(self);
    for (const std::string& root : {directory, directory + "/.."})
        if (isFile(root + "/library/script/tnBoot.py"))
            return root;
    return {};
}

tnSiteImp* siteAt(const char* name, tnSegmentImp* segment, float x, float y, float z)
{
    tnSiteImp* site = NewSite(name, segment);
    gMatrix location;
    location.setTranslation(gVector(x, y, z));
    site->setLocation(&location);
    return site;
}

// A joint from first to second turning about z.
tnJointImp* hinge(const char* name, tnFigureImp* figure, tnSite* first, tnSite* second)
{
    tnJointImp* joint = NewJoint(name, figure);
    AssignJointConnectivity(joint, first, second);
    gVector z(0, 0, 1);
    joint->appendDOF(tnJoint::rotational, z);
    return joint;
}

// arm: upper -elbow- lower -wrist- hand, 30 cm and 25 cm long, rooted at upper.base.
tnFigureImp* buildArm()
{
    tnFigureImp* arm = NewFigure("arm");
    tnSegmentImp* upper = NewSegment("upper", arm);
    tnSegmentImp* lower = NewSegment("lower", arm);
    tnSegmentImp* hand = NewSegment("hand", arm);
    tnSiteImp* base = siteAt("base", upper, 0, 0, 0);
    hinge("elbow", arm, siteAt("elbow", upper, 30, 0, 0), siteAt("elbow", lower, 0, 0, 0));
    hinge("wrist", arm, siteAt("wrist", lower, 25, 0, 0), siteAt("wrist", hand, 0, 0, 0));
    siteAt("tip", hand, 8, 0, 0);
    arm->setRootSite(base);
    arm->setBeingRead(0);
    return arm;
}

void printSites(tnFigureImp* figure)
{
    gList* segments = figure->getSegments();
    for (tnSegment* segment : gList::snapshot<tnSegment>(segments)) {
        for (tnSite* site : gList::snapshot<tnSite>(segment->getSites())) {
            gVector p;
            site->getGlobalPosition(p);
            printf("%-18s %9.4f %9.4f %9.4f\n", site->getFullName(), p.v[0], p.v[1], p.v[2]);
        }
    }
}

// A number from the command line: the whole text, finite.
bool parseNumber(const char* text, float& out)
{
    char* end = nullptr;
    out = std::strtof(text, &end);
    return end != text && *end == '\0' && std::isfinite(out);
}

// What a scaling's result code stands for: its name and what the scaler answered.
std::string resultText(int result)
{
    switch (result) {
    case tnAnthroScale::ANTHRO_OK:
        return "ANTHRO_OK";
    case tnAnthroScale::ANTHRO_NOT_SUPPORTED:
        return "ANTHRO_NOT_SUPPORTED: this human's scaler does not offer the scaling";
    case tnAnthroScale::ANTHRO_BAD_SCALE_FACTOR:
        return "ANTHRO_BAD_SCALE_FACTOR: a scale factor not above 0";
    case tnAnthroScale::ANTHRO_NO_PERCENTILE_VALUE:
        return "ANTHRO_NO_PERCENTILE_VALUE: the database has no value for the percentile";
    case tnAnthroScale::ANTHRO_INVALID_VALUE:
        return "ANTHRO_INVALID_VALUE: a stature or weight the scaler does not accept";
    default:
        return "not a result the scalers give";
    }
}

// Scales the scene's first human with its scaler (an "ANSUR" one when it has none) and says its
// stature before and after.
bool scaleFirstHuman(float stature, float weight)
{
    for (tnFigure* figure : gList::snapshot<tnFigure>(env->getFigures())) {
        tnHuman* human = figure->getHuman();
        if (!human)
            continue;
        tnAnthroScale* scaler = human->getAnthroscale();
        if (!scaler)
            scaler = human->initAnthroscale("ANSUR");
        const auto height = tnAnthroScale::MEAS_STATURE;
        fprintf(said, "tarn: %s stands %.2f cm tall\n", figure->getName(),
                scaler->getMeasurement(height, tnScene::cm));
        const int result = scaler->scaleHeightNweight(stature, weight, nullptr);
        if (result == tnAnthroScale::ANTHRO_OK)
            fprintf(said, "tarn: scaled %s to %g cm and %g kg: result %d\n", figure->getName(),
                    stature, weight, result);
        else
            fprintf(said, "tarn: scaled %s to %g cm and %g kg: result %d (%s)\n", figure->getName(),
                    stature, weight, result, resultText(result).c_str());
        fprintf(said, "tarn: %s stands %.2f cm tall\n", figure->getName(),
                scaler->getMeasurement(height, tnScene::cm));
        return result == tnAnthroScale::ANTHRO_OK;
    }
    fprintf(stderr, "tarn: the scene has no human to scale\n");
    return false;
}

// Says what skin each skinned human of the scene carries.
void reportSkins()
{
    for (tnFigure* figure : gList::snapshot<tnFigure>(env->getFigures())) {
        tnHuman* human = figure->getHuman();
        auto* skin = human ? dynamic_cast<tnSmoothSkinImpl*>(human->getSmoothSkin()) : nullptr;
        if (skin)
            fprintf(said, "tarn: human %s has a smooth skin of %d meshes and %d bones\n",
                    figure->getName(), skin->getNumMeshes(), skin->getNumBones());
    }
}

// Why the library read nothing from the path, when it is one of the cases where it says nothing
// itself; empty otherwise (its own messages said why).
std::string unreadReason(const char* path)
{
    if (!*path)
        return "a scene needs a file name";
    if (!PathFits(path))
        return "its name is longer than the system takes";
    struct stat st;
    if (::stat(path, &st) == 0 && S_ISDIR(st.st_mode))
        return "it is a folder, not a scene file";
    const char* dot = std::strrchr(path, '.');
    if (!dot || std::strchr(dot, '/') || std::strcmp(dot, ".env") != 0)
        return "a scene file's name ends in \".env\"";
    char found[TN_PATH_MAX];
    if (!findfile(found, path, nullptr, sizeof found))
        return "no such file here or in the installed data folders";
    return {};
}

// The scene's channel sets and motions after its text, so that the copy holds all the scene read:
// the sets first, since a motion may name one.
bool appendAnimation(std::string& out, const char* to)
{
    const tnTakeWriting takes;  // the motions playing a set written here do not repeat it
    for (tnChannelSet* set : gList::snapshot<tnChannelSet>(env->getChannelSets()))
        if (tnTakeWriting::firstCopy(set))
            out += set->text();
    return env->motionsText(out, to, 0, 0) != 0;
}

// Whether the path leads where the standard output goes (/dev/stdout, a name of the same pipe,
// terminal or file).
bool takesStandardOutput(const char* path)
{
    return NamesOpenFile(path, STDOUT_FILENO);
}

// Reads an environment, reports its skins, scales its first human when asked (a stature above 0)
// and writes the scene back, constraints, postures, channel sets and motions included: a human's
// rig posture is needed to read the copy back.
int copyEnvironment(const char* from, const char* to, float stature = 0, float weight = 0)
{
    said = takesStandardOutput(to) ? stderr : stdout;
    if (!env->load(from)) {
        const std::string why = unreadReason(from);
        fprintf(stderr, "tarn: could not read %s%s%s\n", from, why.empty() ? "" : ": ", why.c_str());
        return 1;
    }
    reportSkins();
    if (stature > 0 && !scaleFirstHuman(stature, weight))
        return 1;
    if (!WriteEnvironmentWith(to, 1, 1, nullptr, 0, appendAnimation)) {
        fprintf(stderr, "tarn: could not write %s\n", to);
        return 1;
    }
    fprintf(said, "tarn: wrote %s\n", to);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--verbose") {
        verbose = true;
        argv++;
        argc--;
    }
    installHandlers();
    std::string root = libraryRoot();
    if (root.empty()) {
        fprintf(stderr, "tarn: no library/script directory beside this program\n");
        return 1;
    }
    if (!tnKit::Init(root.c_str(), nullptr, nullptr, 0))
        return 1;
    if (argc == 3)
        return copyEnvironment(argv[1], argv[2]);
    float stature = 0, weight = 0;
    if (argc == 6 && std::string(argv[1]) == "--scale" && parseNumber(argv[2], stature) &&
        parseNumber(argv[3], weight) && stature > 0)
        return copyEnvironment(argv[4], argv[5], stature, weight);
    if (argc != 1) {
        fprintf(stderr, "usage: tarn [--verbose] [[--scale stature-cm weight-kg] environment.env "
                        "copy.env]\n");
        return 2;
    }

    tnFigureImp* arm = buildArm();
    const float elbow[] = {90.0f * 3.14159265f / 180.0f};
    const float wrist[] = {-45.0f * 3.14159265f / 180.0f};
    SetJointAngles(FindJoint(arm->getJoints(), "elbow"), elbow, 0);
    SetJointAngles(FindJoint(arm->getJoints(), "wrist"), wrist, 0);
    printSites(arm);
    return 0;
}
