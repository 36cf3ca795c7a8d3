#pragma once
// The anthropometric scaler of a human with a smooth skin. Until skin scaling is built it keeps its
// human and database name and refuses every scaling.
#include <string>

#include "tnAnthroScale.h"

class tnSmoothSkinAnthroImp : public tnAnthroScale {
public:
    tnSmoothSkinAnthroImp(tnHuman* human, const char* database);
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
    char* getAntrhoDatabaseName() override;
    void changeAnthroDatabase(char* name) override;
    bool setAnthroDistUnits(tnScene::distUnits units) override;
    bool setAnthroWeightUnits(tnScene::massUnits units) override;
    tnScene::distUnits getAnthroDistUnits() override;
    tnScene::massUnits getAnthroWeightUnits() override;
    HUMAN_TYPE getHumanType() override;
    tnHuman* getHuman() override;
    void computeAndUpdateSegmentsMass() override;
    // The 49 scaling measurements of the skinned human, indexed as the segmented scaler's; -1
    // where nothing is measured (all of them until the skin is measured).
    void getScalingMeasurements(float* out);

private:
    // The human owns the scaler and deletes it before it goes itself.
    tnHuman* m_human;
    std::string m_databaseName;
};
