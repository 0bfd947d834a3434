#pragma once
// Field values as the rows of query execution carry them. A BLOB field (memo, wide memo, binary)
// travels as its content, uncompressed, in a value of the field's type: a record holds only a
// reference into its own table's BLOB storage, which means nothing in another table.
#include <cstdint>
#include <vector>

#include "engine/core/QORCursor.h"

// The value of table field fieldNo of the cursor's current record.
TQORVariant QORReadRowValue(TQORCursor& cursor, std::int32_t fieldNo);
// Stores value into table field fieldNo of the cursor's record buffer; a BLOB field's content
// goes into the table's BLOB storage.
void QORWriteRowValue(TQORCursor& cursor, std::int32_t fieldNo, const TQORVariant& value);

// Every table field of the cursor's current record, in order.
void QORReadRow(TQORCursor& cursor, std::vector<TQORVariant>& row);
// Appends a record of the values (one per table field, in order) to a work table.
void QORAppendRow(TQORCursor& cursor, const std::vector<TQORVariant>& row);
