/*
 * Computes the value of each constraint in the current set and the gradient the solver follows.
 * ConstraintSetObjective stores the trial variables, then calls objective for each chain; that
 * picks the position and orientation terms, whose gradients are over the end effector's point and
 * directions, and has jacobi fill a matrix from joint DOFs to those same rows. The set's pass then
 * multiplies the two and adds the result to the solver's variables, through a group's derivative
 * where a joint belongs to one. Scratch vectors are static and reused between calls, so none of
 * this may run on two threads or re-enter itself.
 */
#include "tnObjective.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ConstraintSet.h"
#include "JointObjectives.h"
#include "gList.h"
#include "gMatrix.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnDOF.h"
#include "tnFinite.h"
#include "tnGroupJoints.h"
#include "tnJointFunctions.h"
#include "tnJointImp.h"
#include "tnMatrix.h"
#include "tnMessages.h"
#include "tnSite.h"

namespace {

// Twice the orientation scale, as the direction gradients have always used it.
constexpr float TWICE_SCALE = 262.62652587890625f;

float scaled(double value) { return static_cast<float>(ORIENTATION_SCALE * value); }

float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void put(float* gradient, int offset, const float* v, float factor)
{
    // A null gradient means the caller wants the value only, so the terms can call this without a
    // test of their own.
    if (gradient)
        for (int k = 0; k < 3; k++)
            gradient[offset + k] = factor * v[k];
}

// Calls visit(joint) for each joint of a chain list, in order, without copying the list: the
// objective runs at every trial point.
template <class Visit>
void forEachJoint(gList* chain, Visit visit)
{
    for (gList* node = gList::iterator(chain, nullptr); node; node = gList::iterator(chain, node))
        visit(static_cast<tnJointImp*>(node->data));
}

// Storage that grows to the largest size asked for and is then reused.
template <class T>
T* scratch(std::vector<T>& storage, size_t size)
{
    // Storage never shrinks and keeps what the last use left in it, so callers clear the part they
    // read. The pointer holds until a larger request on the same storage.
    if (storage.size() < size)
        storage.resize(size);
    return storage.data();
}

// The DOF records in tree order: from the side the tree enters, last to first unless reversed.
const std::vector<tnDOF*>& treeOrder(tnJointImp* joint)
{
    // One vector serves every call: the reference returned is overwritten by the next call, so a
    // caller must finish with one joint before asking for another.
    static std::vector<tnDOF*> dofs;
    dofs.clear();
    for (tnDOF* dof = joint->getDOFs(); dof; dof = dof->next)
        dofs.push_back(dof);
    if (!joint->isReverse())
        std::reverse(dofs.begin(), dofs.end());
    return dofs;
}

// K (u - 1)^2 inside the spring zone above each lower limit; gradient over the DOFs, tree order.
float limitSpring(tnConstraint* c, float* g)
{
    // Walks the constraint's own joints, not the chain handed to objective, so g needs room for
    // the DOFs of that list. It is written without a null test and must be given.
    float value = 0.0f;
    int i = 0;
    forEachJoint(c->getJoints(), [&](tnJointImp* joint) {
        const std::vector<tnDOF*>& dofs = treeOrder(joint);
        for (size_t d = 0; d < dofs.size(); d++) {
            // a is the height above the lower limit and t the width of the zone. With lower 0,
            // width 10 and value 5, u is 0.5, the cost 0.25 K and the slope -0.1 K, which pushes
            // the DOF up. Below the limit u is negative and the cost rises past K. A width of zero
            // means no spring, and also keeps the division away.
            float a = dofs[d]->value - dofs[d]->lower, t = dofs[d]->tolerance;
            float grad = 0.0f;
            if (t > 0.0f && a < t) {
                float u = a / t;
                value += limitSpringStiffness * (u * u - 2.0f * u + 1.0f);
                grad = limitSpringStiffness * 2.0f * (u - 1.0f) / t;
            }
            // Written even when zero, so a DOF outside its zone leaves no old number in the
            // gradient.
            g[i + static_cast<int>(d)] = grad;
        }
        i += joint->getNDOFs();
    });
    return value;
}

// Scaled squared distance of each DOF from its rest value. Like limitSpring it writes a gradient
// over DOFs directly, not over end effector rows, and leaves out the DOF weights, which
// ConstraintSetObjective applies.
float restAngle(gList* chain, float* g)
{
    float value = 0.0f;
    int i = 0;
    forEachJoint(chain, [&](tnJointImp* joint) {
        const std::vector<tnDOF*>& dofs = treeOrder(joint);
        for (size_t d = 0; d < dofs.size(); d++) {
            float delta = dofs[d]->value - dofs[d]->rest;
            value += scaled(delta * delta);
            g[i + static_cast<int>(d)] = static_cast<float>(2.0 * ORIENTATION_SCALE * delta);
        }
        i += joint->getNDOFs();
    });
    return value;
}

// The task inputs of one term for the Jacobian.
struct Task {
    // A null pointer means the Jacobian gets no rows for that input. The others point into
    // objective's matrix and direction vector, so they are good only while that call runs.
    const float* position = nullptr;
    const float* first = nullptr;
    const float* second = nullptr;
};

// The orientation part: its value into value, gradient from g; the rows, or -1 without a term.
int orientationTerm(tnConstraint* c, const gMatrix& E, float* value, float* g, Task& task,
                    float* v)
{
    // Rows 0 to 2 of the matrix are the end effector's axes and row 3 its position, since vectors
    // multiply from the left.
    const float* p = E.m[3];
    gVector aim = c->workingAimDirection();
    switch (c->getOrientationType()) {
    case tnConstraint::planar_direction:
    case tnConstraint::align_direction:
        vecmult0(v, aim.v, E.m);
        if (c->getOrientationType() == tnConstraint::planar_direction)
            planar_term(value, g, c->workingWorldGoalDirection().v, v);
        else
            direction_term(value, g, c->workingWorldGoalDirection().v, v);
        // v is the caller's array, not a local, because the Jacobian reads it after this function
        // returns.
        task.first = v;
        return 3;
    case tnConstraint::align_frame:
        // Two axes are enough to fix a frame, as the third follows from them; that gives six rows,
        // three for each axis.
        frame_term(value, g, aim.v, c->workingGoalDirection().v, E.m[0], E.m[1]);
        task.first = E.m[0];
        task.second = E.m[1];
        return 6;
    case tnConstraint::aim:
    case tnConstraint::view: {
        gVector goal;
        c->getGoalPoint(goal);
        bool view = c->getOrientationType() == tnConstraint::view;
        // A view looks along its negative third axis; its first axis goes along as well, so that
        // aim_term can also hold it level.
        if (view)
            for (int k = 0; k < 3; k++)
                v[k] = -E.m[2][k];
        else
            vecmult0(v, aim.v, E.m);
        aim_term(value, g, goal.v, p, v, view ? E.m[0] : nullptr);
        task.position = p;
        task.first = v;
        task.second = view ? E.m[0] : nullptr;
        // Three rows for the position, three for the aimed direction and, for a view, three more
        // for the first axis.
        return view ? 9 : 6;
    }
    default:
        return -1;
    }
}

// The position part: its value; 0 rows for an objective without a term.
int positionTerm(tnConstraint* c, const float* p, float* value, float* g)
{
    switch (c->getPositionType()) {
    case tnConstraint::point_to_point:
        point_term(value, g, c->workingGoalPoint().v, p);
        return 3;
    case tnConstraint::point_to_line:
        line_term(value, g, c->workingLinePoint().v, c->workingLineVector().v, p);
        return 3;
    case tnConstraint::point_to_plane:
        plane_term(value, g, c->workingLinePoint().v, c->workingLineVector().v, p);
        return 3;
    default:
        return 0;
    }
}

}  // namespace

// A position type without a term contributes no rows at all, so the Jacobian's rows line up with
// the gradient's. Aim and view carry their own position rows and take no separate position term.
int objective(float* value, float* g, float* J, int* columns, gList* chain, tnConstraint* c)
{
    float ignored = 0.0f;
    if (value == nullptr)
        value = &ignored;
    *value = 0.0f;
    if (c == nullptr) {
        error("objective: no constraint\n");
        return 0;
    }
    // The two joint objectives return 0 rows and leave J alone, because their gradient is already
    // over the DOFs. The caller has to recognise them by type, not by the row count.
    if (c->getPositionType() == tnConstraint::limit_spring) {
        *value = limitSpring(c, g);
        return 0;
    }
    if (c->getPositionType() == tnConstraint::rest_angle) {
        *value = restAngle(chain, g);
        return 0;
    }
    gMatrix E;
    // Without a transform the value stays 0 and no rows are reported, so the constraint adds
    // nothing to the gradient.
    if (!c->getEndEffectorTransform(&E))
        return 0;
    int orient = c->getOrientationType();
    // w is the position's share. Aim and view force it to 0, whatever the constraint holds, so
    // that only the orientation branch runs.
    float w = (orient == tnConstraint::aim || orient == tnConstraint::view) ? 0.0f
                                                                             : c->getPOWeight();
    float posValue = 0.0f, oriValue = 0.0f, v[3] = {0, 0, 0};
    Task task;
    int P = 0, O = 0;
    if (w > 0.0f) {
        P = positionTerm(c, E.m[3], &posValue, g);
        task.position = P ? E.m[3] : nullptr;
    }
    if (w < 1.0f) {
        // The orientation gradient starts right after the position rows, the same order in which
        // jacobi stacks them.
        O = orientationTerm(c, E, &oriValue, g ? g + P : nullptr, task, v);
        if (O < 0)
            return -1;
    }
    int m;
    if (w >= 1.0f) {
        *value = posValue;
        m = P;
    } else if (w <= 0.0f) {
        *value = oriValue;
        m = O;
    } else {
        *value = oriValue + (posValue - oriValue) * w;
        // The gradient is blended with the same shares as the value. For a point goal with
        // align_frame and w of 0.3, rows 0 to 2 are scaled by 0.3, rows 3 to 8 by 0.7, and m is 9.
        if (g) {
            for (int r = 0; r < P; r++)
                g[r] *= w;
            for (int r = P; r < P + O; r++)
                g[r] *= 1.0f - w;
        }
        m = P + O;
    }
    if (J != nullptr) {
        int L = jacobi(J, chain, task.position, task.first, task.second);
        if (columns)
            *columns = L;
    }
    return m;
}

// ---- Terms ----

int point_term(float* value, float* gradient, const float* q, const float* p)
{
    float d[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
    if (value)
        *value = dot3(d, d);
    put(gradient, 0, d, 2.0f);
    return 1;
}

// u must be of unit length, or the part along the line is not fully removed. With a at the origin,
// u = (1,0,0) and p = (5,3,0), r is (0,-3,0), the value 9 and the gradient (0,6,0).
int line_term(float* value, float* gradient, const float* a, const float* u, const float* p)
{
    float ap[3] = {a[0] - p[0], a[1] - p[1], a[2] - p[2]};
    float along = dot3(ap, u);
    float r[3] = {ap[0] - along * u[0], ap[1] - along * u[1], ap[2] - along * u[2]};
    if (value)
        *value = dot3(r, r);
    put(gradient, 0, r, -2.0f);
    return 1;
}

// For a unit normal s is the signed distance to the plane; squaring it makes both sides count
// alike.
int plane_term(float* value, float* gradient, const float* a, const float* n, const float* p)
{
    float ap[3] = {a[0] - p[0], a[1] - p[1], a[2] - p[2]};
    float s = dot3(n, ap);
    if (value)
        *value = s * s;
    put(gradient, 0, n, -2.0f * s);
    return 1;
}

// Half the squared error of each axis, so the 2 from the derivative cancels the half and the
// gradient factor is the plain orientation scale.
int frame_term(float* value, float* gradient, const float* X, const float* Y, const float* x,
               const float* y)
{
    float dx[3] = {x[0] - X[0], x[1] - X[1], x[2] - X[2]};
    float dy[3] = {y[0] - Y[0], y[1] - Y[1], y[2] - Y[2]};
    if (value)
        *value = scaled(0.5 * dot3(dx, dx) + 0.5 * dot3(dy, dy));
    float factor = scaled(2.0 * 0.5);
    put(gradient, 0, dx, factor);
    put(gradient, 3, dy, factor);
    return 1;
}

// For unit vectors the squared difference is 2 - 2 cos of the angle between them: 0 when aligned
// and 4 when opposite, before scaling.
int direction_term(float* value, float* gradient, const float* t, const float* v)
{
    float d[3] = {v[0] - t[0], v[1] - t[1], v[2] - t[2]};
    if (value)
        *value = scaled(dot3(d, d));
    put(gradient, 0, d, TWICE_SCALE);
    return 1;
}

// With a unit n, the double cross product is the part of v that lies in the plane, so e is the
// part along n. The term is zero for any v perpendicular to n.
int planar_term(float* value, float* gradient, const float* n, const float* v)
{
    float vn[3], inPlane[3];
    crossproduct(vn, v, n);
    crossproduct(inPlane, n, vn);
    float e[3] = {v[0] - inPlane[0], v[1] - inPlane[1], v[2] - inPlane[2]};
    if (value)
        *value = scaled(dot3(e, e));
    put(gradient, 0, e, TWICE_SCALE);
    return 1;
}

int aim_term(float* value, float* gradient, const float* G, const float* p, const float* v,
             const float* x)
{
    float d[3] = {G[0] - p[0], G[1] - p[1], G[2] - p[2]};
    float L = std::sqrt(dot3(d, d));
    // A goal at the end effector's own position has no direction: d stays zero, and the position
    // gradient below is set to zero instead of dividing by L.
    if (L > 0.0f)
        for (float& k : d)
            k /= L;
    float c = dot3(d, v);
    float h[3] = {0, 0, 0};
    if (x != nullptr) {
        // The wanted first axis is d crossed with the y axis, (-d[2], 0, d[0]), which is
        // horizontal. Looking along (0,0,-1) it is (1,0,0).
        h[0] = x[0] + d[2];
        h[1] = x[1];
        h[2] = x[2] - d[0];
    }
    if (value)
        *value = scaled(2.0 - 2.0 * c) + scaled(dot3(h, h));
    if (gradient) {
        float overP[3] = {v[0] - c * d[0], v[1] - c * d[1], v[2] - c * d[2]};
        // The extra v beside -d changes nothing after the Jacobian, since a rotation's column is
        // perpendicular to v.
        float overV[3] = {v[0] - d[0], v[1] - d[1], v[2] - d[2]};
        put(gradient, 0, overP, L > 0.0f ? TWICE_SCALE / L : 0.0f);
        put(gradient, 3, overV, TWICE_SCALE);
        if (x != nullptr)
            put(gradient, 6, h, TWICE_SCALE);
    }
    return 1;
}

// ---- Jacobian ----

int num_dofs(gList* chain)
{
    int n = 0;
    forEachJoint(chain, [&](tnJointImp* joint) { n += joint->getNDOFs(); });
    return n;
}

namespace {

// A refusal of the two axis products: nothing is written.
bool axisProductTakes(const void* dst, const float* axis, const void* m, float amount,
                      const char* routine)
{
    if (dst == nullptr || axis == nullptr || m == nullptr) {
        error("%s: no axis, matrix or result\n", routine);
        return false;
    }
    if (!allFinite(axis, 3) || !std::isfinite(amount)) {
        error("%s: an axis or amount that is not finite is refused\n", routine);
        return false;
    }
    return true;
}

}  // namespace

// Puts a rotation ahead of m. Only coordinate axes are meant: the first nonzero component picks
// the axis, and a negative one turns the angle round.
void axisanglematmult(float dst[4][4], const float* axis, float angle, float m[4][4])
{
    if (!axisProductTakes(dst, axis, m, angle, "axisanglematmult"))
        return;
    float c = std::cos(angle), s = std::sin(angle);
    int along = axis[0] != 0.0f ? 0 : (axis[1] != 0.0f ? 1 : 2);
    if (axis[along] < 0.0f)
        s = -s;
    // The two rows the rotation mixes; the third stays.
    int a = along == 0 ? 1 : (along == 1 ? 2 : 0);
    int b = along == 0 ? 2 : (along == 1 ? 0 : 1);
    // Built apart from dst because jacobi passes the same matrix as source and result.
    float out[4][4];
    for (int k = 0; k < 3; k++) {
        out[along][k] = m[along][k];
        out[a][k] = c * m[a][k] + s * m[b][k];
        out[b][k] = -s * m[a][k] + c * m[b][k];
        out[3][k] = m[3][k];
    }
    for (int r = 0; r < 3; r++)
        out[r][3] = 0.0f;
    out[3][3] = 1.0f;
    for (int r = 0; r < 4; r++)
        for (int k = 0; k < 4; k++)
            dst[r][k] = out[r][k];
}

int axistranslation(float dst[16], const float* axis, float distance)
{
    if (!axisProductTakes(dst, axis, dst, distance, "axistranslation"))
        return 0;
    // Every fifth element is on the diagonal; elements 12 to 14 are the translation row.
    for (int i = 0; i < 16; i++)
        dst[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    for (int k = 0; k < 3; k++)
        dst[12 + k] = distance * axis[k];
    return 1;
}

namespace {

// k x q, formed directly for a coordinate direction.
void crossInto(float* out, const float* k, const float* q)
{
    crossproduct(out, k, q);
}

}  // namespace

int jacobi(float* J, gList* chain, const float* p, const float* q1, const float* q2)
{
    int L = num_dofs(chain);
    // Rows are stacked without gaps for the inputs given. With p and q1 and seven columns, the y
    // part of q1 in column 2 goes to J[(3 + 1) * 7 + 2], element 30.
    int rowP = p ? 0 : -1;
    int rowQ1 = q1 ? (p ? 3 : 0) : -1;
    int rowQ2 = q2 ? (rowQ1 >= 0 ? rowQ1 + 3 : (p ? 3 : 0)) : -1;
    int column = 0;
    static std::vector<float> values;
    forEachJoint(chain, [&](tnJointImp* joint) {
        int n = joint->getNDOFs();
        // The caches are filled on first need, so the pointers below must be read after this call.
        if (joint->getAxisCache() == nullptr)
            GetJointAxes(joint);
        const float* axes = joint->getAxisCache();
        const char* kinds = joint->getKindCache();
        // A grouped joint keeps plain columns, because addGroupGradient carries them on to the
        // group's parameters.
        const float* weights = joint->getGroup() ? nullptr : joint->getWeightCache();
        float* a = scratch(values, static_cast<size_t>(n) + 1);
        std::fill(a, a + n + 1, 0.0f);
        GetJointAngles(joint, a, 1);
        gMatrix M;
        GetSiteGlobal(joint->getRootSite(), &M);
        for (int s = 0; s < n; s++, column++) {
            const float* e = axes + 3 * s;
            float parts[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
            // A sliding DOF moves the point along its axis and turns nothing, so its direction
            // rows stay zero.
            if (kinds[s] == 't') {
                vecmult0(parts, e, M.m);
                if (s != n - 1) {
                    gMatrix T;
                    axistranslation(&T.m[0][0], e, a[s]);
                    hmatmult(M.m, T.m, M.m);
                }
            } else {
                // M carries the DOFs passed so far. The last one's motion is skipped: no later DOF
                // needs it, and a turn leaves its own axis and origin where they were.
                if (s != n - 1)
                    axisanglematmult(M.m, e, a[s], M.m);
                int along = e[0] != 0.0f ? 0 : (e[1] != 0.0f ? 1 : 2);
                float sign = e[along] < 0.0f ? -1.0f : 1.0f;
                float k[3] = {sign * M.m[along][0], sign * M.m[along][1], sign * M.m[along][2]};
                if (p) {
                    // The point moves by the axis crossed with its arm from the joint; directions
                    // have no arm and are crossed as they are.
                    float r[3] = {p[0] - M.m[3][0], p[1] - M.m[3][1], p[2] - M.m[3][2]};
                    crossInto(parts, k, r);
                }
                if (q1)
                    crossInto(parts + 3, k, q1);
                if (q2)
                    crossInto(parts + 6, k, q2);
            }
            float weight = weights ? weights[s] : 1.0f;
            auto store = [&](int row, const float* part) {
                if (row >= 0)
                    for (int i = 0; i < 3; i++)
                        J[(row + i) * L + column] = weight * part[i];
            };
            store(rowP, parts);
            store(rowQ1, parts + 3);
            store(rowQ2, parts + 6);
        }
    });
    return L;
}

// ---- The set's objective ----

namespace {

// The term's gradient carried to DOF column d of its chain.
float carried(const float* J, int L, const float* g, int m, bool direct, int d)
{
    // A joint objective's gradient is read as it is; any other is the Jacobian's column d times
    // the row gradient. With m of 0 the sum is empty and gives 0.
    if (direct)
        return g[d];
    float s = 0.0f;
    for (int r = 0; r < m; r++)
        s += J[r * L + d] * g[r];
    return s;
}

void addGroupGradient(float* grad, const VariableBlock& block, tnJointImp* joint,
                      const float* J, int L, const float* g, int m, bool direct, int column,
                      float weight)
{
    tnGroupJoints* group = block.joints.get();
    if (group == nullptr)
        return;
    tnGroupJoints::Member* member = group->getMember(joint->getMemberIndex());
    int kJ = joint->getNDOFs(), kp = block.count;
    if (member == nullptr || member->derivative == nullptr || kp <= 0)
        return;
    static std::vector<float> derivatives;
    float* D = scratch(derivatives, static_cast<size_t>(kJ * kp) + 1);
    // Cleared first, so an entry the member's derivative does not set counts as zero.
    std::fill(D, D + kJ * kp + 1, 0.0f);
    member->derivative(group, D, group->getParameters());
    for (int v = 0; v < kp; v++) {
        float s = 0.0f;
        // Chain rule over the joint's DOFs. D has a row for each DOF and a column for each
        // parameter: with three DOFs and two parameters, D[5] is DOF 2 by parameter 1. Adding lets
        // several joints of a group share the same parameters.
        for (int d = 0; d < kJ; d++)
            s += D[d * kp + v] * carried(J, L, g, m, direct, column + d);
        grad[block.first + v] += weight * s;
    }
}

}  // namespace

// A term that has no value (-1) adds nothing.
int ConstraintSetObjective(float* f, float* grad, float* x, int n)
{
    // Cleared before the set is looked up, so having no set gives a zero value and a zero
    // gradient.
    for (int i = 0; i < n; i++)
        grad[i] = 0.0f;
    *f = 0.0f;
    ConstraintSet* set = currentSet;
    if (set == nullptr)
        return 1;
    // Must come before the loop, since the terms read the joints and transforms at the trial
    // point.
    StoreVariables(x, n);
    // Sized for the largest chain met and reused at every trial point.
    static std::vector<float> jacobian, gradient;
    for (int i = 0; i < set->count && i < static_cast<int>(set->chains.size()); i++) {
        tnConstraint* c = set->constraints[i];
        const ConstraintChain& chain = set->chains[static_cast<size_t>(i)];
        int L = num_dofs(chain.joints);
        // Terms write at most nine rows, but the joint objectives write one entry for each DOF,
        // and limitSpring does so over the constraint's own joints, so both lists are measured.
        size_t room = static_cast<size_t>(std::max({12, L, num_dofs(c->getJoints())}));
        size_t cells = static_cast<size_t>(9 * std::max(L, 1));
        float* J = scratch(jacobian, cells);
        float* g = scratch(gradient, room);
        std::fill(J, J + cells, 0.0f);
        std::fill(g, g + room, 0.0f);
        float value = 0.0f;
        int columns = 0;
        int m = objective(&value, g, J, &columns, chain.joints, c);
        if (m < 0)
            continue;
        // The potential is kept without the constraint's weight, which enters only the sum and the
        // gradient.
        c->setPotential(value);
        float weight = c->getWeight();
        *f += weight * value;
        bool direct = jointObjective(c);
        int column = 0;
        size_t j = 0;
        forEachJoint(chain.joints, [&](tnJointImp* joint) {
            if (j >= chain.blocks.size())
                return;
            // Blocks run parallel to the chain's joints, so j moves on with each joint visited.
            const VariableBlock& block = set->blocks[static_cast<size_t>(chain.blocks[j++])];
            int k = joint->getNDOFs();
            if (block.group) {
                addGroupGradient(grad, block, joint, J, L, g, m, direct, column, weight);
            } else {
                // The Jacobian carries the DOF weights; a term over the DOFs takes them here, so
                // that every gradient is over the same scaled variables.
                const float* scale = direct ? joint->getWeightCache() : nullptr;
                for (int v = 0; v < k && block.first + v < n; v++)
                    grad[block.first + v] += weight * (scale ? scale[v] : 1.0f) *
                                             carried(J, L, g, m, direct, column + v);
            }
            // Moves on for grouped joints too, because they take up columns of the Jacobian like
            // the others.
            column += k;
        });
    }
    return 1;
}
