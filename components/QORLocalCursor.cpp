/*
 * A cursor over one table of a local session's database. It opens and closes the table data,
 * creates, drops and renames tables and indexes, reads records into its record buffer, and edits,
 * posts and deletes them under the table's file locks. Each buffer ends in a trailer holding the
 * record ID and a flag byte; reads, locates and posts write it, and edits use it to find the
 * stored record. BeginEdit snapshots the buffer into editCopy_, and Post compares the stored
 * record with that snapshot. Failed record operations return a negative last-error code through
 * Fail instead of throwing.
 */
#include "components/QORLocalCursor.h"

#include <algorithm>
#include <cstring>

#include "engine/core/QORDatabaseData.h"
#include "engine/core/QORException.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/core/QORTableData.h"
#include "engine/core/QORTableLockTypes.h"
#include "engine/core/QORUndoGuard.h"
#include "engine/sql/parser/QORExpressionParser.h"
#include "platform/os/QORCaseMapping.h"
#include "platform/os/QORClock.h"

namespace {
// The filter grammar's parser, bound to the cursor.
std::unique_ptr<TQORExpression> ParseFilter(TQORCursor& cursor, const std::string& text, bool caseInsensitive,
                                            bool partialCompare) {
    // The database name is set only for a connected local session; otherwise the expression keeps
    // its default.
    auto expression = std::make_unique<TQORExpression>();
    // LASTAUTOINC opens its table in the database of the filtered table's session.
    const auto* session = dynamic_cast<const TQORLocalSession*>(&cursor.Session());
    if (session && session->IsConnected()) expression->DatabaseName = session->Database().DatabaseName();
    TQORExpressionParser::ParseFilter(*expression, cursor, text, caseInsensitive, partialCompare);
    return expression;
}

TQORFilterParser& FilterParser() {
    // A single parser is shared by every cursor. It starts as ParseFilter, and SetFilterParser
    // replaces it for all of them.
    static TQORFilterParser parser = ParseFilter;
    return parser;
}

TQORDatabaseData& Connected(TQORLocalSession& session) {
    // This runs in the member initialiser list, so the session is marked connected before
    // database_ is bound to its database.
    session.SetConnected(true);
    return session.Database();
}
} // namespace

TQORLocalCursor::TQORLocalCursor(TQORLocalSession& session, std::string tableName)
    : TQORCursor(session), local_(session), database_(Connected(session)) {
    TableName = std::move(tableName);
}

TQORLocalCursor::~TQORLocalCursor() {
    // An exception escaping a destructor would call std::terminate, so close failures are
    // swallowed here.
    try {
        CloseTable();
    } catch (...) {
    }
}

void TQORLocalCursor::SetFilterParser(TQORFilterParser parser) {
    // An empty parser restores the default ParseFilter.
    FilterParser() = parser ? std::move(parser) : ParseFilter;
}

TQORTableData& TQORLocalCursor::Table() const {
    if (!table_) throw EQORException(20151);
    return *table_;
}

bool TQORLocalCursor::IsTemporaryTable() const {
    // A cursor with no open table reports no temporary table and no file locks.
    return table_ && table_->IsWorkTable();
}

bool TQORLocalCursor::UsesFileLocks() const {
    return table_ && table_->UsesFileLocks();
}

int TQORLocalCursor::EditLockType() const {
    // Inside a transaction, edits and writes both take the transaction lock type.
    return InTransaction() ? QOR_LOCK_TRANSACTION : QOR_LOCK_EDIT;
}

int TQORLocalCursor::WriteLockType() const {
    return InTransaction() ? QOR_LOCK_TRANSACTION : QOR_LOCK_WRITE;
}

// Fail returns the code so that callers can write return Fail(code).
int TQORLocalCursor::Fail(int code, std::string text) {
    lastError_ = code;
    lastErrorText_ = std::move(text);
    return code;
}

void TQORLocalCursor::CheckTableExists(int code) const {
    if (!database_.TableExists(TableName))
        throw EQORException(code, QORErrorTexts::kTableSNotFound, TableName);
}

void TQORLocalCursor::CreateTable(const TQORFieldDefs& fieldDefs, const TQORIndexDefs& indexDefs,
                                  const TQORConstraintDefs& constraintDefs) {
    TQORDatabaseLock lock(database_);
    CloseTable();
    // An existing table of the same name is dropped first, so CreateTable replaces it.
    if (database_.TableExists(TableName)) database_.GetTableData(*this).DeleteTable(SessionID(), false);
    database_.GetTableData(*this).CreateTable(*this, fieldDefs, indexDefs, constraintDefs);
}

void TQORLocalCursor::DeleteTable() {
    TQORDatabaseLock lock(database_);
    CloseTable();
    CheckTableExists(20132);
    TQORTableData& table = database_.GetTableData(*this);
    // The session's remembered auto-increment values belong to the table's fields.
    const TQORFieldDefs& fields = table.FieldManager().FieldDefs();
    // Each field's ObjectID is removed from the session before the table goes, which discards the
    // auto-increment values the session remembered for it.
    for (std::int32_t i = 0; i < fields.Count(); ++i)
        local_.RemoveNamedObject(fields.Field(i).ObjectID);
    table.DeleteTable(SessionID(), false);
}

void TQORLocalCursor::EmptyTable() {
    TQORDatabaseLock lock(database_);
    CloseTable();
    CheckTableExists(20133);
    database_.GetTableData(*this).EmptyTable(this);
}

void TQORLocalCursor::RenameTable(const std::string& newName) {
    TQORDatabaseLock lock(database_);
    CloseTable();
    CheckTableExists(20134);
    // Renaming to the identical name fails with 30452. A change of case alone, such as "Orders" to
    // "orders", skips the existence check. Any other name that is already taken fails with 30451.
    if (newName == TableName) throw EQORException(30452, newName);
    if (!TQORCaseMapping::SameText(newName, TableName) && database_.TableExists(newName))
        throw EQORException(30451, newName);
    database_.GetTableData(*this).RenameTable(newName, this);
    // TableName changes only after the table data has been renamed, so a failed rename leaves it
    // as it was.
    TableName = newName;
}

void TQORLocalCursor::RefreshDefinitions() {
    IndexDefs.Assign(Table().IndexManager().IndexDefs());
    ConstraintDefs.Assign(Table().ConstraintManager().ConstraintDefs());
}

void TQORLocalCursor::InitFieldDefs() {
    TQORTableData& table = Table();
    FieldDefs.Assign(table.FieldManager().FieldDefs());
    FieldDefs.CalcOffsets();
    for (std::int32_t i = 0; i < FieldDefs.Count(); ++i)
        FieldDefs.Field(i).TableFieldNo = i;
    recordIDOffset_ = table.RecordSize();
    // Buffer layout: RecordSize bytes of field data, then the record ID, then one flag byte. With
    // a record size of 100, the ID starts at byte 100 and the flag sits at 100 + kSize.
    RecordBufferSize = recordIDOffset_ + TQORRecordID::kSize + 1;
    // Empty records, every field NULL: a buffer given up before it held a record holds no BLOB.
    RecordBuffer = AllocRecordBuffer();
    SecondBuffer = AllocRecordBuffer();
    InitRecordBuffer(RecordBuffer.get(), false);
    InitRecordBuffer(SecondBuffer.get(), false);
    RefreshDefinitions();
}

void TQORLocalCursor::OpenTable(const TQORFieldDefs* fieldDefs, const TQORIndexDefs* indexDefs,
                                const TQORConstraintDefs* constraintDefs) {
    // Opening a cursor that is already open does nothing.
    if (open_) return;
    TQORDatabaseLock lock(database_);
    if (!database_.TableExists(TableName)) {
        // A missing table is created only when the database is not a file, MayCreateTables is set
        // and field definitions are given; otherwise the open fails with 10028.
        if (database_.IsFile() || !MayCreateTables || !fieldDefs) throw EQORException(10028, TableName);
        const TQORIndexDefs noIndexes;
        const TQORConstraintDefs noConstraints;
        database_.GetTableData(*this).CreateTable(*this, *fieldDefs, indexDefs ? *indexDefs : noIndexes,
                                                  constraintDefs ? *constraintDefs : noConstraints);
        // CloseTable drops a table that was created here.
        createdOnOpen_ = true;
    }
    TQORTableData& table = database_.GetTableData(*this);
    // The cursor is registered and marked open before InitFieldDefs, so the CloseTable held by the
    // guard finds something to take back out.
    table.AddCursor(*this);
    table_ = &table;
    open_ = true;
    {
        TQORUndoGuard close([&] { CloseTable(); });
        InitFieldDefs();
    }
    // This only sets BeforeFirst; no record is read until GetRecord.
    First();
}

void TQORLocalCursor::CloseTable() {
    // Closing a cursor that is already closed does nothing.
    if (!open_) return;
    TQORDatabaseLock lock(database_);
    // false closes every stream: writable ones are written back, read-only ones are dropped.
    CloseAllBlobs(false);
    filter_.reset();
    Filter = nullptr;
    editCopy_.reset();
    TQORTableData& table = *table_;
    // The cursor leaves the table before a table created on open is dropped.
    table.RemoveCursor(*this);
    open_ = false;
    table_ = nullptr;
    if (createdOnOpen_) {
        createdOnOpen_ = false;
        table.DeleteTable(SessionID(), false);
    }
    RecordBuffer.reset();
    SecondBuffer.reset();
}

void TQORLocalCursor::LockTableData() {
    if (!table_) throw EQORException(10260);
    table_->Lock();
}

void TQORLocalCursor::UnlockTableData() {
    if (!table_) throw EQORException(10261);
    table_->Unlock();
}

bool TQORLocalCursor::LockTable(int lockType, int tries, bool flag, int delay) {
    if (!table_) throw EQORException(20221);
    // The table takes the flag before the tries and the delay, unlike this method's parameter
    // order.
    return table_->LockTable(SessionID(), lockType, flag, tries, delay);
}

void TQORLocalCursor::UnlockTable(int lockType, bool flag) {
    if (!table_) throw EQORException(20222);
    table_->UnlockTable(SessionID(), lockType, flag, false);
}

void TQORLocalCursor::RenameField(const std::string& oldName, const std::string& newName) {
    // The table is renamed first, so if that throws, the cursor's definitions stay as they were.
    Table().RenameField(oldName, newName);
    TQORCursor::RenameField(oldName, newName);
}

TQORIndexDefs& TQORLocalCursor::GetIndexDefs() {
    // While the table is open, the definitions are reloaded from it; otherwise the last copy is
    // returned.
    if (table_) RefreshDefinitions();
    return IndexDefs;
}

void TQORLocalCursor::AddIndex(const TQORIndexDef& indexDef) {
    TQORTableData& table = Table();
    // A duplicate name fails with 20022 before the table is touched.
    if (table.IndexManager().IndexDefs().FindByName(indexDef.Name)) throw EQORException(20022, indexDef.Name);
    table.AddIndex(indexDef, this);
    RefreshDefinitions();
}

void TQORLocalCursor::DeleteIndex(const std::string& name) {
    TQORTableData& table = Table();
    const TQORMetaObjectDef* def = table.IndexManager().IndexDefs().FindByName(name);
    if (!def) throw EQORException(20021, name);
    const std::int32_t indexID = def->ObjectID;
    // If the cursor is ordered by the index being dropped, it switches to no index first.
    if (IndexID == indexID) SetIndexName("");
    table.DropIndex(indexID, this);
    RefreshDefinitions();
}

void TQORLocalCursor::DeleteAllIndexes() {
    TQORTableData& table = Table();
    SetIndexName("");
    table.DropAllIndexes(this);
    RefreshDefinitions();
}

std::string TQORLocalCursor::TableFieldName(const std::string& name) const {
    if (ProjectedFieldDefs.Count() == 0) return name;
    const std::int32_t n = ProjectedFieldDefs.IndexOfName(name);
    // A projected name maps to the table name at its TableFieldNo; for example, projected "A" with
    // TableFieldNo 3 gives FieldDefs.Field(3).Name. A name that is not in the projection passes
    // through unchanged.
    return n < 0 ? name : FieldDefs.Field(ProjectedFieldDefs.Field(n).TableFieldNo).Name;
}

std::vector<std::string> TQORLocalCursor::TableFieldNames(const std::vector<std::string>& names) const {
    std::vector<std::string> result;
    result.reserve(names.size());
    for (const std::string& name : names)
        result.push_back(TableFieldName(name));
    return result;
}

bool TQORLocalCursor::CreateTemporaryIndex(const std::vector<std::string>& fieldNames,
                                           const std::vector<std::string>& directions,
                                           const std::vector<std::string>& caseModes,
                                           std::string& indexName) {
    bool created = false;
    // The field names are turned into table names first. The table fills indexName and sets
    // created.
    Table().AddIndexByFields(*this, TableFieldNames(fieldNames), directions, caseModes, indexName, created);
    RefreshDefinitions();
    return created;
}

std::int32_t TQORLocalCursor::FindIndexForFields(const std::vector<std::string>& fieldNames,
                                                 const std::vector<std::string>& directions,
                                                 const std::vector<std::string>& caseModes) {
    // The field names are translated to table names before the table's index manager looks for a
    // match.
    return Table().IndexManager().FindIndex(TableFieldNames(fieldNames), directions, caseModes, SessionID());
}

void TQORLocalCursor::CopyFieldValue(std::int32_t fieldNo, bool projected, TQORCursor& destination,
                                     std::int32_t destinationFieldNo) {
    // projected selects the projected list only when a projection exists.
    const TQORFieldDefs& fields = projected && ProjectedFieldDefs.Count() ? ProjectedFieldDefs : FieldDefs;
    if (fieldNo < 0 || fieldNo >= fields.Count()) throw EQORException(10501, fieldNo, fields.Count());
    if (destinationFieldNo < 0 || destinationFieldNo >= destination.FieldDefs.Count())
        throw EQORException(10502, destinationFieldNo, destination.FieldDefs.Count());
    const TQORFieldDef& source = fields.Field(fieldNo);
    // sourceNo is always a table field number, because RecordBuffer holds the full table layout.
    const std::int32_t sourceNo = &fields == &FieldDefs ? fieldNo : source.TableFieldNo;
    const TQORFieldDef& target = destination.FieldDefs.Field(destinationFieldNo);
    std::uint8_t* out = destination.RecordBuffer.get();
    if (IsFieldNull(sourceNo, RecordBuffer.get())) {
        SetFieldNull(true, destinationFieldNo, out);
        return;
    }
    // BLOB to BLOB: the table reads the data, the destination stores it, and the source's copy is
    // freed after the store.
    if (QORIsBlobType(source.BaseType) && QORIsBlobType(target.BaseType)) {
        TQORBuffer data;
        TQORBLOBHeader header;
        Table().GetBLOBData(*this, sourceNo, data, header, RecordBuffer.get());
        destination.TableData()->SetBLOBData(destination, destinationFieldNo, data.get(), header, out);
        Table().FreeBLOBData(*this, sourceNo, data, header, RecordBuffer.get());
        return;
    }
    // Same type and size, and not a BLOB: the bytes are copied raw. For example, two integer
    // fields of the same size copy their slot directly.
    if (source.FieldType == target.FieldType && source.MemoryDataSize == target.MemoryDataSize &&
        !QORIsBlobType(source.BaseType)) {
        std::memcpy(out + target.MemoryOffset, RecordBuffer.get() + source.MemoryOffset,
                    static_cast<std::size_t>(source.MemoryDataSize));
        SetFieldNull(false, destinationFieldNo, out);
        return;
    }
    // In every other case the value is converted by reading it and setting it in the destination.
    destination.SetFieldValue(GetFieldValue(sourceNo, true), destinationFieldNo, out, true);
}

void TQORLocalCursor::InitRecordBuffer(std::uint8_t* buffer, bool applyDefaults) {
    // Zeroing and then setting each null flag leaves every field NULL. Defaults are applied only
    // when asked for and only without a projection.
    std::memset(buffer, 0, static_cast<std::size_t>(RecordBufferSize));
    for (std::int32_t i = 0; i < FieldDefs.Count(); ++i)
        SetFieldNull(true, i, buffer);
    if (applyDefaults && ProjectedFieldDefs.Count() == 0)
        Table().FieldManager().ApplyDefaults(&local_, buffer);
}

void TQORLocalCursor::FreeRecordBuffer(TQORBuffer& buffer) {
    // The buffer's BLOBs are freed only while a table is open.
    if (buffer && table_) table_->FreeRecordBLOBs(buffer.get());
    buffer.reset();
}

std::int64_t TQORLocalCursor::GetRecordCount() {
    TQORTableLock lock(Table());
    return Table().CountRecords(*this);
}

void TQORLocalCursor::WriteTrailer(std::uint8_t* buffer, const TQORRecordID& recordID,
                                   std::uint8_t flag) const {
    recordID.Write(buffer + recordIDOffset_);
    // The flag is QOR_BOOKMARK_INSERTED after an insert and 0 after a read or locate.
    buffer[recordIDOffset_ + TQORRecordID::kSize] = flag;
}

TQORRecordID TQORLocalCursor::BufferRecordID(const std::uint8_t* buffer) const {
    return TQORRecordID::Read(buffer + recordIDOffset_);
}

TQORGetRecordResult TQORLocalCursor::GetRecord(TQORGetRecordMode mode) {
    TQORTableLock lock(Table());
    const TQORGetRecordResult result = Table().GetRecord(*this, mode);
    // The trailer is written only when a record was found; otherwise the buffer keeps the previous
    // record's ID.
    if (result == grrFound) WriteTrailer(RecordBuffer.get(), RecordID, 0);
    return result;
}

void TQORLocalCursor::SetRecNo(std::int64_t recNo) {
    TQORTableLock lock(Table());
    Table().SetRecNo(*this, recNo);
}

std::int64_t TQORLocalCursor::GetRecNo() {
    TQORTableLock lock(Table());
    return Table().GetRecNo(*this);
}

void TQORLocalCursor::First() {
    // First and Last only set the position flags; the next GetRecord does the reading.
    BeforeFirst = true;
    AfterLast = false;
}

void TQORLocalCursor::Last() {
    BeforeFirst = false;
    AfterLast = true;
}

bool TQORLocalCursor::LockTableWaiting(int type, bool edit, int tries, int delay) {
    TQORTableData& table = Table();
    for (int attempt = 0; attempt < tries; ++attempt) {
        // Each try asks once without waiting. Between tries, the table data lock the caller holds
        // is dropped for the sleep and then taken again. With tries 3, up to three sleeps of delay
        // ms follow three refusals; with tries 0 the method returns false at once.
        if (table.LockTable(SessionID(), type, edit, 1, 0)) return true;
        table.Unlock();
        QORSleep(static_cast<unsigned>(delay));
        table.Lock();
    }
    return false;
}

bool TQORLocalCursor::LockRecord(const TQORRecordID& recordID) {
    // The record lock uses the kRecordLock wait and attempt count.
    return Table().LockRecord(SessionID(), recordID, QORLockAttempts::kRecordLock.waitMilliseconds,
                              QORLockAttempts::kRecordLock.attempts);
}

void TQORLocalCursor::UnlockRecord(const TQORRecordID& recordID) {
    Table().UnlockRecord(SessionID(), recordID);
}

void TQORLocalCursor::UnlockTableIfHeld(int type) {
    Table().UnlockTable(SessionID(), type, false, true);
}

bool TQORLocalCursor::ReadStored(const TQORRecordID& recordID, std::uint8_t* buffer) {
    return Table().ReadRecord(SessionID(), recordID, buffer);
}

bool TQORLocalCursor::SameRecord(const std::uint8_t* a, const std::uint8_t* b) const {
    // The leading bytes hold one null bit per field; with 10 fields, 2 bytes are compared.
    const std::int32_t nullBytes = (FieldDefs.Count() + 7) / 8;
    if (std::memcmp(a, b, static_cast<std::size_t>(nullBytes)) != 0) return false;
    for (std::int32_t i = 0; i < FieldDefs.Count(); ++i) {
        // The null bits were found equal, so a field that is null in a is null in b too.
        if (IsFieldNull(i, a)) continue;
        const TQORFieldDef& field = FieldDefs.Field(i);
        // A BLOB slot is compared by the stored reference in front of its in-memory part.
        const std::int32_t size = QORIsBlobType(field.BaseType) ? field.StoredDataSize : field.MemoryDataSize;
        if (std::memcmp(a + field.MemoryOffset, b + field.MemoryOffset, static_cast<std::size_t>(size)) != 0)
            return false;
    }
    return true;
}

int TQORLocalCursor::BeginEdit() {
    lastError_ = 0;
    lastErrorText_.clear();
    // The last error is cleared first. Temporary tables cannot be edited, so they return -9.
    if (IsTemporaryTable()) return Fail(-9);
    TQORTableLock lock(Table());
    // The trailer names the stored record that the buffer was read from.
    const TQORRecordID recordID = BufferRecordID(RecordBuffer.get());
    if (UsesFileLocks()) {
        const int type = EditLockType();
        // Under file locks, a table edit lock must be taken first; failing that returns -13.
        if (!LockTableWaiting(type, true, QORLockAttempts::kStartEdit.attempts,
                              QORLockAttempts::kStartEdit.waitMilliseconds))
            return Fail(-13);
        // A refused record lock releases the table lock and returns -12.
        if (!LockRecord(recordID)) {
            UnlockTableIfHeld(type);
            return Fail(-12);
        }
        TQORBuffer copy = AllocRecordBuffer();
        std::memcpy(copy.get(), RecordBuffer.get(), static_cast<std::size_t>(RecordBufferSize));
        int code = 0;
        // The stored record is read over the buffer. If it is missing the result is -6; if it
        // differs from what the cursor showed, -4. In both cases the buffer is restored and the
        // locks are released.
        if (!ReadStored(recordID, RecordBuffer.get()))
            code = -6;
        else if (!SameRecord(copy.get(), RecordBuffer.get()))
            code = -4;
        if (code != 0) {
            std::memcpy(RecordBuffer.get(), copy.get(), static_cast<std::size_t>(RecordBufferSize));
            UnlockRecord(recordID);
            UnlockTableIfHeld(type);
            return Fail(code);
        }
    }
    // The snapshot lets Post detect changes made by others, and its presence tells Cancel and Post
    // that edit locks are held.
    editCopy_ = AllocRecordBuffer();
    std::memcpy(editCopy_.get(), RecordBuffer.get(), static_cast<std::size_t>(RecordBufferSize));
    editRecordID_ = recordID;
    return 0;
}

void TQORLocalCursor::Cancel(bool wasInsert) {
    TQORTableLock lock(Table());
    CloseAllBlobs(true);
    Table().FreeRecordBLOBs(RecordBuffer.get());
    // Edit locks are released only for an edit whose BeginEdit set the snapshot. Inside a
    // transaction, the table edit lock stays held.
    if (!wasInsert && editCopy_ && UsesFileLocks()) {
        UnlockRecord(editRecordID_);
        if (!InTransaction()) UnlockTableIfHeld(QOR_LOCK_EDIT);
    }
    editCopy_.reset();
}

int TQORLocalCursor::Post(bool isInsert) {
    lastError_ = 0;
    lastErrorText_.clear();
    TQORTableData& table = Table();
    TQORTableLock lock(table);
    const bool fileLocks = UsesFileLocks();
    const int writeType = WriteLockType();
    // A refused write lock returns -13 before anything else happens.
    if (fileLocks && !LockTableWaiting(writeType, false, QORLockAttempts::kPost.attempts,
                                       QORLockAttempts::kPost.waitMilliseconds))
        return Fail(-13);
    const TQORRecordID recordID = BufferRecordID(RecordBuffer.get());
    // Edit locks are released only when asked and a snapshot exists. Inside a transaction, the
    // table locks are kept.
    const auto releaseLocks = [&](bool editLocks) {
        if (!fileLocks) return;
        if (editLocks && editCopy_) {
            UnlockRecord(editRecordID_);
            if (!InTransaction()) UnlockTableIfHeld(QOR_LOCK_EDIT);
        }
        if (!InTransaction()) UnlockTableIfHeld(writeType);
    };
    TQORBuffer stored;
    try {
        if (isInsert) {
            // Auto-increment fields are filled before the constraint check, so the check sees
            // their values.
            table.FieldManager().FillAutoincFields(&local_, RecordBuffer.get());
        } else {
            stored = AllocRecordBuffer();
            // For an update, the stored record must still exist; otherwise the locks are released
            // and -6 is returned.
            if (!ReadStored(recordID, stored.get())) {
                releaseLocks(true);
                return Fail(-6);
            }
        }
        // Constraints are not checked for temporary tables.
        if (!IsTemporaryTable())
            table.ConstraintManager().CheckRecord(SessionID(), RecordBuffer.get(), true, recordID, isInsert,
                                                  stored.get());
    } catch (const EQORException& e) {
        if (fileLocks && !InTransaction()) UnlockTableIfHeld(writeType);
        // An engine exception from the fill, read or check becomes -8 carrying the engine's
        // message.
        return Fail(-8, e.Message());
    }
    // Writable BLOB streams are written back before the record is stored.
    CloseAllBlobs(true);
    if (isInsert) {
        const bool inserted = table.InsertRecord(*this);
        releaseLocks(false);
        if (!inserted) return Fail(-1);
        // An inserted record's trailer gets the RecordID that the insert left, flagged as
        // inserted.
        WriteTrailer(RecordBuffer.get(), RecordID, QOR_BOOKMARK_INSERTED);
        return 0;
    }
    // If the stored record no longer matches the snapshot taken at BeginEdit, another process
    // changed it, and the result is -4.
    if (editCopy_ && !SameRecord(stored.get(), editCopy_.get())) {
        releaseLocks(true);
        editCopy_.reset();
        return Fail(-4);
    }
    RecordID = recordID;
    bool updated = false;
    {
        // The locks are released and the snapshot dropped by the guard if UpdateRecord throws, and
        // by the lines below if it returns. A false return gives -2.
        TQORUndoGuard undo([&] {
            releaseLocks(true);
            editCopy_.reset();
        });
        updated = table.UpdateRecord(*this);
    }
    releaseLocks(true);
    editCopy_.reset();
    if (!updated) return Fail(-2);
    return 0;
}

int TQORLocalCursor::Delete() {
    lastError_ = 0;
    lastErrorText_.clear();
    // Temporary tables cannot delete records, so they return -10.
    if (IsTemporaryTable()) return Fail(-10);
    TQORTableData& table = Table();
    TQORTableLock lock(table);
    const bool fileLocks = UsesFileLocks();
    const int type = WriteLockType();
    const TQORRecordID recordID = BufferRecordID(RecordBuffer.get());
    if (fileLocks) {
        if (!LockTableWaiting(type, false, QORLockAttempts::kDelete.attempts,
                              QORLockAttempts::kDelete.waitMilliseconds))
            return Fail(-13);
        // A refused record lock releases the table lock (outside a transaction) and returns -12.
        if (!LockRecord(recordID)) {
            if (!InTransaction()) UnlockTableIfHeld(type);
            return Fail(-12);
        }
    }
    const auto release = [&] {
        if (!fileLocks) return;
        UnlockRecord(recordID);
        if (InTransaction()) return;
        UnlockTableIfHeld(type);
        // The commit that ends a delete keeps a record-locked table under an edit lock; no
        // record of this cursor is being edited, so that lock is released too.
        if (!editCopy_) UnlockTableIfHeld(QOR_LOCK_EDIT);
    };
    TQORBuffer stored = AllocRecordBuffer();
    int code = 0;
    {
        TQORUndoGuard undo(release);
        // The result is -7 if the stored record is gone, -5 if it differs from the buffer, and -3
        // if the table refuses the delete. The locks are released in every case.
        if (!ReadStored(recordID, stored.get()))
            code = -7;
        else if (!SameRecord(stored.get(), RecordBuffer.get()))
            code = -5;
        else {
            RecordID = recordID;
            if (!table.DeleteRecord(*this)) code = -3;
        }
    }
    release();
    // After a successful delete, the trailer takes RecordID unless the cursor now sits before the
    // first or after the last record.
    if (code == 0 && !BeforeFirst && !AfterLast) WriteTrailer(RecordBuffer.get(), RecordID, 0);
    return code == 0 ? 0 : Fail(code);
}

void TQORLocalCursor::SortBy(const std::vector<std::string>& fieldNames,
                             const std::vector<std::string>& directions,
                             const std::vector<std::string>& caseModes) {
    std::string name;
    CreateTemporaryIndex(fieldNames, directions, caseModes, name);
    // The cursor switches to the temporary index on the sort fields; for example, two sort fields
    // give DistinctFieldCount 2.
    SetIndexName(name);
    DistinctFieldCount = static_cast<std::int32_t>(fieldNames.size());
    ResetRecordBitmap();
}

std::unique_ptr<TQORExpression> TQORLocalCursor::ParseText(const std::string& text, bool caseInsensitive,
                                                           bool partial) {
    // Parsing goes through the shared parser, so a parser set by SetFilterParser applies here too.
    return FilterParser()(*this, text, caseInsensitive, partial);
}

void TQORLocalCursor::SetFilter(const std::string& text, bool caseInsensitive, bool partialCompare) {
    SetFilterExpression(ParseText(text, caseInsensitive, partialCompare));
}

void TQORLocalCursor::SetFilterExpression(std::unique_ptr<TQORExpression> expression) {
    filter_ = std::move(expression);
    // A null expression leaves no filter, as ClearFilter does. Any filter change resets the record
    // bitmap.
    if (filter_) filter_->BindToCursor(*this);
    Filter = filter_.get();
    ResetRecordBitmap();
}

void TQORLocalCursor::ClearFilter() {
    filter_.reset();
    Filter = nullptr;
    ResetRecordBitmap();
}

bool TQORLocalCursor::Locate(const std::string& keyFields, const std::vector<TQORVariant>& keyValues,
                             bool partialKey, bool caseInsensitive) {
    TQORExpression search;
    // The search is built before the table lock is taken.
    search.BuildLocate(*this, keyFields, keyValues, partialKey, caseInsensitive);
    TQORTableLock lock(Table());
    if (!Table().LocateRecord(*this, &search)) return false;
    WriteTrailer(RecordBuffer.get(), RecordID, 0);
    return true;
}

bool TQORLocalCursor::GotoKey(bool nearest) {
    TQORTableLock lock(Table());
    // nearest searches for greater-or-equal instead of equal.
    if (!Table().FindKey(*this, nearest ? kopGreaterEqual : kopEqual)) return false;
    WriteTrailer(RecordBuffer.get(), RecordID, 0);
    return true;
}

bool TQORLocalCursor::LocateValue(const std::string& expression, bool flag, const TQORVariant& value) {
    // The text names the searched expression; its parse belongs to the filter grammar.
    std::unique_ptr<TQORExpression> search = ParseText(expression, flag, false);
    TQORTableLock lock(Table());
    if (!Table().LocateRecord(*this, search.get())) return false;
    WriteTrailer(RecordBuffer.get(), RecordID, 0);
    return true;
}

TQORStream* TQORLocalCursor::OpenBlob(std::int32_t fieldNo, int mode) {
    const TQORFieldDefs& fields = ProjectedFieldDefs.Count() ? ProjectedFieldDefs : FieldDefs;
    if (fieldNo < 0 || fieldNo >= fields.Count()) throw EQORException(10110, fieldNo, fields.Count());
    // fieldNo is projected when a projection exists; the streams keep the table field number.
    const std::int32_t tableFieldNo = &fields == &FieldDefs ? fieldNo : fields.Field(fieldNo).TableFieldNo;
    const bool writable = mode != 0;
    // Any number of readers may be open, but only one writable stream per table field; a second
    // one fails with 10115.
    if (writable)
        for (const auto& stream : blobs_)
            if (stream->FieldNo() == tableFieldNo && !stream->ReadOnly())
                throw EQORException(10115, QORErrorTexts::kBlobFieldAlreadyOpenedFieldnoD, fieldNo,
                                    fields.Field(fieldNo).Name);
    // In the table data's terms a write starts from an empty value.
    const int streamMode = mode == 0   ? QOR_BLOB_STREAM_READ
                           : mode == 1 ? QOR_BLOB_STREAM_REWRITE
                                       : QOR_BLOB_STREAM_READ_WRITE;
    TQORTableLock lock(Table());
    // The table is told to write when the cursor is editing or the stream is writable.
    auto stream = Table().OpenBLOBStream(*this, editCopy_ != nullptr || writable, streamMode, tableFieldNo);
    blobs_.push_back(std::make_unique<TQORLocalBLOBStream>(std::move(stream), tableFieldNo, mode));
    return blobs_.back().get();
}

void TQORLocalCursor::WriteBackAndFree(TQORLocalBLOBStream& stream) {
    // Read-only streams are dropped without a write.
    if (!stream.ReadOnly()) Table().WriteBLOB(*this, stream.FieldNo(), stream.Wrapped());
}

void TQORLocalCursor::CloseBlob(std::int32_t fieldNo) {
    // The number is a table field number, checked against FieldDefs, and every stream on that
    // field is closed.
    if (fieldNo < 0 || fieldNo >= FieldDefs.Count())
        throw EQORException(10118, QORErrorTexts::kInvalidFieldNumberFieldnoDFieldcount, fieldNo,
                            FieldDefs.Count());
    for (auto it = blobs_.begin(); it != blobs_.end();) {
        if ((*it)->FieldNo() != fieldNo) {
            ++it;
            continue;
        }
        // The stream leaves the list before its write-back, so a throwing WriteBLOB leaves no
        // closed stream in blobs_, and the unique_ptr still frees it.
        std::unique_ptr<TQORLocalBLOBStream> stream = std::move(*it);
        it = blobs_.erase(it);
        WriteBackAndFree(*stream);
    }
}

void TQORLocalCursor::CloseAllBlobs(bool onlyWritable) {
    for (auto it = blobs_.begin(); it != blobs_.end();) {
        if (onlyWritable && (*it)->ReadOnly()) {
            ++it;
            continue;
        }
        std::unique_ptr<TQORLocalBLOBStream> stream = std::move(*it);
        it = blobs_.erase(it);
        WriteBackAndFree(*stream);
    }
}

std::int64_t TQORLocalCursor::GetLastAutoIncValue(std::int32_t fieldNo) {
    // The table reads the value for this cursor's session.
    return Table().LastAutoincValue(fieldNo, &local_);
}

// Only a database file keeps a session's changes apart until they are committed; elsewhere every
// change stands at once and a batch has nothing to hold back.
void TQORLocalCursor::BeginUpdate() {
    // A batch is opened only outside a transaction.
    if (!InTransaction() && database_.IsFile()) UpdateBatchPending = true;
}

void TQORLocalCursor::EndUpdate() {
    // The flag is cleared before the commit, so a throwing commit does not leave a batch pending.
    // A commit happens only after a BeginUpdate that set the flag.
    const bool pending = UpdateBatchPending;
    UpdateBatchPending = false;
    if (!InTransaction() && pending) database_.Commit(SessionID(), false);
}

void TQORLocalCursor::CancelUpdate() {
    const bool pending = UpdateBatchPending;
    UpdateBatchPending = false;
    // The batch's changes are rolled back only when BeginUpdate set the flag, outside a
    // transaction.
    if (!InTransaction() && pending) database_.Rollback(SessionID());
}

bool TQORLocalCursor::ValidateRecord(bool isInsert) {
    TQORTableLock lock(Table());
    TQORBuffer stored;
    const TQORRecordID recordID = BufferRecordID(RecordBuffer.get());
    if (!isInsert) {
        stored = AllocRecordBuffer();
        // An update whose stored record is gone fails validation without running the check.
        if (!ReadStored(recordID, stored.get())) return false;
    }
    return Table().ConstraintManager().CheckRecord(SessionID(), RecordBuffer.get(), false, recordID, isInsert,
                                                   stored.get());
}
