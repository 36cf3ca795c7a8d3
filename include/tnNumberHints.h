#pragma once
// tnNumberHints: what a list's naming has learnt of its numbered names. Per base (the name a
// number is appended to) and first number tried, a number n such that every base + i with
// first <= i < n is known taken, so that the n-th object of one name is not numbered by trying
// every lower number again. The list tells it of each name no object bears any more (freed), which
// lowers the numbers that name could have been numbered from.
#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class tnNumberHints {
public:
    // The most digits a number has; a longer digit run is read as no number.
    static constexpr size_t DIGITS = 10;

    // The number to try first: first while nothing is known.
    int firstFree(const std::string& base, int first = 0) const;
    // base + number was found free after every number from first up to it was found taken. A
    // negative first or a number below it is refused with an error.
    void numberedFrom(const std::string& base, int number, int first = 0);
    // No object bears the name any more: "arm2_10" frees 10 of "arm2_" and 0 of "arm2_1".
    void freed(const std::string& name);
    void clear();
    bool empty() const { return m_free.empty(); }

private:
    // Per base, (first number tried, number known free from) pairs; one or two at most.
    std::unordered_map<std::string, std::vector<std::pair<int, int>>> m_free;
};
