#pragma once
// The flat naming layer over the figure model: lookup by name and by dotted path ("bob.head.top",
// "bob.elbow", "world.base", surface items as "bob.head.5"), unique names, creating and renaming
// figures, segments, sites, joints, degrees of freedom and constraints, and the words and codes of
// the exported enumeration tables (NamedType.h).
//
// Path lookups take the address of the path and move it past the components they use: to the rest
// of the path, or null once it is used up. A component runs up to the next '.', ' ' or ',' and the
// separator is skipped.
#include "tnValue.h"

class gList;
class tnConstraint;
class tnDOF;
class tnFigureImp;
class tnGroupJoints;
class tnObject;
class tnSegmentImp;
class tnSite;
class tnSiteImp;
class tnJointImp;
class tnMaterialImp;
struct DofPhys;
struct NamedType;

// ---- enumeration tables ----

// The value of the first row whose name is exactly the word, stored in value: 1. 0, value left
// alone, when no row matches.
long FindNamedType(int* value, const char* name, const NamedType table[]);
// The name of the first row with that value (the table's own text), or null.
const char* TypeName(int value, const NamedType table[]);
// Copies the names of all rows in order into names, which must have room for the whole table
// (seven rows at most among the exported tables); the number of rows.
int TypeNames(const char* names[], const NamedType table[]);

// ---- lookup in a list: the first object whose name (not full name) is the name ----

tnSegmentImp* FindSegment(gList* list, const char* name);
tnJointImp* FindJoint(gList* list, const char* name);
tnSiteImp* FindSite(gList* list, const char* name);
tnFigureImp* FindFigure(gList* list, const char* name);
tnConstraint* FindConstraint(gList* list, const char* name);
tnGroupJoints* FindJointGroup(gList* list, const char* name);

// ---- lookup by dotted path ----

// The scene's figure named by the next component; the count is not read.
tnFigureImp* FindFigureByName(int count, char** path);
// The figure's segment named by the next component; without a figure "world" or "figure.segment".
tnSegmentImp* FindSegmentByName(tnFigureImp* figure, char** path);
// The figure's joint named by the next component; without a figure the path names it first.
tnJointImp* FindJointByName(tnFigureImp* figure, char** path);
// The segment's site named by the next component; without a segment the path names it first.
tnSiteImp* FindSiteByName(tnSegmentImp* segment, char** path);
// The scene's constraint named by the whole remaining text; the path is not moved.
tnConstraint* FindConstraintByName(int count, char** path);
// The material named by the next component (FindAttribute, at most 79 characters of it); the count
// is not read. Null for a null path.
tnMaterialImp* FindAttributeByName(int count, char** path);
// A surface item of the segment (of the path without one): the next component is its 1-based
// number among the segment surface's items of the kind (V_NODE, V_EDGE, V_FACE, V_CURVE,
// V_PATCH). The segment, with the 0-based number in index; null when out of range.
tnSegmentImp* FindItemByName(tnSegmentImp* segment, char** path, tnValue::vType kind, int* index);
// "figure.segment.n" of the item with the 0-based index, the inverse of FindItemByName; the segment
// alone without a figure, "(nil)" for none. buffer needs the two names, a dot and 8 more bytes. 1;
// 0 with an error, and an empty text, for a negative index or a null buffer.
int fullitemname(char* buffer, tnSegmentImp* segment, short index);

// ---- unique names ----

// How UniqueName asks whether a name is taken: the object of the list with that name, or null.
typedef tnObject* (*NameLookup)(gList* list, const char* name);

// Writes into result the wanted name made a legal identifier (suffix after a keyword) and, when
// lookup finds it taken, numbered: arm -> arm0, arm1 ...; arm2 -> arm2_0 ... result needs
// strlen(wanted) + strlen(suffix) + 14 bytes; a null wanted name counts as empty.
void UniqueName(char* result, const char* wanted, const char* suffix, NameLookup lookup,
                gList* list);
void UniqueFigureName(char* result, const char* wanted, gList* figures);
void UniqueSegmentName(char* result, const char* wanted, gList* segments);
void UniqueSiteName(char* result, const char* wanted, gList* sites);
void UniqueJointName(char* result, const char* wanted, gList* joints);

// ---- creation: the new object, null only when memory runs out ----

tnFigureImp* NewFigure(const char* name);
tnSegmentImp* NewSegment(const char* name, tnFigureImp* figure);
tnSiteImp* NewSite(const char* name, tnSegmentImp* segment);
tnJointImp* NewJoint(const char* name, tnFigureImp* figure);
tnConstraint* NewConstraint(const char* name);
// A zeroed record of that kind ('r' rotation, 't' translation) and axis, limits not in force. An
// axis that does not have exactly two zero components is reported and becomes (0, 0, 1); it is
// not normalised (so is one that is not finite). Null with an error for a null axis. Freed with
// DeleteDof (tnDOF.h).
tnDOF* NewDof(char kind, const float axis[3]);
// The record's physics record, made zeroed on first use and owned by the record; null for none.
DofPhys* GetDofPhys(tnDOF* dof);

// ---- renaming: the object's setName (unique among its siblings, full name and display follow);
// 0 for a null object ----

int RenameFigure(tnFigureImp* figure, const char* name);
int RenameSegment(tnSegmentImp* segment, const char* name);
// A null name keeps the name and only refreshes the full name from the segment's.
int RenameSite(tnSite* site, const char* name);
int RenameJoint(tnJointImp* joint, const char* name);

// Puts the scene's figures that have a human ahead of the others, keeping the order within each
// group; 1.
int arrangefigurelist();
// Tells arrangefigurelist that a figure's human came or went, so that its next call checks the
// order again rather than trusting its last check.
void figurehumanchanged();
