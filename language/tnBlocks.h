#pragma once
#include <string>
#include <utility>
#include <vector>
// Inside the language: the block and field actions of the core block tables, registered with
// their keywords.
struct Tamkey;
class tnValue;
class tnConstraint;
class tnPosture;

int tamblock_attribute(Tamkey* key, const char* name);
int tamblock_texture(Tamkey* key, const char* name);
int tamfield_attribute(Tamkey* key, tnValue* value, void* object, int index);

int tamblock_segment(Tamkey* key, const char* name);  // "segment" and "light"
int tamblock_item(Tamkey* key, const char* name);     // "node" ... "patch"
int tamfield_segment(Tamkey* key, tnValue* value, void* object, int index);

int tamblock_site(Tamkey* key, const char* name);
int tamfield_sitelocation(Tamkey* key, tnValue* value, void* object, int index);
int tamfield_siteforce(Tamkey* key, tnValue* value, void* object, int index);

int tamblock_joint(Tamkey* key, const char* name);
int tamfield_joint(Tamkey* key, tnValue* value, void* object, int index);

int tamblock_figure(Tamkey* key, const char* name);
int tamblock_posture(Tamkey* key, const char* name);  // "posture" and "postureref"
struct Tamstate;
// After a named "posture" or "postureref" file reference opened its posture (the state's object):
// records the file (found: where it was found when it is read) and the arguments.
void tamposturereference(Tamkey* key, Tamstate* state, const char* file, const char* found,
                         tnValue* arguments);
int tamfield_figure(Tamkey* key, tnValue* value, void* object, int index);
// A constraint block read inside the block of the posture; taken (and forgotten) as that block
// ends, for the text the posture keeps.
void NotePostureConstraint(const tnPosture* posture, tnConstraint* constraint);
std::vector<tnConstraint*> TakePostureConstraints(const tnPosture* posture);

int tamblock_constraint(Tamkey* key, const char* name);
int tamfield_constraint(Tamkey* key, tnValue* value, void* object, int index);
// The value of an objective word (up to its first blank), with *isOrientation set for a word of
// the orientation table; -1 for a word of neither table.
int ObjectiveTypeByName(const char* word, int* isOrientation);
// Applies one or two objective words in turn; 0 without a constraint or word.
int SetObjectiveByName(tnConstraint* constraint, const char* word, const char* second);

// The block id of the current block-state entry (the enclosing block while a block opens).
int tamenclosingblock();
// The id of a block keyword, -1 when there is none.
int tamblockid(const char* keyword);
// Every field keyword registered so far with the name of its block, in no set order.
std::vector<std::pair<std::string, std::string>> tamfieldnames();
// Every block keyword registered so far, in no set order.
std::vector<std::string> tamblocknames();
