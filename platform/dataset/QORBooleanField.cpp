/*
 * Stores a Boolean as a native 16-bit value, -1 for true and 0 for false, and maps it to and from
 * the configured true and false texts.
 */
#include "platform/dataset/QORBooleanField.h"

#include <cstdint>

#include "platform/dataset/QORDataSetTexts.h"
#include "platform/dataset/QORDatabaseError.h"
#include "platform/os/QORCaseMapping.h"

void TBooleanField::SetDisplayValues(const std::string& values) {
    displayValues_ = values;
    // Splits at the first semicolon: "Yes;No" gives Yes and No, and "Yes" gives Yes with an empty
    // false text, which falls back to False below.
    const std::size_t separator = values.find(';');
    trueText_ = values.substr(0, separator);
    falseText_ = separator == std::string::npos ? std::string() : values.substr(separator + 1);
    if (trueText_.empty()) trueText_ = "True";
    if (falseText_.empty()) falseText_ = "False";
}

TVariant TBooleanField::GetAsVariant() const {
    std::int16_t value;
    return GetData(&value) ? TVariant(value != 0) : TVariant();
}

void TBooleanField::SetAsVariant(const TVariant& value) {
    // Writes always store -1 or 0, while GetAsVariant reads any nonzero value as true.
    const std::int16_t native = value.AsBoolean() ? -1 : 0;
    SetData(&native);
}

std::string TBooleanField::GetAsStringValue() const {
    const TVariant value = GetAsVariant();
    if (value.IsNull()) return {};
    return value.AsBoolean() ? trueText_ : falseText_;
}

void TBooleanField::SetAsStringValue(const std::string& text) {
    // An empty text clears the field to null rather than storing false.
    if (text.empty()) {
        Clear();
    } else if (TQORCaseMapping::SameText(text, trueText_) || TQORCaseMapping::SameText(text, "True")) {
        SetAsVariant(TVariant(true));
    } else if (TQORCaseMapping::SameText(text, falseText_) || TQORCaseMapping::SameText(text, "False")) {
        SetAsVariant(TVariant(false));
    } else {
        // A text matching neither pair, such as "maybe", raises.
        throw EDatabaseError(QORFormatText(QORDataSetTexts::kInvalidBoolean, {text}));
    }
}
