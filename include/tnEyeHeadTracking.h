#pragma once
// Eye and head tracking: a human's eyes, and when they cannot reach alone its head, kept pointed at
// a tracked object every tick. The angles are solved analytically and written straight into the
// joints; the constraint solver is not involved.
#include "gVector.h"
#include "tnHandle.h"
#include "tnJoint.h"
#include "tnRefObject.h"
#include "tnSite.h"
#include "tnValue.h"

class tnFigure;
class tnHuman;
class tnHumanImp;
class tnJoint;
class tnSite;
struct SimFunc;

// One per human. It hangs on the attachment lists of the human's figure and of the tracked site,
// so that deleting either deletes it; the human deletes it too when it goes.
struct EyeHeadState : public tnRefObject {
    static constexpr short kKind = 5;

    EyeHeadState(tnHumanImp* human, tnSite* site);
    // Unbinds the per-tick function and clears the human's link to this state.
    ~EyeHeadState() override;
    // Two states would share one bound function and one human link.
    EyeHeadState(const EyeHeadState&) = delete;
    EyeHeadState& operator=(const EyeHeadState&) = delete;

    // Starts tracking the site, making the human's state on first use; 1, or 0 for a null site or
    // a figure that lacks a tracking part. A new site takes the state over from the old one.
    static int setHeadEyeTrackObject(tnHuman* human, tnSite* site);

    // The tracked site; null when another kind of object is tracked.
    tnSite* trackedSite();
    // Binds tracktwice on the per-tick list when it is not bound; false when some part is missing.
    bool bindTracking();
    // Unbinds the per-tick function when it is bound.
    void unbindTracking();
    // Every named part was found.
    bool hasParts() const;

    // The named parts of the human's figure, found by init_State. A deleted one reads null and
    // tracking then does nothing (hasParts).
    tnHandle<tnSite> leftEyeBase;
    tnHandle<tnSite> leftEyeSight;
    tnHandle<tnSite> rightEyeBase;
    tnHandle<tnSite> rightEyeSight;
    tnHandle<tnSite> neckSite;
    tnHandle<tnSite> headSight;
    tnHandle<tnJoint> leftEyeJoint;
    tnHandle<tnJoint> rightEyeJoint;
    tnHandle<tnJoint> headJoint;
    tnHandle<tnJoint> neckJoint;

    int headMoving = 0;         // the head is turning toward the target
    float currentAngles[9] = {};  // right eye a b, left eye a b, head c e, neck DOF 1 0 2
    tnValue trackObject;        // a site, matrix, segment, psurf node or face
    gVector targetPoint;
    float eyeRange2 = 0.17453292f;  // 10 degrees: the eyes' second angle they reach alone
    float eyeRange1 = 0.34906584f;  // 20 degrees: the same for the first angle
    SimFunc* simFunc = nullptr;     // null while tracking is off
    tnHumanImp* human = nullptr;

private:
    // Moves the site attachment from the tracked site to this one.
    void retarget(tnSite* site);
};

// Finds the tracking parts of the figure and resets the state; 1, or 0 (parts cleared) when one is
// missing.
int init_State(EyeHeadState* state, tnFigure* figure);
// The per-tick function: two tracking passes; 1.
int tracktwice(EyeHeadState* state);

// The eyes' and the head's aiming angles for a unit direction in their base frames; false when no
// pair of angles reproduces the direction within 0.001.
bool SolveEyeAim(const float d[3], float& a, float& b);
bool SolveHeadAim(const float d[3], float& c, float& e);
