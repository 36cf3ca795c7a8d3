#include "tnHuman.h"

#include <cstdlib>
#include <string>

#include "gList.h"
#include "tnAnthroScale.h"
#include "tnFigureImp.h"
#include "tnHumanFunctions.h"
#include "tnHumanImp.h"
#include "tnMessages.h"
#include "tnObject.h"
#include "tnScene.h"
#include "tnSmoothSkin.h"
#include "tnSmoothSkinAnthroImp.h"
#include "tnEval.h"
#include "tnValue.h"

int doHumanBehaviors = 1;

tnHuman::tnHuman() { tnObject::enterLive(this, "tnHuman"); }

tnHuman::~tnHuman() { tnObject::leaveLive(this, "tnHuman"); }

namespace {

// A figure property as a number; -1 when absent.
float numberProperty(tnFigure* figure, const char* name)
{
    tnValue value;
    if (!figure->searchProperty(name, &value))
        return -1.0f;
    const char* text = valtostring(&value);
    return text ? static_cast<float>(std::atof(text)) : -1.0f;
}

}  // namespace

tnHuman* tnHuman::initHuman(tnFigure* figure, int* ok)
{
    if (ok)
        *ok = 1;
    if (!figure)
        return nullptr;
    tnHuman* human = InitHumanFigureConstraints(figure);
    if (!human || (env && env->inParser))
        return human;
    auto* imp = dynamic_cast<tnFigureImp*>(figure);
    if (imp && imp->getMesh() && !human->getSmoothSkin()) {
        if (!human->buildSmoothSkin()) {
            if (ok)
                *ok = 0;
            return human;
        }
        const float weight = numberProperty(figure, "weight");
        const float height = numberProperty(figure, "height");
        tnValue database;
        if (figure->searchProperty("ANTHRO_DATABASE", &database) && weight != -1.0f &&
            height != -1.0f) {
            if (tnAnthroScale* scaler = human->initAnthroscale(valtostring(&database)))
                scaler->scaleHeightNweight(height, weight, figure->getRoot());
        }
    }
    return human;
}

tnHuman* tnHuman::readFromFile(const char* path, const char* name)
{
    tnFigureImp* figure = tnFigureImp::readFromFile(path, name);
    if (!figure)
        return nullptr;
    int ok = 1;
    tnHuman* human = initHuman(figure, &ok);
    if (!ok) {
        error("error: human did not initialize successfully; deleting figure %s.",
              figure->getName());
        tnFigure::destroy(figure);
        return nullptr;
    }
    return human;
}

int tnHuman::destroy(tnHuman* human)
{
    delete human;
    return 1;
}

tnHuman* tnHuman::resolve(gList* node) { return node ? static_cast<tnHuman*>(node->data) : nullptr; }

tnAnthroScale* tnHuman::initAnthroscale(const char* database)
{
    if (m_anthroScale && m_smoothSkin)
        return m_anthroScale;
    destroyAnthroscale();
    if (m_smoothSkin)
        m_anthroScale = new tnSmoothSkinAnthroImp(this, database);
    else
        m_anthroScale = new tnAnthroScaleImp(this, database);
    return m_anthroScale;
}

bool tnHuman::copyAnthroscale(tnHuman* other)
{
    if (!m_anthroScale)
        initAnthroscale("ANSUR");
    return m_anthroScale->copyAnthroscale(other);
}

int tnHuman::destroyAnthroscale()
{
    delete m_anthroScale;
    m_anthroScale = nullptr;
    return 1;
}

int tnHuman::buildSmoothSkin()
{
    tnFigure* figure = m_figure;
    const bool hidden = figure && figure->getVisibility() == tnFigure::VIS_HIDDEN;
    if (hidden)
        figure->setVisibility(tnFigure::VIS_SHOWN);
    if (!m_smoothSkin)
        m_smoothSkin = tnSmoothSkinImpl::create(this);
    if (hidden)
        figure->setVisibility(tnFigure::VIS_HIDDEN);
    return m_smoothSkin ? 1 : 0;
}

tnJoint* tnHuman::getFingerJoint(int side, int finger, int j) const
{
    if (finger < 0 || finger > 3 || j < 0 || j > 2)
        return nullptr;
    return m_side[pick(side)].fingerJoints[finger][j];
}

tnJoint* tnHuman::getThumbJoint(int side, int j) const
{
    return j < 0 || j > 3 ? nullptr : m_side[pick(side)].thumbJoints[j];
}

tnSegment* tnHuman::getFingerSegment(int side, int finger, int j) const
{
    if (finger < 0 || finger > 3 || j < 0 || j > 2)
        return nullptr;
    return m_side[pick(side)].fingerSegments[finger][j];
}

tnSegment* tnHuman::getThumbSegment(int side, int j) const
{
    return j < 0 || j > 2 ? nullptr : m_side[pick(side)].thumbSegments[j];
}
