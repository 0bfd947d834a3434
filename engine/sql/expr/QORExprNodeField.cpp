/*
 * Lets a column reference get its current value from one of two places. It can read a record
 * buffer through the field definition it copied, or ask a relational operator's row source for the
 * column. BindToRecord, BindToCursor and BindToOperator each select the source and clear the other
 * one's pointers, and GetValue checks source_ first. The record is held as a pointer to the
 * expression's record pointer, so a later change of that pointer changes the row read without a
 * rebind. Strings are copied up to their terminator, MEMO text goes through the BLOB reader, and
 * other types are handed over by pointer into the slot.
 */
#include "engine/sql/expr/QORExprNodeField.h"

#include <cstring>

#include "engine/core/QORCursor.h"
#include "engine/core/QORException.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/core/QORUndoGuard.h"
#include "engine/sql/expr/QORExprRowSource.h"
#include "engine/sql/expr/QORRecordBlobReader.h"
#include "platform/os/QORCaseMapping.h"

namespace {

// Bytes of a string slot's text up to its terminator.
std::int32_t TextBytes(const std::uint8_t* slot, std::int32_t size, bool wide) {
    // Narrow text stops at the first zero byte or at size, whichever comes first.
    if (!wide) return static_cast<std::int32_t>(strnlen(reinterpret_cast<const char*>(slot), size));
    // Wide text is scanned in 2-byte units until a unit of two zero bytes: 'a',0,'b',0,0,0 gives
    // 4. An odd trailing byte is never counted.
    std::int32_t i = 0;
    while (i + 1 < size && (slot[i] | slot[i + 1]) != 0)
        i += 2;
    return i;
}

} // namespace

// fieldName_ is declared before displayName_, so it already holds the moved name when the default
// is taken from it.
TQORExprNodeField::TQORExprNodeField(std::string tableName, std::string fieldName, std::string displayName)
    : TQORExprNode(ekNone), tableName_(std::move(tableName)), fieldName_(std::move(fieldName)),
      displayName_(displayName.empty() ? fieldName_ : std::move(displayName)) {}

void TQORExprNodeField::TakeDefinition(const TQORFieldDef& def) {
    def_ = &def;
    baseType_ = def.BaseType;
    fieldType_ = def.FieldType;
    size_ = def.Size;
    offset_ = def.MemoryOffset;
    memorySize_ = def.MemoryDataSize;
}

// The shared part of the record bindings: it resolves the name to a field number and clears
// source_, so that GetValue reads the record instead of an operator.
void TQORExprNodeField::BindRecord(const std::uint8_t* const* record, const TQORFieldDefs& fieldDefs,
                                   int notFoundCode) {
    const auto index = fieldDefs.IndexOfName(fieldName_);
    if (index < 0) throw EQORException(notFoundCode, QORErrorTexts::kFieldSNotFound, fieldName_);
    TakeDefinition(fieldDefs.Field(index));
    fieldNo_ = index;
    record_ = record;
    source_ = nullptr;
}

void TQORExprNodeField::BindToRecord(const std::uint8_t* const* record, const TQORFieldDefs& fieldDefs,
                                     TQORRecordBlobReader* blobs) {
    BindRecord(record, fieldDefs, 30115);
    blobs_ = blobs;
    cursor_ = nullptr;
}

void TQORExprNodeField::BindToCursor(TQORCursor& cursor, const std::uint8_t* const* record) {
    BindRecord(record, cursor.FieldDefs, 30115);
    // The node owns this reader for as long as the cursor binding lasts; blobs_ only points at it.
    cursorBlobs_ = std::make_unique<TQORCursorBlobReader>(cursor);
    blobs_ = cursorBlobs_.get();
    cursor_ = &cursor;
}

void TQORExprNodeField::BindToOperator(const TQORExprRowSource& source) {
    bool ambiguous = false;
    const int column = source.FindColumn(tableName_, fieldName_, ambiguous);
    if (column < 0) throw EQORException(30197, fieldName_);
    TakeDefinition(source.ColumnDef(column));
    fieldNo_ = column;
    source_ = &source;
    // Clearing the record, reader and cursor keeps IsBound and Cursor in step with the operator
    // binding.
    record_ = nullptr;
    blobs_ = nullptr;
    cursor_ = nullptr;
}

const TQORVariant& TQORExprNodeField::GetValue() {
    if (source_) {
        source_->GetColumnValue(fieldNo_, value_);
        return value_;
    }
    // Both levels are checked, because the expression may not have set its record pointer yet.
    if (!record_ || !*record_) throw EQORException(30196);
    TQORUndoGuard clear([&] { value_.Clear(baseType_); }); // never a half-read value
    ReadRecord();
    return value_;
}

void TQORExprNodeField::ReadRecord() {
    // The record is dereferenced on every read, so it reflects the expression's current SetRecord
    // or IsTrue buffer.
    const std::uint8_t* record = *record_;
    if (IsFieldNull(fieldNo_, record)) {
        value_.Clear(baseType_);
        return;
    }
    const std::uint8_t* slot = record + offset_;
    // MEMO text lives outside the slot and can be read only through a reader, which exists for
    // record and cursor bindings that supply one.
    if (baseType_ == bdtMemo || baseType_ == bdtWideMemo) {
        if (!blobs_) throw EQORException(30196);
        blobs_->ReadText(*def_, record, value_);
        return;
    }
    if (QORIsStringType(baseType_)) {
        // Only the text and its terminator; the engine stores no empty strings.
        const bool wide = QORIsWideType(baseType_);
        const std::int32_t text = TextBytes(slot, memorySize_, wide);
        // A string of no characters reads as NULL. For example, a slot whose first byte (or first
        // wide unit) is zero gives text 0 and a cleared value.
        if (text == 0) {
            value_.Clear(baseType_);
            return;
        }
        value_.Clear(baseType_);
        value_.SetData(slot, text, baseType_); // copies the text and adds the terminator
        return;
    }
    // Every other type takes the slot's full memory size as its data, with no copy of the text
    // here.
    value_.SetDataPointer(slot, memorySize_, true, baseType_);
}

TQORFieldDataType TQORExprNodeField::GetDataType() const {
    if (!IsBound()) throw EQORException(30284);
    return fieldType_;
}

std::int32_t TQORExprNodeField::GetDataSize() const {
    return size_;
}

// It resolves the name the same way BindToOperator does, but it throws nothing, so the planner can
// test a source before binding.
bool TQORExprNodeField::CanEvaluateAt(const TQORExprRowSource& source) const {
    bool ambiguous = false;
    return source.FindColumn(tableName_, fieldName_, ambiguous) != TQORExprRowSource::kNoColumn;
}

void TQORExprNodeField::ResolveAliases(const std::vector<TQORExprAlias>& aliases) {
    // The first alias whose name matches wins. A qualified reference also needs the alias's table
    // to match, and an unqualified one takes the alias's table.
    for (const auto& alias : aliases) {
        if (!TQORCaseMapping::SameText(alias.Alias, fieldName_)) continue;
        if (!tableName_.empty() && !TQORCaseMapping::SameText(alias.TableName, tableName_)) continue;
        tableName_ = alias.TableName;
        fieldName_ = alias.FieldName;
        return;
    }
}

bool TQORExprNodeField::UsesOnlyFields(std::string_view fieldList) const {
    // Each ";"-separated entry is compared with the field name, ignoring case: "a;B" matches a
    // field named b at the second entry. An empty list gives false.
    while (!fieldList.empty()) {
        const auto end = fieldList.find(';');
        if (TQORCaseMapping::SameText(fieldList.substr(0, end), fieldName_)) return true;
        if (end == std::string_view::npos) break;
        fieldList.remove_prefix(end + 1);
    }
    return false;
}
