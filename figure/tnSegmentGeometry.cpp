// A segment's geometry, materials and texture coordinates. These come with the segment-geometry
// work; until then each operation changes nothing and answers 0 or null.
#include "tnSegmentImp.h"

#include <cstdlib>

#include "sgFactory.h"
#include "tnMaterialImp.h"
#include "tnPsurf.h"

// Comes with the segment-geometry work.
int tnSegmentImp::loadMaterials() { return 0; }

// Comes with the segment-geometry work.
void tnSegmentImp::applyScale(gVector&, int) {}

// Comes with the segment-geometry work.
void tnSegmentImp::scaleGeometry(gVector&) {}

// Comes with the segment-geometry work.
void tnSegmentImp::scaleFast(gVector&) {}

// Comes with the segment-geometry work.
void tnSegmentImp::getAbsoluteScale(gVector&) {}

// Comes with the segment-geometry work.
int tnSegmentImp::setMaterials(tnMaterial**, int) { return 0; }

// One material for the whole segment. Pointing the surface's faces at it comes with the
// segment-geometry work.
int tnSegmentImp::setMaterial(tnMaterial* material)
{
    if (material == nullptr)
        return 0;
    bool resized = m_materials != nullptr && m_nmaterials != 1;
    // The surface normally shares the segment's array; a reallocation moves both.
    bool shared = m_psurf != nullptr && m_psurf->attributes == m_materials;
    if (m_materials == nullptr || m_nmaterials != 1) {
        void* grown = std::realloc(m_materials, sizeof(tnMaterial*));
        if (grown == nullptr)
            return 0;
        m_materials = static_cast<tnMaterial**>(grown);
    }
    m_nmaterials = 1;
    m_materials[0] = material;
    if (m_psurf != nullptr) {
        if (!shared)
            std::free(m_psurf->attributes);
        m_psurf->attributes = m_materials;
        m_psurf->nattributes = 1;
        if (resized)
            setModified(1);
    }
    if (m_sg != nullptr)
        m_sg->setMaterial(material);
    static_cast<tnMaterialImp*>(material)->setMaterial(this);
    return 1;
}

// Comes with the segment-geometry work.
int tnSegmentImp::setFaceMaterial(int, tnMaterial*) { return 0; }

// Comes with the segment-geometry work.
int tnSegmentImp::replaceMaterial(tnMaterial*, tnMaterial*) { return 0; }

// The surface; other geometry is never answered here.
tnGeometry* tnSegmentImp::getGeometry() { return m_psurf; }

// Comes with the segment-geometry work (projected texture coordinates).
void tnSegmentImp::genTexCoordsFace(tnSite*, int, tnSegment*, int) {}

// Comes with the segment-geometry work.
void tnSegmentImp::transformGeometry(gMatrix) {}

// Comes with the segment-geometry work.
int tnSegmentImp::getClosestNode(gVector&) { return 0; }

// Comes with the segment-geometry work.
int tnSegmentImp::getClosestNode(gVector*) { return 0; }

// Comes with the segment-geometry work.
int tnSegmentImp::getNodeGlobal(int, gMatrix*) { return 0; }

// Comes with the segment-geometry work.
int tnSegmentImp::saveGeometryToFile(const char*, int) { return 0; }

// Comes with the segment-geometry work.
int tnSegmentImp::setGeometry(tnGeometry*) { return 0; }

// Comes with the segment-geometry work.
int tnSegmentImp::getMinDistance(tnSegment*, float*, float*, float) { return 0; }

// Comes with the segment-geometry work.
void tnSegmentImp::setNodeLocation(int, gVector&) {}

// Comes with the segment-geometry work.
int tnSegmentImp::getBoundingBox(gVector*, gVector*, int, int, gMatrix*) { return 0; }

// Comes with the segment-geometry work.
int tnSegmentImp::getCentroid(gVector*, int) { return 0; }

// Comes with the segment-geometry work.
void tnSegmentImp::setPsurfScaleSaved() {}
