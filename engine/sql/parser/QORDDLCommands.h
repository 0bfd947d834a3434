#pragma once
// The parsed form of the table and index definitions (CREATE, ALTER, DROP, TRUNCATE and RENAME
// TABLE, CREATE and DROP INDEX) and of the transaction statements.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/QORDataTypes.h"
#include "engine/core/QORVariant.h"
#include "engine/sql/parser/QORSQLCommand.h"
#include "engine/sql/parser/QORStatementParser.h"

// A bound of an auto-increment counter or of a column's values: a value, or explicitly none.
struct TQORSQLLimit {
    bool Unlimited = false; // NOMINVALUE, NOMAXVALUE
    TQORVariant Value;
};

enum class TQORDefaultKind : std::uint8_t {
    Now,   // NOW or 'NOW': the date and time of the insertion
    Text,  // any other string, kept as its text
    Null,  // DEFAULT NULL
    Value, // a value expression evaluated once while parsing
};

struct TQORSQLDefault {
    TQORDefaultKind Kind = TQORDefaultKind::Null;
    TQORVariant Value; // the text (Text) or the value (Value)
};

// A column definition: every attribute is optional (absent: the definition's default).
struct TSQLFieldDef {
    std::string Name;
    bool IfNotExists = false;
    std::string TypeName; // as written, upper-cased
    TQORFieldDataType DataType = fdtNone;
    std::optional<std::int32_t> Size;
    std::optional<bool> Required;
    // Auto-increment options.
    std::optional<std::int64_t> Increment;
    std::optional<std::int64_t> InitialValue;
    std::optional<TQORSQLLimit> AutoincMin;
    std::optional<TQORSQLLimit> AutoincMax;
    std::optional<bool> Cycled;
    // BLOB options; the algorithm by name (looked up when the table is created).
    std::optional<std::int32_t> BlobBlockSize;
    std::optional<std::int32_t> BlobCompressionMode;
    std::optional<std::string> BlobCompressionAlgorithm;
    std::optional<TQORSQLDefault> Default;
    std::optional<TQORSQLLimit> MinValue;
    std::optional<TQORSQLLimit> MaxValue;
    bool PrimaryKey = false;
    bool Unique = false;
    TQORParsedExpression Check; // CHECK (condition) on the column's values
};

struct TQORDDLIndexColumn {
    std::string Name;
    bool Descending = false;
    bool CaseInsensitive = false;
};

struct TQORDDLIndexDef {
    std::string Name; // may be empty
    bool Unique = false;
    bool Primary = false;
    std::vector<TQORDDLIndexColumn> Columns;
};

// The commands on one table: its name, and the column and index definitions they carry.
class TQORDDLTableManipulation : public TQORSQLCommand {
public:
    TQORTableClause Target;
    std::vector<TSQLFieldDef> Fields;
    std::vector<TQORDDLIndexDef> Indexes;
    bool IfExists = false; // IF NOT EXISTS for CREATE, IF EXISTS for DROP

protected:
    // "(" element {"," element} ")" after the "(" (taken by the caller).
    void ParseElements(TQORStatementParser& parser, bool columnsMayExist);
    void PrintElements(std::string& out) const;
};

class TQORDDLCreateTable : public TQORDDLTableManipulation {
public:
    void Parse(TQORStatementParser& parser) override;
    void Print(std::string& out) const override;
};

class TQORDDLDropTable : public TQORDDLTableManipulation {
public:
    void Parse(TQORStatementParser& parser) override;
    void Print(std::string& out) const override;
};

class TQORDDLTruncateTable : public TQORDDLTableManipulation {
public:
    void Parse(TQORStatementParser& parser) override;
    void Print(std::string& out) const override;
};

class TQORDDLRenameTable : public TQORDDLTableManipulation {
public:
    void Parse(TQORStatementParser& parser) override;
    void Print(std::string& out) const override;

    std::string NewTableName;
};

enum class TQORAlterKind : std::uint8_t { Add = 0, Drop = 1, Modify = 2, RenameColumn = 3, RenameTable = 4 };

class TQORDDLAlterTable : public TQORDDLTableManipulation {
public:
    void Parse(TQORStatementParser& parser) override;
    void Print(std::string& out) const override;

    TQORAlterKind Kind = TQORAlterKind::Add;
    std::vector<std::string> DropColumns;
    std::vector<std::pair<std::string, std::string>> RenamedColumns; // old, new
    std::string NewTableName;
};

class TQORDDLCreateIndex : public TQORSQLCommand {
public:
    void Parse(TQORStatementParser& parser) override;
    void Print(std::string& out) const override;

    TQORTableClause Target;
    TQORDDLIndexDef Index;
};

class TQORDDLDropIndex : public TQORSQLCommand {
public:
    void Parse(TQORStatementParser& parser) override;
    void Print(std::string& out) const override;

    TQORTableClause Target;
    std::string IndexName;
};

class TQORSQLStartTransaction : public TQORSQLCommand {
public:
    void Parse(TQORStatementParser& parser) override;
    void Print(std::string& out) const override { out += "START TRANSACTION"; }
};

class TQORSQLCommit : public TQORSQLCommand {
public:
    void Parse(TQORStatementParser& parser) override;
    void Print(std::string& out) const override { out += Flush ? "COMMIT FLUSH" : "COMMIT"; }

    bool Flush = false;
};

class TQORSQLRollback : public TQORSQLCommand {
public:
    void Parse(TQORStatementParser& parser) override { parser.Advance(); }
    void Print(std::string& out) const override { out += "ROLLBACK"; }
};
