#pragma once
// The component layer's column definitions: every attribute a column of the engine can have, in a
// form that callers fill directly. The SQL engine builds them for CREATE TABLE and for the tables
// that hold query results and edits them for ALTER TABLE; the table component turns them into
// engine field and constraint definitions when it creates or restructures a table.
#include <cstdint>
#include <string>
#include <string_view>

#include "components/QOROwningList.h"
#include "engine/core/QORDataTypes.h"
#include "engine/core/QORFieldDef.h"
#include "engine/core/QORVariant.h"

class TQORAdvFieldDef {
public:
    // Copies every field; the three values are copied into this definition's own values.
    void Assign(const TQORAdvFieldDef& source) { *this = source; }

    std::string Name;
    // The object ID of the engine field definition the entry was read from; -1 for a column that
    // does not exist yet. It carries a column's data through a restructure.
    std::int32_t ObjectID = -1;
    TQORFieldDataType FieldType = fdtNone;
    bool Required = false; // NOT NULL
    // Declared length of string and byte-array columns.
    std::int32_t Size = 0;
    // A default value, or the text of a default expression; null = none.
    TQORVariant DefaultValue;
    // Bounds of the column's CHECK constraint; null = no bound.
    TQORVariant MinValue;
    TQORVariant MaxValue;
    std::int64_t AutoincIncrement = 1;
    std::int64_t AutoincInitialValue = 0;
    std::int64_t AutoincMinValue = 0;
    std::int64_t AutoincMaxValue = INT64_MAX;
    bool AutoincCycled = false;
    // 0 none, 1 zlib, 2 bzip2, 3 PPM; the mode is the compression level.
    std::uint8_t BlobCompressionAlgorithm = 0;
    std::uint8_t BlobCompressionMode = 0;
    std::int32_t BlobBlockSize = QOR_DEFAULT_BLOB_BLOCK_SIZE;
};

// The column definitions of a table in column order. Names compare without regard to case.
class TQORAdvFieldDefs : public TQOROwningList<TQORAdvFieldDef> {
public:
    TQORAdvFieldDefs() = default;
    TQORAdvFieldDefs(const TQORAdvFieldDefs& source) { Assign(source); }
    TQORAdvFieldDefs& operator=(const TQORAdvFieldDefs& source) {
        Assign(source);
        return *this;
    }

    // The first definition of that name, or nullptr.
    TQORAdvFieldDef* Find(std::string_view name) const;
    // Removes the first definition of that name; 30349 "Field '%s' not found" when there is none.
    void Delete(std::string_view name);
    // Replaces the content with copies of source's definitions, in order.
    void Assign(const TQORAdvFieldDefs& source);

private:
    int IndexOf(std::string_view name) const;
};
