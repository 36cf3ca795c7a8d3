#include "tnSmoothSkin.h"

#include <string>

#include "gList.h"
#include "sgFactory.h"
#include "tnFigure.h"
#include "tnHuman.h"
#include "tnMeshGeometry.h"
#include "tnMessages.h"
#include "tnScene.h"

float tnSmoothSkin::s_seamVertexEpsilon = 0.006f;

void tnSmoothSkin::outputToPsurfs(char* directory, float, int, int indexBase, int bySections, int)
{
    if (bySections)
        return;
    auto* skin = static_cast<tnSmoothSkinImpl*>(this);
    for (int i = 0; i < skin->getNumMeshes(); i++) {
        tnMeshGeometry* mesh = skin->getMeshGeometry(i);
        std::string path = std::string(directory ? directory : ".") + "/" +
                           (mesh->getName() ? mesh->getName() : "") + ".pss";
        mesh->writeToPsurf(path.data(), indexBase, 5e-5f);
    }
}

tnSmoothSkin::tnSkinFrame tnSmoothSkin::s_skinFrame = tnSmoothSkin::FIGURE_FRAME;
int tnSmoothSkin::s_computeBBoxes = 0;
int tnSmoothSkin::s_disableRigidMeshSkinning = 0;

// Placeholder until the skin builds its rig: it has none to free.
tnSmoothSkinImpl::tnSmoothSkinImpl() = default;

tnSmoothSkinImpl::~tnSmoothSkinImpl()
{
    for (int i = 0; i < getNumMeshes(); i++)
        delete m_meshes[i];
}

tnMeshGeometry* tnSmoothSkinImpl::getMeshGeometry(char*) { return nullptr; }
tnLandmark* tnSmoothSkinImpl::getLandmark(char*) { return nullptr; }
tnLandmark* tnSmoothSkinImpl::getLandmark(int) { return nullptr; }
tnBodySection* tnSmoothSkinImpl::getBodySection(char*) { return nullptr; }
tnBodySection* tnSmoothSkinImpl::getBodySection(int) { return nullptr; }
void tnSmoothSkinImpl::initializeToMeshState(int) {}
void tnSmoothSkinImpl::getRigRoot(gMatrix& m) { m.id(); }

tnSmoothSkinImpl* tnSmoothSkinImpl::create(tnHuman*) { return nullptr; }

void tnSmoothSkinImpl::setOutOfDate()
{
    if (env == nullptr)
        return;
    for (tnFigure* figure : gList::snapshot<tnFigure>(env->getFigures())) {
        tnHuman* human = figure->getHuman();
        tnSmoothSkin* skin = human ? human->getSmoothSkin() : nullptr;
        if (skin)
            static_cast<tnSmoothSkinImpl*>(skin)->m_outOfDate = 1;
    }
}

// The deformation itself arrives with the bones; until then an update only settles the flag.
void tnSmoothSkinImpl::update()
{
    if (m_editsOpen)
        return;
    m_outOfDate = 0;
}

tnMeshGeometry* tnSmoothSkinImpl::getMeshGeometry(int i)
{
    if (i < 0 || i >= getNumMeshes()) {
        error("ERROR: invalid mesh ID - must lie b/n 0..%d", getNumMeshes() - 1);
        return nullptr;
    }
    return m_meshes[i];
}

// The meshes come with the rig loaders; until then a skin has none to box, show or take down.
int tnSmoothSkinImpl::getBoundingBox(gVector*, gVector*, int) { return 0; }

void tnSmoothSkinImpl::setDisplay(tnSegment::segDisplayType, int) {}

void tnSmoothSkinImpl::buildSceneGraph()
{
    if (m_sceneGraphBuilt)
        return;
    for (int i = 0; i < getNumMeshes(); i++)
        if (sgMesh* node = m_meshes[i]->getSG())
            node->build();
    m_sceneGraphBuilt = 1;
}

void tnSmoothSkinImpl::unBuildSceneGraph()
{
    if (!m_sceneGraphBuilt)
        return;
    for (int i = 0; i < getNumMeshes(); i++)
        if (sgMesh* node = m_meshes[i]->getSG())
            node->unBuild();
    m_sceneGraphBuilt = 0;
}
