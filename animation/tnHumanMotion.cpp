#include "tnHumanMotion.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "NamedType.h"
#include "tnConstraint.h"
#include "tnConstraintFunctions.h"
#include "tnEval.h"
#include "tnFigureImp.h"
#include "tnHuman.h"
#include "tnHumanFootMotion.h"
#include "tnHumanHeadMotion.h"
#include "tnHumanStepMotion.h"
#include "tnJointImp.h"
#include "tnMatrix.h"
#include "tnMotionText.h"
#include "tnNames.h"
#include "tnSegmentImp.h"
#include "tnSite.h"
#include "tnValue.h"

namespace {

constexpr int ALIAS = 10000;

typedef tnHumanMotion* (*Maker)(const char* name, tnHuman* human);

// Classes not yet written stand in as base motions carrying their code.
template <int C>
tnHumanMotion* standIn(const char* name, tnHuman* human)
{
    return new tnHumanMotion(name, human, C);
}

template <class M>
tnHumanMotion* made(const char* name, tnHuman* human)
{
    return new M(name, human);
}

struct MakerRow {
    int code;
    Maker make;
};

const MakerRow makers[] = {
    {tnHumanMotion::ARM, standIn<tnHumanMotion::ARM>},
    {tnHumanMotion::ARM_CONTROL, standIn<tnHumanMotion::ARM_CONTROL>},
    {tnHumanMotion::TORSO, standIn<tnHumanMotion::TORSO>},
    {tnHumanMotion::TORSO_CONTROL, standIn<tnHumanMotion::TORSO_CONTROL>},
    {tnHumanMotion::PELVIS, standIn<tnHumanMotion::PELVIS>},
    {tnHumanMotion::PELVIS_CONTROL, standIn<tnHumanMotion::PELVIS_CONTROL>},
    {tnHumanMotion::FOOT, made<tnHumanFootMotion>},
    {tnHumanMotion::HEAD, made<tnHumanHeadMotion>},
    {tnHumanMotion::EYE, made<tnHumanEyeMotion>},
    {tnHumanMotion::BALANCE, standIn<tnHumanMotion::BALANCE>},
    {tnHumanMotion::BALANCE_CONTROL, standIn<tnHumanMotion::BALANCE_CONTROL>},
    {tnHumanMotion::FOOT_CONTROL, made<tnHumanFootControlMotion>},
    {tnHumanMotion::HEAD_CONTROL, made<tnHumanHeadControlMotion>},
    {tnHumanMotion::KNEE_CONTROL, made<tnHumanKneeControlMotion>},
    {tnHumanMotion::HEEL, made<tnHumanHeelMotion>},
    {tnHumanMotion::STEP, made<tnHumanStepMotion>},
};

int baseCode(int code) { return code >= ALIAS ? code - ALIAS : code; }

}  // namespace

tnHumanMotion::tnHumanMotion(const char* name, tnHuman* human, int code)
    : tnMotion(name, code), m_human(human)
{
    setFigure(human->getFigure());
}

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

tnFigureImp* tnHumanMotion::figureImp() const { return static_cast<tnFigureImp*>(getFigure()); }

tnConstraint* tnHumanMotion::makeOwnConstraint(tnSite* site, const char* name)
{
    tnConstraint* c = CreateHoldConstraint(site, name);
    if (!c)
        return nullptr;
    c->setFlag(tnConstraint::CF_MOTION, 1);
    SetConstraintStatus(c, 0);
    return c;
}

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

gMatrix tnHumanMotion::globalOf(tnSite* site)
{
    gMatrix m;
    if (site)
        site->getGlobal(m);
    return m;
}

// ---- "data" values ----

void tnHumanMotion::writeName(char** cursor, int value, const NamedType* table,
                              const NamedType* older)
{
    const char* name = TypeName(value, table);
    if (!name && older)
        name = TypeName(value, older);
    RecordArgumentQuoteString(cursor, name ? name : "");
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

std::string tnHumanMotion::readWord(tnValue** list)
{
    char* text = nullptr;
    if (!GetValue(list, tnValue::V_STRING, &text) || !text)
        return std::string();
    std::string word(text);
    std::free(text);
    return word;
}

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
    std::free(text);
    if (known)
        *known = found;
    return 1;
}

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
