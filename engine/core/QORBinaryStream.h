#pragma once
// Whole items on a stream, as the metadata and value stream forms transfer them: the helpers
// raise the item's error code when a read or write falls short, with the stream layer's
// messages; integers are little-endian.
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/QORStream.h"


// Transfers exactly count bytes or raises errorCode with "Cannot read from stream. ..." or
// "Cannot write to stream. ...".
void QORReadExact(TQORStream& stream, void* buffer, std::int64_t count, int errorCode);
void QORWriteExact(TQORStream& stream, const void* buffer, std::int64_t count, int errorCode);

template <typename T>
requires std::is_integral_v<T> T QORReadInt(TQORStream& stream, int errorCode) {
    std::uint8_t bytes[sizeof(T)];
    QORReadExact(stream, bytes, sizeof(T), errorCode);
    std::make_unsigned_t<T> value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value = static_cast<std::make_unsigned_t<T>>(
            value | (static_cast<std::make_unsigned_t<T>>(bytes[i]) << (8 * i)));
    return static_cast<T>(value);
}

template <typename T>
requires std::is_integral_v<T>
void QORWriteInt(TQORStream& stream, T value, int errorCode) {
    std::uint8_t bytes[sizeof(T)];
    const auto u = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<std::uint8_t>(u >> (8 * i));
    QORWriteExact(stream, bytes, sizeof(T), errorCode);
}

// Reads count bytes as text after checking that the stream holds them, so that a damaged length
// never drives a large allocation.
std::string QORReadText(TQORStream& stream, std::int64_t count, int errorCode);
