// A segment's geometry, materials and texture coordinates. These come with the segment-geometry
// work; until then each operation changes nothing and answers 0 or null.
#include "tnSegmentImp.h"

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

// Comes with the segment-geometry work.
int tnSegmentImp::setMaterial(tnMaterial*) { return 0; }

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
