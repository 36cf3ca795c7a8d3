#pragma once
// What the tree builder leaves on every part of the scene: ways in, depths and the walk's marks,
// one line per part, to compare a rebuild with another.
#include <cstdint>
#include <string>
#include <vector>

#include "gList.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnScene.h"
#include "tnSegment.h"
#include "tnSite.h"

inline std::vector<std::string> treeState()
{
    auto ptr = [](const void* p) { return std::to_string(reinterpret_cast<std::uintptr_t>(p)); };
    std::vector<std::string> state;
    const unsigned marks = tnNode::NF_TRAVERSAL | tnNode::NF_BRANCH;
    for (tnSegment* s : gList::snapshot<tnSegment>(env->getSegments()))
        state.push_back("segment " + ptr(s) + " in at " + ptr(s->getRootSite()) + " marks " +
                        std::to_string(s->getNodeFlags() & marks));
    for (tnSite* s : gList::snapshot<tnSite>(env->getSites()))
        state.push_back("site " + ptr(s) + " in by " + ptr(s->getRootJoint()) + " marks " +
                        std::to_string(s->getNodeFlags() & marks));
    std::vector<tnJointImp*> joints = gList::snapshot<tnJointImp>(env->getJoints());
    for (tnFigure* f : gList::snapshot<tnFigure>(env->getFigures()))
        joints.push_back(static_cast<tnFigureImp*>(f)->getRootJointImp());
    for (tnJointImp* j : joints)
        state.push_back("joint " + ptr(j) + " from " + ptr(j->getRootSite()) + " to " +
                        ptr(j->site(2)) + " depth " + std::to_string(j->getDepth()));
    return state;
}
