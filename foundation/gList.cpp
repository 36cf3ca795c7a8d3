/*
 * Keeps circular doubly linked lists. The handle points at the last node, whose next is the first,
 * so both ends are one step away; an empty list is a null handle. Functions that link or unlink
 * nodes take the handle's address, since the handle may have to move. Some lists also have a hash
 * index from datum to node, registered under that address: linking and unlinking update it, while
 * a lookup given just a node finds it by comparing that node with the registered handles.
 */
#include "gList.h"

#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "tnArguments.h"
#include "tnMessages.h"

namespace {

// What an indexed list knows of one datum: how many of its nodes hold it, and that node while
// exactly one does (null after a second one came; a walk finds it again when needed).
struct Held {
    gList* node = nullptr;
    int count = 0;
};

struct Index {
    gList** head;
    std::unordered_map<const void*, Held> data;
};

// The few indexed lists; every change of a list looks its head up here. Never freed: lists may
// change while statics are torn down.
std::vector<Index>& indexes()
{
    static auto* all = new std::vector<Index>;
    return *all;
}

// The index of the list held at head, or null.
Index* indexAt(gList** head)
{
    for (Index& index : indexes())
        if (index.head == head)
            return &index;
    return nullptr;
}

// The index of the list whose last node that is, or null.
Index* indexOf(const gList* list)
{
    // An empty indexed list has a null head, so a null argument would otherwise match it.
    if (list == nullptr)
        return nullptr;
    for (Index& index : indexes())
        if (*index.head == list)
            return &index;
    return nullptr;
}

void enter(Index* index, gList* node)
{
    if (index == nullptr)
        return;
    Held& held = index->data[node->data];
    // The count is tested before it is raised: the first A stores its node at count 1, a second A
    // makes it 2 and clears the node.
    held.node = held.count++ == 0 ? node : nullptr;
}

void leave(Index* index, gList* node)
{
    if (index == nullptr)
        return;
    auto at = index->data.find(node->data);
    if (at == index->data.end())
        return;
    // At count 0 the entry goes, because lookups take a missing entry as not in the list. Going
    // from 2 to 1 leaves the node null: which one remains is not known here, and indexedNode walks
    // for it when asked.
    if (--at->second.count == 0)
        index->data.erase(at);
    else
        at->second.node = nullptr;
}

// The first node of the list holding the datum, as a walk finds it: walking only when the index
// holds no node for it.
gList* indexedNode(Index& index, gList* list, const void* datum)
{
    auto held = index.data.find(datum);
    if (held == index.data.end())
        return nullptr;
    if (held->second.node)
        return held->second.node;
    for (gList* node = gList::iterator(list, nullptr); node; node = gList::iterator(list, node))
        if (node->data == datum) {
            // Stored only for a single holder; with more, a later insert or delete could change
            // which comes first.
            if (held->second.count == 1)
                held->second.node = node;
            return node;
        }
    return nullptr;
}

void rebuild(Index& index)
{
    index.data.clear();
    for (gList* node = gList::iterator(*index.head, nullptr); node; node = gList::iterator(*index.head, node))
        enter(&index, node);
}

}  // namespace

int gList::append(gList** list, void* datum)
{
    if (!tnGiven(list, "gList::append", "list"))
        return 0;
    gList* node = new gList;
    node->data = datum;
    // The new node goes between the last and the first, then the head moves to it: with A, B in
    // the list, C gets prev B and next A, and *list ends on C.
    gList* last = *list;
    node->prev = last;
    if (last) {
        node->next = last->next;
        last->next = node;
    } else {
        node->next = node;
    }
    node->next->prev = node;
    *list = node;
    enter(indexAt(list), node);
    return 1;
}

int gList::insert(gList** list, void* datum)
{
    if (!tnGiven(list, "gList::insert", "list"))
        return 0;
    gList* last = *list;
    if (!append(list, datum))
        return 0;
    // In a ring the place after the last is also the place before the first, so putting the head
    // back makes the new node the first. In an empty list the one node is both.
    if (last)
        *list = last;
    return 1;
}

int gList::destroy(gList** list, ReleaseFunc release)
{
    if (!tnGiven(list, "gList::destroy", "list") || *list == nullptr)
        return 0;
    while (*list)
        deleteNode(list, (*list)->next, release);
    return 1;
}

int gList::deleteNode(gList** list, gList* node, ReleaseFunc release)
{
    if (node == nullptr || !tnGiven(list, "gList::deleteNode", "list"))
        return 0;
    // Looks the entry up by node->data, so it must run before release and delete.
    leave(indexAt(list), node);
    if (node->next == node) {
        *list = nullptr;
    } else {
        node->next->prev = node->prev;
        node->prev->next = node->next;
        if (*list == node)
            *list = node->prev;
    }
    // By now the node is out of the ring and the index. Without a release function the datum stays
    // with the caller.
    if (release)
        release(node->data);
    delete node;
    return 1;
}

gList* gList::findOnly(gList* list, const void* datum)
{
    if (list == nullptr)
        return nullptr;
    if (Index* index = indexOf(list))
        return indexedNode(*index, list, datum);
    // Searches from both ends at once: in A, B, C, D the datum C turns up in the second round. If
    // a datum occurs twice in an unindexed list, the node returned need not be the first in order.
    for (gList *front = list->next, *back = list;; front = front->next, back = back->prev) {
        if (front->data == datum)
            return front;
        if (back->data == datum)
            return back;
        if (front == back || front->next == back)
            return nullptr;
    }
}

gList* gList::findNode(void* key, FindFunc compare)
{
    // The index knows data by address, so it cannot serve a compare function. It is found only
    // when this is the last node.
    if (Index* index = compare ? nullptr : indexOf(this))
        return indexedNode(*index, this, key);
    for (gList* node = iterator(this, nullptr); node; node = iterator(this, node)) {
        bool match = compare ? compare(static_cast<int*>(node->data), key) == 0 : node->data == key;
        if (match)
            return node;
    }
    return nullptr;
}

// Moves the data and leaves the nodes in place, so the head stays valid but a node may hold
// another datum afterwards; hence the reindex. qsort hands compare the addresses of two void*
// slots, not the data pointers themselves.
int gList::sort(SortFunc compare)
{
    if (compare == nullptr) {
        error("gList::sort: no compare function\n");
        return 0;
    }
    int count = circlistlength(this);
    if (count < 2)
        return count;
    std::vector<void*> data;
    data.reserve(count);
    for (gList* node = iterator(this, nullptr); node; node = iterator(this, node))
        data.push_back(node->data);
    qsort(data.data(), data.size(), sizeof(void*), compare);
    auto it = data.begin();
    for (gList* node = iterator(this, nullptr); node; node = iterator(this, node))
        node->data = *it++;
    reindex(this);
    return count;
}

int gList::concat(gList** a, gList* b)
{
    if (b == nullptr || !tnGiven(a, "gList::concat", "list"))
        return 0;
    // Done while b is still its own ring; once spliced, a walk from b would take in the nodes of
    // a.
    if (Index* index = indexAt(a))
        for (gList* node = iterator(b, nullptr); node; node = iterator(b, node))
            enter(index, node);
    // *a stays on its old last node, so b's nodes come in front: 1, 2 and 3, 4 give 3, 4, 1, 2.
    // The nodes are relinked, not copied.
    gList* last = *a;
    if (last == nullptr) {
        *a = b;
        return 1;
    }
    gList* firstA = last->next;
    gList* firstB = b->next;
    last->next = firstB;
    firstB->prev = last;
    b->next = firstA;
    firstA->prev = b;
    return 1;
}

int gList::moveData(gList** dest, gList** src, void* datum)
{
    if (!tnGiven(dest, "gList::moveData", "destination") ||
        !tnGiven(src, "gList::moveData", "source") || *src == nullptr)
        return 0;
    gList* node = (*src)->findNode(datum, nullptr);
    if (node == nullptr)  // the datum must be in the source; refuse rather than corrupt it
        return 0;
    leave(indexAt(src), node);
    // Linking into dest overwrites the node's prev and next, and the gap in the source is closed
    // only after that.
    gList* before = node->prev;
    gList* after = node->next;
    if (node == *src)
        *src = node->next == node ? nullptr : node->next;
    if (*dest) {
        gList* last = *dest;
        node->prev = last;
        node->next = last->next;
        last->next->prev = node;
        last->next = node;
    } else {
        node->prev = node->next = node;
        *dest = node;
    }
    if (*src) {
        before->next = after;
        after->prev = before;
    }
    enter(indexAt(dest), node);
    return 1;
}

void gList::keepIndex(gList** head)
{
    if (!tnGiven(head, "gList::keepIndex", "list") || indexAt(head))
        return;
    // The address is kept and read by later indexOf calls, so the head variable must stay alive.
    // Growing the vector can move its entries: hold no Index pointer across this call.
    indexes().push_back({head, {}});
    rebuild(indexes().back());
}

void gList::reindex(gList* list)
{
    if (Index* index = indexOf(list))
        rebuild(*index);
}

// Gives -1 for a list without an index, and also for an empty indexed list, since indexOf does not
// match null.
int gList::countIndexed(const gList* list, const void* datum)
{
    const Index* index = indexOf(list);
    if (index == nullptr)
        return -1;
    auto held = index->data.find(datum);
    return held == index->data.end() ? 0 : held->second.count;
}

int gList::applyFunc(VisitFunc visit, void** args)
{
    if (visit == nullptr) {
        error("gList::applyFunc: no visit function\n");
        return 0;
    }
    // The next node is read after the visit, so a visit may append to the list; it must not
    // delete the node it visits.
    gList* first = next;
    // The walk ends on returning to this node, so nodes appended during it are visited too.
    gList* node = first;
    do {
        visit(node->data, args);
        node = node->next;
    } while (node != first);
    return 1;
}

void appendcirclist(gList** list, void* datum) { gList::append(list, datum); }

void insertcirclist(gList** list, void* datum) { gList::insert(list, datum); }

gList* findcirclistnode(gList* list, void* key, gList::FindFunc compare)
{
    return list ? list->findNode(key, compare) : nullptr;
}

void* findcirclistdata(gList* list, void* key, gList::FindFunc compare)
{
    gList* node = findcirclistnode(list, key, compare);
    return node ? node->data : nullptr;
}

void deletecirclistnode(gList** list, gList* node, gList::ReleaseFunc release)
{
    gList::deleteNode(list, node, release);
}

int deletecirclistdata(gList** list, void* key, gList::FindFunc compare, gList::ReleaseFunc release)
{
    if (!tnGiven(list, __func__, "list"))
        return 0;
    gList* node = findcirclistnode(*list, key, compare);
    if (node == nullptr)
        return 0;
    gList::deleteNode(list, node, release);
    return 1;
}

void killcirclist(gList** list, gList::ReleaseFunc release) { gList::destroy(list, release); }

gList* circlistiterator(gList* list, gList* previous) { return gList::iterator(list, previous); }

int circlistlength(gList* list)
{
    int count = 0;
    for (gList* node = gList::iterator(list, nullptr); node; node = gList::iterator(list, node))
        ++count;
    return count;
}

// Counts from 0 and falls back to the last node when n is out of range: of three nodes, 1 gives
// the second, 3 and -1 give the third.
gList* circlistnth(gList* list, int n)
{
    if (n < 0)
        return list;
    for (gList* node = gList::iterator(list, nullptr); node; node = gList::iterator(list, node))
        if (n-- == 0)
            return node;
    return list;
}

void addcirclist(gList** list, void* datum)
{
    if (!tnGiven(list, __func__, "list"))
        return;
    if (findcirclistnode(*list, datum, nullptr) == nullptr)
        gList::append(list, datum);
}

int sortcirclist(gList* list, gList::SortFunc compare) { return list ? list->sort(compare) : 0; }

void printlist(const char*, gList*) {}

void concatcirclist(gList** a, gList* b) { gList::concat(a, b); }

void movecirclistelement(gList** dest, gList** src, void* datum) { gList::moveData(dest, src, datum); }

void traversecirclist(gList* list, gList::VisitFunc visit)
{
    if (list)
        list->applyFunc(visit, nullptr);
}

void traversecirclistarg(gList* list, gList::VisitFunc visit, void** args)
{
    if (list)
        list->applyFunc(visit, args);
}
