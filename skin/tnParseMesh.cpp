#include "tnParseMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gList.h"
#include "gVector.h"
#include "tnBodySection.h"
#include "tnBone.h"
#include "tnCrossSection.h"
#include "tnFigure.h"
#include "tnFindfile.h"
#include "tnLandmark.h"
#include "tnMaterial.h"
#include "tnMaterialImp.h"
#include "tnMeshGeometry.h"
#include "tnMeshInternals.h"
#include "tnMessages.h"
#include "tnRigText.h"
#include "tnScene.h"
#include "tnValue.h"

namespace {

// Face indices are 16-bit; a submesh larger than these is reported and skipped.
constexpr int MAX_SUBMESH_VERTICES = 65536;
constexpr int MAX_SUBMESH_FACES = 262144;
// Material file lines are short.
constexpr int MATERIAL_LINE_MAX = 255;

// The text between the name's first '_' and the next '.'; from the start without '_', to the end
// without '.'.
std::string materialName(const char* fileName)
{
    // Only the file's own name counts: a folder's '_' or '.' would name the material after a path.
    const char* base = fileName + std::strlen(fileName);
    while (base > fileName && base[-1] != '/' && base[-1] != '\\')
        base--;
    const char* start = std::strchr(base, '_');
    start = start ? start + 1 : base;
    const char* end = std::strchr(start, '.');
    return end ? std::string(start, end) : std::string(start);
}

gVector colourOf(const int values[3], bool inverted)
{
    float c[3];
    for (int k = 0; k < 3; k++)
        c[k] = inverted ? 1.0f - values[k] / 255.0f : values[k] / 255.0f;
    return gVector(c[0], c[1], c[2]);
}

// The number truncated towards zero, held within the int range (0 for not a number).
int truncated(float value)
{
    if (!(value == value))
        return 0;
    return static_cast<int>(std::max(-2e9f, std::min(value, 2e9f)));
}

// Lines until a record of that word or the end of the file.
void skipPast(FILE* file, const char* word)
{
    std::string line;
    while (readRigLine(file, line))
        if (isRecord(line.c_str(), word))
            return;
}

// The name of a mesh-name line, "%d %s" (the number is not used); empty when it has none.
std::string nameOfLine(const std::string& line)
{
    const char* p = line.c_str();
    char* end = nullptr;
    std::strtoll(p, &end, 10);
    if (end == p)
        return "";
    p = end + std::strspn(end, " \t\r\n\v\f");
    return std::string(p, std::strcspn(p, " \t\r\n\v\f"));
}

// Skeleton bone names with a segment of their own, looked up before the side rule, in this order.
const char* const kBoneSegments[][2] = {
    {"pelvis", "lower_torso"},
    {"thigh.L", "left_upper_leg"},
    {"calf.L", "left_lower_leg"},
    {"foot.L", "left_foot"},
    {"toes.L", "left_toes"},
    {"thigh.R", "right_upper_leg"},
    {"calf.R", "right_lower_leg"},
    {"foot.R", "right_foot"},
    {"toes.R", "right_toes"},
    {"torsoUpper", "upper_torso"},
    {"bicep.L", "left_upper_arm"},
    {"forearm.L", "left_lower_arm"},
    {"hand.L", "left_palm"},
    {"bicep.R", "right_upper_arm"},
    {"forearm.R", "right_lower_arm"},
    {"hand.R", "right_palm"},
    {"head", "bottom_head"},
    {"eyeball.L", "left_eyeball"},
    {"eyeball.R", "right_eyeball"},
    {"eyelidUpper.L", "eyelid_upper_left"},
    {"eyelidUpper.R", "eyelid_upper_right"},
    {"eyelidLower.L", "eyelid_lower_left"},
    {"eyelidLower.R", "eyelid_lower_right"},
    {"ear.L", "ear_left"},
    {"ear.R", "ear_right"},
    {"palm.L", "left_palm"},
    {"palm.R", "right_palm"},
    {"thumbAxis.L", "left_thumb0"},
    {"thumbAxis.R", "right_thumb0"},
    {"thumbMetacarpal.L", "left_thumb0"},
    {"thumbMetacarpal.R", "right_thumb0"},
    {"thumbProximal.L", "left_thumb1"},
    {"thumbProximal.R", "right_thumb1"},
    {"thumbDistal.L", "left_thumb2"},
    {"thumbDistal.R", "right_thumb2"},
    {"indexProximal.L", "left_finger00"},
    {"indexProximal.R", "right_finger00"},
    {"middleProximal.L", "left_finger10"},
    {"middleProximal.R", "right_finger10"},
    {"ringProximal.L", "left_finger20"},
    {"ringProximal.R", "right_finger20"},
    {"pinkyProximal.L", "left_finger30"},
    {"pinkyProximal.R", "right_finger30"},
    {"indexMedial.L", "left_finger01"},
    {"indexMedial.R", "right_finger01"},
    {"middleMedial.L", "left_finger11"},
    {"middleMedial.R", "right_finger11"},
    {"ringMedial.L", "left_finger21"},
    {"ringMedial.R", "right_finger21"},
    {"pinkyMedial.L", "left_finger31"},
    {"pinkyMedial.R", "right_finger31"},
    {"indexDistal.L", "left_finger02"},
    {"indexDistal.R", "right_finger02"},
    {"middleDistal.L", "left_finger12"},
    {"middleDistal.R", "right_finger12"},
    {"ringDistal.L", "left_finger22"},
    {"ringDistal.R", "right_finger22"},
    {"pinkyDistal.L", "left_finger32"},
    {"pinkyDistal.R", "right_finger32"},
};

// Skeleton element lines are short.
constexpr int SKELETON_LINE_MAX = 255;
// The longest landmark file name taken; a longer one is refused, since cut it would name another
// file.
constexpr size_t LANDMARK_NAME_MAX = 511;

// "name.L" -> "left_name", "name.R" -> "right_name"; any other name unchanged.
std::string expandSideSuffix(const char* name)
{
    const char* dot = std::strchr(name, '.');
    if (dot == nullptr)
        return name;
    const std::string base(name, dot);
    if (dot[1] == 'L')
        return "left_" + base;
    if (dot[1] == 'R')
        return "right_" + base;
    return name;
}

// The scene's parsing flag, set while the rig is read and cleared however the read ends.
class SceneParsing {
public:
    SceneParsing() { set(1); }
    ~SceneParsing() { set(0); }
    SceneParsing(const SceneParsing&) = delete;
    SceneParsing& operator=(const SceneParsing&) = delete;
    static void set(unsigned on)
    {
        if (env)
            env->inParser = on;
    }
};

// The number of the material's "mesh_material_num" property truncated; false without one.
bool meshMaterialNumber(tnMaterial* material, int& number)
{
    tnValue value;
    float n = 0;
    if (material == nullptr || !material->getProperty("mesh_material_num", &value) || !value.get(n))
        return false;
    number = truncated(n);
    return true;
}

// Whether an influence may take its slot: a bone the bones array holds and, where its weight is
// used, a weight whose blend stays finite ("nan", "inf" or 1e38 would make the posed vertex NaN).
// A refused one is reported, and its slot stays empty.
bool usableInfluence(const std::string& prefix, int id, int bone, int boneCount, float weight, bool weighted)
{
    if (bone < 0 || bone >= boneCount) {
        error("%s influence bone %d out of range for vertex id%d\n", prefix.c_str(), bone, id);
        return false;
    }
    if (weighted && !usableRigFraction(weight)) {
        error("%s influence weight %g out of range for vertex id%d\n", prefix.c_str(), static_cast<double>(weight),
              id);
        return false;
    }
    return true;
}

// Deletes the objects of a rig array, then the array, leaving it null.
template <class T>
void freeSections(T*** array, int count)
{
    if (array == nullptr || *array == nullptr)
        return;
    for (int i = 0; i < count; i++)
        delete (*array)[i];
    delete[] *array;
    *array = nullptr;
}

}  // namespace

struct tnParseMesh::MeshReading {
    FILE* file;
    std::string path;
    std::string prefix;  // "ERROR parsing <path>; submesh <s>:"
    tnMeshGeometry** meshes;
    int* counter;
    tnFigure* figure;
    std::string line;
};

tnParseMesh::tnParseMesh(int* ok, char* configPath, tnBone*** bones, tnFigure* figure,
                         tnMeshGeometry*** meshes, tnTwistLink*** twistLinks, tnLandmarkImpl*** landmarks,
                         int* nLandmarks, tnNormalLine*** normalLines, int* nNormalLines,
                         tnLandmarkLine*** landmarkLines, int* nLandmarkLines,
                         tnCrossSection*** twoLineSections, int* nTwoLineSections,
                         tnCrossSection*** pointNormalSections, int* nPointNormalSections,
                         tnBodySection*** bodySections, int* nBodySections)
{
    *ok = 0;
    *bones = nullptr;
    *meshes = nullptr;
    // Landmarks, their lines and the sections are not read yet: none of each.
    *twistLinks = nullptr;
    *landmarks = nullptr;
    *nLandmarks = 0;
    *normalLines = nullptr;
    *nNormalLines = 0;
    *landmarkLines = nullptr;
    *nLandmarkLines = 0;
    *twoLineSections = nullptr;
    *nTwoLineSections = 0;
    *pointNormalSections = nullptr;
    *nPointNormalSections = 0;
    *bodySections = nullptr;
    *nBodySections = 0;

    SceneParsing parsing;
    // Named here for the landmark reader; the name lives only while the rig is read.
    std::string landmarkFile;
    m_configPath = configPath ? configPath : "";
    if (!readConfiguration(m_configPath.c_str(), landmarkFile))
        return;
    _readSkeleton(bones, figure);
    char** names = nullptr;
    if (m_meshNameFile)
        _readMeshNames(&names);
    readMaterials(figure);

    *meshes = new tnMeshGeometry*[static_cast<size_t>(m_submeshTotal)]();
    m_meshesAllocated = 1;
    int counter = 0;
    for (std::string& name : m_meshFileNames)
        _readMeshFile(meshes, &name[0], &counter, figure);
    nameMeshes(*meshes, names, figure);
    freeMeshNames(&names, m_submeshTotal);

    const int configuredTwistBones = m_twistBoneCount;
    if (!_readTwistFile(figure, twistLinks, *meshes)) {
        error("error: twist file parse failed.");
        return;
    }
    fitTwistBones(bones, configuredTwistBones, *meshes);
    _readMeshNeighbors(*meshes);
    // A rig without a landmark line has no landmarks, lines or sections.
    if (!landmarkFile.empty())
        _readLandmarkFile(&landmarkFile[0], figure, landmarks, nLandmarks, normalLines, nNormalLines,
                          landmarkLines, nLandmarkLines, twoLineSections, nTwoLineSections,
                          pointNormalSections, nPointNormalSections, bodySections, nBodySections, *meshes);
    *ok = 1;
}

tnParseMesh::~tnParseMesh()
{
    if (m_bonesAllocated || m_meshesAllocated || m_materialFileRead || m_twistLinksAllocated)
        error("ERROR: tnParseMesh has not de-allocated structures\n");
}

// Sections first, then the lines they were built from, the bones, the twist links and last the
// landmarks that lines and bones point at.
void tnParseMesh::freeRigStructures(tnBone*** bones, tnTwistLink*** twistLinks, int nTwistLinks,
                                    tnLandmarkImpl*** landmarks, int nLandmarks,
                                    tnNormalLine*** normalLines, int nNormalLines,
                                    tnLandmarkLine*** landmarkLines, int nLandmarkLines,
                                    tnCrossSection*** twoLineSections, int nTwoLineSections,
                                    tnCrossSection*** pointNormalSections, int nPointNormalSections,
                                    tnBodySection*** bodySections, int* nBodySections)
{
    // Body sections read the cross sections, which read the lines and landmarks: in that order.
    freeSections(bodySections, nBodySections ? *nBodySections : 0);
    if (nBodySections)
        *nBodySections = 0;
    freeSections(twoLineSections, nTwoLineSections);
    freeSections(pointNormalSections, nPointNormalSections);
    freeSections(normalLines, nNormalLines);
    freeSections(landmarkLines, nLandmarkLines);
    if (bones && *bones) {
        // The twist bones after the segment bones belong to their twist links.
        const int segmentBones = m_boneCount - std::max<int>(0, m_twistBoneCount);
        for (int i = 0; i < segmentBones; i++)
            delete (*bones)[i];
        delete[] *bones;
        *bones = nullptr;
    }
    freeTwistLinks(twistLinks, nTwistLinks);
    m_materials.clear();
    if (landmarks && *landmarks) {
        for (int i = 0; i < nLandmarks; i++)
            tnLandmarkImpl::destroy((*landmarks)[i]);
        delete[] *landmarks;
        *landmarks = nullptr;
    }
    m_bonesAllocated = 0;
    m_meshesAllocated = 0;
    m_materialFileRead = 0;
    m_twistLinksAllocated = 0;
}

tnSegment* tnParseMesh::boneNameToSegment(const char* boneName, tnFigure* figure)
{
    if (boneName == nullptr || figure == nullptr)
        return nullptr;
    for (const auto& row : kBoneSegments)
        if (std::strcmp(boneName, row[0]) == 0)
            return figure->findSegment(row[1]);
    return figure->findSegment(expandSideSuffix(boneName).c_str());
}

tnMaterial* tnParseMesh::materialAt(int k) const
{
    return k >= 0 && k < static_cast<int>(m_materials.size()) ? m_materials[static_cast<size_t>(k)].get()
                                                              : nullptr;
}

int tnParseMesh::readConfiguration(const char* path, std::string& landmarkFile)
{
    FILE* file = tnOpenFile(path, "r");
    if (file == nullptr) {
        error("ERROR: can't open Cal3D config file \"%s\"\n", path);
        return 0;
    }
    m_submeshTotal = 0;
    gVector rootAngles(0, 0, 0);
    std::string line;
    while (readRigLine(file, line)) {
        if (isSkippedLine(line))
            continue;
        if (line.find('=') == std::string::npos) {
            error("ERROR: cannot properly parse config file line \"%s\"\n", unterminated(line).c_str());
            std::fclose(file);
            return 0;
        }
        readConfigurationLine(line, landmarkFile, rootAngles);
    }
    std::fclose(file);
    m_rigRoot.setRotation(rootAngles);
    // A configuration without a twist-bone count has no twist bones.
    if (m_twistBoneCount < 0)
        m_twistBoneCount = 0;
    return 1;
}

// One key=value line; only the key's first one or two letters count.
void tnParseMesh::readConfigurationLine(const std::string& line, std::string& landmarkFile,
                                        gVector& rootAngles)
{
    const size_t eq = line.find('=');
    const std::string value = unterminated(line.substr(eq + 1));
    const char first = eq > 0 ? line[0] : '\0';
    const char second = eq > 1 ? line[1] : '\0';
    switch (first) {
    case 'l':
        landmarkFile = value.size() <= LANDMARK_NAME_MAX ? value : "";
        if (value.size() > LANDMARK_NAME_MAX)
            error("ERROR: config file landmark file name of %zu characters is longer than %zu; "
                  "not read\n", value.size(), LANDMARK_NAME_MAX);
        return;
    case 'm': {
        const bool mesh = second == 'e';
        std::vector<std::string>& names = mesh ? m_meshFileNames : m_materialFileNames;
        const int count = mesh ? m_meshFileCount : m_materialCount;
        if (static_cast<int>(names.size()) < count)
            names.push_back(value);
        else
            error("ERROR: config file line \"%s\" is beyond the %d %s files given; ignored\n",
                  unterminated(line).c_str(), count, mesh ? "mesh" : "material");
        return;
    }
    case 'n':
        if (second == 'f') {
            m_meshFileCount = rigCount(rigInt(value.c_str()));
            m_meshFileNames.clear();
        } else if (second == 's') {
            m_submeshTotal = rigCount(m_submeshTotal + rigCount(rigInt(value.c_str())));
        } else if (second == 'a') {
            m_meshNameFile = value;
        } else if (second == 'e') {
            m_meshNeighborFile = value;
        } else if (second == 'm') {
            m_materialCount = rigCount(rigInt(value.c_str()));
            m_materialFileNames.clear();
        } else if (second == 't') {
            m_twistBoneCount = rigCount(rigInt(value.c_str()));
        }
        return;
    case 'r': {
        // The whole line: three words, the rotation angles, two words, the translation.
        float a[3] = {0, 0, 0}, t[3] = {0, 0, 0};
        std::sscanf(line.c_str(), "%*s %*s %*s %f %f %f %*s %*s %f %f %f", &a[0], &a[1], &a[2], &t[0], &t[1],
                    &t[2]);
        // The human could not be moved there: the root stays as it was.
        if (!std::all_of(a, a + 3, [](float x) { return std::isfinite(x); }) ||
            !std::all_of(t, t + 3, [](float x) { return std::isfinite(x); })) {
            error("ERROR: config file line \"%s\" holds a number that is not finite; ignored\n",
                  unterminated(line).c_str());
            return;
        }
        rootAngles = gVector(a[0], a[1], a[2]);
        m_rigRoot.setTranslation(gVector(t[0], t[1], t[2]));
        return;
    }
    case 's':
        m_skeletonFile = value;
        return;
    case 't':
        m_twistFile = value;
        return;
    default:
        return;
    }
}

int tnParseMesh::_readSkeleton(tnBone*** bones, tnFigure* figure)
{
    const int twistBones = std::max<int>(0, m_twistBoneCount);
    std::string path;
    FILE* file = nullptr;
    if (m_skeletonFile)
        file = openRigFile(m_skeletonFile->c_str(), "Cal3D skeletonFile", path, m_configPath.c_str());
    std::string line;
    int listed = 0;
    if (file) {
        for (int k = 0; k < 3; k++)
            readRigLine(file, line);
        getAttributeValues(line.c_str(), 1, &listed, nullptr);
    }
    // The bone count is a 16-bit count of skeleton and twist bones together.
    listed = std::min<int>(rigCount(listed), 32767 - twistBones);
    *bones = new tnBone*[static_cast<size_t>(listed + twistBones)]();
    m_bonesAllocated = 1;
    int result = file ? 1 : 0;
    int made = 0;
    // A skeleton that ends early or cannot be read keeps the bones read before.
    for (; file && made < listed; made++) {
        if (!readRigLine(file, line, SKELETON_LINE_MAX)) {
            error("ERROR: skeleton file %s ends after %d of %d bones\n", path.c_str(), made, listed);
            result = 0;
            break;
        }
        int values[3] = {0, 0, 0};
        char strings[3][256] = {"", "", ""};
        if (getAttributeValues(line.c_str(), 3, values, strings) < 3) {
            error("ERROR: unable to parse skeleton file line %s", unterminated(line).c_str());
            result = 0;
            break;
        }
        tnSegment* segment = boneNameToSegment(strings[1], figure);
        (*bones)[made] = new tnSegmentBone(segment);
        if (segment == nullptr) {
            error("ERROR: unable to match bone %s", strings[1]);
            result = 0;
        }
        if (values[2] < 0) {
            error("ERROR: unable to parse skeleton file line %s", unterminated(line).c_str());
            result = 0;
            made++;
            break;
        }
        // Transforms, parent, one line per child, the closing line: every bone follows its segment.
        for (long skip = 0; skip < static_cast<long>(values[2]) + 6; skip++)
            if (!readRigLine(file, line, SKELETON_LINE_MAX))
                break;
    }
    if (file)
        std::fclose(file);
    m_boneCount = static_cast<short>(made + twistBones);
    return result;
}

void tnParseMesh::readMaterials(tnFigure* figure)
{
    SceneParsing::set(0);
    gList* list = tnMaterial::getMaterials(figure);
    SceneParsing::set(1);
    m_materials.assign(static_cast<size_t>(m_materialCount), tnHandle<tnMaterial>());
    for (int k = 0; k < m_materialCount; k++) {
        tnMaterial* found = nullptr;
        // Several materials carrying k: the last one taken stands.
        for (gList* node = gList::iterator(list, nullptr); node;) {
            tnMaterial* material = tnMaterial::resolve(node);
            int number = -1;
            if (meshMaterialNumber(material, number) && number == k) {
                found = material;
                deletecirclistnode(&list, node, nullptr);
                node = gList::iterator(list, nullptr);
            } else {
                node = gList::iterator(list, node);
            }
        }
        if (found == nullptr && k < static_cast<int>(m_materialFileNames.size())) {
            m_materialFileRead = 1;
            _readMaterialFile(&m_materialFileNames[static_cast<size_t>(k)][0], &found, figure);
            if (found)
                found->setProperty("mesh_material_num", tnValue(static_cast<float>(k)));
        } else if (found == nullptr) {
            error("ERROR: no material file for material %d\n", k);
        }
        m_materials[static_cast<size_t>(k)] = found;
    }
    // A figure that has materials already refuses the file path; the statement path adds the rig's
    // new materials to its list instead of leaving them in the parse-time registry.
    if (!tnMaterialImp::loadFigure(figure))
        tnMaterialImp::loadStatement();
    killcirclist(&list, nullptr);
}

// Mesh k takes name k of the mesh-name file, within the figure's name.
void tnParseMesh::nameMeshes(tnMeshGeometry** meshes, char** names, tnFigure* figure)
{
    const char* figureName = figure && figure->getName() ? figure->getName() : "";
    for (int k = 0; k < m_submeshTotal; k++) {
        if (meshes[k] == nullptr)
            continue;
        const std::string fallback = "submesh" + std::to_string(k);
        const char* name = names && names[k] ? names[k] : fallback.c_str();
        meshes[k]->setFullName(figureName, name);
        meshes[k]->setName(name);
    }
}
int tnParseMesh::_readMaterialFile(char* fileName, tnMaterial** material, tnFigure* figure)
{
    std::string path;
    FILE* file = openRigFile(fileName, "Cal3D material", path, m_configPath.c_str());
    if (file == nullptr)
        return 0;
    tnMaterial* made = tnMaterialImp::create(materialName(fileName).c_str(), figure);
    *material = made;
    std::string line;
    for (int k = 0; k < 3; k++)
        readRigLine(file, line, MATERIAL_LINE_MAX);
    // Ambient, diffuse, specular, shininess; an early end or the closing element ends the material.
    for (int step = 0; step < 4 && readRigLine(file, line, MATERIAL_LINE_MAX); step++) {
        if (step > 0 && isRecord(line.c_str(), "/MATERIAL"))
            break;
        int values[3];
        float shininess = 0;
        // A shininess that is not finite is no glossiness: the material keeps its own.
        const bool read = step < 3 ? parseTaggedInts(line.c_str(), values)
                                   : parseTaggedFloat(line.c_str(), shininess) && std::isfinite(shininess);
        if (!read) {
            error("ERROR: parsing Cal3D material file %s: unreadable line %s\n", path.c_str(),
                  unterminated(line).c_str());
            continue;
        }
        if (step == 0)
            made->setAmbient(colourOf(values, false));
        else if (step == 1)
            made->setDiffuse(colourOf(values, false));
        else if (step == 2)
            made->setSpecular(colourOf(values, true));
        else
            made->setGlossiness(truncated(shininess));
    }
    std::fclose(file);
    return 1;
}

int tnParseMesh::_readMeshFile(tnMeshGeometry*** meshes, char* fileName, int* counter, tnFigure* figure)
{
    MeshReading reading{nullptr, "", "", meshes ? *meshes : nullptr, counter, figure, ""};
    reading.file = openRigFile(fileName, "Cal3D meshFile", reading.path, m_configPath.c_str());
    if (reading.file == nullptr)
        return 0;
    std::string& line = reading.line;
    for (int k = 0; k < 3; k++)
        readRigLine(reading.file, line);
    if (line.size() < 8 || line[6] != 'I' || line[7] != 'D')
        error("ERROR: parsing %s; could not find ID field in 3rd header line\n", reading.path.c_str());
    int header[2] = {0, 0};
    getAttributeValues(line.c_str(), 2, header, nullptr);
    const int submeshes = rigCount(header[1]);
    for (int s = 0; s < submeshes; s++) {
        if (!readRigLine(reading.file, line)) {
            error("ERROR parsing %s: the file ends after %d of %d submeshes\n", reading.path.c_str(), s,
                  submeshes);
            break;
        }
        readSubmesh(reading, s);
    }
    std::fclose(reading.file);
    return 1;
}

// The submesh whose element is the current line.
void tnParseMesh::readSubmesh(MeshReading& reading, int s)
{
    int counts[3] = {0, 0, 0};
    getAttributeValues(reading.line.c_str(), 3, counts, nullptr);
    const int vertexCount = counts[0], faceCount = counts[1];
    char prefix[TN_PATH_MAX + 64];
    std::snprintf(prefix, sizeof prefix, "ERROR parsing %s; submesh %d:", reading.path.c_str(), s);
    reading.prefix = prefix;
    // A submesh the arrays cannot hold is not read: it neither counts nor takes a slot, so the
    // submeshes after it still fit the configuration's total.
    if (vertexCount < 0 || vertexCount > MAX_SUBMESH_VERTICES || faceCount < 0 ||
        faceCount > MAX_SUBMESH_FACES || (vertexCount == 0 && faceCount > 0)) {
        error("%s %d vertices and %d faces are beyond a submesh's limits; submesh skipped\n", prefix,
              vertexCount, faceCount);
        return skipPast(reading.file, "/SUBMESH");
    }
    const int slot = (*reading.counter)++;
    if (reading.meshes == nullptr || slot < 0 || slot >= m_submeshTotal) {
        error("%s submesh %d is beyond the %d submeshes of the configuration; submesh skipped\n", prefix,
              slot, m_submeshTotal);
        return skipPast(reading.file, "/SUBMESH");
    }
    auto* mesh = new tnMeshGeometry(vertexCount, faceCount, reading.figure);
    reading.meshes[slot] = mesh;
    // Vertices and faces an early end leaves unread read as zero.
    std::fill_n(mesh->getVertices(), 3 * vertexCount, 0.0f);
    std::fill_n(mesh->getNormals(), 3 * vertexCount, 0.0f);
    std::fill_n(mesh->getFaces(), 3 * faceCount, static_cast<unsigned short>(0));
    mesh->setMaterial(submeshMaterial(reading, counts[2]));
    readVertices(reading, mesh, vertexCount);
    readFaces(reading, mesh, vertexCount, faceCount);
    if (!readRigLine(reading.file, reading.line) || !isRecord(reading.line.c_str(), "/SUBMESH"))
        error("expected /SUBMESH at the end of the face parsing, got %s\n",
              unterminated(reading.line).c_str());
}

tnMaterial* tnParseMesh::submeshMaterial(const MeshReading& reading, int number) const
{
    if (number >= 0 && number < m_materialCount)
        return materialAt(number);
    // Reported, and the mesh goes without a material.
    error("%s material %d out of range 0..%d\n", reading.prefix.c_str(), number, m_materialCount - 1);
    return nullptr;
}

void tnParseMesh::readVertices(MeshReading& reading, tnMeshGeometry* mesh, int vertexCount)
{
    const char* prefix = reading.prefix.c_str();
    std::string& line = reading.line;
    float* positions = mesh->getVertices();
    float* normals = mesh->getNormals();
    for (int j = 0; j < vertexCount; j++) {
        if (!readRigLine(reading.file, line) || !isRecord(line.c_str(), "VERTEX")) {
            error("%s expected VERTEX record for vertex %d out of %d; actual %s\n", prefix, j,
                  vertexCount, unterminated(line).c_str());
            return;
        }
        int values[2] = {0, 0};
        getAttributeValues(line.c_str(), 2, values, nullptr);
        const int id = values[0], count = values[1];
        if (id < 0 || id >= vertexCount) {
            error("found vertex ID %d; expected only %d\n", id, vertexCount);
            return;
        }
        if (count > 4)
            error("tamsel: error: more than 4 bones of influence found for submesh %d, vertex %d: "
                  "taking the first 4\n", *reading.counter - 1, j);
        else if (count <= 0)
            error("tamsel: error:no bones of influence found for submesh %d, vertex %d\n",
                  *reading.counter - 1, j);
        float* p = positions + 3 * id;
        float* n = normals + 3 * id;
        if (!readRigLine(reading.file, line) || !parseTaggedVector(line.c_str(), 3, p[0], p[1], p[2]))
            error("%s unreadable position for vertex id%d: %s\n", prefix, id, unterminated(line).c_str());
        if (!readRigLine(reading.file, line) || !parseTaggedVector(line.c_str(), 4, n[0], n[1], n[2]))
            error("%s unreadable normal for vertex id%d: %s\n", prefix, id, unterminated(line).c_str());
        readInfluences(reading, mesh, id, count);
        readRigLine(reading.file, line);
    }
}

void tnParseMesh::readInfluences(MeshReading& reading, tnMeshGeometry* mesh, int id, int count)
{
    tnMeshInternals* rig = mesh->getMeshInternals();
    std::string& line = reading.line;
    const int wanted = std::max(0, std::min(count, 4));
    int k = 0;
    for (; k < wanted; k++) {
        if (!readRigLine(reading.file, line) || !isRecord(line.c_str(), "INFLUENCE")) {
            error("%s expected INFLUENCE record for vertex id%d actual %s\n", reading.prefix.c_str(), id,
                  unterminated(line).c_str());
            break;
        }
        int bone = -1;
        float weight = 0;
        parseInfluence(line.c_str(), bone, weight);
        // Past four influences the weights are not read: each of the four gets a quarter.
        if (!usableInfluence(reading.prefix, id, bone, m_boneCount, weight, count <= 4)) {
            rig->setInfluence(id, k, -1, 0);
            continue;
        }
        rig->setInfluence(id, k, bone, count > 4 ? 0.25f : weight);
    }
    if (count > 4 && k == 4)
        for (int extra = 4; extra < count && readRigLine(reading.file, line); extra++) {
        }
    if (count <= 0) {
        rig->setInfluence(id, 0, 0, 1);
        for (int slot = 1; slot < 4; slot++)
            rig->setInfluence(id, slot, 0, 0);
        return;
    }
    for (int slot = k; slot < 4; slot++)
        rig->setInfluence(id, slot, -1, 0);
}

void tnParseMesh::readFaces(MeshReading& reading, tnMeshGeometry* mesh, int vertexCount, int faceCount)
{
    std::string& line = reading.line;
    unsigned short* faces = mesh->getFaces();
    const int running = *reading.counter - 1;
    for (int l = 0; l < faceCount; l++) {
        if (!readRigLine(reading.file, line) || !isRecord(line.c_str(), "FACE")) {
            error("%s expected FACE record for face %d out of %d; actual %s\n", reading.prefix.c_str(), l,
                  faceCount, unterminated(line).c_str());
            return;
        }
        int corners[3] = {0, 1, 2};
        if (!parseFaceRecord(line.c_str(), corners[0], corners[1], corners[2])) {
            corners[0] = 0, corners[1] = 1, corners[2] = 2;
            error("parsing mesh %d: face %d could not be parsed; assigning dummy values (line: %s)", running,
                  l, unterminated(line).c_str());
        }
        bool outside = false;
        for (int corner : corners)
            if (corner < 0 || corner > vertexCount - 1) {
                error("parsing mesh %d; face %i refers to vertices that have not been defined (must be in "
                      "range 0..%d) %s\n", running, l, vertexCount - 1, unterminated(line).c_str());
                outside = true;
            }
        // A face that names a missing vertex never indexes the vertex arrays.
        for (int k = 0; k < 3; k++)
            faces[3 * l + k] = outside ? 0 : static_cast<unsigned short>(corners[k]);
    }
}

int tnParseMesh::_readMeshNames(char*** names)
{
    std::string path;
    FILE* file = openRigFile(m_meshNameFile ? m_meshNameFile->c_str() : "", "mesh name configuration", path,
                             m_configPath.c_str());
    if (file == nullptr)
        return 0;
    const int total = std::max<int>(0, m_submeshTotal);
    auto** list = new char*[static_cast<size_t>(total) + 1]();
    int named = 0;
    std::string line;
    while (readRigLine(file, line)) {
        if (isSkippedLine(line))
            continue;
        if (named < total) {
            const std::string name = nameOfLine(line);
            if (!name.empty())
                list[named] = strdup(name.c_str());
        }
        named++;
    }
    std::fclose(file);
    if (named != total)
        error("ERROR: mesh name configuration file %s names %d submeshes; expected %d\n", path.c_str(), named,
              total);
    for (int i = 0; i < total; i++)
        if (list[i] == nullptr)
            list[i] = strdup(("submesh" + std::to_string(i)).c_str());
    *names = list;
    return 1;
}

void tnParseMesh::freeMeshNames(char*** names, int count)
{
    if (*names == nullptr)
        return;
    for (int i = 0; i < count; i++)
        std::free((*names)[i]);
    delete[] *names;
    *names = nullptr;
}
