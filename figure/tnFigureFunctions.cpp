#include "tnFigureFunctions.h"

#include "gList.h"
#include "tnConstraint.h"
#include "tnFigureImp.h"
#include "tnJointImp.h"
#include "tnNames.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"

int DeleteConstraint(tnConstraint* constraint)
{
    delete constraint;
    return 1;
}

void FigureInertia(tnFigureImp* figure, int force)
{
    if (figure != nullptr)
        figure->setMass(figure->segmentMasses(force));
}

int COMOutOfDate(tnFigureImp* figure) { return figure ? figure->isCOMOutOfDate() : 0; }

namespace {

tnFigureImp* target(void** pair) { return static_cast<tnFigureImp*>(pair[0]); }
tnFigureImp* source(void** pair) { return static_cast<tnFigureImp*>(pair[1]); }

}  // namespace

// Renaming with its own name makes a taken name unique in the target; a null name only refreshes
// the full names, the display node and the tree marks.
int MoveSegmentToFigure(tnSegmentImp* segment, void** pair)
{
    bool taken = FindSegment(target(pair)->getSegments(), segment->getName()) != nullptr;
    source(pair)->delSegment(segment);
    target(pair)->addSegment(segment);
    segment->setFigureImp(target(pair));
    segment->setName(taken ? segment->getName() : nullptr);
    return 1;
}

int MoveSiteToFigure(tnSite* site, void** pair)
{
    source(pair)->delSite(site);
    target(pair)->addSite(site);
    RenameSite(site, nullptr);
    for (tnJoint* root : gList::snapshot<tnJoint>(static_cast<tnSiteImp*>(site)->getHangingJoints())) {
        auto* hung = static_cast<tnFigureImp*>(root->getFigure());
        if (gList::moveData(target(pair)->attachedRef(), source(pair)->attachedRef(), hung)) {
            source(pair)->setCOMStamp(0);
            target(pair)->setCOMStamp(0);
        }
    }
    return 1;
}

// A joint's setName renames its recording channel and display node along with it.
int MoveJointToFigure(tnJointImp* joint, void** pair)
{
    bool taken = FindJoint(target(pair)->getJoints(), joint->getName()) != nullptr;
    source(pair)->delJoint(joint);
    target(pair)->addJoint(joint);
    joint->setFigure(target(pair));
    joint->setName(taken ? joint->getName() : nullptr);
    return 1;
}
