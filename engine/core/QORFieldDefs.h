#pragma once
// The field definitions of a table and the record layout that follows from them: a null bitmap
// of ceil(count / 8) bytes, then every field at its offset without alignment. The stored record
// is the same layout with each BLOB reference packed into 6 bytes instead of 10.
#include "engine/core/QORFieldDef.h"
#include "engine/core/QORMetaObjectDefs.h"

class TQORFieldDefs : public TQORMetaObjectDefs {
public:
    TQORMetaObjectDef& AddCreated() override { return Add(std::make_unique<TQORFieldDef>()); }
    TQORFieldDef& Field(std::int32_t index) const { return static_cast<TQORFieldDef&>(Items(index)); }
    TQORFieldDef& AddField(std::string_view name, TQORFieldDataType fieldType, std::int32_t size = 0);

    // Assigns MemoryOffset, StoredOffset and TableFieldNo by running sums from the bitmap size.
    virtual void CalcOffsets();
    std::int32_t NullBitmapSize() const { return (Count() + 7) / 8; }
    std::int32_t MemoryRecordSize() const;
    std::int32_t StoredRecordSize() const;
};
