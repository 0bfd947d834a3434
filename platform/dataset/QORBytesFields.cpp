/*
 * Converts byte fields between a variant and the raw data buffer. A var-bytes buffer starts with a
 * 16-bit length, so its bytes begin at offset 2.
 */
#include "platform/dataset/QORBytesFields.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

TVariant TBytesField::GetAsVariant() const {
    TBytes buffer(static_cast<std::size_t>(DataSize()));
    if (!GetData(buffer.data())) return {};
    if (DataType() != ftVarBytes) return buffer;
    std::uint16_t length;
    std::memcpy(&length, buffer.data(), sizeof length);
    // The stored length is capped at Size, so a bad length cannot read past the value bytes.
    const std::size_t kept = std::min<std::size_t>(length, static_cast<std::size_t>(Size()));
    return TBytes(buffer.begin() + 2, buffer.begin() + 2 + static_cast<std::ptrdiff_t>(kept));
}

void TBytesField::SetAsVariant(const TVariant& value) {
    const TBytes bytes = value.AsBytes();
    const std::size_t length = std::min(bytes.size(), static_cast<std::size_t>(Size()));
    // The buffer is zero-filled, which pads a short value: 3 bytes into a Size 16 fixed field
    // leave 13 zero bytes.
    TBytes buffer(static_cast<std::size_t>(DataSize()), 0);
    std::size_t start = 0;
    if (DataType() == ftVarBytes) {
        const auto stored = static_cast<std::uint16_t>(length);
        std::memcpy(buffer.data(), &stored, sizeof stored);
        start = 2;
    }
    std::copy_n(bytes.begin(), length, buffer.begin() + static_cast<std::ptrdiff_t>(start));
    SetData(buffer.data());
}
