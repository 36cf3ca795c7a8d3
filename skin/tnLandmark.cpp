/*
 * Positions a landmark by blending the motion of up to four segments, each slot holding a segment,
 * a weight and an offset. The offsets tie the rest pose to the segments' global matrices at the
 * time initialize runs, and getGlobal carries them through the matrices of the moment it is
 * called. The constructor does not work out offsets itself, so initialize must run while the
 * segments stand in their rest pose. Changing the rest pose or an influence runs it again.
 */
#include "tnLandmark.h"

#include "sg.h"
#include "sgFactory.h"
#include "tnFigure.h"
#include "tnFinite.h"
#include "tnMatrix.h"
#include "tnMessages.h"
#include "tnRigText.h"

namespace {

bool isSlot(int i) { return i >= 0 && i < 4; }

// A weight the blend can carry; else reported, and the slot it was for stays empty.
bool usableWeight(float weight, const char* name)
{
    if (usableRigFraction(weight))
        return true;
    error("error: landmark %s influence weight %g is refused\n", name ? name : "(nil)",
          static_cast<double>(weight));
    return false;
}

}  // namespace

tnLandmarkImpl* tnLandmarkImpl::create(char* name, gMatrix tPose, tnSegment** segments,
                                       float* weights)
{
    return new tnLandmarkImpl(name, tPose, segments, weights);
}

void tnLandmarkImpl::destroy(tnLandmarkImpl* landmark) { delete landmark; }

tnLandmarkImpl::tnLandmarkImpl(char* name, gMatrix tPose, tnSegment** segments, float* weights)
{
    for (int i = 0; i < 4; i++) {
        // Without a weights array each slot keeps its segment and gets weight 0; a refused weight
        // clears the segment too.
        const bool usable = !weights || usableWeight(weights[i], name);
        m_segments[i] = segments && usable ? segments[i] : nullptr;
        m_weights[i] = weights && usable ? weights[i] : 0.0f;
    }
    setName(name);
    // Named by the figure of the first slot that has a segment (an unmatched bone leaves slot 0
    // empty); with none the full name is the name alone.
    tnSegment* first = nullptr;
    for (int i = 0; i < 4 && first == nullptr; i++)
        first = m_segments[i].get();
    tnFigure* figure = first ? first->getFigure() : nullptr;
    setFullName(figure ? figure->getName() : nullptr, name);
    if (allFinite(tPose))
        m_tPose = tPose;
    else
        error("error: landmark %s rest pose is not finite: the identity is kept\n",
              name ? name : "(nil)");
    if (sg::factory != nullptr)
        m_sg = sg::factory->sgMakeLandmark(this);
    if (m_sg)
        m_sg->build();
}

tnLandmarkImpl::~tnLandmarkImpl()
{
    // The scene object is taken down before it is deleted, the reverse of the constructor's make
    // and build.
    if (m_sg) {
        m_sg->unBuild();
        delete m_sg;
    }
}

void tnLandmarkImpl::initialize()
{
    for (int i = 0; i < 4; i++) {
        tnSegment* segment = m_segments[i].get();
        if (segment == nullptr)
            continue;
        gMatrix g;
        segment->getGlobal(g);
        float t[3] = {m_tPose.m[3][0] - g.m[3][0], m_tPose.m[3][1] - g.m[3][1],
                      m_tPose.m[3][2] - g.m[3][2]};
        // The segment's position is already subtracted in t, so the translation is cleared and
        // only the rotation part is undone. A rest position (3, 5, 0) on an unrotated segment at
        // (1, 5, 0) gives the offset (2, 0, 0).
        g.setTranslation(gVector());
        g.inverse();
        vecmult(t, t, g.m);
        m_offsets[i].setTranslation(gVector(t[0], t[1], t[2]));
    }
}

void tnLandmarkImpl::setTPoseMatrix(gMatrix m)
{
    m_tPose = m;
    initialize();
}

void tnLandmarkImpl::getGlobal(gMatrix& m)
{
    // Orientation stays that of the rest pose; only the translation is replaced by the blend.
    m = m_tPose;
    float p[3] = {0, 0, 0};
    for (int i = 0; i < 4; i++) {
        tnSegment* segment = m_segments[i].get();
        if (segment == nullptr)
            break;
        gMatrix g;
        segment->getGlobal(g);
        float q[3];
        // The weights are not divided by their sum. With weights 0.75 and 0.25, carried x values
        // of 4 and 8 give 5.
        vecmult(q, m_offsets[i].m[3], g.m);
        for (int k = 0; k < 3; k++)
            p[k] += m_weights[i] * q[k];
    }
    m.setTranslation(gVector(p[0], p[1], p[2]));
}

void tnLandmarkImpl::setVisibility(int visible)
{
    m_visible = visible;
    setTimestamp();
}

tnSegment* tnLandmarkImpl::getInfluenceSegment(int i) { return isSlot(i) ? m_segments[i].get() : nullptr; }

float tnLandmarkImpl::getInfluenceWeight(int i) { return isSlot(i) ? m_weights[i] : 0.0f; }

void tnLandmarkImpl::getInfluenceOffset(int i, gMatrix& m)
{
    if (isSlot(i))
        m = m_offsets[i];
}

void tnLandmarkImpl::setInfluence(int i, tnSegment* segment, float weight)
{
    if (!isSlot(i) || !usableWeight(weight, getName()))
        return;
    m_segments[i] = segment;
    m_weights[i] = weight;
    // Offsets of all filled slots are taken afresh from the segments' current matrices, so a call
    // in another pose shifts the other influences as well.
    initialize();
}
