#pragma once
// The motions that drive plain scene objects over a span: a figure's location, a figure's or a
// segment's scale, a material's colour, a figure's support site, a constraint's activity and weight,
// and one that does nothing. Each moves from what its object holds when it starts (preaction) to the
// end value it keeps.
#include "gMatrix.h"
#include "gVector.h"
#include "tnChannel.h"
#include "tnConstraint.h"
#include "tnHandle.h"
#include "tnMotion.h"

class tnChannel;
class tnConstraint;
class tnFigure;
class tnMaterial;
class tnSegment;
class tnSite;
class tnValue;

class tnDummyMotion : public tnMotion {
public:
    explicit tnDummyMotion(const char* name = nullptr);
    int scan(tnValue*) override { return init(); }
    int init() override;
};

class tnFigureMotion : public tnMotion {
public:
    explicit tnFigureMotion(const char* name = nullptr, tnFigure* figure = nullptr);
    int setParams(gMatrix end);
    // Copy into the argument: 1; 0 for null.
    int getEndLocation(gMatrix* out) const;
    int getStartLocation(gMatrix* out) const;

    int preaction() override;
    int apply(long frame) override;
    int sprint(char** cursor) override;
    int scan(tnValue* list) override;
    int init() override;

private:
    gMatrix m_end;
    gMatrix m_start;
};

// Scale and colour motions record into a channel of tarnchannels; motions that find the same
// channel share it, and the last one to go deletes it.
class tnScaleMotion : public tnMotion {
public:
    // The figure's channel is "scale." and the figure's name.
    explicit tnScaleMotion(const char* name = nullptr, tnFigure* figure = nullptr);
    ~tnScaleMotion() override;
    int setParams(gVector& end);
    int getStart(gVector* out) const;
    int getEnd(gVector* out) const;
    // Null once the channel left tarnchannels.
    tnChannel* getChannel() const;

    int preaction() override;
    int apply(long frame) override;
    int sprint(char** cursor) override;
    int scan(tnValue* list) override;
    int init() override;

private:
    gVector m_start{1, 1, 1};
    gVector m_end{1, 1, 1};
    tnHandle<tnChannel> m_channel;  // reads null once the channel goes; the holders' count lets it go
};

class tnScaleSegMotion : public tnMotion {
public:
    explicit tnScaleSegMotion(const char* name = nullptr, tnSegment* segment = nullptr);
    ~tnScaleSegMotion() override;
    int setParams(gVector end);
    int getStart(gVector* out) const;
    int getEnd(gVector* out) const;
    tnChannel* getChannel() const;
    tnSegment* getSegment() const { return m_segment; }
    // Stores and observes the segment; the channel of another segment is let go.
    void setSegment(tnSegment* segment);

    int preaction() override;
    int apply(long frame) override;
    int sprint(char** cursor) override;
    int scan(tnValue* list) override;
    // 0 without a segment.
    int init() override;

private:
    gVector m_start{1, 1, 1};
    gVector m_end{1, 1, 1};
    tnHandle<tnChannel> m_channel;  // reads null once the channel goes: init makes another
    tnSegment* m_segment = nullptr;  // observed (tnMotion::setSegment): the motion goes with it
};

class tnColorMotion : public tnMotion {
public:
    explicit tnColorMotion(const char* name = nullptr, tnMaterial* material = nullptr);
    ~tnColorMotion() override;
    virtual int setParams(gVector& end);
    void getStartColor(gVector& out) const { out = m_start; }
    void getEndColor(gVector& out) const { out = m_end; }
    tnChannel* getChannel() const;
    tnMaterial* getMaterial() const { return m_material; }

    int preaction() override;
    int apply(long frame) override;
    int sprint(char** cursor) override;
    int scan(tnValue* list) override;
    // 0 without a material.
    int init() override;

private:
    void setMaterial(tnMaterial* material);

    gVector m_start;
    gVector m_end;
    tnMaterial* m_material = nullptr;  // observed (observeMaterial): the motion goes with it
    tnHandle<tnChannel> m_channel;     // reads null once the channel goes: init makes another
};

// Roots its figure at the site for the span, and at the world's base site at its end. The site is
// watched: when it goes away the motion forgets it and its start action does nothing.
class tnTimedAttach : public tnMotion {
public:
    explicit tnTimedAttach(const char* name = nullptr, tnFigure* figure = nullptr);
    ~tnTimedAttach() override;
    virtual int setParams(tnSite* site);
    tnSite* getSite() const { return m_site; }

    int preaction() override;
    int postaction() override;
    int sprint(char** cursor) override;
    int scan(tnValue* list) override;
    // 0 without a site.
    int init() override;

private:
    class SiteWatch;
    void watch(tnSite* site);
    void siteGone() { m_site = nullptr; m_watch = nullptr; }

    tnSite* m_site = nullptr;  // watched: forgotten when the site goes
    SiteWatch* m_watch = nullptr;
};

// Switches a constraint on for the span, shaping its weight, and off outside it.
class tnTimedConstraint : public tnMotion {
public:
    // Makes a constraint of its own, "<name>_tnTimedConstraint", marked as driven by a motion.
    explicit tnTimedConstraint(const char* name = nullptr);
    // Ends an active span first: see tnMotion::leaveSpanGoing.
    ~tnTimedConstraint() override { leaveSpanGoing(); }
    virtual int setParams() { return init(); }
    tnConstraint* getConstraint() const { return m_constraint.get(); }
    float getWeight() const { return m_weight; }

    int preaction() override;
    int apply(long frame) override;
    int postaction() override;
    int presprint(char** cursor) override;
    int sprint(char** cursor) override;
    int scan(tnValue* list) override;
    // Reports and gives 0 without a constraint.
    int init() override;

protected:
    // Its ending touches its constraint alone, by handle.
    bool endsWithoutObserved() const override { return true; }

private:
    // Observed once init ran (the motion then goes with it); before, it reads null once it goes.
    tnHandle<tnConstraint> m_constraint;
    tnHandle<tnConstraint> m_observed;
    float m_weight = 1.0f;
};

// The motion of a generic type code (17, 21, 22, 30, 31, 32), or null for another code.
tnMotion* CreateGenericMotion(int code, const char* name, tnFigure* figure);
// Whether a colour motion on the timeline colours the material: a scene file holds such a material
// whether or not a figure uses it, or the motion would not read back.
int ColoredByMotion(tnMaterial* material);
