// One owner's list of materials with its member and name index.
#include "tnMaterialList.h"

#include <algorithm>
#include <set>

#include "tnMaterialImp.h"
#include "tnMessages.h"

namespace {

// Keeps an owner's materials in front-first order, where one material may stand several times.
// Beside the ordered list run two indexes, one from material to its places and one from name to
// materials, so that finding and removing need no walk. Each material on the list also holds one
// pointer back to it, whatever its number of places. Adding and removing update all of these
// together, and a rename must be wrapped in unindexName and indexName.
void eraseOne(std::vector<tnMaterialImp*>& from, const tnMaterialImp* material)
{
    auto at = std::find(from.begin(), from.end(), material);
    if (at != from.end())
        from.erase(at);
}

}  // namespace

// Reaches into each listed material, so a material must be taken off its lists before it is
// deleted.
tnMaterialList::~tnMaterialList() { detachAll(); }

tnMaterialList::tnMaterialList(tnMaterialList&& other) noexcept { take(other); }

tnMaterialList& tnMaterialList::operator=(tnMaterialList&& other) noexcept
{
    if (&other != this) {
        // Without this the old materials would keep pointing back to a list that no longer holds
        // them.
        clear();
        take(other);
    }
    return *this;
}

// Iterators into a moved std::list stay valid and now point into this one.
void tnMaterialList::take(tnMaterialList& other)
{
    m_owner = other.m_owner;
    m_items = std::move(other.m_items);
    m_at = std::move(other.m_at);
    m_named = std::move(other.m_named);
    other.m_items.clear();
    other.m_at.clear();
    other.m_named.clear();
    // The materials still point back to the other list's address; each is in this map once, so
    // each is redirected once.
    for (auto& entry : m_at) {
        auto* material = const_cast<tnMaterialImp*>(entry.first);
        std::replace(material->m_lists.begin(), material->m_lists.end(), &other, this);
    }
}

// Drops only the materials' pointers back; the containers stay as they are for the caller to
// empty.
void tnMaterialList::detachAll()
{
    for (auto& entry : m_at) {
        auto& lists = const_cast<tnMaterialImp*>(entry.first)->m_lists;
        lists.erase(std::remove(lists.begin(), lists.end(), this), lists.end());
    }
}

void tnMaterialList::clear()
{
    detachAll();
    m_items.clear();
    m_at.clear();
    m_named.clear();
}

void tnMaterialList::push_front(tnMaterialImp* material)
{
    if (material == nullptr) {
        error("material list: no material to add\n");
        return;
    }
    m_items.push_front(material);
    // An entry made here starts empty, which marks the material's first place and the only time it
    // gets a pointer back.
    std::vector<Items::iterator>& at = m_at[material];
    if (at.empty())
        material->m_lists.push_back(this);
    // Additions go to the front, so the last iterator is the front-most place. Pushing A, B, A
    // gives A B A, and removeFirst(A) then leaves B A.
    at.push_back(m_items.begin());
    if (material->getName())
        m_named[material->getName()].push_back(material);
}

void tnMaterialList::removeFirst(tnMaterialImp* material)
{
    auto found = m_at.find(material);
    if (found == m_at.end())
        return;
    m_items.erase(found->second.back());
    found->second.pop_back();
    if (material->getName()) {
        auto named = m_named.find(material->getName());
        if (named != m_named.end()) {
            // One name entry goes per place removed; the entries are equal pointers, so it does
            // not matter which.
            eraseOne(named->second, material);
            if (named->second.empty())
                m_named.erase(named);
        }
    }
    // The pointer back goes only with the last place.
    if (found->second.empty()) {
        m_at.erase(found);
        auto& lists = material->m_lists;
        lists.erase(std::remove(lists.begin(), lists.end(), this), lists.end());
    }
}

void tnMaterialList::remove(tnMaterialImp* material)
{
    while (contains(material))
        removeFirst(material);
}

tnMaterialImp* tnMaterialList::firstNamed(const char* name, const tnMaterialImp* except) const
{
    return frontMost(allNamed(name, except));
}

// A single candidate is returned without checking that it is on this list.
tnMaterialImp* tnMaterialList::frontMost(const std::vector<tnMaterialImp*>& among) const
{
    if (among.size() <= 1)
        return among.empty() ? nullptr : among.front();
    // Several: the list's order decides, as a walk would.
    const std::set<tnMaterialImp*> wanted(among.begin(), among.end());
    for (tnMaterialImp* material : m_items)
        if (wanted.count(material))
            return material;
    return nullptr;
}

// Gives each material once, in index order, which a rename can make differ from list order;
// frontMost settles which comes first.
std::vector<tnMaterialImp*> tnMaterialList::allNamed(const char* name,
                                                     const tnMaterialImp* except) const
{
    std::vector<tnMaterialImp*> out;
    if (!name)
        return out;
    auto found = m_named.find(name);
    if (found == m_named.end())
        return out;
    for (tnMaterialImp* material : found->second)
        if (material != except && std::find(out.begin(), out.end(), material) == out.end())
            out.push_back(material);
    return out;
}

// Must run while the material still bears its old name, since that name is the key looked up.
void tnMaterialList::unindexName(tnMaterialImp* material)
{
    auto found = m_at.find(material);
    if (found == m_at.end() || !material->getName())
        return;
    auto named = m_named.find(material->getName());
    if (named == m_named.end())
        return;
    // The index holds one entry per place, so a material listed twice needs two removals.
    for (size_t i = 0; i < found->second.size(); ++i)
        eraseOne(named->second, material);
    if (named->second.empty())
        m_named.erase(named);
}

// Runs once the new name is set, and adds as many entries as the material has places.
void tnMaterialList::indexName(tnMaterialImp* material)
{
    auto found = m_at.find(material);
    if (found == m_at.end() || !material->getName())
        return;
    std::vector<tnMaterialImp*>& named = m_named[material->getName()];
    named.insert(named.end(), found->second.size(), material);
}

// Recounts everything from the ordered list and compares it with both indexes and the pointers
// back.
bool tnMaterialList::consistent() const
{
    std::unordered_map<const tnMaterialImp*, size_t> counts;
    std::unordered_map<std::string, size_t> names;
    for (tnMaterialImp* material : m_items) {
        ++counts[material];
        if (material->getName())
            ++names[material->getName()];
        if (std::find(material->m_lists.begin(), material->m_lists.end(), this) ==
            material->m_lists.end())
            return false;
    }
    if (counts.size() != m_at.size())
        return false;
    for (const auto& entry : m_at) {
        auto count = counts.find(entry.first);
        if (count == counts.end() || count->second != entry.second.size())
            return false;
        // Later iterators must lie nearer the front, or removeFirst would take the wrong place.
        for (size_t i = 1; i < entry.second.size(); ++i)
            if (std::distance(m_items.begin(), Items::const_iterator(entry.second[i])) >
                std::distance(m_items.begin(), Items::const_iterator(entry.second[i - 1])))
                return false;
    }
    for (const auto& entry : m_named) {
        auto count = names.find(entry.first);
        if (count == names.end() || count->second != entry.second.size())
            return false;
        for (tnMaterialImp* material : entry.second)
            if (!material->getName() || entry.first != material->getName())
                return false;
    }
    // Every indexed name was found above, so equal sizes mean no listed name is absent from the
    // index.
    return names.size() == m_named.size();
}
