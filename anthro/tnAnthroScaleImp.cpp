/*
 * Turns requests to scale a human by stature, weight, percentile or body part into calls of the
 * scaling routines. The stature and weight requests check that the figure can be placed, fill in
 * what is not given from the percentile tables, a regression or the human as it is, convert to the
 * scaler's units and end in databaseScaling, which picks the routine by database name and keeps
 * the anchor site in place. A body part takes its own way through bodyPartScale. Weight and gender
 * are read from text properties of the figure, and -1 stands for a value that is missing.
 */
#include "tnAnthroScaleImp.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tnAnthroPercentiles.h"
#include "tnArguments.h"
#include "tnDeferredDestruction.h"
#include "tnFigure.h"
#include "tnValue.h"

namespace {

constexpr double kPoundsPerKilogram = 2.202643171806167;

// The text of a figure property, empty when it is absent or holds no text.
std::string textOf(tnFigure* figure, const char* name)
{
    // propertyText leaves its output alone when it fails, so the string stays empty.
    std::string text;
    tnAnthroScaleImp::propertyText(figure, name, text);
    return text;
}

// Exact comparison is right here because -1 is a marker handed on unchanged, not a computed value;
// -1.001 would count as a given number.
bool exactly(float value, float wanted) { return value == wanted; }

// The stature (cm) regressed from a weight (kg) and back, by sex and by whether the database is
// exactly "ANSUR".
struct Regression {
    // Two separate fitted lines, not inverses of each other: for an "ANSUR" male 80 kg gives
    // 176.08 cm, but 176.08 cm gives 78.94 kg. Going there and back therefore changes the value.
    double statureBase, staturePerKG;
    double weightPerCM, weightBase;
};
const Regression kRegressions[2][2] = {
    // "ANSUR": male, female
    {{149.803264825353, 0.328431149790883, 0.907706061836743, -80.88892697448},
     {137.966411870676, 0.402658332824902, 0.694164409096489, -51.0903244132074}},
    // any other database: male, female
    {{163.907746117295, 0.150095956233242, 0.97371526315591, -82.5788838932234},
     {155.595461933903, 0.1005662753692331, 0.936541914392681, -73.9082138749608}},
};

}  // namespace

tnAnthroScaleImp::tnAnthroScaleImp(tnHuman* human, const char* databaseName)
    : m_human(human), m_databaseName(databaseName ? databaseName : "")
{
    tnGiven(human, "tnAnthroScaleImp", "human");
    // The gender is read here and kept in m_humanType, which later picks the percentile and
    // regression columns.
    m_humanType = humanTypeOf(human);
}

tnAnthroScaleImp::~tnAnthroScaleImp() = default;

double tnAnthroScaleImp::regressedStature(double kilograms, HUMAN_TYPE type, const std::string& database)
{
    // The name must match exactly, so "NHANES" and every other name use the second set, and any
    // type but HUMAN_MALE uses the female row. An "ANSUR" male of 80 kg: 149.80 + 0.3284 * 80 =
    // 176.08 cm.
    const Regression& row = kRegressions[database == "ANSUR" ? 0 : 1][type == HUMAN_MALE ? 0 : 1];
    return row.statureBase + row.staturePerKG * kilograms;
}

double tnAnthroScaleImp::regressedWeight(double centimetres, HUMAN_TYPE type, const std::string& database)
{
    // Same choice of row as in regressedStature. An "ANSUR" male of 180 cm: 0.9077 * 180 - 80.89 =
    // 82.50 kg.
    const Regression& row = kRegressions[database == "ANSUR" ? 0 : 1][type == HUMAN_MALE ? 0 : 1];
    return row.weightPerCM * centimetres + row.weightBase;
}

// NaN fails the comparison and is refused like a value that is too large.
bool tnAnthroScaleImp::withinLargest(double value) { return std::fabs(value) <= kLargest; }

bool tnAnthroScaleImp::statureAndWeightInCMKG(float stature, float weight, int distUnits, int weightUnits,
                                              HUMAN_TYPE type, const std::string& database, double& cm, double& kg)
{
    // The missing marks are taken from the raw arguments, before conversion: -1 lb would become
    // -0.454 and no longer be recognised. With both missing there is nothing to regress from, and
    // cm and kg stay unset.
    const bool noStature = exactly(stature, -1), noWeight = exactly(weight, -1);
    if (noStature && noWeight)
        return false;
    cm = stature * distanceFactor(distUnits);
    kg = weight * weightFactor(weightUnits);
    // Only given values are held to the limit; the converted marker of a missing one is replaced
    // by the regression just below.
    if ((!noStature && !withinLargest(cm)) || (!noWeight && !withinLargest(kg)))
        return false;
    if (noStature)
        cm = regressedStature(kg, type, database);
    else if (noWeight)
        kg = regressedWeight(cm, type, database);
    return true;
}

double tnAnthroScaleImp::distanceFactor(int units)
{
    // Centimetres per unit, indexed by the unit itself, so the order must follow the enum from mm
    // to mi. A unit outside it gives 0, which centimetresIn tests for before dividing.
    static const double factors[] = {0.1, 1, 100, 2.54, 30.48, 91.44, 160934.4};
    return units >= tnScene::mm && units <= tnScene::mi ? factors[units] : 0.0;
}

// Pounds convert by 0.454 kg into the scaler and by 2.202643171806167 out of it, as the two
// directions have always done; the round trip is off by 1 part in 1000.
double tnAnthroScaleImp::weightFactor(int units)
{
    switch (units) {
    case tnScene::gram: return 0.001;
    case tnScene::kg: return 1.0;
    case tnScene::lb: return 0.454;
    default: return 0.0;
    }
}

tnAnthroScale::HUMAN_TYPE tnAnthroScaleImp::humanTypeOf(tnHuman* human)
{
    tnFigure* figure = human ? human->getFigure() : nullptr;
    // Only the exact text "male" makes a male; a missing figure, a missing property or any other
    // text gives female.
    return textOf(figure, "gender") == "male" ? HUMAN_MALE : HUMAN_FEMALE;
}

float tnAnthroScaleImp::weightIn(tnHuman* human, int units)
{
    // The "weight" property is in kilograms: 75 gives 75000 in grams and 165.20 in pounds. Absent
    // or non-numeric text reads as 0 through atof, whereas -1 comes from a unit outside the range
    // or a weight that does not fit a float.
    if (units < tnScene::gram || units > tnScene::lb)
        return -1.0f;
    const std::string text = textOf(human ? human->getFigure() : nullptr, "weight");
    const double kilograms = std::atof(text.c_str());
    double weight = kilograms;
    if (units == tnScene::gram)
        weight = kilograms * 1000.0;
    else if (units == tnScene::lb)
        weight = kilograms * kPoundsPerKilogram;
    // Text that reads as no finite weight in a float has none.
    if (!std::isfinite(weight) || std::fabs(weight) > FLT_MAX)
        return -1.0f;
    return static_cast<float>(weight);
}

// A unit outside the table leaves centimetres as they are rather than dividing by nothing.
float tnAnthroScaleImp::centimetresIn(float cm, int units)
{
    const double factor = distanceFactor(units);
    // The reverse of distanceFactor: 177.8 cm at 2.54 cm per unit gives 70.
    return static_cast<float>(factor > 0 ? cm / factor : cm);
}

float tnAnthroScaleImp::gramsIn(float grams, int units)
{
    // The input is in grams, so callers holding kilograms multiply by 1000 first: 70 kg goes in as
    // 70000 and comes out as 154.19 in pounds. A unit other than gram or pound gives kilograms.
    switch (units) {
    case tnScene::gram: return grams;
    case tnScene::lb: return static_cast<float>(grams * 0.001 * kPoundsPerKilogram);
    default: return static_cast<float>(grams * 0.001);
    }
}

bool tnAnthroScaleImp::propertyText(tnFigure* figure, const char* name, std::string& out)
{
    tnValue value;
    // The output is written only on success, so a caller may preset a default. A long string holds
    // its text behind an untyped pointer, which must point to a terminated string.
    if (!figure || !name || figure->getProperty(name, &value) != 1)
        return false;
    if (value.kind == tnValue::V_STRING)
        out = value.text;
    else if (value.kind == tnValue::V_LONGSTRING && value.ref.object)
        out = static_cast<const char*>(value.ref.object);
    else
        return false;
    return true;
}

bool tnAnthroScaleImp::propertyNumber(tnFigure* figure, const char* name, double& out)
{
    std::string text;
    tnValue value;
    // Text is tried first because setNumberProperty stores numbers as text; a genuine number
    // property is the second choice. Text such as "inf" is written to the output and then answered
    // with false, so the output counts only when the result is true.
    if (propertyText(figure, name, text))
        out = std::atof(text.c_str());
    else if (figure && name && figure->getProperty(name, &value) == 1 && value.kind == tnValue::V_NUMBER)
        out = value.number;
    else
        return false;
    return std::isfinite(out);
}

void tnAnthroScaleImp::setNumberProperty(tnFigure* figure, const char* name, double number)
{
    char text[64];
    // Six decimals are kept: one third is stored as "0.333333", and propertyNumber reads back just
    // that.
    std::snprintf(text, sizeof text, "%f", number);
    figure->setProperty(name, tnValue(text));
}

// A null name becomes an empty one, which databaseScaling sends to CUSTOMscaling.
void tnAnthroScaleImp::changeAnthroDatabase(char* name) { m_databaseName = name ? name : ""; }

bool tnAnthroScaleImp::setAnthroDistUnits(tnScene::distUnits units)
{
    // A refused unit leaves the current one in force. The unit decides how later statures are read
    // and how converted lengths are given back.
    if (units < tnScene::mm || units > tnScene::mi)
        return false;
    m_distUnits = static_cast<short>(units);
    return true;
}

bool tnAnthroScaleImp::setAnthroWeightUnits(tnScene::massUnits units)
{
    if (units < tnScene::gram || units > tnScene::lb)
        return false;
    m_weightUnits = static_cast<short>(units);
    return true;
}

float tnAnthroScaleImp::getWeight(tnScene::massUnits units) { return weightIn(m_human, units); }

float tnAnthroScaleImp::getWeight() { return getWeight(static_cast<tnScene::massUnits>(m_weightUnits)); }

float tnAnthroScaleImp::convertCMtoAnthroDistUnits(float cm) { return centimetresIn(cm, m_distUnits); }

float tnAnthroScaleImp::convertGtoAnthroWtUnits(float grams) { return gramsIn(grams, m_weightUnits); }

tnAnthroScale::ANTHRO_MSG tnAnthroScaleImp::databaseScaling(float stature, float weight, tnSite* anchor)
{
    tnDeferredDestruction deferred;
    // Stored before any scaling, since restoreAnchorSite needs to know where the site stood.
    // Stature and weight must already be in the scaler's units here.
    storeAnchorSite(anchor);
    bool scaled;
    if (m_databaseName == "NHANES")
        scaled = NHANESscaling(stature, weight);
    else if (m_databaseName == "ANSUR")
        scaled = ANSURscaling(stature, weight);
    else
        scaled = CUSTOMscaling(stature, weight);
    // Runs whether or not the scaling went through; it does nothing without an anchor or when the
    // human is going.
    restoreAnchorSite();
    // A scaling that declined changed nothing; the caller learns that it was refused.
    return scaled && !going(m_human) ? ANTHRO_OK : ANTHRO_INVALID_VALUE;
}

// Percentile lookups answer in cm and kg; -1 means the database has no value there.
tnAnthroScale::ANTHRO_MSG tnAnthroScaleImp::scalePercentileHeight(float percentile, tnSite* anchor)
{
    tnDeferredDestruction deferred;
    if (!placeable(m_human, __func__))
        return ANTHRO_INVALID_VALUE;
    // The cast passes HUMAN_TYPE on as tnHuman::gender, so both enums must number the sexes alike.
    const float cm = getStatureValueInCM(m_databaseName.c_str(), percentile, static_cast<tnHuman::gender>(m_humanType));
    if (exactly(cm, -1))
        return ANTHRO_NO_PERCENTILE_VALUE;
    // The weight stays what the figure's property says, read in the scaler's units to match the
    // converted stature.
    return databaseScaling(convertCMtoAnthroDistUnits(cm), getWeight(), anchor);
}

tnAnthroScale::ANTHRO_MSG tnAnthroScaleImp::scalePercentileWeight(float percentile, tnSite* anchor)
{
    tnDeferredDestruction deferred;
    if (!placeable(m_human, __func__))
        return ANTHRO_INVALID_VALUE;
    const float kg = getWeightValueInKG(m_databaseName.c_str(), percentile, static_cast<tnHuman::gender>(m_humanType));
    if (exactly(kg, -1))
        return ANTHRO_NO_PERCENTILE_VALUE;
    // The stature to keep is measured on the body, unlike the weight, which is a stored property.
    const float stature = convertCMtoAnthroDistUnits(getMeasurement(MEAS_STATURE, tnScene::cm));
    return databaseScaling(stature, convertGtoAnthroWtUnits(kg * 1000), anchor);
}

tnAnthroScale::ANTHRO_MSG tnAnthroScaleImp::scalePercentileHeightNWeight(float staturePercentile,
                                                                         float weightPercentile, tnSite* anchor)
{
    tnDeferredDestruction deferred;
    if (!placeable(m_human, __func__))
        return ANTHRO_INVALID_VALUE;
    const auto sex = static_cast<tnHuman::gender>(m_humanType);
    const float cm = getStatureValueInCM(m_databaseName.c_str(), staturePercentile, sex);
    if (exactly(cm, -1))
        return ANTHRO_NO_PERCENTILE_VALUE;
    // Both lookups come before the scaling, so a missing weight percentile leaves the human
    // unchanged.
    const float kg = getWeightValueInKG(m_databaseName.c_str(), weightPercentile, sex);
    if (exactly(kg, -1))
        return ANTHRO_NO_PERCENTILE_VALUE;
    return databaseScaling(convertCMtoAnthroDistUnits(cm), convertGtoAnthroWtUnits(kg * 1000), anchor);
}

tnAnthroScale::ANTHRO_MSG tnAnthroScaleImp::scaleHeightNpercentileWeight(float stature, float weightPercentile,
                                                                         tnSite* anchor)
{
    tnDeferredDestruction deferred;
    if (!placeable(m_human, __func__))
        return ANTHRO_INVALID_VALUE;
    const float kg = getWeightValueInKG(m_databaseName.c_str(), weightPercentile, static_cast<tnHuman::gender>(m_humanType));
    if (exactly(kg, -1))
        return ANTHRO_NO_PERCENTILE_VALUE;
    // The given stature is already in the scaler's units; only the looked-up weight needs
    // converting, through grams.
    return databaseScaling(stature, convertGtoAnthroWtUnits(kg * 1000), anchor);
}

tnAnthroScale::ANTHRO_MSG tnAnthroScaleImp::scaleWeightNpercentileHeight(float weight, float staturePercentile,
                                                                         tnSite* anchor)
{
    tnDeferredDestruction deferred;
    if (!placeable(m_human, __func__))
        return ANTHRO_INVALID_VALUE;
    const float cm = getStatureValueInCM(m_databaseName.c_str(), staturePercentile, static_cast<tnHuman::gender>(m_humanType));
    if (exactly(cm, -1))
        return ANTHRO_NO_PERCENTILE_VALUE;
    return databaseScaling(convertCMtoAnthroDistUnits(cm), weight, anchor);
}

tnAnthroScale::ANTHRO_MSG tnAnthroScaleImp::scaleHeightNweight(float stature, float weight, tnSite* anchor)
{
    tnDeferredDestruction deferred;
    if (!placeable(m_human, __func__))
        return ANTHRO_INVALID_VALUE;
    double cm, kg;
    // Refuses a pair that is wholly missing or out of range. With both values given, cm and kg
    // serve only this check.
    if (!statureAndWeightInCMKG(stature, weight, m_distUnits, m_weightUnits, m_humanType, m_databaseName, cm, kg))
        return ANTHRO_INVALID_VALUE;
    // Given values pass as they are; a regressed one goes on with its partner in the scaler's units.
    if (exactly(stature, -1) || exactly(weight, -1)) {
        // An "ANSUR" male with stature 70 in inches and weight -1 in pounds: 177.8 cm regresses to
        // 80.50 kg, so the scaling gets 70 and about 177.3.
        stature = convertCMtoAnthroDistUnits(static_cast<float>(cm));
        weight = convertGtoAnthroWtUnits(static_cast<float>(kg * 1000));
    }
    return databaseScaling(stature, weight, anchor);
}

tnAnthroScale::ANTHRO_MSG tnAnthroScaleImp::scaleHeight(float stature, tnSite* anchor)
{
    tnDeferredDestruction deferred;
    if (!placeable(m_human, __func__))
        return ANTHRO_INVALID_VALUE;
    // The weight is fetched in grams because that is what the converter takes.
    return scaleHeightNweight(stature, convertGtoAnthroWtUnits(getWeight(tnScene::gram)), anchor);
}

tnAnthroScale::ANTHRO_MSG tnAnthroScaleImp::scaleWeight(float weight, tnSite* anchor)
{
    tnDeferredDestruction deferred;
    if (!placeable(m_human, __func__))
        return ANTHRO_INVALID_VALUE;
    const float stature = convertCMtoAnthroDistUnits(getMeasurement(MEAS_STATURE, tnScene::cm));
    return scaleHeightNweight(stature, weight, anchor);
}

tnAnthroScale::ANTHRO_MSG tnAnthroScaleImp::scaleBodyPart(BODY_PART part, gVector scale, tnSite* anchor)
{
    tnDeferredDestruction deferred;
    if (!placeable(m_human, __func__) ||
        !tnInRange(part, PART_FOOT + 1, "tnAnthroScaleImp::scaleBodyPart", "body part"))
        return ANTHRO_INVALID_VALUE;
    // Refused before the human is reseated: that and its way back would move the body a little.
    // Rooted on a foot, the foot's part is the whole body, so this check is the stricter one.
    if (!validScaleFactors(scale) || !partScaleFits(part, scale))
        return ANTHRO_BAD_SCALE_FACTOR;
    // Stored before the reseating below, which may already move the site.
    storeAnchorSite(anchor);
    // A part is its segments and all that hangs below them from the root; a human standing on a
    // foot is rooted there, so the foot's part would be the whole body. It is scaled seated, and
    // the supporting foot is put back where it stood.
    tnFigure* figure = m_human ? m_human->getFigure() : nullptr;
    // Without a human this reads as seated, so no change of support is tried.
    const auto support = static_cast<tnHuman::supportType>(m_human ? m_human->getSupport() : tnHuman::SEATED);
    gMatrix location;
    tnHandle<tnSite> root;
    if (figure) {
        figure->getLocation(location);
        root = figure->getRoot();
    }
    const bool reroot = figure && support != tnHuman::SEATED;
    if (reroot)
        m_human->setSupport(tnHuman::SEATED);
    if (going(m_human))
        return ANTHRO_INVALID_VALUE;
    const ANTHRO_MSG result = bodyPartScale(part, scale);
    if (reroot && !going(m_human)) {
        // The support comes back first because the saved location was taken with that support's
        // root.
        m_human->putBackSupport(support, root.get());
        if (!going(m_human))
            figure->setLocation(location);
    }
    // Done last, so that a given anchor has the final say over where the figure stands, even after
    // the old location was put back.
    restoreAnchorSite();
    if (going(m_human))
        return ANTHRO_INVALID_VALUE;
    // Masses follow the new segment sizes; a refused scale leaves them as they were.
    if (result == ANTHRO_OK)
        computeAndUpdateSegmentsMass();
    return result;
}
