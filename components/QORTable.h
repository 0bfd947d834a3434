#pragma once
// A dataset on one table of a database, by name, with the table-level operations: create, delete,
// empty, rename, indexes, copy, import and restructure.
//
// Order and keys. The records come in the order of the index named by IndexName, or of the index
// whose leading fields are IndexFieldNames (setting one clears the other), or in storage order.
// Six record-shaped key buffers serve key searches and ranges: the current key (SetKey, EditKey,
// GotoKey, FindKey), the range start and end being edited (SetRangeStart, SetRangeEnd), the range
// start and end applied to the cursor, and a copy of the key taken when key editing began (Cancel
// gives it back). Each buffer carries its own modified mark, exclusive flag and field count.
//
// Master and detail. With a MasterSource, the table follows the master's current record: the
// values of MasterFields become a range over the first index fields, and a new record gets them in
// its index fields.
//
// Table-level operations work on a closed table through a private cursor opened for exclusive use
// (the index operations also on the open table in browse mode). Creating, deleting, renaming,
// restructuring, adding and deleting indexes and renaming fields refuse to run while the database
// is in a transaction ("Cannot perform '%s' operation on a database in transaction").
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/QORCopyTableOptions.h"
#include "components/QORDataSet.h"
#include "components/QORMasterDataLink.h"
#include "components/QORRecordCopy.h"
#include "components/QORTableDefinitions.h"
#include "platform/dataset/QORIndexDefs.h"

class TQORTable : public TQORDataSet {
public:
    using TNotifyEvent = std::function<void(TQORTable& table)>;
    // The percentage done; setting stop ends the operation.
    using TProgressEvent = std::function<void(TQORTable& table, int percent, bool& stop)>;

    explicit TQORTable(TComponent* owner = nullptr);
    ~TQORTable() override;

    const std::string& TableName() const { return tableName_; }
    // Needs a closed table.
    void SetTableName(const std::string& tableName);
    bool Exclusive() const { return exclusive_; }
    void SetExclusive(bool exclusive);
    // Keep FieldDefs and IndexDefs in their stored form.
    bool StoreDefs() const { return storeDefs_; }
    void SetStoreDefs(bool storeDefs) { storeDefs_ = storeDefs; }
    // The table exists in the database; any error answers false.
    bool Exists();

    const std::string& IndexName() const { return indexName_; }
    // Clears IndexFieldNames; while open, switches the order at once.
    void SetIndexName(const std::string& indexName);
    const std::string& IndexFieldNames() const { return indexFieldNames_; }
    // Clears IndexName; while open, switches the order at once.
    void SetIndexFieldNames(const std::string& fieldNames);
    // Reads the table's index definitions again (IndexDefs, AdvIndexDefs, RestructureIndexDefs)
    // when they are out of date.
    void UpdateIndexDefs();

    TDataSource* MasterSource() const { return masterLink_.DataSource(); }
    // "Circular datalinks are not allowed" for a source whose dataset leads back to this table.
    void SetMasterSource(TDataSource* source);
    const std::string& MasterFields() const { return masterLink_.FieldNames(); }
    void SetMasterFields(const std::string& fieldNames);

    // Key searches and ranges over the current index.
    void SetKey();
    void EditKey();
    bool GotoKey();
    void GotoNearest();
    bool FindKey(const std::vector<TVariant>& keyValues);
    void FindNearest(const std::vector<TVariant>& keyValues);
    void SetRangeStart();
    void SetRangeEnd();
    void EditRangeStart();
    void EditRangeEnd();
    void ApplyRange();
    void CancelRange();
    void SetRange(const std::vector<TVariant>& startValues, const std::vector<TVariant>& endValues);
    // Of the key buffer being edited, in set-key state only ("Dataset not in edit or insert mode").
    bool KeyExclusive() const;
    void SetKeyExclusive(bool exclusive);
    // How many leading index fields a key counts; 0 counts them all.
    int KeyFieldCount() const;
    void SetKeyFieldCount(int count);
    // In set-key state, Post keeps the key and Cancel gives back the one edited before.
    void Post() override;
    void Cancel() override;
    // In set-key state a written field marks the key buffer modified.
    void SetFieldData(TField& field, const void* buffer) override;

    // Table-level operations.
    // Creates the table from AdvFieldDefs and AdvIndexDefs, or from FieldDefs and IndexDefs when
    // AdvFieldDefs is empty. An existing table of the name is replaced, and kept when making the
    // new one fails.
    void CreateTable();
    void DeleteTable();
    void EmptyTable();
    void RenameTable(const std::string& newName);
    // fields, descFields and caseInsFields are field lists separated by ";" (or ","). Needs the
    // table's exclusive lock (20228 when another user holds the table).
    void AddIndex(const std::string& name, const std::string& fields, TIndexOptions options,
                  const std::string& descFields = {}, const std::string& caseInsFields = {});
    void DeleteIndex(const std::string& name);
    void RenameField(const std::string& oldName, const std::string& newName);
    // Opens the table once with the database in repair mode, which has a disk table check and
    // rebuild its record bookkeeping.
    void RepairTable();
    std::int64_t GetLastAutoIncValue(const std::string& fieldName);
    // Copies the table with its records into another table, of this database or another one.
    // Copying a table onto itself is refused (30447) before anything changes. The table is
    // closed and opened again first, and comes back to its record (or closed) afterwards.
    TQORCopyTableResult CopyTable(const TQORCopyTableOptions& options);
    // Creates the closed table with the definitions of source and copies source's records into it,
    // collecting every error in errorLog. A source of this engine gives its component-level
    // definitions; any other gives its FieldDefs, and indexDefs (optional) the indexes.
    void ImportTable(TDataSet& source, std::string& errorLog, const TIndexDefs* indexDefs = nullptr);
    // Rebuilds the closed table with RestructureFieldDefs and RestructureIndexDefs, carrying every
    // column's values over by object ID (else by name). Any failure is logged and leaves the table
    // as it was; the answer tells whether it succeeded.
    bool RestructureTable(std::string& errorLog);

    TNotifyEvent BeforeCopy, AfterCopy, BeforeImport, AfterImport, BeforeRestructure, AfterRestructure;
    TProgressEvent OnCopyProgress, OnImportProgress, OnRestructureProgress;

protected:
    std::unique_ptr<TQORLocalCursor> CreateCursor() override;
    void CursorOpened() override;
    void InternalClose() override;
    void InternalInsert() override;
    // The cursor of every use of the table; a fresh, unopened cursor on the table's name.
    virtual std::unique_ptr<TQORLocalCursor> NewCursor(TQORLocalSession& session,
                                                       const std::string& tableName);

private:
    // Which of the six key buffers does what.
    enum TKeyRole {
        kKey,
        kRangeStart,
        kRangeEnd,
        kAppliedRangeStart,
        kAppliedRangeEnd,
        kSavedKey,
        kKeyRoles
    };
    struct TKeyState {
        bool Modified = false;
        bool Exclusive = false;
        int FieldCount = 0;
    };
    class TDatabaseHold;
    class TPrivateCursor;

    // A cursor on the table from the table's properties; opened, unless only its name is needed.
    std::unique_ptr<TQORLocalCursor> MakeCursor(bool exclusive, bool open);
    // "Missing TableName property" for a blank name.
    void CheckTableName() const;
    // "Cannot perform '%s' operation on a database in transaction" with the operation's name.
    void CheckNoTransaction(int code, const char* operation) const;
    // Selects the cursor's index from IndexName or IndexFieldNames.
    void SelectIndex(TQORLocalCursor& cursor);
    void SwitchIndex();

    // Key buffers.
    // Enters set-key state on a key buffer, cleared or as it is.
    void EditKeyBuffer(TKeyRole role, bool clear);
    void ClearKeyBuffer(TKeyRole role);
    // Writes values into the leading index fields of a cleared key buffer, out of sight of the
    // data-aware controls.
    void FillKey(TKeyRole role, const std::vector<TVariant>& values);
    TKeyState& EditedKey();
    std::vector<TField*> IndexFields() const;
    int KeyFieldsOf(const TKeyState& state) const;
    bool SearchKey(bool nearest);
    // Hands the edited range to the cursor when it differs from the applied one; true if it did.
    bool SetCursorRange();
    void ResetRanges();
    // Moves to the first record, holding a read lock on the table when one can be had.
    void FirstUnderReadLock();

    // An unused table name: prefix, a random number below 1,000,000.
    std::string UnusedTableName(const std::string& prefix);
    // A table component on another table of the same database and session.
    std::unique_ptr<TQORTable> Sibling(const std::string& tableName) const;
    // Renames the stored table from one name to another.
    void RenameStoredTable(const std::string& from, const std::string& to);
    void DropStoredTable(const std::string& name);
    // Creates the table, replacing an existing one only once the new one stands.
    void CreateReplacing(const TQORPreparedTable& prepared);
    void AddPersistentFieldDefs();
    void CopyInto(const TQORCopyTableOptions& options, TQORCopyTableResult& result);
    void CheckNotCopyOntoItself(const TQORCopyTableOptions& options);
    // The destination table of a copy, created and open, in the database destinationName.
    std::unique_ptr<TQORTable> CreateCopyDestination(const TQORCopyTableOptions& options,
                                                     const std::string& destinationName);
    void TakeDefinitionsOf(TDataSet& source, const TIndexDefs* indexDefs, std::string& errorLog);
    // Copies source's records into this open table.
    void ImportRecords(TDataSet& source, std::string& errorLog);
    // The pairs of old and new columns of a restructure: by object ID through the restructure
    // list, else a new column without object ID by name.
    static std::vector<TQORColumnPair> RestructureColumns(TQORTable& old, const TQORAdvFieldDefs& wanted,
                                                          TQORTable& created);
    // Creates the table with the wanted lists, copies the records of the old table (renamed to
    // oldName) into it and drops the old one; a failing step is logged and raised again.
    void RestructureFrom(const std::string& oldName, const TQORAdvFieldDefs& wanted,
                         const TQORAdvIndexDefs& wantedIndexes, std::string& errorLog);
    static TQORRecordCopy::TProgress ProgressOf(TQORTable& table, const TProgressEvent& event);

    // Master and detail.
    void MasterChanged();
    void MasterDisabled();
    bool FollowsMaster() const;
    void FillMasterRange();

    std::string tableName_;
    bool exclusive_ = false;
    bool storeDefs_ = false;
    std::string indexName_;
    std::string indexFieldNames_;
    TQORMasterDataLink masterLink_;
    TKeyState keys_[kKeyRoles];
    // The key buffer that set-key state edits, and the one that field writes go to.
    TKeyRole editedKey_ = kKey;
    TKeyRole writtenKey_ = kKey;
};
