#pragma once
// Inside the lexer: one input of the lexer's stack and the character reading over the current one.
#include <cstdio>
#include <memory>
#include <string>

// Bytes read from a file per block, and the most of a line's beginning kept across a refill.
constexpr int LEX_BLOCK = 1024;

enum LexMode { LEX_FILE = 0, LEX_STRING_INPUT = 1, LEX_REGION = 2 };

struct lexinput {
    lexinput() = default;
    lexinput(const lexinput&) = delete;
    lexinput& operator=(const lexinput&) = delete;
    ~lexinput();

    FILE* file = nullptr;
    const char* text = nullptr;    // string input
    bool callerOwnsFile = false;   // read one character at a time, never closed here
    int regionLength = 0;          // region: bytes not yet read into the buffer
    int regionTotal = 0;           // region: its whole length
    long size = 0;                 // file: its size (0 unknown); region: where it starts
    bool named = false;            // string input has no name
    std::string name;
    std::string regionName;
    bool hasAux = false;
    std::string auxPath;
    std::string prefix;
    int mode = LEX_FILE;
    int flags = 0;                 // bit 0: size unknown, progress by line only
    int line = 0;
    // <= 0: minus the index where the line starts in data (or text); > 0: that many characters
    // of the line's beginning are kept in saved.
    int lineStart = 0;
    int pos = 0;                   // next index in data (or text)
    int count = 0;                 // valid bytes in data
    bool exhausted = false;        // nothing more to read after data
    bool ended = false;            // dolex met the end of this input
    int held = -1;                 // character read ahead and given back, -1 when none
    bool included = false;         // below is the includer (else the outer input)
    std::unique_ptr<lexinput> below;
    char saved[LEX_BLOCK];
    char data[LEX_BLOCK + 1];
};

// The current input, null when none.
lexinput* lexcurrent();
// The next character of the current input (the held-back one first), 0 at its end.
int lexget();
// Gives a character back to be read again by the next lexget.
void lexhold(int c);
