/*
 * Writes and reads the stream form shared by definitions: a length-prefixed name, then the i32
 * object ID. It also builds names that fit the 255-byte limit. Each read and write passes its own
 * error code, so a failure names the field it stopped at.
 */
#include "engine/core/QORMetaObjectDef.h"

#include "engine/core/QORException.h"
#include "platform/os/QORRandom.h"
#include "platform/os/QORTextEncoding.h"

void QORWriteShortString(TQORStream& stream, std::string_view text, int lengthCode, int textCode) {
    // The length is checked before anything is written, so a name that is too long leaves the
    // stream untouched; 255 is the most a single length byte can hold.
    if (text.size() > QOR_MAX_NAME_LENGTH)
        throw EQORException(lengthCode, QORErrorTexts::kNameSIsLongerThanD, text, QOR_MAX_NAME_LENGTH);
    QORWriteInt<std::uint8_t>(stream, static_cast<std::uint8_t>(text.size()), lengthCode);
    QORWriteExact(stream, text.data(), static_cast<std::int64_t>(text.size()), textCode);
}

std::string QORReadShortString(TQORStream& stream, int lengthCode, int textCode) {
    // The length byte caps the text read at 255 bytes.
    const auto length = QORReadInt<std::uint8_t>(stream, lengthCode);
    return QORReadText(stream, length, textCode);
}

void TQORMetaObjectDef::Assign(const TQORMetaObjectDef& source) {
    Name = source.Name;
    ObjectID = source.ObjectID;
}

void TQORMetaObjectDef::SaveToStream(TQORStream& stream) const {
    QORWriteShortString(stream, Name, 10164, 10165);
    QORWriteInt<std::int32_t>(stream, ObjectID, 10166);
}

void TQORMetaObjectDef::LoadFromStream(TQORStream& stream) {
    Name = QORReadShortString(stream, 10167, 10168);
    ObjectID = QORReadInt<std::int32_t>(stream, 10169);
}

std::string QORFitName(std::string_view name) {
    return std::string(name.substr(0, TQORTextEncoding::FittingPrefix(name, QOR_MAX_NAME_LENGTH)));
}

std::string MakeUniqueName(std::string_view prefix) {
    // Uniqueness is not checked here; two calls can return the same name.
    return std::string(prefix) + std::to_string(QORRandom(1000000));
}
