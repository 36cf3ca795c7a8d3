/*
 * Turns landmarks and fixed directions into planes made of a point, a normal, a reverse normal and
 * an offset. Constructors only store their input; the geometry is worked out in build, from the
 * landmarks' global positions at that moment, so the landmarks must be in place before it is
 * called. A derived build fills in the point and both normals, then calls the base build, which
 * normalizes them, derives the offset and sets the built flag. When a needed part is missing, the
 * derived build returns early and that flag is left alone.
 */
#include "tnCrossSection.h"

#include <cmath>
#include <cstring>

#include "gMatrix.h"
#include "tnLandmark.h"
#include "tnMessages.h"

namespace {

// A null name is kept as the empty one.
char* copyName(const char* name)
{
    const char* text = name ? name : "";
    char* copy = new char[std::strlen(text) + 1];
    std::strcpy(copy, text);
    return copy;
}

// The landmark must not be null; both build methods check this first. Mirroring negates x alone,
// so (2, 5, 1) becomes (-2, 5, 1).
gVector positionOf(tnLandmark* landmark, int mirrored)
{
    gMatrix global;
    landmark->getGlobal(global);
    gVector p(global.m[3][0], global.m[3][1], global.m[3][2]);
    if (mirrored)
        p[0] = -p[0];
    return p;
}

bool hasEnds(const tnLandmarkLine* line)
{
    return line != nullptr && line->getHead() != nullptr && line->getTail() != nullptr;
}

// Head minus tail, both mirrored first when asked.
gVector lineDirection(const tnLandmarkLine* line, int mirrored)
{
    return positionOf(line->getHead(), mirrored) - positionOf(line->getTail(), mirrored);
}

bool nearZero(const gVector& v)
{
    return std::fabs(v[0]) < 5e-7f && std::fabs(v[1]) < 5e-7f && std::fabs(v[2]) < 5e-7f;
}

}  // namespace

// The name is copied, so the caller's buffer may go away after the call.
tnNormalLine::tnNormalLine(char* name, gVector direction)
    : m_direction(direction), m_name(copyName(name))
{
}

tnNormalLine::~tnNormalLine() { delete[] m_name; }

tnLandmarkLine::tnLandmarkLine(char* name, tnLandmark* head, tnLandmark* tail)
    : m_head(head), m_tail(tail), m_name(copyName(name))
{
}

tnLandmarkLine::~tnLandmarkLine() { delete[] m_name; }

tnCrossSection::tnCrossSection(char* name) : m_name(copyName(name)) {}

tnCrossSection::~tnCrossSection() { delete[] m_name; }

void tnCrossSection::build()
{
    m_normal.normalize();
    m_reverseNormal.normalize();
    // With this offset a point p on the plane gives m_normal * p + m_offset = 0. It must follow
    // the normalizing, or it would be scaled by the normal's old length.
    m_offset = -(m_normal * m_point);
    m_built = 1;
}

tnXSection_2lines::tnXSection_2lines(char* name, int breadthIsNormal, tnLandmarkLine* breadthLine,
                                     tnNormalLine* breadthNormal, int depthIsNormal,
                                     tnLandmarkLine* depthLine, tnNormalLine* depthNormal,
                                     int depthMirrored, int breadthMirrored)
    : tnCrossSection(name), m_breadthIsNormal(breadthIsNormal), m_breadthLine(breadthLine),
      m_breadthNormal(breadthNormal), m_depthIsNormal(depthIsNormal), m_depthLine(depthLine),
      m_depthNormal(depthNormal), m_depthMirrored(depthMirrored),
      m_breadthMirrored(breadthMirrored)
{
}

tnXSection_2lines::~tnXSection_2lines() = default;

void tnXSection_2lines::build()
{
    // A missing line, landmark or direction leaves the plane unbuilt with its zero vectors, which
    // a body section finds every vertex outside of; the landmark file reported the names.
    const bool breadthOk = m_breadthIsNormal ? m_breadthNormal != nullptr : hasEnds(m_breadthLine);
    const bool depthOk = m_depthIsNormal ? m_depthNormal != nullptr : hasEnds(m_depthLine);
    // With a normal breadth the point is the depth line's head, so that line must be there too.
    const bool pointOk = !m_breadthIsNormal || hasEnds(m_depthLine);
    if (!breadthOk || !depthOk || !pointOk)
        return;

    // A normal line is a direction without a position, so the point comes from a line with
    // landmarks, the breadth line first, mirrored by that line's own flag.
    m_point = m_breadthIsNormal ? positionOf(m_depthLine->getHead(), m_depthMirrored)
                                : positionOf(m_breadthLine->getHead(), m_breadthMirrored);
    gVector breadth = m_breadthIsNormal ? m_breadthNormal->getDirection()
                                        : lineDirection(m_breadthLine, m_breadthMirrored);
    gVector depth = m_depthIsNormal ? m_depthNormal->getDirection()
                                    : lineDirection(m_depthLine, m_depthMirrored);
    // Crossing the same two directions in the opposite order gives the opposite vector: if one
    // normal is (0, 1, 0), the other is (0, -1, 0).
    m_reverseNormal = depth;
    m_reverseNormal.cross(breadth);
    m_normal = breadth;
    m_normal.cross(depth);
    // Parallel directions, or one of zero length, cross to zero and leave no plane direction. This
    // is reported, and the base build still runs.
    if (nearZero(m_normal))
        error("error: cross section %s has a 0 normal vector. v1: %4.2f %4.2f %4.2f; v2: %4.2f "
              "%4.2f %4.2f\n",
              m_name, double(breadth[0]), double(breadth[1]), double(breadth[2]),
              double(depth[0]), double(depth[1]), double(depth[2]));
    tnCrossSection::build();
}

tnXSection_point_normal::tnXSection_point_normal(char* name, tnLandmark* landmark,
                                                 tnNormalLine* normal)
    : tnCrossSection(name), m_landmark(landmark), m_normalLine(normal)
{
}

tnXSection_point_normal::~tnXSection_point_normal() = default;

void tnXSection_point_normal::build()
{
    // Without its landmark or normal line the plane stays unbuilt, as for two lines.
    if (m_landmark == nullptr || m_normalLine == nullptr)
        return;
    m_point = positionOf(m_landmark, 0);
    m_normal = m_normalLine->getDirection();
    // The tests below compare exactly with 0: (0, 0, 1) gets the reverse (0, 0, -1), while (1, 1,
    // 0) is reported and m_reverseNormal keeps the value it had.
    const float x = m_normal[0], y = m_normal[1], z = m_normal[2];
    // Only a normal along an axis is turned around.
    if (x == 0 && y == 0)
        m_reverseNormal.set(0, 0, -z);
    else if (x == 0 && z == 0)
        m_reverseNormal.set(0, -y, 0);
    else if (y == 0 && z == 0)
        m_reverseNormal.set(-x, 0, 0);
    else
        error("ERROR: did not compute reverse normal for %s\n", m_name);
    tnCrossSection::build();
}
