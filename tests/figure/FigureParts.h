#pragma once
// Small pieces several figure tests share: list membership, a site placed on a segment, a human
// model with nothing of its own, the geometry tolerance and the valid-node flag.
#include "gList.h"
#include "gMatrix.h"
#include "tnHuman.h"
#include "tnNames.h"
#include "tnNode.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"

namespace {

constexpr float TOL = 1e-4f;
const unsigned VALID = tnNode::NF_VALID;

inline bool listed(gList* list, const void* datum)
{
    return findcirclistnode(list, const_cast<void*>(datum), nullptr) != nullptr;
}

inline tnSiteImp* placedSite(const char* name, tnSegmentImp* segment, const gMatrix& location)
{
    tnSiteImp* site = NewSite(name, segment);
    gMatrix copy = location;
    site->setLocation(&copy);
    return site;
}

struct TestHuman : tnHuman {};

}  // namespace
