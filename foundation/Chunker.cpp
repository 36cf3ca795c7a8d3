/*
 * Hands out fixed-size records from a chain of equal blocks, so that many small records need few
 * allocations. newchunker makes a pool without blocks; chunkeralloc adds them on demand and cuts
 * runs of adjacent records from the current one. The position is pool->current plus pool->used,
 * the slots taken in that block. clearchunker rewinds the position and keeps the chain, while
 * freechunker gives the blocks back.
 */
#include "Chunker.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Dstruct.h"
#include "tnArguments.h"
#include "tnMessages.h"

namespace {

size_t blockBytes(const Chunker* pool)
{
    return static_cast<size_t>(pool->recsize) * static_cast<size_t>(pool->perblock);
}

// calloc leaves next null, which marks the end of the chain.
ChunkLink* newLink(const Chunker* pool)
{
    ChunkLink* link = static_cast<ChunkLink*>(calloc(1, sizeof(ChunkLink)));
    link->block = static_cast<char*>(calloc(1, blockBytes(pool)));
    return link;
}

int blockCount(const Chunker* pool)
{
    int count = 0;
    for (ChunkLink* link = pool->head; link; link = link->next)
        ++count;
    return count;
}

}  // namespace

Chunker* newchunker(int recordSize, int recordsPerBlock, const char* name)
{
    // Both sizes are kept in shorts, hence the limit of 32767.
    if (recordSize < 1 || recordSize > 32767 || recordsPerBlock < 1 || recordsPerBlock > 32767) {
        error("bad chunk sizes for '%s': %d x %d\n", name ? name : "", recordSize, recordsPerBlock);
        return nullptr;
    }
    Chunker* pool = static_cast<Chunker*>(calloc(1, sizeof(Chunker)));
    pool->recsize = static_cast<short>(recordSize);
    pool->perblock = static_cast<short>(recordsPerBlock);
    pool->name = strdup(name ? name : "");
    return pool;
}

void* chunkeralloc(Chunker* pool, int n)
{
    if (!tnGiven(pool, __func__, "pool"))
        return nullptr;
    bool trace = debugOn(dbg::chunkalloc);
    if (trace)
        printf("chunker: %s %d\n", pool->name, n);
    // A run has to lie in one block, so it can't be longer than perblock.
    if (n > pool->perblock || n < 1) {
        error("%s: %d records of '%s', which takes 1 to %d at once\n", __func__, n, pool->name,
              pool->perblock);
        return nullptr;
    }
    if (pool->head == nullptr) {
        if (trace)
            printf("allocating initial chunk for '%s'\n", pool->name);
        pool->head = pool->current = newLink(pool);
        pool->used = 0;
    }
    // A run is not split: with perblock 10, used 8 and n 3, 11 > 10, so the two free slots are
    // passed over and the run starts at slot 0 of the next block.
    if (pool->used + n > pool->perblock) {
        // A block after the current one exists only once clearchunker has rewound the pool; it is
        // wiped and used again.
        if (pool->current->next) {
            if (trace)
                printf("advancing chunk block for '%s'\n", pool->name);
            pool->current = pool->current->next;
            memset(pool->current->block, 0, blockBytes(pool));
        } else {
            if (trace)
                info("allocating new chunk for '%s' %d\n", pool->name, blockCount(pool) + 1);
            pool->current->next = newLink(pool);
            pool->current = pool->current->next;
        }
        pool->used = 0;
    }
    char* record = pool->current->block + static_cast<size_t>(pool->recsize) * pool->used;
    pool->used = static_cast<short>(pool->used + n);
    return record;
}

void* chunkeriterator(Chunker* pool, ChunkLink** link, int* index)
{
    if (!tnGiven(pool, __func__, "pool") || !tnGiven(link, __func__, "link") ||
        !tnGiven(index, __func__, "index"))
        return nullptr;
    // A record number the pool never handed out would read outside the block.
    if (*link != nullptr && !tnInRange(*index, pool->perblock + 1L, __func__, "record"))
        return nullptr;
    if (*link == nullptr) {
        *link = pool->head;
        *index = 0;
    } else if (*index == pool->perblock) {
        *link = (*link)->next;
        *index = 0;
    }
    // At the end *link is null again, the same as at the start, so one more call begins a new
    // walk.
    if (*link == nullptr)
        return nullptr;
    return (*link)->block + static_cast<size_t>(pool->recsize) * (*index)++;
}

void clearchunker(Chunker* pool)
{
    if (pool == nullptr)
        return;
    if (debugOn(dbg::chunk))
        printf("clearing chunk %s\n", pool->name);
    // The blocks stay, so later calls give out the same memory; nobody may still hold an earlier
    // record.
    pool->current = pool->head;
    pool->used = 0;
}

void freechunker(Chunker* pool)
{
    if (pool == nullptr)
        return;
    if (debugOn(dbg::chunk))
        printf("freeing chunk %s\n", pool->name);
    for (ChunkLink* link = pool->head; link;) {
        ChunkLink* next = link->next;
        free(link->block);
        free(link);
        link = next;
    }
    // With head null, the next chunkeralloc starts a new chain in the same pool.
    pool->head = pool->current = nullptr;
    pool->used = 0;
}
