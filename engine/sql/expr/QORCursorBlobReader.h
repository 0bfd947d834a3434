#pragma once
// Reads MEMO and WIDEMEMO texts (and the content of any BLOB field) of a cursor's records through
// the cursor's table data: the stored bytes of the field's value are fetched and decompressed with
// the field's algorithm.
#include "engine/sql/expr/QORRecordBlobReader.h"

class TQORCursor;

class TQORCursorBlobReader : public TQORRecordBlobReader {
public:
    explicit TQORCursorBlobReader(TQORCursor& cursor) : cursor_(cursor) {}

    // An empty value reads as null; 30115 when the field is not one of the cursor's table fields.
    void ReadText(const TQORFieldDef& field, const std::uint8_t* record, TQORVariant& value) override;
    // The field's whole content, uncompressed, as a value of the given type; empty reads as null.
    void ReadContent(const TQORFieldDef& field, const std::uint8_t* record, TQORVariant& value,
                     TQORBaseDataType type);

private:
    TQORCursor& cursor_;
};
