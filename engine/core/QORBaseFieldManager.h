#pragma once
// The field manager of a table: its field definitions, default values and auto-increment
// sequences. The last value of every field's sequence is kept in field order (the initial value
// for auto-increment fields, 0 for the others) and travels with the table's header as a 32-bit
// count and 64-bit values, little-endian.
//
// A sequence never hands out a value its column cannot hold: the column type's range is an
// implicit maximum (and minimum for negative steps), so a narrow column fails with 20160 or
// cycles instead of wrapping into duplicates.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/QORFieldDefs.h"

// What the field manager needs from a session: the last value it drew from each sequence (a
// session named object keyed by the field's object ID).
class TQORSequenceSession {
public:
    virtual ~TQORSequenceSession() = default;
    virtual void SetSequenceValue(std::int32_t objectID, std::int64_t value) = 0;
    virtual std::optional<std::int64_t> SequenceValue(std::int32_t objectID) const = 0;
    // True when LastAutoincValue must come from the session (no fallback to the table's value).
    virtual bool RequiresSequenceValue() const = 0;
};

class TQORBaseFieldManager {
public:
    TQORBaseFieldManager() = default;
    TQORBaseFieldManager(TQORBaseFieldManager&&) = default;
    TQORBaseFieldManager& operator=(TQORBaseFieldManager&&) = default;
    virtual ~TQORBaseFieldManager() = default;

    TQORFieldDefs& FieldDefs() { return fieldDefs_; }
    const TQORFieldDefs& FieldDefs() const { return fieldDefs_; }
    // Loading also computes the offsets and resets the auto-increment state.
    void LoadFromStream(TQORStream& stream);
    void SaveToStream(TQORStream& stream) const { fieldDefs_.SaveToStream(stream); }
    void ResetAutoincState();
    // The state at position of a buffer of bufferSize bytes; position moves past it.
    void ReadAutoincState(const std::uint8_t* buffer, std::int32_t bufferSize, std::int32_t& position);
    void WriteAutoincState(std::uint8_t* buffer, std::int32_t bufferSize, std::int32_t& position) const;
    std::int32_t AutoincStateSize() const { return 4 + 8 * static_cast<std::int32_t>(lastValues_.size()); }
    bool HasBlobFields() const;

    virtual std::int64_t NextAutoincValue(std::int32_t fieldNo);
    // Gives every field that has a default its value: a default expression is evaluated, a constant
    // taken as it is; the value is converted to the field's type and stored in its slot.
    virtual void ApplyDefaults(TQORSequenceSession* session, std::uint8_t* recordBuffer);
    // Gives null auto-increment fields their next value; an explicit value above the last one
    // becomes the last one.
    virtual void FillAutoincFields(TQORSequenceSession* session, std::uint8_t* recordBuffer);
    virtual std::int64_t NextAutoincValueForSession(TQORSequenceSession* session, std::int32_t fieldNo);
    virtual std::int64_t LastAutoincValue(const TQORSequenceSession* session, std::int32_t fieldNo) const;

private:
    void CheckFieldNo(std::int32_t fieldNo) const;

    TQORFieldDefs fieldDefs_;
    std::vector<std::int64_t> lastValues_;
};
