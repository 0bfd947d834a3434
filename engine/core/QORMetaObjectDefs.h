#pragma once
// An ordered list that owns its definitions. Stream form: the count (i32) and the items. Loading
// appends item by item, so a failure leaves the definitions read so far in the list.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/QORMetaObjectDef.h"

class TQORMetaObjectDefs {
public:
    TQORMetaObjectDefs() = default;
    TQORMetaObjectDefs(TQORMetaObjectDefs&&) = default;
    TQORMetaObjectDefs& operator=(TQORMetaObjectDefs&&) = default;
    virtual ~TQORMetaObjectDefs() = default;

    virtual std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    virtual TQORMetaObjectDef& Add(std::unique_ptr<TQORMetaObjectDef> def);
    // Appends a new definition of the list's kind.
    virtual TQORMetaObjectDef& AddCreated();
    virtual void LoadFromStream(TQORStream& stream);
    virtual void SaveToStream(TQORStream& stream) const;
    // Replaces the content with copies of other's definitions; 10424 "Duplicate field name %s"
    // when a name repeats (case-insensitive). Empty names are not compared.
    virtual void Assign(const TQORMetaObjectDefs& other);
    virtual void Delete(std::int32_t index);
    virtual void Insert(std::int32_t index, std::unique_ptr<TQORMetaObjectDef> def);
    virtual void Move(std::int32_t from, std::int32_t to);
    virtual void Clear() { items_.clear(); }

    TQORMetaObjectDef& Items(std::int32_t index) const;
    // Case-insensitive, first match, -1 when missing.
    std::int32_t IndexOfName(std::string_view name) const;
    TQORMetaObjectDef* FindByName(std::string_view name) const;
    std::int32_t IndexOfID(std::int32_t objectID) const;
    TQORMetaObjectDef* FindByID(std::int32_t objectID) const;
    void Replace(std::int32_t index, std::unique_ptr<TQORMetaObjectDef> def);

protected:
    // The copy of one definition that Assign appends.
    virtual std::unique_ptr<TQORMetaObjectDef> CopyOf(const TQORMetaObjectDef& def) const {
        return def.Clone();
    }
    // Reads the list count and checks it against the bytes left (each item takes at least one).
    static std::int32_t ReadCount(TQORStream& stream);
    void CheckIndex(std::int32_t index, std::int32_t limit) const;

    std::vector<std::unique_ptr<TQORMetaObjectDef>> items_;
};
