#pragma once
// tnConstraint: a goal for an end effector that the posture solver meets by moving joints. Listed
// in the scene from construction to destruction. Only the members the figure model uses so far are
// declared.
#include "gMatrix.h"
#include "tnObject.h"
#include "tnValue.h"

class gList;
class tnSegment;
class tnSite;
class tnType;

class tnConstraint : public tnObject {
public:
    // Flag word bits.
    enum constraintFlag : unsigned {
        CF_OFF = 0x10,       // not solved
        CF_BEHAVIOR = 0x200, // owned by a human behaviour
        CF_MOTION = 0x400    // driven by a motion
    };

    // Named "C0", "C1" ... when the name is null; joins the scene's constraint list.
    explicit tnConstraint(const char* name);
    // Leaves the scene's constraint list.
    ~tnConstraint() override;
    tnConstraint(const tnConstraint&) = delete;
    tnConstraint& operator=(const tnConstraint&) = delete;

    static tnType* getClassType();
    static tnConstraint* resolve(gList* node);

    // The first free name of "name", "name1", "name2" ... among the scene's constraints; 1.
    int setName(const char* name) override;

    void setGoalSite(tnSite* site);
    void setGoalNode(tnSegment* segment, int node);
    void setGoalFace(tnSegment* segment, int face);
    // The goal becomes the segment, held at m relative to where the segment is now.
    void setGoalRelativeSegment(tnSegment* segment, gMatrix* m);
    // A fixed hold goal at m.
    void setGoalTransform(gMatrix* m);
    // The goal's tnValue kind (undefined while none is set).
    int getGoalType() const { return m_goal.kind; }
    // The goal site, or null unless the goal is a site.
    tnSite* getGoalSite() const;
    // The segment of a segment, node or face goal; null otherwise.
    tnSegment* getGoalSegment() const;

    int isBehavior() const { return (m_flags & CF_BEHAVIOR) ? 1 : 0; }
    // The human model marks the constraints its behaviours own.
    void setBehavior(int on);
    int isActive() const { return (m_flags & CF_OFF) ? 0 : 1; }

private:
    static void initClass();

    tnValue m_goal;
    gMatrix m_displacement;
    unsigned m_flags;

    static tnType* s_classType;
};
