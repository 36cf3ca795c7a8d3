#pragma once
// The motions of the trunk: tnHumanTorsoMotion bends the spine to three goal torso angles, setting
// the human's spine model directly each frame; tnHumanTorsoControlMotion switches the torso
// control, the spine parameters and torso centring for its span and restores them at its end.
#include "gVector.h"
#include "tnHumanMotion.h"

class tnTypeTable;

// The spine's joint range and how a bend spreads over it.
struct tnTorsoSpineParams {
    int low = 1;
    int high = 17;
    int resistor = 17;
    int initiator = 1;
    float resistance = 100.0f;  // percent
    int interp = 1;
};

class tnHumanTorsoMotion : public tnHumanMotion {
public:
    tnHumanTorsoMotion(const char* name, tnHuman* human);

    // Goal angles in radians, resistance in percent; the motion stays off.
    int setParams(int mode, gVector goal, int low, int high, int initiator, int resistor,
                  float resistance, int interp);
    int getTorsoLow() const { return m_params.low; }
    int getTorsoHigh() const { return m_params.high; }
    int getTorsoInitiator() const { return m_params.initiator; }
    int getTorsoResistor() const { return m_params.resistor; }
    int getTorsoInterp() const { return m_params.interp; }
    float getTorsoResistance() const { return m_params.resistance; }
    int getSpineMode() const { return m_mode; }
    // Copies the goal angles; 0.
    int getGoal(gVector& out) const;
    static tnTypeTable* getSpineTypes();

    int preaction() override;
    int apply(long frame) override;
    int sprint(char** cursor) override;
    int scan(tnValue* list) override;
    int init() override;

private:
    float limitedAngle(int axis, float angle) const;

    gVector m_start;
    gVector m_goal;
    int m_mode = 3;
    tnTorsoSpineParams m_params;
};

class tnHumanTorsoControlMotion : public tnHumanMotion {
public:
    tnHumanTorsoControlMotion(const char* name, tnHuman* human);
    // Ends an active span first: see tnMotion::leaveSpanGoing.
    ~tnHumanTorsoControlMotion() override { leaveSpanGoing(); }

    int setParams(int type, int low, int high, int initiator, int resistor, float resistance,
                  int interp, int centered);
    int getType() const { return m_type; }
    int getTorsoLow() const { return m_params.low; }
    int getTorsoHigh() const { return m_params.high; }
    int getTorsoInitiator() const { return m_params.initiator; }
    int getTorsoResistor() const { return m_params.resistor; }
    int getTorsoInterp() const { return m_params.interp; }
    int getTorsoCenter() const { return m_centered; }
    float getTorsoResistance() const { return m_params.resistance; }
    static tnTypeTable* getTorsoControlTypes();

    int preaction() override;
    int postaction() override;
    int sprint(char** cursor) override;
    int scan(tnValue* list) override;
    int init() override;

private:
    int m_type = 0;
    tnTorsoSpineParams m_params;
    int m_centered = 0;
    int m_recordedType = 0;
    tnTorsoSpineParams m_recorded;
    int m_recordedCentered = 0;
};
