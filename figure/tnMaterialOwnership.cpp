// Materials changing owner: the end-of-block sweep, loading an environment or a figure file, and
// splitting, merging and joining figures.
#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "gList.h"
#include "tnFigureImp.h"
#include "tnGenericMotions.h"
#include "tnMaterialImp.h"
#include "tnPropertyList.h"
#include "tnPsurf.h"
#include "tnScene.h"
#include "tnSegmentImp.h"

namespace {

// Whether a segment of the figure that has not loaded its materials yet will take the material
// from the figure's pool of defaults when it does.
bool pendingFromPool(tnFigure* figure, const tnMaterialImp* material)
{
    auto* imp = dynamic_cast<tnFigureImp*>(figure);
    if (!imp)
        return false;
    const std::vector<tnMaterialImp*>& pool = imp->getMaterialPool();
    auto at = std::find(pool.begin(), pool.end(), material);
    if (at == pool.end())
        return false;
    const int index = static_cast<int>(at - pool.begin());
    for (tnSegmentImp* segment : gList::snapshot<tnSegmentImp>(imp->getSegments())) {
        tnPsurf* surface = segment->getPsurf();
        if (surface && !segment->getMaterials() && !surface->attributes &&
            surface->nattributes > index)
            return true;
    }
    return false;
}

}  // namespace

tnMaterialImp* tnMaterialImp::sweepScene(tnMaterialImp* material)
{
    if (!material)
        return nullptr;
    MaterialList& parsed = makeList(s_parseRegistry, env);
    // Equal materials bear equal names: only those of this one's name are compared.
    std::vector<tnMaterialImp*> equal;
    const std::vector<tnMaterialImp*> candidates =
        material->getName() ? parsed.allNamed(material->getName(), material)
                            : std::vector<tnMaterialImp*>(parsed.begin(), parsed.end());
    for (tnMaterialImp* other : candidates)
        if (other != material && *other == *material)
            equal.push_back(other);
    tnMaterialImp* other = parsed.frontMost(equal);
    if (other)
        discard(material);
    return other;
}

// Scene-level materials of the read: those the scene owned already stay as they are, those that
// no figure uses and nothing names go, the others join the scene under names of their own.
void tnMaterialImp::adoptSceneMaterials()
{
    MaterialList* parsed = listOf(s_parseRegistry, env);
    if (!parsed)
        return;
    std::vector<tnMaterialImp*> shared, unused;
    const std::unordered_set<const tnMaterial*> used = usedBy(env->getFigures());
    const std::unordered_set<const tnMaterialImp*> named = namedByTextures();
    for (tnMaterialImp* m : *parsed) {
        if (m->isOwner(env))
            shared.push_back(m);
        else if (!used.count(m) && !named.count(m) && !ColoredByMotion(m) &&
                 !tnPropertyList::namesMaterial(m))
            unused.push_back(m);
    }
    for (tnMaterialImp* m : std::set<tnMaterialImp*>(unused.begin(), unused.end()))
        discard(m);
    parsed = listOf(s_parseRegistry, env);
    for (tnMaterialImp* m : shared)
        parsed->remove(m);
    MaterialList& live = makeList(s_liveRegistry, env);
    for (tnMaterialImp* m : *parsed) {
        if (nameTaken(live, m, m->getName())) {
            m->uniqueNameWRT(env);
            m->setFullName("scene", m->getName());
        }
        live.push_front(m);
    }
    s_parseRegistry.erase(env);
}

// What was read for each figure: a figure keeps what its segments use (a skinned figure all of
// it) and what a property names; the rest goes. What the registered materials' textures name is
// gathered once for the pass (again after a material went), each material going live adding what
// its own textures name; what the owner's own materials name is gathered once per owner.
void tnMaterialImp::adoptFigureMaterials()
{
    const NamedOnce namesOnce;
    while (!s_parseRegistry.empty()) {
        tnObject* owner = s_parseRegistry.begin()->first;
        MaterialList parsed = std::move(s_parseRegistry.begin()->second);
        s_parseRegistry.erase(s_parseRegistry.begin());
        auto* figure = dynamic_cast<tnFigureImp*>(owner);
        MaterialList& live = makeList(s_liveRegistry, owner);
        std::unordered_set<const tnMaterialImp*> namedHere;
        for (const tnMaterialImp* holder : parsed)
            for (const tnMaterialImp* part : holder->namedMaterials())
                if (part != holder)
                    namedHere.insert(part);
        std::set<tnMaterialImp*> seen;
        std::vector<tnMaterialImp*> unused;
        for (tnMaterialImp* m : parsed) {
            if (!seen.insert(m).second)
                continue;
            // Only figures are expected here; anything else keeps what it was given.
            bool keep = !figure || m->isKeptBy(figure) || namedHere.count(m);
            if (keep && !live.contains(m)) {
                live.push_front(m);
                nowRegistered(m);
            } else if (!keep) {
                unused.push_back(m);
            }
        }
        // Deleted only once every material is decided: parsed still holds them.
        for (tnMaterialImp* m : unused)
            discard(m);
    }
}

int tnMaterialImp::isKeptBy(tnFigure* figure)
{
    auto* imp = dynamic_cast<tnFigureImp*>(figure);
    if (!imp)
        return 0;
    return imp->getMesh() || figureUses(imp, this) || isNamedByTexture() ||
           tnPropertyList::namesMaterial(this);
}

// Whether a solid or blended texture of a material of the registries names the material: such a
// material stays, whoever uses it, so that no texture points at a deleted one.
int tnMaterialImp::isNamedByTexture() const
{
    if (s_namedOnce) {
        if (s_namedStale) {
            *s_namedOnce = namedByTextures();
            s_namedStale = false;
        }
        return s_namedOnce->count(this) ? 1 : 0;
    }
    return namedWhere(this, [](const tnMaterialImp* holder) { return holder->registered(); }) ? 1
                                                                                             : 0;
}

bool tnMaterialImp::namedWhere(const tnMaterialImp* material,
                               const std::function<bool(const tnMaterialImp*)>& holds)
{
    for (const auto& entry : textured()) {
        const tnMaterialImp* holder = entry.second;
        if (holder == material || !holds(holder))
            continue;
        const std::vector<tnMaterialImp*> named = holder->namedMaterials();
        if (std::find(named.begin(), named.end(), material) != named.end())
            return true;
    }
    return false;
}

std::unordered_set<const tnMaterialImp*> tnMaterialImp::namedByTextures()
{
    std::unordered_set<const tnMaterialImp*> named;
    for (const auto& entry : textured()) {
        const tnMaterialImp* holder = entry.second;
        if (!holder->registered())
            continue;
        for (const tnMaterialImp* part : holder->namedMaterials())
            if (part != holder)
                named.insert(part);
    }
    return named;
}

void tnMaterialImp::nowRegistered(const tnMaterialImp* material)
{
    if (!s_namedOnce || s_namedStale)
        return;
    for (const tnMaterialImp* part : material->namedMaterials())
        if (part != material)
            s_namedOnce->insert(part);
}

std::unordered_set<const tnMaterialImp*>* tnMaterialImp::s_namedOnce = nullptr;
bool tnMaterialImp::s_namedStale = false;

tnMaterialImp::NamedOnce::NamedOnce() : m_outermost(s_namedOnce == nullptr)
{
    if (m_outermost) {
        s_namedOnce = new std::unordered_set<const tnMaterialImp*>(namedByTextures());
        s_namedStale = false;
    }
}

tnMaterialImp::NamedOnce::~NamedOnce()
{
    if (!m_outermost)
        return;
    delete s_namedOnce;
    s_namedOnce = nullptr;
}

int tnMaterialImp::loadScene()
{
    adoptSceneMaterials();
    adoptFigureMaterials();
    return 1;
}

int tnMaterialImp::loadFigure(tnFigure* figure)
{
    if (!figure)
        return 0;
    MaterialList* parsed = listOf(s_parseRegistry, figure);
    if (!parsed) {
        MaterialList* scene = listOf(s_parseRegistry, env);
        if (!scene)
            return 1;
        if (listOf(s_liveRegistry, figure))
            return 0;
        MaterialList& live = makeList(s_liveRegistry, figure);
        MaterialList* shared = listOf(s_liveRegistry, env);
        for (tnMaterialImp* m : *scene) {
            // A scene material the file only referred to stays the scene's.
            if (shared && shared->contains(m))
                continue;
            live.push_front(m);
            m->setFullName(figure->getName(), m->getName());
        }
        s_parseRegistry.erase(env);
        return 1;
    }
    if (listOf(s_liveRegistry, figure))
        return 0;
    MaterialList& live = makeList(s_liveRegistry, figure);
    for (tnMaterialImp* m : *parsed)
        live.push_front(m);
    s_parseRegistry.erase(figure);
    return 1;
}

// Nothing is dropped: a statement may name a material only to change it, or define one that
// something will use later.
int tnMaterialImp::loadStatement()
{
    while (!s_parseRegistry.empty()) {
        tnObject* owner = s_parseRegistry.begin()->first;
        MaterialList parsed = std::move(s_parseRegistry.begin()->second);
        s_parseRegistry.erase(s_parseRegistry.begin());
        MaterialList& live = makeList(s_liveRegistry, owner);
        for (tnMaterialImp* m : parsed)
            if (!live.contains(m))
                live.push_front(m);
    }
    return 1;
}

// The copy that `figure` gets of a material it shares with another figure: a material of that name
// it has already, else a new one (fresh: made directly, even when the name is taken), renamed to
// be unique, listed first; it keeps every setting of the original.
tnMaterialImp* tnMaterialImp::copyForFigure(tnMaterialImp* m, tnFigure* figure, int fresh)
{
    tnMaterialImp* copy = nullptr;
    if (fresh) {
        copy = new tnMaterialImp(m->getName(), 1.0f, 1.0f, 1.0f);
        copy->uniqueNameWRT(figure);
        makeList(s_liveRegistry, figure).push_front(copy);
    } else {
        copy = create(m->getName(), figure);
    }
    copy->setFullName(figure->getName(), copy->getName());
    *copy = *m;
    copy->copyRecords(*m);
    return copy;
}

// The materials of `from` that segments of `to` use: `to` gets a copy of those `from` still uses
// (its segments that will take them from its pool of defaults count) and takes over the others,
// which leave that pool. A merge (rename set) names moved materials and new copies uniquely in
// `to`; a split reuses a material of the same name that `to` has.
void tnMaterialImp::handOver(tnFigure* from, tnFigure* to, bool rename)
{
    MaterialList* list = listOf(s_liveRegistry, from);
    if (!list || from == to)
        return;
    makeList(s_liveRegistry, to);
    std::vector<tnMaterialImp*> moved;
    for (tnMaterialImp* m : std::vector<tnMaterialImp*>(list->begin(), list->end())) {
        int stillUsed = figureUses(from, m) || pendingFromPool(from, m);
        if (!firstSegmentUsing(to, m))
            continue;
        if (stillUsed) {
            int fresh = rename && find(m->getName(), to) != nullptr;
            replaceInFigure(to, m, copyForFigure(m, to, fresh));
            continue;
        }
        if (rename)
            m->uniqueNameWRT(to);
        m->setFullName(to->getName(), m->getName());
        makeList(s_liveRegistry, to).push_front(m);
        moved.push_back(m);
    }
    list = listOf(s_liveRegistry, from);
    auto* fromImp = dynamic_cast<tnFigureImp*>(from);
    for (tnMaterialImp* m : moved) {
        list->remove(m);
        if (fromImp)
            fromImp->dropMaterial(m);
    }
}

int tnMaterialImp::splitFigure(tnFigure* figure, tnFigure* newFigure)
{
    // Both are needed: a split without its new figure has nowhere to put anything.
    if (!figure || !newFigure)
        return 0;
    handOver(figure, newFigure, false);
    return 1;
}

int tnMaterialImp::mergeSegment(tnFigure* from, tnFigure* to)
{
    if (!from || !to)
        return 0;
    handOver(from, to, true);
    return 1;
}

int tnMaterialImp::createJoint(tnFigure* from, tnFigure* to)
{
    if (!from || !to)
        return 0;
    MaterialList* list = listOf(s_liveRegistry, from);
    // A figure joined to itself keeps what it has.
    if (!list || from == to)
        return 1;
    MaterialList& target = makeList(s_liveRegistry, to);
    list = listOf(s_liveRegistry, from);
    while (!list->empty()) {
        tnMaterialImp* m = list->front();
        if (nameTaken(target, m, m->getName()))
            m->uniqueNameWRT(to);
        m->setFullName(to->getName(), m->getName());
        target.push_front(m);
        list->pop_front();
    }
    return 1;
}

tnFigure* tnMaterialImp::figureOwning(const tnMaterialImp* material)
{
    // The lowest owner, as a walk of the live registry in its order would meet it first.
    tnObject* first = nullptr;
    for (const tnMaterialList* list : material->m_lists) {
        tnObject* owner = list->m_owner;
        if (owner != env && listOf(s_liveRegistry, owner) == list &&
            (!first || std::less<tnObject*>()(owner, first)))
            first = owner;
    }
    return dynamic_cast<tnFigure*>(first);
}

std::string tnMaterialImp::figureQualifiedName() const
{
    tnFigure* figure = figureOwning(this);
    if (!figure || !figure->getName() || !getName())
        return "";
    return std::string(figure->getName()) + "." + getName();
}

// A segment refers to its own figure's materials and the scene's only: a file names a material
// by its owner's block, so one of another figure would read back as another material.
int tnMaterialImp::claimForSegment(tnSegment* segment)
{
    tnFigure* figure = segment ? segment->getFigure() : nullptr;
    if (!figure)
        return 0;
    if (env && env->getInParser())
        return 1;  // the read's own registry sorts its materials out when it ends
    auto* imp = static_cast<tnSegmentImp*>(segment);
    std::vector<tnFigure*> owners;
    for (int i = 0; imp->getMaterials() && i < imp->getNMaterials(); ++i) {
        auto* material = static_cast<tnMaterialImp*>(imp->getMaterials()[i]);
        tnFigure* owner = material ? figureOwning(material) : nullptr;
        if (owner && owner != figure && std::find(owners.begin(), owners.end(), owner) == owners.end())
            owners.push_back(owner);
    }
    for (tnFigure* owner : owners)
        handOver(owner, figure, true);
    return 1;
}
