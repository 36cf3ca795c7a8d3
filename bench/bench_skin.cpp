// Skin deformation: Tarn's smooth skin beside Cal3D 0.11's physique, on one generated rig. Twenty
// bone segments hang in a tree of ball joints from the lower torso of the anthropometric test human
// (the skin is a human's; its root segment stays put in the figure frame, so no bone follows it),
// with coordinates within about +-1; each submesh has 50,000 vertices within +-1 bound to four
// distinct bones with random weights (fixed seed). Every frame moves every joint, so every bone
// moves and every vertex is recomputed.
//
// Tarn reads the rig the way a host does: a figure file whose "mesh" field names a rig
// configuration, with its skeleton, material, mesh and mesh-name files, all written into a scratch
// directory; reading the human builds the skin. A frame sets the joint angles and reads every mesh's
// vertices, which deforms them. Cal3D holds one root bone per Tarn bone, its bone space the inverse
// of the bone's rest transform, and the same vertices and influences; a frame gives each bone its
// segment's transform (taken from Tarn's figure in the set-up) and computes vertices and normals.
//
// After its timing, Deform_tarn poses both at every frame and compares the positions: the largest
// coordinate difference divided by the largest coordinate magnitude (at least 1) must stay below
// 1e-5 (per submesh and frame); the normals, which Cal3D normalises and Tarn does not, are compared
// normalised (below 1e-4). The rig posture is a posture file: a posture block in a figure file poses
// the figure as it is read and keeps no text to pose it again.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "benchHost.h"
#include "gMatrix.h"
#include "tnFigure.h"
#include "tnHuman.h"
#include "tnJoint.h"
#include "tnMeshGeometry.h"
#include "tnSegment.h"
#include "tnMessages.h"
#include "tnSmoothSkin.h"

#if TARN_BENCH_CAL3D
#include <cal3d/cal3d.h>
#endif

namespace {

constexpr int kBones = 20;
constexpr int kSubmeshes = 2;
constexpr int kFrames = 8;  // poses cycled through by the timing
constexpr unsigned kSeed = 20261215;
constexpr double kPositionTolerance = 1e-5;
constexpr double kNormalTolerance = 1e-4;
const char* const kFigure = "human";
const char* const kAnchor = "lower_torso";  // the human's root segment, which no bone follows

int submeshVertices() { return benchSmoke() ? 600 : 50000; }

// One vertex's four influences, as the mesh file gives them.
struct Influence {
    int bone;
    float weight;
};

struct Submesh {
    std::vector<float> positions;  // three per vertex
    std::vector<float> normals;
    std::vector<std::array<Influence, 4>> influences;
    std::vector<std::array<int, 3>> faces;
};

// The generated rig: bone segment k (1 .. kBones, bone k - 1) hangs from parent[k] (0 the anchor)
// at the parent's site offset[k]; three joint angles per joint, the rig posture's in degrees as
// its file gives them, the frames' in radians as joints take them.
struct Rig {
    std::string dir;
    std::vector<int> parent;
    std::vector<std::array<float, 3>> offset;
    std::vector<std::array<float, 3>> rest;                // "TPose"
    std::vector<std::vector<std::array<float, 3>>> poses;  // kFrames
    std::vector<Submesh> submeshes;
    int vertexCount = 0;

    Rig();
    ~Rig() { std::filesystem::remove_all(dir); }
    std::string path(const char* name) const { return dir + "/" + name; }

private:
    void generate();
    bool write() const;
    bool writeFigure() const;
    bool writePosture() const;
    bool writeConfiguration() const;
    bool writeSkeleton() const;
    bool writeMaterial() const;
    bool writeMesh() const;
    bool writeMeshNames() const;
};

Rig::Rig()
{
    // No '_' or '.' in the directory: the rig reader names a material after the file name's text
    // between its first '_' and the next '.'.
    char name[] = "/tmp/tarnskinbenchXXXXXX";
    if (!mkdtemp(name)) {
        std::perror("bench_skin: scratch directory");
        std::exit(1);
    }
    dir = name;
    generate();
    if (!write()) {
        std::fprintf(stderr, "bench_skin: cannot write the rig into %s\n", dir.c_str());
        std::exit(1);
    }
}

void Rig::generate()
{
    std::mt19937 engine(kSeed);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine); };
    parent.assign(kBones + 1, -1);
    offset.assign(kBones + 1, {0, 0, 0});
    for (int k = 1; k <= kBones; ++k) {
        parent[k] = (k - 1) / 3;  // three levels below the anchor
        offset[k] = {uniform(-0.3f, 0.3f), uniform(-0.3f, 0.3f), uniform(-0.3f, 0.3f)};
    }
    auto angles = [&](float range) {
        std::vector<std::array<float, 3>> joints(kBones + 1, {0, 0, 0});
        for (int k = 1; k <= kBones; ++k)
            joints[k] = {uniform(-range, range), uniform(-range, range), uniform(-range, range)};
        return joints;
    };
    rest = angles(30);
    for (int f = 0; f < kFrames; ++f)
        poses.push_back(angles(0.8f));

    const int count = submeshVertices();
    submeshes.resize(kSubmeshes);
    for (Submesh& mesh : submeshes) {
        for (int v = 0; v < count; ++v) {
            for (int i = 0; i < 3; ++i)
                mesh.positions.push_back(uniform(-1, 1));
            float n[3] = {uniform(-1, 1), uniform(-1, 1), uniform(-1, 1) + 2};  // never zero
            const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (float c : n)
                mesh.normals.push_back(c / length);
            std::array<int, kBones> bones;
            for (int b = 0; b < kBones; ++b)
                bones[b] = b;
            std::array<Influence, 4> in;
            float sum = 0;
            for (int i = 0; i < 4; ++i) {
                std::swap(bones[i], bones[i + engine() % (kBones - i)]);
                in[i] = {bones[i], uniform(0.05f, 1.0f)};
                sum += in[i].weight;
            }
            for (Influence& influence : in)
                influence.weight /= sum;
            mesh.influences.push_back(in);
        }
        for (int f = 0; f + 2 < count; f += 2)
            mesh.faces.push_back({f, f + 1, f + 2});
        vertexCount += count;
    }
}

bool Rig::write() const
{
    return writeConfiguration() && writeSkeleton() && writeMaterial() && writeMesh() && writeMeshNames() &&
           writePosture() && writeFigure();
}

// The anthropometric test human (the skin needs a human), without its surfaces, with the bone
// segments hung from its lower torso, the rig posture and the rig's configuration.
bool Rig::writeFigure() const
{
    const std::string source = std::string(TARN_SOURCE_ROOT) + "/tests/data/human/anthro_human.fig";
    std::ifstream in(source);
    std::stringstream text;
    text << in.rdbuf();
    std::string human = std::regex_replace(text.str(), std::regex(" psurf = \"[^\"]*\"; "), " ");
    const size_t end = human.rfind('}');
    if (!in || end == std::string::npos)
        return false;
    human.erase(end);
    auto parentName = [&](int k) { return parent[k] == 0 ? std::string(kAnchor) : "left_seg" + std::to_string(parent[k]); };
    return benchWriteFile(path("skinbench.fig"), [&](FILE* f) {
        std::fputs(human.c_str(), f);
        for (int k = 1; k <= kBones; ++k) {
            std::fprintf(f, "    segment left_seg%d { }\n    site left_seg%d.base { }\n", k, k);
            std::fprintf(f, "    site %s.j%d { location = trans(%.9g, %.9g, %.9g); }\n", parentName(k).c_str(), k,
                         offset[k][0], offset[k][1], offset[k][2]);
        }
        for (int k = 1; k <= kBones; ++k)
            std::fprintf(f, "    joint j%d { connect %s.j%d to left_seg%d.base; type = R(x) * R(y) * R(z); }\n", k,
                         parentName(k).c_str(), k, k);
        std::fprintf(f, "    postureref [\"%s\"] TPose;\n", path("tpose.post").c_str());
        std::fprintf(f, "    mesh = \"%s\";\n}\n", path("skinbench.cfg").c_str());
    });
}

// A posture file rather than a posture block: a block in the figure file poses the figure as it is
// read and keeps no text to pose it again, and the skin poses the rig posture when it is built.
bool Rig::writePosture() const
{
    return benchWriteFile(path("tpose.post"), [&](FILE* f) {
        std::fprintf(f, "posture {\n    user_defined = 1;\n");
        for (int k = 1; k <= kBones; ++k)
            std::fprintf(f, "    joint j%d->displacement = (%.9g, %.9g, %.9g);\n", k, rest[k][0], rest[k][1],
                         rest[k][2]);
        std::fprintf(f, "};\n");
    });
}

bool Rig::writeConfiguration() const
{
    return benchWriteFile(path("skinbench.cfg"), [&](FILE* f) {
        std::fprintf(f, "# the skin benchmark's generated rig\nnfiles=1\nnmaterials=1\nnsubmeshes=%d\n", kSubmeshes);
        std::fprintf(f, "ntwistbones=0\nskeleton=%s\nmaterial=%s\nmesh=%s\nnames=%s\n", path("skinbench.xsf").c_str(),
                     path("mat_skin.xrf").c_str(), path("skinbench.xmf").c_str(), path("meshnames.txt").c_str());
    });
}

// Flat: every bone a root whose rest transform is the identity; the rig reader makes each bone
// follow its segment and reads no transform.
bool Rig::writeSkeleton() const
{
    return benchWriteFile(path("skinbench.xsf"), [&](FILE* f) {
        std::fprintf(f, "<?xml version=\"1.0\"?>\n<HEADER MAGIC=\"XSF\" VERSION=\"919\" />\n");
        std::fprintf(f, "<SKELETON NUMBONES=\"%d\">\n", kBones);
        for (int b = 0; b < kBones; ++b)
            std::fprintf(f,
                         "<BONE ID=\"%d\" NAME=\"seg%d.L\" NUMCHILDS=\"0\">\n<TRANSLATION>0 0 0</TRANSLATION>\n"
                         "<ROTATION>0 0 0 1</ROTATION>\n<LOCALTRANSLATION>0 0 0</LOCALTRANSLATION>\n"
                         "<LOCALROTATION>0 0 0 1</LOCALROTATION>\n<PARENTID>-1</PARENTID>\n</BONE>\n",
                         b, b + 1);
        std::fprintf(f, "</SKELETON>\n");
    });
}

bool Rig::writeMaterial() const
{
    return benchWriteFile(path("mat_skin.xrf"), [](FILE* f) {
        std::fprintf(f, "<?xml version=\"1.0\"?>\n<HEADER MAGIC=\"XRF\" VERSION=\"919\" />\n<MATERIAL NUMMAPS=\"0\">\n"
                        "<AMBIENT>255 204 178 0</AMBIENT>\n<DIFFUSE>255 204 178 0</DIFFUSE>\n"
                        "<SPECULAR>255 255 255 0</SPECULAR>\n<SHININESS>10</SHININESS>\n</MATERIAL>\n");
    });
}

bool Rig::writeMesh() const
{
    return benchWriteFile(path("skinbench.xmf"), [&](FILE* f) {
        std::fprintf(f, "<?xml version=\"1.0\"?>\n<HEADER MAGIC=\"XMF\" VERSION=\"919\" />\n");
        std::fprintf(f, "<MESH ID=\"0\" NUMSUBMESH=\"%d\">\n", kSubmeshes);
        for (const Submesh& mesh : submeshes) {
            const int count = static_cast<int>(mesh.influences.size());
            std::fprintf(f,
                         "<SUBMESH NUMVERTICES=\"%d\" NUMFACES=\"%zu\" MATERIAL=\"0\" NUMLODSTEPS=\"0\" "
                         "NUMSPRINGS=\"0\" NUMTEXCOORDS=\"0\">\n",
                         count, mesh.faces.size());
            for (int v = 0; v < count; ++v) {
                const float* p = &mesh.positions[3 * v];
                const float* n = &mesh.normals[3 * v];
                std::fprintf(f, "<VERTEX ID=\"%d\" NUMINFLUENCES=\"4\">\n<POS>%.9g %.9g %.9g</POS>\n", v, p[0], p[1],
                             p[2]);
                std::fprintf(f, "<NORM>%.9g %.9g %.9g</NORM>\n", n[0], n[1], n[2]);
                for (const Influence& in : mesh.influences[v])
                    std::fprintf(f, "<INFLUENCE ID=\"%d\">%.9g</INFLUENCE>\n", in.bone, in.weight);
                std::fprintf(f, "</VERTEX>\n");
            }
            for (const std::array<int, 3>& face : mesh.faces)
                std::fprintf(f, "<FACE VERTEXID=\"%d %d %d\" />\n", face[0], face[1], face[2]);
            std::fprintf(f, "</SUBMESH>\n");
        }
        std::fprintf(f, "</MESH>\n");
    });
}

bool Rig::writeMeshNames() const
{
    return benchWriteFile(path("meshnames.txt"), [](FILE* f) {
        for (int s = 0; s < kSubmeshes; ++s)
            std::fprintf(f, "%d skin%d\n", s, s);
    });
}

Rig& rig()
{
    static Rig generated;
    return generated;
}

// The first error the library reported while the human was read, for the failure's text.
std::string g_firstError;

int keepFirstError(char* text, int)
{
    if (g_firstError.empty() && text)
        g_firstError = text;
    return 1;
}

// The skinned human as a host reads it, with its joints and bone segments by index.
struct TarnSkin {
    tnHuman* human = nullptr;
    tnFigure* figure = nullptr;
    tnSmoothSkinImpl* skin = nullptr;
    std::vector<tnJoint*> joints;      // index k: the joint of bone segment k (0 unused)
    std::vector<tnSegment*> segments;  // index k: bone segment k, 0 the anchor
    std::vector<tnMeshGeometry*> meshes;
    std::string failure;

    TarnSkin()
    {
        benchStart();
        const Rig& r = rig();
        const tnMsgHandler quiet = seterrorhandler(keepFirstError);
        human = tnHuman::readFromFile(r.path("skinbench.fig").c_str(), kFigure);
        seterrorhandler(quiet);
        figure = human ? human->getFigure() : nullptr;
        skin = human ? dynamic_cast<tnSmoothSkinImpl*>(human->getSmoothSkin()) : nullptr;
        if (!skin) {
            failure = "the generated human has no skin (" + g_firstError + ")";
            return;
        }
        segments.push_back(figure->findSegment(kAnchor));
        joints.push_back(nullptr);
        for (int k = 1; k <= kBones; ++k) {
            segments.push_back(figure->findSegment(("left_seg" + std::to_string(k)).c_str()));
            joints.push_back(figure->findJoint(("j" + std::to_string(k)).c_str()));
            if (!segments.back() || !joints.back())
                failure = "the generated figure lacks a segment or a joint";
        }
        for (int i = 0; i < skin->getNumMeshes(); ++i)
            meshes.push_back(skin->getMeshGeometry(i));
        if (skin->getNumBones() != kBones || static_cast<int>(meshes.size()) != kSubmeshes)
            failure = "the skin has not the generated bones and meshes";
        for (int s = 0; failure.empty() && s < kSubmeshes; ++s)
            if (meshes[s]->getNumNodes() != static_cast<int>(r.submeshes[s].influences.size()))
                failure = "a skin mesh has not the generated vertices";
    }

    void pose(const std::vector<std::array<float, 3>>& angles)
    {
        for (int k = 1; k <= kBones; ++k)
            joints[k]->setAngles(angles[k].data(), 0);
    }

    // Bone b's transform in the skin frame (relative to the figure's location).
    gMatrix boneTransform(int b)
    {
        gMatrix global, location;
        segments[b + 1]->getGlobal(global);
        figure->getLocation(location);
        location.inverse();
        global.mult(location);
        return global;
    }
};

TarnSkin& tarnSkin()
{
    static TarnSkin skin;
    return skin;
}

// ns per vertex of the last timing of each side, for the ratio.
double g_tarnNsPerVertex = 0;
double g_cal3dNsPerVertex = 0;

using Clock = std::chrono::steady_clock;

double nsPerVertex(Clock::time_point start, benchmark::State& state)
{
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    return ns / (static_cast<double>(state.iterations()) * rig().vertexCount);
}

void setCounters(benchmark::State& state, double nsPerVertex)
{
    state.counters["vertices"] = rig().vertexCount;
    state.counters["bones"] = kBones;
    state.counters["ns_per_vertex"] = nsPerVertex;
}

#if TARN_BENCH_CAL3D

// Tarn's row-vector rotation taken as a column-vector matrix is the rotation of Cal3D's
// quaternion: Cal3D turns a vector by the conjugate and composes left to right, as rows do.
CalQuaternion toCal3d(const gMatrix& g)
{
    double m[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = g.m[r][c];
    double w, x, y, z;
    const double trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0) {
        const double s = 2 * std::sqrt(trace + 1);
        w = s / 4, x = (m[2][1] - m[1][2]) / s, y = (m[0][2] - m[2][0]) / s, z = (m[1][0] - m[0][1]) / s;
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        const double s = 2 * std::sqrt(1 + m[0][0] - m[1][1] - m[2][2]);
        w = (m[2][1] - m[1][2]) / s, x = s / 4, y = (m[0][1] + m[1][0]) / s, z = (m[0][2] + m[2][0]) / s;
    } else if (m[1][1] > m[2][2]) {
        const double s = 2 * std::sqrt(1 + m[1][1] - m[0][0] - m[2][2]);
        w = (m[0][2] - m[2][0]) / s, x = (m[0][1] + m[1][0]) / s, y = s / 4, z = (m[1][2] + m[2][1]) / s;
    } else {
        const double s = 2 * std::sqrt(1 + m[2][2] - m[0][0] - m[1][1]);
        w = (m[1][0] - m[0][1]) / s, x = (m[0][2] + m[2][0]) / s, y = (m[1][2] + m[2][1]) / s, z = s / 4;
    }
    return CalQuaternion(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(w));
}

struct BoneState {
    CalVector translation;
    CalQuaternion rotation;
};

BoneState stateOf(const gMatrix& g) { return {CalVector(g.m[3][0], g.m[3][1], g.m[3][2]), toCal3d(g)}; }

// Cal3D's model of the same rig, with every frame's bone states taken from Tarn's segments.
struct Cal3dSkin {
    CalCoreModel core{"skinbench"};
    CalModel* model = nullptr;
    std::vector<CalBone*> bones;
    std::vector<CalSubmesh*> submeshes;
    std::vector<std::vector<float>> buffers;        // six floats per vertex: position, normal
    std::vector<std::vector<BoneState>> frames;     // kFrames x kBones
    std::string failure;

    Cal3dSkin()
    {
        TarnSkin& tarn = tarnSkin();
        if (!tarn.failure.empty()) {
            failure = "Tarn's figure, which gives the bone transforms, did not read: " + tarn.failure;
            return;
        }
        const Rig& r = rig();
        // The rest transforms as the skin took them: in the rig posture at the rig root, where
        // they lose no precision to the figure's distance from the origin.
        gMatrix location, rigRoot;
        tarn.figure->getLocation(location);
        tarn.skin->getRigRoot(rigRoot);
        tarn.human->setLocation(rigRoot);
        tarn.human->poseBody("TPose");
        std::vector<gMatrix> rest;
        for (int b = 0; b < kBones; ++b)
            rest.push_back(tarn.boneTransform(b));
        tarn.human->setLocation(location);
        auto* skeleton = new CalCoreSkeleton();
        for (int b = 0; b < kBones; ++b) {
            auto* bone = new CalCoreBone("seg" + std::to_string(b + 1));
            bone->setCoreSkeleton(skeleton);
            const BoneState state = stateOf(rest[b]);
            CalQuaternion inverse = state.rotation;
            inverse.conjugate();
            CalVector translation(-state.translation.x, -state.translation.y, -state.translation.z);
            translation *= inverse;
            bone->setRotationBoneSpace(inverse);
            bone->setTranslationBoneSpace(translation);
            skeleton->addCoreBone(bone);
        }
        core.setCoreSkeleton(skeleton);
        auto* mesh = new CalCoreMesh();
        for (const Submesh& generated : r.submeshes)
            mesh->addCoreSubmesh(coreSubmesh(generated));
        const int meshId = core.addCoreMesh(mesh);
        model = new CalModel(&core);
        model->attachMesh(meshId);
        model->getPhysique()->setNormalization(true);
        for (int b = 0; b < kBones; ++b)
            bones.push_back(model->getSkeleton()->getBone(b));
        for (int s = 0; s < kSubmeshes; ++s) {
            submeshes.push_back(model->getMesh(meshId)->getSubmesh(s));
            buffers.emplace_back(6 * r.submeshes[s].influences.size());
        }
        for (const auto& angles : r.poses) {
            tarn.pose(angles);
            std::vector<BoneState> states;
            for (int b = 0; b < kBones; ++b)
                states.push_back(stateOf(tarn.boneTransform(b)));
            frames.push_back(states);
        }
    }

    ~Cal3dSkin() { delete model; }
    Cal3dSkin(const Cal3dSkin&) = delete;
    Cal3dSkin& operator=(const Cal3dSkin&) = delete;

    static CalCoreSubmesh* coreSubmesh(const Submesh& generated)
    {
        auto* submesh = new CalCoreSubmesh();
        const int count = static_cast<int>(generated.influences.size());
        const int faces = static_cast<int>(generated.faces.size());
        submesh->reserve(count, 0, faces, 0);
        for (int v = 0; v < count; ++v) {
            CalCoreSubmesh::Vertex vertex;
            const float* p = &generated.positions[3 * v];
            const float* n = &generated.normals[3 * v];
            vertex.position = CalVector(p[0], p[1], p[2]);
            vertex.normal = CalVector(n[0], n[1], n[2]);
            vertex.collapseId = -1;
            vertex.faceCollapseCount = 0;
            for (const Influence& in : generated.influences[v])
                vertex.vectorInfluence.push_back({in.bone, in.weight});
            submesh->setVertex(v, vertex);
        }
        for (int f = 0; f < faces; ++f) {
            CalCoreSubmesh::Face face;
            for (int i = 0; i < 3; ++i)
                face.vertexId[i] = generated.faces[f][i];
            submesh->setFace(f, face);
        }
        return submesh;
    }

    void frame(int f)
    {
        const std::vector<BoneState>& states = frames[f];
        for (int b = 0; b < kBones; ++b) {
            bones[b]->setTranslation(states[b].translation);
            bones[b]->setRotation(states[b].rotation);
            bones[b]->calculateState();
        }
        CalPhysique* physique = model->getPhysique();
        for (int s = 0; s < kSubmeshes; ++s)
            physique->calculateVerticesAndNormals(submeshes[s], buffers[s].data());
    }
};

Cal3dSkin& cal3dSkin()
{
    static Cal3dSkin skin;
    return skin;
}

void Deform_cal3d(benchmark::State& state)
{
    Cal3dSkin& cal = cal3dSkin();
    if (!cal.failure.empty()) {
        state.SkipWithError(cal.failure.c_str());
        return;
    }
    int f = 0;
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        cal.frame(f);
        f = (f + 1) % kFrames;
        benchmark::DoNotOptimize(cal.buffers[0].data());
        benchmark::ClobberMemory();
    }
    g_cal3dNsPerVertex = nsPerVertex(start, state);
    setCounters(state, g_cal3dNsPerVertex);
}
BENCHMARK(Deform_cal3d)->Unit(benchmark::kMillisecond);

// The largest position difference relative to the coordinate scale, and the largest difference of
// the normalised normals, over every vertex of every frame.
struct Agreement {
    double position = 0;
    double normal = 0;
};

Agreement agreement(TarnSkin& tarn, Cal3dSkin& cal)
{
    Agreement worst;
    for (int f = 0; f < kFrames; ++f) {
        tarn.pose(rig().poses[f]);
        cal.frame(f);
        for (int s = 0; s < kSubmeshes; ++s) {
            const float* p = tarn.meshes[s]->getVertices();
            const float* n = tarn.meshes[s]->getNormals();
            const std::vector<float>& theirs = cal.buffers[s];
            const int count = tarn.meshes[s]->getNumNodes();
            double scale = 1, position = 0;
            for (int v = 0; v < count; ++v) {
                const float* q = &theirs[6 * v];
                double length = 0;
                for (int i = 0; i < 3; ++i)
                    length += double(n[3 * v + i]) * n[3 * v + i];
                length = std::sqrt(length);
                for (int i = 0; i < 3; ++i) {
                    scale = std::max(scale, std::fabs(double(q[i])));
                    position = std::max(position, std::fabs(double(p[3 * v + i]) - q[i]));
                    const double normal = length > 0 ? std::fabs(n[3 * v + i] / length - q[3 + i]) : INFINITY;
                    worst.normal = std::max(worst.normal, normal);
                }
            }
            worst.position = std::max(worst.position, position / scale);
        }
    }
    return worst;
}

#endif

void Deform_tarn(benchmark::State& state)
{
    TarnSkin& tarn = tarnSkin();
    if (!tarn.failure.empty()) {
        state.SkipWithError(tarn.failure.c_str());
        return;
    }
    const Rig& r = rig();
    int f = 0;
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        tarn.pose(r.poses[f]);
        for (tnMeshGeometry* mesh : tarn.meshes)
            benchmark::DoNotOptimize(mesh->getVertices());
        f = (f + 1) % kFrames;
        benchmark::ClobberMemory();
    }
    g_tarnNsPerVertex = nsPerVertex(start, state);
    setCounters(state, g_tarnNsPerVertex);
#if TARN_BENCH_CAL3D
    Cal3dSkin& cal = cal3dSkin();
    if (!cal.failure.empty()) {
        state.SkipWithError(cal.failure.c_str());
        return;
    }
    if (g_cal3dNsPerVertex > 0)
        state.counters["ratio_to_cal3d"] = g_tarnNsPerVertex / g_cal3dNsPerVertex;
    const Agreement worst = agreement(tarn, cal);
    state.counters["position_error"] = worst.position;
    state.counters["normal_error"] = worst.normal;
    if (!(worst.position < kPositionTolerance))
        state.SkipWithError("the skin's positions are not Cal3D's");
    else if (!(worst.normal < kNormalTolerance))
        state.SkipWithError("the skin's normals do not point as Cal3D's");
#endif
}
BENCHMARK(Deform_tarn)->Unit(benchmark::kMillisecond);

}  // namespace
