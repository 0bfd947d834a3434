#pragma once
// An index definition: its ordered columns, uniqueness, and the root page of its B-tree.
// Temporary indexes (built for one session) carry run-time fields that are never persisted.
//
// Stream form after the definition header: IndexKind, Unique, Primary (u8 each), column count
// (i32), RootPageNo (i32), then per column: field name (length byte and characters),
// Descending (u8), CaseInsensitive (u8), MaxIndexedSize (i32).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/QORMetaObjectDef.h"

struct TQORIndexColumn {
    std::string FieldName;
    bool Descending = false;
    bool CaseInsensitive = false;
    std::int32_t MaxIndexedSize = 20; // leading bytes of a string value that a key keeps
    bool operator==(const TQORIndexColumn&) const = default;
};

class TQORIndexDef : public TQORMetaObjectDef {
public:
    void Assign(const TQORMetaObjectDef& source) override;
    void LoadFromStream(TQORStream& stream) override;
    void SaveToStream(TQORStream& stream) const override;
    std::unique_ptr<TQORMetaObjectDef> Clone() const override {
        return std::make_unique<TQORIndexDef>(*this);
    }

    // Three lists of equal length (10278 / 10279 "Error - different lists length. L1 = %d, L2 = %d"):
    // a column is descending for "DESC" and case-insensitive for "NO_CASE".
    void SetColumns(const std::vector<std::string>& fieldNames, const std::vector<std::string>& directions,
                    const std::vector<std::string>& caseModes);

    std::uint8_t IndexKind = 0;
    std::vector<TQORIndexColumn> Columns;
    bool Unique = false;
    bool Primary = false;
    std::int32_t RootPageNo = -1;
    bool Temporary = false;
    std::int32_t OwnerSessionID = -1;
    std::int32_t ChangeCounter = 0;
};
