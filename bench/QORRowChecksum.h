#pragma once
// A checksum of the rows a query read, the same whichever engine read them: every column as text
// (NULL as an empty text, a Boolean as "1" or "0"), each row hashed with 64-bit FNV-1a. Rows of a
// query without an order add up (the engines may deliver them in different orders); rows of an
// ordered query are chained, so that the order counts too.
#include <cstdint>
#include <string_view>

class TQORRowChecksum {
public:
    explicit TQORRowChecksum(bool ordered) : ordered_(ordered) {}

    void AddColumn(std::string_view text);
    // Ends the row whose columns were added since the last one.
    void EndRow();

    std::int64_t Rows() const { return rows_; }
    std::uint64_t Value() const { return value_; }

private:
    static constexpr std::uint64_t kOffset = 14695981039346656037ull;
    static constexpr std::uint64_t kPrime = 1099511628211ull;

    bool ordered_;
    std::uint64_t row_ = kOffset;
    std::uint64_t value_ = 0;
    std::int64_t rows_ = 0;
};
