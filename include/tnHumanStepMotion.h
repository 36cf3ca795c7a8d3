#pragma once
// tnHumanStepMotion: one step of a human's foot along a lifted cubic path, raising the floor plane
// under the foot as it goes and handing the support to the other foot. The stepping behaviours make
// short steps with codes 15 (balance) and 16 (pelvis) that re-plan the foot's place every frame.
#include "gMatrix.h"
#include "gVector.h"
#include "tnHandle.h"
#include "tnHumanMotion.h"

class tnConstraint;

class tnHumanStepMotion : public tnHumanMotion {
public:
    enum StepCode : int { BALANCE_STEP = 15, PELVIS_STEP = 16 };

    tnHumanStepMotion(const char* name, tnHuman* human);
    // Behaviour steps own their constraint and delete it.
    ~tnHumanStepMotion() override;

    // Side, goal of the stepping foot's site, lift height, position/orientation balance and
    // constraint weight; init's result.
    int setParams(int side, const gMatrix& goal, float height, float poWeight, float constrWeight);
    int getSide() const { return m_side; }
    float getHeight() const { return m_height; }
    float getPOWeight() const { return m_poWeight; }
    float getConstrWeight() const { return m_constrWeight; }
    // Copies the goal: 1; 0 for null.
    int getGoal(gMatrix* goal) const;

    // What the stepping behaviours hand over before init.
    void setReferenceConstraint(tnConstraint* c) { m_reference = c; }
    void setTargetPoint(const gVector& p) { m_target = p; }
    void setStancePoint(const gVector& p) { m_stance = p; }
    void setSidewaysOffset(float offset) { m_sideways = offset; }
    void setGoal(const gMatrix& goal) { m_goal = goal; }
    void setStepShape(int side, float height, float constrWeight)
    {
        m_side = side;
        m_height = height;
        m_constrWeight = constrWeight;
    }
    tnConstraint* getConstraint() const { return m_constraint.get(); }
    // The frame levelled about the given z axis: z made horizontal, y up, x = y cross z; the
    // translation stays.
    static void levelFrame(gMatrix& m, gVector z);

    int preaction() override;
    int apply(long frame) override;
    int postaction() override;
    int sprint(char** cursor) override;
    int scan(tnValue* list) override;
    int init() override;

private:
    void chooseReference();
    // The path's control points from start to goal; the middle ones raised by the height, or at
    // the absolute height.
    void planPath(bool absoluteHeight);
    void placeBalanceStep();
    void placePelvisStep();
    // The foot set back along its own length so that its balance point lands on the place.
    float footSetBack() const;

    // Made again by init() when deleted (ownConstraint).
    tnHandle<tnConstraint> m_constraint;
    // The human's constraint, read again by init(); a deleted one reads null and is skipped.
    tnHandle<tnConstraint> m_reference;
    // The human's constraint, read again by init(); a deleted one reads null and is skipped.
    tnHandle<tnConstraint> m_sole;
    gVector m_path[4];
    float m_profile[4] = {0, 0, 0, 0};
    float m_height = 5.0f;
    gMatrix m_start;
    gMatrix m_goal;
    float m_constrWeight = 1.0f;
    float m_poWeight = 0.3f;
    float m_sideways = 0.0f;
    int m_side = 0;
    gVector m_target;
    gVector m_stance;
    int m_recordedType = 0;
    float m_recordedWeight = 0.0f;
};
