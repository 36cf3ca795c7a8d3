// The registry of material owners: create, find, destroy, list, name and re-own materials.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gList.h"
#include "tnFigureImp.h"
#include "tnKeywords.h"
#include "tnMaterialImp.h"
#include "sgFactory.h"
#include "tnDeferredDestruction.h"
#include "tnMessages.h"
#include "tnPsurf.h"
#include "tnScene.h"
#include "tnSegmentImp.h"

namespace {

const char* nameOf(tnObject* object)
{
    return object && object->getName() ? object->getName() : "";
}

bool endsInDigit(const std::string& text)
{
    return !text.empty() && text.back() >= '0' && text.back() <= '9';
}

bool contains(const tnMaterialImp::MaterialList& list, const tnMaterialImp* material)
{
    return list.contains(material);
}

const char* fullNameOf(tnObject* object)
{
    const char* name = object->getFullName() ? object->getFullName() : object->getName();
    return name ? name : "";
}

// The doomed material that the texture or one of its blended parts names, or null.
tnMaterialImp* namedMaterial(tnTexture* texture, const std::set<tnMaterialImp*>& doomed)
{
    if (!texture)
        return nullptr;
    for (tnSubTexture* part : texture->sub) {
        if (!part || !part->ref)
            continue;
        if (part->type == tnSubTexture::TEXTURE) {
            if (tnMaterialImp* found = namedMaterial(static_cast<tnTexture*>(part->ref), doomed))
                return found;
        } else if (part->type == tnSubTexture::MATERIAL &&
                   doomed.count(static_cast<tnMaterialImp*>(part->ref))) {
            return static_cast<tnMaterialImp*>(part->ref);
        }
    }
    return nullptr;
}

// The doomed materials the segment's arrays hold that come after the given one in the doomed
// set's order (all of them for null).
std::set<tnMaterialImp*> doomedHeld(tnSegmentImp* segment, const std::set<tnMaterialImp*>& doomed,
                                    tnMaterialImp* after)
{
    std::set<tnMaterialImp*> held;
    tnPsurf* surface = segment->getPsurf();
    const std::pair<tnMaterial**, int> arrays[] = {
        {segment->getMaterials(), segment->getNMaterials()},
        {surface ? surface->attributes : nullptr, surface ? surface->nattributes : 0}};
    for (const auto& array : arrays)
        for (int i = 0; array.first && i < array.second; ++i) {
            auto* material = static_cast<tnMaterialImp*>(array.first[i]);
            if (material && doomed.count(material) && (!after || doomed.key_comp()(after, material)))
                held.insert(material);
        }
    return held;
}

}  // namespace

// ---- the registries ----

tnMaterialImp::Registry& tnMaterialImp::inForce()
{
    return env && env->getInParser() ? s_parseRegistry : s_liveRegistry;
}

tnMaterialImp::MaterialList* tnMaterialImp::listOf(Registry& registry, tnObject* owner)
{
    auto it = registry.find(owner);
    return it == registry.end() ? nullptr : &it->second;
}

tnMaterialImp::MaterialList& tnMaterialImp::makeList(Registry& registry, tnObject* owner)
{
    MaterialList& list = registry[owner];
    list.m_owner = owner;
    return list;
}

// Takes the material off every list that holds it.
void tnMaterialImp::forget(tnMaterialImp* material)
{
    while (!material->m_lists.empty())
        material->m_lists.back()->remove(material);
}

void tnMaterialImp::discard(tnMaterialImp* material)
{
    forget(material);
    releaseHolders({material});
    delete material;
}

// Deletes the owner's list in that registry with every material on it, each once. The holders are
// walked once for them all, so that a figure's going costs one walk, not one per material.
void tnMaterialImp::discardList(Registry& registry, tnObject* owner)
{
    auto it = registry.find(owner);
    if (it == registry.end())
        return;
    MaterialList listed = std::move(it->second);
    registry.erase(it);
    std::set<tnMaterialImp*> doomed(listed.begin(), listed.end());
    for (tnMaterialImp* material : doomed)
        forget(material);
    releaseHolders(doomed);
    for (tnMaterialImp* material : doomed)
        delete material;
}

// Segments' arrays (shared with their surfaces) and figures' pools hold materials by address; so
// do other materials' solid and blended textures. Before materials go they are taken out of all of
// these: a segment falls back to its default material, a texture that names one is dropped, each
// with a warning. Only the noted holders are visited, in the order a walk of the scene's lists
// would meet them, so that the warnings come in that order.
void tnMaterialImp::releaseHolders(const std::set<tnMaterialImp*>& doomed)
{
    if (!env || doomed.empty())
        return;
    std::set<tnFigureImp*> figures;
    for (tnMaterialImp* material : doomed)
        for (tnFigureImp* figure : material->m_holders.figures())
            figures.insert(figure);
    for (tnFigureImp* figure : figures)
        figure->dropMaterials(doomed);
    releaseSegments(doomed);
    releaseTextures(doomed);
}

void tnMaterialImp::releaseSegments(const std::set<tnMaterialImp*>& doomed)
{
    // The scene lists its segments as they are made: their serials give that order. One it no
    // longer lists (going) is left alone, as a walk of the list would.
    std::map<std::uint64_t, tnSegmentImp*> segments;
    for (tnMaterialImp* material : doomed)
        for (tnSegmentImp* segment : material->m_holders.segments())
            if (env->segments.holds(segment))
                segments.emplace(tnObject::liveSerial(segment), segment);
    for (const auto& entry : segments) {
        tnSegmentImp* segment = entry.second;
        if (!segment->getMaterials())
            continue;
        // The doomed materials in the segment's arrays, in the doomed set's order; one a fallback
        // brings in later in that order is dropped at its turn too.
        std::set<tnMaterialImp*> held = doomedHeld(segment, doomed, nullptr);
        while (!held.empty()) {
            tnMaterialImp* material = *held.begin();
            held.erase(held.begin());
            if (segment->getMaterials() && segment->dropMaterial(material))
                warning("material %s goes while segment %s uses it: the segment takes its default "
                        "material\n",
                        fullNameOf(material), fullNameOf(segment));
            held.merge(doomedHeld(segment, doomed, material));
        }
    }
}

// The holders a walk of every textured material would act on, in its order: every solid texture
// (its parts may be set at any time) and the textures noted as naming a doomed material.
std::vector<tnMaterialImp*> tnMaterialImp::texturesNaming(const std::set<tnMaterialImp*>& doomed)
{
    std::map<std::uint64_t, tnMaterialImp*> holders;
    for (auto it = solidTextured().begin(); it != solidTextured().end();) {
        if (!it->second->stexture) {
            it = solidTextured().erase(it);
            continue;
        }
        holders.insert(*it);
        ++it;
    }
    for (tnMaterialImp* material : doomed) {
        auto namers = blendNamers().find(material);
        if (namers == blendNamers().end())
            continue;
        for (std::uint64_t made : namers->second) {
            auto holder = textured().find(made);
            if (holder != textured().end() && holder->second->m_textures)
                holders.insert(*holder);
        }
    }
    std::vector<tnMaterialImp*> out;
    for (const auto& entry : holders)
        out.push_back(entry.second);
    return out;
}

void tnMaterialImp::releaseTextures(const std::set<tnMaterialImp*>& doomed)
{
    for (tnMaterialImp* holder : texturesNaming(doomed)) {
        if (doomed.count(holder))
            continue;
        if (tnSolidTexture* solid = holder->stexture) {
            for (tnMaterial* part : {solid->first, solid->second})
                if (doomed.count(static_cast<tnMaterialImp*>(part)) && holder->stexture) {
                    warning("material %s goes while the solid texture of %s names it: the solid "
                            "texture is dropped\n",
                            fullNameOf(part), fullNameOf(holder));
                    delete holder->stexture;
                    holder->stexture = nullptr;
                }
        }
        tnMaterialImp* named = nullptr;
        for (tnTexture* texture : gList::snapshot<tnTexture>(holder->m_textures))
            if (!named)
                named = namedMaterial(texture, doomed);
        if (named) {
            warning("material %s goes while the texture of %s names it: the texture is dropped\n",
                    fullNameOf(named), fullNameOf(holder));
            holder->freeTextures();
            if (holder->m_sg && holder->m_sg->built())
                holder->m_sg->updateTextures();
        }
    }
}

bool tnMaterialImp::nameTaken(const MaterialList& list, const tnMaterialImp* material,
                              const char* name)
{
    return name && list.firstNamed(name, material) != nullptr;
}

bool tnMaterialImp::nameTakenInOwner(const char* name) const
{
    return std::any_of(m_lists.begin(), m_lists.end(),
                       [&](const tnMaterialList* list) { return nameTaken(*list, this, name); });
}

// ---- figures' use of materials ----

// The material's noted holders, first in the figure's order: a figure of many materials is not
// walked once per material.
tnSegmentImp* tnMaterialImp::firstSegmentUsing(tnFigure* figure, tnMaterial* material)
{
    if (!figure)
        return nullptr;
    if (material) {
        const tnNamedList& segments = static_cast<tnFigureImp*>(figure)->segmentList();
        tnSegmentImp* first = nullptr;
        std::uint64_t firstPlace = 0;
        for (tnSegmentImp* segment : static_cast<tnMaterialImp*>(material)->m_holders.segments()) {
            const std::uint64_t place = segments.placeOf(segment);
            tnMaterial** array = segment->getMaterials();
            if (place != 0 && (first == nullptr || place < firstPlace) && array &&
                std::find(array, array + segment->getNMaterials(), material) != array + segment->getNMaterials()) {
                first = segment;
                firstPlace = place;
            }
        }
        return first;
    }
    for (tnSegment* s : gList::snapshot<tnSegment>(figure->getSegments())) {
        auto* segment = static_cast<tnSegmentImp*>(s);
        tnMaterial** array = segment->getMaterials();
        if (array && std::find(array, array + segment->getNMaterials(), material) !=
                         array + segment->getNMaterials())
            return segment;
    }
    return nullptr;
}

int tnMaterialImp::figureUses(tnFigure* figure, tnMaterial* material)
{
    return firstSegmentUsing(figure, material) ? 1 : 0;
}

void tnMaterialImp::replaceInFigure(tnFigure* figure, tnMaterial* old, tnMaterial* repl)
{
    for (tnSegment* s : gList::snapshot<tnSegment>(figure->getSegments())) {
        auto* segment = static_cast<tnSegmentImp*>(s);
        tnMaterial** array = segment->getMaterials();
        if (array) {
            std::replace(array, array + segment->getNMaterials(), old, repl);
            segment->noteMaterialHolders();
        }
    }
}

// ---- create, find, destroy ----

tnMaterialImp* tnMaterialImp::create(const char* name, tnObject* owner)
{
    float r = 1.0f, g = 1.0f, b = 1.0f;
    bool unnamed = name == nullptr;
    if (unnamed)
        name = nextDefinedColor(&r, &g, &b);
    std::vector<char> legal(std::strlen(name) + 2);
    LegalizeTamName(legal.data(), name, "");
    if (tnMaterialImp* found = find(legal.data(), owner))
        return found;
    auto* material = new tnMaterialImp(legal.data(), r, g, b);
    if (!owner)
        owner = env;
    makeList(inForce(), owner).push_front(material);
    bool reading = env && env->getInParser();
    if (owner == env)
        material->setFullName("scene", material->getName());
    else if (reading || unnamed)
        material->setFullName(nameOf(owner), material->getName());
    return material;
}

tnMaterial* tnMaterial::create(const char* name)
{
    float r = 1.0f, g = 1.0f, b = 1.0f;
    if (!name)
        name = tnMaterialImp::nextDefinedColor(&r, &g, &b);
    auto* material = new tnMaterialImp(name, r, g, b);
    material->uniqueNameWRT(env);
    tnMaterialImp::makeList(tnMaterialImp::inForce(), env).push_front(material);
    material->setFullName("scene", material->getName());
    return material;
}

tnMaterialImp* tnMaterialImp::find(const char* name, tnObject* owner)
{
    if (!name)
        return nullptr;
    if (!owner)
        owner = env;
    std::string text = name;
    size_t split = text.find_first_of(". ,");
    if (split != std::string::npos) {
        std::string prefix = text.substr(0, split);
        if (prefix == "scene") {
            if (owner != env)
                return nullptr;
        } else if (env && owner == env) {
            if (tnFigure* figure = env->findFigure(prefix.c_str()))
                owner = figure;
        }
        text = text.substr(split + 1);
    }
    if (env && env->getInParser()) {
        if (MaterialList* live = listOf(s_liveRegistry, owner)) {
            if (tnMaterialImp* match = live->firstNamed(text.c_str())) {
                if (owner != env)
                    live->removeFirst(match);
                // The parse-time list holds each material once, however often it is asked for.
                MaterialList& parsed = makeList(s_parseRegistry, owner);
                if (!contains(parsed, match))
                    parsed.push_front(match);
                return match;
            }
        }
    }
    MaterialList* list = listOf(inForce(), owner);
    if (!list)
        return nullptr;
    return list->firstNamed(text.c_str());
}

// A figure written to its own file and given materials later lists them ahead of the file's; its
// reference block defines them all again in that order, so the later definition decides the place.
void tnMaterialImp::definedAgain(tnMaterialImp* material, tnObject* owner)
{
    if (!material || !owner || !env || !env->getInParser())
        return;
    MaterialList* parsed = listOf(s_parseRegistry, owner);
    if (!parsed || !contains(*parsed, material))
        return;
    parsed->remove(material);
    parsed->push_front(material);
}

int tnMaterialImp::destroy(tnObject* owner, tnMaterial* material)
{
    if (!owner)
        return 0;
    Registry& registry = inForce();
    if (MaterialList* list = listOf(registry, owner)) {
        if (material) {
            auto* m = static_cast<tnMaterialImp*>(material);
            if (contains(*list, m))
                discard(m);
        } else {
            discardList(registry, owner);
        }
    }
    if (&registry == &s_liveRegistry) {
        discardList(s_parseRegistry, owner);
    } else if (!material) {
        // An owner that goes while a file is read must not leave its live list to whatever object
        // is made next at its address.
        discardList(s_liveRegistry, owner);
    }
    return 1;
}

bool tnMaterialImp::indexesAgree()
{
    for (const Registry* registry : {&s_liveRegistry, &s_parseRegistry})
        for (const auto& entry : *registry)
            if (!entry.second.consistent())
                return false;
    for (tnMaterialImp* material : gList::snapshot<tnMaterialImp>(all()))
        for (tnMaterialList* list : material->m_lists)
            if (!list->contains(material))
                return false;
    return true;
}

bool tnMaterialImp::holdersNoted()
{
    auto noted = [](tnMaterial* material, auto* holder) {
        return !material || static_cast<tnMaterialImp*>(material)->m_holders.has(holder);
    };
    // A segment without an array of its own is left alone when a material goes.
    for (tnSegmentImp* segment : gList::snapshot<tnSegmentImp>(env->getSegments())) {
        if (!segment->getMaterials())
            continue;
        tnPsurf* surface = segment->getPsurf();
        const std::vector<std::pair<tnMaterial**, int>> arrays = {
            {segment->getMaterials(), segment->getNMaterials()},
            {surface ? surface->attributes : nullptr, surface ? surface->nattributes : 0}};
        for (const auto& array : arrays)
            for (int i = 0; array.first && i < array.second; ++i)
                if (!noted(array.first[i], segment))
                    return false;
    }
    for (tnFigureImp* figure : gList::snapshot<tnFigureImp>(env->getFigures())) {
        for (tnMaterialImp* material : figure->getMaterialPool())
            if (!noted(material, figure))
                return false;
        if (const std::list<tnMaterial*>* listed = figure->listedMaterials())
            for (tnMaterial* material : *listed)
                if (!noted(material, figure))
                    return false;
    }
    for (tnMaterialImp* material : gList::snapshot<tnMaterialImp>(all())) {
        if ((material->stexture || material->m_textures) && !textured().count(material->m_made))
            return false;
        if (material->stexture && !solidTextured().count(material->m_made))
            return false;
        // What the textures name follows what the solid texture names.
        const std::vector<tnMaterialImp*> named = material->namedMaterials();
        size_t at = 0;
        if (tnSolidTexture* solid = material->stexture)
            at = (solid->first ? 1 : 0) + (solid->second ? 1 : 0);
        for (; at < named.size(); ++at) {
            auto namers = blendNamers().find(named[at]);
            if (namers == blendNamers().end() || !namers->second.count(material->m_made))
                return false;
        }
    }
    return true;
}

gList* tnMaterialImp::getMaterials(tnObject* owner)
{
    MaterialList* list = owner ? listOf(inForce(), owner) : nullptr;
    if (!list)
        return nullptr;
    gList* out = nullptr;
    for (tnMaterialImp* material : *list)
        appendcirclist(&out, material);
    return out;
}

int tnMaterialImp::setFigureName(tnFigure* figure)
{
    if (!figure)
        return 0;
    if (MaterialList* list = listOf(inForce(), figure))
        for (tnMaterialImp* material : *list) {
            material->setFullName(figure->getName(), material->getName());
            material->setTimestamp();
        }
    return 1;
}

// ---- ownership of one material ----

int tnMaterialImp::isOwner(tnObject* owner)
{
    MaterialList* list = listOf(inForce(), owner ? owner : env);
    return list && contains(*list, this) ? 1 : 0;
}

// A number the material's own owner already uses is skipped too, since the rename would be refused.
int tnMaterialImp::uniqueNameWRT(tnObject* owner)
{
    MaterialList* list = listOf(s_liveRegistry, owner ? owner : env);
    if (!getName() || !list || !nameTaken(*list, this, getName()))
        return 1;
    const std::string base = getName();
    const char* separator = endsInDigit(base) ? "_" : "";
    for (int counter = 0;; ++counter) {
        // The number stays whole within the longest name.
        const std::string suffix = separator + std::to_string(counter);
        const std::string name = base.substr(0, NAME_MAX_LENGTH - suffix.size()) + suffix;
        if (!nameTaken(*list, this, name.c_str()) && !nameTakenInOwner(name.c_str())) {
            setName(name.c_str());
            return 1;
        }
    }
}

int tnMaterialImp::setMaterial(tnSegment* segment)
{
    tnFigure* figure = segment ? segment->getFigure() : nullptr;
    if (figure && find(getName(), figure))
        return 1;
    return find(getName(), env) ? 1 : 0;
}

bool tnMaterialImp::registered() const
{
    return std::any_of(m_lists.begin(), m_lists.end(), [](const tnMaterialList* list) {
        return listOf(s_liveRegistry, list->m_owner) == list ||
               listOf(s_parseRegistry, list->m_owner) == list;
    });
}

// The lowest owner, as a walk of the live registry in its order would meet it first.
tnMaterialImp::MaterialList* tnMaterialImp::lowestLiveList() const
{
    MaterialList* first = nullptr;
    for (tnMaterialList* list : m_lists)
        if (listOf(s_liveRegistry, list->m_owner) == list &&
            (!first || std::less<tnObject*>()(list->m_owner, first->m_owner)))
            first = list;
    return first;
}

int tnMaterialImp::makeShared()
{
    MaterialList* list = lowestLiveList();
    if (!list)
        return 0;
    if (list->m_owner == env)
        return 1;
    list->remove(this);
    MaterialList& shared = makeList(s_liveRegistry, env);
    uniqueNameWRT(env);
    shared.push_front(this);
    setFullName("scene", getName());
    return 1;
}

int tnMaterialImp::makeLocal(tnObject* owner)
{
    if (!owner)
        owner = env;
    if (!isOwner(env) || owner == env)
        return 0;
    for (tnFigure* figure : gList::snapshot<tnFigure>(env->getFigures()))
        if (figure != owner && figureUses(figure, this))
            return 0;
    if (MaterialList* shared = listOf(s_liveRegistry, env))
        shared->remove(this);
    MaterialList& local = makeList(s_liveRegistry, owner);
    uniqueNameWRT(owner);
    local.push_front(this);
    setFullName(nameOf(owner), getName());
    return 1;
}

int tnMaterialImp::isUsedBy(tnFigure* figure)
{
    if (!figure)
        return 0;
    if (static_cast<tnFigureImp*>(figure)->getMesh())
        return isOwner(figure);
    return figureUses(figure, this);
}

std::unordered_set<const tnMaterial*> tnMaterialImp::usedBy(gList* figures)
{
    std::unordered_set<const tnMaterial*> used;
    for (tnFigure* figure : gList::snapshot<tnFigure>(figures)) {
        if (!figure)
            continue;
        if (static_cast<tnFigureImp*>(figure)->getMesh()) {
            if (MaterialList* list = listOf(inForce(), figure))
                used.insert(list->begin(), list->end());
            continue;
        }
        for (tnSegment* s : gList::snapshot<tnSegment>(figure->getSegments())) {
            auto* segment = static_cast<tnSegmentImp*>(s);
            if (tnMaterial** array = segment->getMaterials())
                used.insert(array, array + segment->getNMaterials());
        }
    }
    return used;
}

int tnMaterialImp::isUsedBy(gList* figures)
{
    for (tnFigure* figure : gList::snapshot<tnFigure>(figures))
        if (isUsedBy(figure))
            return 1;
    return 0;
}

// ---- tnMaterial's forwarders ----

int tnMaterial::count() { return tnMaterialImp::count(); }
tnMaterial* tnMaterial::find(const char* name, tnObject* owner) { return tnMaterialImp::find(name, owner); }
tnMaterial* tnMaterial::resolve(gList* node) { return tnMaterialImp::resolve(node); }
gList* tnMaterial::list() { return tnMaterialImp::list(); }
gList* tnMaterial::getMaterials(tnObject* owner) { return tnMaterialImp::getMaterials(owner); }

int tnMaterial::destroy(tnObject* owner, tnMaterial* material)
{
    return tnMaterialImp::destroy(owner, material);
}

int tnMaterial::loadUserPalette()
{
    tnDeferredDestruction deferred;
    return tnMaterialImp::loadUserPalette();
}

int tnMaterial::saveUserPalette(gList* materials) { return tnMaterialImp::saveUserPalette(materials); }
