/*
 * Manages a table's constraint definitions. Bind resolves each constraint's target and column
 * names to object IDs from the table's index and field definitions; NameUnnamed names unnamed
 * not-null and check constraints; AddFromIndex and DropForIndex keep key constraints in step with
 * indexes. CheckRecord tests a record buffer against every constraint in turn, using only the IDs
 * that Bind set, so binding has to come first. Failures raise EQORException with numeric codes.
 */
#include "engine/core/QORBaseConstraintManager.h"

#include "engine/core/QORCompareBuffers.h"
#include "engine/core/QORDatabaseData.h"
#include "engine/core/QORException.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/core/QORTableData.h"
#include "engine/core/QORUndoGuard.h"
#include "platform/os/QORRandom.h"

namespace {
bool IsKeyKind(std::uint8_t kind) {
    return kind == QOR_CONSTRAINT_PRIMARY || kind == QOR_CONSTRAINT_UNIQUE;
}
} // namespace

void TQORBaseConstraintManager::Bind(TQORConstraintDef& constraint) const {
    const TQORFieldDefs& fields = tableData_.FieldManager().FieldDefs();
    // Key kinds name an index and list columns; not-null and check name one field; any other kind
    // raises.
    switch (constraint.ConstraintKind) {
    case QOR_CONSTRAINT_PRIMARY:
    case QOR_CONSTRAINT_UNIQUE: {
        const bool primary = constraint.ConstraintKind == QOR_CONSTRAINT_PRIMARY;
        const TQORMetaObjectDef* index =
            tableData_.IndexManager().IndexDefs().FindByName(constraint.TargetName);
        if (!index)
            throw EQORException(primary ? 30325 : 30326, QORErrorTexts::kIndexSNotFound,
                                constraint.TargetName);
        constraint.TargetID = index->ObjectID;
        // Primary and unique constraints are held as TQORConstraintDefUnique; the first column
        // whose field is missing raises.
        for (TQORConstraintColumn& column : static_cast<TQORConstraintDefUnique&>(constraint).Columns) {
            const TQORMetaObjectDef* field = fields.FindByName(column.FieldName);
            if (!field)
                throw EQORException(primary ? 30331 : 30332, QORErrorTexts::kFieldSNotFound,
                                    column.FieldName);
            column.FieldID = field->ObjectID;
        }
        break;
    }
    case QOR_CONSTRAINT_NOT_NULL:
    case QOR_CONSTRAINT_CHECK: {
        const TQORMetaObjectDef* field = fields.FindByName(constraint.TargetName);
        if (!field) throw EQORException(30027, constraint.TargetName);
        constraint.TargetID = field->ObjectID;
        break;
    }
    default:
        throw EQORException(30037);
    }
}

void TQORBaseConstraintManager::BindAll() {
    // Stops at the first failure, leaving the constraints before it already bound.
    for (std::int32_t i = 0; i < constraintDefs_.Count(); ++i)
        Bind(constraintDefs_.Constraint(i));
}

void TQORBaseConstraintManager::NameUnnamed() {
    for (std::int32_t i = 0; i < constraintDefs_.Count(); ++i) {
        TQORConstraintDef& constraint = constraintDefs_.Constraint(i);
        if (!constraint.Name.empty()) continue;
        // Only not-null and check constraints get generated names; an unnamed key constraint
        // raises.
        const char* kindName = constraint.ConstraintKind == QOR_CONSTRAINT_NOT_NULL ? "C_NotNull"
                               : constraint.ConstraintKind == QOR_CONSTRAINT_CHECK  ? "C_Check"
                                                                                    : nullptr;
        if (!kindName) throw EQORException(30038);
        // E.g. "$C_Check$Orders$Price"; if that name is taken, a random number is appended and the
        // check repeats until the name is free.
        const std::string base =
            std::string("$") + kindName + "$" + tableData_.TableName() + "$" + constraint.TargetName;
        std::string candidate = base;
        while (constraintDefs_.IndexOfName(candidate) != -1)
            candidate = base + std::to_string(QORRandom(65535));
        // The name is cut to QOR_MAX_NAME_LENGTH after the search.
        constraint.Name = candidate.substr(0, QOR_MAX_NAME_LENGTH);
    }
}

void TQORBaseConstraintManager::AddFromIndex(const TQORIndexDef& indexDef) {
    TQORConstraintDefUnique* constraint = constraintDefs_.AddForIndex(indexDef);
    // A null result leaves the definitions unchanged.
    if (!constraint) return;
    constraint->TableName = tableData_.TableName();
    constraint->ObjectID = tableData_.Database().NextObjectID();
    // Bind runs under a guard whose action deletes the last constraint in the list.
    TQORUndoGuard remove([&] { constraintDefs_.Delete(constraintDefs_.Count() - 1); });
    Bind(*constraint);
}

void TQORBaseConstraintManager::DropForIndex(std::int32_t indexID) {
    for (std::int32_t i = 0; i < constraintDefs_.Count(); ++i) {
        const TQORConstraintDef& constraint = constraintDefs_.Constraint(i);
        // Only the first key constraint on the index is removed.
        if (IsKeyKind(constraint.ConstraintKind) && constraint.TargetID == indexID) {
            constraintDefs_.Delete(i);
            return;
        }
    }
}

bool TQORBaseConstraintManager::CheckRecord(int sessionID, const std::uint8_t* recordBuffer, bool raise,
                                            const TQORRecordID& recordID, bool isInsert,
                                            const std::uint8_t* oldRecordBuffer) {
    const TQORFieldDefs& fields = tableData_.FieldManager().FieldDefs();
    // Maps a field ID to its position; each caller passes its own code for a missing field.
    auto fieldNo = [&](std::int32_t fieldID, int code) {
        const std::int32_t n = fields.IndexOfID(fieldID);
        if (n < 0) throw EQORException(code, QORErrorTexts::kFieldDNotFound, fieldID);
        return n;
    };
    auto isDuplicate = [&](const TQORConstraintDef& constraint) {
        // Without a record manager or records no duplicate can exist, and the index is not asked.
        if (!tableData_.RecordManager() || tableData_.RecordManager()->RecordCount() == 0) return false;
        TQORIndex& index = tableData_.IndexManager().GetIndex(constraint.TargetID);
        // An insert, or an update without the old buffer, is tested with CanInsert; an update
        // otherwise passes old and new buffers to CanUpdate.
        if (isInsert || !oldRecordBuffer) return !index.CanInsert(sessionID, recordBuffer);
        return !index.CanUpdate(sessionID, oldRecordBuffer, recordBuffer);
    };

    for (std::int32_t i = 0; i < constraintDefs_.Count(); ++i) {
        const TQORConstraintDef& constraint = constraintDefs_.Constraint(i);
        std::optional<EQORException> violation;
        switch (constraint.ConstraintKind) {
        case QOR_CONSTRAINT_PRIMARY: {
            const auto& columns = static_cast<const TQORConstraintDefUnique&>(constraint).Columns;
            // A primary key fails as null only when every column is null; column names are joined
            // as "A,B" for the message.
            bool allNull = true;
            std::string names;
            for (const TQORConstraintColumn& column : columns) {
                const std::int32_t n = fieldNo(column.FieldID, 30329);
                allNull = allNull && IsFieldNull(n, recordBuffer);
                names += (names.empty() ? "" : ",") + fields.Field(n).Name;
            }
            if (allNull)
                violation = EQORException(30330, constraint.Name, names);
            else if (isDuplicate(constraint))
                violation = EQORException(30319, constraint.Name);
            break;
        }
        case QOR_CONSTRAINT_UNIQUE:
            if (isDuplicate(constraint)) violation = EQORException(30320, constraint.Name);
            break;
        case QOR_CONSTRAINT_NOT_NULL: {
            const std::int32_t n = fieldNo(constraint.TargetID, 30024);
            if (IsFieldNull(n, recordBuffer))
                violation = EQORException(30026, constraint.Name, fields.Field(n).Name);
            break;
        }
        case QOR_CONSTRAINT_CHECK: {
            const std::int32_t n = fieldNo(constraint.TargetID, 30028);
            // A null value passes a check constraint.
            if (IsFieldNull(n, recordBuffer)) break;
            const TQORFieldDef& field = fields.Field(n);
            const auto& check = static_cast<const TQORConstraintDefCheck&>(constraint);
            auto compareWith = [&](const TQORVariant& bound) {
                return CompareBuffers(bound.Data(), bound.DataSize(), bound.DataType(),
                                      recordBuffer + field.MemoryOffset, field.MemoryDataSize, field.BaseType,
                                      false, -1, false, false);
            };
            // The bound is compared with the field value: min 10 against value 5 gives GREATER, a
            // violation; for the max, LESS means the value lies above it.
            if (!check.MinValue.IsNull() && compareWith(check.MinValue) == QOR_CMP_GREATER)
                violation = EQORException(30029, constraint.Name, field.Name, check.MinValue.AsString());
            else if (!check.MaxValue.IsNull() && compareWith(check.MaxValue) == QOR_CMP_LESS)
                violation = EQORException(30030, constraint.Name, field.Name, check.MaxValue.AsString());
            break;
        }
        default:
            violation = EQORException(30036);
        }
        // The first violated constraint decides: it is thrown when raise is set, otherwise false
        // is returned, and later constraints are not checked.
        if (violation) {
            if (raise) throw *violation;
            return false;
        }
    }
    return true;
}
