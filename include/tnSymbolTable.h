#pragma once
// The description language's variables: a fixed table of 32 hash buckets of records that live
// until the process ends. New records go to the head of their bucket.
#include "tnValue.h"

// Room of a variable's name, terminator included.
constexpr int SYMBOL_NAME_SIZE = 80;
constexpr int SYMBOL_BUCKETS = 32;

struct SYMBOL {
    char name[SYMBOL_NAME_SIZE];
    tnValue value;  // undefined when installed
    SYMBOL* next;   // next record of the same bucket
};

extern SYMBOL* symtab[SYMBOL_BUCKETS];

// The low five bits of the sum of the name's bytes.
int hashsymbol(const char* name);
// The record of that name, or null.
SYMBOL* lookupsymbol(const char* name);
// A new record of that name at the head of its bucket, without looking for an existing one. Null
// when it cannot be made, also for a null name or one longer than SYMBOL_NAME_SIZE - 1.
SYMBOL* installsymbol(const char* name);
// The record of that name, installed when missing; "can't install symbol!\n" and null on failure.
SYMBOL* getsymbol(const char* name);
