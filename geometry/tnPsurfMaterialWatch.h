#pragma once
// tnPsurfMaterialWatch: how a surface holds the materials of the attribute table it made or was
// given itself (a segment keeps the table it shares with its surface). Each watch observes one
// material of one surface; when the material goes, the entries of the surface's table that name it
// become empty, so that the table never names a material that is gone.
#include "tnObserver.h"

class tnMaterial;
class tnPsurf;

class tnPsurfMaterialWatch : public tnObserver {
public:
    tnPsurfMaterialWatch(tnPsurf* surface, tnMaterial* material);

    // The material goes: its entries are emptied and the surface forgets the watch.
    void update(updateProtocol protocol) override;
    // The surface goes first: the watch leaves the material alone from now on.
    void end();
    // Compared only, never dereferenced.
    const tnMaterial* material() const { return m_material; }

protected:
    ~tnPsurfMaterialWatch() override = default;

private:
    tnPsurf* m_surface;
    tnMaterial* m_material;
};

// Watches every material of the surface's table that no watch of the surface observes yet.
void psurfwatchmaterials(tnPsurf* s);
// Ends the surface's watches (its destructor).
void psurfendwatches(tnPsurf* s);
