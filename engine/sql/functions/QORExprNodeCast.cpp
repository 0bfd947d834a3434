/*
 * CAST converts the first child's value to the base type of targetType_. For a string target it
 * then cuts the text to StringSize characters, counting code points in UTF-16 or UTF-8 as the
 * value holds it. StringSize evaluates the optional size child on every call, and GetDataSize
 * reports the same figure.
 */
#include "engine/sql/functions/QORExprNodeCast.h"

#include <algorithm>
#include <cmath>

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "engine/core/QORException.h"
#include "engine/core/QORTypeCatalogue.h"
#include "engine/core/QORUndoGuard.h"

namespace {

bool IsCutTarget(TQORBaseDataType type) {
    return QORIsStringType(type);
}

} // namespace

TQORExprNodeCast::TQORExprNodeCast(TQORFieldDataType targetType, Ptr value, Ptr size)
    : TQORExprNode(ekCast, 1, 0, std::move(value), std::move(size)), targetType_(targetType) {}

std::int32_t TQORExprNodeCast::StringSize() const {
    if (ChildCount() < 2) return kDefaultStringSize;
    const TQORVariant& size = Child(1).GetValue();
    if (size.IsNull()) return kDefaultStringSize;
    // Any number is a size: fractions are cut off, and negative sizes keep nothing.
    const double chars = std::trunc(size.AsFloat());
    if (std::isnan(chars)) return 0;
    // The clamp keeps the truncated double inside int32 before the cast.
    return static_cast<std::int32_t>(std::clamp(chars, 0.0, double(INT32_MAX)));
}

const TQORVariant& TQORExprNodeCast::GetValue() {
    const auto base = TQORTypeCatalogue::BaseTypeOf(targetType_);
    // A target with no base type is rejected before the value is evaluated.
    if (base == bdtNone) throw EQORException(30466, TQORTypeCatalogue::FieldTypeName(targetType_));
    TQORUndoGuard clear([&] { value_.Clear(base); });
    value_.Assign(Child(0).GetValue(), true);
    value_.ConvertTo(base);
    if (IsCutTarget(base) && !value_.IsNull()) {
        const std::int32_t chars = StringSize();
        if (value_.IsWide()) {
            const auto text = value_.AsWideString();
            std::int32_t end = 0;
            // end moves forward by chars code points and stops at the end of the text, so a
            // surrogate pair counts as one character: 2 characters over "a", a pair and "b" give
            // end 3.
            U16_FWD_N(text.data(), end, static_cast<std::int32_t>(text.size()), chars);
            // The value is rebuilt only when the cut actually shortens it.
            if (end < static_cast<std::int32_t>(text.size())) {
                value_.Clear(base);
                value_.SetAsWideString(std::u16string_view(text).substr(0, end));
            }
        } else {
            const auto text = value_.AsString();
            std::int32_t end = 0;
            // Here end counts bytes, and a multi-byte UTF-8 sequence still counts as one
            // character.
            U8_FWD_N(reinterpret_cast<const std::uint8_t*>(text.data()), end,
                     static_cast<std::int32_t>(text.size()), chars);
            if (end < static_cast<std::int32_t>(text.size())) {
                value_.Clear(base);
                value_.SetAsString(std::string_view(text).substr(0, end));
            }
        }
    }
    return value_;
}

std::int32_t TQORExprNodeCast::GetDataSize() const {
    // A non-string target reports size 0.
    return QORIsStringFieldType(targetType_) ? StringSize() : 0;
}
