#include "tnBodySection.h"

#include <cstdio>
#include <string>

#include "tnCrossSection.h"
#include "tnFigure.h"
#include "tnMeshGeometry.h"
#include "tnMessages.h"

tnBodySection::tnBodySection(char* figureName, char* name, boundaryType type, direction dir,
                             tnCrossSection* cs1, tnCrossSection* cs2, tnCrossSection* cs3,
                             tnCrossSection* cs4, std::list<tnMeshGeometry*> sourceMeshes)
    : m_type(type), m_direction(dir), m_crossSections{cs1, cs2, cs3, cs4},
      m_sources(std::move(sourceMeshes))
{
    setName(name);
    setFullName(figureName, name);
}

tnBodySection::~tnBodySection()
{
    for (int i = 0; i < m_nBuilt; i++)
        delete m_built[i];
    delete[] m_built;
    m_sources.clear();
}

void tnBodySection::build(tnMeshGeometry**&, int, std::list<tnMeshGeometry*>&, short**, int, float,
                          int)
{
}

void tnBodySection::outputToPsurfs(char* directory, int indexBase, float tolerance)
{
    for (int i = 0; i < m_nBuilt; i++) {
        std::string path = std::string(directory ? directory : ".") + "/" +
                           (m_built[i]->getName() ? m_built[i]->getName() : "") + ".pss";
        m_built[i]->writeToPsurf(path.data(), indexBase, tolerance);
    }
}

tnMeshGeometry* tnBodySection::getMesh(int i) const
{
    return i >= 0 && i < m_nBuilt ? m_built[i] : nullptr;
}

tnMeshGeometry* tnBodySection::getMesh(char*) const { return nullptr; }

void tnBodySection::getCrossSections(tnCrossSection*& cs1, tnCrossSection*& cs2,
                                     tnCrossSection*& cs3, tnCrossSection*& cs4) const
{
    cs1 = m_crossSections[0];
    cs2 = m_crossSections[1];
    cs3 = m_crossSections[2];
    cs4 = m_crossSections[3];
}
