// The default display factory and the plain display nodes, which show nothing.
#include "sgFactory.h"

#include <cstdio>

#include "Dstruct.h"
#include "tnFigure.h"
#include "tnJoint.h"
#include "tnMaterial.h"
#include "tnSegment.h"
#include "tnSite.h"

// The default makers. A glyph of no known exact class gets null; the glyph classes and their
// nodes are not in the library yet, so every glyph does.

sgSegment* sgFactory::sgMakeSegment(tnSegment* segment)
{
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

sgGlyph* sgFactory::sgMakeGlyph(tnGlyph*)
{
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
    if (figure)
        name(figure->getName());
}

tnObject* sgFigure::getTR()
{
    return m_figure;
}

int sgFigure::update() { return 0; }
int sgFigure::build() { return 0; }
int sgFigure::unBuild() { return 0; }

// Segment.

sgSegment::sgSegment(tnSegment* segment) : m_segment(segment)
{
    if (segment)
        name(segment->getFullName());
}

sgSegment::~sgSegment()
{
    if (debugOn(dbg::update))
        printf("\t~sgSegment: deleting  [%s]\n", name() ? name() : "(null)");
}

tnObject* sgSegment::getTR()
{
    return m_segment;
}

int sgSegment::update() { return 0; }
int sgSegment::build() { return 0; }
int sgSegment::unBuild() { return 0; }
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
int sgMaterial::updateColors() { return 0; }
int sgMaterial::updateTextures() { return 0; }

// Landmark. Naming and getTR wait for the smooth-skin landmarks (tnLandmark).

sgLandmark::sgLandmark(tnLandmark* landmark) : m_landmark(landmark)
{
}

tnObject* sgLandmark::getTR()
{
    return nullptr;
}

int sgLandmark::update() { return 0; }
int sgLandmark::build() { return 0; }
int sgLandmark::unBuild() { return 0; }

// Mesh. Naming and getTR wait for the mesh geometry (tnMeshGeometry).

sgMesh::sgMesh(tnMeshGeometry* mesh) : m_mesh(mesh)
{
}

sgMesh::~sgMesh()
{
    if (debugOn(dbg::update))
        printf("\t~sgMesh: deleting  [%s]\n", name() ? name() : "(null)");
}

tnObject* sgMesh::getTR()
{
    return nullptr;
}

int sgMesh::update() { return 0; }
int sgMesh::build() { return 0; }
int sgMesh::unBuild() { return 0; }
int sgMesh::updateDisplay() { return 0; }
int sgMesh::setMaterial(tnMaterial*) { return 0; }

// Glyph base. getTR waits for the glyph class (tnGlyph).

sgGlyph::sgGlyph(tnGlyph* glyph) : m_glyph(glyph)
{
}

tnObject* sgGlyph::getTR()
{
    return nullptr;
}
