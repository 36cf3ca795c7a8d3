#include "tnLightSource.h"

#include "tnType.h"

tnType* tnLightSource::s_classType = nullptr;

void tnLightSource::initClass()
{
    s_classType = new tnType(tnObject::getClassType(), "tnLightSource");
}

tnType* tnLightSource::getClassType()
{
    if (s_classType == nullptr)
        initClass();
    return s_classType;
}

tnLightSource::tnLightSource() { setType(getClassType()); }

tnLightSource::~tnLightSource() = default;

void DeleteLight(tnLightSource* light) { delete light; }
