/*
 * Keeps rows and hands them back in a sort order, holding them in memory until an execution row
 * limit is passed. Past that limit they move to a work table with an index over the order columns.
 * Finish must come after the last Add and before Next; it sorts the memory rows or selects the
 * index and goes to the table's start. Field definitions for such tables are derived from column
 * definitions or, failing that, from the values.
 */
#include "engine/sql/operators/QORSortedRows.h"

#include <algorithm>

#include "engine/core/QORAssert.h"
#include "engine/core/QORException.h"
#include "engine/core/QORTypeCatalogue.h"
#include "engine/sql/operators/QORQueryTables.h"
#include "engine/sql/operators/QORRowValues.h"

namespace {
// Spill creates the index under this name and Finish selects it by the same name.
const char* const kIndexName = "TEMPORARY_INDEX_1";
}

TQORFieldDef QORResultFieldDef(const std::string& name, TQORFieldDataType type, std::int32_t size) {
    static const std::pair<TQORFieldDataType, TQORFieldDataType> kPlain[] = {
        {fdtAutoinc, fdtInteger},           {fdtAutoincShortInt, fdtShortInt}, {fdtAutoincSmallInt, fdtSmallInt},
        {fdtAutoincInteger, fdtInteger},    {fdtAutoincLargeInt, fdtLargeInt}, {fdtAutoincByte, fdtByte},
        {fdtAutoincWord, fdtWord},          {fdtAutoincCardinal, fdtCardinal}};
    for (const auto& [autoinc, plain] : kPlain)
        if (type == autoinc) type = plain;
    // A type with no base type, such as fdtNone when no value gave one, falls back to a string.
    if (TQORTypeCatalogue::BaseTypeOf(type) == bdtNone) type = fdtString;
    const bool sized = QORIsStringFieldType(type) || QORIsByteArrayFieldType(type);
    TQORFieldDef def;
    def.Name = name;
    // Sized types get at least 1: for example, a string of size 0 becomes size 1. Other types get
    // size 0.
    def.SetFieldType(type, sized ? std::max<std::int32_t>(size, 1) : 0);
    return def;
}

TQORFieldDataType QORTypeFromValues(const std::vector<TQORRow>& rows, std::size_t column) {
    for (const TQORRow& row : rows)
        if (!row[column].IsNull()) return TQORTypeCatalogue::FieldTypeOfBase(row[column].DataType());
    return fdtNone;
}

TQORSortedRows::TQORSortedRows(TQORExecContext& context, const std::vector<TQORAOColumn>& columns,
                               std::vector<TQORSortColumn> order)
    : context_(context), columns_(columns), order_(std::move(order)) {}

void TQORSortedRows::Add(const TQORRow& row) {
    if (table_) {
        QORAppendRow(*table_, row);
        return;
    }
    rows_.push_back(row);
    // Spilling happens only when the context has work tables. For example, with a limit of 1000
    // the 1001st row triggers it; later rows go straight to the table.
    if (context_.Tables && static_cast<std::int64_t>(rows_.size()) > context_.MemoryRowLimit) Spill();
}

// The work table's columns are the rows' columns under their positions' names (C0, C1, ...), so
// that equal names of joined tables do not collide; strings keep their whole value in the index.
void TQORSortedRows::Spill() {
    TQORFieldDefs fields;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const TQORFieldDef& def = columns_[i].Def;
        const TQORFieldDataType type = def.FieldType != fdtNone ? def.FieldType : QORTypeFromValues(rows_, i);
        std::int32_t size = def.Size;
        // A string field is widened to the longest held value plus one: for example, a value of
        // length 12 in a size-8 column gives 13.
        if (QORIsStringFieldType(type))
            for (const TQORRow& row : rows_)
                size = std::max(size, row[i].StringLength() + 1);
        const TQORFieldDef field = QORResultFieldDef("C" + std::to_string(i), type, size);
        fields.AddField(field.Name, field.FieldType, field.Size);
    }
    TQORIndexDefs indexes;
    auto index = std::make_unique<TQORIndexDef>();
    index->Name = kIndexName;
    for (const TQORSortColumn& key : order_) {
        const TQORFieldDef& field = fields.Field(key.Column);
        TQORIndexColumn column{field.Name, key.Descending, false};
        if (QORIsStringFieldType(field.FieldType)) column.MaxIndexedSize = field.Size;
        index->Columns.push_back(column);
    }
    // With no sort columns no index is created, and Finish selects none.
    if (!index->Columns.empty()) indexes.Add(std::move(index));
    table_ = context_.Tables->CreateWorkTable(fields, indexes);
    for (const TQORRow& row : rows_)
        QORAppendRow(*table_, row);
    rows_.clear();
    // Memory for the rows already moved to the table is released.
    rows_.shrink_to_fit();
}

void QORAppendRow(TQORCursor& cursor, const TQORRow& row) {
    cursor.InitRecordBuffer(cursor.RecordBuffer.get(), false);
    for (std::size_t i = 0; i < row.size(); ++i)
        QORWriteRowValue(cursor, static_cast<std::int32_t>(i), row[i]);
    const int posted = cursor.Post(true);
    QOR_ASSERT(posted == 0); // a work table has no constraints that could refuse a row
    (void)posted;
}

void TQORSortedRows::Finish() {
    next_ = 0;
    if (!table_) {
        QORSortRows(rows_, order_);
        return;
    }
    // Without an order the table is read without an index.
    if (!order_.empty()) table_->SetIndexName(kIndexName);
    table_->First();
}

bool TQORSortedRows::Next(TQORRow& row) {
    if (!table_) {
        if (next_ >= rows_.size()) return false;
        row = rows_[next_++];
        return true;
    }
    if (table_->GetRecord(grmNext) != grrFound) return false;
    // Values are read back by position, so row widths match the columns given at construction.
    row.resize(columns_.size());
    for (std::size_t i = 0; i < columns_.size(); ++i)
        row[i] = QORReadRowValue(*table_, static_cast<std::int32_t>(i));
    return true;
}
