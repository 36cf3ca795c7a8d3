// The user palette of scene materials, and copying a material's texture files into an archive.
#include <string>
#include <vector>

#include "gList.h"
#include "tnDeferredDestruction.h"
#include "tnFileArchive.h"
#include "tnFileWriters.h"
#include "tnFindfile.h"
#include "tnMaterialImp.h"
#include "tnScene.h"

// The scene's materials read from the palette: a material the scene has by name takes the read
// settings in place; the new ones go first, the last read first of all.
void tnMaterialImp::adoptPalette()
{
    MaterialList& live = makeList(s_liveRegistry, env);
    std::vector<tnMaterialImp*> fresh;
    MaterialList* parsed = listOf(s_parseRegistry, env);
    while (parsed && !parsed->empty()) {
        tnMaterialImp* m = parsed->front();
        parsed->pop_front();
        // A walk of the live list meets first either the material itself or the front-most
        // material of its name.
        tnMaterialImp* first = live.firstNamed(m->getName());
        const bool present = first == m || (!first && live.contains(m));
        tnMaterialImp* taker = present ? nullptr : first;
        if (taker)
            *taker = *m;
        if (taker)
            discard(m);
        else if (!present)
            fresh.push_back(m);
        parsed = listOf(s_parseRegistry, env);
    }
    for (auto it = fresh.rbegin(); it != fresh.rend(); ++it)
        live.push_front(*it);
    s_parseRegistry.erase(env);
}

int tnMaterialImp::loadUserPalette()
{
    tnDeferredDestruction deferred;
    if (!ReadUserPalette())
        return 0;
    if (listOf(s_parseRegistry, env))
        adoptPalette();
    return 1;
}

int tnMaterialImp::saveUserPalette(gList* materials) { return WriteUserPalette(materials); }

int tnMaterialImp::saveToArchive(int all, const char* dir, const char* id)
{
    int sum = 0;
    for (tnTexture* texture : gList::snapshot<tnTexture>(m_textures)) {
        if (!all && installedpath(texture->file))
            continue;
        // The library never loads a texture: only files of the data path or the scene go along.
        if (!tnScene::archiveCollects(texture->file))
            continue;
        int copied = tnFileArchive::copyFile(texture->file, dir, id);
        if (copied < 0)
            return -1;
        sum += copied;
    }
    return sum;
}
