/*
 * Keeps the session's named objects as owned pointers in one vector that is searched linearly, and
 * stores per-field sequence values as named objects of a derived type keyed by the field's object
 * ID. AddNamedObject is the only insertion path, and it replaces a matching entry in place rather
 * than appending a second one. Sequence reads and writes find their entry through
 * FindNamedObjectByID and a dynamic_cast. An entry of another type under the same ID therefore
 * counts as "no value" when read, and it is replaced when a value is written.
 */
#include "engine/core/QORBaseSession.h"

#include <algorithm>

#include "platform/os/QORCaseMapping.h"

namespace {
bool SameNameCaseless(const std::string& a, const std::string& b) {
    return TQORCaseMapping::SameText(a, b);
}
} // namespace

// Truncation counts bytes, so a 300-byte name keeps its first 255 bytes.
TQORSessionNamedObject::TQORSessionNamedObject(std::int32_t objectID, std::string name)
    : objectID_(objectID), name_(std::move(name)) {
    if (name_.size() > 255) name_.resize(255);
}

// Sequence values carry an empty name; they are found only by ID.
TQORSessionNamedObjectSequenceValue::TQORSessionNamedObjectSequenceValue(std::int32_t fieldID,
                                                                         std::int64_t value)
    : TQORSessionNamedObject(fieldID, std::string()), Value(value) {}

TQORBaseSession::~TQORBaseSession() = default;

// The match rule depends on the incoming object. With ID -1 it matches by caseless name. Otherwise
// it matches by ID only, so two objects with different IDs can share a name.
void TQORBaseSession::AddNamedObject(std::unique_ptr<TQORSessionNamedObject> object) {
    // The lambda captures object by reference and is used only by find_if, before object is moved.
    auto same = [&](const std::unique_ptr<TQORSessionNamedObject>& existing) {
        return object->ObjectID() == -1 ? SameNameCaseless(existing->Name(), object->Name())
                                        : existing->ObjectID() == object->ObjectID();
    };
    const auto it = std::find_if(namedObjects_.begin(), namedObjects_.end(), same);
    // Replacing in place keeps the entry's position, and the old object is destroyed by the
    // unique_ptr assignment.
    if (it != namedObjects_.end())
        *it = std::move(object);
    else
        namedObjects_.push_back(std::move(object));
}

TQORSessionNamedObject* TQORBaseSession::FindNamedObjectByName(const std::string& name) const {
    // Returns the first caseless match in insertion order; the pointer stays owned by the vector
    // and dangles once that entry is replaced or removed.
    for (const auto& object : namedObjects_)
        if (SameNameCaseless(object->Name(), name)) return object.get();
    return nullptr;
}

TQORSessionNamedObject* TQORBaseSession::FindNamedObjectByID(std::int32_t objectID) const {
    for (const auto& object : namedObjects_)
        if (object->ObjectID() == objectID) return object.get();
    return nullptr;
}

void TQORBaseSession::RemoveNamedObject(std::int32_t objectID) {
    // Removes every entry with the ID, which may be several entries when objects were added with
    // ID -1 and different names.
    std::erase_if(namedObjects_, [&](const auto& object) { return object->ObjectID() == objectID; });
}

void TQORBaseSession::SetSequenceValue(std::int32_t objectID, std::int64_t value) {
    // When the ID belongs to an object of another type, the cast yields null and AddNamedObject
    // below replaces that object, because the IDs match.
    if (auto* existing = dynamic_cast<TQORSessionNamedObjectSequenceValue*>(FindNamedObjectByID(objectID))) {
        existing->Value = value;
        return;
    }
    AddNamedObject(std::make_unique<TQORSessionNamedObjectSequenceValue>(objectID, value));
}

// Yields nullopt both when nothing has the ID and when the entry under it is not a sequence value.
std::optional<std::int64_t> TQORBaseSession::SequenceValue(std::int32_t objectID) const {
    if (const auto* value =
            dynamic_cast<const TQORSessionNamedObjectSequenceValue*>(FindNamedObjectByID(objectID)))
        return value->Value;
    return std::nullopt;
}
