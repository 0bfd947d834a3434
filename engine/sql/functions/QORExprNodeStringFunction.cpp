/*
 * Evaluates the string functions. GetValue runs Compute, which reads the children's values and
 * writes the result into the node's own value_, then returns it by reference. Concatenation,
 * LENGTH and POSITION are finished inside the first switch. The case mappings, trims and SUBSTRING
 * share a tail that types value_ as the argument's string type, returns early on NULL, then works
 * on UTF-16 or UTF-8 text. GetDataType and GetDataSize answer from the children's declared types
 * and sizes, not their values, and use TextWidth for non-string operands.
 */
#include "engine/sql/functions/QORExprNodeStringFunction.h"

#include <algorithm>
#include <cmath>

#include "engine/core/QORException.h"
#include "engine/core/QORTypeCatalogue.h"
#include "engine/core/QORUndoGuard.h"
#include "platform/os/QORCaseMapping.h"
#include "platform/os/QORTextEncoding.h"

namespace {

// A UTF-8 lead or continuation byte is at least 0x80 and a UTF-16 surrogate at least 0xD800, so
// trimming by code unit never cuts into a multi-unit character.
bool IsBlankOrControl(char32_t c) {
    return c <= U' ';
}

// Works on code units, cast to unsigned so that a UTF-8 byte of 0x80 or more, negative as a signed
// char, is not taken as a blank; for example "  ab " trimmed on the left only gives "ab ".
template <typename Text> Text Trimmed(const Text& text, bool left, bool right) {
    std::size_t begin = 0, end = text.size();
    if (left)
        while (begin < end &&
               IsBlankOrControl(static_cast<std::make_unsigned_t<typename Text::value_type>>(text[begin])))
            ++begin;
    if (right)
        while (end > begin &&
               IsBlankOrControl(static_cast<std::make_unsigned_t<typename Text::value_type>>(text[end - 1])))
            --end;
    return text.substr(begin, end - begin);
}

// The offset of the code unit where character number chars (0-based) begins; the text's size when
// it has no more characters.
std::size_t CharOffset(std::string_view text, std::int64_t chars) {
    std::size_t i = 0;
    // Each step passes one lead byte and then every following continuation byte (10xxxxxx); for
    // "éa" (C3 A9 61) and chars 1, i goes to 1, skips A9 to 2 and returns 2.
    for (; i < text.size() && chars > 0; --chars) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
    }
    return i;
}

// A number argument as a whole count, clamped into the int64 range (NaN counts as 0).
std::int64_t WholeArgument(const TQORVariant& v) {
    // A NaN survives trunc and clamp, so it is caught before the cast; the ±9e18 bounds lie inside
    // the int64 range, so the cast cannot overflow, and trunc goes toward zero (2.7 gives 2, -1.5
    // gives -1).
    const double d = std::trunc(v.AsFloat());
    if (std::isnan(d)) return 0;
    return static_cast<std::int64_t>(std::clamp(d, -9.0e18, 9.0e18));
}

// How many characters the text of a value of a non-string type may take.
std::int32_t TextWidth(TQORFieldDataType type) {
    // Each width fits the longest text of the type, for example 11 for "-2147483648" and 20 for
    // "-9223372036854775808".
    switch (TQORTypeCatalogue::BaseTypeOf(type)) {
    case bdtShortInt:
    case bdtSmallInt:
    case bdtByte:
    case bdtWord:
        return 6;
    case bdtInteger:
    case bdtCardinal:
        return 11;
    case bdtLargeInt:
        return 20;
    case bdtDate:
        return 10;
    case bdtTime:
        return 12;
    case bdtDateTime:
        return 23;
    case bdtLogical:
        return 5;
    default: // floats and currency
        return 24;
    }
}

} // namespace

const TQORVariant& TQORExprNodeStringFunction::GetValue() {
    TQORUndoGuard clear([&] { value_.Clear(); });
    Compute();
    return value_;
}

void TQORExprNodeStringFunction::Compute() {
    switch (kind_) {
    case ekConcatenate: {
        value_.Assign(Child(0).GetValue(), true);
        // A non-string first operand becomes STRING, so the result is a string before any further
        // operand is added.
        if (!value_.IsStringType()) value_.ConvertTo(bdtString);
        for (int i = 1; i < ChildCount(); ++i)
            value_.Add(Child(i).GetValue());
        return;
    }
    case ekLength: {
        const TQORVariant& s = Child(0).GetValue();
        const auto count = s.IsNull()   ? 0
                           : s.IsWide() ? TQORTextEncoding::CharCount(s.AsWideString())
                                        : TQORTextEncoding::CharCount(s.AsString());
        value_.Clear(bdtInteger);
        value_.SetAsInteger(static_cast<std::int32_t>(count));
        return;
    }
    case ekPosition: {
        const TQORVariant& sought = Child(0).GetValue();
        const TQORVariant& searched = Child(1).GetValue();
        // value_ is typed INTEGER first, so a search that finds nothing leaves 0.
        value_.Clear(bdtInteger);
        std::int32_t position = 0;
        if (!sought.IsNull() && !searched.IsNull()) {
            // Narrow text is UTF-8 and may be searched bytewise; character counts come after.
            const std::string needle = sought.AsString(), haystack = searched.AsString();
            // An empty needle would be found at offset 0 and give 1; it is excluded so that it
            // gives 0.
            const auto at = needle.empty() ? std::string::npos : haystack.find(needle);
            if (at != std::string::npos)
                position = static_cast<std::int32_t>(
                               TQORTextEncoding::CharCount(std::string_view(haystack).substr(0, at))) +
                           1;
        }
        value_.SetAsInteger(position);
        return;
    }
    // These kinds leave the switch and continue in the shared code below.
    case ekUpper:
    case ekLower:
    case ekTrim:
    case ekLTrim:
    case ekRTrim:
    case ekSubstring:
        break;
    default:
        throw EQORException(30121, KindName());
    }
    const TQORVariant& s = Child(0).GetValue();
    const auto type = s.IsStringType() ? s.DataType() : TQORBaseDataType(bdtString);
    // Clear leaves a NULL of the result type, which is the answer for a NULL argument.
    value_.Clear(type);
    if (s.IsNull()) return;
    if (kind_ == ekSubstring)
        for (int i = 1; i < ChildCount(); ++i)
            if (Child(i).GetValue().IsNull()) return;
    if (s.IsWide()) {
        const std::u16string text = s.AsWideString();
        switch (kind_) {
        case ekUpper:
            return value_.SetAsWideString(TQORCaseMapping::Upper(text));
        case ekLower:
            return value_.SetAsWideString(TQORCaseMapping::Lower(text));
        case ekTrim:
        case ekLTrim:
        case ekRTrim:
            // TRIM trims both ends, LTRIM only the left (kind_ != ekLTrim is false), RTRIM only
            // the right.
            return value_.SetAsWideString(Trimmed(text, kind_ != ekRTrim, kind_ != ekLTrim));
        default:
            break;
        }
        // SUBSTRING counts characters the same way in both widths.
        return value_.SetAsWideString(TQORTextEncoding::ToUtf16(Substring(TQORTextEncoding::ToUtf8(text))));
    }
    const std::string text = s.AsString();
    switch (kind_) {
    case ekUpper:
        return value_.SetAsString(TQORCaseMapping::Upper(text));
    case ekLower:
        return value_.SetAsString(TQORCaseMapping::Lower(text));
    case ekTrim:
    case ekLTrim:
    case ekRTrim:
        return value_.SetAsString(Trimmed(text, kind_ != ekRTrim, kind_ != ekLTrim));
    default:
        break;
    }
    // The view points into text, which stays alive until SetAsString has copied from it.
    value_.SetAsString(Substring(text));
}

std::string_view TQORExprNodeStringFunction::Substring(std::string_view text) const {
    // The 1-based start is raised to at least 1 and made 0-based; for SUBSTRING('abcdef', 2, 3)
    // the start is 1, the text becomes "bcdef" and a length of 3 leaves "bcd". A start past the
    // end gives an empty view, because CharOffset stops at the text's size.
    const auto start = std::max<std::int64_t>(WholeArgument(Child(1).GetValue()), 1) - 1;
    text = text.substr(CharOffset(text, start));
    if (ChildCount() < 3) return text;
    // A negative length is raised to 0, so CharOffset gives 0 and nothing is taken.
    return text.substr(0, CharOffset(text, std::max<std::int64_t>(WholeArgument(Child(2).GetValue()), 0)));
}

TQORFieldDataType TQORExprNodeStringFunction::GetDataType() const {
    switch (kind_) {
    case ekLength:
    case ekPosition:
        return fdtInteger;
    case ekConcatenate: {
        bool wide = false;
        for (int i = 0; i < ChildCount(); ++i)
            wide = wide || QORIsWideStringFieldType(Child(i).GetDataType());
        return wide ? fdtWideString : fdtString;
    }
    default: {
        const auto type = Child(0).GetDataType();
        return QORIsStringFieldType(type) ? type : TQORFieldDataType(fdtString);
    }
    }
}

std::int32_t TQORExprNodeStringFunction::GetDataSize() const {
    switch (kind_) {
    case ekLength:
    case ekPosition:
        return 0;
    case ekConcatenate: {
        // Summed in 64 bits and capped at INT32_MAX so that many long operands cannot overflow; a
        // 10-character STRING joined to an INTEGER gives 10 + 11 = 21.
        std::int64_t size = 0;
        for (int i = 0; i < ChildCount(); ++i) {
            const auto type = Child(i).GetDataType();
            size += QORIsStringFieldType(type) ? Child(i).GetDataSize() : TextWidth(type);
        }
        return static_cast<std::int32_t>(std::min<std::int64_t>(size, INT32_MAX));
    }
    default: {
        const auto type = Child(0).GetDataType();
        return QORIsStringFieldType(type) ? Child(0).GetDataSize() : TextWidth(type);
    }
    }
}
