#include "tnParseMesh.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gVector.h"
#include "tnFigure.h"
#include "tnFindfile.h"
#include "tnMaterial.h"
#include "tnMaterialImp.h"
#include "tnMeshGeometry.h"
#include "tnMeshInternals.h"
#include "tnMessages.h"
#include "tnRigText.h"

namespace {

// Face indices are 16-bit; a submesh larger than these is reported and skipped.
constexpr int MAX_SUBMESH_VERTICES = 65536;
constexpr int MAX_SUBMESH_FACES = 262144;
// Material file lines are short.
constexpr int MATERIAL_LINE_MAX = 255;

short countOf(int value) { return value < 0 || value > 32767 ? 0 : static_cast<short>(value); }

// The file found by name and opened, with its path; null after reporting what failed.
FILE* openRigFile(const char* name, const char* kind, std::string& path)
{
    char found[TN_PATH_MAX];
    std::snprintf(found, sizeof found, "%s", name);
    if (!findfile(found, name, nullptr)) {
        error("ERROR: can't find %s file %s, path: %s\n", kind, name, found);
        return nullptr;
    }
    path = found;
    FILE* file = tnOpenFile(found, "r");
    if (file == nullptr)
        error("ERROR: can't open %s file \"%s\"\n", kind, found);
    return file;
}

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

tnParseMesh::tnParseMesh() = default;

tnParseMesh::~tnParseMesh() { std::free(m_meshNameFile); }

void tnParseMesh::setCounts(int materialCount, int submeshTotal, int boneCount)
{
    m_materialCount = countOf(materialCount);
    m_submeshTotal = countOf(submeshTotal);
    m_boneCount = boneCount < 0 ? -1 : countOf(boneCount);
    m_materials.assign(static_cast<size_t>(m_materialCount), tnHandle<tnMaterial>());
}

void tnParseMesh::setMeshNameFile(const char* name)
{
    std::free(m_meshNameFile);
    m_meshNameFile = name ? strdup(name) : nullptr;
}

tnMaterial* tnParseMesh::getMaterial(int k) const
{
    return k >= 0 && k < static_cast<int>(m_materials.size()) ? m_materials[static_cast<size_t>(k)].get()
                                                              : nullptr;
}

void tnParseMesh::setMaterial(int k, tnMaterial* material)
{
    if (k >= 0 && k < static_cast<int>(m_materials.size()))
        m_materials[static_cast<size_t>(k)] = material;
}

int tnParseMesh::readMaterialFile(char* fileName, tnMaterial** material, tnFigure* figure)
{
    std::string path;
    FILE* file = openRigFile(fileName, "Cal3D material", path);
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
        const bool read = step < 3 ? parseTaggedInts(line.c_str(), values)
                                   : parseTaggedFloat(line.c_str(), shininess);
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

int tnParseMesh::readMeshFile(tnMeshGeometry*** meshes, char* fileName, int* counter, tnFigure* figure)
{
    MeshReading reading{nullptr, "", "", meshes ? *meshes : nullptr, counter, figure, ""};
    reading.file = openRigFile(fileName, "Cal3D meshFile", reading.path);
    if (reading.file == nullptr)
        return 0;
    std::string& line = reading.line;
    for (int k = 0; k < 3; k++)
        readRigLine(reading.file, line);
    if (line.size() < 8 || line[6] != 'I' || line[7] != 'D')
        error("ERROR: parsing %s; could not find ID field in 3rd header line\n", reading.path.c_str());
    int header[2] = {0, 0};
    getAttributeValues(line.c_str(), 2, header, nullptr);
    const int submeshes = countOf(header[1]);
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
    const int slot = (*reading.counter)++;
    // A submesh the arrays cannot hold keeps its slot in the running count, empty.
    if (vertexCount < 0 || vertexCount > MAX_SUBMESH_VERTICES || faceCount < 0 ||
        faceCount > MAX_SUBMESH_FACES || (vertexCount == 0 && faceCount > 0)) {
        error("%s %d vertices and %d faces are beyond a submesh's limits; submesh skipped\n", prefix,
              vertexCount, faceCount);
        return skipPast(reading.file, "/SUBMESH");
    }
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
        return getMaterial(number);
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
        // An index the bones array does not hold leaves the slot empty.
        if (bone < 0 || bone >= m_boneCount) {
            error("%s influence bone %d out of range for vertex id%d\n", reading.prefix.c_str(), bone, id);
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
        const std::string quoted = unterminated(line);
        int corners[3] = {0, 1, 2};
        if (!parseFaceRecord(line.c_str(), corners[0], corners[1], corners[2])) {
            corners[0] = 0, corners[1] = 1, corners[2] = 2;
            error("parsing mesh %d: face %d could not be parsed; assigning dummy values (line: %s)", running,
                  l, quoted.c_str());
        }
        bool outside = false;
        for (int corner : corners)
            if (corner < 0 || corner > vertexCount - 1) {
                error("parsing mesh %d; face %i refers to vertices that have not been defined (must be in "
                      "range 0..%d) %s\n", running, l, vertexCount - 1, quoted.c_str());
                outside = true;
            }
        // A face that names a missing vertex never indexes the vertex arrays.
        for (int k = 0; k < 3; k++)
            faces[3 * l + k] = outside ? 0 : static_cast<unsigned short>(corners[k]);
    }
}

int tnParseMesh::readMeshNames(char*** names)
{
    std::string path;
    FILE* file = openRigFile(m_meshNameFile ? m_meshNameFile : "", "mesh name configuration", path);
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
