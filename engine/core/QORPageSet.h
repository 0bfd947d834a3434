#pragma once
// A set of page numbers as one bit per page up to the highest number held: a transaction that
// touches hundreds of thousands of pages keeps its sets in a few dozen kilobytes (a file's page
// count over eight bytes at most), where a hash set would need tens of megabytes.
#include <cstdint>
#include <vector>

class TQORPageSet {
public:
    // True when pageNo was not in the set yet (pageNo >= 0).
    bool Insert(std::int32_t pageNo) {
        const auto word = static_cast<std::size_t>(pageNo) / 64;
        if (word >= words_.size()) words_.resize(word + 1, 0);
        const std::uint64_t bit = std::uint64_t{1} << (pageNo % 64);
        if (words_[word] & bit) return false;
        words_[word] |= bit;
        ++count_;
        return true;
    }
    // True when pageNo was in the set.
    bool Erase(std::int32_t pageNo) {
        if (!Contains(pageNo)) return false;
        words_[static_cast<std::size_t>(pageNo) / 64] &= ~(std::uint64_t{1} << (pageNo % 64));
        --count_;
        return true;
    }
    bool Contains(std::int32_t pageNo) const {
        const auto word = static_cast<std::size_t>(pageNo) / 64;
        return pageNo >= 0 && word < words_.size() && (words_[word] >> (pageNo % 64)) & 1;
    }
    bool Empty() const { return count_ == 0; }
    std::size_t Count() const { return count_; }
    // The page numbers in ascending order.
    std::vector<std::int32_t> InOrder() const {
        std::vector<std::int32_t> pages;
        pages.reserve(count_);
        for (std::size_t word = 0; word < words_.size(); ++word)
            for (std::uint64_t bits = words_[word]; bits != 0; bits &= bits - 1)
                pages.push_back(static_cast<std::int32_t>(word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))));
        return pages;
    }

private:
    std::vector<std::uint64_t> words_;
    std::size_t count_ = 0;
};
