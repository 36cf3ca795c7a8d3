// The shoulder correction: where the torso mesh reaches past a shoulder joint within the breadth of
// the upper arm, its cross-section is graded from the unchanged torso at the joint toward the upper
// arm's new breadth and depth, so that the torso meets the scaled arm.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "tnFigure.h"
#include "tnMeshGeometry.h"
#include "tnSite.h"
#include "tnSkinAnthroRatio.h"
#include "tnSkinAnthroTorsoParts.h"
#include "tnSmoothSkin.h"
#include "tnSmoothSkinAnthroImp.h"

namespace skinShoulders {

struct Side {
    const char* joint;
    const char* arm;
    // The grading factor above the arm's axis; below it, or on it, both sides take kBelowAxis.
    float aboveAxis;
};
const Side kSides[] = {{"right_upper_arm.proximal", "bicep_right", 0.75f},
                       {"left_upper_arm.proximal", "bicep_left", 1.0f}};
constexpr float kBelowAxis = 0.8f;
// Only torso nodes at least this far above the arm mesh's lowest breadth coordinate are reshaped.
constexpr double kClearance = 3.5;

// The extent of a mesh without nodes.
const float kEmptySpan[6] = {1000, -1000, 1000, -1000, 1000, -1000};

// The slope of a factor running from 1 at the joint to rate at the arm mesh's nearest z; 0 when
// that z is 0.
float slope(float rate, float nearest)
{
    const float s = nearest != 0 ? (rate - 1) / nearest : 0.0f;
    return std::isfinite(s) ? s : 0.0f;
}

}  // namespace skinShoulders

// A missing site or mesh has the extent of a mesh without nodes, within which nothing lies.
void tnSmoothSkinAnthroImp::_getSpan_(tnSite* site, tnMeshGeometry* mesh, float* const span)
{
    if (!span)
        return;
    std::copy(std::begin(skinShoulders::kEmptySpan), std::end(skinShoulders::kEmptySpan), span);
    skinTorsoParts::NodeFrame frame;
    if (!site || !mesh || !frame.set(site, human ? human->getFigure() : mesh->getFigure(), "_getSpan_"))
        return;
    for (int i = 0; i < mesh->getNumNodes(); ++i) {
        gVector stored;
        mesh->getNodeCoords(i, stored);
        const gVector p = frame.toSite(stored);
        for (int k = 0; k < 3; ++k) {
            span[2 * k] = std::min(span[2 * k], p[k]);
            span[2 * k + 1] = std::max(span[2 * k + 1], p[k]);
        }
    }
}

void tnSmoothSkinAnthroImp::_fixShoulders_(anthroDimensions current, anthroDimensions target)
{
    tnMeshGeometry* thorax = smoothSkin ? smoothSkin->getMeshGeometry(const_cast<char*>("thorax_upper")) : nullptr;
    if (!thorax)
        return;
    const float rD = skinRatio::ratio(target.BICEP_D, current.BICEP_D);
    const float rB = skinRatio::ratio(target.BICEP_B, current.BICEP_B);
    for (const skinShoulders::Side& side : skinShoulders::kSides) {
        tnSite* joint = _getHumanSite_(const_cast<char*>(side.joint));
        tnMeshGeometry* arm = smoothSkin->getMeshGeometry(const_cast<char*>(side.arm));
        skinTorsoParts::NodeFrame frame;
        if (!joint || !arm || !frame.set(joint, human ? human->getFigure() : thorax->getFigure(), "_fixShoulders_"))
            continue;
        float span[6];
        _getSpan_(joint, arm, span);
        const float sD = skinShoulders::slope(rD, span[4]);
        const float sB = skinShoulders::slope(rB, span[4]);
        const double lowest = static_cast<double>(span[2]) + skinShoulders::kClearance;
        for (int i = 0; i < thorax->getNumNodes(); ++i) {
            gVector stored;
            thorax->getNodeCoords(i, stored);
            gVector p = frame.toSite(stored);
            if (!(p[2] >= 0 && static_cast<double>(p[1]) >= lowest && p[1] <= span[3]))
                continue;
            const float f = p[1] > 0 ? side.aboveAxis : skinShoulders::kBelowAxis;
            p[0] *= 1 + sD * p[2] * f;
            p[1] *= 1 + sB * p[2] * f;
            frame.write(thorax, i, p);
        }
    }
}
