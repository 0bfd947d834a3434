#pragma once
// Access to fields of a record buffer: the null bitmap (field n is null when bit n mod 8 of byte
// n div 8 is set) and the exchange with the component layer's field buffers, which are wider for
// four field types: SHORTINT as a 16-bit integer, CARDINAL as a 64-bit integer, SINGLE and
// EXTENDED as doubles.
#include <cstdint>

#include "engine/core/QORFieldDefs.h"

bool IsFieldNull(std::int32_t fieldNo, const std::uint8_t* recordBuffer);
void SetFieldNull(bool isNull, std::int32_t fieldNo, std::uint8_t* recordBuffer);

// False for a null field; true without copying when destination is null or the field is a BLOB.
bool GetFieldData(std::int32_t fieldNo, const TQORFieldDefs& fieldDefs, void* destination,
                  const std::uint8_t* recordBuffer);
// A null source, or an empty string, makes the field null. A value that does not fit the slot's
// type (SHORTINT from 16 bits, CARDINAL from 64, SINGLE from a double) fails with 30051 rather
// than being cut; a text longer than its slot is cut at a character boundary.
void SetFieldData(std::int32_t fieldNo, const TQORFieldDefs& fieldDefs, const void* source,
                  std::uint8_t* recordBuffer);
// Byte comparison; nil buffers fail with 10122 / 10123.
bool RecordsEqual(const std::uint8_t* buffer1, const std::uint8_t* buffer2, std::int32_t size);
// Copies a value into a field's slot, cutting a text that is longer than the slot at a character
// boundary; the value must already have the field's base type.
void QORStoreValueInSlot(const TQORFieldDef& field, const TQORVariant& value, std::uint8_t* recordBuffer);
