// Fuzz target: the first byte picks one rig file (mesh, material, twist, mesh names, neighbours,
// landmarks) and the rest is its text, in an otherwise valid rig: the skinned test human's rig
// copied to a folder of its own with that one file replaced. The skin is built on the test human,
// posed, read, and written out by sections, then deleted. Every mesh it holds is whole, every
// landmark weight and twist bone fraction can enter a blend, the scene is no longer being read,
// and the folder's files are put back for the next input.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FileFindingFuzz.h"
#include "RigFuzzChecks.h"
#include "TamselFuzz.h"
#include "gList.h"
#include "gMatrix.h"
#include "gVector.h"
#include "tnBone.h"
#include "tnFigureImp.h"
#include "tnFindfile.h"
#include "tnHuman.h"
#include "tnJoint.h"
#include "tnLandmark.h"
#include "tnMaterial.h"
#include "tnMaterialImp.h"
#include "tnMeshGeometry.h"
#include "tnMeshInternals.h"
#include "tnRigText.h"
#include "tnScene.h"
#include "tnSmoothSkin.h"

namespace {

// The files an input may stand for, by its first byte (modulo their count).
enum Kind { MESH, MATERIAL, TWIST, NAMES, NEIGHBOURS, LANDMARKS, KINDS };

// The configuration line naming a kind's file when the test rig names none of that kind.
const char* const kExtraKeys[KINDS] = {"mesh", "material", "twist", "names", "neighbors", "landmarks"};

// Joints the input's skin is posed by; their angles are put back after each input.
const char* const kPosedJoints[] = {"right_shoulder", "left_elbow", "right_hip"};

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const std::string& path, const char* data, size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    check(file != nullptr);
    std::fwrite(data, 1, size, file);
    std::fclose(file);
}

// The kind of file a configuration line names by its key's first letters; KINDS for any other.
Kind kindOfKey(const std::string& line)
{
    const char first = line.empty() ? '\0' : line[0];
    const char second = line.size() > 1 ? line[1] : '\0';
    if (first == 'm')
        return second == 'e' ? MESH : MATERIAL;
    if (first == 't')
        return TWIST;
    if (first == 'l')
        return LANDMARKS;
    if (first == 'n' && second == 'a')
        return NAMES;
    if (first == 'n' && second == 'e')
        return NEIGHBOURS;
    return KINDS;
}

// The skinned test human's rig, copied to a folder found by name as the installed data directory,
// and the test human read without its skin, which each input builds.
struct RigCopy {
    std::string folder;
    std::string config;                  // the test rig's configuration text
    std::string named[KINDS];            // the file of each kind the configuration names; "" for none
    std::vector<std::string> files;      // every file the configuration names, as copied
    std::vector<std::string> originals;  // their texts
    tnFigureImp* figure = nullptr;
    tnHuman* human = nullptr;
    std::vector<std::vector<float>> angles;  // of kPosedJoints

    RigCopy()
    {
        tamselFuzzReady();
        char name[] = "/tmp/tarn_rigfilesXXXXXX";
        check(mkdtemp(name) != nullptr);
        folder = name;
        check(setinstallationpaths(folder.c_str(), TARN_SOURCE_ROOT) != 0);
        const std::string data = std::string(TARN_SOURCE_ROOT) + "/tests/data/skin/";
        config = readText(data + "rig.cfg");
        std::istringstream lines(config);
        std::string line;
        while (std::getline(lines, line)) {
            const size_t eq = line.find('=');
            if (line.empty() || line[0] == '#' || eq == std::string::npos || line[0] == 'r')
                continue;
            const std::string value = line.substr(eq + 1);
            if (value.empty() || !std::filesystem::is_regular_file(data + value))
                continue;
            const Kind kind = kindOfKey(line);
            // A mesh or material line after the first of its kind keeps its own file as it is.
            if (kind != KINDS && named[kind].empty())
                named[kind] = value;
            files.push_back(value);
            originals.push_back(readText(data + value));
            std::filesystem::copy_file(data + value, folder + "/" + value,
                                       std::filesystem::copy_options::overwrite_existing);
        }
        // The figure finds its configuration by name too.
        writeText(folder + "/rig.cfg", config.data(), config.size());
        figure = tnFigureImp::readFromFile((data + "skin_human.fig").c_str(), "human");
        check(figure != nullptr);
        // Made a human without its skin; every input builds one of its own.
        figure->setMesh(nullptr);
        human = tnHuman::initHuman(figure);
        check(human != nullptr);
        for (const char* joint : kPosedJoints) {
            float values[6] = {};
            if (tnJoint* j = figure->findJoint(joint))
                j->getAngles(values, 0);
            angles.emplace_back(values, values + 6);
        }
    }

    static RigCopy& rigCopy()
    {
        static RigCopy copy;
        // Registered after the copy's destructor, so it runs first, while the folder's name lives.
        static const bool removed = std::atexit([] { std::filesystem::remove_all(rigCopy().folder); }) == 0;
        (void)removed;
        return copy;
    }

    // The configuration for an input of this kind, written into the folder; the path of the file
    // the input replaces.
    std::string prepare(Kind kind)
    {
        std::string text = config;
        std::string file = named[kind];
        if (file.empty()) {
            file = std::string("fuzz_") + kExtraKeys[kind] + ".txt";
            if (!text.empty() && text.back() != '\n')
                text += '\n';
            text += std::string(kExtraKeys[kind]) + "=" + file + "\n";
        }
        const std::string path = folder + "/rig.cfg";
        writeText(path, text.data(), text.size());
        figure->setMesh(path.c_str());
        return folder + "/" + file;
    }

    // The copied files as they were, the input's own gone, the joints as they were.
    void restore(const std::string& replaced)
    {
        bool copied = false;
        for (size_t i = 0; i < files.size(); i++)
            if (replaced == folder + "/" + files[i]) {
                writeText(replaced, originals[i].data(), originals[i].size());
                copied = true;
            }
        if (!copied)
            std::remove(replaced.c_str());
        std::filesystem::remove_all(folder + "/out");
        for (size_t k = 0; k < sizeof kPosedJoints / sizeof kPosedJoints[0]; k++)
            if (tnJoint* j = figure->findJoint(kPosedJoints[k]))
                j->setAngles(angles[k].data(), 0);
    }
};

std::vector<tnMaterialImp*> figureMaterials(tnFigure* figure)
{
    gList* list = tnMaterial::getMaterials(figure);
    std::vector<tnMaterialImp*> materials = gList::snapshot<tnMaterialImp>(list);
    killcirclist(&list, nullptr);
    return materials;
}


// Poses the skin, reads every mesh, box and landmark, and writes it out by sections.
void exercise(tnSmoothSkinImpl* skin, RigCopy& rig)
{
    for (int i = 0; i < skin->getNumMeshes(); i++)
        checkRigMesh(skin->getMeshGeometry(i), skin->getNumBones());
    float bend[6] = {0.4f, -0.3f, 0.2f};
    for (const char* joint : kPosedJoints)
        if (tnJoint* j = rig.figure->findJoint(joint))
            j->setAngles(bend, 0);
    skin->update();
    for (int i = 0; i < skin->getNumMeshes(); i++) {
        tnMeshGeometry* mesh = skin->getMeshGeometry(i);
        volatile float sink = mesh->getNumNodes() > 0 ? mesh->getVertices()[0] : 0;
        (void)sink;
    }
    gVector min, max;
    check(skin->getBoundingBox(&min, &max, 1) == 1);
    for (int i = 0; i < skin->getNumLandmarks(); i++)
        if (tnLandmark* landmark = skin->getLandmark(i)) {
            gMatrix global;
            landmark->getGlobal(global);
            if (auto* made = dynamic_cast<tnLandmarkImpl*>(landmark))
                for (int k = 0; k < 4; k++)
                    check(usableRigFraction(made->getInfluenceWeight(k)));
        }
    for (int i = 0; i < skin->getNumBones(); i++)
        if (auto* bone = dynamic_cast<tnTwistBone*>(skin->getBone(i)))
            check(usableRigFraction(bone->getRelativeOffset()) && usableRigFraction(bone->getScale()));
    for (int i = 0; i < skin->getNumBodySections(); i++)
        check(skin->getBodySection(i) != nullptr);
    std::string out = rig.folder + "/out";
    std::filesystem::create_directories(out);
    skin->outputToPsurfs(&out[0], 0, 0, 0, 1, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    RigCopy& rig = RigCopy::rigCopy();
    const Kind kind = static_cast<Kind>(data[0] % KINDS);
    const std::string replaced = rig.prepare(kind);
    writeText(replaced, reinterpret_cast<const char*>(data + 1), size - 1);
    const std::vector<tnMaterialImp*> materials = figureMaterials(rig.figure);

    tnSmoothSkinImpl* skin = tnSmoothSkinImpl::create(rig.human);
    check(env->inParser == 0);
    if (skin) {
        exercise(skin, rig);
        delete skin;
    }

    // The materials this input's rig read go with it, so that no input builds on another.
    for (tnMaterialImp* material : figureMaterials(rig.figure))
        if (std::find(materials.begin(), materials.end(), material) == materials.end())
            tnMaterial::destroy(rig.figure, material);
    rig.restore(replaced);
    return 0;
}
