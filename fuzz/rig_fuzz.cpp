// Fuzz target: the bytes up to the first 0 byte are a rig configuration file, the rest a skeleton
// file ("fuzz_skeleton.xsf"), beside the test rig's fixed mesh, material and mesh-name files; the
// rig reader reads them for the anthropometric test human and frees what it made. Every bone and
// mesh handed over is whole, and the scene is no longer being read afterwards.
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
#include "tnMaterial.h"
#include "tnMeshGeometry.h"
#include "tnMeshInternals.h"
#include "tnParseMesh.h"
#include "tnScene.h"
#include "tnSegment.h"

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
        check(setinstallationpaths(name, TARN_SOURCE_ROOT) != 0);
        return std::string(name);
    }();
    static const bool removed = atexit([] { std::filesystem::remove_all(rigFolder()); }) == 0;
    (void)removed;
    return folder;
}

tnFigureImp* testHuman()
{
    static tnFigureImp* figure = [] {
        tamselFuzzReady();
        const std::string path = std::string(TARN_SOURCE_ROOT) + "/tests/data/human/anthro_human.fig";
        return tnFigureImp::readFromFile(path.c_str(), "human");
    }();
    check(figure != nullptr);
    return figure;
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
    tnFigureImp* figure = testHuman();
    const std::string folder = rigFolder();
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

    // The skin built on this rig, posed and read, goes here once the skin builds from a reader.

    reader->freeRigStructures(&bones, &twistLinks, reader->getNumTwistLinks(), &landmarks, nLandmarks,
                              &normalLines, nNormalLines, &landmarkLines, nLandmarkLines, &twoLine, nTwoLine,
                              &pointNormal, nPointNormal, &bodySections, &nBodySections);
    check(bones == nullptr);
    for (int k = 0; meshes && k < meshCount; k++)
        delete meshes[k];
    delete[] meshes;
    delete reader;
    // The materials read go with the run, so that no input builds on another.
    tnMaterial::destroy(figure, nullptr);
    return 0;
}
