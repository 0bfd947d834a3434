#pragma once
// The base of field, index and constraint definitions: a name (at most 255 bytes, stored with a
// length byte) and an object ID (-1 until the database hands one out). Definitions refer to each
// other by object ID, never by position.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/QORBinaryStream.h"

inline constexpr std::size_t QOR_MAX_NAME_LENGTH = 255;

class TQORMetaObjectDef {
public:
    virtual ~TQORMetaObjectDef() = default;

    virtual void Assign(const TQORMetaObjectDef& source);
    virtual void LoadFromStream(TQORStream& stream);
    virtual void SaveToStream(TQORStream& stream) const;
    // A new definition of the same class with the same content.
    virtual std::unique_ptr<TQORMetaObjectDef> Clone() const = 0;

    std::string Name;
    std::int32_t ObjectID = -1;
};

// A name with a length byte: the byte, then the characters. Names longer than 255 bytes are
// refused (errorCode) rather than cut.
void QORWriteShortString(TQORStream& stream, std::string_view text, int lengthCode, int textCode);
std::string QORReadShortString(TQORStream& stream, int lengthCode, int textCode);

// The longest prefix of name that a definition can keep: at most 255 bytes, ending on a character
// boundary.
std::string QORFitName(std::string_view name);

// prefix followed by the decimal text of a random number in 0..999 999.
std::string MakeUniqueName(std::string_view prefix);
