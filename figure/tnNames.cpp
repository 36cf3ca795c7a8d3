/*
 * Turns names into values and objects and back: it searches name tables, object lists and dotted
 * paths, makes names unique, creates and renames objects, and keeps the figure list in order. Path
 * lookups hand one cursor on from step to step, so FindItemByName can take a segment and then an
 * item number from the same path. The Unique...Name functions share one routine and differ in the
 * suffix they pass. Figures with a human stand ahead of the others in env's list; a flag remembers
 * that this holds, and figurehumanchanged must clear it whenever a figure gains or loses its
 * human.
 */
#include "tnNames.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "DofPhys.h"
#include "NamedType.h"
#include "gList.h"
#include "tnAttributeFunctions.h"
#include "tnConstraint.h"
#include "tnDOF.h"
#include "tnFigureImp.h"
#include "tnGroupJoints.h"
#include "tnJointImp.h"
#include "tnKeywords.h"
#include "tnMessages.h"
#include "tnPsurf.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"

// ---- enumeration tables ----

long FindNamedType(int* value, const char* name, const NamedType table[])
{
    // On a 0 return *value is left as it was, so a caller may preset a default.
    if (name == nullptr || table == nullptr)
        return 0;
    // A row with a null name ends the table; each table needs one, or the walk runs past its end.
    // Names must match exactly, case included.
    for (const NamedType* row = table; row->name; ++row) {
        if (std::strcmp(row->name, name) == 0) {
            *value = row->value;
            return 1;
        }
    }
    return 0;
}

// The first row with the value wins: with rows {"a", 1} and {"b", 1}, the value 1 gives "a". The
// pointer returned is the table's own string, so it is not the caller's to free.
const char* TypeName(int value, const NamedType table[])
{
    if (table == nullptr)
        return nullptr;
    for (const NamedType* row = table; row->name; ++row)
        if (row->value == value)
            return row->name;
    return nullptr;
}

// The caller's array needs a slot for each named row, as no size is passed. No null is written
// after the last name, so the returned count is what marks the end.
int TypeNames(const char* names[], const NamedType table[])
{
    int count = 0;
    for (const NamedType* row = table; row && row->name; ++row)
        names[count++] = row->name;
    return count;
}

// ---- lookup in a list ----

tnSegmentImp* FindSegment(gList* list, const char* name)
{
    return static_cast<tnSegmentImp*>(tnSegmentImp::find(list, name));
}

tnJointImp* FindJoint(gList* list, const char* name)
{
    return static_cast<tnJointImp*>(tnJointImp::find(list, name));
}

tnSiteImp* FindSite(gList* list, const char* name)
{
    return static_cast<tnSiteImp*>(static_cast<tnSite*>(tnObject::find(list, name)));
}

tnFigureImp* FindFigure(gList* list, const char* name) { return tnFigureImp::find(list, name); }

tnConstraint* FindConstraint(gList* list, const char* name)
{
    // The cast is unchecked: the list must hold nothing but constraints. The same goes for the
    // site and joint group lookups.
    return static_cast<tnConstraint*>(tnObject::find(list, name));
}

tnGroupJoints* FindJointGroup(gList* list, const char* name)
{
    return static_cast<tnGroupJoints*>(tnObject::find(list, name));
}

// ---- lookup by dotted path ----

tnFigureImp* FindFigureByName(int, char** path)
{
    return path ? tnFigureImp::find(path) : nullptr;
}

tnSegmentImp* FindSegmentByName(tnFigureImp* figure, char** path)
{
    return static_cast<tnSegmentImp*>(tnSegmentImp::find(figure, path));
}

tnJointImp* FindJointByName(tnFigureImp* figure, char** path)
{
    return static_cast<tnJointImp*>(tnJointImp::find(figure, path));
}

tnSiteImp* FindSiteByName(tnSegmentImp* segment, char** path)
{
    return tnSiteImp::find(segment, path);
}

tnConstraint* FindConstraintByName(int, char** path)
{
    // The string at *path is taken whole as the name, without being split into parts.
    if (path == nullptr || *path == nullptr || env == nullptr)
        return nullptr;
    return FindConstraint(env->getConstraints(), *path);
}

tnMaterialImp* FindAttributeByName(int, char** path)
{
    if (path == nullptr || *path == nullptr)
        return nullptr;
    std::string part;
    nextpathpart(path, part);
    // At most 79 characters of the part take part in the lookup; a longer one is searched by its
    // first 79.
    return FindAttribute(part.substr(0, 79).c_str());
}

namespace {

// How many items of the kind the segment's surface has; 0 for other kinds or no surface.
long surfaceItemCount(const tnSegmentImp* segment, tnValue::vType kind)
{
    const tnPsurf* surface = segment->getPsurf();
    if (surface == nullptr)
        return 0;
    switch (kind) {
    case tnValue::V_NODE:
        return surface->nnodes;
    case tnValue::V_EDGE:
        return surface->nedges;
    case tnValue::V_FACE:
        return surface->nfaces;
    case tnValue::V_CURVE:
        return surface->ncurves;
    case tnValue::V_PATCH:
        return surface->npatches;
    default:
        return 0;
    }
}

}  // namespace

// Items are numbered from 1 in names and from 0 in *index: "3" with V_NODE on a surface of 8 nodes
// gives index 2. *index is written only on success.
tnSegmentImp* FindItemByName(tnSegmentImp* segment, char** path, tnValue::vType kind, int* index)
{
    if (path == nullptr)
        return nullptr;
    // Without a segment the path must begin with one; the item number is then read from what the
    // segment lookup leaves at the cursor.
    if (segment == nullptr && (segment = FindSegmentByName(nullptr, path)) == nullptr)
        return nullptr;
    if (*path == nullptr)
        return nullptr;
    std::string part;
    nextpathpart(path, part);
    char* end = nullptr;
    long n = std::strtol(part.c_str(), &end, 10);
    // strtol leaves end at the start when it found no number at all.
    if (end == part.c_str())
        return nullptr;
    // The range is tested on the long, before narrowing to int. A kind without items has a count
    // of 0, so each number fails here.
    if (n < 1 || n > surfaceItemCount(segment, kind))
        return nullptr;
    *index = static_cast<int>(n - 1);
    return segment;
}

// Writes "figure.segment.3" for index 2, the counterpart of the numbering in FindItemByName; a
// null segment gives "(nil).3". The buffer must be large enough for the whole name, since its size
// is not known here.
int fullitemname(char* buffer, tnSegmentImp* segment, short index)
{
    if (buffer == nullptr || index < 0) {
        error("fullitemname: no buffer or item %d\n", index);
        if (buffer != nullptr)
            buffer[0] = '\0';
        return 0;
    }
    std::string name = "(nil)";
    if (segment != nullptr) {
        name = segment->getName() ? segment->getName() : "";
        if (tnFigure* figure = segment->getFigure())
            name = std::string(figure->getName() ? figure->getName() : "") + "." + name;
    }
    // The short is widened to int before 1 is added, so 32767 becomes 32768 without overflow.
    name += "." + std::to_string(index + 1);
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return 1;
}

// ---- unique names ----

// The plain list search is answered from one gathering of the list's names (tnObject::uniqueName);
// another lookup is asked once per number tried.
void UniqueName(char* result, const char* wanted, const char* suffix, NameLookup lookup,
                gList* list)
{
    // For "arm" and "_site" this is 3 + 5 + 2 = 10, and 12 more bytes leave space for a number.
    // The result is copied without a size, so the caller's buffer must hold the final name.
    size_t room = std::strlen(wanted ? wanted : "") + std::strlen(suffix ? suffix : "") + 2;
    std::vector<char> legal(room + 12);
    LegalizeTamName(legal.data(), wanted, suffix);
    if (lookup == &tnObject::find) {
        tnObject::uniqueName(legal.data(), list, legal.size());
        std::memcpy(result, legal.data(), std::strlen(legal.data()) + 1);
        return;
    }
    // A null lookup counts every name as free, so no list is needed then.
    auto taken = [lookup, list](const std::string& name) {
        return lookup && lookup(list, name.c_str()) != nullptr;
    };
    const std::string name = tnObject::numberName(legal.data(), taken, legal.size());
    std::memcpy(result, name.c_str(), name.size() + 1);
}

// This and the three below pass tnObject::find, which takes the branch of UniqueName that gathers
// the names once.
void UniqueFigureName(char* result, const char* wanted, gList* figures)
{
    UniqueName(result, wanted, "_figure", &tnObject::find, figures);
}

void UniqueSegmentName(char* result, const char* wanted, gList* segments)
{
    UniqueName(result, wanted, "_segment", &tnObject::find, segments);
}

void UniqueSiteName(char* result, const char* wanted, gList* sites)
{
    UniqueName(result, wanted, "_site", &tnObject::find, sites);
}

void UniqueJointName(char* result, const char* wanted, gList* joints)
{
    UniqueName(result, wanted, "_joint", &tnObject::find, joints);
}

// ---- creation ----

tnFigureImp* NewFigure(const char* name) { return new (std::nothrow) tnFigureImp(name); }

// Memory that cannot be had gives a null pointer here instead of an exception, so callers must
// test the result.
tnSegmentImp* NewSegment(const char* name, tnFigureImp* figure)
{
    return new (std::nothrow) tnSegmentImp(name, figure);
}

tnSiteImp* NewSite(const char* name, tnSegmentImp* segment)
{
    return new (std::nothrow) tnSiteImp(name, segment);
}

tnJointImp* NewJoint(const char* name, tnFigureImp* figure)
{
    return tnJointImp::create(name, figure);
}

tnConstraint* NewConstraint(const char* name) { return new (std::nothrow) tnConstraint(name); }

namespace {

// Exactly two components must be exactly zero; a NaN or infinite third would poison every
// transform of the chain, so it is refused as well.
bool alongCoordinateAxis(const float axis[3])
{
    // {0, 0, -2} passes, as neither sign nor length matters, while {0, 0, 0} has three zeros and
    // fails. A negative zero compares equal to zero and counts as one.
    return std::count(axis, axis + 3, 0.0f) == 2 &&
           std::all_of(axis, axis + 3, [](float c) { return std::isfinite(c); });
}

}  // namespace

// A null axis yields no DOF, but an unusable one still yields a DOF, turned to z after a message:
// {1, 1, 0} becomes {0, 0, 1}.
tnDOF* NewDof(char kind, const float axis[3])
{
    if (axis == nullptr) {
        error("NewDof: no axis\n");
        return nullptr;
    }
    tnDOF* dof = new (std::nothrow) tnDOF();
    if (dof == nullptr)
        return nullptr;
    dof->kind = kind;
    std::copy(axis, axis + 3, dof->axis);
    if (!alongCoordinateAxis(dof->axis)) {
        error("invalid DOF axis: must be +/- x,y,z axis\n");
        dof->axis[0] = 0.0f;
        dof->axis[1] = 0.0f;
        dof->axis[2] = 1.0f;
    }
    dof->flags &= ~tnDOF::LIMITS_IN_FORCE;
    return dof;
}

// The record is made on the first request and kept in the DOF, so later calls return the same one.
// Null means no DOF or no memory.
DofPhys* GetDofPhys(tnDOF* dof)
{
    if (dof == nullptr)
        return nullptr;
    if (dof->phys == nullptr)
        dof->phys = new (std::nothrow) DofPhys();
    return dof->phys;
}

// ---- renaming ----

int RenameFigure(tnFigureImp* figure, const char* name)
{
    return figure ? figure->setName(name) : 0;
}

int RenameSegment(tnSegmentImp* segment, const char* name)
{
    return segment ? segment->setName(name) : 0;
}

int RenameSite(tnSite* site, const char* name) { return site ? site->setName(name) : 0; }

int RenameJoint(tnJointImp* joint, const char* name) { return joint ? joint->setName(name) : 0; }

// ---- figure order ----

namespace {

// Takes void* so that it serves both on a node's data and as the predicate of the partition.
bool hasHuman(void* figure) { return static_cast<tnFigure*>(figure)->getHuman() != nullptr; }

// The list known partitioned since the last check. Only a human's coming or going can undo that:
// a new figure is appended without a human and a deleted one leaves the others' order.
bool orderKnown = false;

// Whether no figure with a human follows one without: each new figure asks, so this must not allocate.
bool partitioned(gList* figures)
{
    // Set once a figure without a human was met; a human after that breaks the order. An order of
    // human, plain, human fails at the third, and an empty walk passes.
    bool plain = false;
    for (gList* node = circlistiterator(figures, nullptr); node; node = circlistiterator(figures, node)) {
        if (!hasHuman(node->data))
            plain = true;
        else if (plain)
            return false;
    }
    return true;
}

}  // namespace

// A stable partition rather than a sort: writers and the scene's clear then meet the figures in
// the same order every run.
int arrangefigurelist()
{
    if (orderKnown)
        return 1;
    gList* figures = env ? env->getFigures() : nullptr;
    // Without env nothing is remembered, and the next call checks again.
    orderKnown = env != nullptr;
    if (partitioned(figures))
        return 1;
    std::vector<void*> order;
    for (gList* node = circlistiterator(figures, nullptr); node;
         node = circlistiterator(figures, node))
        order.push_back(node->data);
    // Plain1, Human1, Plain2, Human2 becomes Human1, Human2, Plain1, Plain2. Only the data
    // pointers are written back; the nodes and their links stay, so the list's head remains valid.
    std::stable_partition(order.begin(), order.end(), hasHuman);
    size_t i = 0;
    for (gList* node = circlistiterator(figures, nullptr); node;
         node = circlistiterator(figures, node))
        node->data = order[i++];
    env->figuresRearranged();
    return 1;
}

// Must follow any change of a figure's human, or arrangefigurelist returns on its flag without
// looking.
void figurehumanchanged() { orderKnown = false; }
