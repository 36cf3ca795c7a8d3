#include "tnType.h"

#include <cstring>
#include <iterator>
#include <list>
#include <map>

namespace {

struct NameLess {
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
};

using NameRegistry = std::map<const char*, tnType*, NameLess>;
// Direct descendants of each type, newest first.
using DescendentRegistry = std::map<const tnType*, std::list<tnType*>>;

// Both registries live until the process ends, like the types in them: kept on the heap so that no
// exit-time destructor can pull them from under a late lookup.
NameRegistry& names()
{
    static NameRegistry* registry = new NameRegistry;
    return *registry;
}

DescendentRegistry& descendents()
{
    static DescendentRegistry* registry = new DescendentRegistry;
    return *registry;
}

const std::list<tnType*>* descendentsOf(const tnType* type)
{
    const DescendentRegistry& all = descendents();
    auto found = all.find(type);
    return found == all.end() ? nullptr : &found->second;
}

}  // namespace

int tnType::s_numTypes = 0;

tnType::tnType(tnType* ancestor, const char* name)
    : m_numAncestors(0), m_ancestor(ancestor), m_name(name)
{
    if (name)  // a nameless type cannot be looked up, but it still joins its family
        names()[name] = this;
    if (ancestor) {
        m_numAncestors = ancestor->m_numAncestors + 1;
        ancestor->addDescendent(this);
    }
    ++s_numTypes;
}

int tnType::addDescendent(tnType* descendent)
{
    descendents()[this].push_front(descendent);
    return 1;
}

tnType* tnType::getType(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const NameRegistry& all = names();
    auto found = all.find(name);
    return found == all.end() ? nullptr : found->second;
}

int tnType::getNumTypes() { return s_numTypes; }

int tnType::isDerivedFrom(const tnType* other) const
{
    if (other == nullptr)
        return 0;
    for (const tnType* up = m_ancestor; up; up = up->m_ancestor)
        if (up == other)
            return 1;
    return 0;
}

int tnType::getNumDescendents() const
{
    const std::list<tnType*>* list = descendentsOf(this);
    return list ? static_cast<int>(list->size()) : 0;
}

tnType* tnType::getDescendent(unsigned int index) const
{
    const std::list<tnType*>* list = descendentsOf(this);
    if (index == 0 || list == nullptr || index > list->size())
        return nullptr;
    auto it = list->begin();
    std::advance(it, index - 1);
    return *it;
}
