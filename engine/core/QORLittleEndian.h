#pragma once
// Little-endian integers and floats inside byte buffers (file structures are little-endian
// whatever the host). memcpy keeps unaligned access defined.
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

template <typename T>
requires std::is_arithmetic_v<T>
inline T QORReadLE(const void* p) {
    static_assert(std::endian::native == std::endian::little, "big-endian hosts need byte swapping here");
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
requires std::is_arithmetic_v<T>
inline void QORWriteLE(void* p, T v) {
    static_assert(std::endian::native == std::endian::little, "big-endian hosts need byte swapping here");
    std::memcpy(p, &v, sizeof v);
}
