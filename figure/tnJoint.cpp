// The joint's lookup statics, the forwarding statics of tnJoint, and path parts.
#include <cstdio>
#include <cstring>
#include <string>

#include "gList.h"
#include "tnArguments.h"
#include "tnDeferredDestruction.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnSegmentImp.h"

tnJoint* tnJoint::find(tnFigure* figure, char** path) { return tnJointImp::find(figure, path); }

tnJoint* tnJoint::resolve(gList* node) { return tnJointImp::resolve(node); }

tnFigure* tnJoint::editRemove(tnJoint* joint)
{
    tnDeferredDestruction deferred;
    return tnJointImp::editRemove(joint);
}

tnJoint* tnJoint::createBetweenSites(tnSite* a, tnSite* b)
{
    return tnJointImp::createBetweenSites(a, b);
}

// A joint deleted on its own changes its figure's structure, which the figure's human follows.
int tnJoint::destroy(tnJoint* joint)
{
    // The figure is read first because the joint is gone once destroy returns.
    auto* figure = joint ? static_cast<tnFigureImp*>(joint->getFigure()) : nullptr;
    const int done = tnJointImp::destroy(joint);
    if (figure)
        figure->becomeHumanWhenComplete();
    return done;
}

// Path parts of any length: the part is taken into a string rather than a fixed buffer.
tnJoint* tnJointImp::find(tnFigure* figure, char** path)
{
    if (path == nullptr)
        return nullptr;
    // Without a figure, the path's leading part has to name one. The lookup gets the pointer by
    // address, so *path is tested only afterwards.
    if (figure == nullptr)
        figure = tnFigureImp::find(path);
    if (figure == nullptr || *path == nullptr)
        return nullptr;
    std::string part;
    nextpathpart(path, part);
    return static_cast<tnJoint*>(tnObject::find(figure->getJoints(), part.c_str()));
}

tnJoint* tnJointImp::find(gList* list, const char* name)
{
    return static_cast<tnJoint*>(tnObject::find(list, name));
}

tnJoint* tnJointImp::resolve(gList* node)
{
    return node ? static_cast<tnJoint*>(node->data) : nullptr;
}

// A part ends at a dot, space or comma, or at the end of the string.
static size_t partLength(const char* src) { return std::strcspn(src, ". ,"); }

char* nextpathpart(char* src, char* dst)
{
    if (!tnGiven(dst, "nextpathpart", "part buffer"))
        return nullptr;
    if (!tnGiven(src, "nextpathpart", "path")) {
        *dst = '\0';
        return nullptr;
    }
    size_t n = partLength(src);
    // The buffer must hold the part and its terminator. For "hip.knee" this copies "hip" and
    // returns "knee"; for "knee" it returns null, as no separator follows. A trailing separator
    // gives a pointer to an empty string, not null.
    std::memcpy(dst, src, n);
    dst[n] = '\0';
    return src[n] ? src + n + 1 : nullptr;
}

void nextpathpart(char** path, std::string& part)
{
    if (!tnGiven(path, "nextpathpart", "path") || *path == nullptr) {
        part.clear();
        return;
    }
    char* src = *path;
    // The length is taken before *path moves on; the caller's pointer becomes null after the last
    // part, and a further call then just clears the part.
    size_t n = partLength(src);
    part.assign(src, n);
    *path = src[n] ? src + n + 1 : nullptr;
}

int segmentitemname(char* dst, tnSegmentImp* segment)
{
    if (!tnGiven(dst, "segmentitemname", "buffer"))
        return 0;
    // A null segment still counts as success and is written as "(nil)"; a segment without a figure
    // appears under its bare name.
    if (segment == nullptr)
        std::strcpy(dst, "(nil)");
    else if (tnFigure* figure = segment->getFigure())
        std::sprintf(dst, "%s.%s", figure->getName(), segment->getName());
    else
        std::strcpy(dst, segment->getName());
    return 1;
}
