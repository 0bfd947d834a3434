#pragma once
// Values of the dataset framework (field searches, query parameters) as engine values.
#include "engine/core/QORVariant.h"
#include "platform/dataset/QORParams.h"
#include "platform/dataset/QORVariant.h"

// The value by its kind: a framework integer as LARGEINT, a date-time as DATETIME, bytes as BLOB,
// an empty byte string and null as NULL.
TQORVariant QOREngineValue(const TVariant& value);
// A query parameter as the SQL text is tokenised with it: a declared type gives the value that
// type (a typed NULL when there is no value), a TIME parameter its time of day, a BLOB or GRAPHIC
// parameter its bytes; an undeclared one its value by kind.
TQORVariant QORParamEngineValue(const TParam& param);
