#pragma once
// tnMaterialList: one owner's list of materials, front first, with an index of its members and of
// their names so that finding, checking and removing a material costs no walk of the list. Each
// material knows the lists that hold it, so that a rename re-indexes them and a material that goes
// leaves them.
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

class tnMaterialImp;
class tnObject;

class tnMaterialList {
public:
    typedef std::list<tnMaterialImp*> Items;
    typedef Items::const_iterator const_iterator;

    tnMaterialList() = default;
    // Every member leaves the list.
    ~tnMaterialList();
    tnMaterialList(const tnMaterialList&) = delete;
    tnMaterialList& operator=(const tnMaterialList&) = delete;
    // The members follow the list to its new place.
    tnMaterialList(tnMaterialList&& other) noexcept;
    tnMaterialList& operator=(tnMaterialList&& other) noexcept;

    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    bool empty() const { return m_items.empty(); }
    size_t size() const { return m_items.size(); }
    // Null for an empty list.
    tnMaterialImp* front() const { return m_items.empty() ? nullptr : m_items.front(); }

    // A null material is refused with an error.
    void push_front(tnMaterialImp* material);
    // Every occurrence of the material leaves.
    void remove(tnMaterialImp* material);
    // The front-most occurrence of the material leaves.
    void removeFirst(tnMaterialImp* material);
    // Nothing for an empty list.
    void pop_front() { removeFirst(front()); }
    void clear();

    bool contains(const tnMaterialImp* material) const { return m_at.count(material) != 0; }
    // The front-most member other than `except` that bears the name, or null.
    tnMaterialImp* firstNamed(const char* name, const tnMaterialImp* except = nullptr) const;
    // The members other than `except` that bear the name, each once, in no particular order.
    std::vector<tnMaterialImp*> allNamed(const char* name, const tnMaterialImp* except) const;
    // The front-most of the given members, or null.
    tnMaterialImp* frontMost(const std::vector<tnMaterialImp*>& among) const;
    // Whether the index agrees with the list (a debugging check).
    bool consistent() const;

private:
    friend class tnMaterialImp;

    // Called around a member's rename.
    void unindexName(tnMaterialImp* material);
    void indexName(tnMaterialImp* material);
    void take(tnMaterialList& other);
    void detachAll();

    tnObject* m_owner = nullptr;  // the registry's key, set when a registry makes the list
    Items m_items;
    // Each member's occurrences, the front-most last (insertion is at the front only).
    std::unordered_map<const tnMaterialImp*, std::vector<Items::iterator>> m_at;
    // Name -> members bearing it, one entry per occurrence.
    std::unordered_map<std::string, std::vector<tnMaterialImp*>> m_named;
};
