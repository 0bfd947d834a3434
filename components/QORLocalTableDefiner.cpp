/*
 * Carries out parsed DDL statements on a local session through cursors and table components.
 * CREATE TABLE builds component field and index definitions with ApplyColumn and BuildIndex, turns
 * them into engine definitions with PrepareTableDefinitions, and has a cursor create the table.
 * DROP, TRUNCATE and RENAME TABLE go through a cursor marked exclusive, and the index statements
 * through a cursor that opens the table. ALTER TABLE opens and closes a table component through a
 * database component of its own, edits its restructure lists in AlterColumns and rebuilds the
 * table. Engine errors are thrown again under a code for the statement, keeping their text.
 */
#include "components/QORLocalTableDefiner.h"

#include <atomic>
#include <limits>
#include <memory>

#include "components/QORDatabase.h"
#include "components/QORDefinitionConversions.h"
#include "components/QORLocalCursor.h"
#include "components/QORTableDefinitions.h"
#include "engine/compression/QORCompressionCodec.h"
#include "engine/core/QORException.h"
#include "engine/core/QORTypeCatalogue.h"
#include "engine/sql/commands/QORCheckBounds.h"
#include "platform/dataset/QORDatabaseError.h"
#include "platform/dataset/QORFieldDefs.h"
#include "platform/dataset/QORIndexDefs.h"

namespace {

// An absent limit and one written as unlimited both give a null variant, which sets no bound;
// otherwise the written value is the bound.
TQORVariant BoundValue(const std::optional<TQORSQLLimit>& limit) {
    return limit && !limit->Unlimited ? limit->Value : TQORVariant();
}

// An unlimited limit becomes the extreme passed in: the int64 minimum for AutoincMin and the
// maximum for AutoincMax.
std::int64_t AutoincBound(const TQORSQLLimit& limit, std::int64_t unlimited) {
    return limit.Unlimited ? unlimited : limit.Value.AsLargeInt();
}

// The ";"-separated names of the index columns for which pick answers true.
template <typename Pick> std::string ColumnList(const TQORDDLIndexDef& index, Pick pick) {
    // The separator goes in only before the second and later names: for columns a, b DESC, c,
    // picking all gives "a;b;c" and picking Descending gives "b".
    std::string list;
    for (const TQORDDLIndexColumn& column : index.Columns)
        if (pick(column)) list += (list.empty() ? "" : ";") + column.Name;
    return list;
}

std::unique_ptr<TQORLocalCursor> OpenCursor(TQORLocalSession& session, const TQORTableClause& target) {
    auto cursor = std::make_unique<TQORLocalCursor>(session, target.TableName);
    // The three nulls open the plain table, so that the cursor has its field, constraint and index
    // definitions loaded for the index statements.
    cursor->OpenTable(nullptr, nullptr, nullptr);
    return cursor;
}

// A cursor for a table-level operation on a closed table.
std::unique_ptr<TQORLocalCursor> ExclusiveCursor(TQORLocalSession& session, const std::string& tableName) {
    auto cursor = std::make_unique<TQORLocalCursor>(session, tableName);
    // The cursor is marked exclusive and not opened: the delete, empty or rename acts on the table
    // itself.
    cursor->Exclusive = true;
    return cursor;
}

// The indexes that the columns' PRIMARY KEY and UNIQUE and the index elements of a statement ask for.
void AddStatementIndexes(const TQORDDLTableManipulation& command, TQORAdvIndexDefs& indexes) {
    // Each PRIMARY KEY or UNIQUE column gets a one-column index; these come before the statement's
    // own index elements.
    for (const TSQLFieldDef& column : command.Fields)
        if (column.PrimaryKey || column.Unique) {
            TQORDDLIndexDef index;
            index.Primary = column.PrimaryKey;
            // A column written both PRIMARY KEY and UNIQUE gets a single primary index, not a
            // unique one as well.
            index.Unique = column.Unique && !column.PrimaryKey;
            index.Columns.push_back({column.Name});
            TQORLocalTableDefiner::BuildIndex(index, indexes.Add());
        }
    for (const TQORDDLIndexDef& index : command.Indexes)
        TQORLocalTableDefiner::BuildIndex(index, indexes.Add());
}

// A database component on the session's database file, under a name no other component has.
class TExternalDatabase {
public:
    explicit TExternalDatabase(TQORLocalSession& session) {
        // The static atomic counter gives each instance its own name (ExternalDb1, ExternalDb2,
        // ...), even when threads build them at once.
        static std::atomic<int> count{0};
        // For MEMORY and TEMP IsDisk is false, so the component stays closed and Attach puts the
        // table in memory.
        if (!session.IsDisk()) return;
        database_.SetDatabaseName("ExternalDb" + std::to_string(++count));
        // Same session name and file name as the session: local sessions that match on both share
        // one database data object.
        database_.SetSessionName(session.SessionName);
        database_.SetDatabaseFileName(session.DatabaseFileName);
        database_.Password = session.Password;
        database_.SilentMode = true;
        database_.Open();
    }
    // Points the table at the database (MEMORY for a session on the in-memory database).
    void Attach(TQORTable& table) {
        if (database_.GetConnected())
            table.SetDatabaseName(database_.GetDatabaseName());
        else
            table.SetInMemory(true);
    }

private:
    TQORDatabase database_;
};

} // namespace

void TQORLocalTableDefiner::ApplyColumn(const TSQLFieldDef& column, TQORAdvFieldDef& def) {
    def.Name = column.Name;
    // Only what the statement wrote is copied; fdtNone and absent attributes leave def as it is,
    // which keeps an existing column's other attributes under MODIFY.
    if (column.DataType != fdtNone) def.FieldType = column.DataType;
    if (column.Size) def.Size = *column.Size;
    if (column.Required) def.Required = *column.Required;
    if (column.Increment) def.AutoincIncrement = *column.Increment;
    if (column.InitialValue) def.AutoincInitialValue = *column.InitialValue;
    if (column.AutoincMin)
        def.AutoincMinValue = AutoincBound(*column.AutoincMin, std::numeric_limits<std::int64_t>::min());
    if (column.AutoincMax)
        def.AutoincMaxValue = AutoincBound(*column.AutoincMax, std::numeric_limits<std::int64_t>::max());
    if (column.Cycled) def.AutoincCycled = *column.Cycled;
    if (column.BlobBlockSize) def.BlobBlockSize = *column.BlobBlockSize;
    if (column.BlobCompressionMode)
        def.BlobCompressionMode = static_cast<std::uint8_t>(*column.BlobCompressionMode);
    // An algorithm name that names none means no compression.
    if (column.BlobCompressionAlgorithm)
        def.BlobCompressionAlgorithm = QORCompressionAlgorithmByName(*column.BlobCompressionAlgorithm);
    if (column.Default) {
        switch (column.Default->Kind) {
        case TQORDefaultKind::Now:
            // NOW is kept as unquoted text, so it stays the expression that gives the current
            // time.
            def.DefaultValue.SetAsString("NOW");
            break;
        case TQORDefaultKind::Null:
            // DEFAULT NULL clears any earlier default to a null variant.
            def.DefaultValue = TQORVariant();
            break;
        default:
            // A text is kept quoted, so that it stays the constant it is: as a plain text a
            // default such as '1+1' would be taken for the expression it reads as.
            if (column.Default->Value.IsStringType() && !column.Default->Value.IsNull())
                def.DefaultValue.SetAsString(QORStringText(column.Default->Value.AsString()));
            else
                def.DefaultValue = column.Default->Value;
            break;
        }
    }
    // A bound written as unlimited becomes null, which removes it.
    if (column.MinValue) def.MinValue = BoundValue(column.MinValue);
    if (column.MaxValue) def.MaxValue = BoundValue(column.MaxValue);
    // The CHECK condition starts from the bounds just set and both results replace them; the
    // column's base type decides how the condition's values are read.
    if (column.Check) {
        TQORCheckBounds bounds{def.MinValue, def.MaxValue};
        bounds.AddCondition(column.Check, column.Name, TQORTypeCatalogue::BaseTypeOf(def.FieldType));
        def.MinValue = bounds.MinValue;
        def.MaxValue = bounds.MaxValue;
    }
}

void TQORLocalTableDefiner::BuildIndex(const TQORDDLIndexDef& index, TQORAdvIndexDef& def) {
    def.Name = index.Name;
    // Primary wins over unique in the name, and the name depends only on kind and columns, so two
    // unnamed indexes of one kind on the same columns get the same name.
    if (def.Name.empty()) {
        def.Name = index.Primary ? "C_PK" : index.Unique ? "C_Unique" : "i";
        for (const TQORDDLIndexColumn& column : index.Columns)
            def.Name += "$" + column.Name;
    }
    // All three lists keep column order: (name DESC, id) gives Fields "name;id" and DescFields
    // "name".
    def.Fields = ColumnList(index, [](const TQORDDLIndexColumn&) { return true; });
    def.DescFields = ColumnList(index, [](const TQORDDLIndexColumn& c) { return c.Descending; });
    def.CaseInsFields = ColumnList(index, [](const TQORDDLIndexColumn& c) { return c.CaseInsensitive; });
    // Both bits are set only for a DDL index that is both primary and unique; the column indexes
    // of AddStatementIndexes never are.
    def.Options = (index.Primary ? ixPrimary : 0) | (index.Unique ? ixUnique : 0);
}

void TQORLocalTableDefiner::CreateTable(const TQORDDLCreateTable& command) {
    const std::string& name = command.Target.TableName;
    // TableExists connects the session when it is not connected yet.
    if (session_.TableExists(name)) {
        if (command.IfExists) return;
        // Thrown outside the try, so this code is not wrapped as 30248.
        throw EQORException(30247, name);
    }
    try {
        TQORAdvFieldDefs fields;
        TQORAdvIndexDefs indexes;
        for (const TSQLFieldDef& column : command.Fields)
            ApplyColumn(column, fields.Add());
        AddStatementIndexes(command, indexes);
        TFieldDefs frameworkFields;
        TIndexDefs frameworkIndexes;
        // The component definitions become engine field, index and constraint definitions here,
        // the way the table component makes them.
        const TQORPreparedTable prepared =
            PrepareTableDefinitions(name, false, frameworkFields, frameworkIndexes, fields, indexes);
        TQORLocalCursor cursor(session_, name);
        // The target clause decides whether the new table goes into memory instead of the
        // session's database.
        cursor.InMemory = command.Target.InMemory;
        cursor.CreateTable(prepared.FieldDefs, prepared.IndexDefs, prepared.ConstraintDefs);
    } catch (const EQORException& error) {
        // Only EQORException is wrapped; other exception types leave unchanged.
        throw EQORException(30248, error.Text());
    }
}

void TQORLocalTableDefiner::DropTable(const TQORDDLDropTable& command) {
    // A table that does not exist gives no error and nothing is done.
    if (!session_.TableExists(command.Target.TableName)) return;
    try {
        ExclusiveCursor(session_, command.Target.TableName)->DeleteTable();
    } catch (const EQORException& error) {
        throw EQORException(30250, error.Text());
    }
}

void TQORLocalTableDefiner::TruncateTable(const TQORDDLTruncateTable& command) {
    try {
        // There is no check that the table exists: a missing table fails in the cursor and comes
        // out as 30491.
        ExclusiveCursor(session_, command.Target.TableName)->EmptyTable();
    } catch (const EQORException& error) {
        throw EQORException(30491, error.Text());
    }
}

void TQORLocalTableDefiner::RenameTable(const TQORDDLRenameTable& command) {
    // Not wrapped: a failure comes out under the cursor's own code.
    ExclusiveCursor(session_, command.Target.TableName)->RenameTable(command.NewTableName);
}

void TQORLocalTableDefiner::AlterTable(const TQORDDLAlterTable& command) {
    try {
        // Declared before the table, the database component is destroyed after it, so the table
        // never outlives the database its name points at.
        TExternalDatabase database(session_);
        TQORTable table;
        database.Attach(table);
        table.SetTableName(command.Target.TableName);
        // Opening loads the definitions, and the restructure lists with them.
        table.Open();
        // The table is closed again before its lists are edited and it is rebuilt.
        table.Close();
        AlterColumns(command, table);
    } catch (const EQORException& error) {
        throw EQORException(30265, error.Text());
    } catch (const EDatabaseError& error) {
        throw EQORException(30265, std::string(error.what()));
    }
}

void TQORLocalTableDefiner::AlterColumns(const TQORDDLAlterTable& command, TQORTable& table) {
    // A reference: the edits below change the table's restructure list in place.
    TQORAdvFieldDefs& fields = table.RestructureFieldDefs();
    switch (command.Kind) {
    case TQORAlterKind::RenameColumn:
        // Both rename cases return at once, without index additions or a rebuild: the component
        // does the rename itself.
        for (const auto& [oldName, newName] : command.RenamedColumns)
            table.RenameField(oldName, newName);
        return;
    case TQORAlterKind::RenameTable:
        table.RenameTable(command.NewTableName);
        return;
    case TQORAlterKind::Add:
        for (const TSQLFieldDef& column : command.Fields) {
            // The list holds the existing columns and those added earlier in this statement, so
            // one ADD naming a column twice also fails with 30351.
            if (fields.Find(column.Name)) {
                if (column.IfNotExists) continue;
                throw EQORException(30351, column.Name);
            }
            ApplyColumn(column, fields.Add());
        }
        break;
    case TQORAlterKind::Drop:
        for (const std::string& name : command.DropColumns)
            fields.Delete(name);
        break;
    case TQORAlterKind::Modify:
        for (const TSQLFieldDef& column : command.Fields) {
            TQORAdvFieldDef* def = fields.Find(column.Name);
            if (!def) throw EQORException(30259, column.Name);
            // Only the attributes written overwrite the existing definition.
            ApplyColumn(column, *def);
        }
        break;
    }
    // New indexes from PRIMARY KEY, UNIQUE and index elements join the restructure list before the
    // rebuild, which fills log when it fails.
    AddStatementIndexes(command, table.RestructureIndexDefs());
    std::string log;
    // A failed rebuild becomes 30347 with the log as text, and AlterTable then wraps it as 30265.
    if (!table.RestructureTable(log)) throw EQORException(30347, log);
}

void TQORLocalTableDefiner::CreateIndex(const TQORDDLCreateIndex& command) {
    std::unique_ptr<TQORLocalCursor> cursor = OpenCursor(session_, command.Target);
    TQORAdvIndexDef def;
    BuildIndex(command.Index, def);
    TFieldDefs fields;
    // The engine definitions are turned into framework field definitions, which AdvIndexToEngine
    // uses to make the engine index.
    EngineToFieldDefs(cursor->FieldDefs, cursor->FieldDefs, cursor->ConstraintDefs, fields);
    cursor->AddIndex(*AdvIndexToEngine(def, fields));
}

void TQORLocalTableDefiner::DropIndex(const TQORDDLDropIndex& command) {
    // The temporary cursor is destroyed once the index is deleted.
    OpenCursor(session_, command.Target)->DeleteIndex(command.IndexName);
}
