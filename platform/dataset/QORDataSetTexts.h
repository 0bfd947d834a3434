/*
 * Message patterns are compile-time string constants in a namespace. Callers pass a pattern to
 * QORFormatText with its arguments in the order in which the pattern's "%s" markers appear in the
 * text.
 */
#pragma once
// Every message the dataset framework raises, in one place. A "%s" is filled by QORFormatText,
// left to right.
#include <initializer_list>
#include <string>
#include <string_view>

namespace QORDataSetTexts {
inline constexpr const char* kNotEditing = "Dataset not in edit or insert mode";
inline constexpr const char* kReadOnlyDataSet = "Cannot modify a read-only dataset";
inline constexpr const char* kDataSetClosed = "Cannot perform this operation on a closed dataset";
inline constexpr const char* kDataSetOpen = "Cannot perform this operation on an open dataset";
inline constexpr const char* kDataSetEmpty = "Cannot perform this operation on an empty dataset";
inline constexpr const char* kRecordNotFound = "Record not found";
inline constexpr const char* kBookmarkNotFound = "Bookmark not found";
// One argument, the field name; FieldByName adds the dataset's name in front of the result.
inline constexpr const char* kFieldNotFound = "Field '%s' not found";
inline constexpr const char* kDuplicateFieldName = "Duplicate field name '%s'";
inline constexpr const char* kFieldRequired = "Field '%s' must have a value";
inline constexpr const char* kFieldReadOnly = "Field '%s' cannot be modified";
// Three arguments in text order: the field name, the expected type and the actual type.
inline constexpr const char* kFieldTypeMismatch = "Type mismatch for field '%s', expecting: %s actual: %s";
inline constexpr const char* kFieldAccess = "Cannot access field '%s' as type %s";
// Four arguments, with the rejected value first and the field name second, then the lower and the
// upper bound; the order follows the sentence, not the field-first order of the other patterns.
inline constexpr const char* kFieldRange =
    "%s is not a valid value for field '%s'. The allowed range is %s to %s";
// One argument, the field name.
inline constexpr const char* kFieldHasNoStream = "Field '%s' cannot be read or written as a stream";
inline constexpr const char* kUnknownFieldType = "Field '%s' is of an unknown type";
inline constexpr const char* kInvalidInteger = "'%s' is not a valid integer value";
inline constexpr const char* kInvalidFloat = "'%s' is not a valid floating point value";
inline constexpr const char* kInvalidCurrency = "'%s' is not a valid currency value";
inline constexpr const char* kInvalidBoolean = "'%s' is not a valid boolean value";
inline constexpr const char* kInvalidDate = "'%s' is not a valid date";
inline constexpr const char* kInvalidTime = "'%s' is not a valid time";
inline constexpr const char* kInvalidDateTime = "'%s' is not a valid date and time";
// Two type names: the source type first, then the target type.
inline constexpr const char* kVariantConversion = "Could not convert a value of type %s into type %s";
// One argument, the value that does not fit.
inline constexpr const char* kIntegerOverflow = "%s is outside the range of a 64-bit integer";
inline constexpr const char* kParamNotFound = "Parameter '%s' not found";
inline constexpr const char* kIndexNotFound = "Index '%s' not found";
inline constexpr const char* kFieldDefNotFound = "Field definition '%s' not found";
inline constexpr const char* kFieldWithoutDataSet = "Field '%s' has no dataset";
} // namespace QORDataSetTexts

// The pattern with each "%s" replaced by the next argument; surplus "%s" stay as they are.
std::string QORFormatText(std::string_view pattern, std::initializer_list<std::string_view> args);
