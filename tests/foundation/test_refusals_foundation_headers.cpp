// The foundation's pools, lists, texts, messages, objects and observers called with what they
// cannot use: null pointers, indices and counts out of range, codes outside their enumeration and
// values that are not finite. One table per header; each row runs in a child of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <list>
#include <string>

#include <unistd.h>

#include "Chunker.h"
#include "Dstruct.h"
#include "gList.h"
#include "gMatrix.h"
#include "gVector.h"
#include "NamedType.h"
#include "support/RefusalRows.h"
#include "support/ScratchDir.h"
#include "tnAddressTable.h"
#include "tnCurve.h"
#include "tnMatrixStack.h"
#include "tnMessages.h"
#include "tnNamedList.h"
#include "tnNode.h"
#include "tnNumberHints.h"
#include "tnObject.h"
#include "tnObserver.h"
#include "tnPlatform.h"
#include "tnPropertyList.h"
#include "tnRefObject.h"
#include "tnString.h"
#include "tnSubject.h"
#include "tnTextFile.h"
#include "tnType.h"
#include "tnTypeTable.h"
#include "tnValue.h"

namespace header_refusals {

using refusal::Says;

// Lying in the namespace, this name hides the C library's function nan instead of clashing with
// it. The property rows use it as a value that cannot be stored.
const float nan = std::numeric_limits<float>::quiet_NaN();
// The one constant serves for both signs: the property list row gets minus infinity by negating
// it.
const float inf = std::numeric_limits<float>::infinity();

TEST(FoundationRefusals, Chunker)
{
    // Four records to a block set the bounds for the rows below: a request for 5 is one too many,
    // and the indices 9 and -3 lie outside a block on either side.
    Chunker* pool = newchunker(8, 4, "pool");
    ASSERT_NE(pool, nullptr);
    // Two records are taken first, so that the iterator rows walk a pool with something in it and
    // are refused for their argument, not for an empty pool.
    ASSERT_NE(chunkeralloc(pool, 2), nullptr);
    // Stays null unless a call writes to it. The row with the null pool checks this too, so a
    // refused call must leave the caller's link alone.
    ChunkLink* none = nullptr;
    int index = 0;
    // A row is a label and a check that returns true when the call behaved as it should.
    // Says::Nothing is added where the odd argument has a quiet, defined meaning. Where a function
    // returns void, the comma operator runs it and then gives the state test, or plain true when
    // coming back at all is the point. As rows run in separate children, what one does to the pool
    // is not seen by the next.
    refusal::run({
        {"newchunker record size 0", [] { return newchunker(0, 4, "p") == nullptr; }},
        {"newchunker 40000 a block", [] { return newchunker(8, 40000, "p") == nullptr; }},
        {"chunkeralloc null pool", [] { return chunkeralloc(nullptr, 1) == nullptr; }},
        {"chunkeralloc 0 records", [&] { return chunkeralloc(pool, 0) == nullptr; }},
        {"chunkeralloc more than a block", [&] { return chunkeralloc(pool, 5) == nullptr; }},
        {"chunkeriterator null pool",
         [&] { return chunkeriterator(nullptr, &none, &index) == nullptr && none == nullptr; }},
        {"chunkeriterator null link",
         [&] { return chunkeriterator(pool, nullptr, &index) == nullptr; }},
        {"chunkeriterator null index",
         [&] { return chunkeriterator(pool, &none, nullptr) == nullptr; }},
        {"chunkeriterator index past the block",
         [&] {
             // The first call is a proper start of a walk, with a null link and index 0, so the
             // second has nothing wrong with it but the index forced to 9.
             ChunkLink* link = nullptr;
             int at = 0;
             chunkeriterator(pool, &link, &at);
             at = 9;
             return chunkeriterator(pool, &link, &at) == nullptr;
         }},
        {"chunkeriterator negative index",
         [&] {
             ChunkLink* link = nullptr;
             int at = 0;
             chunkeriterator(pool, &link, &at);
             // Tests the lower bound by itself, since a check against the block size alone would
             // let -3 through.
             at = -3;
             return chunkeriterator(pool, &link, &at) == nullptr;
         }},
        {"clearchunker null", [] { return clearchunker(nullptr), true; }, Says::Nothing},
        {"freechunker null", [] { return freechunker(nullptr), true; }, Says::Nothing},
    });
    // The pool's record and name are the holder's, as for every pool.
    freechunker(pool);
    // The name goes before the record, because it is reached through the record that the next
    // statement frees.
    free(pool->name);
    free(pool);
}

TEST(FoundationRefusals, Debug)
{
    const Dstruct before = dstruct;
    // The snapshot is captured by value, while dstruct is read when the lambda runs. A row
    // therefore compares the settings after its call with those from before the table, byte for
    // byte, and a change to a single flag shows.
    auto unchanged = [before] { return std::memcmp(&before, &dstruct, sizeof before) == 0; };
    refusal::run({
        {"parsedebugs null", [&] { return parsedebugs(nullptr) == 0 && unchanged(); }},
        {"setdebugname null", [&] { return setdebugname(nullptr), unchanged(); }},
        {"setdebugname unknown", [&] { return setdebugname("nosuch"), unchanged(); }},
    });
}

// Gives the address of one of eight ints, which the list rows use as data. The array is static, so
// an address stays good for the whole run and the same i gives the same address again, which lets
// the rows compare pointers. The index is not checked and must be 0 to 7.
int* datum(int i)
{
    static int values[8];
    return &values[i];
}

// The arguments point at data pointers, as qsort would pass the elements of an array of pointers,
// hence the extra dereference. It orders by address, not by the ints, which are all zero. As
// datum's addresses rise with i, datum(0) against datum(2) gives 0 - 1 = -1.
int compareData(const void* a, const void* b)
{
    const int* x = *static_cast<int* const*>(a);
    const int* y = *static_cast<int* const*>(b);
    return (x > y) - (x < y);
}

TEST(FoundationRefusals, List)
{
    // A null pointer is the empty list. The calls take its address because adding to the list may
    // change which node the holder points at.
    gList* list = nullptr;
    for (int i = 0; i < 3; ++i)
        gList::append(&list, datum(i));
    // A second list with one element, to be the source in the concat rows and the destination in
    // the move rows. Its datum(5) is not in the first list, so an element that crossed over by
    // mistake would show.
    gList* other = nullptr;
    gList::append(&other, datum(5));
    // The list is whole and in its order after the call.
    auto whole = [&] {
        // The holder points at the last node of the circle, so circlistnth(list, 2) is list itself
        // and circlistnth(list, 0) is the node after it. The length and the two ends are compared;
        // the middle node is covered by the length alone.
        return circlistlength(list) == 3 && circlistnth(list, 0)->data == datum(0) &&
               circlistnth(list, 2)->data == datum(2);
    };
    // Most add rows offer datum(4), which is in neither list, so an element that got in after all
    // would make the length 4 and fail whole(). Functions with a result must also return 0. Void
    // ones are judged by the list alone.
    refusal::run({
        {"append null holder", [&] { return gList::append(nullptr, datum(4)) == 0; }},
        {"insert null holder", [&] { return gList::insert(nullptr, datum(4)) == 0; }},
        {"appendcirclist null holder", [&] { return appendcirclist(nullptr, datum(4)), whole(); }},
        {"insertcirclist null holder", [&] { return insertcirclist(nullptr, datum(4)), whole(); }},
        {"addcirclist null holder", [&] { return addcirclist(nullptr, datum(4)), whole(); }},
        {"destroy null holder", [&] { return gList::destroy(nullptr, nullptr) == 0; }},
        {"killcirclist null holder", [&] { return killcirclist(nullptr, nullptr), whole(); }},
        {"deleteNode null holder",
         [&] { return gList::deleteNode(nullptr, list, nullptr) == 0 && whole(); }},
        {"deleteNode null node is nothing",
         [&] { return gList::deleteNode(&list, nullptr, nullptr) == 0 && whole(); }, Says::Nothing},
        {"deletecirclistdata null holder",
         [&] { return deletecirclistdata(nullptr, datum(1), nullptr, nullptr) == 0 && whole(); }},
        {"concat null holder", [&] { return gList::concat(nullptr, other) == 0 && whole(); }},
        {"concatcirclist null holder", [&] { return concatcirclist(nullptr, other), whole(); }},
        {"moveData null destination",
         [&] { return gList::moveData(nullptr, &list, datum(1)) == 0 && whole(); }},
        {"moveData null source",
         [&] { return gList::moveData(&other, nullptr, datum(1)) == 0 && whole(); }},
        {"movecirclistelement null source",
         [&] { return movecirclistelement(&other, nullptr, datum(1)), whole(); }},
        {"sort null compare", [&] { return list->sort(nullptr) == 0 && whole(); }},
        {"sortcirclist null compare", [&] { return sortcirclist(list, nullptr) == 0 && whole(); }},
        {"applyFunc null visit", [&] { return list->applyFunc(nullptr, nullptr) == 0; }},
        {"traversecirclist null visit", [&] { return traversecirclist(list, nullptr), whole(); }},
        {"keepIndex null holder",
         [&] { return gList::keepIndex(nullptr), gList::countIndexed(list, datum(0)) == -1; }},
        // A number outside the list names its last node, as the header says.
        {"circlistnth past the end is the last node",
         [&] { return circlistnth(list, 3) == list && circlistnth(list, -1) == list; },
         Says::Nothing},
        {"sort that only compares still sorts",
         [&] { return sortcirclist(list, compareData) == 3; }, Says::Nothing},
    });
    // The data are static ints, so there is nothing to release here but the lists themselves.
    killcirclist(&list, nullptr);
    killcirclist(&other, nullptr);
}

TEST(FoundationRefusals, AddressTable)
{
    tnAddressTable table;
    int a = 0, b = 0;
    // The one entry the rows measure against. Since find answers 0 for an address it does not
    // have, a stored 0 could not be told from a missing entry. That is why value 0 is refused,
    // both for the new address &b and over the 7 kept here.
    table.insert(&a, 7);
    refusal::run({
        {"insert null address",
         [&] { return table.insert(nullptr, 5), table.size() == 1 && table.find(nullptr) == 0; }},
        {"insert value 0",
         [&] { return table.insert(&b, 0), table.size() == 1 && !table.contains(&b); }},
        {"insert value 0 over a value keeps it",
         [&] { return table.insert(&a, 0), table.size() == 1 && table.find(&a) == 7; }},
        {"find null is none", [&] { return table.find(nullptr) == 0; }, Says::Nothing},
        {"erase null is nothing", [&] { return table.erase(nullptr), table.size() == 1; },
         Says::Nothing},
    });
}

TEST(FoundationRefusals, Curve)
{
    // The input arrays hold two channels, so a count of 101 has to be refused before anything is
    // read. The 7s in out are there to show a write. The dvechermit rows pass no out and leave d1,
    // d2 and d3 unset, since their return value is all that is looked at.
    float p[2] = {0, 1}, d[2] = {1, 1}, out[2] = {7, 7}, d1[2], d2[2], d3[2];
    refusal::run({
        {"vechermit 101 channels",
         [&] { return vechermit(out, 0.5f, 0, 1, p, p, d, d, 101) == 0 && out[0] == 7; }},
        {"vechermit negative channels",
         [&] { return vechermit(out, 0.5f, 0, 1, p, p, d, d, -1) == 0 && out[0] == 7; }},
        {"dvechermit 101 channels",
         [&] { return dvechermit(nullptr, 0.5f, 0, 1, p, p, d, d, 101, d1, d2, d3) == 0; }},
        {"dvechermit negative channels",
         [&] { return dvechermit(nullptr, 0.5f, 0, 1, p, p, d, d, -2, d1, d2, d3) == 0; }},
    });
}

TEST(FoundationRefusals, MatrixStack)
{
    // An identity with a move by 5, 6, 7 in its last row. Multiplying the identity on top by its
    // inverse would leave -5 at [3][0], which is the element topIsIdentity looks at.
    const float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}};
    // Reads back a copy of the top matrix and tests two of its elements, which is enough to notice
    // the move in m or a top that was popped into something else.
    auto topIsIdentity = [] {
        float top[4][4];
        exgetmatrix(top);
        return top[3][0] == 0 && top[0][0] == 1;
    };
    refusal::run({
        {"pop the bottom", [&] { return expopmatrix("t") == 0 && topIsIdentity(); }},
        {"push a full stack",
         [&] {
             // The stack starts with its bottom matrix, so 511 successful pushes mean room for 512
             // in all. The pop afterwards must return 1, showing that the refused push left the
             // stack in working order.
             int pushed = 0;
             while (expushmatrix("t") == 1)
                 ++pushed;
             return pushed == 511 && expopmatrix("t") == 1;
         }},
        {"multmatrixinv", [&] { return multmatrixinv(m), topIsIdentity(); }},
    });
}

// Serves both error and warning, which share this signature. The null stands in the place of the
// format itself, with no arguments after it.
int nullFormatted(int (*say)(const char*, ...)) { return say(nullptr); }

TEST(FoundationRefusals, Messages)
{
    refusal::run({
        {"error null format", [] { return nullFormatted(error) == 0; }},
        {"warning null format", [] { return nullFormatted(warning) == 0; }},
        {"info null format", [] { return info(nullptr), true; }},
        {"tnLog null format", [] { return tnLog(nullptr), true; }},
        {"domsg null text", [] {
             // The output function returns 1, so a result of 0 has to come from domsg turning down
             // the text and not from the function it was given.
             return domsg(nullptr, [](char*, int) { return 1; }, 'm') == 0;
         }},
    });
}

TEST(FoundationRefusals, String)
{
    // Holds a known word, so that a removeZsuffix that wrote before looking at its source would be
    // noticed.
    char dst[16] = "keep";
    // The contents are the reverse of the names: a holds "b" and b holds "a". A sort that moved
    // anything would therefore swap the first and third pointers, which the row compares by
    // address.
    char a[] = "b", b[] = "a";
    char* texts[3] = {a, nullptr, b};
    // The searching and replacing functions answer a null argument with null. The last row
    // differs: plural takes a null word as empty text and still adds its ending, which gives "s"
    // for a count of 2.
    refusal::run({
        {"strprefix null text", [] { return strprefix(nullptr, ".x") == nullptr; }},
        {"strprefix null ending", [] { return strprefix("a.x", nullptr) == nullptr; }},
        {"strzprefix null text", [] { return strzprefix(nullptr, ".x") == nullptr; }},
        {"strzprefix null ending", [] { return strzprefix("a.x.Z", nullptr) == nullptr; }},
        {"removeZsuffix null source",
         [&] { return removeZsuffix(dst, nullptr), std::strcmp(dst, "keep") == 0; }},
        {"removeZsuffix null destination", [] { return removeZsuffix(nullptr, "a.Z"), true; }},
        {"sortstrarray null array", [] { return sortstrarray(nullptr, 3), true; }},
        {"sortstrarray null text",
         [&] { return sortstrarray(texts, 3), texts[0] == a && texts[2] == b; }},
        {"substring null text", [] { return substring(nullptr, "a") == nullptr; }},
        {"substring null part", [&] { return substring(dst, nullptr) == nullptr; }},
        {"strnrep null text", [] { return strnrep(nullptr, "a", "b") == nullptr; }},
        {"strnrep null old", [] { return strnrep("abc", nullptr, "b") == nullptr; }},
        {"strnrep null replacement", [] { return strnrep("abc", "a", nullptr) == nullptr; }},
        {"newtext null is null", [] { return newtext(nullptr) == nullptr; }, Says::Nothing},
        {"plural null word", [] { return std::strcmp(plural(2, nullptr), "s") == 0; },
         Says::Nothing},
    });
}

TEST(FoundationRefusals, Platform)
{
    // The two spaces before the line end are what is left when both words are empty: one follows
    // the colon and the other stood between the words.
    refusal::run({
        {"gettxt null words print empty",
         [] { return std::strcmp(gettxt(nullptr, nullptr), "parser getxt:  \n") == 0; },
         Says::Nothing},
    });
}

TEST(FoundationRefusals, TextFile)
{
    ScratchDir dir;
    const std::string path = dir.path() + "/t.txt";
    // True as long as nothing exists at the path. Since the test itself does not create the file,
    // a refused write that opened it before looking at its writer would be caught here.
    auto absent = [&] { return access(path.c_str(), F_OK) != 0; };
    // WriteTextFile is also given the scratch directory itself as its path. A directory cannot be
    // opened for writing, so this is a real failure of the system call and not a refused argument,
    // and it must still come back as 0.
    refusal::run({
        {"CheckWritePath null", [] { return CheckWritePath(nullptr) == 0; }},
        {"WriteTextFile null path", [] { return WriteTextFile(nullptr, "x") == 0; }},
        {"AppendTextFile null path", [] { return AppendTextFile(nullptr, "x") == 0; }},
        {"WriteStreamFile null path",
         [] { return WriteStreamFile(nullptr, [](FILE*) { return true; }) == 0; }},
        {"WriteStreamFile no writer",
         [&] { return WriteStreamFile(path.c_str(), nullptr) == 0 && absent(); }},
        {"WriteTextFile failing with no report",
         [&] { return WriteTextFile(dir.path().c_str(), "x", WriteFailure()) == 0; }},
        {"WriteStreamFile failing with no report",
         [&] {
             // A default-made WriteFailure carries no report. The failure has to come back through
             // the return value all the same, and no file may be left behind.
             return WriteStreamFile(path.c_str(), nullptr, WriteFailure()) == 0 && absent();
         }},
    });
}

TEST(FoundationRefusals, Type)
{
    // Null and 0 are plain answers to these lookups, meaning that there is no such type or no such
    // relation, so the rows here all carry Says::Nothing.
    tnType* root = tnObject::getClassType();
    refusal::run({
        {"getType null", [] { return tnType::getType(nullptr) == nullptr; }, Says::Nothing},
        {"isDerivedFrom null", [&] { return root->isDerivedFrom(nullptr) == 0; }, Says::Nothing},
        {"getDescendent 0", [&] { return root->getDescendent(0) == nullptr; }, Says::Nothing},
        {"getDescendent past the count",
         [&] { return root->getDescendent(100000) == nullptr; }, Says::Nothing},
    });
}

TEST(FoundationRefusals, TypeTable)
{
    tnTypeTable* table = tnTypeTable::create("refusals");
    ASSERT_NE(table, nullptr);
    // With one row present from the start, a refused addition or copy shows as a count that is
    // still 1, which an empty table could not tell from a table that was cleared.
    table->addEntry("one", 1);
    // Counts rows through the token list. The list is local, so tokens from an earlier call do not
    // add to the count.
    auto oneRow = [&] {
        std::list<int> tokens;
        table->getTokenList(tokens);
        return tokens.size() == 1;
    };
    refusal::run({
        {"create null name", [] { return tnTypeTable::create(nullptr) == nullptr; }},
        {"addEntry null word", [&] { return table->addEntry(nullptr, 2) == 0 && oneRow(); }},
        {"copyNamedType null table",
         [] { return tnTypeTable_copyNamedType(nullptr, sides) == 0; }},
        {"copyNamedType null rows",
         [&] { return tnTypeTable_copyNamedType(table, nullptr) == 0 && oneRow(); }},
        {"findToken null", [&] { return table->findToken(nullptr) == -1; }, Says::Nothing},
        {"findTable null", [] { return tnTypeTable::findTable(nullptr) == nullptr; },
         Says::Nothing},
    });
}

TEST(FoundationRefusals, NumberHints)
{
    tnNumberHints hints;
    // Records that numbering of "arm" from 0 is taken up to 3, so the first free number is 4. The
    // rows start from this state.
    hints.numberedFrom("arm", 4, 0);
    // A number below the first one asked for is no use as a hint. With 2 offered for a numbering
    // that starts at 3, firstFree still answers 3, and with -5 offered for "leg" from 0 it still
    // answers 0. A negative first is turned down as well, and firstFree hands it back unchanged.
    refusal::run({
        {"numberedFrom below first",
         [&] { return hints.numberedFrom("arm", 2, 3), hints.firstFree("arm", 3) == 3; }},
        {"numberedFrom negative first",
         [&] { return hints.numberedFrom("arm", 2, -1), hints.firstFree("arm", -1) == -1; }},
        {"numberedFrom lowering a known number",
         [&] { return hints.numberedFrom("leg", -5, 0), hints.firstFree("leg", 0) == 0; }},
        {"freed a name with a long number", [&] {
             // Twenty nines are more than a 64-bit integer can hold. Such a suffix must not wrap
             // round to some small number and pull the hint down, so the first free number for
             // "arm" stays 4.
             return hints.freed("arm99999999999999999999"), hints.firstFree("arm", 0) == 4;
         }, Says::Nothing},
    });
}

// An object with two properties, for the property and naming rows.
tnObject* propertied()
{
    tnObject* object = new tnObject;
    object->setName("thing");
    // The number 1 is what the row that tries to replace it with infinity expects to read back.
    object->setProperty("b", tnValue(1.0f));
    object->setProperty("a", tnValue("text"));
    return object;
}

// Counts by name. The list pointer is used unchecked, so the object must have a property list, as
// the one from propertied() does.
size_t propertyCount(const tnObject* object) { return object->getPropertyList()->names().size(); }

TEST(FoundationRefusals, Object)
{
    tnObject* object = propertied();
    tnNamedList named;
    named.append(object);
    // Four bytes, just filled by "abc" and its terminator. Besides being the output buffer, its
    // address serves as one where no object has been entered.
    char small[4] = "abc";
    refusal::run({
        {"tamsprint null buffer", [&] { return object->tamsprint(nullptr, 0) == 0; }},
        {"tamsprint sized null buffer", [&] { return object->tamsprint(nullptr, 100, 0) == 0; }},
        {"tamsprint no room", [&] {
             // With room for 0 characters not even a terminator may be written, so "abc" must
             // survive whole.
             return object->tamsprint(small, 0, 0) == 0 && std::strcmp(small, "abc") == 0;
         }},
        {"getProperty null name finds none",
         [&] { return object->getProperty(nullptr, nullptr) == 0; }, Says::Nothing},
        {"setProperty null name sets none",
         [&] {
             return object->setProperty(nullptr, tnValue(2.0f)) == 0 && propertyCount(object) == 2;
         },
         Says::Nothing},
        {"setProperty inf replacing",
         [&] {
             // Starts at 0 so that the final 1 can only have come from the stored property. The
             // result of the refused setProperty is not looked at; what counts is that the old
             // value is still there to be read.
             float kept = 0;
             tnValue v;
             object->setProperty("b", tnValue(inf));
             return object->getProperty("b", &v) == 1 && v.get(kept) == 1 && kept == 1.0f;
         }},
        {"setProperty NaN vector",
         [&] {
             // Only the middle component is not finite, so a check that stopped at the first one
             // would let the vector in. The value is set from the vector's address, and bad
             // therefore has to outlive v.
             gVector bad(0, nan, 0);
             tnValue v;
             v.set(&bad);
             return object->setProperty("c", v) == 0 && propertyCount(object) == 2;
         }},
        {"removeProperty null removes none",
         [&] { return object->removeProperty(nullptr) == 0 && propertyCount(object) == 2; },
         Says::Nothing},
        {"uniqueName null buffer",
         [&] { return tnObject::uniqueName(nullptr, named.list()), true; }},
        {"uniqueName no room",
         [&] {
             tnObject::uniqueName(small, named.list(), 0);
             return std::strcmp(small, "abc") == 0;
         }},
        {"enterLive null address",
         [] {
             // The return value of isLive shows whether the null address got into the record of
             // live objects. enterLive itself gives nothing back to test.
             tnObject::enterLive(nullptr, "thing");
             return tnObject::isLive(nullptr, "thing") == 0;
         }},
        {"enterLive null class",
         [&] { return tnObject::enterLive(&small, nullptr), tnObject::liveSerialAt(&small) == 0; }},
        {"setName null keeps the name",
         [&] {
             return object->setName(nullptr) == 0 && std::strcmp(object->getName(), "thing") == 0;
         },
         Says::Nothing},
        {"setScriptObject null keeps the peer",
         [&] { return object->setScriptObject(nullptr) == 0; }, Says::Nothing},
        {"find null name", [&] { return tnObject::find(named.list(), nullptr) == nullptr; },
         Says::Nothing},
        {"liveSerial null", [] { return tnObject::liveSerial(nullptr) == 0; }, Says::Nothing},
        {"isLive null class", [&] { return tnObject::isLive(object, nullptr) == 0; },
         Says::Nothing},
    });
}

TEST(FoundationRefusals, PropertyList)
{
    tnObject* object = propertied();
    // A reference to the object's own list, not a copy, so it also sees what assignproperty does
    // through the object.
    tnPropertyList& list = *object->getPropertyList();
    refusal::run({
        {"set NaN", [&] { return list.set("n", tnValue(nan)) == 0 && list.names().size() == 2; }},
        {"set -inf", [&] { return list.set("n", tnValue(-inf)) == 0 && list.names().size() == 2; }},
        {"assignproperty NaN",
         [&] {
             // Takes the route through the object with the value passed by address, to show that
             // the refusal holds there as well as in a direct set.
             tnValue bad(nan);
             return assignproperty("n", &bad, 0, object) == 0 && list.names().size() == 2;
         }},
    });
}

TEST(FoundationRefusals, NamedList)
{
    tnObject* object = propertied();
    tnNamedList named;
    named.append(object);
    refusal::run({
        {"null is an empty node",
         [&] {
             // A null can be appended and makes a node with no object in it. The size goes from 1
             // to 2, the first remove(nullptr) takes that node out again and returns 1, and the
             // second finds no such node and returns 0.
             named.append(nullptr);
             return named.size() == 2 && named.remove(nullptr) == 1 && named.size() == 1 &&
                    named.remove(nullptr) == 0;
         },
         Says::Nothing},
        {"holds null", [&] { return !named.holds(nullptr); }, Says::Nothing},
        {"placeOf null", [&] { return named.placeOf(nullptr) == 0; }, Says::Nothing},
        {"find null name", [&] { return named.find(nullptr) == nullptr; }, Says::Nothing},
        {"of null", [] { return tnNamedList::of(nullptr) == nullptr; }, Says::Nothing},
        {"holding null", [] { return tnNamedList::holding(nullptr).empty(); }, Says::Nothing},
        {"renamed null", [] { return tnNamedList::renamed(nullptr), true; }},
        {"gone null", [] { return tnNamedList::gone(nullptr), true; }},
    });
}

// A plain observer, made as every observer is, with new.
struct Watcher : tnObserver {
    // Passes just a name, so the observer starts without a subject and the rows decide what it is
    // attached to.
    Watcher() : tnObserver("watcher") {}
};

TEST(FoundationRefusals, ObserverAndSubject)
{
    tnSubject subject;
    Watcher* watcher = new Watcher;
    // The cast is needed because an int does not turn into the enumeration by itself.
    const auto bad = static_cast<tnObserver::updateProtocol>(99);
    // Asks the subject and not the watcher, so it would also notice an observer that had been put
    // on the subject's side alone.
    auto unattached = [&] { return subject.occurrences(watcher) == 0; };
    refusal::run({
        {"attach null observer",
         [&] {
             // Uses a valid protocol so that the observer is the one thing wrong, then looks in
             // that protocol's own list to see that no null was put there.
             subject.attach(nullptr, tnObserver::UP_HIFREQ);
             return subject.getObservers(tnObserver::UP_HIFREQ)->empty();
         }},
        {"attach protocol 99", [&] { return subject.attach(watcher, bad), unattached(); }},
        {"detach null observer is nothing",
         [&] { return subject.detach(nullptr), subject.occurrences(watcher) == 0; }, Says::Nothing},
        {"notify protocol 99", [&] { return subject.notify(bad), true; }},
        {"setSubject protocol 99",
         [&] { return watcher->setSubject(&subject, bad), unattached(); }},
        {"observer made with protocol 99",
         [&] {
             // A constructor has no result with which to refuse. The observer is made all the
             // same, and the refusal shows in its not being attached to the subject.
             tnObserver* o = new tnObserver("o", nullptr, &subject, bad);
             return subject.occurrences(o) == 0;
         }},
        {"getObservers protocol 99 is none",
         [&] { return subject.getObservers(bad) == nullptr; }, Says::Nothing},
        {"occurrences null", [&] { return subject.occurrences(nullptr) == 0; }, Says::Nothing},
        {"find null name", [] { return tnObserver::find(nullptr) == nullptr; }, Says::Nothing},
        {"getNames null list", [] { return tnObserver::getNames(nullptr), true; }, Says::Nothing},
    });
}

// A record on lists owned by others, made as every record is, with new.
struct Record : tnRefObject {
    Record() : tnRefObject(99) {}
};

// tnNode.h shares this table: its attachment list is where the records go.
TEST(FoundationRefusals, RefObjectAndNode)
{
    tnNode node;
    Record* record = new Record;
    // Keeps the record alive while it is on no list, which is where the refused calls leave it.
    // Without this a row could lose the record it is still using.
    record->setKeep(1);
    gList* other = nullptr;
    // The usable list comes first and the null second. An attach that worked along the array and
    // stopped at the null would already have put the record on the node's list, which nodeEmpty
    // would notice.
    gList** lists[2] = {node.getAttachmentList(), nullptr};
    auto nodeEmpty = [&] { return *node.getAttachmentList() == nullptr; };
    refusal::run({
        {"attach null list", [&] { return record->attach(static_cast<gList**>(nullptr)), true; }},
        {"attach null lists", [&] { return record->attach(nullptr, 2), nodeEmpty(); }},
        {"attach a null among lists", [&] { return record->attach(lists, 2), nodeEmpty(); }},
        {"attach negative count", [&] {
             // The list itself is usable here, so the count of -1 is the one reason to refuse.
             gList** one[1] = {&other};
             return record->attach(one, -1), other == nullptr;
         }},
        {"node flags outside the six change none",
         [&] {
             // 0x40 is bit 6, the first one above the low six. Setting it must neither change the
             // stored flags nor make the bit read back as set.
             const unsigned before = node.getNodeFlags();
             node.setNodeFlag(0x40, 1);
             return node.getNodeFlags() == before && node.getNodeFlag(0x40) == 0;
         },
         Says::Nothing},
    });
    // On no list, the record goes once it is no longer kept.
    record->setKeep(0);
    // The keep has to be dropped before this call, as the record goes away here. It must not be
    // used afterwards.
    record->detach(nullptr);
}

TEST(FoundationRefusals, Vector)
{
    // Three different values, none of them 0 or 9, so the 0 from get(-1) cannot be a component and
    // a stray write of 9 would show.
    gVector v(1, 2, 3);
    auto kept = [&] { return v.v[0] == 1 && v.v[1] == 2 && v.v[2] == 3; };
    refusal::run({
        {"get -1", [&] { return v.get(-1) == 0 && kept(); }},
        {"set 3", [&] { return v.set(3, 9.0f) == 0 && kept(); }},
        {"index 3", [&] { return v[3] = 9.0f, kept(); }},
    });
}

TEST(FoundationRefusals, Matrix)
{
    gMatrix m;
    // Makes m differ from a freshly made matrix, so the rows that expect m back can tell it from a
    // default result.
    m.m[3][0] = 5;
    const gMatrix before = m;
    // A refused question about an axis or an angle gives the default vector, and a refused
    // rotation gives the matrix as it was. The angle of 0.5 is not 0, so a rotation carried out
    // about some other axis would not pass for a refusal.
    refusal::run({
        {"getAxis 3", [&] { return m.getAxis(3) == gVector(); }},
        {"setAxis -1", [&] { return m.setAxis(-1, gVector(1, 1, 1)), m == before; }},
        {"rotateAround 3", [&] { return m.rotateAround(3, 0.5f) == m; }},
        {"rotateAroundFrame -1", [&] { return m.rotateAroundFrame(before, -1, 0.5f) == m; }},
        {"getRot null order", [&] { return m.getRot(nullptr) == gVector(); }},
        {"getRot repeated letter", [&] { return m.getRot("XXY") == gVector(); }},
    });
}

}  // namespace header_refusals
