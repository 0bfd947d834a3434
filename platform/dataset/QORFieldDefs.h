#pragma once
// The definitions of a dataset's physical fields, as the concrete dataset reports them when it
// opens (InternalInitFieldDefs) or as a caller fills them to create a table. Names compare without
// regard to case. The list's Updated flag tells the dataset that it need not ask again.
#include <memory>
#include <string>
#include <vector>

#include "platform/dataset/QORFieldType.h"

class TFieldDef {
public:
    TFieldDef(std::string name, TFieldType dataType, int size, bool required, int fieldNo)
        : name_(std::move(name)), dataType_(dataType), size_(size), required_(required), fieldNo_(fieldNo) {}

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    TFieldType DataType() const { return dataType_; }
    void SetDataType(TFieldType dataType) { dataType_ = dataType; }
    // Capacity in characters for strings, bytes for byte fields, 0 for the others.
    int Size() const { return size_; }
    void SetSize(int size) { size_ = size; }
    bool Required() const { return required_; }
    void SetRequired(bool required) { required_ = required; }
    // Total digits of a float or BCD field; 0 when not given.
    int Precision() const { return precision_; }
    void SetPrecision(int precision) { precision_ = precision; }
    // The 1-based number of the field in the record.
    int FieldNo() const { return fieldNo_; }
    void SetFieldNo(int fieldNo) { fieldNo_ = fieldNo; }

private:
    std::string name_;
    TFieldType dataType_;
    int size_;
    bool required_;
    int precision_ = 0;
    int fieldNo_;
};

class TFieldDefs {
public:
    // Appends a definition numbered after the last one.
    TFieldDef& Add(const std::string& name, TFieldType dataType, int size = 0, bool required = false);
    void Clear();
    int Count() const { return static_cast<int>(defs_.size()); }
    TFieldDef& operator[](int index) { return *defs_.at(static_cast<std::size_t>(index)); }
    const TFieldDef& operator[](int index) const { return *defs_.at(static_cast<std::size_t>(index)); }

    // -1 when no definition has the name.
    int IndexOf(const std::string& name) const;
    // EDatabaseError "Field definition '%s' not found" when none has the name.
    TFieldDef& Find(const std::string& name);
    TFieldDef* FindOrNull(const std::string& name);

    bool Updated() const { return updated_; }
    void SetUpdated(bool updated) { updated_ = updated; }

private:
    std::vector<std::unique_ptr<TFieldDef>> defs_;
    bool updated_ = false;
};

// The names of a field list "A;B;C" without surrounding blanks; empty entries are dropped.
std::vector<std::string> QORSplitFieldNames(const std::string& fieldList);
