#pragma once
// Glyphs: auxiliary displayable objects that the host asks for — the view cone of a human's eye, a
// marker at a site, the trace of a moving segment, a ghost copy of a figure and projections of a
// figure's segments onto axes. The host makes them through each class's create (null with an
// error for no object) and removes them through its destroy. Each glyph asks the factory for its
// display peer, watches the object it belongs to (an ordinary change updates the peer, the
// object's going away destroys the glyph) and otherwise only stores the switches and modes that
// its peer reads.
#include <list>
#include <map>

#include "gVector.h"
#include "tnFigure.h"
#include "tnHandle.h"
#include "tnNode.h"
#include "tnSegment.h"

class sgGlyph;
class tnGeometry;
class tnGlyphPeerWatch;
class tnHuman;
class tnSite;

class tnGlyph : public tnNode {
public:
    // Takes down and deletes the peer and leaves the glyph list.
    ~tnGlyph() override;

    static tnType* getClassType();
    // Every live glyph in construction order; null before the first glyph.
    static const std::list<tnGlyph*>* getGlyphList() { return s_glyphList; }
    // The first glyph whose own name (not its full name) equals the name; null when none.
    static tnGlyph* find(const char* name);

    sgGlyph* getSG() { return m_sg; }
    // Kept for the host; the library never reads it.
    int getCollision() const { return m_collision; }
    void setCollision(int collision) { m_collision = collision; }

    virtual int getDisplay() = 0;
    virtual int setDisplay(int display) = 0;

protected:
    tnGlyph();
    // Asks the factory for the peer.
    void makePeer();
    // Names the glyph, gives it the full name "prefix.name" and tells the peer; 0 for a null name.
    int rename(const char* name, const char* prefix);
    // The display database must be rebuilt: the scene's tree is no longer clean.
    static void dirtyScene();

    sgGlyph* m_sg = nullptr;
    int m_collision = 0;

private:
    static void initClass();

    std::list<tnGlyph*>::iterator m_glyphEntry;  // its place on the glyph list

    static std::list<tnGlyph*>* s_glyphList;
    static tnType* s_classType;
};

// The view cone of one eye of a human, drawn by its peer from the cone surface and its scale.
class tnViewConeGlyph : public tnGlyph {
public:
    // 0 is the left eye, any other value the right.
    enum whichEye : int { LEFT_EYE = 0, RIGHT_EYE = 1 };

    // Length and opening angle (degrees) of the cone; null with an error for no human or a
    // number that is not finite.
    static tnViewConeGlyph* create(tnHuman* human, whichEye eye, float length, float angle);
    static void destroy(tnViewConeGlyph* glyph);
    static tnType* getClassType();

    int setName(const char* name) override;
    int getDisplay() override { return m_display; }
    int setDisplay(int display) override;

    // Null once the human left its figure or the figure went.
    tnHuman* getHuman();
    float getAngle() const { return m_angle; }
    float getLength() const { return m_length; }
    void getScale(gVector& scale) const { scale = m_scale; }
    tnSite* getEyeSite() { return m_eyeSite; }
    // Null when the cone surface could not be read.
    tnGeometry* getGeometry() { return m_geometry; }
    // The scale becomes (length t, length t, length) with t the tangent of half the angle; 1, or
    // 0 with an error (nothing changed) for a number that is not finite.
    int setParams(float angle, float length);

    class ViewConeObserver;
    class EyeEnd;

private:
    tnViewConeGlyph(tnHuman* human, whichEye eye, float length, float angle);
    ~tnViewConeGlyph() override;
    void setScale(const gVector& scale);

    int m_display = 1;
    tnGeometry* m_geometry = nullptr;
    float m_angle;
    float m_length;
    gVector m_scale;
    ViewConeObserver* m_observer = nullptr;
    tnSite* m_eyeSite = nullptr;  // the cone goes with it (m_eyeEnd)
    tnHuman* m_human;             // read only while m_figure still holds it
    tnHandle<tnFigure> m_figure;  // the human's figure; the cone goes with its eye segment anyway
    EyeEnd* m_eyeEnd = nullptr;

    static tnType* s_classType;
};

// A marker at a site.
class tnSiteGlyph : public tnGlyph {
public:
    static tnSiteGlyph* create(tnSite* site);
    static void destroy(tnSiteGlyph* glyph);
    static tnType* getClassType();

    int setName(const char* name) override;
    int getDisplay() override { return m_display; }
    int setDisplay(int display) override;
    tnSite* getSite() { return m_site; }

    class SiteObserver;

protected:
    explicit tnSiteGlyph(tnSite* site);
    ~tnSiteGlyph() override;

private:
    int m_display = 1;
    tnSite* m_site;                      // the glyph goes with it (m_observer)
    SiteObserver* m_observer = nullptr;          // on the site: its end ends the glyph
    tnGlyphPeerWatch* m_segmentWatch = nullptr;  // a change of the site's segment updates the peer

    static tnType* s_classType;
};

// The trace of a moving segment.
class tnSegmentTraceGlyph : public tnGlyph {
public:
    static tnSegmentTraceGlyph* create(tnSegment* segment);
    static void destroy(tnSegmentTraceGlyph* glyph);
    static tnType* getClassType();

    int setName(const char* name) override;
    int getDisplay() override { return m_display; }
    int setDisplay(int display) override;
    tnSegment* getSegment() { return m_segment; }
    void setActive(int active) { m_active = active; }
    int isActive() const { return m_active; }

    class SegmentObserver;
    class SegmentEnd;

private:
    explicit tnSegmentTraceGlyph(tnSegment* segment);
    ~tnSegmentTraceGlyph() override;

    int m_display = 1;
    tnSegment* m_segment;                   // the glyph goes with it (m_segmentEnd)
    SegmentObserver* m_observer = nullptr;  // on the segment's figure: its changes update the peer
    SegmentEnd* m_segmentEnd = nullptr;
    int m_active = 0;

    static tnType* s_classType;
};

// A ghost copy of a figure; its peer makes the copies.
class tnGhostGlyph : public tnGlyph {
public:
    static tnGhostGlyph* create(tnFigure* figure);
    static void destroy(tnGhostGlyph* glyph);
    static tnType* getClassType();

    int setName(const char* name) override;
    int getDisplay() override { return m_display; }
    int setDisplay(int display) override;
    tnFigure* getFigure() { return m_figure; }
    // Asks the peer for a ghost; 1.
    int createGhost();

    class FigureObserver;

private:
    explicit tnGhostGlyph(tnFigure* figure);
    ~tnGhostGlyph() override;

    int m_display = 1;
    tnFigure* m_figure;
    FigureObserver* m_observer = nullptr;

    static tnType* s_classType;
};

// Projections of a figure's segments onto up to three axes.
class tnProjectionGlyph : public tnGlyph {
public:
    // A bit set of the three projection axes.
    enum axisType : int { AXIS_1 = 1, AXIS_2 = 2, AXIS_4 = 4 };
    // For one axis: no segment projects on it, every segment does, or some do (never accepted as
    // an argument).
    enum figureMode : int { MODE_NONE = 0, MODE_ALL = 1, MODE_MIXED = 2 };

    static tnProjectionGlyph* create(tnFigure* figure);
    static void destroy(tnProjectionGlyph* glyph);
    static tnType* getClassType();

    int setName(const char* name) override;
    int getDisplay() override { return m_display; }
    int setDisplay(int display) override;
    tnFigure* getFigure() { return m_figure; }

    // The figure mode of one axis bit; 0 for any other value.
    int getMode(axisType axis) const;
    // Gives every segment, or none, the requested axes; 0 with an error for another mode or
    // bits beside the three axes.
    int setMode(figureMode mode, axisType axes);
    // 0 for a segment the figure did not have when the glyph was made, and with an error for no
    // segment or bits beside the three axes.
    int setSegmentMode(tnSegment* segment, axisType axes);
    int getSegmentMode(tnSegment* segment) const;

    class FigureObserver;

private:
    explicit tnProjectionGlyph(tnFigure* figure);
    ~tnProjectionGlyph() override;
    void recountModes(int requested);
    // Segments deleted since leave the map, so that a later one at the same address is not taken
    // for them.
    void dropGoneSegments();
    // Marks the display for a rebuild: the peer's build answer while any axis is on, else 1.
    int redisplay();

    int m_modes[5] = {0, 0, 0, 0, 0};  // by axis bit; entries 1, 2 and 4 are used
    int m_display = 1;
    tnFigure* m_figure;
    FigureObserver* m_observer = nullptr;
    struct SegmentAxes {
        tnHandle<tnSegment> segment;  // reads null once the segment goes: the entry is dropped
        int axes;
    };
    std::map<tnSegment*, SegmentAxes> m_segments;  // each segment's axis set

    static tnType* s_classType;
};
