#pragma once
// The key description of a record index: how an index key is built from a record buffer and how
// two keys are ordered.
//
// A key is one part per index column, in column order. A part is a null-flag byte (1 = null, 0 =
// a value follows) and the field's bytes in the record layout: MemoryDataSize bytes, or, for a
// string column wider than its MaxIndexedSize, a truncated part of MaxIndexedSize bytes followed
// by 2 zero bytes. A truncated part is cut at a character boundary (a wide string at an even byte
// count, never between the halves of a surrogate pair), so the stored prefix is always a
// well-formed, terminated string and a comparison never reads past the part.
//
// Order: part by part with CompareBuffers (the column's base type, case flag and compare length;
// a null sorts before every value), negated for a descending column. The tree's order is the
// order of the full values; only entries that are equal in full are ordered by record ID.
//
// A truncated part whose prefix may have been cut cannot always be ordered by its prefix: the
// collation weighs base letters over accents over case across the whole string, so an accent or
// case difference inside the prefix, or a character cut at its end, may be outweighed by what was
// cut off. Such a part decides only what every continuation of both prefixes would decide (the
// prefixes differ in base letters where both have them, TQORCollation::ComparePrefixes); anything
// else is a truncated tie, where CompareKeys stops, and ResolveTruncatedTie orders the full values
// of all compared parts, read from the records. Parts that were not cut compare as whole values,
// exactly as before, so the order of keys that fit their indexed size is unchanged.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/btree/QORBTreeKeyRef.h"
#include "engine/core/QORDataTypes.h"
#include "engine/core/QORRecordID.h"

class TQORFieldDefs;
class TQORIndexDef;
class TQORTableData;

// What a record index hands the tree with a search key: the full record the key was built from
// (null when only the search's record ID names it) and the session to read records in.
struct TQORRecordKeyContext {
    const std::uint8_t* recordBuffer = nullptr;
    int sessionID = -2;
};

struct TQORRecordKeyPart {
    int KeyOffset = 0;   // of the null flag in the key
    int FieldOffset = 0; // of the field's data in the record buffer
    int FieldNo = 0;
    int PartSize = 0;     // null flag and stored data
    int FullDataSize = 0; // MemoryDataSize of the field
    bool Truncated = false;
    int StoredLimit = 0; // bytes of the value a truncated part keeps
    int TieLength = 0;   // a truncated prefix at least this long may have been cut
    TQORBaseDataType DataType = bdtNone;
    bool Descending = false;
    bool CaseInsensitive = false;
    int CompareLength = -1; // characters compared, -1 = whole values
};

// Reads a record into a record buffer; false when it does not exist.
using TQORRecordReader =
    std::function<bool(int sessionID, const TQORRecordID& recordID, std::uint8_t* buffer)>;

class TQORRecordKeyRef : public TQORBTreeKeyRef {
public:
    // Fails with 20295 for a BLOB column, 20043 for a column naming no field. Records are read
    // through the table's record manager.
    TQORRecordKeyRef(const TQORFieldDefs& fieldDefs, const TQORIndexDef& indexDef, TQORTableData& table);
    // The same over records read by `reader`, for a reader of a file outside a live table.
    TQORRecordKeyRef(const TQORFieldDefs& fieldDefs, const TQORIndexDef& indexDef, TQORRecordReader reader);

    const std::vector<TQORRecordKeyPart>& Parts() const { return parts_; }

    // Writes the key of a record buffer (KeySize bytes).
    void BuildKey(const std::uint8_t* recordBuffer, std::uint8_t* key) const;
    int CompareKeys(const std::uint8_t* key1, const std::uint8_t* key2, int parts,
                    bool& truncatedTie) const override;
    int ResolveTruncatedTie(const TQORBTreeSearchKey& search, const std::uint8_t* entryKey,
                            const std::uint8_t* entryRecordID) const override;
    // Compares the full values of two record buffers over the first `parts` columns.
    int CompareRecords(const std::uint8_t* record1, const std::uint8_t* record2, int parts) const;
    // True when two record buffers hold the same null flags and bytes in every key column: the
    // record's entry is then the same for both, key and place alike.
    bool SameKeyColumns(const std::uint8_t* record1, const std::uint8_t* record2) const;
    // Reads a record for comparing full values; 20170 when it cannot be read.
    void ReadRecord(int sessionID, const std::uint8_t* recordID, std::uint8_t* buffer) const;
    std::int32_t RecordSize() const { return recordSize_; }

private:
    static int ComputeKeySize(const TQORFieldDefs& fieldDefs, const TQORIndexDef& indexDef);
    bool PrefixMayBeCut(const TQORRecordKeyPart& part, const std::uint8_t* data) const;
    // Orders two non-null values of a part as whole values.
    int CompareWhole(const TQORRecordKeyPart& part, const std::uint8_t* data1,
                     const std::uint8_t* data2) const;
    // Orders two non-null values of a truncated part, one or both of which may have been cut, by
    // what their stored prefixes tell about the whole values; 0 when they cannot tell.
    int ComparePrefixes(const TQORRecordKeyPart& part, const std::uint8_t* data1, bool cut1,
                        const std::uint8_t* data2, bool cut2) const;

    std::vector<TQORRecordKeyPart> parts_;
    TQORRecordReader reader_;
    std::int32_t recordSize_;
};
