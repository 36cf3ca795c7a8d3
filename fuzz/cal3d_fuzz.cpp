// Fuzz target: arbitrary bytes read as a Cal3D XML mesh file and as a material file by the rig
// reader; every mesh made has faces within its vertices, influences within the bones and weights
// whose blend stays finite.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FileFindingFuzz.h"
#include "RigFuzzChecks.h"
#include "tnFigureImp.h"
#include "tnMaterialImp.h"
#include "tnMeshGeometry.h"
#include "tnMeshInternals.h"
#include "tnParseMesh.h"
#include "tnRigText.h"

// The reader's private readers, reached as the skin tests reach them.
struct tnParseMeshTest {
    tnParseMesh reader;
    ~tnParseMeshTest() { reader.m_materialFileRead = 0; }
    void setCounts(int materialCount, int submeshTotal, int boneCount)
    {
        reader.m_materialCount = static_cast<short>(materialCount);
        reader.m_submeshTotal = static_cast<short>(submeshTotal);
        reader.m_boneCount = static_cast<short>(boneCount);
        reader.m_materials.assign(static_cast<size_t>(materialCount), tnHandle<tnMaterial>());
    }
    void setMaterial(int k, tnMaterial* material) { reader.m_materials[static_cast<size_t>(k)] = material; }
    int readMaterialFile(char* fileName, tnMaterial** material, tnFigure* figure)
    {
        return reader._readMaterialFile(fileName, material, figure);
    }
    int readMeshFile(tnMeshGeometry*** meshes, char* fileName, int* counter, tnFigure* figure)
    {
        return reader._readMeshFile(meshes, fileName, counter, figure);
    }
};

namespace {

constexpr int kSubmeshes = 3;
constexpr int kBones = 5;

tnFigureImp* testFigure()
{
    static tnFigureImp* figure = new tnFigureImp("fuzzbody");
    return figure;
}

// The reader refuses a weight whose blend cannot stay finite, which would turn a posed vertex NaN.
void checkUsableWeights(tnMeshGeometry* mesh)
{
    for (int j = 0; j < mesh->getNumNodes(); j++) {
        float weights[4];
        check(mesh->getMeshInternals()->getVertexWeights(j, weights) == 1);
        for (float weight : weights)
            check(usableRigFraction(weight));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(fuzzScratch().c_str(), "wb");
    check(file != nullptr);
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    tnParseMeshTest reader;
    reader.setCounts(2, kSubmeshes, kBones);
    std::string path = fuzzScratch();
    tnMaterial* material = nullptr;
    check(reader.readMaterialFile(path.data(), &material, testFigure()) == 1);
    check(material != nullptr);
    reader.setMaterial(0, material);

    std::vector<tnMeshGeometry*> meshes(kSubmeshes, nullptr);
    tnMeshGeometry** array = meshes.data();
    int counter = 0;
    check(reader.readMeshFile(&array, path.data(), &counter, testFigure()) == 1);
    check(counter >= 0 && counter <= 32767);
    for (tnMeshGeometry* mesh : meshes)
        if (mesh) {
            checkRigMesh(mesh, kBones);
            checkUsableWeights(mesh);
            delete mesh;
        }
    return 0;
}
