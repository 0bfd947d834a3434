/*
 * Creates field definitions and lays them out in the record. CalcOffsets gives each field its
 * offsets and number by running sums that start after the null bitmap, and the size functions
 * repeat those sums. Offsets are valid only after CalcOffsets has run on the current fields.
 */
#include "engine/core/QORFieldDefs.h"

#include "engine/core/QORException.h"

TQORFieldDef& TQORFieldDefs::AddField(std::string_view name, TQORFieldDataType fieldType, std::int32_t size) {
    auto def = std::make_unique<TQORFieldDef>();
    def->Name = std::string(name);
    def->SetFieldType(fieldType, size);
    return static_cast<TQORFieldDef&>(Add(std::move(def)));
}

void TQORFieldDefs::CalcOffsets() {
    // Sizes are at most QOR_MAX_FIELD_SIZE each; the sums are checked against the 32-bit range.
    std::int64_t memory = NullBitmapSize(), stored = NullBitmapSize();
    for (std::int32_t i = 0; i < Count(); ++i) {
        auto& f = Field(i);
        f.MemoryOffset = static_cast<std::int32_t>(memory);
        f.StoredOffset = static_cast<std::int32_t>(stored);
        f.TableFieldNo = i;
        memory += f.MemoryDataSize;
        stored += f.StoredDataSize;
        if (memory > INT32_MAX) throw EQORException(30007, "record size");
    }
}

std::int32_t TQORFieldDefs::MemoryRecordSize() const {
    std::int64_t size = NullBitmapSize();
    for (std::int32_t i = 0; i < Count(); ++i)
        size += Field(i).MemoryDataSize;
    return static_cast<std::int32_t>(size);
}

std::int32_t TQORFieldDefs::StoredRecordSize() const {
    std::int64_t size = NullBitmapSize();
    for (std::int32_t i = 0; i < Count(); ++i)
        size += Field(i).StoredDataSize;
    return static_cast<std::int32_t>(size);
}
