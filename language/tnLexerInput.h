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
    int textLength = 0;            // string input: bytes before its terminating zero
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

// Reads the current input straight from its buffer (or string) while it lasts and through lexget
// beyond, so that a token costs no call per character. Any other lexer call that reads or moves
// the position, or changes the input, must come after store(); the next get() takes the input up
// again.
class LexScanner {
public:
    LexScanner() = default;
    ~LexScanner() { store(); }
    LexScanner(const LexScanner&) = delete;
    LexScanner& operator=(const LexScanner&) = delete;

    // The first character of a token from in, the current input: the held-back one if there is
    // one, else the next.
    int start(lexinput* in)
    {
        int held = in->held;
        in->held = -1;
        load(in);
        return held >= 0 ? held : get();
    }
    // Inlined always: a call per character is what the scanner is for avoiding.
    [[gnu::always_inline]] int get() { return next_ < end_ ? *next_++ : refill(); }
    // c comes back at the next get; the buffer waits behind it.
    void hold(int c)
    {
        store();
        lexhold(c);
    }
    // The buffered bytes not read yet (none with a held character or a caller-owned file).
    const unsigned char* next() const { return next_; }
    const unsigned char* end() const { return end_; }
    // Marks the buffered bytes before to as read.
    void skipTo(const unsigned char* to) { next_ = to; }
    // Hands the read position back to the input and lets go of its buffer.
    void store()
    {
        if (in_)
            in_->pos = static_cast<int>(next_ - base_);
        in_ = nullptr;
        next_ = end_ = nullptr;
    }

private:
    void load(lexinput* in)
    {
        if (!in || in->held >= 0 || in->callerOwnsFile)
            return;  // lexget reads these
        in_ = in;
        base_ = reinterpret_cast<const unsigned char*>(in->mode == LEX_STRING_INPUT ? in->text
                                                                                    : in->data);
        end_ = base_ + (in->mode == LEX_STRING_INPUT ? in->textLength : in->count);
        next_ = base_ + in->pos;
    }
    int refill();

    lexinput* in_ = nullptr;
    const unsigned char* base_ = nullptr;
    const unsigned char* next_ = nullptr;
    const unsigned char* end_ = nullptr;
};
