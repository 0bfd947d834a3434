#pragma once
// Carries out the table and index definitions of SQL on a local session: CREATE, DROP, TRUNCATE,
// RENAME and ALTER TABLE, CREATE and DROP INDEX. A new table's columns and indexes are built as the
// component layer's definitions (TQORAdvFieldDefs, TQORAdvIndexDefs) and made into engine
// definitions the way the table component does when it creates a table. ALTER TABLE edits a table
// component's restructure lists and has the component rebuild the table, through a database
// component of its own on the session's database.
#include <string>

#include "components/QORAdvFieldDefs.h"
#include "components/QORAdvIndexDefs.h"
#include "components/QORLocalSession.h"
#include "components/QORTable.h"
#include "engine/sql/parser/QORDDLCommands.h"

class TQORLocalTableDefiner {
public:
    explicit TQORLocalTableDefiner(TQORLocalSession& session) : session_(session) {}

    // 30247 when the table exists (nothing with IF NOT EXISTS); any other failure as 30248.
    void CreateTable(const TQORDDLCreateTable& command);
    // Nothing when the table does not exist; a failure as 30250.
    void DropTable(const TQORDDLDropTable& command);
    // A failure as 30491.
    void TruncateTable(const TQORDDLTruncateTable& command);
    void RenameTable(const TQORDDLRenameTable& command);
    // ADD (30351 for a column that exists, unless written IF NOT EXISTS), DROP, MODIFY (30259 for
    // a column that does not exist), RENAME COLUMN and RENAME TO; a failed rebuild as 30347, and
    // any failure wrapped as 30265.
    void AlterTable(const TQORDDLAlterTable& command);
    void CreateIndex(const TQORDDLCreateIndex& command);
    void DropIndex(const TQORDDLDropIndex& command);

    // The column's definition with every attribute the statement wrote.
    static void ApplyColumn(const TSQLFieldDef& column, TQORAdvFieldDef& def);
    // The component index of a DDL index; one without a name is named after its kind and columns
    // (C_PK$id, C_Unique$a$b, i$a).
    static void BuildIndex(const TQORDDLIndexDef& index, TQORAdvIndexDef& def);

private:
    void AlterColumns(const TQORDDLAlterTable& command, TQORTable& table);

    TQORLocalSession& session_;
};
