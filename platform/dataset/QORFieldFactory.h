#pragma once
// Makes the field object of a field type, as a dataset does for its default fields.
#include <string>

#include "platform/dataset/QORField.h"

// size: the capacity of string and byte fields (ignored by the others). "Field '%s' is of an
// unknown type" for ftUnknown and ftCursor.
TField* QORCreateField(TComponent* owner, TFieldType type, int size, const std::string& name);
