#include "tnFileWriters.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "gList.h"
#include "NamedType.h"
#include "gMatrix.h"
#include "tnArguments.h"
#include "tnBlockWriters.h"
#include "tnConstraint.h"
#include "tnFileArchive.h"
#include "tnFileNames.h"
#include "tnFigureImp.h"
#include "tnFindfile.h"
#include "tnHuman.h"
#include "tnHumanImp.h"
#include "tnGenericMotions.h"
#include "tnGeometryHandler.h"
#include "tnGroupJoints.h"
#include "tnJointImp.h"
#include "NonUniformScale.h"
#include "tnListSnapshot.h"
#include "tnMaterialAliases.h"
#include "tnMaterialImp.h"
#include "tnPropertyList.h"
#include "tnMessages.h"
#include "tnNames.h"
#include "tnNameText.h"
#include "tnNode.h"
#include "tnPosture.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnValue.h"
#include "tnWriter.h"
#include "language/tnEditedSurfaces.h"
#include "language/tnWriterText.h"

namespace {

using writertext::quoted;
using writertext::relative;

// A list the material registry made for the caller; its nodes are freed here.
std::vector<tnMaterialImp*> takeMaterials(gList* list)
{
    std::vector<tnMaterialImp*> out = listed<tnMaterialImp>(list);
    gList::destroy(&list, nullptr);
    return out;
}

// In list order: a read keeps the order of the file in the list, so a file written again lists
// its materials as it did.
std::vector<tnMaterialImp*> materialsOf(tnObject* owner)
{
    return takeMaterials(tnMaterialImp::getMaterials(owner));
}

// The chosen materials in list order, except that each comes after the materials its textures
// name, since the reader looks those up as it meets them; withNamed adds the named ones the
// choice lacks. Each material once; a cycle of names is cut where it closes.
std::vector<tnMaterialImp*> definitionOrder(const std::vector<tnMaterialImp*>& chosen, bool withNamed)
{
    struct Visit {
        tnMaterialImp* material;
        std::vector<tnMaterialImp*> named;
        size_t next;
    };
    const std::unordered_set<tnMaterialImp*> wanted(chosen.begin(), chosen.end());
    std::unordered_set<tnMaterialImp*> entered;
    std::vector<tnMaterialImp*> out;
    std::vector<Visit> path;  // no recursion: a long chain of names must not use up the stack
    for (tnMaterialImp* root : chosen) {
        if (!entered.insert(root).second)
            continue;
        path.push_back({root, root->namedMaterials(), 0});
        while (!path.empty()) {
            Visit& top = path.back();
            if (top.next == top.named.size()) {
                out.push_back(top.material);
                path.pop_back();
                continue;
            }
            tnMaterialImp* named = top.named[top.next++];
            if ((withNamed || wanted.count(named)) && entered.insert(named).second)
                path.push_back({named, named->namedMaterials(), 0});
        }
    }
    return out;
}

bool namesFigureMaterial(tnMaterialImp* material)
{
    for (tnMaterialImp* named : material->namedMaterials())
        if (tnMaterialImp::figureOwning(named))
            return true;
    return false;
}

bool written(tnFigureImp* figure) { return figure && !figure->getNoWrite(); }

// A surface's default materials join the registry when first asked for; before the registry is
// listed every segment is asked, or such a material would be named but never defined.
void loadMaterials(tnFigureImp* figure)
{
    for (tnSegmentImp* segment : listed<tnSegmentImp>(figure->getSegments()))
        segment->loadMaterials();
}

// A figure without a site has nothing to be rooted at, and the reader refuses it: it is not
// written, so that the file stays as it was rather than become one that does not read back.
bool rootable(tnFigureImp* figure)
{
    if (figure->getNSites() > 0)
        return true;
    error("can't write figure %s: it has no site to root it at\n",
          figure->getName() ? figure->getName() : "");
    return false;
}

std::vector<tnFigureImp*> figuresToWrite(tnFigureImp* figure)
{
    if (figure)
        return {figure};
    std::vector<tnFigureImp*> out;
    for (tnFigureImp* f : listed<tnFigureImp>(env->getFigures()))
        if (written(f))
            out.push_back(f);
    return out;
}

// Heads of the statements that set a scene's held properties, after every object: each owner by
// its full name.
std::string headInScene(tnObject* owner)
{
    if (dynamic_cast<tnSiteImp*>(owner))
        return "site " + legalname(owner->getFullName());
    if (dynamic_cast<tnSegmentImp*>(owner))
        return "segment " + legalname(owner->getFullName());
    if (dynamic_cast<tnJointImp*>(owner))
        return "joint " + legalname(owner->getFullName());
    if (dynamic_cast<tnFigureImp*>(owner))
        return "figure " + legalname(owner->getName());
    if (dynamic_cast<tnConstraint*>(owner))
        return "constraint " + legalname(owner->getName());
    if (auto* material = dynamic_cast<tnMaterialImp*>(owner)) {
        tnFigure* figure = tnMaterialImp::figureOwning(material);
        return "attribute " + (figure ? legalname(figure->getName()) + "." : std::string()) +
               writtenMaterialName(material);
    }
    return "";
}

// The world's sites other than "base", which attachments and goals may name.
void putWorldSites(std::string& out)
{
    tnSite* base = env->getRootSite();
    auto* world = static_cast<tnSegmentImp*>(env->getWorld());
    if (!world)
        return;
    for (tnSiteImp* site : listed<tnSiteImp>(world->getSites())) {
        if (site == base)
            continue;
        out += "site world." + legalname(site->getName()) + " {\n    location = " +
               writertext::transform(site->getLocationRef().m) + ";\n";
        out += site->propertyText(1);
        out += "}\n";
    }
}

// The archive's name for the figure's file; the figure archiver may record it under the bare
// figure name or under the file name, so both are asked.
bool archivedReference(tnFigureImp* figure, std::string& path)
{
    const std::string name = orEmpty(figure->getName());
    for (const std::string& key : {name + ".fig", name}) {
        const char* archived = tnFileArchive::getName(key.c_str(), nullptr);
        if (!archived || !*archived)
            continue;
        const char* relativePath = tnFileArchive::getRelPath(std::string(archived).c_str());
        if (!relativePath || !*relativePath)
            continue;
        path = relativePath;
        return true;
    }
    return false;
}

bool valueNamesConstraint(const tnValue& value)
{
    if (value.kind == tnValue::V_CONSTRAINT)
        return true;
    if (value.kind != tnValue::V_VECTOR)
        return false;
    for (const tnValue* e = static_cast<const tnValue*>(value.ref.object); e; e = e->next)
        if (valueNamesConstraint(*e))
            return true;
    return false;
}

bool propertiesNameConstraint(tnObject* object)
{
    tnPropertyList* list = object ? object->getPropertyList() : nullptr;
    if (!list)
        return false;
    for (const char* name : list->names()) {
        tnValue value;
        if (list->get(name, &value) && valueNamesConstraint(value))
            return true;
    }
    return false;
}

// Whether a property of the figure or of its parts names a constraint: the scene writes its
// constraints after its figures, so the figure's file, read where its reference stands, would
// find none.
bool namesLaterConstraint(tnFigureImp* figure)
{
    if (propertiesNameConstraint(figure))
        return true;
    for (gList* parts : {figure->getSegments(), figure->getSites(), figure->getJoints()})
        for (tnObject* part : gList::snapshot<tnObject>(parts))
            if (propertiesNameConstraint(part))
                return true;
    for (tnMaterialImp* material : materialsOf(figure))
        if (propertiesNameConstraint(material))
            return true;
    return false;
}

bool asReference(tnFigureImp* figure, const char* base, std::string& path)
{
    if (base && base[0] == '*' && archivedReference(figure, path))
        return true;
    const char* file = figure->getFileName();
    if (!file || figure->getModified() || namesLaterConstraint(figure))
        return false;
    std::vector<char> extension(std::strlen(file) + 1, '\0');
    getFileExtension(file, extension.data());
    if (std::strcmp(extension.data(), ".fig") != 0)
        return false;
    path = relative(base, figure->getFilePath() ? figure->getFilePath() : file, figure->getName());
    return true;
}

void putSceneConstraints(std::string& out)
{
    for (tnConstraint* c : listed<tnConstraint>(env->getConstraints()))
        if (!c->hasFlag(tnConstraint::CF_OFF) && !c->isBehavior() && !c->isMotion())
            WriteConstraint(out, c);
}

void putAttachment(std::string& out, tnFigureImp* figure, int force)
{
    tnSite* to = figure->getAttachedTo();
    if (!to || (!force && to == env->getRootSite()))
        return;
    out += "figure " + legalname(figure->getName()) + " {\n    attachment = " +
           legalname(to->getFullName()) + ";\n}\n";
}

// Writes the whole text to a file; false when a write or the flush failed.
bool putAll(FILE* file, const std::string& text)
{
    return std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
}

// False, with an error naming the file, when the writer refused a value since the count was taken:
// a file that would not read back as the scene stands is not written at all.
bool readsBack(const char* path, unsigned long refusedBefore)
{
    if (tnWriteRefusals() == refusedBefore)
        return true;
    error("%s not written: it would not read back\n", path);
    return false;
}

// A text inside the header comment: a "*/" of its own would close the comment early and leave
// the rest to the reader as statements, so it is written "* /".
std::string inComment(const char* text)
{
    std::string out = text;
    for (size_t at = 0; (at = out.find("*/", at)) != std::string::npos; at += 3)
        out.replace(at, 2, "* /");
    return out;
}

}  // namespace

int sprintfileheader(std::string& out, const char* kind, const char* path, const char* text)
{
    size_t before = out.size();
    out += "/*\n";
    if (path)
        out += " * " + inComment(orEmpty(kind)) + " file \"" + inComment(path) + "\"\n";
    else
        out += " * " + inComment(orEmpty(kind)) + " file\n";
    if (text)
        out += " * " + inComment(text) + "\n";
    out += " */\n";
    return static_cast<int>(out.size() - before);
}

int sprintfileheader(char* buffer, const char* kind, const char* path, const char* text)
{
    std::string out;
    sprintfileheader(out, kind, path, text);
    if (buffer)
        std::memcpy(buffer, out.c_str(), out.size() + 1);
    return static_cast<int>(out.size());
}

int WriteAttribute(std::string& out, tnMaterial* material, const char* base)
{
    if (!tnGiven(material, "WriteAttribute", "material"))
        return 0;
    sprintattribute(out, material, 0, base, "-");
    return 1;
}

int WriteConstraint(std::string& out, tnConstraint* constraint)
{
    if (!tnGiven(constraint, "WriteConstraint", "constraint"))
        return 0;
    tnWritingObject writing("constraint", constraint ? constraint->getName() : nullptr);
    sprintconstraint(out, constraint, 0);
    return 1;
}

namespace {

// The joint's displacement line. A group member takes any value when read; any other joint
// reads a value beyond its limits as the nearest limit, so it is written as that.
void putJointDisplacement(std::string& out, tnJointImp* joint, int level, int fullName,
                          bool readAsMember)
{
    tnWritingObject writing("joint", joint->getFullName());
    tnWritingField naming("displacement");
    const char* name = fullName ? joint->getFullName() : joint->getName();
    out += writertext::indent(level) + "joint " + legalname(name) + "->displacement = ";
    if (tnDOF* dofs = joint->getDOFs()) {
        auto print = readAsMember ? &sprintdisplacement : &sprintdisplacementasread;
        std::string values(static_cast<size_t>(print(nullptr, dofs)) + 1, '\0');
        print(&values[0], dofs);
        out += values.c_str();
    } else {
        gMatrix displacement;
        GetJointDisplacement(joint, &displacement, nullptr);
        out += writertext::transform(displacement.m);
    }
    out += ";\n";
}

}  // namespace

int WriteJointDisplacement(std::string& out, tnJointImp* joint, int level, int fullName)
{
    if (!tnGiven(joint, "WriteJointDisplacement", "joint"))
        return 0;
    putJointDisplacement(out, joint, level, fullName, joint->getGroup() != nullptr);
    return 1;
}

int WriteFigureRoot(std::string& out, tnFigureImp* figure, int level, int fullForm)
{
    if (!tnGiven(figure, "WriteFigureRoot", "figure"))
        return 0;
    auto* root = static_cast<tnSiteImp*>(figure->getRoot());
    if (!root || !root->getSegmentImp())
        return 1;
    std::string site = legalname(root->getSegmentImp()->getName()) + "." + legalname(root->getName());
    std::string name = legalname(figure->getName());
    if (fullForm)
        out += writertext::indent(level) + "figure " + name + "->root = " + name + "." + site + ";\n";
    else
        out += writertext::indent(level) + "root = " + site + ";\n";
    return 1;
}

int WriteFigureLocation(std::string& out, tnFigureImp* figure, int level, int fullForm)
{
    if (!tnGiven(figure, "WriteFigureLocation", "figure"))
        return 0;
    tnWritingObject writing("figure", figure->getName());
    tnWritingField naming("location");
    gMatrix location;
    figure->getLocation(location);
    std::string text = writertext::transform(location.m);
    std::string in = writertext::indent(level);
    if (!fullForm) {
        out += in + "location = " + text + ";\n";
        return 1;
    }
    std::string name = legalname(figure->getName());
    if (tnSite* root = figure->getRoot())
        out += in + "figure " + name + "->root = " + legalname(root->getFullName()) + ";\n" + in +
               "figure " + name + "->location = " + text + ";\n";
    return 1;
}

int WriteFigureAttributeReferences(std::string& out, tnFigureImp* figure, int level, int fullNames)
{
    if (!tnGiven(figure, "WriteFigureAttributeReferences", "figure"))
        return 0;
    for (tnSegmentImp* segment : listed<tnSegmentImp>(figure->getSegments())) {
        std::string name = legalname(fullNames ? segment->getFullName() : segment->getName());
        std::string materials;
        if (segment->getPsurf() && sprintsegmentattributes(materials, segment, 0) > 0)
            out += writertext::indent(level) + "segment " + name + "->" + materials;
        if (segment->getDisplay(tnSegment::SEG_DISPLAY_MODE) != 2) {
            std::vector<char> mode(64 + static_cast<size_t>(sprintsegmentdisplay(nullptr, segment)));
            sprintsegmentdisplay(mode.data(), segment);
            out += writertext::indent(level) + "segment " + name + "->" + mode.data();
        }
    }
    return 1;
}

int WriteSegmentsAndJoints(std::string& out, tnFigureImp* figure, const char* base,
                           int withAttributes, int withDisplacement, int plainNames)
{
    if (!tnGiven(figure, "WriteSegmentsAndJoints", "figure"))
        return 0;
    if (figure->getArchive())
        out += "    archive = " + quoted(figure->getArchive()) + ";\n";
    for (tnSegmentImp* segment : listed<tnSegmentImp>(figure->getSegments()))
        sprintsegment(out, segment, nullptr, base, 1, withAttributes, plainNames);
    for (tnJointImp* joint : listed<tnJointImp>(figure->getJoints()))
        sprintjoint(out, joint, nullptr, withDisplacement, 1);
    if (figure->getSmoothSkin())
        out += "    Smooth=yes;\n";
    return 1;
}

namespace {

// Replaces the file element of the object's "geometry" property by what replace makes of it. The
// value is copied and changed in place, never rebuilt from text, so its version and any further
// elements stay as they were. False when the property holds no file.
template <typename Replace>
bool rewriteGeometryPath(tnObject* object, Replace replace)
{
    tnValue held;
    if (!object || !object->getProperty("geometry", &held))
        return false;
    tnValue* copy = dupval(&held);
    char* type = nullptr;
    float version = 0;
    tnValue* rest = nullptr;
    char* file = nullptr;
    bool ok = tnGeometryHandler::getFileTypeAndVersion(copy, type, version, rest) && rest &&
              rest->get(file);
    if (ok) {
        std::string path = replace(file);
        // set leaves a long string's old text to its owner.
        char* previous = rest->kind == tnValue::V_LONGSTRING ? file : nullptr;
        rest->set(path.c_str());
        std::free(previous);
        object->setProperty("geometry", *copy);
    }
    freeval(copy);
    return ok;
}

}  // namespace

int RelativizeGeometryProperty(tnObject* object, const char* base, std::string& kept)
{
    if (!tnGiven(object, "RelativizeGeometryProperty", "object"))
        return 0;
    kept.clear();
    bool done = rewriteGeometryPath(object, [&](const char* file) {
        std::vector<char> slashed(file, file + std::strlen(file) + 1);
        unw32ify(slashed.data());
        kept = slashed.data();
        return relative(base, kept.c_str(), object->getName());
    });
    return done ? 1 : 0;
}

int RestoreGeometryProperty(tnObject* object, const std::string& kept)
{
    if (kept.empty() || !tnGiven(object, "RestoreGeometryProperty", "object"))
        return 0;
    return rewriteGeometryPath(object, [&](const char*) { return kept; }) ? 1 : 0;
}

// A "geometry" property names its file relative to the file written, and afterwards again by the
// full path (with slashes).
int WriteFigureProperties(std::string& out, tnFigureImp* figure, const char* base)
{
    if (!tnGiven(figure, "WriteFigureProperties", "figure"))
        return 0;
    std::string kept;
    RelativizeGeometryProperty(figure, base, kept);
    out += figure->propertyText(1);
    RestoreGeometryProperty(figure, kept);
    return 1;
}

namespace {

const char* supportName(tnFigureImp* figure)
{
    const char* name = TypeName(figure->getHuman()->getSupport(), support_types);
    return name ? name : "";
}

// The mesh and version lines of a human's figure. The mesh is named relative to the file written,
// as the reader looks for it beside the file it reads after the current folder.
void putHumanFields(std::string& out, tnFigureImp* figure, const char* base)
{
    if (figure->getMesh())
        out += "    mesh = " + quoted(relative(base, figure->getMesh(), figure->getName()).c_str()) + ";\n";
    if (figure->getHumanVersion() > 0) {
        // Two decimals where they read back; else the shortest text that does, so that a small
        // version is not read back as none.
        const float given = figure->getHumanVersion();
        char version[512];
        sprintexactly(version, given, 2);
        out += std::string("    human_version = ") + version + ";\n";
    }
}

// A human is written as one only while reading it back makes one again: a human that lost a part
// it is made of reads back as a plain figure, so it is written as one, without its support, joint
// groups and behaviours, which a plain figure cannot take.
bool writtenAsHuman(tnFigureImp* figure)
{
    return figure->getHuman() && tnHumanImp::canCreate(figure);
}

// Making the human gives its knees and elbows their springs' rest values and tolerances anew,
// after the joint blocks were read: a human's rest values and tolerances therefore follow its
// support again, as its displacements do. (The second block holds more than support and
// displacements for that.) Those joints write theirs also when zero, which reading would not keep.
void putJointRests(std::string& out, tnJointImp* joint)
{
    tnDOF* dofs = joint->getDOFs();
    if (!dofs)
        return;
    tnWritingObject writing("joint", joint->getFullName());
    const std::string lead = writertext::indent(1) + "joint " + legalname(joint->getName()) + "->";
    const int always = tnHumanImp::springsOnCreation(joint->getFigure(), joint) ? 1 : 0;
    std::string lines(static_cast<size_t>(sprintrestlines(nullptr, dofs, lead.c_str(), always)) + 1,
                      '\0');
    sprintrestlines(&lines[0], dofs, lead.c_str(), always);
    out += lines.c_str();
}

// Every joint's displacement, then (for a human) the parameters of the joint groups that drive
// their joints. A group goes under the name the human read back makes it by: a renamed one under
// its role's, one the human does not make again not at all, since no name would find it. One whose
// members moved on their own is written as reading makes it again at the present posture: at
// zero, in force (its old parameters no longer give its members' values).
void putJointDisplacements(std::string& out, tnFigureImp* figure, bool human)
{
    auto* made = human ? dynamic_cast<tnHumanImp*>(figure->getHuman()) : nullptr;
    // Only the groups the human read back makes hold their members when the lines are read.
    for (tnJointImp* joint : listed<tnJointImp>(figure->getJoints())) {
        putJointDisplacement(out, joint, 1, 0, made && made->readName(joint->getGroup()));
        if (human)
            putJointRests(out, joint);
    }
    if (!made)
        return;
    for (tnGroupJoints* group : listed<tnGroupJoints>(figure->getGroups())) {
        const int n = group->getParameterCount();
        const char* name = made->readName(group);
        if (n == 0 || !name)
            continue;
        const bool valid = GetGroupValid(group);
        std::string values = "(";
        for (int i = 0; i < n; ++i) {
            char number[64];
            sprinttrimmed(number, valid ? group->getParameters()[i] : 0.0f);
            values += (i ? "," : "") + std::string(number);
        }
        out += writertext::indent(1) + "jointcouple " + legalname(name) +
               "->displacement = " + values + ");\n";
    }
}

// The bound in degrees that the limit field, multiplying by its own factor, turns back into the
// same radians.
float limitBoundDegrees(float radians)
{
    constexpr float radiansPerDegree = 0.017453292f;
    const float first = radians / radiansPerDegree;
    float up = first, down = first;
    for (int step = 0; step < 16; ++step) {
        if (up * radiansPerDegree == radians)
            return up;
        if (down * radiansPerDegree == radians)
            return down;
        up = std::nextafter(up, HUGE_VALF);
        down = std::nextafter(down, -HUGE_VALF);
    }
    return first;
}

// The limit rows of the human's three-parameter groups (the only ones the field takes), so that
// rows other than the human's defaults are not lost.
void putJointCoupleLimits(std::string& out, tnFigureImp* figure, bool human)
{
    auto* made = human ? dynamic_cast<tnHumanImp*>(figure->getHuman()) : nullptr;
    for (tnGroupJoints* group : made ? listed<tnGroupJoints>(figure->getGroups())
                                     : std::vector<tnGroupJoints*>()) {
        const char* name = made->readName(group);
        const float* rows = group->getLimitRows();
        if (!name || !rows || group->getParameterCount() != 3)
            continue;
        std::string values;
        for (int row = 0; row < group->getLimitRowCount(); ++row, rows += 4) {
            char number[4][64];
            for (int i = 0; i < 3; ++i)
                sprinttrimmed(number[i], rows[i]);
            sprinttrimmed(number[3], limitBoundDegrees(rows[3]));
            values += std::string(row ? "," : "") + "(" + number[0] + "," + number[1] + "," +
                      number[2] + "," + number[3] + ")";
        }
        out += writertext::indent(1) + "jointcouple " + legalname(name) + "->limit = (" + values +
               ");\n";
    }
}

// Sites changed since their figure was read (shown or hidden), as statements.
void putModifiedSites(std::string& out, tnFigureImp* figure)
{
    for (tnSiteImp* site : listed<tnSiteImp>(figure->getSites())) {
        tnSegmentImp* segment = site->getSegmentImp();
        if (!segment || !site->getNodeFlag(tnNode::NF_MODIFIED))
            continue;
        std::string name = orEmpty(segment->getName()) + std::string(".") + orEmpty(site->getName());
        sprintsite(out, site, name.c_str(), 1, 0);
    }
}

// What the figure's writer hook writes; the hook writes to a stream.
void putHook(std::string& out, tnFigureImp* figure)
{
    tnFigureImp::WriteHook hook = figure->getWriteHook();
    if (!hook || (figure->getHuman() && !writtenAsHuman(figure)))
        return;
    char* text = nullptr;
    size_t size = 0;
    FILE* stream = ::open_memstream(&text, &size);
    if (!stream) {
        error("figure %s: no room to write its behaviours\n", orEmpty(figure->getName()));
        return;
    }
    hook(figure, stream, 0, 1);
    std::fclose(stream);
    out.append(text, size);
    std::free(text);
}

}  // namespace

int WriteFigurePose(std::string& out, tnFigureImp* figure)
{
    if (!tnGiven(figure, "WriteFigurePose", "figure"))
        return 0;
    const bool human = writtenAsHuman(figure);
    if (human)
        out += "    support = " + quoted(supportName(figure)) + ";\n";
    putJointDisplacements(out, figure, human);
    WriteFigureRoot(out, figure, 1, 0);
    WriteFigureLocation(out, figure, 1, 0);
    return 1;
}

// Inline figures carry their root line: a figure block without one does not read back. A human's
// joint blocks carry no displacements: its second block holds them, after its support.
int WriteFigureBlock(std::string& out, tnFigureImp* figure, const char* base)
{
    if (!tnGiven(figure, "WriteFigureBlock", "figure"))
        return 0;
    tnWritingObject writing("figure", figure->getName());
    const tnMaterialImp::NamedOnce namesOnce;
    std::string name = legalname(figure->getName());
    loadMaterials(figure);
    const bool human = writtenAsHuman(figure);
    std::string reference;
    const bool inline_ = !asReference(figure, base, reference);
    if (!inline_) {
        out += "figure [" + quoted(reference.c_str()) + "] ";
        if (const char* arguments = figure->getArgumentText())
            out += std::string(arguments) + " ";
        out += name + " {\n";
        if (human)
            out += "    support = " + quoted(supportName(figure)) + ";\n";
        // A material a texture names is defined again too: the file may predate it.
        std::vector<tnMaterialImp*> chosen;
        for (tnMaterialImp* material : materialsOf(figure))
            if (material->isUsedBy(figure) || material->isNamedByTexture())
                chosen.push_back(material);
        for (tnMaterialImp* material : definitionOrder(chosen, false))
            sprintattribute(out, material, 1, base, figure->getName());
        putJointDisplacements(out, figure, human);
        putJointCoupleLimits(out, figure, human);
        WriteFigureAttributeReferences(out, figure, 1, 0);
    } else {
        out += "figure " + name + " {\n";
        // Only what reading keeps: a material the figure does not use would not read back.
        std::vector<tnMaterialImp*> chosen;
        for (tnMaterialImp* material : materialsOf(figure))
            if (material->isKeptBy(figure))
                chosen.push_back(material);
        for (tnMaterialImp* material : definitionOrder(chosen, false))
            sprintattribute(out, material, 1, base, figure->getName());
        // Any figure's: they read back into a plain figure too, so one that stopped being a
        // human keeps them.
        putHumanFields(out, figure, base);
        WriteSegmentsAndJoints(out, figure, base, 1, human ? 0 : 1, 0);
        WriteFigureRoot(out, figure, 1, 0);
    }
    putModifiedSites(out, figure);
    WriteFigureProperties(out, figure, base);
    out += "}\n";
    if (inline_ && human) {
        out += "\nfigure " + name + " {\n    support = " + quoted(supportName(figure)) + ";\n";
        putJointDisplacements(out, figure, true);
        putJointCoupleLimits(out, figure, true);
        out += "}\n\n";
    }
    WriteFigureLocation(out, figure, 0, 1);
    out += "\n";
    return 1;
}

int WriteEnvironmentBody(std::string& out, int withConstraints, int forceAttachment,
                         tnFigureImp* figure, const char* base)
{
    // Writing sets no texture: what textures name is gathered once for every figure.
    const tnMaterialImp::NamedOnce namesOnce;
    gList* figures = nullptr;
    tnMaterialAliases::Names names = distinctMaterialNames(materialsOf(env));
    for (tnFigureImp* f : figuresToWrite(figure)) {
        loadMaterials(f);
        gList::append(&figures, f);
        names.merge(distinctMaterialNames(materialsOf(f)));
    }
    const tnMaterialAliases aliases(std::move(names));
    const tnObject::HeldReferences held(headInScene);
    // A material that only a texture names is written too: the texture's block names it.
    std::unordered_set<tnMaterialImp*> named;
    if (figure) {
        std::vector<tnMaterialImp*> roots;
        for (tnMaterialImp* material : materialsOf(figure))
            if (material->isKeptBy(figure))
                roots.push_back(material);
        for (tnMaterialImp* material : materialsOf(env))
            if (material->isUsedBy(figure))
                roots.push_back(material);
        for (tnMaterialImp* material : definitionOrder(roots, true))
            named.insert(material);
    }
    const std::unordered_set<const tnMaterial*> used =
        figure ? std::unordered_set<const tnMaterial*>() : tnMaterialImp::usedBy(figures);
    const std::unordered_set<const tnMaterialImp*> textureNamed =
        figure ? std::unordered_set<const tnMaterialImp*>() : tnMaterialImp::namedByTextures();
    std::vector<tnMaterialImp*> chosen;
    for (tnMaterialImp* material : materialsOf(env))
        if (figure ? named.count(material) != 0
                   : used.count(material) || ColoredByMotion(material) ||
                         textureNamed.count(material) || tnPropertyList::namesMaterial(material))
            chosen.push_back(material);
    // A scene material whose textures name a figure's material cannot come after it: those
    // lines follow the figures, in a second block of the same material.
    std::vector<tnMaterialImp*> late;
    for (tnMaterialImp* material : definitionOrder(chosen, false)) {
        const bool namesFigures = namesFigureMaterial(material);
        if (namesFigures)
            late.push_back(material);
        sprintattribute(out, material, 0, base, "-", 0,
                        namesFigures ? TN_ATTRIBUTE_NO_TEXTURES : TN_ATTRIBUTE_ALL);
    }
    out += "\n";
    putWorldSites(out);
    for (tnFigureImp* f : listed<tnFigureImp>(figures))
        WriteFigureBlock(out, f, base);
    for (tnMaterialImp* material : late)
        sprintattribute(out, material, 0, base, "-", 0, TN_ATTRIBUTE_TEXTURES);
    if (withConstraints)
        putSceneConstraints(out);
    for (tnFigureImp* f : listed<tnFigureImp>(figures)) {
        putAttachment(out, f, forceAttachment);
        putHook(out, f);
    }
    out += held.statements("");
    gList::destroy(&figures, nullptr);
    return 1;
}

int WriteEnvironmentBody(FILE* file, int withConstraints, int forceAttachment, tnFigureImp* figure,
                         const char* base)
{
    if (!tnGiven(file, "WriteEnvironmentBody", "file"))
        return 0;
    std::string out;
    WriteEnvironmentBody(out, withConstraints, forceAttachment, figure, base);
    return putAll(file, out) ? 1 : 0;
}

int WriteEnvironment(const char* path, int withConstraints, int withPostures, tnFigureImp* figure,
                     int archive)
{
    return WriteEnvironmentWith(path, withConstraints, withPostures, figure, archive, nullptr);
}

int WriteEnvironmentWith(const char* path, int withConstraints, int withPostures,
                         tnFigureImp* figure, int archive,
                         const std::function<bool(std::string& out, const char* path)>& more)
{
    if (!CheckWritePath(path))
        return 0;
    for (tnFigureImp* f : figuresToWrite(figure))
        if (!rootable(f))
            return 0;
    std::string clean = cleanpathof(path);
    const char* base = archive ? "*" : clean.c_str();
    // A skinned human reads back only with its rig posture: without it nothing is written, and
    // without the postures that posture is written alone.
    std::string rigPostures;
    for (tnFigureImp* f : figuresToWrite(figure))
        if (!WriteRigPosture(rigPostures, f, base))
            return 0;
    // Beyond the text itself: edited surfaces go to files of their own, or the text would name
    // files that lack the edits. An archive saves them itself.
    tnEditedSurfaces surfaces;
    if (!archive && !surfaces.save(figuresToWrite(figure), clean))
        return 0;
    std::string out;
    if (archive)
        sprintfileheader(out, "Environment", nullptr, nullptr);
    else
        sprintfileheader(out, withPostures ? "Environment (w/ Postures)" : "Environment",
                         clean.c_str(), nullptr);
    unsigned long refused = tnWriteRefusals();
    WriteEnvironmentBody(out, withConstraints, 0, figure, base);
    if (withPostures) {
        const size_t postures = out.size();
        WritePostureRefBlocks(out, base);
        // Reading a posture block sets its constraints as they were when it was taken: the
        // scene's own follow it again.
        if (withConstraints && out.find("constraint ", postures) != std::string::npos)
            putSceneConstraints(out);
    } else
        out += rigPostures;
    if (!readsBack(path, refused) || (more && !more(out, path)) ||
        !WriteTextFile(clean.c_str(), out))
        return 0;
    surfaces.keep();
    return 1;
}

namespace {

bool inTable(const std::vector<tnMaterialImp*>& table, size_t n, tnMaterialImp* material)
{
    for (size_t i = 0; i < n && i < table.size(); ++i)
        if (table[i] == material)
            return true;
    return false;
}

void collectTextureMaterials(tnTexture* texture, std::vector<tnMaterialImp*>& needed)
{
    if (!texture || texture->kind != 'a')
        return;
    for (tnSubTexture* sub : texture->sub) {
        if (!sub || !sub->ref)
            continue;
        if (sub->type == tnSubTexture::TEXTURE)
            collectTextureMaterials(static_cast<tnTexture*>(sub->ref), needed);
        else if (!inTable(needed, needed.size(), static_cast<tnMaterialImp*>(sub->ref)))
            needed.push_back(static_cast<tnMaterialImp*>(sub->ref));
    }
}

// Pairs are looked at only when some material or name comes twice: a figure of many materials
// must not cost a comparison of every pair.
void warnDuplicates(const std::vector<tnMaterialImp*>& table)
{
    std::unordered_set<const tnMaterialImp*> materials;
    std::unordered_set<std::string> names;
    bool twice = false;
    for (tnMaterialImp* material : table)
        twice = twice || !materials.insert(material).second || !names.insert(orEmpty(material->getName())).second;
    if (!twice)
        return;
    for (size_t k = 0; k < table.size(); ++k)
        for (size_t l = 0; l < table.size(); ++l) {
            if (k == l)
                continue;
            const char* name = orEmpty(table[k]->getName());
            if (table[k] == table[l])
                warning("duplicate attributes: %d,%d %s\n", static_cast<int>(k), static_cast<int>(l), name);
            if (std::strcmp(name, orEmpty(table[l]->getName())) == 0)
                warning("duplicate attribute names: %d,%d %s\n", static_cast<int>(k),
                        static_cast<int>(l), name);
        }
}

}  // namespace

int NumberFigureAttributes(gList* segments, std::vector<tnMaterialImp*>& table)
{
    table.clear();
    std::unordered_set<const tnMaterial*> used;
    for (tnSegmentImp* segment : listed<tnSegmentImp>(segments)) {
        segment->loadMaterials();
        for (int i = 0; i < segment->getNMaterials(); ++i) {
            auto* material = static_cast<tnMaterialImp*>(segment->getMaterials()[i]);
            if (material && used.insert(material).second)
                table.push_back(material);
        }
    }
    std::vector<tnMaterialImp*> needed;
    size_t n = table.size();
    for (size_t k = 0; k < n; ++k) {
        tnMaterialImp* material = table[k];
        if (tnSolidTexture* st = material->stexture)
            for (tnMaterial* m : {st->first, st->second})
                if (m && !used.count(m))
                    needed.push_back(static_cast<tnMaterialImp*>(m));
        for (tnTexture* texture : listed<tnTexture>(material->getTextures()))
            collectTextureMaterials(texture, needed);
    }
    for (tnMaterialImp* material : needed)
        table.insert(table.begin(), material);
    warnDuplicates(table);
    return static_cast<int>(table.size());
}

namespace {

// Other figures read from the file at path, under whatever name: once it holds the figure written
// they no longer match it. Asked before the write, while the old file is the one they read.
std::vector<tnFigureImp*> figuresReadFrom(const std::string& path, tnFigureImp* written)
{
    std::vector<tnFigureImp*> out;
    for (tnFigureImp* other : listed<tnFigureImp>(env ? env->getFigures() : nullptr)) {
        const char* file = other->getFilePath() ? other->getFilePath() : other->getFileName();
        if (other != written && file && SameFile(file, path.c_str()))
            out.push_back(other);
    }
    return out;
}

// They are written whole from now on instead of by reference.
void forgetOverwrittenFile(const std::vector<tnFigureImp*>& overwritten)
{
    for (tnFigureImp* other : overwritten)
        other->setModified(1);
}

// Plain names in a figure file: every material it defines under a name of its own, the figure's
// own materials first.
tnMaterialAliases::Names aliasesIn(const std::vector<tnMaterialImp*>& defined, tnFigureImp* figure)
{
    std::vector<tnMaterialImp*> ordered;
    for (bool own : {true, false})
        for (tnMaterialImp* material : defined)
            if ((tnMaterialImp::figureOwning(material) == figure) == own)
                ordered.push_back(material);
    return distinctMaterialNames(ordered);
}

// Heads of the statements that set a figure file's held properties: its parts by their names in
// the figure, its materials plainly; the figure's own stay in its block, which ends the file.
std::string headInFigureFile(tnObject* owner)
{
    if (auto* site = dynamic_cast<tnSiteImp*>(owner)) {
        tnSegment* segment = site->getSegment();
        return "site " + legalname(segment ? segment->getName() : "") + "." +
               legalname(site->getName());
    }
    if (dynamic_cast<tnSegmentImp*>(owner))
        return "segment " + legalname(owner->getName());
    if (dynamic_cast<tnJointImp*>(owner))
        return "joint " + legalname(owner->getName());
    if (auto* material = dynamic_cast<tnMaterialImp*>(owner))
        return "attribute " + writtenMaterialName(material);
    return "";
}

}  // namespace

int WriteFigureFile(tnFigureImp* figure, const char* path, int withAttributes, int withDisplacement,
                    const char* base, int keepPath)
{
    if (!tnGiven(figure, "WriteFigureFile", "figure") || !CheckWritePath(path) || !rootable(figure))
        return 0;
    std::string clean = cleanpathof(path);
    tnEditedSurfaces surfaces;
    if (!surfaces.save({figure}, clean))
        return 0;
    if (!base)
        base = clean.c_str();
    unsigned long refused = tnWriteRefusals();
    std::string out = "figure {\n";
    loadMaterials(figure);
    std::vector<tnMaterialImp*> defined;
    if (withAttributes) {
        std::vector<tnMaterialImp*> table;
        if (figure->getMesh())
            table = materialsOf(figure);
        else
            NumberFigureAttributes(figure->getSegments(), table);
        defined = definitionOrder(table, true);
    }
    // The file defines every material it names, and names them plainly: it reads back under any
    // figure name.
    const tnMaterialAliases aliases(aliasesIn(defined, figure));
    // Its parts, and the figure itself, are named as the figure read from it holds them.
    const tnWritingWithinFigure within(figure);
    const tnObject::HeldReferences held(headInFigureFile);
    for (tnMaterialImp* material : defined)
        sprintattribute(out, material, 1, base, figure->getName(), 1);
    putHumanFields(out, figure, base);
    WriteSegmentsAndJoints(out, figure, base, withAttributes, withDisplacement, 1);
    WriteFigureRoot(out, figure, 1, 0);
    WritePostureRefs(out, figure, "", keepPath ? base : clean.c_str());
    WriteFigureProperties(out, figure, base);
    out += held.statements("    ") + "}\n";
    const std::vector<tnFigureImp*> overwritten = figuresReadFrom(clean, figure);
    if (!readsBack(path, refused) || !WriteTextFile(clean.c_str(), out))
        return 0;
    surfaces.keep();
    forgetOverwrittenFile(overwritten);
    if (!keepPath) {
        std::string given = path;
        figure->setFileName(given.c_str());
        figure->setFilePath(clean.c_str());
        figure->setModified(0);
    }
    return 1;
}

int WriteUserPalette(gList* materials)
{
    if (materials == nullptr)
        return 0;
    std::unique_ptr<char, decltype(&std::free)> path(getUserPaletteFile(0), &std::free);
    if (!path)
        return 0;
    unsigned long refused = tnWriteRefusals();
    std::string out;
    sprintfileheader(out, "User palette", path.get(), nullptr);
    const std::vector<tnMaterialImp*> palette = listed<tnMaterialImp>(materials);
    const tnMaterialAliases aliases(
        writtenMaterialNames(std::vector<const tnMaterialImp*>(palette.begin(), palette.end())));
    for (tnMaterialImp* material : palette)
        WriteAttribute(out, material, path.get());
    out += "\n";
    return readsBack(path.get(), refused) ? WriteTextFile(path.get(), out) : 0;
}
