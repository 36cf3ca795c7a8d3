#pragma once
// tnAnthroScaleImp: the anthropometric scaler of a segmented human. Every scaling runs in the
// scaling frame: controls, joint values, support, location and simulation mode saved, the body in a
// fixed neutral pose whose axes are known (x across, y up, z front to back), everything put back,
// and an optional anchor site held where it was. Works inside in centimetres and kilograms.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gMatrix.h"
#include "gVector.h"
#include "humanBehaviors.h"
#include "tnAnthroScale.h"
#include "tnHandle.h"
#include "tnHuman.h"

class gList;
class tnFigure;
class tnJoint;
class tnSegment;
class tnSite;
struct massVolMeasurements;
struct humanSegWeights;
namespace anthroDatabase {
class tnAnthroDatabaseScaler;
}

class tnAnthroScaleImp : public tnAnthroScale {
public:
    // Distances between two named sites of the standard human, in centimetres.
    enum LINK : int {
        LINK_STATURE = 5000,
        LINK_ACROMION_HEIGHT = 5001,
        LINK_ACROMION_FINGERTIP = 5002,
        LINK_BIACROMIAL_BREADTH = 5003,
        LINK_BIDELTOID_BREADTH = 5004,
        LINK_FOOT_BREADTH = 5005,
        LINK_FOOT_LENGTH = 5006,
        LINK_HAND_BREADTH = 5007,
        LINK_HAND_LENGTH = 5008,
        LINK_HEAD_BREADTH = 5009,
        LINK_HEAD_HEIGHT = 5010,
        LINK_HEAD_LENGTH = 5011,
        LINK_HIP_BREADTH = 5012,
        LINK_INTERPUPIL_DISTANCE = 5013,
        LINK_NECK_BREADTH = 5014,
        LINK_UPPER_ARM_LENGTH = 5015,
        LINK_LOWER_ARM_LENGTH = 5016,
        LINK_UPPER_LEG_LENGTH = 5017,
        LINK_LOWER_LEG_LENGTH = 5018,
        LINK_SHOULDER_ELBOW_LENGTH = 5019,
        LINK_KNEE_HEIGHT = 5020,
        LINK_WAIST_BREADTH = 5021,
        LINK_EYE_TO_HEAD_TOP = 5022,
        LINK_HEAD_BASE_TO_TRAGION = 5023,
        LINK_ANKLE_HEIGHT = 5024,
        LINK_KNEE_TO_ANKLE = 5025,
        LINK_HIP_TO_KNEE = 5026,
        LINK_PELVIS_TO_HIP = 5027,
        LINK_ACROMION_TO_PELVIS = 5028,
        LINK_NECK_TO_PELVIS = 5029,
        LINK_NECK_TO_ACROMION = 5030,
        LINK_NECK_LENGTH = 5031,
        LINK_NECK_TO_HEAD_TOP = 5032,
        LINK_NECK_TO_SIGHT = 5033,
        LINK_KNEE_DEPTH = 5034,
        LINK_BUTTOCK_DEPTH = 5035,
        LINK_ACROMION_ELBOW_LENGTH = 5036
    };

    // Reads the figure's "gender": exactly "male" makes a man, anything else a woman.
    tnAnthroScaleImp(tnHuman* human, const char* databaseName);
    ~tnAnthroScaleImp() override;
    tnAnthroScaleImp(const tnAnthroScaleImp&) = delete;
    tnAnthroScaleImp& operator=(const tnAnthroScaleImp&) = delete;

    ANTHRO_MSG scalePercentileHeight(float percentile, tnSite* anchor) override;
    ANTHRO_MSG scalePercentileWeight(float percentile, tnSite* anchor) override;
    ANTHRO_MSG scalePercentileHeightNWeight(float staturePercentile, float weightPercentile,
                                            tnSite* anchor) override;
    ANTHRO_MSG scaleHeightNpercentileWeight(float stature, float weightPercentile, tnSite* anchor) override;
    ANTHRO_MSG scaleWeightNpercentileHeight(float weight, float staturePercentile, tnSite* anchor) override;
    ANTHRO_MSG scaleHeightNweight(float stature, float weight, tnSite* anchor) override;
    ANTHRO_MSG scaleHeight(float stature, tnSite* anchor) override;
    ANTHRO_MSG scaleWeight(float weight, tnSite* anchor) override;
    bool copyAnthroscale(tnHuman* from) override;
    ANTHRO_MSG scaleBodyPart(BODY_PART part, gVector scale, tnSite* anchor) override;
    BODY_PART_DIM getBodyPartDim(BODY_PART part, int component) override;
    float getMeasurement(MEASUREMENT m, tnScene::distUnits units) override;
    float getMeasurement(MEASUREMENT m) override;
    float getWeight(tnScene::massUnits units) override;
    float getWeight() override;
    void lockMeasurement(MEASUREMENT m) override;
    void unlockMeasurement(MEASUREMENT m) override;
    void getLockedMeasurementsList(std::vector<MEASUREMENT>& out) override;
    bool isMeasurementLocked(MEASUREMENT m) override;
    ANTHRO_MSG scaleMeasurement(MEASUREMENT m, float value, bool lock, tnSite* anchor) override;
    bool validateScaleValue(MEASUREMENT m, float value) override;
    char* getAntrhoDatabaseName() override { return m_databaseName.data(); }
    void changeAnthroDatabase(char* name) override;
    bool setAnthroDistUnits(tnScene::distUnits units) override;
    bool setAnthroWeightUnits(tnScene::massUnits units) override;
    tnScene::distUnits getAnthroDistUnits() override { return static_cast<tnScene::distUnits>(m_distUnits); }
    tnScene::massUnits getAnthroWeightUnits() override { return static_cast<tnScene::massUnits>(m_weightUnits); }
    HUMAN_TYPE getHumanType() override { return m_humanType; }
    tnHuman* getHuman() override { return m_human; }
    void computeAndUpdateSegmentsMass() override;

    // The 49 body dimensions through which scaling is copied between a segmented and a skinned
    // human: lengths in cm, [46] the stature, [47] the weight in kg, [48] the head height; -1
    // where nothing is measured.
    void getScalingMeasurements(float* out);

    // Centimetres (kilograms) per unit of a distance (weight) unit; 0 outside the scaler's units.
    static double distanceFactor(int units);
    static double weightFactor(int units);
    // What both scalers of a human read and convert alike. The human type by the figure's
    // "gender": exactly "male" is a man, anything else, none included, a woman.
    static HUMAN_TYPE humanTypeOf(tnHuman* human);
    // The figure's "weight" (kilograms, 0 when absent) in a weight unit; -1 for a unit outside g,
    // kg and lb, and for text that gives no finite weight in a float.
    static float weightIn(tnHuman* human, int units);
    // Centimetres in a distance unit, grams in a weight unit (kilograms outside g and lb).
    static float centimetresIn(float cm, int units);
    static float gramsIn(float grams, int units);
    // A figure property's text; false when it is absent or holds no text.
    static bool propertyText(tnFigure* figure, const char* name, std::string& out);
    // A property's number, its text read by atof or a number as it is; false when it is absent,
    // holds neither or gives no finite number.
    static bool propertyNumber(tnFigure* figure, const char* name, double& out);
    // The number as the property's text, with six decimals.
    static void setNumberProperty(tnFigure* figure, const char* name, double number);
    // Gives every segment of figure the mass and centre of mass of the source's segment of the same
    // name; segments without a namesake, and centres without a physics record, keep theirs.
    static void copySegmentMasses(tnFigure* figure, tnFigure* source);
    // The stature (cm) regressed from a weight (kg), and the weight (kg) from a stature (cm), by
    // sex and by whether the database is exactly "ANSUR".
    static double regressedStature(double kilograms, HUMAN_TYPE type, const std::string& database);
    static double regressedWeight(double centimetres, HUMAN_TYPE type, const std::string& database);
    // Largest stature, length or target (cm) and weight (kg): beyond any body, held by a float to 0.01 cm.
    static constexpr double kLargest = 1e5;
    // Whether a value in cm or kg is a number no larger, either way, than kLargest.
    static bool withinLargest(double value);
    // A stature and weight in these units as centimetres and kilograms, the one given as -1
    // regressed from the other; false when both are -1, or either is no number or beyond kLargest.
    static bool statureAndWeightInCMKG(float stature, float weight, int distUnits, int weightUnits,
                                       HUMAN_TYPE type, const std::string& database, double& cm, double& kg);
    // Whether scaling each segment by its vector, in order, carries no site, surface node or joint
    // offset of the figure beyond kLargest; shrinking always fits.
    static bool scalingFits(const std::vector<std::pair<tnSegment*, gVector>>& scaling, tnFigure* figure);
    // Whether the human's figure hangs from a site (or there is none), so that seating and placing
    // it keeps it; else an error naming the entry, for a placement would destroy figure and human.
    static bool placeable(tnHuman* human, const char* entry);
    // Whether a placement made the human's figure go: scaling stops and answers a refusal.
    static bool going(tnHuman* human);
    // going(), with the simulation mode saved before scaling put back when it did.
    static bool goingRestoring(tnHuman* human, int simulationMode);

private:
    friend class anthroDatabase::tnAnthroDatabaseScaler;
    friend struct tnAnthroScaleImpTest;

    // The scaling frame.
    void storeBehaviors(humanBehaviors* out);
    void restoreBehaviors(humanBehaviors b);
    // count 0 saves every joint's values into values and zeroes the joints; count > 0 puts them
    // back. The number of values walked.
    int resetFigureJoints(float* values, int count);
    // The size of the joint snapshot this figure needs.
    int jointSnapshotSize();
    void preScaling(gMatrix* location, humanBehaviors* behaviors, int* simulationMode, float* jointValues,
                    int* jointValueCount, tnHuman::supportType* support);
    void postScaling(gMatrix location, humanBehaviors behaviors, int simulationMode, float* jointValues,
                     int jointValueCount, tnHuman::supportType support);
    // The scaling frame for its own lifetime: preScaling when made, postScaling when it goes.
    class ScalingFrame {
    public:
        explicit ScalingFrame(tnAnthroScaleImp& scaler);
        ~ScalingFrame();
        ScalingFrame(const ScalingFrame&) = delete;
        ScalingFrame& operator=(const ScalingFrame&) = delete;

    private:
        tnAnthroScaleImp& m_scaler;
        gMatrix m_location;
        humanBehaviors m_behaviors;
        int m_simulationMode = 0;
        std::vector<float> m_jointValues;
        int m_jointValueCount = 0;
        tnHuman::supportType m_support = tnHuman::SEATED;
    };
    bool storeAnchorSite(tnSite* site);
    bool restoreAnchorSite();
    // Site distances by full dotted name: along a scene axis 0..2, straight, or along an axis of
    // the sites' local locations; -1 when a site is missing or the axis is bad.
    float site2SiteDistance(const char* siteA, const char* siteB, int axis);
    float site2SiteDistance(const char* siteA, const char* siteB);
    float site2SiteLocalAxisDistance(const char* siteA, const char* siteB, int axis);
    // site2SiteDistance between two sites named "segment.site" on the human's figure; straight
    // for axis -1.
    float humanSiteDistance(const char* siteA, const char* siteB, int axis = -1);
    float convertCMtoAnthroDistUnits(float cm);
    float convertGtoAnthroWtUnits(float grams);

    // Database scaling; stature and weight in the scaler's units. False when nothing was scaled.
    bool CUSTOMscaling(float stature, float weight);
    bool ANSURscaling(float stature, float weight);
    bool NHANESscaling(float stature, float weight);
    // The shared end of the six stature and weight operations.
    ANTHRO_MSG databaseScaling(float stature, float weight, tnSite* anchor);

    // Body parts and links.
    void getBodyPartSegments(BODY_PART part, gList** list);
    void getTerminalSegmentSet(tnSegment* segment, gList** list);
    void getSegmentsBtwJoints(tnJoint* a, tnJoint* b, gList** list);
    ANTHRO_MSG bodyPartScale(BODY_PART part, gVector v);
    // Every component positive and finite.
    static bool validScaleFactors(const gVector& v);
    // The part's segments in list order, each with the vector it is scaled by.
    std::vector<std::pair<tnSegment*, gVector>> partScaling(BODY_PART part, const gVector& v);
    // Whether scaling the part by v carries no site, surface node or joint offset beyond kLargest.
    bool partScaleFits(BODY_PART part, const gVector& v);
    float getLinkMeasurement(LINK link);
    void scaleAnthroLink(LINK link, float current, float target);

    // A measurement in centimetres, taken in the present pose without a frame; -1 when not taken.
    float getMeasurementCM(MEASUREMENT m);
    // Scales m to value (in the scaler's units) inside a frame, or with checkOnly only answers
    // whether it can be done with the locked measurements kept.
    bool scaleMeasurementCM(MEASUREMENT m, float value, bool checkOnly);
    void poseSeatedErect();

    // The measurement scalers: a target in cm; with checkOnly only whether it can be met.
    class HeightKeeper;
    bool scaleStature(float target, bool checkOnly);
    bool scaleAbdominalDepth(float target, bool checkOnly);
    bool scaleAnkleHeight(float target, bool checkOnly);
    bool scaleAcromionHeight(float target, bool checkOnly);
    bool scaleArmLength(float target, bool checkOnly);
    bool scaleBiacromialBreadth(float target, bool checkOnly);
    bool scaleBideltoidBreadth(float target, bool checkOnly);
    bool scaleButtockKneeLength(float target, bool checkOnly);
    bool scaleElbowRestHeight(float target, bool checkOnly);
    bool scaleElbowFingertipLength(float target, bool checkOnly);
    bool scaleFootBreadth(float target, bool checkOnly);
    bool scaleFootLength(float target, bool checkOnly);
    bool scaleHandBreadth(float target, bool checkOnly);
    bool scaleHandLength(float target, bool checkOnly);
    bool scaleHeadBreadth(float target, bool checkOnly);
    bool scaleHeadHeight(float target, bool checkOnly);
    bool scaleHeadLength(float target, bool checkOnly);
    bool scaleHipBreadth(float target, bool checkOnly);
    bool scaleInterpupilDistance(float target, bool checkOnly);
    bool scaleShoulderElbowLength(float target, bool checkOnly);
    bool scaleSittingAcromialHeight(float target, bool checkOnly);
    bool scaleSittingEyeHeight(float target, bool checkOnly);
    bool scaleSittingHeight(float target, bool checkOnly);
    bool scaleSitKneeHeight(float target, bool checkOnly);
    bool scaleThighClearance(float target, bool checkOnly);
    bool scaleThumbtipReachLength(float target, bool checkOnly);
    // The three sitting heights: own measurement, smallest target, the two sitting locks that
    // refuse it, and the torso link it scales.
    bool scaleSittingHeightOf(MEASUREMENT own, float smallest, MEASUREMENT lockA, MEASUREMENT lockB, LINK torso,
                              float target, bool checkOnly);

    // Scaling primitives: a part scaled along one axis until a measurement or link reaches a
    // target (cm); fixed deltas on it; chains spreading a change of height (cm) between head and
    // feet; the thumb.
    void deltaDimension(BODY_PART part, unsigned int axis, float target, MEASUREMENT m);
    void deltaDimension(BODY_PART part, unsigned int axis, float target, LINK link);
    void deltaThighDepth(float target, MEASUREMENT m);
    void deltaForearmLength(float target, MEASUREMENT m);
    void deltaBicepLength(float target, MEASUREMENT m);
    void deltaAnkleHeight(float target, MEASUREMENT m);
    void deltaCalfLength(float target, MEASUREMENT m);
    void deltaThighLength(float target, MEASUREMENT m);
    void deltaElbowFingertip(float target, MEASUREMENT m);
    void deltaForearmFingertip(float target, MEASUREMENT m);
    void deltaBicepForearmFingertip(float target, MEASUREMENT m);
    void deltaElbowRestHeight(float target, MEASUREMENT m);
    void deltaArmBreadth(float target, MEASUREMENT m);
    bool thighLength(float change, bool checkOnly);
    bool calfAnkleHeight(float change, bool checkOnly);
    bool thighCalfAnkleHeight(float change, bool checkOnly);
    bool acroTorsoPelvisHeight(float change, bool checkOnly);
    bool neckTorsoPelvisHeight(float change, bool checkOnly);
    bool acromionHeight(float change, bool checkOnly);
    bool neckHeight(float change, bool checkOnly);
    bool headAndNeckHeight(float change, bool checkOnly);
    bool thumbLength(float change, bool checkOnly);
    void thumbtipReachPose();
    // The loop of every scaling to a target: step(target / measure) until the measure is within
    // 0.01 cm; ends at a measure that is missing or not positive, a refused step, or after 100
    // passes. The first form starts from a measure the caller already took.
    static constexpr float kTolerance = 0.01f;  // cm
    void converge(float target, float current, const std::function<float()>& measure,
                  const std::function<bool(float)>& step);
    void converge(float target, const std::function<float()>& measure, const std::function<bool(float)>& step);
    // deltaDimension against any measure.
    void deltaAlong(BODY_PART part, unsigned int axis, float target, const std::function<float()>& measure);
    // The twins of the acromion and neck base: torso link 5028 or 5029.
    bool torsoPelvisHeight(LINK torso, float change, bool checkOnly);
    bool heightAbovePelvis(LINK torso, float change, bool checkOnly);
    // The right thumb, "thumb0.base0" to "thumb2.tip" along z, in the present pose.
    float thumbReach();
    // The joint values now, and "stand_straight" again after a seated or reach pose: that posture,
    // or the saved values when the figure has none.
    std::vector<float> saveJoints();
    void standStraight(std::vector<float>& saved);

    // Segment masses, volumes and centres of mass by regression on the body's measurements.
    void computeMeasurementsForMassVolume(massVolMeasurements* out);
    void computeSegmentsWeight(humanSegWeights* out);
    void assignSegmentsWeight(humanSegWeights w);
    void assignSegmentsCOM(massVolMeasurements m, humanSegWeights w);
    float ellipticalCircumference(float a, float b);
    void assignHeadCOM(const massVolMeasurements& m, const humanSegWeights& w);
    // site2SiteLocalAxisDistance between two sites named "segment.site" on the human's figure.
    float humanLocalDistance(const char* siteA, const char* siteB, int axis);

    // Copying the scaling of another human.
    bool copyFromSegmentedHuman(tnHuman* other);
    bool copyFromSmoothSkinHuman(tnHuman* other);
    void copyFigureProperties(tnHuman* other);
    void copyMassAndCOM(tnHuman* other);
    // Rescales the body to the 49 scaling measurements of a skinned human; targets that are not
    // positive, and ratios to sites the body lacks, leave their link or dimension alone.
    void scaleToScalingMeasurements(const float* measurements);

    // The human owns the scaler and deletes it before it goes itself.
    tnHuman* m_human;
    std::string m_databaseName;
    std::vector<MEASUREMENT> m_locked;  // in locking order, no duplicates
    short m_weightUnits = tnScene::kg;
    short m_distUnits = tnScene::cm;
    HUMAN_TYPE m_humanType = HUMAN_FEMALE;
    // The anchor of the running call; a gone site is treated as no anchor.
    tnHandle<tnSite> m_anchorSite;
    gMatrix m_anchorTransform;
    // The root site of each open scaling frame, innermost last; a gone one is not put back.
    std::vector<tnHandle<tnSite>> m_frameRoots;
};
