// The standard body measurements of a skinned human: each one distance between two sites along a
// world axis, taken with the human frozen at a fixed place and put back afterwards.
#include <algorithm>
#include <string>
#include <vector>

#include "humanBehaviors.h"
#include "tnAnthroScaleImp.h"
#include "tnDeferredDestruction.h"
#include "tnFigure.h"
#include "tnGlobal.h"
#include "tnHandle.h"
#include "tnJoint.h"
#include "tnMessages.h"
#include "tnSite.h"
#include "tnSmoothSkinAnthroImp.h"

// Nested so that the names stay apart from the other sources of this folder's unity unit.
namespace {
namespace measurementTable {

enum class Posture { NEUTRAL, SEATED, REACH };

struct MeasurementRow {
    Posture posture;
    const char* a;
    const char* b;
    int axis;
    bool doubled;
};

constexpr int kCount = 26;
constexpr const char* kSeated = "seated_erect";
constexpr const char* kStanding = "stand_straight";

// By tnAnthroScale::MEASUREMENT.
const MeasurementRow kRows[kCount] = {
    {Posture::NEUTRAL, "bottom_head.top", "right_foot.normal", 1, false},
    {Posture::SEATED, "l5.front", "l5.back", 2, false},
    {Posture::NEUTRAL, "right_foot.proximal", "right_foot.normal", 1, false},
    {Posture::NEUTRAL, "right_clavicle.acromion", "right_foot.normal", 1, false},
    {Posture::NEUTRAL, "right_clavicle.acromion", "right_finger12.tip", 1, false},
    {Posture::NEUTRAL, "right_clavicle.acromion", "left_clavicle.acromion", 0, false},
    {Posture::NEUTRAL, "right_upper_arm.deltoid", "left_upper_arm.deltoid", 0, false},
    {Posture::SEATED, "lower_torso.butt", "right_lower_leg.knee", 2, false},
    {Posture::SEATED, "lower_torso.proximal", "right_lower_arm.elbow", 1, false},
    {Posture::SEATED, "right_lower_arm.elbow", "right_finger12.tip", 2, false},
    {Posture::NEUTRAL, "right_foot.right", "right_foot.left", 0, false},
    {Posture::NEUTRAL, "right_foot.heel", "right_toes.toetip", 2, false},
    {Posture::NEUTRAL, "right_palm.right", "right_palm.left", 2, false},
    {Posture::NEUTRAL, "right_palm.base", "right_finger12.tip", 1, false},
    {Posture::NEUTRAL, "bottom_head.right", "bottom_head.left", 0, false},
    {Posture::NEUTRAL, "bottom_head.menton", "bottom_head.top", 1, false},
    {Posture::NEUTRAL, "bottom_head.back", "bottom_head.front", 2, false},
    {Posture::NEUTRAL, "lower_torso.distal", "right_upper_leg.right", 0, true},
    {Posture::NEUTRAL, "right_eyeball.sight", "left_eyeball.sight", 0, false},
    {Posture::SEATED, "right_upper_arm.acromion", "right_lower_arm.elbow", 1, false},
    {Posture::SEATED, "lower_torso.proximal", "right_clavicle.acromion", 1, false},
    {Posture::SEATED, "right_eyeball.sight", "lower_torso.proximal", 1, false},
    {Posture::SEATED, "bottom_head.top", "lower_torso.proximal", 1, false},
    {Posture::SEATED, "right_foot.normal", "right_upper_leg.knee", 1, false},
    {Posture::SEATED, "right_upper_leg.front", "right_upper_leg.back", 1, false},
    {Posture::REACH, "t10.back", "right_thumb2.tip", 2, false},
};

// The place every measurement is taken at: breadths along world x, heights along y, depths along z.
gMatrix measuringLocation()
{
    gMatrix location;
    location.setRotation(gVector(-1.533358f, 0.008432f, -1.574677f));
    location.setTranslation(gVector(-7.88f, 85.39f, -7.65f));
    return location;
}

// The human frozen for one measurement and put back as it was. Seated support re-roots the figure,
// so the old root and support come back before the saved location, which is that root's transform.
class MeasuringFrame {
public:
    explicit MeasuringFrame(tnHuman* human)
        : m_human(human), m_root(human->getFigure()->getRoot()),
          m_joints(static_cast<size_t>(tnSmoothSkinAnthroImp::s_jointBufferSize_(human)))
    {
        human->getFigure()->getLocation(m_location);
        tnSmoothSkinAnthroImp::s_preScaling_(human, &m_behaviors, &m_simulationMode, m_joints.data(),
                                             &m_jointCount, &m_support);
        if (!tnAnthroScaleImp::going(human))
            human->getFigure()->setLocation(measuringLocation());
    }
    // Unlike the scaling frame's close, a measurement leaves the figure's modified mark alone.
    ~MeasuringFrame()
    {
        tnDeferredDestruction deferred;
        if (!going()) {
            m_human->putBackSupport(m_support, m_root.get());
            if (!going())
                m_human->setLocation(m_location);
            if (!going()) {
                tnSmoothSkinAnthroImp::s_resetFigureJoints_(m_human, m_joints.data(), m_jointCount);
                tnSmoothSkinAnthroImp::s_restoreBehaviors_(m_human, m_behaviors);
            }
            // Restored controls may have moved the root again.
            if (!going())
                m_human->putBackSupport(m_support, m_root.get());
        }
        tn.simulationMode = m_simulationMode;
    }
    // A placement while measuring made the figure go: nothing more is put back.
    bool going() const { return tnAnthroScaleImp::going(m_human); }
    MeasuringFrame(const MeasuringFrame&) = delete;
    MeasuringFrame& operator=(const MeasuringFrame&) = delete;

private:
    tnHuman* m_human;
    // The root before seating; a root deleted meanwhile is left to the support's own choice.
    tnHandle<tnSite> m_root;
    std::vector<float> m_joints;
    gMatrix m_location;
    humanBehaviors m_behaviors;
    int m_simulationMode = 0;
    int m_jointCount = 0;
    tnHuman::supportType m_support = tnHuman::SEATED;
};

}  // namespace measurementTable
}  // namespace

// The units are checked and the sites looked up before anything moves: a refused call leaves the
// scene untouched. Every unit of the unit table is answered.
float tnSmoothSkinAnthroImp::getMeasurement(MEASUREMENT m, tnScene::distUnits units)
{
    tnDeferredDestruction deferred;
    namespace table = measurementTable;
    const double factor = tnAnthroScaleImp::distanceFactor(units);
    if (m < 0 || m >= table::kCount || factor <= 0 || !human || !human->getFigure())
        return -1;
    if (!tnAnthroScaleImp::placeable(human, __func__))
        return -1;
    const table::MeasurementRow& row = table::kRows[m];
    std::string nameA(row.a), nameB(row.b);
    tnSite* a = _getHumanSite_(nameA.data());
    tnSite* b = _getHumanSite_(nameB.data());
    if (!a)
        error("ERROR: smooth-skin scaling: no %s %s\n", "site", row.a);
    if (!b)
        error("ERROR: smooth-skin scaling: no %s %s\n", "site", row.b);
    if (!a || !b)
        return -1;

    float cm = -1;
    {
        table::MeasuringFrame frame(human);
        if (frame.going())
            return -1;
        if (row.posture == table::Posture::SEATED)
            human->poseBody(table::kSeated);
        else if (row.posture == table::Posture::REACH)
            _thumbTipReachPose_();
        if (frame.going())
            return -1;
        cm = _globalDistance_(a, b, row.axis);
        if (row.doubled)
            cm *= 2;
        if (row.posture != table::Posture::NEUTRAL)
            human->poseBody(table::kStanding);
    }
    return tnAnthroScaleImp::going(human) ? -1 : static_cast<float>(cm / factor);
}

float tnSmoothSkinAnthroImp::getMeasurement(MEASUREMENT m)
{
    tnDeferredDestruction deferred;
    return tnSmoothSkinAnthroImp::getMeasurement(m, static_cast<tnScene::distUnits>(anthroDistUnits));
}

// A joint the figure lacks is skipped.
void tnSmoothSkinAnthroImp::_thumbTipReachPose_()
{
    if (!human || !human->getFigure())
        return;
    tnFigure* figure = human->getFigure();
    human->poseBody(measurementTable::kSeated);
    // Each joint's own angles are read before the first of them are changed.
    struct Change {
        const char* joint;
        std::vector<float> first;
    };
    const Change changes[] = {
        {"right_shoulder", {0.0f, 0.0f, 1.5707964f}},
        {"right_elbow", {0.0f}},
        {"rthumb0", {0.6981317f}},
    };
    for (const Change& change : changes) {
        tnJoint* joint = figure->findJoint(change.joint);
        if (!joint)
            continue;
        // Room for both, so that a joint with fewer degrees of freedom than are set is safe.
        std::vector<float> angles(std::max<size_t>(std::max(joint->getNDOFs(), 0), change.first.size()), 0.0f);
        joint->getAngles(angles.data(), 0);
        std::copy(change.first.begin(), change.first.end(), angles.begin());
        joint->setAngles(angles.data(), 0);
    }
}
