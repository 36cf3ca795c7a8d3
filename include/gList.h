#pragma once
#include <cstddef>
#include <vector>
// gList: a circular, doubly linked list of untyped pointers. A list is held as a pointer to its LAST
// node (null when empty); the last node's next is the first. Nodes own nothing.

class gList {
public:
    // Called on a datum as a node goes away.
    typedef int (*ReleaseFunc)(void* datum);
    // Called on each datum; args is the caller's argument array, null when none was given.
    typedef int (*VisitFunc)(void* datum, void** args);
    // qsort comparator: receives two pointers to data pointers.
    typedef int (*SortFunc)(const void* a, const void* b);
    // Match test of findNode: 0 when the datum matches the key.
    typedef int (*FindFunc)(int* datum, void* key);

    void* data;
    gList* prev;
    gList* next;

    // The node after previous (the first for null), null past the last. Inline: the lazy transforms
    // walk site and joint lists on every invalidation.
    static gList* iterator(gList* list, gList* previous)
    {
        if (list == nullptr || previous == list)
            return nullptr;
        return previous ? previous->next : list->next;
    }
    static int append(gList** list, void* datum);
    static int insert(gList** list, void* datum);
    static int destroy(gList** list, ReleaseFunc release);
    static int deleteNode(gList** list, gList* node, ReleaseFunc release);
    static int concat(gList** a, gList* b);
    static int moveData(gList** dest, gList** src, void* datum);
    // The list held at head keeps, from now on, an index from each datum to its node, so that
    // finding a datum's node (findNode without a compare function, and so deleting or moving a
    // datum) takes no walk. Every change of that list must go through these functions; code that
    // writes node->data itself calls reindex after. For a few long, often searched lists.
    static void keepIndex(gList** head);
    static void reindex(gList* list);
    // How many nodes of the list hold the datum; -1 when the list keeps no index (an empty list,
    // having no node to be known by, too).
    static int countIndexed(const gList* list, const void* datum);

    // The node holding a datum the list holds at most once, or null: searched from both ends at
    // once, so that the newest is found as soon as the oldest. A datum held twice may give either.
    static gList* findOnly(gList* list, const void* datum);

    // Members are called on a list's last node (never on a null list).
    gList* findNode(void* key, FindFunc compare);
    int sort(SortFunc compare);
    int applyFunc(VisitFunc visit, void** args);
    void* getData() { return data; }

    // The data of a list, first to last: a copy that stays safe to walk while the list changes.
    template <class T>
    static std::vector<T*> snapshot(gList* list)
    {
        std::vector<T*> items;
        for (gList* node = iterator(list, nullptr); node; node = iterator(list, node))
            items.push_back(static_cast<T*>(node->data));
        return items;
    }

    gList& operator=(const gList&) = default;

private:
    gList() : data(nullptr), prev(nullptr), next(nullptr) {}
    ~gList() = default;
};

// The data of a list, first to last, read in place: for walks that change no list, and call
// nothing that could. for (tnSite* site : gListItems<tnSite>(segment->getSites())) ...
template <class T>
class gListItems {
public:
    class Iterator {
    public:
        Iterator(gList* list, gList* node) : m_list(list), m_node(node) {}
        T* operator*() const { return static_cast<T*>(m_node->data); }
        Iterator& operator++()
        {
            m_node = gList::iterator(m_list, m_node);
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_node != other.m_node; }

    private:
        gList* m_list;
        gList* m_node;
    };

    explicit gListItems(gList* list) : m_list(list) {}
    Iterator begin() const { return Iterator(m_list, gList::iterator(m_list, nullptr)); }
    Iterator end() const { return Iterator(m_list, nullptr); }

private:
    gList* m_list;
};

// The data of a list, first to last, as a copy that stays safe to walk while the list changes, like
// gList::snapshot, but kept on a stack that every snapshot shares, so that a walk that recurses
// allocates nothing once the stack has grown. Snapshots live on the call stack only: each ends
// before the one made before it.
template <class T>
class gListSnapshot {
public:
    class Iterator {
    public:
        explicit Iterator(std::size_t at) : m_at(at) {}
        // Read afresh at every step: a snapshot made meanwhile may have moved the stack.
        T* operator*() const { return static_cast<T*>(gListSnapshotStack()[m_at]); }
        Iterator& operator++()
        {
            ++m_at;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_at != other.m_at; }

    private:
        std::size_t m_at;
    };

    explicit gListSnapshot(gList* list) : m_base(gListSnapshotStack().size())
    {
        std::vector<void*>& stack = gListSnapshotStack();
        for (gList* node = gList::iterator(list, nullptr); node; node = gList::iterator(list, node))
            stack.push_back(node->data);
        m_end = stack.size();
    }
    ~gListSnapshot() { gListSnapshotStack().resize(m_base); }
    gListSnapshot(const gListSnapshot&) = delete;
    gListSnapshot& operator=(const gListSnapshot&) = delete;

    Iterator begin() const { return Iterator(m_base); }
    Iterator end() const { return Iterator(m_end); }

private:
    static std::vector<void*>& gListSnapshotStack()
    {
        static thread_local std::vector<void*> stack;
        return stack;
    }

    std::size_t m_base;
    std::size_t m_end = 0;
};

void appendcirclist(gList** list, void* datum);
void insertcirclist(gList** list, void* datum);
gList* findcirclistnode(gList* list, void* key, gList::FindFunc compare);
void* findcirclistdata(gList* list, void* key, gList::FindFunc compare);
void deletecirclistnode(gList** list, gList* node, gList::ReleaseFunc release);
int deletecirclistdata(gList** list, void* key, gList::FindFunc compare, gList::ReleaseFunc release);
void killcirclist(gList** list, gList::ReleaseFunc release);
gList* circlistiterator(gList* list, gList* previous);
int circlistlength(gList* list);
// The node n places after the first; the last node for an n outside the list.
gList* circlistnth(gList* list, int n);
void addcirclist(gList** list, void* datum);
int sortcirclist(gList* list, gList::SortFunc compare);
void printlist(const char* title, gList* list);
void concatcirclist(gList** a, gList* b);
void movecirclistelement(gList** dest, gList** src, void* datum);
void traversecirclist(gList* list, gList::VisitFunc visit);
void traversecirclistarg(gList* list, gList::VisitFunc visit, void** args);
