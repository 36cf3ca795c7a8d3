#pragma once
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

void appendcirclist(gList** list, void* datum);
void insertcirclist(gList** list, void* datum);
gList* findcirclistnode(gList* list, void* key, gList::FindFunc compare);
void* findcirclistdata(gList* list, void* key, gList::FindFunc compare);
void deletecirclistnode(gList** list, gList* node, gList::ReleaseFunc release);
int deletecirclistdata(gList** list, void* key, gList::FindFunc compare, gList::ReleaseFunc release);
void killcirclist(gList** list, gList::ReleaseFunc release);
gList* circlistiterator(gList* list, gList* previous);
int circlistlength(gList* list);
gList* circlistnth(gList* list, int n);
void addcirclist(gList** list, void* datum);
int sortcirclist(gList* list, gList::SortFunc compare);
void printlist(const char* title, gList* list);
void concatcirclist(gList** a, gList* b);
void movecirclistelement(gList** dest, gList** src, void* datum);
void traversecirclist(gList* list, gList::VisitFunc visit);
void traversecirclistarg(gList* list, gList::VisitFunc visit, void** args);
