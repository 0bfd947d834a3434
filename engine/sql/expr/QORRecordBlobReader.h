#pragma once
// Reads the text of a MEMO or WIDEMEMO field of a record buffer through the BLOB storage of the
// record's table (a record buffer holds only the BLOB reference).
#include <cstdint>

#include "engine/core/QORFieldDef.h"
#include "engine/core/QORVariant.h"

class TQORRecordBlobReader {
public:
    virtual ~TQORRecordBlobReader() = default;
    // Sets value to the field's whole text: a STRING for MEMO, a WIDESTRING for WIDEMEMO.
    virtual void ReadText(const TQORFieldDef& field, const std::uint8_t* record, TQORVariant& value) = 0;
};
