#pragma once
// The definitions work of creating a table: the component layer's field and index definitions are
// normalised and checked, brought into step with the framework's definitions, and turned into the
// engine field, index and constraint definitions that a cursor creates the table from.
#include <string>

#include "components/QORAdvFieldDefs.h"
#include "components/QORAdvIndexDefs.h"
#include "engine/core/QORConstraintDefs.h"
#include "engine/core/QORFieldDefs.h"
#include "engine/core/QORIndexDefs.h"
#include "platform/dataset/QORFieldDefs.h"
#include "platform/dataset/QORIndexDefs.h"

// The engine definitions of a table to be created.
struct TQORPreparedTable {
    TQORFieldDefs FieldDefs;
    TQORIndexDefs IndexDefs;
    TQORConstraintDefs ConstraintDefs;
};

// Builds the engine definitions of table tableName, in this order:
//   1. Field definitions. With advFieldDefs empty they are made from fieldDefs; otherwise
//      advFieldDefs are normalised (values converted to the column's base type, an empty text
//      taken for no value, Size 0 for types without a length, 38 for GUID) and fieldDefs made
//      from them. Then the checks: 30499 "Missing field name. FieldNo=%d, table '%s'", 30453
//      "Cannot create table '%s' with field: %s %s(%d)" for a string or byte-array column without
//      a positive size, 20257 for a compressed BLOB column whose level is not 1 to 9.
//   2. Index definitions. With advIndexDefs empty they are made from indexDefs, otherwise
//      indexDefs from them.
//   3. Indexed sizes: a column keeps a positive MaxIndexedSize only when it is a column with a
//      length (string or byte array, not GUID) or not among advFieldDefs; any other becomes 20 and
//      its entry of advIndexDefs is rewritten from the engine index.
//   4. The engine indexes of advIndexDefs, then the engine fields and constraints of advFieldDefs
//      (a temporary table gets no column constraints).
// The four component and framework lists keep what each step made of them, also when a later step
// fails.
TQORPreparedTable PrepareTableDefinitions(const std::string& tableName, bool temporary, TFieldDefs& fieldDefs,
                                          TIndexDefs& indexDefs, TQORAdvFieldDefs& advFieldDefs,
                                          TQORAdvIndexDefs& advIndexDefs);
