#include "tnPosture.h"

#include <cstring>

#include "gList.h"
#include "tnFigureImp.h"
#include "tnType.h"

tnType* tnPosture::s_classType = nullptr;

tnPosture::tnPosture(tnFigure* figure, const char* name) : m_figure(figure)
{
    setType(getClassType());
    if (name)
        setName(name);
    if (auto* owner = static_cast<tnFigureImp*>(figure))
        gList::append(owner->posturesRef(), this);
}

// The figure's list lets go of its postures as the figure goes (release).
tnPosture::~tnPosture() = default;

tnType* tnPosture::getClassType()
{
    if (!s_classType)
        s_classType = new tnType(tnObject::getClassType(), "tnPosture");
    return s_classType;
}

tnPosture* tnPosture::find(tnFigure* figure, const char* name)
{
    if (!figure || !name)
        return nullptr;
    for (tnPosture* posture : gList::snapshot<tnPosture>(figure->getPostures()))
        if (posture->getName() && std::strcmp(posture->getName(), name) == 0)
            return posture;
    return nullptr;
}

int tnPosture::release(void* posture)
{
    delete static_cast<tnPosture*>(posture);
    return 1;
}
