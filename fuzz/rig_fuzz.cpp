// Fuzz target: the bytes up to the first 0 byte are a rig configuration file, the rest a skeleton
// file ("fuzz_skeleton.xsf"), beside the test rig's fixed mesh, material and mesh-name files; the
// rig reader reads them for the skinned test human and frees what it made, then the human builds
// its skin on them, which is posed and read. Every bone and mesh handed over is whole, and the
// scene is no longer being read afterwards.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "FileFindingFuzz.h"
#include "RigFuzzChecks.h"
#include "TamselFuzz.h"
#include "tnBone.h"
#include "tnFigureImp.h"
#include "tnFindfile.h"
#include "tnHuman.h"
#include "tnJoint.h"
#include "tnMaterial.h"
#include "tnMeshGeometry.h"
#include "tnMeshInternals.h"
#include "tnParseMesh.h"
#include "tnScene.h"
#include "tnSegment.h"
#include "tnSmoothSkin.h"

namespace {

// A folder of its own, holding the fixed rig files, found by name as an installed data directory.
const std::string& rigFolder()
{
    static const std::string folder = [] {
        char name[] = "/tmp/tarn_rigfuzzXXXXXX";
        check(mkdtemp(name) != nullptr);
        const std::string data = std::string(TARN_SOURCE_ROOT) + "/tests/data/skin/";
        for (const char* file : {"rig_body.xmf", "rig_skin.xrf", "rig_cloth.xrf", "rig_meshnames.txt"})
            std::filesystem::copy_file(data + file, std::string(name) + "/" + file);
        // The figure's "mesh" field must find a configuration when the figure is read.
        std::FILE* config = std::fopen((std::string(name) + "/rig.cfg").c_str(), "w");
        check(config != nullptr);
        std::fclose(config);
        check(setinstallationpaths(name, TARN_SOURCE_ROOT) != 0);
        return std::string(name);
    }();
    static const bool removed = atexit([] { std::filesystem::remove_all(rigFolder()); }) == 0;
    (void)removed;
    return folder;
}

// The skinned test human without its skin: each input builds one of its own.
tnHuman* testHuman()
{
    static tnHuman* human = [] {
        tamselFuzzReady();
        const std::string path = std::string(TARN_SOURCE_ROOT) + "/tests/data/skin/skin_human.fig";
        tnFigureImp* figure = tnFigureImp::readFromFile(path.c_str(), "human");
        check(figure != nullptr);
        figure->setMesh(nullptr);
        return tnHuman::initHuman(figure);
    }();
    check(human != nullptr);
    return human;
}

// The skin built on the rig, one joint turned, every mesh read; the joint turned back.
void buildSkin(tnHuman* human, tnFigureImp* figure, std::string& config)
{
    figure->setMesh(config.c_str());
    tnSmoothSkinImpl* skin = tnSmoothSkinImpl::create(human);
    figure->setMesh(nullptr);
    check(env->inParser == 0);
    if (skin == nullptr)
        return;
    for (int i = 0; i < skin->getNumMeshes(); i++)
        checkRigMesh(skin->getMeshGeometry(i), skin->getNumBones());
    tnJoint* shoulder = figure->findJoint("right_shoulder");
    float before[6] = {}, turn[6] = {0.5f, 0.2f, -0.3f};
    shoulder->getAngles(before, 0);
    shoulder->setAngles(turn, 0);
    for (int i = 0; i < skin->getNumMeshes(); i++) {
        tnMeshGeometry* mesh = skin->getMeshGeometry(i);
        volatile float sink = mesh->getNumNodes() > 0 ? mesh->getVertices()[0] : 0;
        (void)sink;
    }
    delete skin;
    shoulder->setAngles(before, 0);
}

void write(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    check(file != nullptr);
    std::fwrite(data, 1, size, file);
    std::fclose(file);
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string folder = rigFolder();
    tnHuman* human = testHuman();
    auto* figure = static_cast<tnFigureImp*>(human->getFigure());
    size_t split = 0;
    while (split < size && data[split] != 0)
        split++;
    std::string config = folder + "/rig.cfg";
    write(config, data, split);
    const size_t rest = split < size ? split + 1 : size;
    write(folder + "/fuzz_skeleton.xsf", data + rest, size - rest);

    int ok = -1;
    tnBone** bones = nullptr;
    tnMeshGeometry** meshes = nullptr;
    tnTwistLink** twistLinks = nullptr;
    tnLandmarkImpl** landmarks = nullptr;
    tnNormalLine** normalLines = nullptr;
    tnLandmarkLine** landmarkLines = nullptr;
    tnCrossSection** twoLine = nullptr;
    tnCrossSection** pointNormal = nullptr;
    tnBodySection** bodySections = nullptr;
    int nLandmarks = 0, nNormalLines = 0, nLandmarkLines = 0, nTwoLine = 0, nPointNormal = 0;
    int nBodySections = 0;
    auto* reader = new tnParseMesh(&ok, &config[0], &bones, figure, &meshes, &twistLinks, &landmarks,
                                   &nLandmarks, &normalLines, &nNormalLines, &landmarkLines, &nLandmarkLines,
                                   &twoLine, &nTwoLine, &pointNormal, &nPointNormal, &bodySections,
                                   &nBodySections);
    check(ok == 0 || ok == 1);
    check(env->inParser == 0);
    const int boneCount = reader->getNumBones();
    const int meshCount = reader->getNumMeshes();
    if (ok) {
        check(bones != nullptr && meshes != nullptr);
        check(boneCount >= reader->getNumTwistBones());
        for (int i = 0; i < boneCount - reader->getNumTwistBones(); i++) {
            auto* bone = dynamic_cast<tnSegmentBone*>(bones[i]);
            check(bone != nullptr);
            check(bone->getSegment() == nullptr || bone->getSegment()->getFigure() == figure);
        }
        for (int k = 0; k < meshCount; k++)
            if (meshes[k])
                checkRigMesh(meshes[k], boneCount);
    }

    reader->freeRigStructures(&bones, &twistLinks, reader->getNumTwistLinks(), &landmarks, nLandmarks,
                              &normalLines, nNormalLines, &landmarkLines, nLandmarkLines, &twoLine, nTwoLine,
                              &pointNormal, nPointNormal, &bodySections, &nBodySections);
    check(bones == nullptr);
    for (int k = 0; meshes && k < meshCount; k++)
        delete meshes[k];
    delete[] meshes;
    delete reader;
    buildSkin(human, figure, config);
    // The materials read go with the run, so that no input builds on another.
    tnMaterial::destroy(figure, nullptr);
    return 0;
}
