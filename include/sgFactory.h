#pragma once
// sgFactory: the one display-node factory (sg::factory) that every displayable object asks for its
// node. The host passes its own subclass; this class itself is the default factory, whose makers
// create the plain nodes below, which show nothing. The plain nodes are also the bases of the
// host's own nodes: each keeps the library object it stands for.
#include "sg.h"

class gVector;
class tnASMXMLOccGlyph;
class tnFigure;
class tnGhostGlyph;
class tnGlyph;
class tnJoint;
class tnLandmark;
class tnMaterial;
class tnMeshGeometry;
class tnProjectionGlyph;
class tnSegment;
class tnSegmentTraceGlyph;
class tnSite;
class tnSiteGlyph;
class tnViewConeGlyph;

class sgFigure;
class sgGlyph;
class sgJoint;
class sgLandmark;
class sgMaterial;
class sgMesh;
class sgSegment;
class sgSite;

class sgFactory {
public:
    // Each may return null: the object then has no node.
    virtual sgSegment* sgMakeSegment(tnSegment* segment);
    virtual sgSite* sgMakeSite(tnSite* site);
    virtual sgFigure* sgMakeFigure(tnFigure* figure);
    virtual sgJoint* sgMakeJoint(tnJoint* joint);
    virtual sgMaterial* sgMakeMaterial(tnMaterial* material);
    // Chooses by the glyph's exact class; any other class, a subclass included, gets null.
    virtual sgGlyph* sgMakeGlyph(tnGlyph* glyph);
    virtual sgLandmark* sgMakeLandmark(tnLandmark* landmark);
    virtual sgMesh* sgMakeMesh(tnMeshGeometry* mesh);
};

// The plain nodes: update(), build() and unBuild() do nothing and return 0, as do the extra slots.
// Each node is owned by the object it stands for, which deletes it before it goes itself, so the
// node's pointer back to its object never outlives the object.

class sgFigure : public sg {
public:
    // Named with the figure's name.
    explicit sgFigure(tnFigure* figure);
    tnObject* getTR() override;
    int update() override;
    int build() override;
    int unBuild() override;

protected:
    tnFigure* m_figure;
};

class sgSegment : public sg {
public:
    // What changed of the segment's surface (names are ours).
    enum updateGeometryFlag {
        GEOMETRY_NODES = 0x1,    // node positions
        GEOMETRY_ALL = 0xFFFF,   // everything
    };

    // Named with the segment's full name.
    explicit sgSegment(tnSegment* segment);
    ~sgSegment() override;
    tnObject* getTR() override;
    int update() override;
    int build() override;
    int unBuild() override;
    virtual int setMaterial(tnMaterial* material);
    virtual int updateGeometry(updateGeometryFlag flag);
    virtual int scale();

protected:
    tnSegment* m_segment;
};

class sgSite : public sg {
public:
    // Named with the site's full name.
    explicit sgSite(tnSite* site);
    tnObject* getTR() override;
    int update() override;
    int build() override;
    int unBuild() override;

protected:
    tnSite* m_site;
};

class sgJoint : public sg {
public:
    // Named with the joint's full name.
    explicit sgJoint(tnJoint* joint);
    tnObject* getTR() override;
    int update() override;
    int build() override;
    int unBuild() override;

protected:
    tnJoint* m_joint;
};

class sgMaterial : public sg {
public:
    // Named with the material's name.
    explicit sgMaterial(tnMaterial* material);
    tnObject* getTR() override;
    int update() override;
    int build() override;
    int unBuild() override;
    virtual int updateColors();
    virtual int updateTextures();

protected:
    tnMaterial* m_material;
};

class sgLandmark : public sg {
public:
    // Named with the landmark's full name.
    explicit sgLandmark(tnLandmark* landmark);
    tnObject* getTR() override;
    int update() override;
    int build() override;
    int unBuild() override;

protected:
    tnLandmark* m_landmark;
};

class sgMesh : public sg {
public:
    // Named with the mesh's name.
    explicit sgMesh(tnMeshGeometry* mesh);
    ~sgMesh() override;
    tnObject* getTR() override;
    int update() override;
    int build() override;
    int unBuild() override;
    virtual int updateDisplay();
    // Never called by the library: the host's own use.
    virtual int setMaterial(tnMaterial* material);

protected:
    tnMeshGeometry* m_mesh;
};

// The base of the glyph nodes; the glyph names its node itself.
class sgGlyph : public sg {
public:
    tnObject* getTR() override;
    int update() override = 0;
    int build() override = 0;
    int unBuild() override = 0;
    // The glyph's display setting.
    virtual int getDisplay() = 0;

protected:
    explicit sgGlyph(tnGlyph* glyph);

    tnGlyph* m_glyph;
};

// The plain glyph nodes; getDisplay() answers the glyph's own display setting.

class sgViewConeGlyph : public sgGlyph {
public:
    explicit sgViewConeGlyph(tnViewConeGlyph* glyph);
    int update() override;
    int build() override;
    int unBuild() override;
    int getDisplay() override;
};

class sgSiteGlyph : public sgGlyph {
public:
    explicit sgSiteGlyph(tnSiteGlyph* glyph);
    int update() override;
    int build() override;
    int unBuild() override;
    int getDisplay() override;
};

class sgSegmentTraceGlyph : public sgGlyph {
public:
    explicit sgSegmentTraceGlyph(tnSegmentTraceGlyph* glyph);
    int update() override;
    int build() override;
    int unBuild() override;
    int getDisplay() override;
};

class sgGhostGlyph : public sgGlyph {
public:
    explicit sgGhostGlyph(tnGhostGlyph* glyph);
    int update() override;
    int build() override;
    int unBuild() override;
    int getDisplay() override;
    // Makes one ghost of the figure as it stands.
    virtual void createInstance();
};

class sgProjectionGlyph : public sgGlyph {
public:
    explicit sgProjectionGlyph(tnProjectionGlyph* glyph);
    int update() override;
    int build() override;
    int unBuild() override;
    int getDisplay() override;
};

class sgASMXMLOccGlyph : public sgGlyph {
public:
    explicit sgASMXMLOccGlyph(tnASMXMLOccGlyph* glyph);
    int update() override;
    int build() override;
    int unBuild() override;
    // 0 here: the occurrence's visibility is the host's to show.
    int getDisplay() override;
    // The box of the shown geometry (in the world when world is set); 0 when there is none.
    virtual int getBoundingBox(gVector* min, gVector* max, int world);
};
