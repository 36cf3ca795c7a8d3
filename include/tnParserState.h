#pragma once
// The parser's context: the stack of open blocks, the grammar actions that open and close blocks,
// file references, constructs, casts and field references, and the lookups by which block and
// field callbacks find or create objects by their dotted full names.
#include <cstdint>
#include <string>

#include "tnSymbolTable.h"
#include "tnValue.h"

class tnFigureImp;
class tnSegmentImp;
class tnSiteImp;
class tnJointImp;
class tnConstraint;
class tnObject;

// The object an open block reads into. One that the live-object registry knows (every tnObject,
// and the records entered there by class name) is held with its serial and reads null once it
// went; an address the registry does not know (an application block's own object) is kept as
// given, and its owner takes it out (tamreplaceobject) before it goes.
class TamObject {
public:
    TamObject(void* object = nullptr) { reset(object); }
    TamObject& operator=(void* object)
    {
        reset(object);
        return *this;
    }
    void* get() const;

private:
    void reset(void* object);

    void* m_object = nullptr;
    std::uint64_t m_serial = 0;
};

// One open block: the object it reads into, an index kept for its callbacks (a node, edge or face
// number) and the block's keyword id (TK_UNDEF at the top level).
struct Tamstate {
    TamObject object;  // null once the object went
    int index;
    int block;
};

// Entries of the block-state stack; entry 0 is the top level.
constexpr int TAMSTATE_ENTRIES = 8;

// The current entry.
extern Tamstate* tamstate;

// Resets the stack for a parse; mode 1 ends the parse after one top-level statement. Returns 1.
int initparser(int mode);
// The parse mode given to initparser.
int gettammode();
// The depth of the current entry, 0 at the top level. The grammar notes it before an open and
// closes only what the open pushed.
int gettamdepth();
// Opens an entry copied from the current one; 0 with an error when all entries are in use.
int pushtamstate();
// Closes the current entry (a top-level material is swept first) and runs the end-of-block step
// that sets parsevalue. Never goes below entry 0. Returns 1.
int poptamstate();
// 0 with an error for a block id no keyword took.
int settamstate(int block, void* object, int index);
// The entry the current one is nested in; null at the top level.
const Tamstate* tamouterstate();
// 1 when an open entry (the current one or one it is nested in) reads into the object.
int tamreadinginto(const void* object);
// A property the text set on a part of a figure read from a file, outside that file's own text:
// the file does not hold it, so the figure is marked modified and written whole.
void tamnotepartproperty(tnObject* owner);
// Every open entry that reads into the object reads into the replacement (null: into nothing), so
// that a field deleting or replacing a block's object, perhaps from within a nested block that
// copied the entry, leaves no entry pointing at it.
void tamreplaceobject(const void* object, void* replacement);
int gettamstate(int* block, void** object, int* index);
// The text of a file reference's arguments as the reader keeps it: printed in parentheses, a
// vector as it prints itself.
std::string tamargumenttext(tnValue* arguments);
// Makes the next unnamed construct of the keyword read into the object, as after a file reference.
int tamexpectconstruct(const char* keyword, void* object);
// Block id and object of the last file reference.
int getfilerefblock();
void* getfilerefobject();

// Grammar actions. Each returns 1 unless it says otherwise; one given no value to write answers 0
// with an error.
// keyword name { ... }
int tamopenblock(const char* keyword, const char* name);
// keyword name -> assignment; opens the block as tamopenblock does, for the one statement.
int tamopenstatement(const char* keyword, const char* name);
// 1 while a block opens for one statement: its object is to take the statement, not to be defined
// again.
int tamopeningforstatement();
// keyword ["file"] (args) name: opens the keyword's block and includes the file.
int tamfileref(const char* keyword, const char* file, tnValue* args, const char* name);
// keyword (formals) { ... } inside a referenced file; 0 when a formal could not be bound.
int tamopenconstruct(const char* keyword, tnValue* formals);
// (type name): the object of that type and name, else an undefined value.
int tamcast(tnValue* value, const char* type, const char* name);
// value -> field [index]: a joint's displacement DOF reference.
int tamfieldref(tnValue* value, tnValue* of, const char* field, int index);
// 0 with an error, value undefined, for an operator other than + - * / ^ and 'a'.
int makeoperator(tnValue* value, tnValue* left, tnValue* right, int op);
// The row of unitvalues (Unit.h) named word, else -1.
int findunit(const char* word);
// Binds the formal (a bare name) to the evaluated actual value as a variable; null with an error
// when the formal is no name.
SYMBOL* bindformal(tnValue* formal, tnValue* actual);

// Lookups by full name; a missing leading part comes from the current block, a null name means
// the current block's own object. create 1 makes a missing object while its figure is being read.
// Null when nothing is found or may be made.
tnFigureImp* lookupfigure(const char* name, int create);
tnFigureImp* lookupfigurename(const char* name, int create);
tnSegmentImp* lookupsegment(const char* name, int create);
tnSegmentImp* lookupfigsegment(const char* name, tnFigureImp* figure, int create);
tnJointImp* lookupfigjoint(const char* name, tnFigureImp* figure, int create);
tnSiteImp* lookupsite(const char* name, int create);
tnSiteImp* lookupsegsite(const char* name, tnSegmentImp* segment, int create);
tnJointImp* lookupjoint(const char* name, int create);
tnConstraint* lookupconstraint(const char* name, int create);
// A psurf item (node, edge, face, curve, patch) named figure.segment.number with number counted
// from 1: its segment, with the zero-based index in *index; null after a report (no index or a kind
// that is no item one included).
tnSegmentImp* lookupitem(const char* name, int* index, int kind, const char* keyword);

// Room of the work copy a full name is split in, as long as the longest word the reader takes: a
// full name of three parts of 1023 characters each splits whole. A longer name matches nothing.
constexpr int TAM_NAME_MAX = 8096;
// Split a name at its dots (empty parts skipped) into at most one, two or three parts, filled from
// the back so that parts[count - 1] is the last one; missing leading parts are null. Each returns 0
// when the name has more parts (or is too long), else 1; a null name leaves every part null. work
// holds TAM_NAME_MAX bytes; no work or parts is refused with an error.
int splitfigurename(const char* name, char* work, char* parts[1]);
int splitfullname(const char* name, char* work, char* parts[2]);
int splitsitename(const char* name, char* work, char* parts[3]);
