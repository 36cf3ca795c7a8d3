#include "tnNamedList.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "gList.h"
#include "tnArguments.h"
#include "tnObject.h"

void tnNamedList::Bearers::add(std::uint64_t at, tnObject* bearer)
{
    if (object == nullptr) {
        order = at;
        object = bearer;
        return;
    }
    if (!others)
        others = std::make_unique<std::map<std::uint64_t, tnObject*>>();
    if (at < order) {
        std::swap(at, order);
        std::swap(bearer, object);
    }
    others->emplace(at, bearer);
}

bool tnNamedList::Bearers::drop(std::uint64_t at)
{
    if (at != order) {
        if (others)
            others->erase(at);
        return false;
    }
    if (!others || others->empty())
        return true;
    order = others->begin()->first;
    object = others->begin()->second;
    others->erase(others->begin());
    return false;
}

tnNamedList::~tnNamedList() { clear(); }

tnNamedList::Listing* tnNamedList::listingOf(tnObject* object) const
{
    if (object == nullptr)
        return nullptr;
    for (Listing& listing : object->m_listings)
        if (listing.list == this)
            return &listing;
    return nullptr;
}

bool tnNamedList::holds(const tnObject* object) const
{
    if (object == nullptr)
        return !m_empty.empty();
    return std::any_of(object->m_listings.begin(), object->m_listings.end(),
                       [this](const Listing& listing) { return listing.list == this; });
}

// Orders start at 0: a held object stands at one more than its order.
std::uint64_t tnNamedList::placeOf(const tnObject* object) const
{
    if (object == nullptr)
        return 0;
    for (const Listing& listing : object->m_listings)
        if (listing.list == this)
            return listing.first.order + 1;
    return 0;
}

std::vector<tnNamedList*> tnNamedList::holding(const tnObject* object)
{
    std::vector<tnNamedList*> lists;
    if (object != nullptr)
        for (const Listing& listing : object->m_listings)
            lists.push_back(listing.list);
    return lists;
}

void tnNamedList::append(tnObject* object)
{
    gList::append(&m_last, object);
    ++m_size;
    const Node node{m_last, m_appended++};
    if (object == nullptr) {
        m_empty.push_back(node);
        return;
    }
    if (Listing* listing = listingOf(object)) {
        if (!listing->later)
            listing->later = std::make_unique<std::vector<Node>>();
        listing->later->push_back(node);
        return;
    }
    // Parts sit on up to three named lists: their owner's, their figure's and the scene's.
    if (object->m_listings.empty())
        object->m_listings.reserve(3);
    object->m_listings.push_back({this, node, nullptr, nullptr});
    if (m_namesKnown)
        enterName(object, object->m_listings.back());
}

int tnNamedList::remove(tnObject* object)
{
    if (object == nullptr) {
        if (m_empty.empty())
            return 0;
        gList::deleteNode(&m_last, m_empty.front().node, nullptr);
        --m_size;
        m_empty.erase(m_empty.begin());
        return 1;
    }
    Listing* listing = listingOf(object);
    if (listing == nullptr)
        return 0;
    const bool lastNode = !listing->later || listing->later->empty();
    dropNode(object, *listing);
    if (lastNode)
        object->m_listings.erase(object->m_listings.begin() + (listing - object->m_listings.data()));
    return 1;
}

// The first node goes; the object's next node, if any, now places it among its name's bearers.
void tnNamedList::dropNode(tnObject* object, Listing& listing)
{
    leaveName(listing);
    gList::deleteNode(&m_last, listing.first.node, nullptr);
    --m_size;
    if (!listing.later || listing.later->empty())
        return;
    listing.first = listing.later->front();
    listing.later->erase(listing.later->begin());
    if (m_namesKnown)
        enterName(object, listing);
}

void tnNamedList::clear()
{
    for (gList* node = gList::iterator(m_last, nullptr); node; node = gList::iterator(m_last, node)) {
        auto* object = static_cast<tnObject*>(node->data);
        if (Listing* listing = listingOf(object))
            object->m_listings.erase(object->m_listings.begin() +
                                     (listing - object->m_listings.data()));
    }
    m_empty.clear();
    m_byName.clear();
    m_hints.clear();
    gList::destroy(&m_last, nullptr);
    m_size = 0;
}

void tnNamedList::forgetNames()
{
    if (!m_namesKnown)
        return;
    for (gList* node = gList::iterator(m_last, nullptr); node; node = gList::iterator(m_last, node))
        if (Listing* listing = listingOf(static_cast<tnObject*>(node->data)))
            listing->name = nullptr;
    // Its room goes now rather than with the list: a large block freed after many small ones
    // costs the allocator a pass over them all.
    Names().swap(m_byName);
    m_hints.clear();
    m_namesKnown = false;
}

tnObject* tnNamedList::find(const char* name)
{
    if (name == nullptr)
        return nullptr;
    learnNames();
    auto at = m_byName.find(name);
    return at == m_byName.end() ? nullptr : at->second.object;
}

bool tnNamedList::taken(const std::string& name)
{
    learnNames();
    return m_byName.count(name) > 0;
}

// An object on the list twice is entered at its first node only.
void tnNamedList::learnNames()
{
    if (m_namesKnown)
        return;
    m_namesKnown = true;
    for (gList* node = gList::iterator(m_last, nullptr); node; node = gList::iterator(m_last, node)) {
        auto* object = static_cast<tnObject*>(node->data);
        Listing* listing = listingOf(object);
        if (listing && listing->first.node == node)
            enterName(object, *listing);
    }
}

// An object without a name is found by none.
void tnNamedList::enterName(tnObject* object, Listing& listing)
{
    listing.name = nullptr;
    if (object->getName() == nullptr)
        return;
    auto at = m_byName.try_emplace(object->getName()).first;
    at->second.add(listing.first.order, object);
    listing.name = &*at;
}

// A name no object bears any more frees the number of every base it could have been numbered
// from: "arm2_10" frees 10 of "arm2_" and 0 of "arm2_1".
void tnNamedList::leaveName(Listing& listing)
{
    auto* held = listing.name;
    listing.name = nullptr;
    if (held == nullptr || !held->second.drop(listing.first.order))
        return;
    const std::string name = held->first;
    m_byName.erase(name);
    m_hints.freed(name);
}

// The list's first object tells: it keeps the named lists that hold it. A node that was the last
// before more were appended is no list's handle any more, and a list whose first node holds no
// object is walked: neither gets a named list.
tnNamedList* tnNamedList::of(const gList* list)
{
    const auto* first = list ? static_cast<const tnObject*>(list->next->data) : nullptr;
    if (first == nullptr)
        return nullptr;
    for (const Listing& listing : first->m_listings)
        if (listing.list->m_last == list)
            return listing.list;
    return nullptr;
}

void tnNamedList::renamed(tnObject* object)
{
    if (!tnGiven(object, "tnNamedList::renamed", "object"))
        return;
    for (Listing& listing : object->m_listings) {
        if (!listing.list->m_namesKnown)
            continue;
        listing.list->leaveName(listing);
        listing.list->enterName(object, listing);
    }
}

void tnNamedList::gone(tnObject* object)
{
    if (!tnGiven(object, "tnNamedList::gone", "object"))
        return;
    while (!object->m_listings.empty()) {
        tnNamedList* list = object->m_listings.front().list;
        while (list->remove(object)) {
        }
    }
}
