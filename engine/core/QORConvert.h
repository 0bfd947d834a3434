#pragma once
// Conversion of a raw value buffer from one base data type to another (records, keys, expression
// nodes and TQORVariant all rest on it). Pairs without a rule fail with 30052 "Cannot cast from
// '%s' to '%s'"; a rule that cannot convert the value (a text that is no number or date, a number
// outside the target's range) fails with 30051 and the same message.
//
// Narrowing never changes a value silently: an integer, float, date or time that does not fit the
// target type fails with 30051 instead of keeping the low bits of its pattern.
#include <cstdint>

#include "engine/core/QORDataTypes.h"
#include "engine/core/QORMemoryManager.h"

// Returns a new buffer of the target type and its byte size in resultSize. Strings come back
// zero-terminated with their terminator counted; a conversion may give the empty string (size 1,
// or 2 for wide strings).
TQORBuffer ConvertBuffer(const void* source, std::int32_t sourceSize, TQORBaseDataType sourceType,
                         std::int32_t& resultSize, TQORBaseDataType targetType);

// A copy of the bytes in a new engine buffer.
TQORBuffer QORCopyBuffer(const void* source, std::int32_t size);
