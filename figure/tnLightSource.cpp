#include "tnLightSource.h"

#include <cmath>
#include <string>

#include "gList.h"
#include "tnFinite.h"
#include "tnMessages.h"
#include "tnSegmentImp.h"
#include "tnType.h"

namespace {

// A light's vectors take finite components only: one that is not is reported and not taken.
bool finite(const gVector& v, const char* call)
{
    if (!allFinite(v))
        error("%s: a vector that is not finite is refused\n", call);
    return allFinite(v);
}

}  // namespace

tnType* tnLightSource::s_classType = nullptr;
int tnLightSource::lightCount = 0;
gList* tnLightSource::lightList = nullptr;

// The list keeps an index, so that a light leaving it is found without a walk.
void tnLightSource::initClass()
{
    s_classType = new tnType(tnObject::getClassType(), "tnLightSource");
    gList::keepIndex(&lightList);
}

tnType* tnLightSource::getClassType()
{
    if (s_classType == nullptr)
        initClass();
    return s_classType;
}

tnLightSource::tnLightSource(const char* name, const float* origin, const float* direction)
    : m_origin(1000, 1000, 1000), m_infinite(0)
{
    setType(getClassType());
    m_number = lightCount++;
    setName(name ? name : ("bud-light-" + std::to_string(m_number)).c_str());
    if (origin && finite(gVector(origin[0], origin[1], origin[2]), "NewLight"))
        m_origin.set(origin[0], origin[1], origin[2]);
    if (direction && finite(gVector(direction[0], direction[1], direction[2]), "NewLight"))
        m_direction.set(direction[0], direction[1], direction[2]);
    appendcirclist(&lightList, this);
}

// The segment is not asked to let go of the light, but it must not keep a light that is gone.
tnLightSource::~tnLightSource()
{
    deletecirclistdata(&lightList, this, nullptr, nullptr);
    if (auto* segment = static_cast<tnSegmentImp*>(m_segment))
        if (segment->getLight() == this)
            segment->setLight(nullptr);
}

int tnLightSource::getCount() { return circlistlength(lightList); }

void tnLightSource::touchSegment()
{
    if (m_segment)
        m_segment->setTimestamp();
}

// The colours, intensity and attenuation are written with the light's segment; its origin and
// direction follow the segment and are not.
void tnLightSource::writtenValueChanged()
{
    touchSegment();
    if (auto* segment = static_cast<tnSegmentImp*>(m_segment))
        segment->blockValueChanged();
}

void tnLightSource::setOrigin(const gVector& v)
{
    if (!finite(v, "tnLightSource::setOrigin"))
        return;
    m_origin = v;
    touchSegment();
}

void tnLightSource::setDirection(const gVector& v)
{
    if (!finite(v, "tnLightSource::setDirection"))
        return;
    m_direction = v;
    touchSegment();
}

void tnLightSource::setColor(const gVector& v)
{
    if (!finite(v, "tnLightSource::setColor"))
        return;
    m_color = v;
    writtenValueChanged();
}

void tnLightSource::setAmbient(const gVector& v)
{
    if (!finite(v, "tnLightSource::setAmbient"))
        return;
    m_ambient = v;
    writtenValueChanged();
}

void tnLightSource::setAttenuation(const gVector& v)
{
    if (!finite(v, "tnLightSource::setAttenuation"))
        return;
    m_attenuation = v;
    writtenValueChanged();
}

void tnLightSource::setRadius(float radius)
{
    if (!finite(gVector(radius, 0, 0), "tnLightSource::setRadius"))
        return;
    m_radius = radius;
}

void tnLightSource::setIntensity(float intensity)
{
    if (!std::isfinite(intensity)) {
        error("tnLightSource::setIntensity: %g is no intensity\n", intensity);
        return;
    }
    m_intensity = intensity;
    writtenValueChanged();
}

tnLightSource* NewLight(const char* name, const float* origin, const float* direction)
{
    return new tnLightSource(name, origin, direction);
}

void DeleteLight(tnLightSource* light) { delete light; }

int CountLights() { return tnLightSource::getCount(); }
