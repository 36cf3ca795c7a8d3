#pragma once
// The numbers a text holds, and the text with one of them made bad: not finite (1e999, -1e999,
// (1e999-1e999)) or, for a whole number, beyond an int (3e9). For the tables that show readers
// refuse such numbers.
#include <cctype>
#include <string>
#include <vector>

namespace numbervariants {

// A number of a text: where it starts and how long it is, a unit that follows it (sec, deg, cm)
// with it.
struct Literal {
    size_t at, length;
};

// The numbers of text, not those that are part of a name ("arm.1", "m0", "v60"). A file's
// numbers (inFile) take their sign with them and may stand between double quotes; a statement's
// do not.
inline std::vector<Literal> literals(const std::string& text, bool inFile = false)
{
    std::vector<Literal> found;
    bool quoted = false;
    auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"')
            quoted = !quoted;
        if ((quoted && !inFile) || !digit(c))
            continue;
        const char before = i ? text[i - 1] : ' ';
        const bool inName = std::isalnum(static_cast<unsigned char>(before)) || before == '_' || before == '.';
        size_t end = i;
        while (end < text.size() && (digit(text[end]) || text[end] == '.'))
            ++end;
        if (end + 1 < text.size() && (text[end] == 'e' || text[end] == 'E') &&
            (digit(text[end + 1]) || ((text[end + 1] == '-' || text[end + 1] == '+') && end + 2 < text.size() &&
                                      digit(text[end + 2]))))
            for (end += 2; end < text.size() && digit(text[end]);)
                ++end;
        while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end])))
            ++end;
        const bool signed_ = inFile && i > 0 && (text[i - 1] == '-' || text[i - 1] == '+');
        if (!inName)
            found.push_back({signed_ ? i - 1 : i, end - i + (signed_ ? 1 : 0)});
        i = end - 1;
    }
    return found;
}


#if defined(__SANITIZE_ADDRESS__)
#define TARN_NUMBER_VARIANTS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARN_NUMBER_VARIANTS_SANITIZED 1
#endif
#endif

// Whether the number at place (of count in its value or line) is made bad in this build. The plain
// build tries every number. Under the sanitizers, where each reading costs ten times as much, the
// tables try each value's first number and its whole numbers: every reader's path and check still
// runs there, and the plain build sees that no number of a value slips past.
inline bool tried(size_t place, size_t count, bool whole)
{
#ifdef TARN_NUMBER_VARIANTS_SANITIZED
    (void)count;
    return whole || place == 0;
#else
    (void)place, (void)count, (void)whole;
    return true;
#endif
}

// The ways a number is made bad; a whole number also beyond an int. A statement makes a NaN; a
// file writes it as its reader reads one ("nan" as strtof reads it). Under the sanitizers the NaN
// alone, which every comparison lets through, stands for the three.
inline std::vector<const char*> badNumbers(bool whole, const char* nan = "(1e999-1e999)")
{
#ifdef TARN_NUMBER_VARIANTS_SANITIZED
    std::vector<const char*> bad = {nan};
#else
    std::vector<const char*> bad = {"1e999", "-1e999", nan};
#endif
    if (whole)
        bad.push_back("3e9");
    return bad;
}

inline std::string replaced(const std::string& text, const Literal& literal, const char* number)
{
    return std::string(text).replace(literal.at, literal.length, number);
}

}  // namespace numbervariants
