/*
 * Checks that the scene's cross-references agree in both directions, and writes the scene out as
 * text. The figure pass follows lists down to their members and compares the back pointers; the
 * part passes start from each segment, site and joint and look for it in its owners' lists.
 * Mismatches are reported through error and do not stop the run. The dump functions share one file
 * handle, passed in the first slot of a pointer array, and dumpenv runs them over every scene
 * list.
 */
#include "tnVerify.h"

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "gList.h"
#include "tnConstraint.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnMessages.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"
#include "tnTree.h"
#include "tnWriter.h"

namespace {

constexpr int LIST_WIDTH = 2000;

// Which lists hold which objects. A short list is walked; a long one is learnt whole, sorted, on
// the first question about it, so a verification costs about one pass over every list however
// large the scene. Nothing changes the lists while a verification runs.
class Membership {
public:
    // Objects are compared by raw address, so the pointer passed must have the same type as the
    // one stored in the list.
    bool contains(gList* list, const void* object)
    {
        auto learnt = m_long.find(list);
        if (learnt == m_long.end()) {
            int walked = 0;
            for (gList* node = gList::iterator(list, nullptr); node; node = gList::iterator(list, node)) {
                if (node->data == object)
                    return true;
                if (++walked == SHORT)
                    break;
            }
            // A list of 31 nodes ends with walked at 31 and is answered here. One of 32 or more
            // stops at 32 and is learnt, unless the object was among those first 32, which
            // returned true already.
            if (walked < SHORT)
                return false;
            learnt = m_long.emplace(list, learn(list)).first;
        }
        // The comparison must be the one learn sorts with; std::less also orders pointers to
        // unrelated objects, which a plain < does not guarantee.
        return std::binary_search(learnt->second.begin(), learnt->second.end(), object, std::less<const void*>());
    }

private:
    static constexpr int SHORT = 32;

    static std::vector<const void*> learn(gList* list)
    {
        std::vector<const void*> members;
        for (gList* node = gList::iterator(list, nullptr); node; node = gList::iterator(list, node))
            members.push_back(node->data);
        std::sort(members.begin(), members.end(), std::less<const void*>());
        return members;
    }

    // Keyed by the list's head node and never refreshed, so an entry holds only while the list
    // stays unchanged.
    std::unordered_map<const gList*, std::vector<const void*>> m_long;
};

// Prefers the full name, then the plain one. The result is never null, so it can go straight to a
// %s, even for a missing object.
const char* nameOf(tnObject* object)
{
    if (!object)
        return "(nil)";
    if (object->getFullName())
        return object->getFullName();
    return object->getName() ? object->getName() : "(nil)";
}

const char* plainName(tnObject* object)
{
    return object && object->getName() ? object->getName() : "(nil)";
}

tnSegmentImp* segmentOf(tnSiteImp* site) { return site ? site->getSegmentImp() : nullptr; }

// Checks downwards only: everything in the figure's lists must point back to it. A site has its
// figure through its segment, so a site without a segment fails too. The opposite direction is
// left to verifySegment, verifySite and verifyJoint.
void verifyFigure(tnFigureImp* figure)
{
    for (tnSegmentImp* segment : gListItems<tnSegmentImp>(figure->getSegments()))
        if (segment->getFigure() != figure)
            error("verify: segment %s does not belong to figure %s\n", nameOf(segment), plainName(figure));
    for (tnSiteImp* site : gListItems<tnSiteImp>(figure->getSites())) {
        tnSegmentImp* segment = segmentOf(site);
        if (!segment || segment->getFigure() != figure)
            error("verify: site %s does not belong to figure %s\n", nameOf(site), plainName(figure));
    }
    for (tnJointImp* joint : gListItems<tnJointImp>(figure->getJoints()))
        if (joint->getFigure() != figure)
            error("verify: joint %s does not belong to figure %s\n", nameOf(joint), plainName(figure));
}

void verifySegment(tnSegmentImp* segment, Membership& lists)
{
    if (tnFigure* figure = segment->getFigure()) {
        if (!lists.contains(figure->getSegments(), segment))
            error("verify: segment %s not in figure segment list\n", nameOf(segment));
    } else if (segment != env->getWorld()) {
        error("verify: non-world segment %s does not have figure\n", nameOf(segment));
    }
    for (tnSiteImp* site : gListItems<tnSiteImp>(segment->getSites()))
        if (segmentOf(site) != segment)
            error("verify: site %s does not belong to segment %s\n", nameOf(site), nameOf(segment));
}

void verifySite(tnSiteImp* site, Membership& lists)
{
    tnSegmentImp* segment = segmentOf(site);
    if (!segment || !lists.contains(segment->getSites(), site))
        error("verify: site %s not in figure site list\n", nameOf(site));
    // Without a segment there is no figure to ask about; that case was reported just above.
    if (segment) {
        if (tnFigure* figure = segment->getFigure()) {
            if (!lists.contains(figure->getSites(), site))
                error("verify: site %s not in figure site list\n", nameOf(site));
        } else if (segment != env->getWorld()) {
            error("verify: non-world segment %s does not have figure\n", nameOf(segment));
        }
    }
    // One matching end is enough, as a joint listed at a site may hold it as either its first or
    // its second.
    for (tnJointImp* joint : gListItems<tnJointImp>(site->getJoints()))
        if (joint->site(1) != site && joint->site(2) != site)
            error("verify: site %s does not belong to joint %s\n", nameOf(site), nameOf(joint));
}

void verifyJoint(tnJointImp* joint, Membership& lists)
{
    tnSite* first = joint->site(1);
    tnSite* second = joint->site(2);
    // A joint with neither end set counts as not yet connected and passes unchecked; with just one
    // end it goes on to the checks below.
    if (!first && !second)
        return;
    if (!joint->getRootSite()) {
        if (joint->getFullName())
            error("verify: joint %s is not fully connected\n", joint->getFullName());
        else
            error("verify: unnamed joint is not fully connected\n");
    }
    if (tnFigure* figure = joint->getFigure()) {
        if (!lists.contains(figure->getJoints(), joint))
            error("verify: joint %s not in figure joint list\n", nameOf(joint));
    } else {
        error("verify: joint %s does not have figure\n", nameOf(joint));
    }
    // An end that is not set is skipped; each one that is set must list this joint in turn.
    for (tnSite* site : {first, second})
        if (site && !lists.contains(site->getJoints(), joint))
            error("verify: site %s does not belong to joint %s\n", nameOf(site), nameOf(joint));
}

void verifyParts(gList* segments, gList* sites, gList* joints)
{
    // One Membership serves all three passes, so a long list is sorted once for all its questions.
    // It ends with the call, and the next verification reads the lists afresh.
    Membership lists;
    for (tnSegmentImp* segment : gListItems<tnSegmentImp>(segments))
        verifySegment(segment, lists);
    for (tnSiteImp* site : gListItems<tnSiteImp>(sites))
        verifySite(site, lists);
    for (tnJointImp* joint : gListItems<tnJointImp>(joints))
        verifyJoint(joint, lists);
}

// Null for a missing array as well as for an empty first slot; the dump functions then write
// nothing.
FILE* fileOf(void** data) { return data ? static_cast<FILE*>(data[0]) : nullptr; }

std::string names(int (*print)(char*, gList*, int), gList* list)
{
    // The buffer has 16 bytes more than the limit given to print.
    std::string text(static_cast<size_t>(LIST_WIDTH) + 16, '\0');
    print(&text[0], list, LIST_WIDTH);
    // Going through c_str cuts the result at the first null byte; returning text itself would
    // carry the unused zero bytes along.
    return text.c_str();
}

// Constraints go by full name like joints; a list without a name function prints their names.
void constraintName(char* out, size_t size, void* object)
{
    std::snprintf(out, size, "%s", nameOf(static_cast<tnConstraint*>(object)));
}

std::string constraintNames(gList* list)
{
    std::string text(static_cast<size_t>(LIST_WIDTH) + 16, '\0');
    sprintlist(&text[0], list, constraintName, LIST_WIDTH);
    return text.c_str();
}

// The constraints whose end effector or goal is the site; sites keep no list of their own.
gList* constraintsAt(tnSite* site)
{
    // The caller must destroy the returned list, but not the constraints in it. A constraint with
    // the site at both ends is appended once.
    gList* out = nullptr;
    for (tnConstraint* c : gListItems<tnConstraint>(env->getConstraints()))
        if (c->getEndEffectorSite() == site || c->getGoalSite() == site)
            gList::append(&out, c);
    return out;
}

}  // namespace

// The result says whether the checks ran, not whether they passed: 1 comes back even after errors,
// and 0 only when the tree is out of date.
int VerifyEnvironment()
{
    if (!env->isCleanTree()) {
        error("verify: tree out of date!\n");
        return 0;
    }
    // Each object is taken from the scene's own list, so its place there needs no check.
    for (tnFigureImp* figure : gListItems<tnFigureImp>(env->getFigures()))
        verifyFigure(figure);
    verifyParts(env->getSegments(), env->getSites(), env->getJoints());
    return 1;
}

// Like VerifyEnvironment, returns 1 once the checks have run, whatever they found. It covers only
// parts in the figure's own lists, so a part that names this figure but is missing from them is
// not noticed, and it does not ask whether the tree is up to date.
int VerifyFigureParts(tnFigureImp* figure)
{
    if (figure == nullptr) {
        error("verify: no figure\n");
        return 0;
    }
    verifyFigure(figure);
    verifyParts(figure->getSegments(), figure->getSites(), figure->getJoints());
    return 1;
}

// Returns 1 even when there is no file or figure and nothing is written.
int dumpfigure(tnFigureImp* figure, void** data)
{
    FILE* file = fileOf(data);
    if (!file || !figure)
        return 1;
    std::fprintf(file, "figure %s:\n", plainName(figure));
    std::fprintf(file, "  segments: %s\n", names(sprintsegmentlist, figure->getSegments()).c_str());
    std::fprintf(file, "  sites: %s \n", names(sprintsitelist, figure->getSites()).c_str());
    std::fprintf(file, "  joints: %s\n", names(sprintjointlist, figure->getJoints()).c_str());
    std::fprintf(file, "  constraints: %s\n", constraintNames(figure->getConstraints()).c_str());
    return 1;
}

int dumpsegment(tnSegmentImp* segment, void** data)
{
    FILE* file = fileOf(data);
    if (!file || !segment)
        return 1;
    std::fprintf(file, "segment %s:\n", nameOf(segment));
    std::fprintf(file, "  sites: %s\n", names(sprintsitelist, segment->getSites()).c_str());
    return 1;
}

int dumpsite(tnSiteImp* site, void** data)
{
    FILE* file = fileOf(data);
    if (!file || !site)
        return 1;
    std::fprintf(file, "site %s:\n", nameOf(site));
    std::fprintf(file, "  joints: %s\n", names(sprintjointlist, site->getJoints()).c_str());
    gList* constraints = constraintsAt(site);
    std::fprintf(file, "  constraints: %s\n", constraintNames(constraints).c_str());
    // Gives up the temporary list only; the constraints still belong to the scene.
    gList::destroy(&constraints, nullptr);
    return 1;
}

int dumpjoint(tnJointImp* joint, void** data)
{
    FILE* file = fileOf(data);
    if (!file || !joint)
        return 1;
    // The word "type" is printed literally, followed by the joint and its two sites. An end that
    // is not set appears as "(nil)".
    std::fprintf(file, "%s %s: %s %s\n", "type", nameOf(joint), nameOf(joint->site(1)),
                 nameOf(joint->site(2)));
    return 1;
}

// Each constraint line names its end effector and goal sites.
int dumpenv(FILE* file)
{
    if (file == nullptr) {
        error("dumpenv: no file\n");
        return 0;
    }
    // Wraps the file in the form that fileOf unpacks.
    void* data[1] = {file};
    std::fprintf(file, "FIGURES:\n");
    for (tnFigureImp* figure : gListItems<tnFigureImp>(env->getFigures()))
        dumpfigure(figure, data);
    std::fprintf(file, "SEGMENTS:\n");
    for (tnSegmentImp* segment : gListItems<tnSegmentImp>(env->getSegments()))
        dumpsegment(segment, data);
    std::fprintf(file, "SITES:\n");
    for (tnSiteImp* site : gListItems<tnSiteImp>(env->getSites()))
        dumpsite(site, data);
    std::fprintf(file, "JOINTS:\n");
    for (tnJointImp* joint : gListItems<tnJointImp>(env->getJoints()))
        dumpjoint(joint, data);
    std::fprintf(file, "CONSTRAINTS:\n");
    for (tnConstraint* c : gListItems<tnConstraint>(env->getConstraints()))
        std::fprintf(file, "%s %s: %s %s\n", "type", nameOf(c), nameOf(c->getEndEffectorSite()),
                     nameOf(c->getGoalSite()));
    // printtree is not given the file, so this call does not direct its output there.
    printtree();
    return 1;
}
