// The figure's side of its files: figure files, positions, global positions, posing by posture,
// the materials its surfaces use, and packing the figure with its files into an archive.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gList.h"
#include "gMatrix.h"
#include "psurf.h"
#include "tnConstraintFunctions.h"
#include "tnDeferredDestruction.h"
#include "tnFigureImp.h"
#include "tnFileArchive.h"
#include "tnFileWriters.h"
#include "tnFindfile.h"
#include "tnGeometry.h"
#include "tnGroupJoints.h"
#include "tnHandle.h"
#include "tnJointImp.h"
#include "tnMaterialImp.h"
#include "tnMessages.h"
#include "tnNameText.h"
#include "tnPosture.h"
#include "tnPsurf.h"
#include "tnRotation.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSite.h"
#include "tnWriter.h"

namespace {

// Filters the attachment list by kind, which is what makes the static cast valid. The result is a
// separate vector, so callers don't walk the figure's own list.
std::vector<tnPosture*> attachedPostures(tnFigureImp* figure)
{
    std::vector<tnPosture*> out;
    for (tnRefObject* record : gList::snapshot<tnRefObject>(*figure->getAttachmentList()))
        if (record->getKind() == tnPosture::KIND)
            out.push_back(static_cast<tnPosture*>(record));
    return out;
}

std::string fixed(float value)
{
    char text[64];
    sprintfixed(text, value, 2);
    return text;
}

std::string vectorText(const float* values, int n)
{
    // The first call has no buffer and just measures the text; the extra 1 makes room for the
    // terminating null.
    std::vector<char> text(static_cast<size_t>(sprintvector(nullptr, values, n, -1)) + 1);
    sprintvector(text.data(), values, n, -1);
    return text.data();
}

// Writes text to the path, reporting a file that cannot be written as the caller names it, and
// only so.
int writeOut(const char* path, const std::string& text, const std::string& failure)
{
    const WriteFailure report = [&](const char*) { error("%s", failure.c_str()); };
    if (path)
        return WriteTextFile(path, text, report);
    // A null path never reaches WriteTextFile: it gives the caller's message and a result of 0.
    report(nullptr);
    return 0;
}

}  // namespace

// ---- figure files ----

int tnFigureImp::saveToFile(const char* path, int withMaterials, int b)
{
    // A plain save passes no reference path and no keep mark, unlike saveToArchive(), which passes
    // "*" and 1.
    return saveToFileImp(path, withMaterials, b, nullptr, 0);
}

int tnFigureImp::saveToFileImp(const char* path, int withMaterials, int b, const char* refPath,
                               int keep)
{
    return WriteFigureFile(this, path, withMaterials, b, refPath, keep);
}

// ---- positions ----

int tnFigureImp::writeJointDisplacements(std::string& out, int indent, long fullNames)
{
    for (tnJointImp* joint : gList::snapshot<tnJointImp>(m_joints))
        WriteJointDisplacement(out, joint, indent, fullNames ? 1 : 0);
    // Room for 40 characters of indentation and the terminating null.
    char in[4 * 10 + 1];
    setindent(in, indent);
    for (tnGroupJoints* group : gList::snapshot<tnGroupJoints>(m_groups)) {
        if (!GetGroupValid(group))
            continue;
        const char* name = fullNames ? group->getFullName() : group->getName();
        // Writes a line of the form "jointcouple NAME->displacement = VALUES;", with all the
        // group's parameters in one vector.
        out += std::string(in) + "jointcouple " + orEmpty(name) + "->displacement = " +
               vectorText(group->getParameters(), group->getParameterCount()) + ";\n";
    }
    return 1;
}

int tnFigureImp::writeAttachmentLine(std::string& out, int, int, int force)
{
    tnSite* to = getAttachedTo();
    // Hanging from the world's root site is where a new figure starts, so that attachment is left
    // out unless force is set. A result of 0 means that nothing was added to out.
    if (!to || (!force && env && to == env->getRootSite()))
        return 0;
    out += std::string("figure ") + orEmpty(getName()) + "->attachment = " + orEmpty(to->getFullName()) +
           ";\n";
    return 1;
}

int tnFigureImp::writeJointDisplacements(FILE* f, int indent, long fullNames)
{
    // The text is built in full first, so one comparison of sizes detects a short write; a null
    // file also gives 0.
    std::string out;
    writeJointDisplacements(out, indent, fullNames);
    return f && std::fwrite(out.data(), 1, out.size(), f) == out.size() ? 1 : 0;
}

int tnFigureImp::writeAttachmentLine(FILE* f, int a, int b, int force)
{
    std::string out;
    int written = writeAttachmentLine(out, a, b, force);
    if (f && written)
        std::fwrite(out.data(), 1, out.size(), f);
    return written;
}

// Full names and no indentation are used here. The text is complete before the file is opened, and
// the joint values come ahead of the attachment line.
int tnFigureImp::savePositions(const char* path, int force)
{
    info("writing position of `%s' to \"%s\"...", orEmpty(getName()), orEmpty(path));
    std::string out;
    writeJointDisplacements(out, 0, 1);
    writeAttachmentLine(out, 0, 1, force);
    return writeOut(path, out, std::string("can't open ") + orEmpty(path) + " for output");
}

// A surfaced segment without a recorded file writes an empty name.
int tnFigureImp::saveGlobalPositions(const char* path)
{
    std::string out;
    for (tnSegmentImp* segment : gList::snapshot<tnSegmentImp>(m_segments)) {
        tnPsurf* surface = segment->getPsurf();
        if (!surface)
            continue;
        gMatrix g;
        segment->getGlobal(g);
        float a[3];
        matrixtoxyz(&a[0], &a[1], &a[2], g.m);
        gVector scale;
        surface->getScaleVector(&scale);
        // One line per surfaced segment: file name, translation from row 3 of the global matrix,
        // three angles, three scale factors.
        out += orEmpty(segment->getFileName());
        for (int i = 0; i < 3; ++i)
            out += " " + fixed(g.m[3][i]);
        // The factor is 180/pi, turning radians into degrees: pi/2 becomes 90.
        for (int i = 0; i < 3; ++i)
            out += " " + fixed(a[i] * 57.29578049f);
        for (int i = 0; i < 3; ++i)
            out += " " + fixed(scale[i]);
        out += "\n";
    }
    return writeOut(path, out, "can't open file for output!");
}

// ---- postures ----

std::list<tnPosture*>* tnFigureImp::getPostureList()
{
    // The list is rebuilt on every call and stays owned by the figure, which also deletes it in
    // its destructor. A caller must not free it, nor use a pointer from an earlier call.
    delete m_postureList;
    m_postureList = new std::list<tnPosture*>;
    for (tnPosture* posture : attachedPostures(this))
        m_postureList->push_back(posture);
    return m_postureList;
}

// A posture that placed a figure hanging from nothing took the figure: the pose failed.
int tnFigureImp::pose(tnPosture* posture)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    if (!tnPosture::isAttachedTo(posture, this))
        return 0;
    tnHandle<tnFigureImp> placed(this);  // null once a callback of the reader destroyed the figure
    posture->apply();
    // standing() answers null both for a figure already destroyed and for one merely marked to go,
    // so the constraints below are held just for a figure that survived the pose.
    if (!tnDeferredDestruction::standing(placed.get()))
        return 0;
    SetBehaviorHoldConstraints(this);
    return 1;
}

int tnFigureImp::pose(const char* name)
{
    // The pose(posture) call below nests its own deferral, which then only lowers the depth;
    // marked figures outlive that inner call.
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    if (!name)
        return 0;
    tnPosture* posture = tnPosture::find(this, name);
    return posture ? pose(posture) : 0;
}

int tnFigureImp::poseFromFile(const char* name, const char* file)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    // The posture must be attached to this figure before pose(posture) accepts it, so adding comes
    // first.
    tnPosture* posture = tnPosture::add(this, name, file);
    return posture ? pose(posture) : 0;
}

// ---- materials ----

std::list<tnMaterial*>* tnFigureImp::getMaterialList()
{
    // Rebuilt on every call like the posture list, and owned by the figure in the same way: the
    // previous list is invalid from here on.
    delete m_materialList;
    m_materialList = new std::list<tnMaterial*>;
    for (tnSegmentImp* segment : gList::snapshot<tnSegmentImp>(m_segments)) {
        tnPsurf* surface = segment->getPsurf();
        tnMaterial** table = surface ? getpsurfattributes(surface) : nullptr;
        for (int i = 0; table && i < surface->nattributes; ++i)
            if (table[i]) {
                m_materialList->push_back(table[i]);
                static_cast<tnMaterialImp*>(table[i])->heldBy(this);
            }
    }
    // unique() drops only neighbouring duplicates, so equal pointers must be brought together
    // first: A, B, A sorts to A, A, B and ends as A, B.
    m_materialList->sort(std::less<tnMaterial*>());
    m_materialList->unique();
    return m_materialList;
}

// ---- archives ----

int tnFigureImp::countArchivedFiles(int count, int r, const char* kind, const char* name)
{
    // A negative r is a failure, reported without changing the count; 0 means nothing was added; a
    // positive r is the number of files added.
    if (r < 0) {
        error("ERROR: failed to archive %s: %s\n", orEmpty(kind), orEmpty(name));
        return count;
    }
    if (r > 0) {
        count += r;
        // Progress shows when the new total is a multiple of ten, so a step from 9 to 11 prints
        // nothing.
        if (count % 10 == 0)
            info("archiving: %s %s", orEmpty(kind), orEmpty(name));
    }
    return count;
}

// Archives the geometry, owned materials, segments, postures and finally the figure file. A
// failure doesn't stop the rest, but it turns the result into -1. With all = 0, postures and
// figure files at installed paths are left out.
int tnFigureImp::saveToArchive(int all, int ownFolder)
{
    bool good = true;
    int count = 0;
    std::string name = orEmpty(getName());
    // A writable, null-terminated copy of the name, since the calls below take a plain char
    // pointer; folder stays null when the figure gets no folder of its own.
    std::vector<char> folderText(name.begin(), name.end());
    folderText.push_back('\0');
    char* folder = ownFolder ? folderText.data() : nullptr;
    // Paired with the popDir() near the end: a return added in between would leave the directory
    // pushed for whatever is archived next.
    if (ownFolder)
        tnFileArchive::pushDir(name.c_str(), "_files");
    auto counted = [&](int r, const char* kind, const char* item) {
        if (r < 0)
            good = false;
        count = countArchivedFiles(count, r, kind, item);
    };
    if (m_geometry) {
        // A second copy gives the owner and folder arguments separate buffers.
        std::vector<char> owner(folderText);
        counted(m_geometry->saveToArchive(owner.data(), folder, 0), "geometry", name.c_str());
    }
    // The loop walks the figure's own list, so nothing inside it may call getMaterialList() on
    // this figure, which would delete the list being walked. Materials this figure does not own
    // are skipped.
    for (tnMaterial* material : *getMaterialList())
        if (material->isOwner(this))
            counted(static_cast<tnMaterialImp*>(material)->saveToArchive(all, folder, name.c_str()),
                    "texture", material->getName());
    for (tnSegmentImp* segment : gList::snapshot<tnSegmentImp>(m_segments))
        counted(segment->saveToArchive(all, folder), "segment", segment->getFullName());
    for (tnPosture* posture : attachedPostures(this)) {
        const char* found = posture->getFoundPath();
        // Postures without a file or a found path have nothing to copy, and those named "__" are
        // passed over.
        if (!posture->getFile() || !found || std::strcmp(posture->getName(), "__") == 0)
            continue;
        if (!all && installedpath(found))
            continue;
        counted(tnFileArchive::copyFile(found, folder, name.c_str()), "posture", found);
    }
    if (m_filePath && (all || !installedpath(m_filePath))) {
        const char* made = tnFileArchive::makePath(name.c_str(), ".fig", nullptr, nullptr);
        // The path is copied so that saving does not depend on how long makePath's text lasts.
        std::string place = orEmpty(made);
        if (made && saveToFileImp(place.c_str(), 1, 1, "*", 1)) {
            ++count;
        } else {
            error("ERROR: failed to archive figure file: %s\n", name.c_str());
            good = false;
        }
    }
    if (ownFolder)
        tnFileArchive::popDir();
    info("archiving: figure %s: %d files", name.c_str(), count);
    // Twelve archived files and one failure give -1, not 12; the count then appears only in the
    // message above.
    return good ? count : -1;
}
