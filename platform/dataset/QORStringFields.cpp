/*
 * Converts the raw record buffers of string fields to and from UTF-8 text. Each getter reads
 * through GetData into a zero-filled local buffer and ends the text at the first zero or after
 * Size units. Each setter cuts the text to Size units with FittingPrefix, zero-fills the rest and
 * hands the buffer to SetData. GetAsStringValue goes through GetAsVariant, so a failed GetData
 * gives a null variant there and an empty string here.
 */
#include "platform/dataset/QORStringFields.h"

#include <cstring>
#include <vector>

#include "platform/os/QORTextEncoding.h"

TVariant TStringField::GetAsVariant() const {
    std::vector<char> buffer(static_cast<std::size_t>(DataSize()), '\0');
    if (!GetData(buffer.data())) return {};
    // strnlen stops at the first zero or after Size bytes, whichever comes first.
    return std::string(buffer.data(), strnlen(buffer.data(), static_cast<std::size_t>(Size())));
}

std::string TStringField::GetAsStringValue() const {
    const TVariant value = GetAsVariant();
    return value.IsNull() ? std::string() : value.AsString();
}

void TStringField::SetAsStringValue(const std::string& text) {
    std::vector<char> buffer(static_cast<std::size_t>(DataSize()), '\0');
    const std::size_t length = TQORTextEncoding::FittingPrefix(text, static_cast<std::size_t>(Size()));
    std::memcpy(buffer.data(), text.data(), length);
    SetData(buffer.data());
}

TVariant TWideStringField::GetAsVariant() const {
    // The extra unit past Size stays zero, so the buffer is zero-ended even when the stored text
    // fills all Size units.
    std::vector<char16_t> buffer(static_cast<std::size_t>(Size()) + 1, u'\0');
    if (!GetData(buffer.data())) return {};
    std::size_t length = 0;
    while (length < static_cast<std::size_t>(Size()) && buffer[length] != u'\0')
        ++length;
    return TQORTextEncoding::ToUtf8(std::u16string_view(buffer.data(), length));
}

std::string TWideStringField::GetAsStringValue() const {
    const TVariant value = GetAsVariant();
    return value.IsNull() ? std::string() : value.AsString();
}

void TWideStringField::SetAsStringValue(const std::string& text) {
    // The text is cut after converting to UTF-16, so Size counts UTF-16 code units, not UTF-8
    // bytes.
    const std::u16string wide = TQORTextEncoding::ToUtf16(text);
    std::vector<char16_t> buffer(static_cast<std::size_t>(Size()) + 1, u'\0');
    const std::size_t length = TQORTextEncoding::FittingPrefix(wide, static_cast<std::size_t>(Size()));
    std::memcpy(buffer.data(), wide.data(), length * sizeof(char16_t));
    SetData(buffer.data());
}
