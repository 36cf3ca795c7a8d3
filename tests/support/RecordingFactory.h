#pragma once
// A display factory for tests: its nodes derive from the plain nodes and record every call the
// library makes on them (made, built, unbuilt, updated, deleted, and the kind-specific slots), so
// a test can see which node was asked for what and when. Like a host, build() sets the node's
// built flag and unBuild() clears it; update() answers updateResult (1 unless a test changes it).
//
//     RecordingFactory factory;       // installed in sg::factory until it goes out of scope
//     ... make objects ...
//     EXPECT_EQ(1, factory.count("make", "segment"));
//     sg* node = factory.node("segment", "fig.arm");   // the live node of that kind and name
#include <set>
#include <string>
#include <vector>

#include "sgFactory.h"
#include "tnASMXMLObject.h"
#include "tnGlyph.h"

struct RecordedEvent {
    std::string what;  // "make", "build", "unBuild", "update", "delete", "setMaterial",
                       // "updateGeometry", "scale", "updateColors", "updateTextures",
                       // "updateDisplay", "createInstance", "getBoundingBox"
    std::string kind;  // "figure", "segment", "site", "joint", "material", "landmark", "mesh",
                       // "glyph"
    std::string name;  // the node's name at the time (empty while unnamed)
    const sg* node;
    tnObject* object;  // the node's getTR() when it was made
    int arg;           // updateGeometry's flag; 0 otherwise
};

class RecordingFactory : public sgFactory {
public:
    RecordingFactory() : m_previous(sg::factory)
    {
        events().clear();
        sg::factory = this;
    }
    ~RecordingFactory() { sg::factory = m_previous; }
    RecordingFactory(const RecordingFactory&) = delete;
    RecordingFactory& operator=(const RecordingFactory&) = delete;

    // Kinds whose maker answers null, as a host may.
    std::set<std::string> refused;
    // What every recording node's update() answers.
    static int& updateResult()
    {
        static int value = 1;
        return value;
    }

    static std::vector<RecordedEvent>& events()
    {
        static std::vector<RecordedEvent> list;
        return list;
    }
    void clear() { events().clear(); }

    // How many events of that kind (any kind for null) and, when given, that node name.
    static int count(const char* what, const char* kind = nullptr, const char* name = nullptr)
    {
        int n = 0;
        for (const RecordedEvent& e : events())
            if (e.what == what && (!kind || e.kind == kind) && (!name || e.name == name))
                ++n;
        return n;
    }
    // How many events of that kind for one node.
    static int countFor(const char* what, const sg* node)
    {
        int n = 0;
        for (const RecordedEvent& e : events())
            if (e.what == what && e.node == node)
                ++n;
        return n;
    }
    // The names of the nodes that got that event, in order.
    static std::vector<std::string> names(const char* what, const char* kind = nullptr)
    {
        std::vector<std::string> out;
        for (const RecordedEvent& e : events())
            if (e.what == what && (!kind || e.kind == kind))
                out.push_back(e.name);
        return out;
    }
    // The last node made of that kind for that object (null when none).
    static sg* nodeOf(const char* kind, const tnObject* object)
    {
        const sg* found = nullptr;
        for (const RecordedEvent& e : events())
            if (e.what == "make" && e.kind == kind && e.object == object)
                found = e.node;
        return const_cast<sg*>(found);
    }

    static void record(const char* what, const char* kind, const sg* node, tnObject* object,
                       int arg = 0)
    {
        events().push_back({what, kind, node->name() ? node->name() : "", node, object, arg});
    }

    sgSegment* sgMakeSegment(tnSegment* segment) override;
    sgSite* sgMakeSite(tnSite* site) override;
    sgFigure* sgMakeFigure(tnFigure* figure) override;
    sgJoint* sgMakeJoint(tnJoint* joint) override;
    sgMaterial* sgMakeMaterial(tnMaterial* material) override;
    sgGlyph* sgMakeGlyph(tnGlyph* glyph) override;
    sgLandmark* sgMakeLandmark(tnLandmark* landmark) override;
    sgMesh* sgMakeMesh(tnMeshGeometry* mesh) override;

private:
    bool refuses(const char* kind) const { return refused.count(kind) != 0; }

    sgFactory* m_previous;
};

// A plain node of one kind that records the sg calls made on it.
template <class Base, class Object>
class RecordingNode : public Base {
public:
    RecordingNode(Object* object, const char* kind) : Base(object), m_kind(kind)
    {
        m_object = this->getTR();
        RecordingFactory::record("make", m_kind, this, m_object);
    }
    ~RecordingNode() override { RecordingFactory::record("delete", m_kind, this, m_object); }

    int update() override
    {
        RecordingFactory::record("update", m_kind, this, m_object);
        return RecordingFactory::updateResult();
    }
    int build() override
    {
        this->built(1);
        RecordingFactory::record("build", m_kind, this, m_object);
        return 0;
    }
    int unBuild() override
    {
        this->built(0);
        RecordingFactory::record("unBuild", m_kind, this, m_object);
        return 0;
    }

protected:
    void note(const char* what, int arg = 0)
    {
        RecordingFactory::record(what, m_kind, this, m_object, arg);
    }

private:
    const char* m_kind;
    tnObject* m_object;
};

class RecordingSegment : public RecordingNode<sgSegment, tnSegment> {
public:
    explicit RecordingSegment(tnSegment* segment) : RecordingNode(segment, "segment") {}
    int setMaterial(tnMaterial*) override
    {
        note("setMaterial");
        return 0;
    }
    int updateGeometry(updateGeometryFlag flag) override
    {
        note("updateGeometry", flag);
        return 0;
    }
    int scale() override
    {
        note("scale");
        return 0;
    }
};

class RecordingMaterial : public RecordingNode<sgMaterial, tnMaterial> {
public:
    explicit RecordingMaterial(tnMaterial* material) : RecordingNode(material, "material") {}
    int updateColors() override
    {
        note("updateColors");
        return 0;
    }
    int updateTextures() override
    {
        note("updateTextures");
        return 0;
    }
};

class RecordingMesh : public RecordingNode<sgMesh, tnMeshGeometry> {
public:
    explicit RecordingMesh(tnMeshGeometry* mesh) : RecordingNode(mesh, "mesh") {}
    int updateDisplay() override
    {
        note("updateDisplay");
        return 0;
    }
};

// Glyph nodes: ghosts and occurrences get nodes of their own classes (their extra slots are
// called through them); every other glyph a plain recording node.
class RecordingGlyph : public RecordingNode<sgGlyph, tnGlyph> {
public:
    explicit RecordingGlyph(tnGlyph* glyph) : RecordingNode(glyph, "glyph") {}
    int getDisplay() override { return m_glyph->getDisplay(); }
};

class RecordingGhost : public RecordingNode<sgGhostGlyph, tnGhostGlyph> {
public:
    explicit RecordingGhost(tnGhostGlyph* glyph) : RecordingNode(glyph, "glyph") {}
    void createInstance() override { note("createInstance"); }
};

class RecordingOccurrence : public RecordingNode<sgASMXMLOccGlyph, tnASMXMLOccGlyph> {
public:
    explicit RecordingOccurrence(tnASMXMLOccGlyph* glyph) : RecordingNode(glyph, "glyph") {}
    // A unit box about the origin.
    int getBoundingBox(gVector* min, gVector* max, int world) override
    {
        note("getBoundingBox", world);
        *min = gVector(-1, -1, -1);
        *max = gVector(1, 1, 1);
        return 1;
    }
};

inline sgGlyph* RecordingFactory::sgMakeGlyph(tnGlyph* glyph)
{
    if (refuses("glyph"))
        return nullptr;
    if (glyph->getType() == tnGhostGlyph::getClassType())
        return new RecordingGhost(static_cast<tnGhostGlyph*>(glyph));
    if (glyph->getType() == tnASMXMLOccGlyph::getClassType())
        return new RecordingOccurrence(static_cast<tnASMXMLOccGlyph*>(glyph));
    return new RecordingGlyph(glyph);
}

inline sgSegment* RecordingFactory::sgMakeSegment(tnSegment* segment)
{
    return refuses("segment") ? nullptr : new RecordingSegment(segment);
}

inline sgSite* RecordingFactory::sgMakeSite(tnSite* site)
{
    return refuses("site") ? nullptr : new RecordingNode<sgSite, tnSite>(site, "site");
}

inline sgFigure* RecordingFactory::sgMakeFigure(tnFigure* figure)
{
    return refuses("figure") ? nullptr : new RecordingNode<sgFigure, tnFigure>(figure, "figure");
}

inline sgJoint* RecordingFactory::sgMakeJoint(tnJoint* joint)
{
    return refuses("joint") ? nullptr : new RecordingNode<sgJoint, tnJoint>(joint, "joint");
}

inline sgMaterial* RecordingFactory::sgMakeMaterial(tnMaterial* material)
{
    return refuses("material") ? nullptr : new RecordingMaterial(material);
}

inline sgLandmark* RecordingFactory::sgMakeLandmark(tnLandmark* landmark)
{
    return refuses("landmark") ? nullptr
                               : new RecordingNode<sgLandmark, tnLandmark>(landmark, "landmark");
}

inline sgMesh* RecordingFactory::sgMakeMesh(tnMeshGeometry* mesh)
{
    return refuses("mesh") ? nullptr : new RecordingMesh(mesh);
}
