#pragma once
// Constraint definitions: the kind, and three (name, object ID) references - scope, table and
// target. The target is the constrained field for NOT NULL and CHECK, the enforcing index for
// UNIQUE and PRIMARY. CHECK adds optional bounds; UNIQUE and PRIMARY add their columns.
//
// Stream form (after the kind byte that the list writes): the definition header, ScopeID,
// TableID, TargetID (i32 each), the three names, then the kind's own items. NOT NULL and CHECK
// write a name as a byte holding n + 1 followed by the length byte and the n characters; UNIQUE
// and PRIMARY write the n + 1 as an i32.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/QORMetaObjectDef.h"
#include "engine/core/QORVariant.h"

enum : std::uint8_t {
    QOR_CONSTRAINT_PRIMARY = 0,
    QOR_CONSTRAINT_UNIQUE = 2,
    QOR_CONSTRAINT_NOT_NULL = 3,
    QOR_CONSTRAINT_CHECK = 4
};

class TQORConstraintDef : public TQORMetaObjectDef {
public:
    void Assign(const TQORMetaObjectDef& source) override;
    // Creates the class of a kind; 30035 "Not implemented yet" for any other kind.
    static std::unique_ptr<TQORConstraintDef> Create(std::uint8_t kind);

    std::uint8_t ConstraintKind = 0;
    std::string ScopeName, TableName, TargetName;
    std::int32_t ScopeID = 0, TableID = 0, TargetID = 0;

protected:
    explicit TQORConstraintDef(std::uint8_t kind) : ConstraintKind(kind) {}
    // The three IDs and names; the codes identify the first of nine consecutive items (ids, names).
    void SaveReferences(TQORStream& stream, int firstCode, bool wideLengths) const;
    void LoadReferences(TQORStream& stream, int firstCode, bool wideLengths);
};

class TQORConstraintDefNotNull : public TQORConstraintDef {
public:
    TQORConstraintDefNotNull() : TQORConstraintDef(QOR_CONSTRAINT_NOT_NULL) {}
    void LoadFromStream(TQORStream& stream) override;
    void SaveToStream(TQORStream& stream) const override;
    std::unique_ptr<TQORMetaObjectDef> Clone() const override {
        return std::make_unique<TQORConstraintDefNotNull>(*this);
    }
};

class TQORConstraintDefCheck : public TQORConstraintDef {
public:
    TQORConstraintDefCheck() : TQORConstraintDef(QOR_CONSTRAINT_CHECK) {}
    void Assign(const TQORMetaObjectDef& source) override;
    void LoadFromStream(TQORStream& stream) override;
    void SaveToStream(TQORStream& stream) const override;
    std::unique_ptr<TQORMetaObjectDef> Clone() const override {
        return std::make_unique<TQORConstraintDefCheck>(*this);
    }

    TQORVariant MinValue, MaxValue; // null = no bound
};

struct TQORConstraintColumn {
    std::string FieldName;
    std::int32_t FieldID = 0;
    bool operator==(const TQORConstraintColumn&) const = default;
};

class TQORConstraintDefUnique : public TQORConstraintDef {
public:
    TQORConstraintDefUnique() : TQORConstraintDef(QOR_CONSTRAINT_UNIQUE) {}
    void Assign(const TQORMetaObjectDef& source) override;
    void LoadFromStream(TQORStream& stream) override;
    void SaveToStream(TQORStream& stream) const override;
    std::unique_ptr<TQORMetaObjectDef> Clone() const override {
        return std::make_unique<TQORConstraintDefUnique>(*this);
    }

    std::vector<TQORConstraintColumn> Columns;

protected:
    explicit TQORConstraintDefUnique(std::uint8_t kind) : TQORConstraintDef(kind) {}
};

class TQORConstraintDefPrimary : public TQORConstraintDefUnique {
public:
    TQORConstraintDefPrimary() : TQORConstraintDefUnique(QOR_CONSTRAINT_PRIMARY) {}
    std::unique_ptr<TQORMetaObjectDef> Clone() const override {
        return std::make_unique<TQORConstraintDefPrimary>(*this);
    }
};
