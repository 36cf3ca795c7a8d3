#pragma once
// tnLightSource: the lighting parameters that a light segment carries for the host's display. The
// library keeps and writes them; it lights nothing itself. Changing the origin, direction, colours,
// intensity or attenuation renews the timestamp of the light's segment, so that its display node is
// refreshed on the next update; changing one of those the segment's block writes (all but the
// origin and direction) marks the segment's figure modified.
#include "gVector.h"
#include "tnObject.h"

class gList;
class tnSegment;
class tnType;

class tnLightSource : public tnObject {
public:
    // A light named name, or "bud-light-<number>" without one; origin 1000, 1000, 1000 and
    // direction 0, 0, 0 unless given (three floats each).
    tnLightSource(const char* name, const float* origin, const float* direction);
    // Leaves lightList; a segment that still carries the light forgets it.
    ~tnLightSource() override;
    tnLightSource(const tnLightSource&) = delete;
    tnLightSource& operator=(const tnLightSource&) = delete;

    static tnType* getClassType();
    // The number of lights in existence.
    static int getCount();

    void setOrigin(const gVector& v);
    void setDirection(const gVector& v);
    void setColor(const gVector& v);
    void setAmbient(const gVector& v);
    // The description language keeps a constant in the first element and a power in the second.
    void setAttenuation(const gVector& v);
    void setIntensity(float intensity);
    void getOrigin(gVector& v) const { v = m_origin; }
    void getDirection(gVector& v) const { v = m_direction; }
    void getColor(gVector& v) const { v = m_color; }
    void getAmbient(gVector& v) const { v = m_ambient; }
    void getAttenuation(gVector& v) const { v = m_attenuation; }
    float getIntensity() const { return m_intensity; }

    // Kept for the host's display; setting them renews nothing.
    int getConcentration() const { return m_concentration; }
    void setConcentration(int concentration) { m_concentration = concentration; }
    float getRadius() const { return m_radius; }
    // A radius that is not finite is refused with an error, as are the vectors above.
    void setRadius(float radius);
    int isInfinite() const { return m_infinite; }
    void makeInfinite(int on) { m_infinite = on & 1; }
    int getMaterialindex() const { return m_materialIndex; }

    tnSegment* getSegment() const { return m_segment; }
    void setSegment(tnSegment* segment) { m_segment = segment; }

    // Lights ever made; never decreases.
    static int lightCount;
    // Every live light once; made by the first light, never freed.
    static gList* lightList;

private:
    static void initClass();
    void touchSegment();
    void writtenValueChanged();

    gVector m_origin;
    gVector m_direction;
    int m_concentration = 0;
    float m_intensity = 1.0f;
    gVector m_color{1, 1, 1};
    gVector m_ambient;
    float m_radius = 0.0f;
    int m_materialIndex = 0;
    int m_number = 0;
    gVector m_attenuation;
    unsigned m_infinite : 1;
    tnSegment* m_segment = nullptr;  // the owner: the light goes with its segment (DeleteLight)

    static tnType* s_classType;
};

// A new light (see the constructor).
tnLightSource* NewLight(const char* name, const float* origin, const float* direction);
// Deletes the light (null is ignored).
void DeleteLight(tnLightSource* light);
// tnLightSource::getCount().
int CountLights();
