#pragma once
// A pool of fixed-size records handed out from a chain of equal blocks, rewound between files and
// released all at once. Records are never freed one by one.

struct ChunkLink {
    char* block;
    ChunkLink* next;
};

struct Chunker {
    short recsize;
    short perblock;
    short used;
    ChunkLink* head;
    ChunkLink* current;
    char* name;
};

// A new empty pool; null (with an error) for sizes outside 1..32767.
Chunker* newchunker(int recordSize, int recordsPerBlock, const char* name);
// Room for n consecutive records; null with an error when n is not within 1..perblock.
void* chunkeralloc(Chunker* pool, int n);
// The next record in allocation order; start with *link null. A record number the pool never
// handed out (outside 0..perblock) is refused with an error and null.
void* chunkeriterator(Chunker* pool, ChunkLink** link, int* index);
void clearchunker(Chunker* pool);
void freechunker(Chunker* pool);
