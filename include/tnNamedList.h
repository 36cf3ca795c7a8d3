#pragma once
// tnNamedList: a gList of scene objects that knows, without walking the list, which nodes hold an
// object and which object of a name comes first, so that finding, naming, listing and unlisting
// one part of a large figure does not walk all of them.
//
// Every change of the list goes through it, and it only appends, so the order of appending is the
// list's order: the first object of a name in that order is the one a walk of the list meets
// first. tnObject::find and tnObject::uniqueNameFor ask the named list behind a list they are
// given (tnNamedList::of), which the list's first object names. Each object keeps where named
// lists hold it (tnObject's listings): its renames reach those lists through tnObject::setName,
// and an object that goes is taken off every list still holding it by tnObject's destructor, so
// no node or index entry outlives its object.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "tnNumberHints.h"

class gList;
class tnObject;

class tnNamedList {
    struct Node {
        gList* node;
        std::uint64_t order;  // appending order, which is the list's order
    };
    struct Bearers;

public:
    // Where one named list holds an object: its nodes there in list order, and its place in that
    // list's name index (null while the index is not built, or for an object without a name).
    // The object keeps these (tnObject::m_listings); only tnNamedList reads them.
    struct Listing {
        tnNamedList* list;
        Node first;
        std::unique_ptr<std::vector<Node>> later;
        std::pair<const std::string, Bearers>* name = nullptr;
    };

    tnNamedList() = default;
    // Frees the nodes, not the objects.
    ~tnNamedList();
    tnNamedList(const tnNamedList&) = delete;
    tnNamedList& operator=(const tnNamedList&) = delete;

    // The list, to walk or hand out; null while empty. Never changed but through this class.
    gList* list() const { return m_last; }
    operator gList*() const { return m_last; }

    // Appends a node without a duplicate test.
    void append(tnObject* object);
    // Takes off the first node holding the object: 1, or 0 when none does.
    int remove(tnObject* object);
    // Frees every node; the objects stay.
    void clear();
    // Drops the name index, to be built again on the next name query: a list about to be emptied
    // one node at a time then need not keep it.
    void forgetNames();
    bool holds(const tnObject* object) const;
    // Where the object's first node stands in the list's order, to sort objects as the list has
    // them; 0 when the list does not hold it.
    std::uint64_t placeOf(const tnObject* object) const;
    // The named lists holding the object.
    static std::vector<tnNamedList*> holding(const tnObject* object);
    // How many nodes the list has.
    size_t size() const { return m_size; }

    // The first object of the list whose name equals the name; null for none or a null name.
    tnObject* find(const char* name);
    // Whether an object of the list bears the name.
    bool taken(const std::string& name);
    // What numbering names for this list learnt (see numberName); kept while the name index is.
    tnNumberHints& hints() { return m_hints; }

    // The named list whose list that is; null for any other list.
    static tnNamedList* of(const gList* list);
    // Told by tnObject::setName after the name changed.
    static void renamed(tnObject* object);
    // Told by tnObject's destructor: the object leaves every list still holding it.
    static void gone(tnObject* object);

private:
    // The bearers of one name, by the order of their first node: the first one held apart, since
    // most names have no other. A bearer that goes leaves first (gone).
    struct Bearers {
        std::uint64_t order = 0;
        tnObject* object = nullptr;
        std::unique_ptr<std::map<std::uint64_t, tnObject*>> others;

        void add(std::uint64_t order, tnObject* bearer);
        // Whether no bearer is left.
        bool drop(std::uint64_t order);
    };
    using Names = std::unordered_map<std::string, Bearers>;

    Listing* listingOf(tnObject* object) const;
    void dropNode(tnObject* object, Listing& listing);
    void learnNames();
    void enterName(tnObject* object, Listing& listing);
    void leaveName(Listing& listing);

    gList* m_last = nullptr;
    std::uint64_t m_appended = 0;
    size_t m_size = 0;
    // Nodes holding no object, which no object can keep, in list order.
    std::vector<Node> m_empty;
    // Built on the first name query and kept from then on: lists nobody searches by name (the
    // scene's, a figure's sites) cost no name index.
    bool m_namesKnown = false;
    Names m_byName;
    // A name that no object bears any more lowers what these know.
    tnNumberHints m_hints;
};
