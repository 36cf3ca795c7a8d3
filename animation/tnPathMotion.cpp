#include "tnPathMotion.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "Interp.h"
#include "NamedType.h"
#include "gList.h"
#include "gMatrix.h"
#include "tnChannel.h"
#include "tnChannelClasses.h"
#include "tnEval.h"
#include "tnFigure.h"
#include "tnHuman.h"
#include "tnMessages.h"
#include "tnMotionText.h"
#include "tnMotionWatch.h"
#include "tnNames.h"
#include "tnPath.h"
#include "tnSegmentImp.h"
#include "tnSite.h"
#include "tnTypeTable.h"
#include "tnValue.h"

namespace {

constexpr int PATH_CODE = 24;
constexpr int FIGURE_PATH_CODE = 26;
constexpr int PATH_KIND = 3;
// A bound on the samples a long motion asks for: the count doubles past it and each is a matrix.
constexpr long MAX_SAMPLES = 1L << 20;

tnSegmentImp* pathSegment(tnSegment* segment)
{
    auto* imp = dynamic_cast<tnSegmentImp*>(segment);
    return imp && imp->getKind() == PATH_KIND ? imp : nullptr;
}

const char* directionName(int direction)
{
    const char* name = TypeName(direction, path_directions);
    return name ? name : "";
}

}  // namespace

// ---- path motion ----

tnPathMotion::tnPathMotion(const char* name, tnSegment* segment) : tnMotion(name, PATH_CODE)
{
    bindSegment(segment, false);
    setVelocityControl(VC_UNSHAPED);
}

tnPathMotion::~tnPathMotion() { leaveSpanGoing(); }

void tnPathMotion::bindSegment(tnSegment* segment, bool keepFigure)
{
    m_segment = segment;
    tnSegmentImp* path = pathSegment(segment);
    if (path || !keepFigure)
        setFigure(path ? path->getFigure() : nullptr);
    // The motion goes with its segment, which takes the path and moving site with it.
    if (segment)
        observeObject(segment);
}

int tnPathMotion::setParams(int direction)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    // A direction the text cannot name would not read back.
    if (TypeName(direction, path_directions) == nullptr) {
        const char* name = getFullName();
        error("path motion %s: direction %d unknown\n", name ? name : "", direction);
        return 0;
    }
    m_direction = direction;
    return init();
}

tnTypeTable* tnPathMotion::getDirectionTypes()
{
    return tnTypeTable::findTable("path_directions");
}

tnSegment* tnPathMotion::getSegment() const
{
    return m_segment.get();
}

tnPath* tnPathMotion::getPath() const
{
    tnSegmentImp* segment = pathSegment(m_segment.get());
    return segment ? segment->getPath() : nullptr;
}

void tnPathMotion::reportNoPath(const char* format, const char* name)
{
    if (!m_reported)
        warning(format, name ? name : "");
    m_reported = true;
}

tnSite* tnPathMotion::movingSite()
{
    tnPath* path = getPath();
    if (!path) {
        reportNoPath("path motion %s has no path: it moves nothing\n", getName());
        return nullptr;
    }
    if (!path->getMovingSite())
        reportNoPath("path motion %s: the path has no moving site: it moves nothing\n", getName());
    return path->getMovingSite();
}

int tnPathMotion::init()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    tnPath* path = getPath();
    if (tnSite* site = movingSite()) {
        tnChannel* channel = FindChannel(tarnchannels, site->getFullName(), site);
        if (!channel) {
            channel = new SiteChannel(site, getStartTime(), getDuration() + 1);
            appendcirclist(&tarnchannels, channel);
        }
        m_channel = channel;
        path->setMinInterp(static_cast<int>(std::min(getDuration() + 1, MAX_SAMPLES)));
        path->init(0);
    }
    description("%d/%d/%s", path ? path->numPoints() : 0, path ? path->numInterpPoints() : 0,
                directionName(m_direction));
    return tnMotion::init();
}

void tnPathMotion::updatetime()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    tnMotion::updatetime();
    if (watch.standing())
        init();
}

int tnPathMotion::preaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    tnPath* path = getPath();
    if (!movingSite())
        return 1;
    if (m_direction == REVERSE && !m_reversed) {
        savePoints(path);
        path->reverse();
        m_reversed = true;
    }
    path->interpolate();
    return 1;
}

int tnPathMotion::apply(long frame)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    tnSite* site = movingSite();
    Interp* curve = site ? getPath()->getInterp() : nullptr;
    if (!curve || !curve->hasSpline())
        return 1;
    gMatrix location = curve->getSample(timeFraction(frame));
    SetSiteLocation(site, &location);
    return watch.standing() ? 1 : 0;
}

int tnPathMotion::postaction()
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    tnPath* path = getPath();
    if (m_reversed && path)
        restorePoints(path);
    m_reversed = false;
    return 1;
}

// Reversing renumbers the points and drops their directions; the saved state puts them back.
void tnPathMotion::savePoints(tnPath* path)
{
    m_saved.clear();
    for (int i = 0; i < path->numPoints(); i++) {
        const PathPoint& p = path->point(i);
        m_saved.push_back({p.site, p.t, p.direction, p.site->getName() ? p.site->getName() : ""});
    }
}

void tnPathMotion::restorePoints(tnPath* path)
{
    path->reverse();
    bool same = static_cast<int>(m_saved.size()) == path->numPoints();
    for (size_t i = 0; same && i < m_saved.size(); i++)
        same = m_saved[i].site.holds(path->point(static_cast<int>(i)).site);
    if (!same)
        return;  // points came or went meanwhile: only the order is restored
    // Through names no point bears, so that no rename meets a sibling's current name.
    for (size_t i = 0; i < m_saved.size(); i++)
        m_saved[i].site.get()->setName(("tmp" + std::to_string(i)).c_str());
    for (const SavedPoint& saved : m_saved) {
        tnSite* site = saved.site.get();
        site->setName(saved.name.c_str());
        path->settime(site, saved.t);
        if (saved.direction == 0)
            path->reversepoint(site);  // reverse made every direction 1
    }
    path->init(0);
    m_saved.clear();
}

int tnPathMotion::sprint(char** cursor)
{
    tnSegment* segment = m_segment.get();
    if (!segment)
        return 1;
    RecordArgument(
        cursor,
        ("(segment)" + std::string(segment->getFullName() ? segment->getFullName() : "")).c_str());
    RecordArgumentString(cursor, directionName(m_direction));
    return 1;
}

void tnPathMotion::scanPath(tnValue** list)
{
    tnSegmentImp* segment = nullptr;
    if (!GetValue(list, tnValue::V_SEGMENT, &segment)) {
        m_reported = true;  // the reader's message is the motion's report
        return;
    }
    // A segment without a path leaves the figure read before it, so that the block reads back
    // as written.
    if (!m_segment.holds(segment))
        bindSegment(segment, true);
    if (!getPath()) {
        warning("This segment has no path! [%s]",
                segment && segment->getFullName() ? segment->getFullName() : "");
        m_reported = true;
    }
    char* word = nullptr;
    if (*list && GetValue(list, tnValue::V_STRING, &word))
        FindNamedType(&m_direction, word, path_directions);
    std::free(word);
}

int tnPathMotion::scan(tnValue* list)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    scanPath(&list);
    return init();
}

// ---- figure path motion ----

tnFigurePathMotion::tnFigurePathMotion(const char* name, tnSegment* segment, tnFigure* figure)
    : tnPathMotion(name, segment), m_pathFigure(figure)
{
    setMotionType(FIGURE_PATH_CODE);
    observeFigure(figure);
    setVelocityControl(VC_UNSHAPED);
}

tnFigurePathMotion::~tnFigurePathMotion() = default;

int tnFigurePathMotion::apply(long frame)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    if (!tnPathMotion::apply(frame) || tnDeferredDestruction::isGoing(m_pathFigure))
        return 0;
    tnSite* site = getPath() ? getPath()->getMovingSite() : nullptr;
    if (!site || !m_pathFigure)
        return 1;
    gMatrix location;
    site->getGlobal(location);
    if (tnHuman* human = m_pathFigure->getHuman())
        human->setLocation(location);
    else
        m_pathFigure->setLocation(location);
    return watch.standing() && !tnDeferredDestruction::isGoing(m_pathFigure) ? 1 : 0;
}

int tnFigurePathMotion::sprint(char** cursor)
{
    tnPathMotion::sprint(cursor);
    if (getSegment() && m_pathFigure)
        RecordArgument(
            cursor,
            ("(figure)" + std::string(m_pathFigure->getName() ? m_pathFigure->getName() : ""))
                .c_str());
    return 1;
}

int tnFigurePathMotion::scan(tnValue* list)
{
    tnDeferredDestruction deferred;  // a figure a placement fails under goes on return
    const MotionWatch watch(this);
    if (!watch.standing())
        return 0;
    scanPath(&list);
    tnFigure* figure = nullptr;
    if (list && GetValue(&list, tnValue::V_FIGURE, &figure) && figure != m_pathFigure) {
        m_pathFigure = figure;
        observeFigure(figure);
    }
    return init();
}
