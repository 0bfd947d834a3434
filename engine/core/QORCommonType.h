#pragma once
// The type in which two values meet for comparison and arithmetic. The matrix is not symmetric
// where CURRENCY meets a float type (float on the left gives CURRENCY, CURRENCY on the left gives
// the float type). With preferDateTime a string paired with a date/time type gives the date/time
// type. 0 means the types are incompatible.
#include "engine/core/QORDataTypes.h"

TQORBaseDataType CommonType(TQORBaseDataType left, TQORBaseDataType right, bool preferDateTime);
// Maps both field types to base types, takes their common type and returns the first field type
// of that base type, preferring the first and then the second argument when their own base type
// is the result.
TQORFieldDataType CommonFieldType(TQORFieldDataType left, TQORFieldDataType right, bool preferDateTime);
