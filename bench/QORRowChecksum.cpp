#include "bench/QORRowChecksum.h"

void TQORRowChecksum::AddColumn(std::string_view text) {
    for (const char ch : text) {
        row_ ^= static_cast<unsigned char>(ch);
        row_ *= kPrime;
    }
    // A separator, so that ("ab", "c") and ("a", "bc") differ.
    row_ ^= 0x1f;
    row_ *= kPrime;
}

void TQORRowChecksum::EndRow() {
    value_ = ordered_ ? value_ * kPrime + row_ : value_ + row_;
    row_ = kOffset;
    ++rows_;
}
