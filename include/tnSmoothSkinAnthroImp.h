#pragma once
// tnSmoothSkinAnthroImp: the anthropometric scaler of a human that wears a smooth skin. A scaling
// measures the body's dimensions on its sites, landmarks and meshes, computes target dimensions
// for a stature and weight, and reshapes the skin region by region. Every reshaping or measuring
// call runs inside the scaling frame: the human frozen in a known posture, the skin in its mesh
// state, and everything put back afterwards. Works inside in centimetres and kilograms.
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gMatrix.h"
#include "gVector.h"
#include "humanBehaviors.h"
#include "tnAnthroScale.h"
#include "tnHandle.h"
#include "tnHuman.h"

class tnLandmark;
class tnMeshGeometry;
class tnSegment;
class tnSite;
class tnSmoothSkinImpl;

// The body dimensions of a skinned human: 46 lengths (cm), the stature, the weight and the height of
// the head top above the head joint. -1 marks a dimension without a value.
struct anthroDimensions {
    float HEAD_B, HEAD_D, HEAD_H, NECK_B, NECK_D, NECK_L;
    float BICEP_B, BICEP_D, ELBOW_B, ELBOW_D, WRIST_B, WRIST_D, BICEP_L, FOREARM_L;
    float HAND_B, HAND_D, HAND_L;
    float CHEST_B, CHEST_ANT_D, CHEST_PST_D, WAIST_B, WAIST_ANT_D, WAIST_PST_D;
    float FULL_TORSO_L, TORSO_L, PELVIS_H;
    float BUTT_B, BUTT_ANT_D, BUTT_PST_D;
    float THIGH_INT_B, THIGH_INT_D, THIGH_B, THIGH_D, KNEE_B, KNEE_D, CALF_B, CALF_D;
    float ANK_MIN_B, ANK_MIN_D, ANKLE_B, ANKLE_D, THIGH_L, CALF_L;
    float FOOT_B, FOOT_L, FOOT_H;
    float HT, WT, HEAD_TOP_H;

    static constexpr int count = 49;
    // Field i in declaration order, for the loops that treat fields alike.
    float& operator[](int i) { return this->*fields[i]; }
    float operator[](int i) const { return this->*fields[i]; }
    static float anthroDimensions::* const fields[count];
};

// The names of fields 0-45, then four values that only the database's equations supply.
extern const char* const anthroDimensionNames[50];

class tnSmoothSkinAnthroImp : public tnAnthroScale {
public:
    // Reads the figure's "gender": exactly "male" makes a man, anything else a woman. A null
    // database name is kept as the empty name.
    tnSmoothSkinAnthroImp(tnHuman* human, const char* name);
    ~tnSmoothSkinAnthroImp() override;
    tnSmoothSkinAnthroImp(const tnSmoothSkinAnthroImp&) = delete;
    tnSmoothSkinAnthroImp& operator=(const tnSmoothSkinAnthroImp&) = delete;

    ANTHRO_MSG scalePercentileHeight(float percentile, tnSite* anchor) override;
    ANTHRO_MSG scalePercentileWeight(float percentile, tnSite* anchor) override;
    ANTHRO_MSG scalePercentileHeightNWeight(float staturePercentile, float weightPercentile,
                                            tnSite* anchor) override;
    ANTHRO_MSG scaleHeightNpercentileWeight(float stature, float weightPercentile, tnSite* anchor) override;
    ANTHRO_MSG scaleWeightNpercentileHeight(float weight, float staturePercentile, tnSite* anchor) override;
    ANTHRO_MSG scaleHeightNweight(float stature, float weight, tnSite* anchor) override;
    ANTHRO_MSG scaleHeight(float stature, tnSite* anchor) override;
    ANTHRO_MSG scaleWeight(float weight, tnSite* anchor) override;
    bool copyAnthroscale(tnHuman* other) override;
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
    char* getAntrhoDatabaseName() override;
    void changeAnthroDatabase(char* name) override;
    bool setAnthroDistUnits(tnScene::distUnits units) override;
    bool setAnthroWeightUnits(tnScene::massUnits units) override;
    tnScene::distUnits getAnthroDistUnits() override;
    tnScene::massUnits getAnthroWeightUnits() override;
    HUMAN_TYPE getHumanType() override;
    tnHuman* getHuman() override;
    void computeAndUpdateSegmentsMass() override;

    // The 49 dimensions of the last scaling, in the order of anthroDimensions; -1 where none.
    void getScalingMeasurements(float* out);

    // Motion capture: the stature and five segment lengths (upper arm, forearm, thigh, lower leg,
    // torso) in cm, the weight unused; and one of the eight segment lengths (-1 withdraws it), the
    // body rescaled from its unscaled shape with every length given so far.
    bool scaleForMocap(float stature, float weight, float* lengths);
    bool scaleBodyPartForMocap(int index, float value);

    // The scaling frame. count <= 0 saves every joint into values (its DOF values, or 32 floats of
    // a fixed joint's displacement and inverse) and zeroes it; count > 0 puts them back. The number
    // of floats walked.
    static int s_resetFigureJoints_(tnHuman* human, float* values, int count);
    // The floats s_resetFigureJoints_ walks for this human's figure, and never less than 2048.
    static int s_jointBufferSize_(tnHuman* human);
    static void s_storeBehaviors_(tnHuman* human, humanBehaviors* snapshot);
    static void s_restoreBehaviors_(tnHuman* human, humanBehaviors snapshot);
    static void s_preScaling_(tnHuman* human, humanBehaviors* snapshot, int* simulationMode, float* jointValues,
                              int* jointCount, tnHuman::supportType* support);
    static void s_postScaling_(tnHuman* human, humanBehaviors snapshot, int simulationMode, float* jointValues,
                               int jointCount, tnHuman::supportType support);
    bool _storeAnchorSite_(tnSite* site);
    bool _restoreAnchorSite_();
    void _storeOriginalMeshData_();
    void _restoreOriginalMeshData_();

    // The skin meshes of the head and of each hand, each table ending with a null entry; seam
    // synchronisation leaves them out.
    static const char* const headMeshNames[17];
    static const char* const leftHandMeshNames[22];
    static const char* const rightHandMeshNames[22];
    // The hand's segments, paired by index with the hand's meshes; null-ended.
    static const char* const rightHandSegmentNames[18];
    static const char* const leftHandSegmentNames[18];

protected:
    // Seam synchronisation of every skin mesh but the head's and the hands'.
    void _synchroniseSeams_();

    // Lookups and distances, in centimetres. Full site names are the figure's name, a dot and name.
    tnSite* _getHumanSite_(char* name);
    tnLandmark* _getLandmark_(char* name);
    // From landmark a to landmark b (to site b) in the axes of frame.
    gVector _distance_(tnSite* frame, tnLandmark* a, tnLandmark* b);
    gVector _distance_(tnSite* frame, tnLandmark* a, tnSite* b);
    // Site b's origin in the frame of site frame; the second form one component's absolute value.
    gVector _distance_(tnSite* frame, tnSite* b);
    float _distance_(tnSite* frame, tnSite* b, int axis);
    // Global position of a minus that of b; the second form one component's absolute value.
    gVector _globalDistance_(tnSite* a, tnSite* b);
    float _globalDistance_(tnSite* a, tnSite* b, int axis);
    // Every field from the figure and skin in their present posture; -1 in the fields whose site or
    // landmark is missing, each missing one reported once.
    void _measureAnthroDimensions_(anthroDimensions* out);

    // Target dimensions: stature in cm and weight in kg, -1 for one to come from the database.
    void _computeALPHA1dimensions_(float stature, float weight, anthroDimensions* out, anthroDimensions current);
    void _computeBETAdimensions_(float stature, float weight, anthroDimensions* out, anthroDimensions current,
                                 anthroDimensions alpha);
    void _computeANSURdimensions_(float stature, float weight, anthroDimensions* out);
    // The tabulated stature (cm) or weight (kg) at a percentile of 1, 5, 50, 95 or 99; -5 for others.
    float _getPercentileValue_(float percentile, bool stature);

    // Standard measurements.
    float _getMeasurement_(tnAnthroScale::MEASUREMENT m);
    void _thumbTipReachPose_();

    // The debug table: whether TR_ANTHRO_DEBUG asks for it, the file rows, and the record to
    // standard output.
    static bool s_anthroDebugOn_();
    void fprintDebug(FILE* file, anthroDimensions required, anthroDimensions current);
    void _printAnthroDimensions_(anthroDimensions dims);
    // One write of the debug table: a stream in memory whose text is added to the debug file, whole,
    // when it goes.
    class DebugFile {
    public:
        explicit DebugFile(bool open);
        ~DebugFile();
        DebugFile(const DebugFile&) = delete;
        DebugFile& operator=(const DebugFile&) = delete;
        explicit operator bool() const { return m_stream != nullptr; }
        FILE* get() const { return m_stream; }

    private:
        FILE* m_stream = nullptr;
        char* m_text = nullptr;
        size_t m_size = 0;
    };
    // A write of the debug file; empty when the switch is off or the file's folder is not there.
    static DebugFile s_openAnthroDebug_();
    // The script trace: a separator and the equation object's text form with its length.
    static void s_writeScriptTrace_(const std::string& text);

    float _convertCMtoAnthroDistUnits_(float cm);
    float _convertGtoAnthroWtUnits_(float grams);

    // The scaled-node register: while the check is on, a vertex is moved by at most one
    // _scaleNodes_ pass per side until the register is emptied again.
    void _enableScaledNodeCheck_();
    void _disableScaledNodeCheck_();
    bool _isNodeScaled_(int node);
    void _addScaledNode_(int node);
    // Smallest and largest coordinate on axis, in the site's frame, of the named landmarks (name3
    // and name4 only when both are given).
    float _getNearVal_(tnSite* site, int axis, char* name1, char* name2, char* name3, char* name4);
    float _getFarVal_(tnSite* site, int axis, char* name1, char* name2, char* name3, char* name4);

    // Scaling primitives: a segment's sites in its own frame, a mesh's landmarks and vertices in
    // refSite's frame. Bands are open; the one-sided forms take a coordinate of 0 as positive.
    void _scaleSites_(tnSegment* segment, gVector scale);
    void _scaleSites_(tnSegment* segment, gVector scale, bool negativeSide, int sideAxis);
    void _scaleSites_(tnSegment* segment, int gradeAxis, int axis1, int axis2, float start1, float start2,
                      float end1, float end2, float low, float high);
    void _scaleSites_(tnSegment* segment, int gradeAxis, int axis1, int axis2, float start1, float start2,
                      float end1, float end2, float low, float high, bool negativeSide);
    void _scaleSitesDptBdt_(tnSite* refSite, tnSegment* segment, int gradeAxis, int axis1, int axis2, float start1,
                            float start2, float end1, float end2, float low, float high, bool negativeSide);
    void _scaleLandmarks_(tnSite* refSite, tnMeshGeometry* mesh, gVector scale);
    void _scaleLandmarks_(tnSite* refSite, tnMeshGeometry* mesh, gVector scale, bool negativeSide, int sideAxis);
    void _scaleLandmarks_(tnSite* refSite, tnMeshGeometry* mesh, int gradeAxis, int axis1, int axis2, float start1,
                          float start2, float end1, float end2, float low, float high);
    void _scaleLandmarks_(tnSite* refSite, tnMeshGeometry* mesh, int gradeAxis, int axis1, int axis2, float start1,
                          float start2, float end1, float end2, float low, float high, bool negativeSide);
    void _scaleLandmarks_(tnSite* refSite, tnMeshGeometry* mesh, int axis, float factor, float low, float high);
    void _scaleNodes_(tnSite* refSite, tnMeshGeometry* mesh, gVector scale);
    void _scaleNodes_(tnSite* refSite, tnMeshGeometry* mesh, gVector scale, bool negativeSide, int sideAxis);
    void _scaleNodes_(tnSite* refSite, tnMeshGeometry* mesh, int gradeAxis, int axis1, int axis2, float start1,
                      float start2, float end1, float end2, float low, float high);
    void _scaleNodes_(tnSite* refSite, tnMeshGeometry* mesh, int gradeAxis, int axis1, int axis2, float start1,
                      float start2, float end1, float end2, float low, float high, bool negativeSide);
    void _scaleNodes_(tnSite* refSite, tnMeshGeometry* mesh, int axis, float factor, float low, float high);
    void _scaleRigidMeshNodes_(tnSite* refSite, tnMeshGeometry* mesh, gVector scale);
    void _displaceNodes_(tnSite* refSite, tnMeshGeometry* mesh, gVector offset);
    void _displaceNodes_(tnSite* refSite, tnMeshGeometry* mesh, gVector offset, int axis, float threshold);
    void _displaceLandmarks_(tnSite* refSite, tnMeshGeometry* mesh, gVector offset);
    void _displaceLandmarks_(tnSite* refSite, tnMeshGeometry* mesh, gVector offset, int axis, float threshold);

    // Body-part scalers: the current record first, the target second. The Female variants differ
    // by constants only.
    void _betaHeadNeck_(anthroDimensions current, anthroDimensions target);
    void _betaHeadNeckFemale_(anthroDimensions current, anthroDimensions target);
    void _betaHands_(anthroDimensions current, anthroDimensions target);
    void _betaHandsFemale_(anthroDimensions current, anthroDimensions target);
    void _scaleHand_(gVector scale, tnHuman::sides side);
    void _scaleHandSeg_(tnMeshGeometry* mesh, tnSegment* segment, gVector scale, gVector tipScale);
    void _betaArms_(anthroDimensions current, anthroDimensions target);
    void _betaArmsFemale_(anthroDimensions current, anthroDimensions target);
    void _betaLegs_(anthroDimensions current, anthroDimensions target);
    void _betaLegsFemale_(anthroDimensions current, anthroDimensions target);
    // Both leg scalers: posteriorThighFactor multiplies the start depth factor of the back of the
    // thighs for their vertices and landmarks, not their sites (1.275 in the Female variant).
    void _betaLegsWith_(anthroDimensions current, anthroDimensions target, double posteriorThighFactor);
    void _betaTorsoAndPelvis_(anthroDimensions current, anthroDimensions target, bool withLowerPelvis);
    void _betaTorsoAndPelvisFemale_(anthroDimensions current, anthroDimensions target, bool withLowerPelvis);
    void _betaTorsoAndPelvisFemaleForMocap_(anthroDimensions current, anthroDimensions target,
                                            bool withLowerPelvis);
    void _betaLowerPelvis_(anthroDimensions current, anthroDimensions target);
    void _betaLowerPelvisFemale_(anthroDimensions current, anthroDimensions target);
    void _betaLowerPelvisFemaleForMocap_(anthroDimensions current, anthroDimensions target);
    void _displaceThoraxNodes_(tnSite* refSite, tnMeshGeometry* mesh, gVector offset);
    void _fixShoulders_(anthroDimensions current, anthroDimensions target);
    void _getSpan_(tnSite* site, tnMeshGeometry* mesh, float* const span);
    // One run of the torso scalers' steps, shared by their three variants.
    struct TorsoSteps;

    // The earlier scalers, which the class keeps though nothing calls them.
    void _scaleHeadNeck_(anthroDimensions current, anthroDimensions target);
    void _scaleHead_(gVector scale);
    void _displaceHead_(gVector offset);
    void _displaceHands_(gVector offset);
    void _scaleHands_(anthroDimensions current, anthroDimensions target);
    void _scaleHand_(gVector scale, char** segmentNames, char** meshNames);
    void _scaleHandsOld_(anthroDimensions current, anthroDimensions target);
    void _scaleHandOld_(gVector scale, char** segmentNames, char** meshNames);
    void _scaleArms_(anthroDimensions current, anthroDimensions target);
    void _scaleLegs_(anthroDimensions current, anthroDimensions target);
    void _scaleTorsoAndPelvis_(anthroDimensions current, anthroDimensions target);
    // One run of the earlier torso scaler's steps.
    struct EarlierTorsoSteps;

    // The driver: stature in cm and weight in kg, -1 for one to derive; persisted takes the targets
    // from the figure's dimension properties. False only for two -1.
    bool _scaleHuman_(float stature, float weight, bool persisted);
    void _correctCalfToMatchStature_(float stature);
    void _saveScalingDimAsFigProps_();
    // What a rig check is for: the full scaling (scaleHeightNweight, and the copy from a skinned
    // human, which runs it), the copy from a segmented human, or a motion-capture entry.
    enum class RigUse { SCALING, SEGMENTED_COPY, MOCAP };
    // Whether the human has a skin and the rig every site, segment, mesh and landmark that the
    // operations of that use read; each missing one is reported.
    bool _rigIsComplete_(RigUse use);

    // Segment masses and centres of mass by regression on 25 body measurements; records defined
    // with the mass model.
    struct massVolMeasurements;
    struct humanSegWeights;
    void _computeMeasurementsForMassVolume(massVolMeasurements* out);
    float _ellipticalCircumference(float a, float b);
    void _computeSegmentsWeight(humanSegWeights* out);
    void _assignSegmentsWeight(humanSegWeights weights);
    void _assignSegmentsCOM(massVolMeasurements m, humanSegWeights w);
    float _distanceInGlblCS_(char* siteA, char* siteB, int axis);
    gVector _distanceInGlblCS_(tnSite* a, tnSite* b);
    void _getSegmentMidPoint(char* segment, gVector& out);

    // Motion-capture targets from the sensors' lengths, and the eight segment scalers with their
    // shared node scaling (far -1 for none).
    bool _getDimFromMocapSensors_(anthroDimensions* target);
    void _mocapScaleHead_(float length);
    void _mocapScaleNeck_(float length);
    void _mocapScaleTorso_(float length);
    void _mocapScalePelvis_(float length);
    void _mocapScaleBicep_(float length);
    void _mocapScaleForearm_(float length);
    void _mocapScaleThigh_(float length);
    void _mocapScaleCalf_(float length);
    void _mocapScaleNodes_(tnSite* site, tnMeshGeometry* mesh, gVector scale, int axis, float near, float far);
    // The limb pattern the four limb scalers share; limb indexes their table of names.
    void _mocapScaleLimb_(int limb, float length);

    // Copying another human's scaling.
    bool copyFromSmoothSkinHuman(tnHuman* source);
    bool copyFromSegmentedHuman(tnHuman* source);
    void copyFigureProperties(tnHuman* source);
    void copyMassAndCOM(tnHuman* source);

    // Only derived test scalers are made without a human.
    tnSmoothSkinAnthroImp() = default;

    // The human owns the scaler and deletes it before it goes itself.
    tnHuman* human = nullptr;
    // The human's skin, which lives as long as the human.
    tnSmoothSkinImpl* smoothSkin = nullptr;
    std::string anthroDatabase;
    HUMAN_TYPE humanType = HUMAN_FEMALE;
    short anthroWeightUnits = tnScene::kg;
    short anthroDistUnits = tnScene::cm;
    // The anchor of the running call; a gone site is treated as no anchor.
    tnHandle<tnSite> anchorSite;
    gMatrix anchorSiteGlobal;
    std::vector<MEASUREMENT> lockedMeasurements;
    // The original mesh store: the unscaled body, recorded once before the first reshaping.
    std::vector<gVector> originalNodeCoords;
    // Centres of mass and masses by segment name, so that a changed figure cannot misplace them.
    std::map<std::string, gVector> originalSegmentCOMs;
    std::map<std::string, float> originalSegmentMasses;
    // Surface scales by segment name: the scalers scale the surfaces too.
    std::map<std::string, gVector> originalPsurfScales;
    std::vector<gMatrix> originalLandmarkTPoses;
    std::map<std::string, gMatrix> originalSiteLocations;
    // The scaled-node register.
    std::set<int> scaledNodesLeft;
    std::set<int> scaledNodesRight;
    bool scaledNodeCheck = false;
    tnHuman::sides scalingSide = tnHuman::NO_SIDE;
    anthroDimensions scalingDimensions{};
    float mocapSensorDims[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    float mocapTargetDims[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    float pelvisBandNear = 0;
    float pelvisBandFar = 0;

private:
    // What the torso scalers' steps do alike.
    struct TorsoStepsCommon;
};

// The 25 body measurements the mass regressions read, in centimetres, taken in the T pose.
struct tnSmoothSkinAnthroImp::massVolMeasurements {
    float stature;
    float headToTorsoHeight;
    float shoulderElbowLength;
    float shoulderFingertipLength;
    float chestDepth;
    float neckToHipHeight;
    float t1ToL2Height;
    float l3Height;
    float chestBreadth;
    float reducedForearmBreadth;
    float upperArmCircumference;
    float forearmCircumference;
    float thighCircumference;
    float calfCircumference;
    float headCircumference;
    float chestCircumference;
    float waistCircumference;
    float hipCircumference;
    float wristCircumference;
    float ankleCircumference;
    float footLength;
    float handBreadth;
    float headLength;
    float eyeballRadius;
    float lowerLegLength;
};

// The masses in kilograms of one side's segments; a left and right pair shares one value.
struct tnSmoothSkinAnthroImp::humanSegWeights {
    float neck;
    float t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12;
    float l1, l2;
    float clavicle;
    float l4, l5;
    float lowerTorso;
    float foot, toes;
    float palm;
    float thumb0, thumb1, thumb2;
    float finger00, finger01, finger02;
    float finger10, finger11, finger12;
    float finger20, finger21, finger22;
    float finger30, finger31, finger32;
    float bottomHead;
    float eyeball;
    float ear;
    float upperArm, lowerArm;
    float l3;
    float upperLeg, lowerLeg;
    float spare;
    float upperEyelid;
    float hair;
    float jewelry;

    // One field for each entry of the mass model.
    static constexpr int count = 49;
    // Field i in declaration order, the order of the segment table.
    float& operator[](int i) { return this->*fields[i]; }
    float operator[](int i) const { return this->*fields[i]; }
    static float humanSegWeights::* const fields[count];
};
