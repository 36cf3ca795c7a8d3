// The glyph base, its observers, and the site, segment-trace, ghost and view-cone glyphs.
#include "tnGlyph.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>
#include <string>

#include "gList.h"
#include "psurf.h"
#include "sgFactory.h"
#include "tnArguments.h"
#include "tnFigure.h"
#include "tnHuman.h"
#include "tnKit.h"
#include "tnMessages.h"
#include "tnObserver.h"
#include "tnPsurf.h"
#include "tnScene.h"
#include "tnSegment.h"
#include "tnSite.h"
#include "tnType.h"

// Null until the first glyph is constructed, then kept for good even when it empties, which is why
// find() tests it and the destructor does not.
std::list<tnGlyph*>* tnGlyph::s_glyphList = nullptr;
tnType* tnGlyph::s_classType = nullptr;
tnType* tnViewConeGlyph::s_classType = nullptr;
tnType* tnSiteGlyph::s_classType = nullptr;
tnType* tnSegmentTraceGlyph::s_classType = nullptr;
tnType* tnGhostGlyph::s_classType = nullptr;
tnType* tnProjectionGlyph::s_classType = nullptr;

// A glyph's watch on the object it belongs to: an ordinary change updates the glyph's peer (unless
// the glyph only listens for the object's end), the object's going away destroys the glyph.
template <class Glyph>
class tnGlyphWatch : public tnObserver {
public:
    // The observer takes its name from the glyph's full name here, so a glyph has to be named
    // before it creates its watches; the constructors below call setName() first for that reason.
    tnGlyphWatch(Glyph* glyph, const char* typeName, tnSubject* subject, updateProtocol protocol)
        : tnObserver(glyph->getFullName(), typeName, subject, protocol), m_glyph(glyph)
    {
    }

    // Runs the glyph's side of a notice. A protocol other than UP_CHANGE and UP_GONE is ignored,
    // and so is a change when updatesPeer() says no or the glyph has no peer.
    void update(updateProtocol protocol) override
    {
        if (protocol == UP_CHANGE && updatesPeer()) {
            if (sgGlyph* peer = m_glyph->getSG())
                peer->update();
        } else if (protocol == UP_GONE) {
            // The subject is dropped first because destroy() runs the glyph's destructor, which
            // calls release() on this same watch. After destroy() m_glyph dangles, so nothing may
            // follow that uses it.
            forgetSubject();
            Glyph::destroy(m_glyph);
        }
    }
    // The glyph is going: the observer is detached and deleted with the next batch.
    void release() { invalidate(); }

protected:
    // Asked at each change notice rather than at construction, so a derived watch switches peer
    // updates off just by overriding it.
    virtual bool updatesPeer() const { return true; }

private:
    // Not owned. It stays valid because the glyph's destructor releases the watch before the
    // glyph's memory goes.
    Glyph* m_glyph;
};

// Hears only the end of an object the glyph cannot outlive, and destroys the glyph.
template <class Glyph>
class tnGlyphEndWatch : public tnGlyphWatch<Glyph> {
public:
    tnGlyphEndWatch(Glyph* glyph, const char* typeName, tnSubject* subject)
        : tnGlyphWatch<Glyph>(glyph, typeName, subject, tnObserver::UP_GONE)
    {
    }

protected:
    // The second half of the restriction: even if a change notice were delivered to this watch,
    // the peer would be left alone.
    bool updatesPeer() const override { return false; }
};

// Updates the glyph's peer when an object it is drawn from changes; its end only ends the watch,
// since the glyph goes with another object.
class tnGlyphPeerWatch : public tnObserver {
public:
    // The plain tnGlyph type is enough here, since this watch never destroys the glyph and so
    // needs no class-specific destroy().
    tnGlyphPeerWatch(tnGlyph* glyph, const char* typeName, tnSubject* subject)
        : tnObserver(glyph->getFullName(), typeName, subject, UP_HIFREQ), m_glyph(glyph)
    {
    }

    void update(updateProtocol protocol) override
    {
        if (protocol == UP_CHANGE) {
            if (sgGlyph* peer = m_glyph->getSG())
                peer->update();
        } else {
            // Whatever is not a change, the subject's end included, gets the base observer's
            // handling, and the glyph stays alive with this watch still to be released by its
            // destructor.
            tnObserver::update(protocol);
        }
    }
    void release() { invalidate(); }

private:
    tnGlyph* m_glyph;
};

// Watches the segment that carries the eye. The cone's constructor passes a null subject for a
// human without an eye site, so the subject cannot be assumed here.
class tnViewConeGlyph::ViewConeObserver : public tnGlyphWatch<tnViewConeGlyph> {
public:
    ViewConeObserver(tnViewConeGlyph* glyph, tnSubject* subject)
        : tnGlyphWatch(glyph, "tnViewConeGlyph::ViewConeObserver", subject, UP_HIFREQ)
    {
    }
};



// On the site itself, for its end only: a change of the site reaches its segment, which the
// marker's peer watch hears.
class tnSiteGlyph::SiteObserver : public tnGlyphEndWatch<tnSiteGlyph> {
public:
    SiteObserver(tnSiteGlyph* glyph, tnSubject* subject)
        : tnGlyphEndWatch(glyph, "tnSiteGlyph::SiteObserver", subject)
    {
    }
};

// Ends the trace when its segment goes while the figure stays; the figure itself is the subject of
// SegmentObserver. The inherited constructor leaves the type name to the caller.
class tnSegmentTraceGlyph::SegmentEnd : public tnGlyphEndWatch<tnSegmentTraceGlyph> {
    using tnGlyphEndWatch::tnGlyphEndWatch;
};

// Its subject is the eye site, while ViewConeObserver has the site's segment, so the cone is
// destroyed with whichever of the two ends first.
class tnViewConeGlyph::EyeEnd : public tnGlyphEndWatch<tnViewConeGlyph> {
    using tnGlyphEndWatch::tnGlyphEndWatch;
};

// The subject handed in is the segment's figure, not the segment: a change anywhere the figure
// reports it updates the trace's peer, and the figure's end destroys the trace.
class tnSegmentTraceGlyph::SegmentObserver : public tnGlyphWatch<tnSegmentTraceGlyph> {
public:
    SegmentObserver(tnSegmentTraceGlyph* glyph, tnSubject* subject)
        : tnGlyphWatch(glyph, "tnSegmentTraceGlyph::SegmentObserver", subject, UP_HIFREQ)
    {
    }
};

// A change of the figure updates the projection's peer and its end destroys the glyph. The
// segments have no watches of their own, so entries of gone ones are cleared by
// dropGoneSegments().
class tnProjectionGlyph::FigureObserver : public tnGlyphWatch<tnProjectionGlyph> {
public:
    FigureObserver(tnProjectionGlyph* glyph, tnSubject* subject)
        : tnGlyphWatch(glyph, "tnProjectionGlyph::FigureObserver", subject, UP_HIFREQ)
    {
    }
};

class tnGhostGlyph::FigureObserver : public tnGlyphEndWatch<tnGhostGlyph> {
public:
    // Hears only the figure's end.
    FigureObserver(tnGhostGlyph* glyph, tnSubject* subject)
        : tnGlyphEndWatch(glyph, "tnGhostGlyph::FigureObserver", subject)
    {
    }
};

// ---- base ----

void tnGlyph::initClass() { s_classType = new tnType(tnNode::getClassType(), "tnGlyph"); }

// Made on first request, so a derived class can ask for its parent descriptor at any time without
// depending on the order in which statics are set up.
tnType* tnGlyph::getClassType()
{
    if (!s_classType)
        initClass();
    return s_classType;
}

tnGlyph::tnGlyph()
{
    if (!s_glyphList)
        s_glyphList = new std::list<tnGlyph*>;
    // List iterators survive insertions and the erasing of other elements, so the stored position
    // stays good until this glyph's own destructor uses it.
    m_glyphEntry = s_glyphList->insert(s_glyphList->end(), this);
    // Provisional: each derived constructor sets its own type afterwards, before it calls
    // makePeer().
    setType(getClassType());
}

// The derived destructor has already run and released its watches, so no notice can reach the peer
// while it is being taken down here. The peer belongs to the glyph and is unbuilt before it is
// deleted.
tnGlyph::~tnGlyph()
{
    if (m_sg) {
        m_sg->unBuild();
        delete m_sg;
        m_sg = nullptr;
    }
    // Its own place, not a walk of the list: deleting many glyphs stays linear.
    s_glyphList->erase(m_glyphEntry);
}

// Compares the short name, not the full one, and returns the oldest match. Names need not be
// unique: two site markers both start as "siteglyph", and a search for that gives the one
// constructed first. Glyphs without a name are passed over.
tnGlyph* tnGlyph::find(const char* name)
{
    if (!s_glyphList || !name)
        return nullptr;
    for (tnGlyph* glyph : *s_glyphList)
        if (glyph->getName() && std::strcmp(glyph->getName(), name) == 0)
            return glyph;
    return nullptr;
}

// Called from the derived constructors, not the base one, so that the factory receives a glyph
// whose derived type is already set. Without a factory the glyph simply has no peer, which is why
// m_sg is tested before use throughout.
void tnGlyph::makePeer()
{
    if (sg::factory)
        m_sg = sg::factory->sgMakeGlyph(this);
}

// The shared end of the derived setName() methods, which differ in the prefix they supply. A null
// name changes nothing and gives 0.
int tnGlyph::rename(const char* name, const char* prefix)
{
    if (!name)
        return 0;
    // The qualified call matters: the derived setName() methods call rename(), so going through
    // them from here would come straight back.
    tnObject::setName(name);
    setFullName(prefix, name);
    // During most constructors there is no peer yet, and the name is in place before one is made;
    // the view cone makes its peer first and relies on this line to pass the name on.
    if (m_sg)
        m_sg->name(getFullName());
    return 1;
}

void tnGlyph::dirtyScene()
{
    if (env)
        env->setCleanTree(0);
}

namespace {

// Each glyph class's descriptor, made on first use under tnGlyph's.
void initGlyphClass(tnType*& type, const char* name)
{
    // The class's own static comes in by reference, so the descriptor is made once and later calls
    // find it. Asking for tnGlyph's type as the parent makes that one exist first.
    if (!type)
        type = new tnType(tnGlyph::getClassType(), name);
}

}  // namespace

// ---- site marker ----

tnType* tnSiteGlyph::getClassType()
{
    initGlyphClass(s_classType, "tnSiteGlyph");
    return s_classType;
}

// Null is turned away here because the constructor follows the pointer at once, for the name
// prefix and the segment. The caller gets a null glyph in that case.
tnSiteGlyph* tnSiteGlyph::create(tnSite* site)
{
    return tnGiven(site, "tnSiteGlyph::create", "site") ? new tnSiteGlyph(site) : nullptr;
}

void tnSiteGlyph::destroy(tnSiteGlyph* glyph) { delete glyph; }

// The site is stored in the initializer list because setName() already reads m_site for the
// prefix. Naming then comes before the two watches, which copy the full name.
tnSiteGlyph::tnSiteGlyph(tnSite* site) : m_site(site)
{
    setType(getClassType());
    setName("siteglyph");
    makePeer();
    m_observer = new SiteObserver(this, site);
    m_segmentWatch = new tnGlyphPeerWatch(this, "tnSiteGlyph::SegmentWatch", site->getSegment());
    dirtyScene();
}

tnSiteGlyph::~tnSiteGlyph()
{
    // Released, not deleted: when the site's end is what destroys the marker, this observer's
    // update() is still running further up the stack.
    m_observer->release();
    m_segmentWatch->release();
}

int tnSiteGlyph::setName(const char* name) { return rename(name, m_site->getFullName()); }

// Records the value and nothing more; neither the scene nor the peer is told from here.
int tnSiteGlyph::setDisplay(int display)
{
    m_display = display;
    return 1;
}

// ---- segment trace ----

tnType* tnSegmentTraceGlyph::getClassType()
{
    initGlyphClass(s_classType, "tnSegmentTraceGlyph");
    return s_classType;
}

tnSegmentTraceGlyph* tnSegmentTraceGlyph::create(tnSegment* segment)
{
    return tnGiven(segment, "tnSegmentTraceGlyph::create", "segment")
               ? new tnSegmentTraceGlyph(segment)
               : nullptr;
}

void tnSegmentTraceGlyph::destroy(tnSegmentTraceGlyph* glyph) { delete glyph; }

tnSegmentTraceGlyph::tnSegmentTraceGlyph(tnSegment* segment) : m_segment(segment)
{
    setType(getClassType());
    setName("segmentTraceGlyph");
    makePeer();
    // The figure is watched for changes, and the segment separately for its end, so losing either
    // one destroys the trace.
    m_observer = new SegmentObserver(this, segment->getFigure());
    m_segmentEnd = new SegmentEnd(this, "tnSegmentTraceGlyph::SegmentEnd", segment);
    m_active = 1;
    dirtyScene();
}

tnSegmentTraceGlyph::~tnSegmentTraceGlyph()
{
    m_observer->release();
    m_segmentEnd->release();
}

int tnSegmentTraceGlyph::setName(const char* name)
{
    return rename(name, m_segment->getFullName());
}

int tnSegmentTraceGlyph::setDisplay(int display)
{
    m_display = display;
    return 1;
}

// ---- ghost ----

tnType* tnGhostGlyph::getClassType()
{
    initGlyphClass(s_classType, "tnGhostGlyph");
    return s_classType;
}

tnGhostGlyph* tnGhostGlyph::create(tnFigure* figure)
{
    return tnGiven(figure, "tnGhostGlyph::create", "figure") ? new tnGhostGlyph(figure) : nullptr;
}

void tnGhostGlyph::destroy(tnGhostGlyph* glyph) { delete glyph; }

tnGhostGlyph::tnGhostGlyph(tnFigure* figure) : m_figure(figure)
{
    setType(getClassType());
    setName("ghostGlyph");
    makePeer();
    m_observer = new FigureObserver(this, figure);
    dirtyScene();
}

tnGhostGlyph::~tnGhostGlyph() { m_observer->release(); }

int tnGhostGlyph::setName(const char* name) { return rename(name, m_figure->getFullName()); }

int tnGhostGlyph::setDisplay(int display)
{
    m_display = display;
    return 1;
}

// Gives 1 whether or not an instance was made. A glyph without a peer takes the same path as a
// foreign one, since dynamic_cast of a null pointer is null.
int tnGhostGlyph::createGhost()
{
    // A host peer of another class has no ghosts to make.
    if (auto* peer = dynamic_cast<sgGhostGlyph*>(m_sg))
        peer->createInstance();
    return 1;
}

// ---- view cone ----

tnType* tnViewConeGlyph::getClassType()
{
    initGlyphClass(s_classType, "tnViewConeGlyph");
    return s_classType;
}

namespace {

// A cone's shape is its scale: both numbers must be finite.
bool coneShape(float angle, float length, const char* call)
{
    // NaN and both infinities fail this test; zero and negative numbers pass.
    if (std::isfinite(angle) && std::isfinite(length))
        return true;
    error("%s: the cone's angle and length must be finite numbers\n", call);
    return false;
}

}  // namespace

// Length comes before angle here, while coneShape() and setParams() take the angle first. Both are
// floats, so the compiler will not notice a swapped pair.
tnViewConeGlyph* tnViewConeGlyph::create(tnHuman* human, whichEye eye, float length, float angle)
{
    const char* call = "tnViewConeGlyph::create";
    if (!tnGiven(human, call, "human") || !coneShape(angle, length, call))
        return nullptr;
    return new tnViewConeGlyph(human, eye, length, angle);
}

void tnViewConeGlyph::destroy(tnViewConeGlyph* glyph) { delete glyph; }

// The human and figure must be set in the initializer list, since setName() goes through
// getHuman(), which reads both. The figure is also kept by a reference that can report its end,
// something the plain m_human pointer cannot do.
tnViewConeGlyph::tnViewConeGlyph(tnHuman* human, whichEye eye, float length, float angle)
    : m_angle(angle), m_length(length), m_human(human), m_figure(human->getFigure())
{
    setType(getClassType());
    makePeer();
    // Any value other than LEFT_EYE counts as the right eye, for the name, the eye site and the
    // geometry file alike.
    bool right = eye != LEFT_EYE;
    setName(right ? "right.viewcone" : "left.viewcone");
    m_eyeSite = human->getEyeSite(right ? 1 : 0);
    // A local array, not a pointer to a literal, because the first letter is overwritten: the
    // right eye reads "rviewcone.pss".
    char file[] = "lviewcone.pss";
    if (right)
        file[0] = 'r';
    float unit[3] = {1, 1, 1};
    m_geometry = readpsurf(file, nullptr, nullptr, unit);
    // Missing geometry is reported through message slot 0, the error handler's, but does not stop
    // construction; m_geometry then stays null and the cone still gets its name, scale and
    // watches.
    if (!m_geometry)
        tnKit::sendMsg("can't find viewcone", 0);
    setParams(m_angle, m_length);
    // A human without eyes has nothing to follow; the cone then never updates on its own.
    tnSegment* eyeSegment = m_eyeSite ? m_eyeSite->getSegment() : nullptr;
    // Created even for a null segment, so the destructor can release it without a test. m_eyeEnd
    // exists only with an eye site and is tested there.
    m_observer = new ViewConeObserver(this, eyeSegment);
    if (m_eyeSite)
        m_eyeEnd = new EyeEnd(this, "tnViewConeGlyph::EyeEnd", m_eyeSite);
}

tnViewConeGlyph::~tnViewConeGlyph()
{
    m_observer->release();
    if (m_eyeEnd)
        m_eyeEnd->release();
    // The geometry was read for this cone alone and is owned by it; deleting null is harmless when
    // the file was not found.
    delete m_geometry;
}

// m_human may outlive its object, so it is compared but not followed. It is handed out only while
// the figure still exists and still names that same human; otherwise the answer is null.
tnHuman* tnViewConeGlyph::getHuman()
{
    tnFigure* figure = m_figure.get();
    return figure && figure->getHuman() == m_human ? m_human : nullptr;
}

// The prefix is the figure's short name, where the other glyphs use their owner's full name. When
// the human is gone the prefix is null and the rename still goes ahead.
int tnViewConeGlyph::setName(const char* name)
{
    tnHuman* human = getHuman();
    tnFigure* figure = human ? human->getFigure() : nullptr;
    return rename(name, figure ? figure->getName() : nullptr);
}

int tnViewConeGlyph::setDisplay(int display)
{
    m_display = display;
    return 1;
}

// The scale is stored before the peer is unbuilt, so whatever the peer builds next reads the new
// value.
void tnViewConeGlyph::setScale(const gVector& scale)
{
    m_scale = scale;
    dirtyScene();
    if (m_sg)
        m_sg->unBuild();
}

int tnViewConeGlyph::setParams(float angle, float length)
{
    if (!coneShape(angle, length, "tnViewConeGlyph::setParams"))
        return 0;
    m_angle = angle;
    m_length = length;
    // The angle is the full opening in degrees, so half of it gives the radius per unit of length.
    // For angle 60 and length 10, t is tan 30 = 0.577 and the scale becomes about (5.77, 5.77,
    // 10).
    float t = std::tan(angle * 0.017453292f / 2);
    setScale(gVector(length * t, length * t, length));
    // The peer is told once more after the new shape is in place.
    dirtyScene();
    if (m_sg)
        m_sg->unBuild();
    return 1;
}

// ---- projections ----

namespace {

// These single-axis values serve both as bits in a segment's axis set and as direct indices into
// m_modes, so a new axis needs room in that array as well as a place here.
const int projectionAxes[] = {tnProjectionGlyph::AXIS_1, tnProjectionGlyph::AXIS_2,
                              tnProjectionGlyph::AXIS_4};

}  // namespace

tnType* tnProjectionGlyph::getClassType()
{
    initGlyphClass(s_classType, "tnProjectionGlyph");
    return s_classType;
}

tnProjectionGlyph* tnProjectionGlyph::create(tnFigure* figure)
{
    return tnGiven(figure, "tnProjectionGlyph::create", "figure") ? new tnProjectionGlyph(figure)
                                                                   : nullptr;
}

void tnProjectionGlyph::destroy(tnProjectionGlyph* glyph) { delete glyph; }

tnProjectionGlyph::tnProjectionGlyph(tnFigure* figure) : m_figure(figure)
{
    setType(getClassType());
    setName("projectionGlyph");
    makePeer();
    m_observer = new FigureObserver(this, figure);
    // The iterator starts from null and returns null at the end. The map is filled once, with no
    // axes on, so setSegmentMode() refuses a segment that is not in the figure at this moment.
    for (gList* n = nullptr; (n = gList::iterator(figure->getSegments(), n));) {
        auto* segment = static_cast<tnSegment*>(n->getData());
        m_segments[segment] = {segment, 0};
    }
}

void tnProjectionGlyph::dropGoneSegments()
{
    // erase() returns the following entry, which keeps the walk valid while entries are removed.
    for (auto entry = m_segments.begin(); entry != m_segments.end();)
        entry = entry->second.segment.get() ? std::next(entry) : m_segments.erase(entry);
}

tnProjectionGlyph::~tnProjectionGlyph() { m_observer->release(); }

int tnProjectionGlyph::setName(const char* name) { return rename(name, m_figure->getFullName()); }

int tnProjectionGlyph::setDisplay(int display)
{
    m_display = display;
    return 1;
}

int tnProjectionGlyph::getMode(axisType axis) const
{
    // The loop admits single axes only. A combination such as AXIS_1 | AXIS_2 would otherwise
    // index m_modes with a value that is no axis, and gives 0 instead.
    for (int a : projectionAxes)
        if (a == axis)
            return m_modes[a];
    return 0;
}

int tnProjectionGlyph::getSegmentMode(tnSegment* segment) const
{
    auto found = m_segments.find(segment);
    // The key is a bare address that a newer segment may have taken over, so the entry counts only
    // if its reference still holds this very segment. Being const, this method checks rather than
    // purges.
    return found == m_segments.end() || !found->second.segment.holds(segment) ? 0
                                                                                : found->second.axes;
}

namespace {

// A set of the three axis bits, and nothing else.
bool axisSet(int axes, const char* call)
{
    // Zero is accepted and means no axis at all.
    if (axes >= 0 && axes <= (tnProjectionGlyph::AXIS_1 | tnProjectionGlyph::AXIS_2 |
                              tnProjectionGlyph::AXIS_4))
        return true;
    error("%s: no axis set %d\n", call, axes);
    return false;
}

}  // namespace

// Gives 0 for a refused argument or a segment not in the map, and 1 without redrawing when the set
// is unchanged. Otherwise the result is that of redisplay().
int tnProjectionGlyph::setSegmentMode(tnSegment* segment, axisType axes)
{
    const char* call = "tnProjectionGlyph::setSegmentMode";
    if (!tnGiven(segment, call, "segment") || !axisSet(axes, call))
        return 0;
    // Done before the search so that a stale entry at a reused address cannot match, and so that
    // recountModes() compares living segments only.
    dropGoneSegments();
    auto found = m_segments.find(segment);
    if (found == m_segments.end())
        return 0;
    if (found->second.axes == axes)
        return 1;
    found->second.axes = axes;
    recountModes(axes);
    return redisplay();
}

// The figure modes after one segment took the requested axis set.
void tnProjectionGlyph::recountModes(int requested)
{
    // Needs at least one entry, since the next line reads the first; setSegmentMode() has just
    // found one.
    bool single = m_segments.size() == 1;
    int common = m_segments.begin()->second.axes;
    bool alike = std::all_of(m_segments.begin(), m_segments.end(),
                             [common](const auto& entry) { return entry.second.axes == common; });
    // Each axis takes at most one step per call. With two segments and all modes MODE_NONE, giving
    // the first AXIS_1 makes that axis MODE_MIXED; giving the second AXIS_1 makes the sets alike,
    // and it becomes MODE_ALL. A lone segment skips the mixed state.
    for (int a : projectionAxes) {
        int& mode = m_modes[a];
        if (mode == MODE_ALL && requested == 0)
            mode = single ? MODE_NONE : MODE_MIXED;
        else if (mode == MODE_NONE && (requested & a))
            mode = single ? MODE_ALL : MODE_MIXED;
        else if (mode == MODE_MIXED && !single && alike)
            mode = (common & a) ? MODE_ALL : MODE_NONE;
    }
}

int tnProjectionGlyph::setMode(figureMode mode, axisType axes)
{
    const char* call = "tnProjectionGlyph::setMode";
    // MODE_MIXED is a result of differing segments, reached through recountModes(), and cannot be
    // requested.
    if (mode != MODE_NONE && mode != MODE_ALL) {
        error("%s: mode %d cannot be set\n", call, static_cast<int>(mode));
        return 0;
    }
    if (!axisSet(axes, call))
        return 0;
    dropGoneSegments();
    for (auto& entry : m_segments) {
        // The set is rebuilt from nothing: named axes follow the requested mode, the others the
        // figure's present one. With AXIS_2 at MODE_ALL and AXIS_4 at MODE_NONE, turning AXIS_1 on
        // gives each segment AXIS_1 | AXIS_2.
        int set = 0;
        for (int b : projectionAxes)
            if ((axes & b) ? mode == MODE_ALL : m_modes[b] != MODE_NONE)
                set |= b;
        entry.second.axes = set;
    }
    for (int b : projectionAxes)
        if (axes & b)
            m_modes[b] = mode;
    return redisplay();
}

// The peer is always unbuilt first, and built again only if some axis is on, so switching the last
// one off leaves it unbuilt. Gives build()'s result, or 1 when there was nothing to build.
int tnProjectionGlyph::redisplay()
{
    dirtyScene();
    if (m_sg)
        m_sg->unBuild();
    bool anyOn = m_modes[AXIS_1] || m_modes[AXIS_2] || m_modes[AXIS_4];
    if (!anyOn)
        return 1;
    return m_sg ? m_sg->build() : 1;
}
