#pragma once
// The fields of a work table that is to hold certain rows, learnt from the rows themselves. A
// column keeps the type the query gave it; a column whose type the query could not tell (a
// subquery's) takes the type of its first non-NULL value. A string or byte column is as wide as
// its declared size or its widest value, whichever is larger: the size reported for a computed
// column is only an estimate, and a value read from a field is as wide as that field.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/QORFieldDefs.h"
#include "engine/sql/operators/QORAO.h"

// A work-table field for values of a column: auto-increment types become the plain integer of
// the same size (a work table numbers nothing itself), a type no value told becomes a string.
TQORFieldDef QORResultFieldDef(const std::string& name, TQORFieldDataType type, std::int32_t size);

// The definitions of operator columns.
std::vector<TQORFieldDef> QORColumnDefs(const std::vector<TQORAOColumn>& columns);

class TQORWorkTableFields {
public:
    explicit TQORWorkTableFields(const std::vector<TQORFieldDef>& columns);

    void Add(const TQORRow& row);
    // Takes in what another set of rows of the same columns needs.
    void Add(const TQORWorkTableFields& other);
    // The fields, named by names (one per column).
    TQORFieldDefs Fields(const std::vector<std::string>& names) const;
    // The fields under their positions' names (C0, C1, ...), so that equal names of joined tables
    // do not collide.
    TQORFieldDefs Fields() const;

private:
    struct TColumn {
        TQORFieldDataType Type = fdtNone;
        std::int32_t Size = 0;
    };
    std::vector<TColumn> columns_;
};
