// A segment's display flags and their spreading down the environment tree.
#include <algorithm>
#include <vector>

#include "gList.h"
#include "psurf.h"
#include "tnFigureImp.h"
#include "tnJoint.h"
#include "tnMessages.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnSite.h"
#include "tnTree.h"

namespace {

int isFlagSetType(int type)
{
    return type >= tnSegment::SEG_VISIBLE && type <= tnSegment::SEG_DISPLAY_8;
}

int isOwnType(int type) { return type >= tnSegment::SEG_OWN_9 && type <= tnSegment::SEG_OWN_12; }

}  // namespace

int tnSegmentImp::getDisplay(segDisplayType type)
{
    if (isFlagSetType(type))
        return m_displayFlags.get(static_cast<tnDisplayFlags::e_displayType>(type));
    if (isOwnType(type))
        return m_displayFlags.own[type - SEG_OWN_9];
    return 0;
}

void tnSegmentImp::setDisplay(segDisplayType type, int value, int down)
{
    std::vector<tnSegmentImp*> visited;
    applyDisplay(type, value, down, visited, 0);
}

// Each segment is visited once per spread: a loop left in the tree (or a tree not yet rooted, whose
// joints lead back up) cannot make the spread go round for ever.
void tnSegmentImp::applyDisplay(segDisplayType type, int value, int down,
                                std::vector<tnSegmentImp*>& visited, int depth)
{
    if (depth >= TREE_MAX_DEPTH) {
        error("tnSegmentImp::setDisplay: tree deeper than %d segments at segment %s\n",
              TREE_MAX_DEPTH,
              getFullName() ? getFullName() : "");
        return;
    }
    visited.push_back(this);
    if (!changeDisplay(type, value))
        return;
    for (gList* node = gList::iterator(m_sites, nullptr); down && node;
         node = gList::iterator(m_sites, node)) {
        tnSite* site = static_cast<tnSite*>(node->data);
        if (site == m_rootSite)
            continue;
        gList* joints = site->getJoints();
        for (gList* j = gList::iterator(joints, nullptr); j; j = gList::iterator(joints, j)) {
            tnSite* other = static_cast<tnJoint*>(j->data)->getOtherSite(site);
            auto* below = other ? static_cast<tnSegmentImp*>(other->getSegment()) : nullptr;
            if (below != nullptr &&
                std::find(visited.begin(), visited.end(), below) == visited.end())
                below->applyDisplay(type, value, 1, visited, depth + 1);
        }
    }
    setTimestamp();
}

// 0 when nothing at all is to happen: the visible flag already has the value.
int tnSegmentImp::changeDisplay(segDisplayType type, int value)
{
    if (type == SEG_VISIBLE) {
        if (value == m_displayFlags.get(tnDisplayFlags::DISPLAY_VISIBLE))
            return 0;
        setVisible(value);
    } else if (type == SEG_DISPLAY_1) {
        getpsurffields(m_psurf, 0x1);
        m_displayFlags.set(tnDisplayFlags::DISPLAY_1, value);
    } else if (isFlagSetType(type)) {
        const auto flag = static_cast<tnDisplayFlags::e_displayType>(type);
        // Of these flags the segment's block writes the display mode only.
        const int before = m_displayFlags.get(flag);
        m_displayFlags.set(flag, value);
        if (type == SEG_DISPLAY_MODE && m_displayFlags.get(flag) != before)
            blockValueChanged();
    } else if (isOwnType(type)) {
        m_displayFlags.own[type - SEG_OWN_9] = static_cast<unsigned char>(value & 0xff);
    }
    return 1;
}

// A segment shown or hidden on its own leaves the figure's visibility to each segment.
void tnSegmentImp::setVisible(int value)
{
    m_displayFlags.set(tnDisplayFlags::DISPLAY_VISIBLE, value);
    if (m_figure != nullptr)
        m_figure->setVisibility(tnFigure::VIS_PER_SEGMENT);
    setProperty("visibility", tnValue(static_cast<float>(value)));
    if (m_figure != nullptr)
        m_figure->setModified(1);
    TreeChanged(m_figure);
}
