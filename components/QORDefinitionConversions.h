#pragma once
// The conversions between the three vocabularies in which a dataset speaks about the structure of
// its table: the framework's field and index definitions (name, type, size, required flag, index
// options), the component layer's definitions (TQORAdvFieldDef, TQORAdvIndexDef) and the engine's
// field, index and constraint definitions. Each takes its source first and its target last; a
// conversion into a list clears the list first. Type lookups take the first row of the type
// catalogue.
#include <memory>

#include "components/QORAdvFieldDefs.h"
#include "components/QORAdvIndexDefs.h"
#include "engine/core/QORConstraintDefs.h"
#include "engine/core/QORFieldDefs.h"
#include "engine/core/QORIndexDefs.h"
#include "platform/dataset/QORFieldDefs.h"
#include "platform/dataset/QORIndexDefs.h"

// Name, field data type of the framework type (30289 "Unknown DataType: '%s'" for a type without
// one), the size's low 16 bits and the required flag; everything else keeps its new value.
void FieldDefsToAdv(const TFieldDefs& source, TQORAdvFieldDefs& target);
// Name, framework type of the field data type (ftUnknown when it has none), size, required flag.
void AdvToFieldDefs(const TQORAdvFieldDefs& source, TFieldDefs& target);
// An engine field of the framework definition's name, field data type and low 16 bits of size.
void FieldDefsToEngine(const TFieldDefs& source, TQORFieldDefs& target);

// The engine fields of the component definitions, and their constraints: unless the table is
// temporary, each column's NOT NULL (when Required) then CHECK (when a bound is given), column by
// column; then the constraint of each primary or unique index of indexDefs, in index order. The
// column constraints have no name: the table names them when it is created.
void AdvToEngine(const TQORAdvFieldDefs& source, bool temporaryTable, const TQORIndexDefs& indexDefs,
                 TQORFieldDefs& fieldDefs, TQORConstraintDefs& constraintDefs);
// The component definitions of a cursor's fields (the projection when it has one), with the
// Required flag and CHECK bounds of the table's NOT NULL and CHECK constraints; tableFieldDefs is
// the table's full field list that the constraints' target IDs and the cursor fields' table
// numbers refer to. 30032 (NOT NULL) or 30031 (CHECK) "Field #%d not found" for a constraint
// without its field; 30039 "Not implemented yet" for a constraint of an unknown kind.
void EngineToAdv(const TQORFieldDefs& cursorFieldDefs, const TQORFieldDefs& tableFieldDefs,
                 const TQORConstraintDefs& constraints, TQORAdvFieldDefs& target);
// The framework definitions of a cursor's fields: the component field type of each field data
// type, the size for sized types (0 for the others), required when a NOT NULL constraint targets
// the column, except for auto-increment columns.
void EngineToFieldDefs(const TQORFieldDefs& cursorFieldDefs, const TQORFieldDefs& tableFieldDefs,
                       const TQORConstraintDefs& constraints, TFieldDefs& target);

// Name, field lists and options copied; no indexed sizes; not temporary.
void IndexDefsToAdv(const TIndexDefs& source, TQORAdvIndexDefs& target);
// Name, field lists and options.
void AdvToIndexDefs(const TQORAdvIndexDefs& source, TIndexDefs& target);
// The engine index of a component index definition whose columns must be fields of fieldDefs:
// 20048 "Invalid index name '%s'" without a name, 20049 "Cannot find index field '%s'" without
// columns, 20050 for a column that is no field. An indexed size that is no number fails with the
// framework's conversion error.
std::unique_ptr<TQORIndexDef> AdvIndexToEngine(const TQORAdvIndexDef& source, const TFieldDefs& fieldDefs);
// The component definition of an engine index: the option flags become per-column lists, the
// options keep only ixUnique and ixPrimary.
void EngineIndexToAdv(const TQORIndexDef& source, TQORAdvIndexDef& target);
// Appends to constraints the PRIMARY or UNIQUE constraint that a primary or unique index implies
// (C_PK$id, C_Unique$last$first) and returns it; nothing for any other index.
TQORConstraintDefUnique* IndexConstraint(const TQORIndexDef& indexDef, TQORConstraintDefs& constraints);
