/*
 * Owns definitions through unique pointers and finds them by position, by case-insensitive name or
 * by object ID with linear searches. Loading clears the list and asks AddCreated for each item;
 * subclasses override it to build their own definition type, and the base version throws 30339.
 * Positional edits check their index and throw 30402 when it is out of range.
 */
#include "engine/core/QORMetaObjectDefs.h"

#include <typeinfo>

#include "engine/core/QORException.h"
#include "platform/os/QORCaseMapping.h"

TQORMetaObjectDef& TQORMetaObjectDefs::Add(std::unique_ptr<TQORMetaObjectDef> def) {
    items_.push_back(std::move(def));
    return *items_.back();
}

TQORMetaObjectDef& TQORMetaObjectDefs::AddCreated() {
    throw EQORException(30339, "InternalAddCreated", "TQORMetaObjectDefs");
}

std::int32_t TQORMetaObjectDefs::ReadCount(TQORStream& stream) {
    const auto count = QORReadInt<std::int32_t>(stream, 10159);
    // Each item takes at least one byte, so a negative count or one above the bytes left marks a
    // corrupt stream before any item is created.
    if (count < 0 || count > stream.Remaining()) throw EQORException(10159, count);
    return count;
}

void TQORMetaObjectDefs::LoadFromStream(TQORStream& stream) {
    Clear();
    const auto count = ReadCount(stream);
    // Each new definition joins the list before it loads, so a failing load leaves it half read at
    // the end.
    for (std::int32_t i = 0; i < count; ++i)
        AddCreated().LoadFromStream(stream);
}

void TQORMetaObjectDefs::SaveToStream(TQORStream& stream) const {
    // Count() is virtual, so a subclass can write a count that differs from the items it writes;
    // this base version writes every item.
    QORWriteInt<std::int32_t>(stream, Count(), 10158);
    for (const auto& def : items_)
        def->SaveToStream(stream);
}

void TQORMetaObjectDefs::Assign(const TQORMetaObjectDefs& other) {
    // Without this check, assigning a list to itself would clear the source before copying it.
    if (&other == this) return;
    Clear();
    for (const auto& def : other.items_) {
        // Unnamed definitions (constraints that get a generated name when their table is created)
        // are no repeated names.
        if (!def->Name.empty() && IndexOfName(def->Name) >= 0) throw EQORException(10424, def->Name);
        items_.push_back(CopyOf(*def));
    }
}

void TQORMetaObjectDefs::CheckIndex(std::int32_t index, std::int32_t limit) const {
    if (index < 0 || index >= limit) throw EQORException(30402, index);
}

void TQORMetaObjectDefs::Delete(std::int32_t index) {
    CheckIndex(index, Count());
    items_.erase(items_.begin() + index);
}

void TQORMetaObjectDefs::Insert(std::int32_t index, std::unique_ptr<TQORMetaObjectDef> def) {
    // The limit Count() + 1 allows inserting at the end.
    CheckIndex(index, Count() + 1);
    items_.insert(items_.begin() + index, std::move(def));
}

void TQORMetaObjectDefs::Move(std::int32_t from, std::int32_t to) {
    CheckIndex(from, Count());
    CheckIndex(to, Count());
    // The item is taken out before the erase, and to counts positions after the removal. Example:
    // moving 0 to 2 in [a, b, c] gives [b, c, a].
    auto def = std::move(items_[static_cast<std::size_t>(from)]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, std::move(def));
}

TQORMetaObjectDef& TQORMetaObjectDefs::Items(std::int32_t index) const {
    CheckIndex(index, Count());
    return *items_[static_cast<std::size_t>(index)];
}

std::int32_t TQORMetaObjectDefs::IndexOfName(std::string_view name) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (TQORCaseMapping::SameText(items_[i]->Name, name)) return static_cast<std::int32_t>(i);
    return -1;
}

TQORMetaObjectDef* TQORMetaObjectDefs::FindByName(std::string_view name) const {
    const auto i = IndexOfName(name);
    return i < 0 ? nullptr : items_[static_cast<std::size_t>(i)].get();
}

// Definitions without an assigned ID all carry -1, so looking up -1 finds the first of them.
std::int32_t TQORMetaObjectDefs::IndexOfID(std::int32_t objectID) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->ObjectID == objectID) return static_cast<std::int32_t>(i);
    return -1;
}

TQORMetaObjectDef* TQORMetaObjectDefs::FindByID(std::int32_t objectID) const {
    const auto i = IndexOfID(objectID);
    return i < 0 ? nullptr : items_[static_cast<std::size_t>(i)].get();
}

void TQORMetaObjectDefs::Replace(std::int32_t index, std::unique_ptr<TQORMetaObjectDef> def) {
    CheckIndex(index, Count());
    // The replaced definition is destroyed here, so references to it obtained earlier from Items
    // no longer point to a live object.
    items_[static_cast<std::size_t>(index)] = std::move(def);
}
