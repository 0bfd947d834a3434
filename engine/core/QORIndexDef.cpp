/*
 * Copies, fills and serializes index definitions. SaveToStream and LoadFromStream handle the same
 * fields in the same order after the base header, each with its own error code. Loading resets
 * Temporary, so a loaded definition counts as persistent; the owner session and change counter
 * keep their values.
 */
#include "engine/core/QORIndexDef.h"

#include "engine/core/QORException.h"

namespace {
// Bytes of the smallest stored column: empty name, two flags, MaxIndexedSize.
constexpr std::int64_t kMinColumnBytes = 1 + 1 + 1 + 4;
} // namespace

void TQORIndexDef::Assign(const TQORMetaObjectDef& source) {
    TQORMetaObjectDef::Assign(source);
    const auto* other = dynamic_cast<const TQORIndexDef*>(&source);
    // A source that is not an index definition copies only the base fields, and self-assignment
    // also stops here.
    if (!other || other == this) return;
    IndexKind = other->IndexKind;
    Columns = other->Columns;
    Unique = other->Unique;
    Primary = other->Primary;
    RootPageNo = other->RootPageNo;
    Temporary = other->Temporary;
    OwnerSessionID = other->OwnerSessionID;
    ChangeCounter = other->ChangeCounter;
}

void TQORIndexDef::SetColumns(const std::vector<std::string>& fieldNames,
                              const std::vector<std::string>& directions,
                              const std::vector<std::string>& caseModes) {
    if (fieldNames.size() != directions.size())
        throw EQORException(10278, fieldNames.size(),
                            directions.size());
    if (fieldNames.size() != caseModes.size())
        throw EQORException(10279, fieldNames.size(),
                            caseModes.size());
    // Columns are replaced only after both length checks pass, so a failed call leaves them
    // intact.
    Columns.clear();
    for (std::size_t i = 0; i < fieldNames.size(); ++i)
        Columns.push_back({fieldNames[i], directions[i] == "DESC", caseModes[i] == "NO_CASE", 20});
}

void TQORIndexDef::SaveToStream(TQORStream& stream) const {
    TQORMetaObjectDef::SaveToStream(stream);
    QORWriteInt<std::uint8_t>(stream, IndexKind, 10343);
    QORWriteInt<std::uint8_t>(stream, Unique ? 1 : 0, 10344);
    QORWriteInt<std::uint8_t>(stream, Primary ? 1 : 0, 10345);
    QORWriteInt<std::int32_t>(stream, static_cast<std::int32_t>(Columns.size()), 10346);
    QORWriteInt<std::int32_t>(stream, RootPageNo, 10347);
    for (const auto& c : Columns) {
        QORWriteShortString(stream, c.FieldName, 10354, 10355);
        QORWriteInt<std::uint8_t>(stream, c.Descending ? 1 : 0, 10356);
        QORWriteInt<std::uint8_t>(stream, c.CaseInsensitive ? 1 : 0, 10357);
        QORWriteInt<std::int32_t>(stream, c.MaxIndexedSize, 20168);
    }
}

void TQORIndexDef::LoadFromStream(TQORStream& stream) {
    TQORMetaObjectDef::LoadFromStream(stream);
    IndexKind = QORReadInt<std::uint8_t>(stream, 10348);
    Unique = QORReadInt<std::uint8_t>(stream, 10349) != 0;
    Primary = QORReadInt<std::uint8_t>(stream, 10350) != 0;
    const auto count = QORReadInt<std::int32_t>(stream, 10351);
    RootPageNo = QORReadInt<std::int32_t>(stream, 10352);
    // Each column needs at least 7 bytes, so with 70 bytes left a count above 10 is refused before
    // reserve allocates for it.
    if (count < 0 || count > stream.Remaining() / kMinColumnBytes)
        throw EQORException(10353, count);
    Temporary = false;
    Columns.clear();
    Columns.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        TQORIndexColumn c;
        c.FieldName = QORReadShortString(stream, 10358, 10359);
        c.Descending = QORReadInt<std::uint8_t>(stream, 10360) != 0;
        c.CaseInsensitive = QORReadInt<std::uint8_t>(stream, 10361) != 0;
        c.MaxIndexedSize = QORReadInt<std::int32_t>(stream, 20169);
        Columns.push_back(std::move(c));
    }
}
