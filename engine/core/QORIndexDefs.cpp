/*
 * Serializes index definitions without the temporary ones, and finds an index whose leading
 * columns satisfy a requested list of columns, directions and case modes.
 */
#include "engine/core/QORIndexDefs.h"

#include "engine/core/QORException.h"
#include "platform/os/QORCaseMapping.h"

void TQORIndexDefs::SaveToStream(TQORStream& stream) const {
    // Persistent indexes are counted first so the written count matches the definitions that
    // follow.
    std::int32_t persistent = 0;
    for (std::int32_t i = 0; i < Count(); ++i)
        persistent += Index(i).Temporary ? 0 : 1;
    QORWriteInt<std::int32_t>(stream, persistent, 10158);
    for (std::int32_t i = 0; i < Count(); ++i)
        if (!Index(i).Temporary) Index(i).SaveToStream(stream);
}

std::int32_t TQORIndexDefs::FindIndex(const std::vector<std::string>* fieldNames,
                                      const std::vector<std::string>* directions,
                                      const std::vector<std::string>* caseModes,
                                      const TQORFieldDefs& fieldDefs, std::int32_t sessionID) const {
    if (!fieldNames) throw EQORException(10389);
    if (!directions) throw EQORException(10390);
    if (!caseModes) throw EQORException(10391);
    if (fieldNames->size() != directions->size())
        throw EQORException(10276, fieldNames->size(),
                            directions->size());
    if (fieldNames->size() != caseModes->size())
        throw EQORException(10277, fieldNames->size(),
                            caseModes->size());
    for (std::int32_t i = 0; i < Count(); ++i) {
        const auto& index = Index(i);
        // Only a prefix must match: an index on (a, b) serves a request for a alone, but not one
        // for a, b, c.
        if (index.Columns.size() < fieldNames->size()) continue;
        // A temporary index is visible only to the session that owns it.
        if (index.Temporary && index.OwnerSessionID != sessionID) continue;
        bool match = true;
        for (std::size_t c = 0; c < fieldNames->size() && match; ++c) {
            const auto& column = index.Columns[c];
            const auto& direction = (*directions)[c];
            const auto& caseMode = (*caseModes)[c];
            const auto* field = fieldDefs.FindByName(column.FieldName);
            const bool stringField =
                field && QORIsStringType(static_cast<const TQORFieldDef*>(field)->BaseType);
            // Directions and case modes other than ASC/DESC and CASE/NO_CASE accept either kind of
            // column. CASE rejects a case-insensitive column only for a string field, so it
            // matches when the field is missing or not a string.
            match = TQORCaseMapping::SameText(column.FieldName, (*fieldNames)[c]) &&
                    !(direction == "ASC" && column.Descending) &&
                    !(direction == "DESC" && !column.Descending) &&
                    !(caseMode == "CASE" && stringField && column.CaseInsensitive) &&
                    !(caseMode == "NO_CASE" && !column.CaseInsensitive);
        }
        // Returns the index's ObjectID, not its place in this list.
        if (match) return index.ObjectID;
    }
    return -1;
}
