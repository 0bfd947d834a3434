/*
 * Decodes base64 text into raw bytes and wraps them as the STRING result of a MIMETOBIN node.
 * GetValue and GetDataSize each decode the child's current value on their own, sharing only
 * QORDecodeBase64, so the reported size is the byte count of the same decoding.
 */
#include "engine/sql/functions/QORExprNodeBlob.h"

#include "engine/core/QORUndoGuard.h"

namespace {

// The 6-bit value of a base64 character; -1 outside the alphabet.
int SextetOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

} // namespace

std::string QORDecodeBase64(std::string_view text) {
    std::string bytes;
    // Every 4 characters carry 3 bytes; the extra 2 covers a final partial group.
    bytes.reserve(text.size() / 4 * 3 + 2);
    std::uint32_t bits = 0;
    int bitCount = 0;
    for (const char c : text) {
        if (c == '=') break;
        const int sextet = SextetOf(c);
        if (sextet < 0) continue;
        // Only the last 24 bits are kept, which is enough because at most 13 bits are ever
        // waiting; for example 3 characters give 18 bits, which emit 2 bytes and leave 2 bits
        // unused.
        bits = (bits << 6 | static_cast<std::uint32_t>(sextet)) & 0xFFFFFF;
        bitCount += 6;
        // A lone final character adds only 6 bits, so it never reaches a byte and is dropped.
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes.push_back(static_cast<char>(bits >> bitCount & 0xFF));
        }
    }
    return bytes;
}

const TQORVariant& TQORExprNodeBlob::GetValue() {
    TQORUndoGuard clear([&] { value_.Clear(bdtString); });
    const TQORVariant& text = Child(0).GetValue();
    // Clearing first makes the NULL and empty paths return a NULL of type STRING.
    value_.Clear(bdtString);
    if (text.IsNull()) return value_;
    std::string bytes = QORDecodeBase64(text.AsString());
    if (bytes.empty()) return value_;
    // The bytes may hold zeros: the value keeps all of them and a terminating zero.
    const auto size = static_cast<std::int32_t>(bytes.size()) + 1;
    value_.SetDataPointer(bytes.c_str(), size, true, bdtString);
    return value_;
}

std::int32_t TQORExprNodeBlob::GetDataSize() const {
    const TQORVariant& text = Child(0).GetValue();
    // The terminating zero is not counted, and a NULL argument has size 0.
    return text.IsNull() ? 0 : static_cast<std::int32_t>(QORDecodeBase64(text.AsString()).size());
}
