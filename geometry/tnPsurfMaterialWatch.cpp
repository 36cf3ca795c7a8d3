/*
 * Keeps a surface's attribute table free of materials that have gone. psurfwatchmaterials adds one
 * observer per distinct live material; a watch leaves the surface's list either through update,
 * when its material goes, or through psurfendwatches, when the surface does. Whichever comes first
 * clears m_surface, which cuts the tie.
 */
#include "tnPsurfMaterialWatch.h"

#include <algorithm>
#include <vector>

#include "tnMaterial.h"
#include "tnObject.h"
#include "tnPsurf.h"

tnPsurfMaterialWatch::tnPsurfMaterialWatch(tnPsurf* surface, tnMaterial* material)
    : tnObserver("psurf material", nullptr, material, UP_GONE), m_surface(surface),
      m_material(material)
{
}

void tnPsurfMaterialWatch::update(updateProtocol protocol)
{
    if (protocol == UP_GONE && m_surface) {
        // The whole table is searched, since several entries may name the same material while only
        // one watch stands for them.
        for (int i = 0; m_surface->attributes && i < m_surface->nattributes; i++)
            if (m_surface->attributes[i] == m_material)
                m_surface->attributes[i] = nullptr;
        std::vector<tnPsurfMaterialWatch*>& watches = m_surface->materialwatches;
        watches.erase(std::remove(watches.begin(), watches.end(), this), watches.end());
        m_surface = nullptr;
    }
    tnObserver::update(protocol);
}

void tnPsurfMaterialWatch::end()
{
    m_surface = nullptr;
    invalidate();
}

// Only what lives as an object can go: an entry that names none is left alone.
void psurfwatchmaterials(tnPsurf* s)
{
    for (int i = 0; s && s->attributes && i < s->nattributes; i++) {
        tnMaterial* material = s->attributes[i];
        std::vector<tnPsurfMaterialWatch*>& watches = s->materialwatches;
        auto watched = [material](const tnPsurfMaterialWatch* w) { return w->material() == material; };
        if (material && tnObject::liveObject(material) &&
            std::none_of(watches.begin(), watches.end(), watched))
            watches.push_back(new tnPsurfMaterialWatch(s, material));
    }
}

void psurfendwatches(tnPsurf* s)
{
    std::vector<tnPsurfMaterialWatch*> watches;
    // Swapped into a local list first, so ending a watch cannot disturb the list being walked.
    watches.swap(s->materialwatches);
    for (tnPsurfMaterialWatch* watch : watches)
        watch->end();
}
