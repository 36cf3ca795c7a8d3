#pragma once
// The questions the anthropometric scalers put to a database's equation module: tnAnthro names
// the module, the module is (re)loaded, its class named like the database is made for the figure
// with a stature (cm) and weight (kg), and the instance (left in the script global "eqnInst")
// answers body dimensions. Every name and number is a call argument, never script text.
#include <string>
#include <vector>

// The module's part names, in the order of the answer rows.
extern const char* const anthroModuleParts[10];

struct tnAnthroAnswers {
    bool instance = false;        // the equation object was made
    float dimensions[10][3];      // cm by part and dimension; -1 where not answered
    float weight = -1;            // kg, asked only for a weight of -1
    float stature = -1;           // cm, asked only for a stature of -1
};

// Asks the module. A weight or stature of exactly -1 is asked of the instance (weight first).
void askAnthroDatabase(const char* database, const char* figureName, float statureCM, float weightKG,
                       tnAnthroAnswers& out);

// What an equation object answers to dimension names.
struct tnAnthroNamedAnswers {
    bool instance = false;      // the equation object was made
    std::string text;           // its str(); empty without one
    std::vector<float> values;  // one per name asked, in order; -1 where not answered
};

// Makes the equation object as askAnthroDatabase does and asks it GetDimension(name, 0) for each
// of the count names; nothing is asked without an object.
void askAnthroDimensions(const char* database, const char* figureName, float statureCM, float weightKG,
                         const char* const* names, int count, tnAnthroNamedAnswers& out);

// An equation object's answer as a number: a finite value above 0, else -1 (no answer).
float anthroAnswerValue(const char* text);
