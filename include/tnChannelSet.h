#pragma once
// Channel sets: named collections of recording channels saved and read as a whole.

class gList;

class tnChannelSet {
public:
    // Every channel set, in creation order; null while there is none.
    static gList* globalList;
};
