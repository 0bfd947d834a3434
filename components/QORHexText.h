#pragma once
// Bytes as hexadecimal text, the form in which export writes byte columns and binary BLOBs and
// import reads them: two digits a byte, upper case when written, either case when read.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

std::string QORHexText(const std::uint8_t* bytes, std::size_t count);
// Nothing when the text is not an even number of hexadecimal digits.
std::optional<std::vector<std::uint8_t>> QORParseHexText(std::string_view text);
