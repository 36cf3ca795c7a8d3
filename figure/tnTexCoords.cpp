// Texture coordinates of a face projected from a site through the corners of a reference face.
#include "tnTexCoords.h"

#include <cmath>
#include <cstdio>

#include "Dstruct.h"
#include "gMatrix.h"
#include "psurf.h"
#include "sgFactory.h"
#include "tnFinite.h"
#include "tnJointFunctions.h"
#include "tnMatrix.h"
#include "tnMessages.h"
#include "tnPsurf.h"
#include "tnSegmentImp.h"
#include "tnSite.h"

namespace {

// A missing array or one that is not finite would give texture coordinates of NaN.
bool usable(const void* p, const char* routine)
{
    if (p == nullptr)
        error("%s: nothing to read or fill\n", routine);
    return p != nullptr;
}

bool finiteInput(bool finite, const char* routine)
{
    if (!finite)
        error("%s: a point or frame that is not finite is refused\n", routine);
    return finite;
}

}  // namespace

// Perspective projection with the frame's origin as the eye and its third axis as the line of
// sight. For an identity frame, (2,1,4) gives (0.5,0.25). The length of d cancels in the division.
// A point level with the eye has w 0 and gives values that are not finite, which bilinearinterp
// refuses.
int projectit(float out[2], float p[3], gMatrix* frame)
{
    if (!usable(out, "projectit") || !usable(p, "projectit") || !usable(frame, "projectit") ||
        !finiteInput(allFinite(p, 3) && allFinite(*frame), "projectit"))
        return 0;
    float d[3];
    vecsub(d, p, frame->m[3]);
    unitize(d);
    float w = dotproduct(frame->m[2], d);
    out[0] = dotproduct(frame->m[0], d) / w;
    out[1] = dotproduct(frame->m[1], d) / w;
    return 1;
}

// Finds where pt lies in the quadrilateral q, with s running from edge 0-3 to edge 1-2 and t along
// those edges. Nothing is clamped, so a point outside gives values beyond 0 to 1.
int bilinearinterp(float* s, float* t, float pt[2], float q[4][2])
{
    if (!usable(s, "bilinearinterp") || !usable(t, "bilinearinterp") ||
        !usable(pt, "bilinearinterp") || !usable(q, "bilinearinterp") ||
        !finiteInput(allFinite(pt, 2) && allFinite(&q[0][0], 8), "bilinearinterp"))
        return 0;
    // j is the coordinate in which edge 0-3 spans more, so that the division by that span is not
    // by the smaller of the two.
    int j = std::fabs(static_cast<double>(q[3][1] - q[0][1])) >
                    std::fabs(static_cast<double>(q[3][0] - q[0][0]))
                ? 1
                : 0;
    int k = 1 - j;
    // a and b are the fractions at which the line through pt of constant j crosses the two edges,
    // e and f the k coordinates there. For corners (0,0), (4,0), (4,2), (0,2) and pt (1,1), j is
    // 1, a and b are 0.5, e is 0 and f is 4, giving s 0.25 and t 0.5.
    float a = (pt[j] - q[0][j]) / (q[3][j] - q[0][j]);
    float e = (1 - a) * q[0][k] + a * q[3][k];
    float b = (pt[j] - q[1][j]) / (q[2][j] - q[1][j]);
    float f = (1 - b) * q[1][k] + b * q[2][k];
    *s = (pt[k] - e) / (f - e);
    *t = (1 - *s) * a + *s * b;
    return 1;
}

void pmat(float m[][4], char* label)
{
    info("%s\n", label ? label : "");
    for (int i = 0; i < 3; i++)
        info("%g %g %g\n", m[i][0], m[i][1], m[i][2]);
}

namespace {

// A face of the surface with at least the vertices asked for; reported when it is not there.
bool checkFace(tnSegment* segment, tnPsurf* surface, int face, int vertices)
{
    // The order matters: the face index is tested before it is used, and the vertex count is read
    // only after its field has been requested.
    if (surface != nullptr && face >= 0 && face < surface->nfaces &&
        getpsurffields(surface, 0x801) == 0 && surface->nfacenodes[face] >= vertices)
        return true;
    error("genTexCoordsFace: segment %s has no face %d of %d vertices\n",
          segment->getFullName() ? segment->getFullName() : "", face, vertices);
    return false;
}

}  // namespace

void tnSegmentImp::genTexCoordsFace(tnSite* projector, int face, tnSegment* reference, int refFace)
{
    auto* refSurface = reference ? static_cast<tnPsurf*>(reference->getGeometry()) : nullptr;
    if (projector == nullptr || reference == nullptr || !checkFace(this, m_psurf, face, 0) ||
        !checkFace(reference, refSurface, refFace, 4))
        return;
    bool trace = debugOn(dbg::get);
    gMatrix p;
    gMatrix r;
    GetSiteGlobal(projector, &p);
    reference->getGlobal(&r);
    float corners[4][2];
    float world[3];
    // The four corners are projected before the face's texture coordinates are touched, so a
    // refused corner leaves the surface unchanged.
    for (int i = 0; i < 4; i++) {
        vecmult(world, refSurface->nodes[refSurface->facenodes[refFace][i]], r.m);
        if (!projectit(corners[i], world, &p))
            return;
        if (trace)
            std::printf("genTexCoords: %d: %.4f %.4f\n", i, corners[i][0], corners[i][1]);
    }
    gMatrix g;
    GetSegmentGlobal(this, &g);
    getpsurffields(m_psurf, tnGeometry::FACE_TEXTURE);
    m_psurf->initTexCoordsFace(face);
    if (trace)
        std::printf("genTexCoords: mapping...");
    for (int i = 0; i < m_psurf->nfacenodes[face]; i++) {
        float* node = m_psurf->nodes[m_psurf->facenodes[face][i]];
        float projected[2];
        float s = 0;
        float t = 0;
        vecmult(world, node, g.m);
        // A vertex that cannot be mapped is skipped and keeps what initTexCoordsFace left for it;
        // the others still get theirs.
        if (!projectit(projected, world, &p) || !bilinearinterp(&s, &t, projected, corners))
            continue;
        m_psurf->setTexCoord(face, i, s, t);
        if (trace)
            std::printf("... %d: %.4f %.4f %.4f --> %.4f %.4f\n", i, node[0], node[1], node[2], s,
                        t);
    }
    if (m_sg != nullptr && m_sg->built())
        m_sg->updateGeometry(sgSegment::GEOMETRY_ALL);
    setModified(1);
}
