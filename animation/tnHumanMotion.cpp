/*
 * Creates human motions from their codes and supplies the shared steps that the concrete motion
 * classes build on. A code is reduced to its base code, matched in a table and turned into a new
 * object bound to the figure's human. Motions that drive a constraint of their own get it from
 * here switched off, then in apply interpolate a target and hold the constraint to it. The write
 * helpers serve sprint and the read helpers serve scan, where a failed read leaves the caller's
 * number, matrix or reference as it was.
 */
#include "tnHumanMotion.h"

#include "tnMessages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "NamedType.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnEval.h"
#include "tnFigureImp.h"
#include "tnHuman.h"
#include "tnHumanArmMotion.h"
#include "tnHumanBalanceMotion.h"
#include "tnHumanFootMotion.h"
#include "tnHumanHeadMotion.h"
#include "tnHumanPelvisMotion.h"
#include "tnHumanStepMotion.h"
#include "tnHumanTorsoMotion.h"
#include "tnJointImp.h"
#include "tnMatrix.h"
#include "tnMotionCodes.h"
#include "tnMotionText.h"
#include "tnNames.h"
#include "tnSegmentImp.h"
#include "tnSite.h"
#include "tnValue.h"

namespace {

typedef tnHumanMotion* (*Maker)(const char* name, tnHuman* human);

// Gives each class a plain function with the same signature, so the table can hold them; the class
// needs a constructor taking a name and a human.
template <class M>
tnHumanMotion* make(const char* name, tnHuman* human)
{
    return new M(name, human);
}

struct MakerRow {
    int code;
    Maker make;
};

// A motion class can be created by code only if it has a row here; a base code without one makes
// create return null.
const MakerRow makers[] = {
    {tnHumanMotion::ARM, make<tnHumanArmMotion>},
    {tnHumanMotion::ARM_CONTROL, make<tnHumanArmControlMotion>},
    {tnHumanMotion::TORSO, make<tnHumanTorsoMotion>},
    {tnHumanMotion::TORSO_CONTROL, make<tnHumanTorsoControlMotion>},
    {tnHumanMotion::PELVIS, make<tnHumanPelvisMotion>},
    {tnHumanMotion::PELVIS_CONTROL, make<tnHumanPelvisControlMotion>},
    {tnHumanMotion::FOOT, make<tnHumanFootMotion>},
    {tnHumanMotion::HEAD, make<tnHumanHeadMotion>},
    {tnHumanMotion::EYE, make<tnHumanEyeMotion>},
    {tnHumanMotion::BALANCE, make<tnHumanBalanceMotion>},
    {tnHumanMotion::BALANCE_CONTROL, make<tnHumanBalanceControlMotion>},
    {tnHumanMotion::FOOT_CONTROL, make<tnHumanFootControlMotion>},
    {tnHumanMotion::HEAD_CONTROL, make<tnHumanHeadControlMotion>},
    {tnHumanMotion::KNEE_CONTROL, make<tnHumanKneeControlMotion>},
    {tnHumanMotion::HEEL, make<tnHumanHeelMotion>},
    {tnHumanMotion::STEP, make<tnHumanStepMotion>},
};

}  // namespace

// Without a human the object still exists but gets no figure; HumanMotionWatch then makes its
// guarded calls return 0.
tnHumanMotion::tnHumanMotion(const char* name, tnHuman* human, int code)
    : tnMotion(name, code), m_human(human)
{
    if (human)
        setFigure(human->getFigure());
    else
        error("human motion %s: no human given\n", name ? name : "");
}

// The range test relies on ARM being the lowest and STEP the highest human code, so a code added
// outside them would be missed.
bool tnHumanMotion::isHumanCode(int code)
{
    const int base = baseCode(code);
    return base >= ARM && base <= STEP;
}

tnMotion* tnHumanMotion::create(int code, const char* name, tnFigure* figure)
{
    tnHuman* human = figure ? figure->getHuman() : nullptr;
    if (!human)
        return nullptr;
    const int base = baseCode(code);
    for (const MakerRow& row : makers)
        if (row.code == base)
            return row.make(name, human);
    return nullptr;
}

// Derived setParams call this before storing their own values, since it overwrites earlier
// settings: a pelvis motion built with weight 5 has weight 1 afterwards.
int tnHumanMotion::setParams()
{
    setStartTime(0);
    setDuration(1);
    setVelocityControl(VC_CONSTANT);
    setWeightFunction(WF_CONSTANT);
    setFlag(MF_OFF, 1);
    m_weight = 1.0f;
    return 1;
}

// The cast is unchecked and relies on the figure really being a tnFigureImp.
tnFigureImp* tnHumanMotion::figureImp() const { return static_cast<tnFigureImp*>(getFigure()); }

tnConstraint* tnHumanMotion::makeOwnConstraint(tnSite* site, const char* name)
{
    tnConstraint* c = CreateHoldConstraint(site, name);
    if (!c)
        return nullptr;
    // The constraint stays off until apply switches it on, so making it in init does not yet pull
    // on the figure.
    c->setFlag(tnConstraint::CF_MOTION, 1);
    SetConstraintStatus(c, 0);
    return c;
}

tnConstraint* tnHumanMotion::ownConstraint(tnHandle<tnConstraint>& constraint)
{
    if (constraint.gone()) {
        warning("motion %s: its constraint was deleted; a new one is made\n",
                getName() ? getName() : "");
        // The handle is emptied first because init makes a constraint only when it finds none. The
        // result can still be null, which callers test for.
        constraint.reset();
        init();
    }
    return constraint.get();
}

// The constraint must not be null. The weight follows the plain time fraction f, while the target
// has already been placed by the velocity-shaped one.
void tnHumanMotion::holdWeighted(tnConstraint* constraint, gMatrix& target, float f) const
{
    SetHoldConstraint(constraint, &target);
    constraint->setWeight(weightfunction(getWeightFunction(), m_weight, f));
}

gMatrix tnHumanMotion::interpolate(const gMatrix& from, const gMatrix& to, float v)
{
    gMatrix out;
    linterpmatrix(out.m, from.m, to.m, v);
    return out;
}

// A null site yields a default-constructed matrix, so callers need no check of their own.
gMatrix tnHumanMotion::globalOf(tnSite* site)
{
    gMatrix m;
    if (site)
        site->getGlobal(m);
    return m;
}

gMatrix tnHumanMotion::globalOf(tnSegment* segment)
{
    gMatrix m;
    if (segment)
        segment->getGlobal(m);
    return m;
}

// ---- "data" values ----

const char* tnHumanMotion::nameOf(int value, const NamedType* table, const NamedType* older)
{
    const char* name = TypeName(value, table);
    if (!name && older)
        name = TypeName(value, older);
    // Never null, so the result can go straight into a %s format.
    return name ? name : "";
}

void tnHumanMotion::writeName(char** cursor, int value, const NamedType* table,
                              const NamedType* older)
{
    RecordArgumentQuoteString(cursor, nameOf(value, table, older));
}

void tnHumanMotion::writeSite(char** cursor, tnSite* site)
{
    std::string text = "(site)";
    text += site && site->getFullName() ? site->getFullName() : "";
    RecordArgument(cursor, text.c_str());
}

void tnHumanMotion::writeSegment(char** cursor, tnSegment* segment)
{
    std::string text = "(segment)";
    text += segment && segment->getFullName() ? segment->getFullName() : "";
    RecordArgument(cursor, text.c_str());
}

// Returns 1 once a string was read, even if neither table has the word; only known tells the two
// apart. An unlisted word gives a return of 1 with known set to 0.
int tnHumanMotion::readName(tnValue** list, int* value, const NamedType* table,
                            const NamedType* older, int* known)
{
    char* text = nullptr;
    if (!GetValue(list, tnValue::V_STRING, &text) || !text) {
        if (known)
            *known = 0;
        return 0;
    }
    int found = FindNamedType(value, text, table) ? 1 : 0;
    if (!found && older)
        found = FindNamedType(value, text, older) ? 1 : 0;
    // The string read from the list belongs to this function, so it must be freed on each path
    // past the first check.
    std::free(text);
    if (known)
        *known = found;
    return 1;
}

// Writes only on success, so a scan that ignores the result keeps the weight it had.
int tnHumanMotion::readFloat(tnValue** list, float* value)
{
    float v = 0.0f;
    if (!GetValue(list, tnValue::V_NUMBER, &v))
        return 0;
    *value = v;
    return 1;
}

int tnHumanMotion::readInt(tnValue** list, int* value)
{
    float v = 0.0f;
    // Numbers are read as float and cut toward zero: 2.9 gives 2 and -2.9 gives -2. Whole numbers
    // beyond 16777216 may lose their last digits.
    if (!readFloat(list, &v))
        return 0;
    *value = static_cast<int>(v);
    return 1;
}

int tnHumanMotion::readMatrix(tnValue** list, gMatrix* value)
{
    float v[16];
    if (!GetValue(list, tnValue::V_MATRIX, v))
        return 0;
    std::memcpy(value->m, v, sizeof v);
    return 1;
}

int tnHumanMotion::readVector(tnValue** list, float* out, int n)
{
    tnValue vector;
    if (!GetValue(list, tnValue::V_VECTOR, &vector))
        return 0;
    std::vector<tnValue> items(static_cast<size_t>(n));
    if (valtoarray(items.data(), n, &vector) < n)
        return 0;
    // All items are checked before any is copied, so out is never half filled: with n of 3, two
    // numbers and a string return 0 and leave out untouched.
    for (int i = 0; i < n; ++i) {
        if (items[static_cast<size_t>(i)].kind != tnValue::V_NUMBER)
            return 0;
    }
    for (int i = 0; i < n; ++i)
        out[i] = items[static_cast<size_t>(i)].number;
    return 1;
}

int tnHumanMotion::readSite(tnValue** list, tnSite** value)
{
    tnSite* site = nullptr;
    if (!GetValue(list, tnValue::V_SITE, &site))
        return 0;
    *value = site;
    return 1;
}

int tnHumanMotion::readSegment(tnValue** list, tnSegment** value)
{
    tnSegmentImp* segment = nullptr;
    if (!GetValue(list, tnValue::V_SEGMENT, &segment))
        return 0;
    *value = segment;
    return 1;
}

int tnHumanMotion::hasMore(tnValue* list) { return list ? 1 : 0; }

int CheckJointLimits(tnJointImp* joint) { return joint ? joint->clampToLimits() : 0; }
