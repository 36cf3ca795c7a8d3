#pragma once
// A segment that holds a surface built in memory (segments otherwise take theirs from files).
#include <utility>

#include "support/PsurfBuilders.h"
#include "tnFigureImp.h"
#include "tnSegmentImp.h"

class SurfaceSegment : public tnSegmentImp {
public:
    SurfaceSegment(const char* name, tnFigureImp* figure, PsurfPtr surface)
        : tnSegmentImp(name, figure), m_surface(std::move(surface))
    {
    }
    tnGeometry* getGeometry() override { return m_surface.get(); }
    tnPsurf* surface() { return m_surface.get(); }

private:
    PsurfPtr m_surface;
};
