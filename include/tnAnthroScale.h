#pragma once
// tnAnthroScale: the anthropometric scaler of a human. It resizes the human's figure to a stature
// and weight, to percentiles of a named database, to single body measurements or body part by body
// part, and reports measurements and weight. The segmented scaler (tnAnthroScaleImp) and the
// smooth-skin scaler (tnSmoothSkinAnthroImp) implement it; callers never learn which one they hold.
#include <vector>

#include "gVector.h"
#include "tnScene.h"

class tnHuman;
class tnSite;

// The built-in percentile tables: which table, and which column (1st, 5th, 50th, 95th, 99th).
enum ANTHRO_DATABASE : int { ANTHRO_DB_ANSUR = 0, ANTHRO_DB_OTHER = 1, ANTHRO_DB_TABLE2 = 2, ANTHRO_DB_TABLE3 = 3 };
enum ANTHRO_PERCENTILE : int {
    PERCENTILE_1 = 0,
    PERCENTILE_5 = 1,
    PERCENTILE_50 = 2,
    PERCENTILE_95 = 3,
    PERCENTILE_99 = 4
};

class tnAnthroScale {
public:
    // The result of every scaling operation; no operation returns 2.
    enum ANTHRO_MSG : int {
        ANTHRO_OK = 0,
        ANTHRO_NOT_SUPPORTED = 1,
        ANTHRO_BAD_SCALE_FACTOR = 3,
        ANTHRO_NO_PERCENTILE_VALUE = 4,
        ANTHRO_INVALID_VALUE = 5
    };
    enum BODY_PART : int {
        PART_HEAD = 0,
        PART_NECK = 1,
        PART_TORSO = 2,
        PART_UPPER_ARM = 3,
        PART_LOWER_ARM = 4,
        PART_HAND = 5,
        PART_PELVIS = 6,
        PART_UPPER_LEG = 7,
        PART_LOWER_LEG = 8,
        PART_FOOT = 9
    };
    // What one component of a body part's scale vector changes; getBodyPartDim gives 0 for none.
    enum BODY_PART_DIM : int { DIM_LENGTH = 1, DIM_WIDTH = 2, DIM_HEIGHT = 3, DIM_THICKNESS = 4 };
    enum HUMAN_TYPE : int { HUMAN_MALE = 0, HUMAN_FEMALE = 1 };
    // The standard body measurements.
    enum MEASUREMENT : int {
        MEAS_STATURE = 0,
        MEAS_ABDOMINAL_DEPTH = 1,
        MEAS_ANKLE_HEIGHT = 2,
        MEAS_ACROMION_HEIGHT = 3,
        MEAS_ARM_LENGTH = 4,
        MEAS_BIACROMIAL_BREADTH = 5,
        MEAS_BIDELTOID_BREADTH = 6,
        MEAS_BUTTOCK_KNEE_LENGTH = 7,
        MEAS_ELBOW_REST_HEIGHT = 8,
        MEAS_ELBOW_FINGERTIP_LENGTH = 9,
        MEAS_FOOT_BREADTH = 10,
        MEAS_FOOT_LENGTH = 11,
        MEAS_HAND_BREADTH = 12,
        MEAS_HAND_LENGTH = 13,
        MEAS_HEAD_BREADTH = 14,
        MEAS_HEAD_HEIGHT = 15,
        MEAS_HEAD_LENGTH = 16,
        MEAS_HIP_BREADTH = 17,
        MEAS_INTERPUPIL_DISTANCE = 18,
        MEAS_SHOULDER_ELBOW_LENGTH = 19,
        MEAS_SITTING_ACROMIAL_HEIGHT = 20,
        MEAS_SITTING_EYE_HEIGHT = 21,
        MEAS_SITTING_HEIGHT = 22,
        MEAS_SITTING_KNEE_HEIGHT = 23,
        MEAS_THIGH_CLEARANCE = 24,
        MEAS_THUMBTIP_REACH_LENGTH = 25
    };

    // Owners delete a scaler through this interface.
    virtual ~tnAnthroScale() = default;

    // Statures and distances in the scaler's distance units, weights in its weight units; a null
    // anchor lets the figure keep its location, a site stays where it was.
    virtual ANTHRO_MSG scalePercentileHeight(float percentile, tnSite* anchor) = 0;
    virtual ANTHRO_MSG scalePercentileWeight(float percentile, tnSite* anchor) = 0;
    virtual ANTHRO_MSG scalePercentileHeightNWeight(float staturePercentile, float weightPercentile,
                                                    tnSite* anchor) = 0;
    virtual ANTHRO_MSG scaleHeightNpercentileWeight(float stature, float weightPercentile, tnSite* anchor) = 0;
    virtual ANTHRO_MSG scaleWeightNpercentileHeight(float weight, float staturePercentile, tnSite* anchor) = 0;
    // -1 for one of the two derives it from the other.
    virtual ANTHRO_MSG scaleHeightNweight(float stature, float weight, tnSite* anchor) = 0;
    virtual ANTHRO_MSG scaleHeight(float stature, tnSite* anchor) = 0;
    virtual ANTHRO_MSG scaleWeight(float weight, tnSite* anchor) = 0;
    virtual bool copyAnthroscale(tnHuman* from) = 0;
    virtual ANTHRO_MSG scaleBodyPart(BODY_PART part, gVector scale, tnSite* anchor) = 0;
    virtual BODY_PART_DIM getBodyPartDim(BODY_PART part, int component) = 0;
    virtual float getMeasurement(MEASUREMENT m, tnScene::distUnits units) = 0;
    virtual float getMeasurement(MEASUREMENT m) = 0;
    virtual float getWeight(tnScene::massUnits units) = 0;
    virtual float getWeight() = 0;
    virtual void lockMeasurement(MEASUREMENT m) = 0;
    virtual void unlockMeasurement(MEASUREMENT m) = 0;
    // Fills the caller's list with the locked measurements in locking order.
    virtual void getLockedMeasurementsList(std::vector<MEASUREMENT>& out) = 0;
    virtual bool isMeasurementLocked(MEASUREMENT m) = 0;
    virtual ANTHRO_MSG scaleMeasurement(MEASUREMENT m, float value, bool lock, tnSite* anchor) = 0;
    virtual bool validateScaleValue(MEASUREMENT m, float value) = 0;
    // The scaler's own copy; callers do not free it.
    virtual char* getAntrhoDatabaseName() = 0;
    virtual void changeAnthroDatabase(char* name) = 0;
    virtual bool setAnthroDistUnits(tnScene::distUnits units) = 0;
    virtual bool setAnthroWeightUnits(tnScene::massUnits units) = 0;
    virtual tnScene::distUnits getAnthroDistUnits() = 0;
    virtual tnScene::massUnits getAnthroWeightUnits() = 0;
    virtual HUMAN_TYPE getHumanType() = 0;
    virtual tnHuman* getHuman() = 0;
    // Gives every segment of the human its mass and centre of mass for the body's present size.
    virtual void computeAndUpdateSegmentsMass() = 0;
};
