/*
 * Checks a pool that hands out fixed-size records from a linked list of blocks. The fixture builds
 * a pool of 8-byte records, 4 to a block, and the tests compare returned addresses with the block
 * list to see where a request landed. Rewinding keeps the blocks for reuse, while freeing drops
 * them but leaves the pool itself usable. The last tests read the pool's trace and error messages.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "Chunker.h"
#include "Dstruct.h"
#include "support/MessageCapture.h"

namespace {

int blocks(const Chunker* pool)
{
    int n = 0;
    for (ChunkLink* link = pool->head; link; link = link->next)
        ++n;
    return n;
}

struct ChunkerTest : ::testing::Test {
    Chunker* pool = nullptr;
    void SetUp() override { pool = newchunker(8, 4, "records"); }
    void TearDown() override
    {
        // freechunker releases just the blocks, so the name and the pool are freed separately, the
        // name first because it is reached through the pool.
        freechunker(pool);
        free(pool->name);
        free(pool);
    }
    char* alloc(int n = 1) { return static_cast<char*>(chunkeralloc(pool, n)); }
};

TEST_F(ChunkerTest, StartsEmpty)
{
    EXPECT_EQ(pool->recsize, 8);
    EXPECT_EQ(pool->perblock, 4);
    EXPECT_EQ(pool->used, 0);
    EXPECT_EQ(pool->head, nullptr);
    EXPECT_EQ(pool->current, nullptr);
    EXPECT_STREQ(pool->name, "records");
}

TEST_F(ChunkerTest, FillsABlockThenStartsAnother)
{
    char* first = alloc();
    EXPECT_EQ(blocks(pool), 1);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(alloc(), first + 8 * i);
    EXPECT_EQ(blocks(pool), 1);
    char* fifth = alloc();
    EXPECT_EQ(blocks(pool), 2);
    EXPECT_EQ(fifth, pool->head->next->block);
}

TEST_F(ChunkerTest, ARequestThatDoesNotFitSkipsTheRestOfTheBlock)
{
    // Two of four records are taken, so three more do not fit. The two left over are abandoned,
    // and used then counts 3 in the new block, not 5.
    alloc(2);
    char* three = alloc(3);
    EXPECT_EQ(three, pool->head->next->block);
    EXPECT_EQ(pool->used, 3);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(three[i], 0);
}

TEST_F(ChunkerTest, RefusesRequestsOutsideABlock)
{
    EXPECT_EQ(chunkeralloc(pool, 5), nullptr);
    EXPECT_EQ(chunkeralloc(pool, 0), nullptr);
    EXPECT_EQ(chunkeralloc(pool, -2), nullptr);
    // A refused request must not leave a block behind.
    EXPECT_EQ(pool->head, nullptr);
    EXPECT_NE(chunkeralloc(pool, 4), nullptr);
}

TEST_F(ChunkerTest, RewindReusesBlocksInOrder)
{
    std::vector<char*> first;
    for (int i = 0; i < 6; ++i)
        first.push_back(alloc());
    // Dirties the sixth record, the second one in block two, so that the zero check at the end can
    // fail.
    memset(first[5], 0x55, 8);
    clearchunker(pool);
    EXPECT_EQ(pool->current, pool->head);
    std::vector<char*> second;
    for (int i = 0; i < 6; ++i)
        second.push_back(alloc());
    EXPECT_EQ(first, second);
    EXPECT_EQ(blocks(pool), 2);
    EXPECT_EQ(second[5][0], 0);  // a later block is zeroed when the allocation advances into it
}

TEST_F(ChunkerTest, FreeReleasesBlocksAndThePoolStaysUsable)
{
    alloc();
    alloc(4);
    freechunker(pool);
    EXPECT_EQ(pool->head, nullptr);
    EXPECT_EQ(pool->current, nullptr);
    EXPECT_NE(alloc(), nullptr);
    EXPECT_EQ(blocks(pool), 1);
    clearchunker(nullptr);
    freechunker(nullptr);
}

TEST_F(ChunkerTest, IteratorWalksAcrossBlocksInAllocationOrder)
{
    std::vector<void*> given;
    for (int i = 0; i < 7; ++i)
        given.push_back(alloc());
    // A null link and index 0 start the walk; the iterator keeps its place in these two variables
    // between calls.
    ChunkLink* link = nullptr;
    int index = 0;
    std::vector<void*> walked;
    for (int i = 0; i < 7; ++i)
        walked.push_back(chunkeriterator(pool, &link, &index));
    EXPECT_EQ(walked, given);
}

TEST_F(ChunkerTest, ANewBlockIsReportedUnderTheAllocationFlag)
{
    MessageCapture capture;
    // Sets the bit directly, because parsedebugs would add its own 'I' message to the captured
    // list.
    dstruct.word[dbg::chunkalloc.word] |= dbg::chunkalloc.bit;
    testing::internal::CaptureStdout();
    // The first record makes the initial block, reported on stdout; the fifth makes the second
    // block, reported as an 'I' message.
    for (int i = 0; i < 5; ++i)
        alloc();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("chunker: records 1\n"), std::string::npos);
    EXPECT_NE(out.find("allocating initial chunk for 'records'\n"), std::string::npos);
    EXPECT_EQ(capture.texts('I'), std::vector<std::string>{"allocating new chunk for 'records' 2\n"});
}

TEST(Chunker, ChunkSwitchTracesRewindAndFree)
{
    Chunker* pool = newchunker(4, 2, "pool");
    parsedebugs("chunk");
    testing::internal::CaptureStdout();
    clearchunker(pool);
    freechunker(pool);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "clearing chunk pool\nfreeing chunk pool\n");
    free(pool->name);
    free(pool);
}

TEST(Chunker, RefusesSizesItCannotHold)
{
    MessageCapture capture;
    EXPECT_EQ(newchunker(0, 4, "a"), nullptr);
    EXPECT_EQ(newchunker(8, 40000, "b"), nullptr);
    EXPECT_EQ(capture.errors().size(), 2u);
}

}  // namespace
