#pragma once
// Channel sets: named collections of recording channels saved and read as a whole.

#include <cstdio>

class gList;

class tnChannelSet {
public:
    // Every channel set, in creation order; null while there is none.
    static gList* globalList;
};

// Registers the channel-set keywords; run once by the start-up, after the core language. 1.
int InitChannelParseTab();

// Saves the channel set of every channel-set motion on a timeline into the open archive and, with
// a file, writes their "channelset" references to it; the number of sets saved.
int ArchiveChannelSetMotions(FILE* file);
