/*
 * Lets a test set a rig reader's counts, materials and file names by hand and then run a single
 * reading step on them. One reader lives inside the struct, so whatever a setter or a read leaves
 * behind is what the next call on the same object works from. Counts go in before materials, since
 * setting the counts also sizes and empties the material table. Arrays that a read hands out
 * belong to the test, which frees them itself or through the wrappers around the reader's own
 * clean-up.
 */
#pragma once
// The rig reader's private readers and state, reached by the skin tests: an empty reader whose
// counts, materials and file names a test sets before calling one reader alone.
#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "tnMaterial.h"
#include "tnParseMesh.h"
#include "tnRigText.h"

struct tnParseMeshTest {
    tnParseMesh reader;

    // This body runs before the reader member is destroyed, so the reader's destructor already
    // sees the zeroed counters.
    ~tnParseMeshTest()
    {
        // Only the tests' own arrays were made: nothing for the reader to report.
        reader.m_bonesAllocated = reader.m_meshesAllocated = reader.m_materialFileRead = 0;
    }

    // The material table is sized from the stored count, not from the argument, so the two agree
    // whatever rigCount returns. Calling this again drops the materials set before.
    void setCounts(int materialCount, int submeshTotal, int boneCount)
    {
        reader.m_materialCount = rigCount(materialCount);
        reader.m_submeshTotal = rigCount(submeshTotal);
        // Any negative bone count is stored as -1 without going through rigCount, so -5 also
        // becomes -1.
        reader.m_boneCount = boneCount < 0 ? -1 : rigCount(boneCount);
        reader.m_materials.assign(static_cast<size_t>(reader.m_materialCount), tnHandle<tnMaterial>());
    }
    // An index outside the table is ignored without a message, so call setCounts first.
    void setMaterial(int k, tnMaterial* material)
    {
        if (k >= 0 && k < static_cast<int>(reader.m_materials.size()))
            reader.m_materials[static_cast<size_t>(k)] = material;
    }
    tnMaterial* getMaterial(int k) const { return reader.materialAt(k); }
    static tnMaterial* materialOf(const tnParseMesh& read, int k) { return read.materialAt(k); }
    void setMeshNameFile(const char* name)
    {
        if (name)
            reader.m_meshNameFile = name;
        else
            reader.m_meshNameFile.reset();
    }
    void setSkeletonFile(const std::string& name) { reader.m_skeletonFile = name; }
    void setTwistBoneCount(int count) { reader.m_twistBoneCount = static_cast<short>(count); }
    void setTwistFile(const std::string& name) { reader.m_twistFile = name; }
    void setNeighborFile(const std::string& name) { reader.m_meshNeighborFile = name; }
    // The allocation counter is cleared here because the destructor does not clear this one. The
    // links still have to be freed with freeTwistLinks.
    int readTwistFile(tnFigure* figure, tnTwistLink*** links, tnMeshGeometry** meshes)
    {
        const int read = reader._readTwistFile(figure, links, meshes);
        reader.m_twistLinksAllocated = 0;
        return read;
    }
    // The length comes from the reader's present link count, so free the links before another read
    // can change it.
    void freeTwistLinks(tnTwistLink*** links) { reader.freeTwistLinks(links, reader.m_twistLinkCount); }
    int readMeshNeighbors(tnMeshGeometry** meshes) { return reader._readMeshNeighbors(meshes); }
    static void parseNeighborLine(const std::string& line, tnMeshGeometry*& mainMesh,
                                  std::list<tnMeshGeometry*>& neighbors, tnMeshGeometry** meshes, int count)
    {
        tnParseMesh::parseNeighborLine(line, mainMesh, neighbors, meshes, count);
    }
    short twistLinkCount() const { return reader.m_twistLinkCount; }

    int readMaterialFile(char* fileName, tnMaterial** material, tnFigure* figure)
    {
        return reader._readMaterialFile(fileName, material, figure);
    }
    int readMeshFile(tnMeshGeometry*** meshes, char* fileName, int* counter, tnFigure* figure)
    {
        return reader._readMeshFile(meshes, fileName, counter, figure);
    }
    int readMeshNames(char*** names) { return reader._readMeshNames(names); }
    int readSkeleton(tnBone*** bones, tnFigure* figure) { return reader._readSkeleton(bones, figure); }
    int readConfiguration(const std::string& path, std::string& landmarkFile)
    {
        return reader.readConfiguration(path.c_str(), landmarkFile);
    }
    static void freeMeshNames(char*** names, int count) { tnParseMesh::freeMeshNames(names, count); }

    // What the landmark reader handed over; freed through the reader's own clean-up.
    struct LandmarkRig {
        tnLandmarkImpl** landmarks = nullptr;
        tnNormalLine** normalLines = nullptr;
        tnLandmarkLine** landmarkLines = nullptr;
        tnCrossSection** twoLine = nullptr;
        tnCrossSection** pointNormal = nullptr;
        tnBodySection** bodySections = nullptr;
        // Counts start at -1, so a count the read never stored can be told from a stored zero.
        int nLandmarks = -1, nNormalLines = -1, nLandmarkLines = -1, nTwoLine = -1, nPointNormal = -1,
            nBodySections = -1;
    };
    int readLandmarkFile(const std::string& path, tnFigure* figure, tnMeshGeometry** meshes, LandmarkRig& rig)
    {
        // The reader takes a writable char*, so it gets a local copy that lasts only for this
        // call.
        std::string name = path;
        return reader._readLandmarkFile(&name[0], figure, &rig.landmarks, &rig.nLandmarks, &rig.normalLines,
                                        &rig.nNormalLines, &rig.landmarkLines, &rig.nLandmarkLines,
                                        &rig.twoLine, &rig.nTwoLine, &rig.pointNormal, &rig.nPointNormal,
                                        &rig.bodySections, &rig.nBodySections, meshes);
    }
    void freeLandmarkRig(LandmarkRig& rig)
    {
        // The leading arguments are empty because a LandmarkRig holds no bones or meshes. Only the
        // body section count is passed by address.
        reader.freeRigStructures(nullptr, nullptr, 0, &rig.landmarks, rig.nLandmarks, &rig.normalLines,
                                 rig.nNormalLines, &rig.landmarkLines, rig.nLandmarkLines, &rig.twoLine,
                                 rig.nTwoLine, &rig.pointNormal, rig.nPointNormal, &rig.bodySections,
                                 &rig.nBodySections);
    }

    // The configuration's state as read.
    const tnParseMesh& state() const { return reader; }
    short meshFileCount() const { return reader.m_meshFileCount; }
    short materialCount() const { return reader.m_materialCount; }
    short submeshTotal() const { return reader.m_submeshTotal; }
    short twistBoneCount() const { return reader.m_twistBoneCount; }
    const std::vector<std::string>& meshFiles() const { return reader.m_meshFileNames; }
    const std::vector<std::string>& materialFiles() const { return reader.m_materialFileNames; }
    std::string skeletonFile() const { return reader.m_skeletonFile.value_or("<none>"); }
    std::string twistFile() const { return reader.m_twistFile.value_or("<none>"); }
    std::string meshNameFile() const { return reader.m_meshNameFile.value_or("<none>"); }
    std::string neighborFile() const { return reader.m_meshNeighborFile.value_or("<none>"); }
};

// Whether any of the texts (messages, say) contains part.
inline bool anyContains(const std::vector<std::string>& texts, const std::string& part)
{
    // An empty list gives false, while an empty part is found in any text.
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(part) != std::string::npos; });
}
