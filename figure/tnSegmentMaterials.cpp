// A segment's materials: the array behind its surface's attribute numbers, normally the very array
// the surface holds, for the whole surface or face by face.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "psurf.h"
#include "sgFactory.h"
#include "tnFigureImp.h"
#include "tnMaterialImp.h"
#include "tnMessages.h"
#include "tnNameText.h"
#include "tnPsurf.h"
#include "tnScene.h"
#include "tnSegmentImp.h"
#include "tnString.h"

namespace {

// Both shareMaterials and installMaterials release arrays with std::free, so they must come from
// the malloc family. Slots start null, and a count of zero or less gives null, the same result as
// a failed allocation.
tnMaterial** allocateMaterials(int count)
{
    return count > 0 ? static_cast<tnMaterial**>(std::calloc(static_cast<size_t>(count),
                                                             sizeof(tnMaterial*)))
                     : nullptr;
}

// A new array of size entries, the first count of them copied from from.
tnMaterial** copyMaterials(tnMaterial* const* from, int count, int size)
{
    tnMaterial** out = allocateMaterials(size);
    if (out != nullptr && from != nullptr)
        std::copy(from, from + std::min(count, size), out);
    return out;
}

}  // namespace

// The segment's array becomes the surface's, which releases an array of its own; its display
// lists are to be rebuilt.
void tnSegmentImp::shareMaterials()
{
    if (m_psurf == nullptr)
        return;
    // When both already hold the same array it must not be freed, since the pointer assigned next
    // would dangle.
    if (m_psurf->attributes != m_materials)
        std::free(m_psurf->attributes);
    m_psurf->attributes = m_materials;
    m_psurf->nattributes = m_nmaterials;
    noteMaterialHolders();
}

// Takes array (count entries) as the segment's array, releasing the one it replaces.
void tnSegmentImp::installMaterials(tnMaterial** array, int count)
{
    // Passing the array already held changes just the count. Otherwise a surface sharing the old
    // array has its pointer cleared before the free, so that it does not point at released memory
    // until shareMaterials gives it the new one.
    if (m_materials != array) {
        if (m_psurf != nullptr && m_psurf->attributes == m_materials)
            m_psurf->attributes = nullptr;
        std::free(m_materials);
    }
    m_materials = array;
    m_nmaterials = static_cast<short>(count);
    noteMaterialHolders();
}

// Tells the materials in use that this segment holds them. A surface with a separate array is
// walked as well, a shared array just once; null slots are skipped.
void tnSegmentImp::noteMaterialHolders()
{
    auto note = [this](tnMaterial** array, int count) {
        for (int i = 0; array != nullptr && i < count; i++)
            if (array[i] != nullptr)
                static_cast<tnMaterialImp*>(array[i])->heldBy(this);
    };
    note(m_materials, m_nmaterials);
    if (m_psurf != nullptr && m_psurf->attributes != m_materials)
        note(m_psurf->attributes, m_psurf->nattributes);
}

// A surface that already made its own table hands it to a segment that has none.
int tnSegmentImp::loadMaterials()
{
    if (m_psurf == nullptr)
        return 0;
    if (m_psurf->attributes != nullptr) {
        if (m_materials == nullptr)
            installMaterials(m_psurf->attributes, m_psurf->nattributes);
        return 1;
    }
    int n = m_psurf->nattributes;
    // The surface has a count of attributes but no table yet. Without a figure, getpsurfattributes
    // supplies one; with a figure, slot i takes entry i of the pool, so attribute 2 shows the
    // pool's third material.
    if (m_materials == nullptr && n > 0) {
        if (m_figure == nullptr) {
            installMaterials(getpsurfattributes(m_psurf), n);
            return 1;
        }
        m_figure->updateMaterials(n);
        const std::vector<tnMaterialImp*>& pool = m_figure->getMaterialPool();
        tnMaterial** array = allocateMaterials(n);
        for (int i = 0; array != nullptr && i < n; i++)
            array[i] = pool[static_cast<size_t>(i)];
        installMaterials(array, n);
    }
    if (m_materials != nullptr && m_nmaterials != n)
        return setMaterials(m_materials, m_nmaterials);
    shareMaterials();
    return 1;
}

int tnSegmentImp::setMaterials(tnMaterial** materials, int count)
{
    tnMaterial** array;
    int n = count;
    // The surface's count wins over the caller's. With count 2 and a surface of 3, slots 0 and 1
    // take the caller's pointers and slot 2 a newly created material; with count 5, the last two
    // are left out. A null materials array gets new ones throughout.
    if (m_psurf != nullptr && m_psurf->nattributes != count) {
        n = m_psurf->nattributes;
        const char* file = m_fileName ? m_fileName.get() : m_psurf->filename;
        warning("inconsistent number of attributes (%d) for segment '%s':\npsurf \"%s\" has %d "
                "attribute%s",
                count, orEmpty(getFullName()), orEmpty(file), n, plural(n, "attribute"));
        array = allocateMaterials(n);
        for (int i = 0; array != nullptr && i < n; i++)
            array[i] = i < count && materials ? materials[i]
                                              : tnMaterialImp::create(nullptr, m_figure);
    } else {
        array = materials == m_materials ? materials : copyMaterials(materials, count, count);
    }
    // The new array has to be complete by now: loadMaterials passes the segment's own array as
    // materials, and this call frees it when a resized one replaces it.
    installMaterials(array, n);
    tnMaterialImp::claimForSegment(this);
    if (m_psurf != nullptr) {
        shareMaterials();
        m_psurf->edgedltime = 0;
        m_psurf->facedltime = 0;
    }
    if (m_sg != nullptr && m_sg->built()) {
        for (int i = 0; env->getInParser() && i < n && m_materials; i++) {
            sg* node = m_materials[i] ? m_materials[i]->getSG() : nullptr;
            if (node != nullptr && !node->built())
                node->build();
        }
        m_sg->updateGeometry(sgSegment::GEOMETRY_ALL);
    }
    return 1;
}

// Every face, curve and patch takes attribute 0, so that none refers past the one material.
int tnSegmentImp::setMaterial(tnMaterial* material)
{
    if (material == nullptr)
        return 0;
    // Noted before the array is replaced, because installMaterials sets the count to 1. A segment
    // that had no array, or already had one slot, does not count as resized.
    bool resized = m_materials != nullptr && m_nmaterials != 1;
    if (m_materials == nullptr || m_nmaterials != 1)
        installMaterials(allocateMaterials(1), 1);
    if (m_materials == nullptr)
        return 0;
    m_materials[0] = material;
    noteMaterialHolders();
    tnMaterialImp::claimForSegment(this);
    material = m_materials[0];  // a copy of its own when another figure still uses it
    if (m_psurf != nullptr) {
        getpsurffields(m_psurf, tnGeometry::FACE_ATTRIBUTE);
        for (int f = 0; m_psurf->faceattributes && f < m_psurf->nfaces; f++)
            m_psurf->faceattributes[f] = 0;
        for (int c = 0; m_psurf->curves && c < m_psurf->ncurves; c++)
            m_psurf->curves[c].attribute = 0;
        for (int p = 0; m_psurf->patches && p < m_psurf->npatches; p++)
            m_psurf->patches[p].attribute = 0;
        shareMaterials();
        if (resized)
            setModified(1);
    }
    if (m_sg != nullptr)
        m_sg->setMaterial(material);
    static_cast<tnMaterialImp*>(material)->setMaterial(this);
    return 1;
}

// Compares pointers, not contents, and gives the first match, so a material in two slots is found
// at the lower one. A segment without an array also gives -1.
int tnSegmentImp::materialIndex(tnMaterial* material)
{
    for (int i = 0; m_materials && i < m_nmaterials; i++)
        if (m_materials[i] == material)
            return i;
    return -1;
}

// Face indices come from callers: one outside the surface is reported.
int tnSegmentImp::setFaceMaterial(int face, tnMaterial* material)
{
    if (m_psurf == nullptr || material == nullptr)
        return 0;
    // The write to faceattributes below needs both a valid index and the loaded field, so a
    // surface that cannot supply the field is refused with the same message.
    if (face < 0 || face >= m_psurf->nfaces ||
        getpsurffields(m_psurf, tnGeometry::FACE_ATTRIBUTE) != 0) {
        error("setFaceMaterial: segment %s has no face %d\n", orEmpty(getFullName()), face);
        return 0;
    }
    loadMaterials();
    // The material must belong to the segment's figure or to the scene; otherwise the call fails
    // without a message.
    if (!material->isOwner(m_figure) && !material->isOwner(env))
        return 0;
    int index = materialIndex(material);
    if (index < 0) {
        // Appends the material: with 3 in use, the grown array has 4 slots and the new material
        // gets index 3, so the numbers on other faces stay valid. If the allocation fails, the
        // segment's array is still as it was.
        tnMaterial** grown = copyMaterials(m_materials, m_nmaterials, m_nmaterials + 1);
        if (grown == nullptr)
            return 0;
        index = m_nmaterials;
        grown[index] = material;
        installMaterials(grown, m_nmaterials + 1);
        shareMaterials();
    }
    m_psurf->faceattributes[face] = index;
    setModified(1);
    if (m_sg != nullptr && m_sg->built())
        m_sg->updateGeometry(sgSegment::GEOMETRY_ALL);
    return 1;
}

// Swaps the pointer in the slot and leaves the face numbers alone, so faces with that number show
// repl. Replacing a material by itself succeeds without looking for it.
int tnSegmentImp::replaceMaterial(tnMaterial* old, tnMaterial* repl)
{
    if (old == nullptr || repl == nullptr)
        return 0;
    if (old == repl)
        return 1;
    if (m_figure == nullptr || (!repl->isOwner(m_figure) && !repl->isOwner(env)))
        return 0;
    // The write below goes to the segment's array and reaches the surface through sharing, so the
    // call is refused when the two differ.
    if (m_psurf == nullptr || m_psurf->attributes != m_materials)
        return 0;
    int index = materialIndex(old);
    if (index < 0)
        return 0;
    m_materials[index] = repl;
    noteMaterialHolders();
    getpsurffields(m_psurf, tnGeometry::FACE_ATTRIBUTE);
    m_psurf->edgedltime = 0;
    m_psurf->facedltime = 0;
    if (m_sg != nullptr)
        m_sg->updateGeometry(sgSegment::GEOMETRY_ALL);
    return 1;
}

// Refills the slots that hold material without shortening the arrays, so attribute numbers still
// point at valid slots. Returns the number of slots refilled, 0 when the material was in none.
int tnSegmentImp::dropMaterial(tnMaterial* material)
{
    tnMaterial** own = m_materials;
    tnMaterial** surface = m_psurf != nullptr ? m_psurf->attributes : nullptr;
    int count = own != nullptr ? m_nmaterials : 0;
    // A shared array gets count 0 here, so its slots are not walked and counted twice.
    int surfaceCount = surface != nullptr && surface != own ? m_psurf->nattributes : 0;
    int dropped = 0;
    auto fallBack = [&](tnMaterial** array, int n) {
        for (int i = 0; i < n; i++) {
            if (array[i] != material)
                continue;
            if (m_figure != nullptr) {
                // The fallback is the pool entry at the same position: slot 2 asks for a pool of 3
                // before reading entry 2.
                m_figure->updateMaterials(i + 1);
                array[i] = m_figure->getMaterialPool()[static_cast<size_t>(i)];
            } else {
                array[i] = tnMaterialImp::create(nullptr, nullptr);
            }
            ++dropped;
        }
    };
    fallBack(own, count);
    fallBack(surface, surfaceCount);
    if (dropped == 0)
        return 0;
    noteMaterialHolders();
    if (m_psurf != nullptr) {
        m_psurf->edgedltime = 0;
        m_psurf->facedltime = 0;
    }
    if (m_sg != nullptr && m_sg->built())
        m_sg->updateGeometry(sgSegment::GEOMETRY_ALL);
    return dropped;
}

// Returns a success flag, not the attributes: 0 without a segment or a surface.
int GetSegmentAttributes(tnSegmentImp* segment) { return segment ? segment->loadMaterials() : 0; }

int SetSegmentAttributes(tnSegmentImp* segment, tnMaterial** materials, int count)
{
    return segment ? segment->setMaterials(materials, count) : 0;
}

int SetFaceAttribute(tnSegmentImp* segment, short face, tnMaterial* material)
{
    return segment ? segment->setFaceMaterial(face, material) : 0;
}

int SetSegmentAttribute(tnSegmentImp* segment, tnMaterial* material)
{
    return segment ? segment->setMaterial(material) : 0;
}
