#pragma once
// tnGroupJoints: several joints of one figure driven by a short parameter vector. Each member joint
// has an angle function that computes its DOF values (tree order, at most six) from the parameters,
// and a derivative function the solver asks for the member's Jacobian. Linear limit rows bound the
// parameters: row i allows sum over j of row[i][j] x parameter[j] <= row[i][n].
//
// The group is valid while its members' values still follow from its parameters: driving the
// members sets it, a member moved on its own by more than 0.005 clears it. While the group drives
// its members it is busy and their moves leave the flag alone.
#include <cstdint>
#include <vector>

#include "tnHandle.h"
#include "tnNode.h"

class tnFigureImp;
class tnJoint;

class tnGroupJoints : public tnNode {
public:
    // Writes the member joint's DOF values, tree order, from the parameters.
    using AngleFunction = void (*)(tnGroupJoints* group, float* out, const float* parameters);
    // Writes the member's derivatives (member DOFs x parameters, row-major) for the solver.
    using DerivativeFunction = void (*)(tnGroupJoints* group, float* out, const float* parameters);

    struct Member {
        // Reads null once the joint was deleted, also when it left the group without telling it.
        tnHandle<tnJoint> joint;
        AngleFunction angles;
        DerivativeFunction derivative;
    };

    // The human model's per-member arrays, three values per member. Any int converts to it, so that
    // getMemberArray can refuse one that names no array.
    enum MemberArray : int { BASE_ANGLES, PARTICIPATION, UPPER_TARGETS, LOWER_TARGETS };

    // Flags.
    static constexpr unsigned GF_BUSY = 0x1;   // driving its members
    static constexpr unsigned GF_VALID = 0x2;  // the members follow the parameters

    // Named uniquely among the figure's groups and appended to them, with n zeroed parameters.
    tnGroupJoints(const char* name, int n, tnFigureImp* figure);
    // Stays on the figure's list (the figure deletes its groups after its joints); the joints of
    // the figure that still point at the group forget it.
    ~tnGroupJoints() override;

    // Unique among the figure's groups; the full name follows the figure and the recording channel
    // follows the full name. A null name only refreshes the full name. 1.
    int setName(const char* name) override;

    tnFigureImp* getFigure() const { return m_figure; }

    // Parameters (radians for angles).
    int getParameterCount() const { return static_cast<int>(m_parameters.size()); }
    // Null while there are none.
    float* getParameters() { return m_parameters.empty() ? nullptr : m_parameters.data(); }
    // Keeps the values that remain and zeroes new ones. Limit rows keep their bounds and the
    // coefficients that remain (new ones 0); weights keep theirs (new ones 1).
    void setParameterCount(int n);

    // Limit rows, n + 1 values each.
    int getLimitRowCount() const { return m_rowCount; }
    // Null while there are none.
    const float* getLimitRows() const { return m_rowCount ? m_limits.data() : nullptr; }
    // Copies m rows of n + 1 values at the current n; m <= 0 or null rows clear them. Rows with a
    // value that is not finite are refused with an error, the old rows kept.
    void setLimitRows(int m, const float* rows);

    // One weight per parameter for the derivative functions; null while there are none.
    float* getParameterWeights() { return m_weights.empty() ? nullptr : m_weights.data(); }
    // Copies n weights; null clears them. Weights that are not finite: an error, the old kept.
    void setParameterWeights(const float* weights);

    int getMemberCount() const { return static_cast<int>(m_members.size()); }
    // Null for an index out of range.
    Member* getMember(int index);
    // Appends a member record and its zeroed per-member values; the member's index. Linking the
    // joint back (tnJointImp::setGroup) is the builder's part.
    int addMember(tnJoint* joint, AngleFunction angles, DerivativeFunction derivative);
    // Drops every member record with its per-member values; a joint it held that this group
    // still drives is driven by none.
    void clearMembers();
    // A deleted joint leaves its member record empty, so that member indices stay put.
    void forgetJoint(tnJoint* joint);
    // Three values per member; null while there are no members, and null with an error for a
    // value that names no array.
    float* getMemberArray(MemberArray which);

    // The spine model's low and high member.
    int16_t getFirstMember() const { return m_first; }
    int16_t getLastMember() const { return m_last; }
    void setMemberRange(int16_t first, int16_t last);

    // Whether every member's angle function gives finite values for these parameters; changes
    // nothing, so that a caller can refuse parameters before they reach a joint.
    bool drivesFinite(const float* parameters);

    unsigned getGroupFlags() const { return m_flags; }
    int isBusy() const { return (m_flags & GF_BUSY) ? 1 : 0; }

private:
    // Applies each member's angle function of the parameters to its joint; the sum of the
    // members' SetJointAngles results.
    int driveMembers(const float* parameters);
    void unlinkJoints();

    tnFigureImp* m_figure;
    std::vector<float> m_parameters;
    int m_rowCount = 0;
    std::vector<float> m_limits;
    std::vector<float> m_weights;
    std::vector<Member> m_members;
    std::vector<float> m_memberArrays[4];
    int16_t m_first = 0;
    int16_t m_last = 0;
    unsigned m_flags = 0;

    friend int UpdateGroup(tnGroupJoints* group);
    friend int SetGroupPara(tnGroupJoints* group, const float* values);
    friend void SetGroupValid(tnGroupJoints* group, int valid);
};

// The interval of parameter k that the limit rows allow with every other parameter at its current
// value: 1, or 0 and "unbounded shoulder limits\n" when an end stays open (outputs untouched).
int GetGroupLimits(tnGroupJoints* group, float* low, float* high, int k);
// Drives every member from the current parameters and marks the group valid; the sum of the
// members' SetJointAngles results.
int UpdateGroup(tnGroupJoints* group);
// Ignored while the group drives its members; otherwise the valid flag becomes bit 0 of valid.
void SetGroupValid(tnGroupJoints* group, int valid);
// The valid flag (0 or 1).
int GetGroupValid(tnGroupJoints* group);
// Copies the parameters out (a null array only counts); their number.
int GetGroupPara(tnGroupJoints* group, float* out);
// Copies the limit rows out, row by row (a null array only counts); their number.
int GetParaLimits(tnGroupJoints* group, float* out);
// Takes the parameters, drives the members and marks the group valid; 1 whatever the members
// answered, 0 for a null group or values, and 0 with an error (parameters kept) for a value that
// is not finite.
int SetGroupPara(tnGroupJoints* group, const float* values);
// Deletes the group; null is ignored.
void DeleteGroup(tnGroupJoints* group);
