#pragma once
// Inside the language: the block and field actions of the core block tables, registered with
// their keywords.
struct Tamkey;
class tnValue;

int tamblock_figure(Tamkey* key, const char* name);
int tamblock_segment(Tamkey* key, const char* name);
int tamblock_site(Tamkey* key, const char* name);
int tamfield_sitelocation(Tamkey* key, tnValue* value, void* object, int index);
int tamblock_joint(Tamkey* key, const char* name);
int tamblock_constraint(Tamkey* key, const char* name);

// The block id of the current block-state entry (the enclosing block while a block opens).
int tamenclosingblock();
