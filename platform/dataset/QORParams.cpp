/*
 * Holds query parameter values and the parameter list. A parameter's type is fixed by its
 * declaration, by a typed setter, or on the first SetValue from the value's kind, and every setter
 * marks the parameter bound. ParseSQL builds the list from the ":name" markers in the SQL text,
 * creating each one as an input of unknown type. AssignValues later copies values into the list by
 * name.
 */
#include "platform/dataset/QORParams.h"

#include <cctype>

#include "platform/dataset/QORDataSetTexts.h"
#include "platform/dataset/QORDatabaseError.h"
#include "platform/os/QORCaseMapping.h"

namespace {

TFieldType TypeOfValue(const TVariant& value) {
    switch (value.Type()) {
    case TVariantType::Boolean:
        return ftBoolean;
    case TVariantType::Integer:
        // Integer variants of any magnitude map to ftLargeint.
        return ftLargeint;
    case TVariantType::Float:
        return ftFloat;
    case TVariantType::Currency:
        return ftCurrency;
    case TVariantType::String:
        return ftString;
    case TVariantType::DateTime:
        return ftDateTime;
    case TVariantType::Bytes:
        return ftBlob;
    default:
        return ftUnknown;
    }
}

bool IsNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsNamePart(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

} // namespace

void TParam::SetValue(const TVariant& value) {
    // Only an untyped parameter takes the value's kind. After SetValue(5) it is ftLargeint, and a
    // later string value keeps ftLargeint.
    if (dataType_ == ftUnknown) dataType_ = TypeOfValue(value);
    value_ = value;
    bound_ = true;
}

void TParam::SetTyped(TFieldType dataType, const TVariant& value) {
    // Typed setters always replace the type, even a declared one.
    dataType_ = dataType;
    value_ = value;
    bound_ = true;
}

void TParam::Clear() {
    value_ = TVariant();
    // The type and direction are kept; only the value and the bound flag are reset.
    bound_ = false;
}

TParam& TParams::CreateParam(TFieldType dataType, const std::string& name, TParamType paramType) {
    params_.push_back(std::make_unique<TParam>(name, dataType, paramType));
    return *params_.back();
}

TParam* TParams::FindParam(const std::string& name) {
    for (auto& param : params_)
        if (TQORCaseMapping::SameText(param->Name(), name)) return param.get();
    return nullptr;
}

TParam& TParams::ParamByName(const std::string& name) {
    if (TParam* param = FindParam(name)) return *param;
    throw EDatabaseError(QORFormatText(QORDataSetTexts::kParamNotFound, {name}));
}

void TParams::AssignValues(const TParams& other) {
    for (const auto& source : other.params_) {
        // Source parameters with no same-named target are skipped, and targets without a source
        // keep their values.
        if (TParam* target = FindParam(source->Name())) {
            target->SetDataType(source->DataType());
            target->SetParamType(source->ParamType());
            // SetDataType runs first, so SetValue keeps the source's type unless that type is
            // ftUnknown.
            target->SetValue(source->Value());
            // SetValue has just marked the target bound, so the source's flag is restored here; an
            // unbound source leaves the target unbound.
            target->SetBound(source->Bound());
        }
    }
}

void TParams::ParseSQL(const std::string& sql) {
    params_.clear();
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            // An unclosed quote makes the rest of the text count as literal.
            const std::size_t close = sql.find(c, i + 1);
            i = close == std::string::npos ? sql.size() : close + 1;
        } else if (c == ':' && i + 1 < sql.size() && sql[i + 1] == ':') {
            // Both colons are skipped, so the second one cannot start a name: "x::int" names no
            // parameter.
            i += 2;
        } else if (c == ':' && i + 1 < sql.size() && IsNameStart(sql[i + 1])) {
            std::size_t end = i + 1;
            while (end < sql.size() && IsNamePart(sql[end]))
                ++end;
            const std::string name = sql.substr(i + 1, end - i - 1);
            // The lookup is case-blind, so ":Id" and ":ID" yield one parameter, named as it first
            // appeared.
            if (!FindParam(name)) CreateParam(ftUnknown, name, TParamType::Input);
            i = end;
        } else {
            ++i;
        }
    }
}
