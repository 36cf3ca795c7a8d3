#pragma once
// What an anthropometric database says about stature and weight: the built-in percentile tables
// and a bivariate normal model of stature and weight that bounds one by the other.
#include "tnAnthroScale.h"
#include "tnHuman.h"

// The table's stature in cm; a database other than 1, 2 or 3 reads table 0, a sex other than 0 the
// female row. -1 for a percentile index outside 0..4.
float getStatureValueInCM(ANTHRO_DATABASE db, ANTHRO_PERCENTILE p, tnHuman::gender sex);
// The same for the weight in kg.
float getWeightValueInKG(ANTHRO_DATABASE db, ANTHRO_PERCENTILE p, tnHuman::gender sex);

// The statures (cm) where the model's bounding ellipse crosses the given weight (kg). The model
// describes men of table 0 only: any other database or sex, or a weight beyond the ellipse, gives
// -1 for both.
void getStatureLimits(double weight, ANTHRO_DATABASE db, tnHuman::gender sex, double& low, double& high);
// The weights (kg) where the ellipse crosses the given stature (cm); -1 for both as above.
void getWeightLimits(double stature, ANTHRO_DATABASE db, tnHuman::gender sex, double& low, double& high);

// What the host's anthropometric script module tnAnthro says of the databases it serves. Names
// and numbers travel as call arguments; an unserved database or a failing module answers 0 (empty
// text for a name).
unsigned getNumAnthroDatabases();
// The name in the interpreter bridge's shared text buffer, valid until the next script answer.
char* getAnthroDatabaseName(int i);
unsigned getNumPercentiles(const char* db);
float getPercentile(const char* db, int i);
// The database's stature (cm) and weight (kg) at a percentile; -1 when it has no value.
float getStatureValueInCM(const char* db, float percentile, tnHuman::gender sex);
float getWeightValueInKG(const char* db, float percentile, tnHuman::gender sex);
