// The nine condition subjects that the host observes. They are defined here, in one translation
// unit, so that they are built in a fixed order whatever the link order: the figure subjects, then
// the live and the parse-time material registries, then the segment and the site subjects.
#include "tnFigureImp.h"
#include "tnKit.h"
#include "tnMaterialImp.h"
#include "tnSegmentImp.h"
#include "tnSiteImp.h"

tnObject tnFigureImp::s_figureNumObject;
tnObject tnFigureImp::s_figureCreateObject;
tnObject tnFigureImp::s_figureDeleteObject;

tnMaterialImp::Registry tnMaterialImp::s_liveRegistry;
tnMaterialImp::Registry tnMaterialImp::s_parseRegistry;

tnObject tnSegmentImp::s_segmentNumObject;
tnObject tnSegmentImp::s_segmentCreateObject;
tnObject tnSegmentImp::s_segmentDeleteObject;

tnObject tnSiteImp::s_siteNumObject;
tnObject tnSiteImp::s_siteCreateObject;
tnObject tnSiteImp::s_siteDeleteObject;

tnObject* tnKit::getConditionSubject(int which)
{
    static tnObject* const subjects[] = {
        &tnFigureImp::s_figureNumObject,   &tnFigureImp::s_figureCreateObject,
        &tnFigureImp::s_figureDeleteObject, &tnSegmentImp::s_segmentNumObject,
        &tnSegmentImp::s_segmentCreateObject, &tnSegmentImp::s_segmentDeleteObject,
        &tnSiteImp::s_siteNumObject,       &tnSiteImp::s_siteCreateObject,
        &tnSiteImp::s_siteDeleteObject,
    };
    if (which < 0 || which >= static_cast<int>(sizeof subjects / sizeof subjects[0]))
        return nullptr;
    return subjects[which];
}
