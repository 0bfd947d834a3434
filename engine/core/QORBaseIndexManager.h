#pragma once
// The indexes of a table: their definitions and the index objects opened so far (an object is
// created from its definition on first use and kept until the index is dropped). Permanent
// indexes keep their pages in the table's page manager, temporary ones (built for one session to
// sort or search) in a second page manager; a temporary index remembers the record manager's
// change counter it was built for and is rebuilt once that counter moved on.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/QORIndex.h"
#include "engine/core/QORIndexDefs.h"

class TQORCursor;
class TQORPageManager;
class TQORStream;
class TQORTableData;

class TQORBaseIndexManager {
public:
    TQORBaseIndexManager(TQORTableData& tableData, TQORPageManager* pageManager,
                         TQORPageManager* temporaryPageManager, TQORIndexFactory factory);
    virtual ~TQORBaseIndexManager();
    TQORBaseIndexManager(const TQORBaseIndexManager&) = delete;
    TQORBaseIndexManager& operator=(const TQORBaseIndexManager&) = delete;

    virtual void LoadFromStream(TQORStream& stream);
    virtual void SaveToStream(TQORStream& stream) const;
    // Replaces the definitions; open index objects are closed.
    virtual void Assign(const TQORIndexDefs& indexDefs);

    // The opened index object (opened from its definition when needed); 20018 for an unknown ID.
    TQORIndex& GetIndex(std::int32_t indexID);
    void CloseIndex(std::int32_t indexID);
    // Appends a copy of the definition with a new object ID and builds it; on failure the
    // definition is removed again. Returns the new object ID.
    std::int32_t CreateIndex(TQORCursor* cursor, const TQORIndexDef& indexDef);
    // Builds every defined index (a new table's).
    void CreateAllIndexes(TQORCursor* cursor);
    void DropIndex(int sessionID, std::int32_t indexID);
    void EmptyIndex(int sessionID, std::int32_t indexID);
    void EmptyAllIndexes(int sessionID);
    std::int32_t FindIndex(const std::vector<std::string>& fieldNames,
                           const std::vector<std::string>& directions,
                           const std::vector<std::string>& caseModes, int sessionID) const;
    // A matching index, or a new temporary one for the cursor's session.
    std::int32_t FindOrCreateIndex(TQORCursor& cursor, const std::vector<std::string>& fieldNames,
                                   const std::vector<std::string>& directions,
                                   const std::vector<std::string>& caseModes, bool& created);
    // Every index takes the cursor's record (buffer and record ID).
    void InsertIntoIndexes(TQORCursor& cursor);
    // Phase 1: every index removes the entry of the stored record (oldBuffer); phase 0: every
    // index inserts the entry of the cursor's record buffer. Indexes whose key columns the update
    // leaves as they are keep their entry through both phases.
    void UpdateIndexes(TQORCursor& cursor, int phase, const std::uint8_t* oldBuffer);
    // Every index removes the entry of the stored record in buffer, or adds it (all or nothing).
    // With unlessSameAs, an index in which the record has the same entry for unlessSameAs is left
    // alone: the undoing of an update puts back only the entries the update moved.
    void RemoveFromIndexes(int sessionID, const std::uint8_t* buffer, const TQORRecordID& recordID,
                           const std::uint8_t* unlessSameAs = nullptr);
    void AddToIndexes(int sessionID, const std::uint8_t* buffer, const TQORRecordID& recordID,
                      const std::uint8_t* unlessSameAs = nullptr);
    // Reads the cursor's current record and removes its entries; false when it is already gone.
    bool DeleteFromIndexes(TQORCursor& cursor);
    // Rebuilds every temporary index whose change counter differs from the record manager's.
    void RefreshTemporaryIndexes(TQORCursor& cursor, bool& rebuilt);
    void RenameFieldInIndexes(const std::string& oldName, const std::string& newName);

    TQORIndexDefs& IndexDefs() { return indexDefs_; }
    const TQORIndexDefs& IndexDefs() const { return indexDefs_; }
    TQORTableData& TableData() const { return tableData_; }
    // The page manager that holds the pages of an index.
    TQORPageManager& PageManagerFor(const TQORIndexDef& indexDef) const;
    TQORPageManager* PageManager() const { return pageManager_; }

private:
    TQORIndexDef& DefinitionOf(std::int32_t indexID) const;
    // After an entry changed: the definition's counter grows and it takes the root page number.
    void NoteIndexChange(TQORIndex& index);

    TQORTableData& tableData_;
    TQORIndexDefs indexDefs_;
    std::map<std::int32_t, std::unique_ptr<TQORIndex>> opened_;
    TQORPageManager* pageManager_;
    TQORPageManager* temporaryPageManager_;
    TQORIndexFactory factory_;
    bool refreshing_ = false;
};
