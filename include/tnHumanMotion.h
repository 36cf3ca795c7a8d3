#pragma once
// tnHumanMotion: the base of the motions that drive one of a human's posture controls over a span
// of the timeline. It holds the human, the weight the motion gives its own constraint and the
// manipulation flag, and offers the pieces its sixteen classes share: the motion-owned hold
// constraint, the interpolated hold goal and the reading and writing of the "data" values.
#include <string>

#include "gMatrix.h"
#include "tnConstraint.h"
#include "tnHandle.h"
#include "tnJoint.h"
#include "tnMotion.h"
#include "tnNode.h"
#include "tnSegment.h"
#include "tnSite.h"

class tnFigureImp;
class tnHuman;
class tnJointImp;
class tnSegment;
class tnSite;
struct NamedType;

class tnHumanMotion : public tnMotion {
public:
    // Type codes of the family; the factory's alias rows carry 10000 more.
    enum Code : int {
        ARM = 35,
        ARM_CONTROL = 36,
        TORSO = 37,
        TORSO_CONTROL = 38,
        PELVIS = 39,
        PELVIS_CONTROL = 40,
        FOOT = 41,
        HEAD = 42,
        EYE = 43,
        BALANCE = 44,
        BALANCE_CONTROL = 45,
        FOOT_CONTROL = 46,
        HEAD_CONTROL = 47,
        KNEE_CONTROL = 48,
        HEEL = 49,
        STEP = 50
    };

    // Binds the motion to the human's figure, so that it goes with the figure.
    tnHumanMotion(const char* name, tnHuman* human, int code);

    // The motion of the family for the code (aliases accepted) made with the figure's human; null
    // for another code, a null figure or a figure without a human.
    static tnMotion* create(int code, const char* name, tnFigure* figure);
    static bool isHumanCode(int code);

    // Start 0, one frame, constant velocity and weight, "off", weight 1; 1. The classes' own
    // setParams refuse, with an error, 0 and nothing changed, values that are not finite and
    // sides, modes or control codes that their "data" text cannot name.
    int setParams();
    tnHuman* getHuman() const { return m_human; }
    float getWeight() const { return m_weight; }
    int isManip() const { return m_manip; }
    void setManip(int on) { m_manip = on; }

    int preaction() override { return 1; }
    int apply(long) override { return 1; }
    int postaction() override { return 1; }
    int sprint(char**) override { return 1; }
    int scan(tnValue*) override { return 1; }
    int init() override { return tnMotion::init(); }

protected:
    tnFigureImp* figureImp() const;
    // The motion-owned hold constraint on the site, named after the figure and the name; off.
    static tnConstraint* makeOwnConstraint(tnSite* site, const char* name);
    // The motion's own constraint; one deleted since is made again through init() with a
    // warning. Null when it cannot be made (a part of the human went).
    tnConstraint* ownConstraint(tnHandle<tnConstraint>& constraint);
    // Holds the constraint at target with the shaped weight for the unshaped fraction f.
    void holdWeighted(tnConstraint* constraint, gMatrix& target, float f) const;
    // from interpolated toward to at v (rotation by quaternion, translation linearly).
    static gMatrix interpolate(const gMatrix& from, const gMatrix& to, float v);
    static gMatrix globalOf(tnSite* site);
    static gMatrix globalOf(tnSegment* segment);

    // The value's word in the table, else in the older table, else "".
    static const char* nameOf(int value, const NamedType* table, const NamedType* older = nullptr);

    // ---- "data" values: each reader takes the next value, leaving the field alone on failure ----
    // The quoted name of the value in the table, or in the older table when the table lacks it.
    static void writeName(char** cursor, int value, const NamedType* table,
                          const NamedType* older = nullptr);
    static void writeSite(char** cursor, tnSite* site);
    static void writeSegment(char** cursor, tnSegment* segment);
    // 1 when a word was read; the field changes only when a table holds it (*known tells which).
    static int readName(tnValue** list, int* value, const NamedType* table,
                        const NamedType* older = nullptr, int* known = nullptr);
    static int readFloat(tnValue** list, float* value);
    static int readInt(tnValue** list, int* value);
    static int readMatrix(tnValue** list, gMatrix* value);
    // The first n numbers of a vector value; 0, out untouched, unless all n are there.
    static int readVector(tnValue** list, float* out, int n);
    static int readSite(tnValue** list, tnSite** value);
    static int readSegment(tnValue** list, tnSegment** value);
    static int readSite(tnValue** list, tnHandle<tnSite>* value)
    {
        tnSite* site = value->get();
        const int read = readSite(list, &site);
        *value = site;
        return read;
    }
    static int readSegment(tnValue** list, tnHandle<tnSegment>* value)
    {
        tnSegment* segment = value->get();
        const int read = readSegment(list, &segment);
        *value = segment;
        return read;
    }
    // 1 when another value follows.
    static int hasMore(tnValue* list);

    // The human lives as long as its figure, and the motion goes with the figure.
    tnHuman* m_human;
    float m_weight = 1.0f;
    int m_manip = 0;
};

// Clamps the joint's angles to its limits; clampToLimits' result.
int CheckJointLimits(tnJointImp* joint);
