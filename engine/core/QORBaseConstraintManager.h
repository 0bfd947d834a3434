#pragma once
// The constraints of a table: binding their names to field and index IDs, naming the unnamed
// ones, deriving constraints from unique and primary indexes, and checking a record before it is
// stored.
#include <cstdint>

#include "engine/core/QORConstraintDefs.h"
#include "engine/core/QORRecordID.h"

class TQORIndexDef;
class TQORStream;
class TQORTableData;

class TQORBaseConstraintManager {
public:
    explicit TQORBaseConstraintManager(TQORTableData& tableData) : tableData_(tableData) {}
    virtual ~TQORBaseConstraintManager() = default;

    void LoadFromStream(TQORStream& stream) { constraintDefs_.LoadFromStream(stream); }
    void SaveToStream(TQORStream& stream) const { constraintDefs_.SaveToStream(stream); }
    // Resolves the constraint's names into object IDs.
    void Bind(TQORConstraintDef& constraint) const;
    void BindAll();
    // Gives unnamed NOT NULL and CHECK constraints a generated unique name.
    void NameUnnamed();
    // The constraint a UNIQUE or PRIMARY index implies, bound, with a new object ID.
    void AddFromIndex(const TQORIndexDef& indexDef);
    // Deletes the first UNIQUE or PRIMARY constraint enforced by the index.
    void DropForIndex(std::int32_t indexID);
    // Checks every constraint in list order; the first violation raises (raise) or makes the
    // result false. oldRecordBuffer is the stored record of an update.
    bool CheckRecord(int sessionID, const std::uint8_t* recordBuffer, bool raise,
                     const TQORRecordID& recordID, bool isInsert, const std::uint8_t* oldRecordBuffer);

    TQORConstraintDefs& ConstraintDefs() { return constraintDefs_; }
    const TQORConstraintDefs& ConstraintDefs() const { return constraintDefs_; }

private:
    TQORTableData& tableData_;
    TQORConstraintDefs constraintDefs_;
};
