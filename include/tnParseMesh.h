#pragma once
// tnParseMesh: the loader of a human's smooth-skin rig. Its constructor reads the configuration
// file and, through the names it gives, the skeleton, mesh-name, material, mesh, twist, neighbour
// and landmark files, line by line in the layouts of the Cal3D text files and the library's own.
// It hands the rig objects to the skin and stays with it: it keeps the rig root and the counts,
// and frees the rig objects when the skin goes.
#include <cstdio>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "gMatrix.h"
#include "tnHandle.h"

class tnBodySection;
class tnBone;
class tnCrossSection;
class tnFigure;
class tnLandmarkImpl;
class tnLandmarkLine;
class tnMaterial;
class tnMeshGeometry;
class tnNormalLine;
class tnSegment;
class tnTwistLink;

class tnParseMesh {
public:
    // Reads the whole rig; ok becomes 1 only when it was read. The arrays are made here and
    // handed over through the out-arguments (new[]; the skin owns them).
    tnParseMesh(int* ok, char* configPath, tnBone*** bones, tnFigure* figure,
                tnMeshGeometry*** meshes, tnTwistLink*** twistLinks, tnLandmarkImpl*** landmarks,
                int* nLandmarks, tnNormalLine*** normalLines, int* nNormalLines,
                tnLandmarkLine*** landmarkLines, int* nLandmarkLines,
                tnCrossSection*** twoLineSections, int* nTwoLineSections,
                tnCrossSection*** pointNormalSections, int* nPointNormalSections,
                tnBodySection*** bodySections, int* nBodySections);
    // Reports rig structures that were never freed; deletes no rig object.
    ~tnParseMesh();
    tnParseMesh(const tnParseMesh&) = delete;
    tnParseMesh& operator=(const tnParseMesh&) = delete;

    // Deletes the rig objects and their arrays (null entries passed over) and clears the
    // allocation flags.
    void freeRigStructures(tnBone*** bones, tnTwistLink*** twistLinks, int nTwistLinks,
                           tnLandmarkImpl*** landmarks, int nLandmarks,
                           tnNormalLine*** normalLines, int nNormalLines,
                           tnLandmarkLine*** landmarkLines, int nLandmarkLines,
                           tnCrossSection*** twoLineSections, int nTwoLineSections,
                           tnCrossSection*** pointNormalSections, int nPointNormalSections,
                           tnBodySection*** bodySections, int* nBodySections);

    void getRigRoot(gMatrix& m) const { m = m_rigRoot; }
    int getNumMeshes() const { return m_submeshTotal; }
    // Segment bones and twist bones together.
    int getNumBones() const { return m_boneCount; }
    int getNumTwistLinks() const { return m_twistLinkCount; }
    int getNumTwistBones() const { return m_twistBoneCount; }

    // The figure's segment for a skeleton bone name: the fixed bone table first, then the side
    // suffix (".L", ".R") expanded to a "left_"/"right_" prefix. Null when the figure has none.
    static tnSegment* boneNameToSegment(const char* boneName, tnFigure* figure);

private:
    friend struct tnParseMeshTest;
    struct MeshReading;
    struct TwistRegion;

    // An empty reader that has read nothing, for the readers' tests.
    tnParseMesh() = default;

    // The configuration file; 0 when it cannot be opened or has a line without '='.
    int readConfiguration(const char* path, std::string& landmarkFile);
    void readConfigurationLine(const std::string& line, std::string& landmarkFile, gVector& rootAngles);
    int _readSkeleton(tnBone*** bones, tnFigure* figure);
    int _readMeshNames(char*** names);
    int _readMaterialFile(char* fileName, tnMaterial** material, tnFigure* figure);
    int _readMeshFile(tnMeshGeometry*** meshes, char* fileName, int* counter, tnFigure* figure);
    // The landmark file's objects, each array holding exactly those made; 0 when the file cannot
    // be found or opened.
    int _readLandmarkFile(char* fileName, tnFigure* figure, tnLandmarkImpl*** landmarks, int* nLandmarks,
                          tnNormalLine*** normalLines, int* nNormalLines, tnLandmarkLine*** landmarkLines,
                          int* nLandmarkLines, tnCrossSection*** twoLineSections, int* nTwoLineSections,
                          tnCrossSection*** pointNormalSections, int* nPointNormalSections,
                          tnBodySection*** bodySections, int* nBodySections, tnMeshGeometry** meshes);
    void readMaterials(tnFigure* figure);
    void nameMeshes(tnMeshGeometry** meshes, char** names, tnFigure* figure);
    static void freeMeshNames(char*** names, int count);
    // Material k, null outside the array or once it went.
    tnMaterial* materialAt(int k) const;

    // The twist file: one twist link per region; 0 when the file cannot be read, ends early or a
    // region's joint or sites are missing (the links are then dropped).
    int _readTwistFile(tnFigure* figure, tnTwistLink*** twistLinks, tnMeshGeometry** meshes);
    bool readTwistRegion(FILE* file, TwistRegion& region);
    tnTwistLink* makeTwistLink(tnFigure* figure, TwistRegion& region, tnMeshGeometry** meshes);
    int failTwistFile(FILE* file, tnTwistLink*** twistLinks, int made);
    // The bones array resized from the configured twist bones to those read.
    void fitTwistBones(tnBone*** bones, int configuredTwistBones, tnMeshGeometry** meshes);
    void dropInfluencesFrom(tnMeshGeometry** meshes, int boneCount);
    void freeTwistLinks(tnTwistLink*** twistLinks, int nTwistLinks);
    int _readMeshNeighbors(tnMeshGeometry** meshes);
    // One neighbour line: its main mesh (null when missing) and the neighbours found.
    static void parseNeighborLine(const std::string& line, tnMeshGeometry*& mainMesh,
                                  std::list<tnMeshGeometry*>& neighbors, tnMeshGeometry** meshes,
                                  int count);

    void readSubmesh(MeshReading& reading, int s);
    void readVertices(MeshReading& reading, tnMeshGeometry* mesh, int vertexCount);
    void readInfluences(MeshReading& reading, tnMeshGeometry* mesh, int id, int count);
    void readFaces(MeshReading& reading, tnMeshGeometry* mesh, int vertexCount, int faceCount);
    tnMaterial* submeshMaterial(const MeshReading& reading, int number) const;

    short m_meshFileCount = 0;
    short m_materialCount = 0;
    short m_submeshTotal = -1;
    short m_boneCount = -1;
    short m_twistLinkCount = -1;
    short m_twistBoneCount = -1;
    std::string m_configPath;  // the configuration file, beside which its files are looked for
    std::vector<std::string> m_meshFileNames;
    std::vector<std::string> m_materialFileNames;
    // Absent when the configuration names none; a given name may be empty.
    std::optional<std::string> m_skeletonFile;
    std::optional<std::string> m_twistFile;
    std::optional<std::string> m_meshNameFile;
    std::optional<std::string> m_meshNeighborFile;
    short m_bonesAllocated = 0;
    short m_meshesAllocated = 0;
    short m_materialFileRead = 0;
    short m_twistLinksAllocated = 0;
    // Null once a material goes: meshes made afterwards get none.
    std::vector<tnHandle<tnMaterial>> m_materials;
    gMatrix m_rigRoot;
};
