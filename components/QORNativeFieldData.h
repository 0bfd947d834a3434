#pragma once
// The exchange of field values between a cursor's record buffer and the dataset framework's
// native buffer forms. They agree for most types; they differ for BYTE and the narrow
// auto-increment types (widened to the framework's 16 and 32 bits), DATETIME (day number and
// milliseconds in the record, one millisecond count as a double in the framework), BYTES (no
// trailing byte in the framework) and VARBYTES (a 16-bit length in front in the framework).
#include <cstdint>

#include "engine/core/QORFieldDefs.h"

// Copies field fieldNo of record into the native form at destination (which may be nullptr);
// false when the field is NULL or holds the empty date.
bool QORReadNativeField(const TQORFieldDefs& fields, std::int32_t fieldNo, const std::uint8_t* record,
                        void* destination);
// Stores a native value into field fieldNo of record; nullptr stores NULL.
void QORWriteNativeField(const TQORFieldDefs& fields, std::int32_t fieldNo, std::uint8_t* record,
                         const void* source);
