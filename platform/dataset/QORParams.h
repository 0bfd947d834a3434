#pragma once
// Parameters of a query: named values with a declared field type and a direction. Names compare
// without regard to case.
#include <memory>
#include <string>
#include <vector>

#include "platform/dataset/QORFieldType.h"
#include "platform/dataset/QORVariant.h"

enum class TParamType { Unknown, Input, Output, InputOutput, Result };

class TParam {
public:
    TParam(std::string name, TFieldType dataType, TParamType paramType)
        : name_(std::move(name)), dataType_(dataType), paramType_(paramType) {}

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    // ftUnknown until declared or until a typed setter gives the value's type.
    TFieldType DataType() const { return dataType_; }
    void SetDataType(TFieldType dataType) { dataType_ = dataType; }
    TParamType ParamType() const { return paramType_; }
    void SetParamType(TParamType paramType) { paramType_ = paramType; }

    const TVariant& Value() const { return value_; }
    // Keeps the declared type; an undeclared one takes the value's kind.
    void SetValue(const TVariant& value);
    bool IsNull() const { return value_.IsNull(); }
    // A value was given (null included) since the parameter was made or cleared.
    bool Bound() const { return bound_; }
    void SetBound(bool bound) { bound_ = bound; }
    void Clear();

    std::string AsString() const { return value_.AsString(); }
    void SetAsString(const std::string& value) { SetTyped(ftString, TVariant(value)); }
    std::int32_t AsInteger() const { return static_cast<std::int32_t>(value_.AsInt64()); }
    void SetAsInteger(std::int32_t value) { SetTyped(ftInteger, TVariant(value)); }
    std::int64_t AsLargeInt() const { return value_.AsInt64(); }
    void SetAsLargeInt(std::int64_t value) { SetTyped(ftLargeint, TVariant(value)); }
    double AsFloat() const { return value_.AsFloat(); }
    void SetAsFloat(double value) { SetTyped(ftFloat, TVariant(value)); }
    TCurrency AsCurrency() const { return value_.AsCurrency(); }
    void SetAsCurrency(TCurrency value) { SetTyped(ftCurrency, TVariant(value)); }
    bool AsBoolean() const { return value_.AsBoolean(); }
    void SetAsBoolean(bool value) { SetTyped(ftBoolean, TVariant(value)); }
    TDateTime AsDateTime() const { return value_.AsDateTime(); }
    void SetAsDateTime(TDateTime value) { SetTyped(ftDateTime, TVariant(value)); }
    void SetAsDate(TDateTime value) { SetTyped(ftDate, TVariant(value)); }
    void SetAsTime(TDateTime value) { SetTyped(ftTime, TVariant(value)); }
    void SetAsMemo(const std::string& value) { SetTyped(ftMemo, TVariant(value)); }
    void SetAsBlob(const TBytes& value) { SetTyped(ftBlob, TVariant(value)); }

private:
    void SetTyped(TFieldType dataType, const TVariant& value);

    std::string name_;
    TFieldType dataType_;
    TParamType paramType_;
    TVariant value_;
    bool bound_ = false;
};

class TParams {
public:
    TParam& CreateParam(TFieldType dataType, const std::string& name,
                        TParamType paramType = TParamType::Input);
    void Clear() { params_.clear(); }
    int Count() const { return static_cast<int>(params_.size()); }
    TParam& operator[](int index) { return *params_.at(static_cast<std::size_t>(index)); }
    const TParam& operator[](int index) const { return *params_.at(static_cast<std::size_t>(index)); }

    TParam* FindParam(const std::string& name);
    // "Parameter '%s' not found" when there is none.
    TParam& ParamByName(const std::string& name);
    // Takes over the values, types and bound flags of the parameters of other with the same names.
    void AssignValues(const TParams& other);

    // Replaces the list with the parameters ":name" of an SQL text, in order of first appearance
    // (a name that repeats is one parameter). A name is a letter or "_" followed by letters,
    // digits and "_". Colons inside '...' and "..." literals, and "::", name nothing.
    void ParseSQL(const std::string& sql);

private:
    std::vector<std::unique_ptr<TParam>> params_;
};
