#include "tnAnthroPercentiles.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "anthro/tnAnthroScript.h"
#include "tnPy.h"

namespace {

constexpr int kTables = 4;
constexpr int kColumns = 5;

// One row of five values at the 1st, 5th, 50th, 95th and 99th percentiles, per table and sex
// (male first).
const float kStatureCM[kTables][2][kColumns] = {
    {{160, 165, 175, 187, 191}, {148, 153, 163, 174, 178}},
    {{157, 164, 177, 186, 192}, {145, 152, 163, 174, 177}},
    {{162.4f, 165.9f, 177.5f, 188.7f, 192.8f}, {148.8f, 153, 163.5f, 174.2f, 178.8f}},
    {{162, 165, 175, 186, 191}, {151, 155, 163, 173, 178}},
};
const float kWeightKG[kTables][2][kColumns] = {
    {{55, 63, 79, 101, 108}, {45, 51, 63, 79, 85}},
    {{53, 62, 86, 123, 136}, {43, 50, 71, 115, 130}},
    {{57, 65, 89, 121, 143}, {46, 52, 77, 117, 136}},
    {{56, 62, 81, 103, 117}, {48, 53, 65, 91, 104}},
};

float tableValue(const float (&table)[kTables][2][kColumns], ANTHRO_DATABASE db, ANTHRO_PERCENTILE p,
                 tnHuman::gender sex)
{
    // An index outside the five columns has no value rather than reading past the row.
    if (p < PERCENTILE_1 || p > PERCENTILE_99)
        return -1.0f;
    const int t = (db >= ANTHRO_DB_OTHER && db <= ANTHRO_DB_TABLE3) ? db : ANTHRO_DB_ANSUR;
    return table[t][sex == tnHuman::MALE ? 0 : 1][p];
}

// The stature-weight model of table 0's men.
constexpr double kMeanStature = 175.5808;
constexpr double kMeanWeight = 78.4868;
constexpr double kSdStature = 6.6788;
constexpr double kSdWeight = 11.1033;
constexpr double kCorrelation = 0.546;
constexpr double kEllipseC = 23.0855003;

// Where the line at value v of one variable (mean mv, deviation sv) crosses the ellipse, in the
// other variable (mean mo, deviation so).
void ellipseLimits(double v, double mv, double sv, double mo, double so, ANTHRO_DATABASE db,
                   tnHuman::gender sex, double& low, double& high)
{
    low = high = -1.0;
    if (db != ANTHRO_DB_ANSUR || sex != tnHuman::MALE)
        return;
    const double d = v - mv;
    const double radicand = so * so * (1.0 - kCorrelation * kCorrelation) * (kEllipseC * sv * sv - d * d);
    // Beyond the ellipse (or a value that is not a number) there is no real crossing.
    if (!(radicand >= 0.0))
        return;
    const double root = std::sqrt(radicand);
    low = mo + (kCorrelation * so * d - root) / sv;
    high = mo + (kCorrelation * so * d + root) / sv;
}

}  // namespace

float getStatureValueInCM(ANTHRO_DATABASE db, ANTHRO_PERCENTILE p, tnHuman::gender sex)
{
    return tableValue(kStatureCM, db, p, sex);
}

float getWeightValueInKG(ANTHRO_DATABASE db, ANTHRO_PERCENTILE p, tnHuman::gender sex)
{
    return tableValue(kWeightKG, db, p, sex);
}

void getStatureLimits(double weight, ANTHRO_DATABASE db, tnHuman::gender sex, double& low, double& high)
{
    ellipseLimits(weight, kMeanWeight, kSdWeight, kMeanStature, kSdStature, db, sex, low, high);
}

void getWeightLimits(double stature, ANTHRO_DATABASE db, tnHuman::gender sex, double& low, double& high)
{
    ellipseLimits(stature, kMeanStature, kSdStature, kMeanWeight, kSdWeight, db, sex, low, high);
}

namespace {

// The text of tnAnthro.function(arguments) in the bridge's shared buffer; empty when it failed.
template <typename... Args>
char* anthroText(const char* function, const char* argFormat, Args... args)
{
    tnScriptRef answer;
    callAnthro(function, answer, argFormat, args...);
    return tnPy::asString(answer.get());
}

// A count as atoi reads it; a negative one (or one beyond int) counts nothing rather than billions.
unsigned readCount(const char* text)
{
    const long value = std::strtol(text, nullptr, 10);
    return value > 0 && value <= INT_MAX ? static_cast<unsigned>(value) : 0u;
}

// A number as atof reads it; one that is not finite as a float is no value (-1).
float readNumber(const char* text)
{
    const double value = std::atof(text);
    return std::isfinite(value) && std::fabs(value) <= FLT_MAX ? static_cast<float>(value) : -1.0f;
}

// The database's stature or weight at a percentile, asked of function.
float percentileValue(const char* function, const char* db, float percentile, tnHuman::gender sex)
{
    const char* sexName = sex == tnHuman::FEMALE ? "female" : "male";
    return readNumber(anthroText(function, "(sds)", db ? db : "", static_cast<double>(percentile), sexName));
}

}  // namespace

unsigned getNumAnthroDatabases() { return readCount(anthroText("getNumAnthroDatabases", nullptr)); }

char* getAnthroDatabaseName(int i) { return anthroText("getAnthroDatabaseName", "(i)", i); }

unsigned getNumPercentiles(const char* db)
{
    return readCount(anthroText("getNumPercentiles", "(s)", db ? db : ""));
}

float getPercentile(const char* db, int i)
{
    return readNumber(anthroText("getPercentile", "(si)", db ? db : "", i));
}

float getStatureValueInCM(const char* db, float percentile, tnHuman::gender sex)
{
    return percentileValue("getPercentileHeight", db, percentile, sex);
}

float getWeightValueInKG(const char* db, float percentile, tnHuman::gender sex)
{
    return percentileValue("getPercentileWeight", db, percentile, sex);
}
