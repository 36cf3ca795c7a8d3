// The default display factory and the plain display nodes, which show nothing.
#include "sgFactory.h"

#include <cstdio>

#include "Dstruct.h"
#include "tnASMXMLObject.h"
#include "tnFigure.h"
#include "tnGlyph.h"
#include "tnJoint.h"
#include "tnLandmark.h"
#include "tnMaterial.h"
#include "tnMeshGeometry.h"
#include "tnSegment.h"
#include "tnSite.h"
#include "tnType.h"

// The default makers.

sgSegment* sgFactory::sgMakeSegment(tnSegment* segment)
{
    // The node is returned to the caller to keep; sg::RebuildDB stores it on the segment through
    // setSG and then builds it.
    return new sgSegment(segment);
}

sgSite* sgFactory::sgMakeSite(tnSite* site)
{
    return new sgSite(site);
}

sgFigure* sgFactory::sgMakeFigure(tnFigure* figure)
{
    return new sgFigure(figure);
}

sgJoint* sgFactory::sgMakeJoint(tnJoint* joint)
{
    return new sgJoint(joint);
}

sgMaterial* sgFactory::sgMakeMaterial(tnMaterial* material)
{
    return new sgMaterial(material);
}

sgGlyph* sgFactory::sgMakeGlyph(tnGlyph* glyph)
{
    // The class is chosen by exact type, so a type derived from one of these matches nothing and
    // gets no node. The equality test is also what justifies each static_cast, and since at most
    // one test can match, their order does not matter.
    tnType* type = glyph ? glyph->getType() : nullptr;
    if (!type)
        return nullptr;
    if (type == tnViewConeGlyph::getClassType())
        return new sgViewConeGlyph(static_cast<tnViewConeGlyph*>(glyph));
    if (type == tnSiteGlyph::getClassType())
        return new sgSiteGlyph(static_cast<tnSiteGlyph*>(glyph));
    if (type == tnSegmentTraceGlyph::getClassType())
        return new sgSegmentTraceGlyph(static_cast<tnSegmentTraceGlyph*>(glyph));
    if (type == tnGhostGlyph::getClassType())
        return new sgGhostGlyph(static_cast<tnGhostGlyph*>(glyph));
    if (type == tnProjectionGlyph::getClassType())
        return new sgProjectionGlyph(static_cast<tnProjectionGlyph*>(glyph));
    if (type == tnASMXMLOccGlyph::getClassType())
        return new sgASMXMLOccGlyph(static_cast<tnASMXMLOccGlyph*>(glyph));
    // A glyph of another type has no display node. Callers must accept null, as buildIfNeeded in
    // sg.cpp does.
    return nullptr;
}

sgLandmark* sgFactory::sgMakeLandmark(tnLandmark* landmark)
{
    return new sgLandmark(landmark);
}

sgMesh* sgFactory::sgMakeMesh(tnMeshGeometry* mesh)
{
    return new sgMesh(mesh);
}

// Figure.

sgFigure::sgFigure(tnFigure* figure) : m_figure(figure)
{
    // name() copies the text, so a later renaming of the figure does not reach the node. Without a
    // figure the node stays unnamed.
    if (figure)
        name(figure->getName());
}

tnObject* sgFigure::getTR()
{
    // sg::Update compares this object's timestamp with the node's to decide on an update, and
    // passes over nodes that return null here.
    return m_figure;
}

// Overrides the base version, which would print a warning on each call. The 0 adds nothing to the
// sum of sg::Update, though the node still counts as updated and takes over the figure's
// timestamp.
int sgFigure::update() { return 0; }
// Does nothing, not even set the built mark that buildIfNeeded in sg.cpp asks for.
int sgFigure::build() { return 0; }
int sgFigure::unBuild() { return 0; }

// Segment.

sgSegment::sgSegment(tnSegment* segment) : m_segment(segment)
{
    // Uses the full name, where figures, materials and meshes use the plain one.
    if (segment)
        name(segment->getFullName());
}

sgSegment::~sgSegment()
{
    // Prints the node's own copy of the name, so the segment itself need not exist any more. The
    // base destructor runs next and prints its line under the same switch.
    if (debugOn(dbg::update))
        printf("\t~sgSegment: deleting  [%s]\n", name() ? name() : "(null)");
}

tnObject* sgSegment::getTR()
{
    return m_segment;
}

// Like the figure's, these overrides keep the node quiet in rebuilds and update walks. A factory
// that really displays something returns nodes with working versions.
int sgSegment::update() { return 0; }
int sgSegment::build() { return 0; }
int sgSegment::unBuild() { return 0; }
// The material is ignored and not remembered.
int sgSegment::setMaterial(tnMaterial*) { return 0; }
int sgSegment::updateGeometry(updateGeometryFlag) { return 0; }
int sgSegment::scale() { return 0; }

// Site.

sgSite::sgSite(tnSite* site) : m_site(site)
{
    if (site)
        name(site->getFullName());
}

tnObject* sgSite::getTR()
{
    return m_site;
}

// For a plain site, an out-of-date transform alone does not lead sg::Update here; it takes a newer
// timestamp or the override.
int sgSite::update() { return 0; }
int sgSite::build() { return 0; }
int sgSite::unBuild() { return 0; }

// Joint.

sgJoint::sgJoint(tnJoint* joint) : m_joint(joint)
{
    if (joint)
        name(joint->getFullName());
}

tnObject* sgJoint::getTR()
{
    return m_joint;
}

int sgJoint::update() { return 0; }
int sgJoint::build() { return 0; }
int sgJoint::unBuild() { return 0; }

// Material.

sgMaterial::sgMaterial(tnMaterial* material) : m_material(material)
{
    if (material)
        name(material->getName());
}

tnObject* sgMaterial::getTR()
{
    return m_material;
}

int sgMaterial::update() { return 0; }
int sgMaterial::build() { return 0; }
int sgMaterial::unBuild() { return 0; }
// Colours and textures have nothing to act on here, so both calls just report 0.
int sgMaterial::updateColors() { return 0; }
int sgMaterial::updateTextures() { return 0; }

// Landmark.

sgLandmark::sgLandmark(tnLandmark* landmark) : m_landmark(landmark)
{
    if (landmark)
        name(landmark->getFullName());
}

tnObject* sgLandmark::getTR()
{
    return m_landmark;
}

int sgLandmark::update() { return 0; }
int sgLandmark::build() { return 0; }
int sgLandmark::unBuild() { return 0; }

// Mesh.

sgMesh::sgMesh(tnMeshGeometry* mesh) : m_mesh(mesh)
{
    if (mesh)
        name(mesh->getName());
}

sgMesh::~sgMesh()
{
    // As with segments, only the node's own name is read, not the mesh.
    if (debugOn(dbg::update))
        printf("\t~sgMesh: deleting  [%s]\n", name() ? name() : "(null)");
}

tnObject* sgMesh::getTR()
{
    return m_mesh;
}

int sgMesh::update() { return 0; }
int sgMesh::build() { return 0; }
int sgMesh::unBuild() { return 0; }
// Separate from update() and equally empty: no display data is kept for a mesh.
int sgMesh::updateDisplay() { return 0; }
int sgMesh::setMaterial(tnMaterial*) { return 0; }

// Glyphs.

sgGlyph::sgGlyph(tnGlyph* glyph) : m_glyph(glyph)
{
}

tnObject* sgGlyph::getTR()
{
    // Serves all the glyph nodes below, none of which overrides it in this set of definitions.
    return m_glyph;
}

// Glyph constructors set no name, unlike the other nodes, so debug output shows "(null)" for them
// unless name() is called later.
sgViewConeGlyph::sgViewConeGlyph(tnViewConeGlyph* glyph) : sgGlyph(glyph) {}
// For glyphs sg::Update disregards its override argument: this is reached only when the glyph is
// newer than the node or its transform is out of date.
int sgViewConeGlyph::update() { return 0; }
int sgViewConeGlyph::build() { return 0; }
int sgViewConeGlyph::unBuild() { return 0; }
// The answer comes from the glyph at each call and is not cached; without a glyph it is 0.
int sgViewConeGlyph::getDisplay() { return m_glyph ? m_glyph->getDisplay() : 0; }

sgSiteGlyph::sgSiteGlyph(tnSiteGlyph* glyph) : sgGlyph(glyph) {}
int sgSiteGlyph::update() { return 0; }
int sgSiteGlyph::build() { return 0; }
int sgSiteGlyph::unBuild() { return 0; }
int sgSiteGlyph::getDisplay() { return m_glyph ? m_glyph->getDisplay() : 0; }

sgSegmentTraceGlyph::sgSegmentTraceGlyph(tnSegmentTraceGlyph* glyph) : sgGlyph(glyph) {}
int sgSegmentTraceGlyph::update() { return 0; }
int sgSegmentTraceGlyph::build() { return 0; }
int sgSegmentTraceGlyph::unBuild() { return 0; }
int sgSegmentTraceGlyph::getDisplay() { return m_glyph ? m_glyph->getDisplay() : 0; }

sgGhostGlyph::sgGhostGlyph(tnGhostGlyph* glyph) : sgGlyph(glyph) {}
int sgGhostGlyph::update() { return 0; }
int sgGhostGlyph::build() { return 0; }
int sgGhostGlyph::unBuild() { return 0; }
int sgGhostGlyph::getDisplay() { return m_glyph ? m_glyph->getDisplay() : 0; }
// Makes nothing, so callers cannot count on an instance existing afterwards.
void sgGhostGlyph::createInstance() {}

sgProjectionGlyph::sgProjectionGlyph(tnProjectionGlyph* glyph) : sgGlyph(glyph) {}
int sgProjectionGlyph::update() { return 0; }
int sgProjectionGlyph::build() { return 0; }
int sgProjectionGlyph::unBuild() { return 0; }
int sgProjectionGlyph::getDisplay() { return m_glyph ? m_glyph->getDisplay() : 0; }

sgASMXMLOccGlyph::sgASMXMLOccGlyph(tnASMXMLOccGlyph* glyph) : sgGlyph(glyph) {}
int sgASMXMLOccGlyph::update() { return 0; }
int sgASMXMLOccGlyph::build() { return 0; }
int sgASMXMLOccGlyph::unBuild() { return 0; }
// Does not ask the glyph, unlike the other glyph nodes: the answer is 0 whatever the glyph's own
// display setting.
int sgASMXMLOccGlyph::getDisplay() { return 0; }
// Both vectors are left untouched, so a caller must not read a box from them after the 0.
int sgASMXMLOccGlyph::getBoundingBox(gVector*, gVector*, int) { return 0; }
