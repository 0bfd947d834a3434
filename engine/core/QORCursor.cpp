/*
 * Implements the cursor operations that need no table-specific code: reading and writing fields of
 * a record buffer, sizing and allocating record and key buffers, and setting the index, range, SQL
 * filter and projection. Each change to what the cursor selects (index, range, SQL filter) clears
 * the record bitmap so that the next search rebuilds it. Changing the index or the attached table
 * data also invalidates the position cache. Field access maps a projected field number back to its
 * table field through TableFieldNo, because null flags are looked up by table field number.
 */
#include "engine/core/QORCursor.h"

#include <cstring>

#include "engine/core/QORBaseSession.h"
#include "engine/core/QORException.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/core/QORTableData.h"

TQORCursor::TQORCursor(TQORBaseSession& session) : session_(session) {}

TQORCursor::~TQORCursor() = default;

int TQORCursor::SessionID() const {
    return session_.SessionID;
}

bool TQORCursor::InTransaction() const {
    return session_.InTransaction;
}

void TQORCursor::AttachTableData(TQORTableData* tableData) {
    tableData_ = tableData;
    // The bitmap is built over the attached table data, so new table data needs a new bitmap. With
    // no table data there is no bitmap, and ResetRecordBitmap then does nothing.
    RecordBitmap = tableData ? std::make_unique<TQORRecordBitmap>(*tableData) : nullptr;
    PositionCache.Invalidate();
}

void TQORCursor::RenameField(const std::string& oldName, const std::string& newName) {
    const std::int32_t n = FieldDefs.IndexOfName(oldName);
    if (n < 0) throw EQORException(30345, oldName);
    const std::int32_t other = FieldDefs.IndexOfName(newName);
    // Renaming a field to its own name passes (other == n); only a clash with a different field
    // fails.
    if (other >= 0 && other != n)
        throw EQORException(30346, oldName, newName);
    FieldDefs.Field(n).Name = newName;
}

void TQORCursor::SetIndexName(const std::string& name) {
    IndexName = name;
    // An empty name selects natural order without a lookup, and a name with no matching definition
    // also gives -1.
    const TQORMetaObjectDef* def = name.empty() ? nullptr : IndexDefs.FindByName(name);
    IndexID = def ? def->ObjectID : -1;
    PositionCache.Invalidate();
    ResetRecordBitmap();
}

TQORBuffer TQORCursor::AllocRecordBuffer() const {
    return QORAllocateBuffer(static_cast<std::size_t>(RecordBufferSize), true);
}

TQORBuffer TQORCursor::AllocKeyBuffer() const {
    // With no key size set, a key takes the record buffer size. ClearKeyBuffer and SetRange apply
    // the same rule, so all three agree on how many bytes a key holds.
    return QORAllocateBuffer(static_cast<std::size_t>(KeyBufferSize > 0 ? KeyBufferSize : RecordBufferSize),
                             true);
}

void TQORCursor::ClearKeyBuffer(std::uint8_t* buffer) {
    std::memset(buffer, 0, static_cast<std::size_t>(KeyBufferSize > 0 ? KeyBufferSize : RecordBufferSize));
    // The buffer is zeroed first so that InitRecordBuffer, called without defaults, starts from a
    // blank key.
    InitRecordBuffer(buffer, false);
}

void TQORCursor::RestorePosition(const TQORCursorPosition& position) {
    BeforeFirst = position.BeforeFirst;
    AfterLast = position.AfterLast;
    RecordID = position.RecordID;
}

void TQORCursor::ResetRecordBitmap() {
    if (RecordBitmap) RecordBitmap->Clear();
}

void TQORCursor::SetRange(const std::uint8_t* startKey, std::int32_t startFieldCount, bool startExclusive,
                          const std::uint8_t* endKey, std::int32_t endFieldCount, bool endExclusive) {
    // A null key gives an empty buffer, which HasRange treats as no bound on that side.
    auto copyKey = [&](const std::uint8_t* key) {
        TQORBuffer copy;
        if (key) {
            copy = AllocKeyBuffer();
            std::memcpy(copy.get(), key,
                        static_cast<std::size_t>(KeyBufferSize > 0 ? KeyBufferSize : RecordBufferSize));
        }
        return copy;
    };
    RangeStartKey = copyKey(startKey);
    RangeEndKey = copyKey(endKey);
    // A missing key also forces its field count to 0, so a count is never kept without its key.
    RangeStartFieldCount = startKey ? startFieldCount : 0;
    RangeEndFieldCount = endKey ? endFieldCount : 0;
    RangeStartExclusive = startExclusive;
    RangeEndExclusive = endExclusive;
    ResetRecordBitmap();
}

void TQORCursor::CancelRange() {
    RangeStartKey.reset();
    RangeEndKey.reset();
    RangeStartFieldCount = RangeEndFieldCount = 0;
    ResetRecordBitmap();
}

void TQORCursor::SetSQLFilter(TQORSearchExpression* expression) {
    SQLFilter = expression;
    ResetRecordBitmap();
}

void TQORCursor::SetProjection(const std::vector<std::string>& fieldNames,
                               const std::vector<std::string>& aliases) {
    // Every field needs exactly one alias entry, and an empty alias keeps the field's own name.
    if (fieldNames.size() != aliases.size())
        throw EQORException(10321, fieldNames.size(),
                            aliases.size());
    if (fieldNames.empty()) throw EQORException(10322);
    TQORFieldDefs projected;
    for (std::size_t i = 0; i < fieldNames.size(); ++i) {
        const std::int32_t n = FieldDefs.IndexOfName(fieldNames[i]);
        if (n < 0) throw EQORException(10323, fieldNames[i]);
        auto copy = std::make_unique<TQORFieldDef>(FieldDefs.Field(n));
        copy->TableFieldNo = n;
        if (!aliases[i].empty()) {
            std::string name = aliases[i];
            // Clashing aliases get numbered suffixes: three fields all aliased "a" become a, a_1
            // and a_2, because each try is checked against the fields already projected.
            for (int suffix = 1; projected.IndexOfName(name) != -1; ++suffix)
                name = aliases[i] + "_" + std::to_string(suffix);
            copy->Name = name;
        }
        projected.Add(std::move(copy));
    }
    // The projection is assigned only after every name resolves, so a failing name leaves the
    // previous projection in place.
    ProjectedFieldDefs = std::move(projected);
}

TQORVariant TQORCursor::GetFieldValue(std::int32_t fieldNo, bool tableFields) const {
    const TQORFieldDefs& fields = FieldList(tableFields);
    if (fieldNo < 0 || fieldNo >= fields.Count())
        throw EQORException(tableFields ? 20191 : 10317, QORErrorTexts::kInvalidFieldNumberFieldnoDFieldcount, fieldNo, fields.Count());
    const TQORFieldDef& field = fields.Field(fieldNo);
    // A projected field points back to its table field, while a table field's number already is
    // its table number.
    const std::int32_t tableFieldNo = &fields == &FieldDefs ? fieldNo : field.TableFieldNo;
    TQORVariant value(field.BaseType);
    // A null field gives a variant of the field's type that carries no data.
    if (IsFieldNull(tableFieldNo, RecordBuffer.get())) return value;
    // The value is always read from RecordBuffer, whereas SetFieldValue writes into the buffer the
    // caller passes.
    value.SetDataPointer(RecordBuffer.get() + field.MemoryOffset, field.MemoryDataSize, true, field.BaseType);
    return value;
}

void TQORCursor::SetFieldValue(const TQORVariant& value, std::int32_t fieldNo, std::uint8_t* buffer,
                               bool tableFields) {
    const TQORFieldDefs& fields = FieldList(tableFields);
    if (fieldNo < 0 || fieldNo >= fields.Count())
        throw EQORException(tableFields ? 20192 : 20193, QORErrorTexts::kInvalidFieldNumberFieldnoDFieldcount, fieldNo, fields.Count());
    const TQORFieldDef& field = fields.Field(fieldNo);
    const std::int32_t tableFieldNo = &fields == &FieldDefs ? fieldNo : field.TableFieldNo;
    if (value.IsNull()) {
        SetFieldNull(true, tableFieldNo, buffer);
        return;
    }
    // The value is converted to the field's base type on a copy, so the caller's variant keeps its
    // type.
    TQORVariant converted(value);
    converted.ConvertTo(field.BaseType);
    // The slot is zeroed first so that a shorter value, such as a shorter string, leaves no bytes
    // of the earlier one behind.
    std::memset(buffer + field.MemoryOffset, 0, static_cast<std::size_t>(field.MemoryDataSize));
    converted.CopyToBuffer(buffer + field.MemoryOffset, field.MemoryDataSize);
    // The field is marked non-null only after its value has been written.
    SetFieldNull(false, tableFieldNo, buffer);
}

void TQORCursor::NormaliseRecordBuffer(std::uint8_t* buffer) const {
    for (std::int32_t i = 0; i < FieldDefs.Count(); ++i) {
        const TQORFieldDef& field = FieldDefs.Field(i);
        if (!QORIsStringType(field.BaseType)) continue;
        std::uint8_t* slot = buffer + field.MemoryOffset;
        const std::size_t size = static_cast<std::size_t>(field.MemoryDataSize);
        // end stays 0 for a null field, so the whole slot is zeroed.
        std::size_t end = 0;
        if (!IsFieldNull(i, buffer)) {
            if (QORIsWideType(field.BaseType)) {
                // Wide strings end at an aligned pair of zero bytes. For example, a 6-byte slot
                // holding 'A',0,'B',0,0,0 stops at end 4, and the last 2 bytes are zeroed.
                while (end + 1 < size && (slot[end] != 0 || slot[end + 1] != 0))
                    end += 2;
            } else {
                // With no terminator in the slot, end reaches size and nothing is cleared.
                while (end < size && slot[end] != 0)
                    ++end;
            }
        }
        std::memset(slot + end, 0, size - end);
    }
}
