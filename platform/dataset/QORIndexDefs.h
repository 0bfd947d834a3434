#pragma once
// The definitions of a dataset's indexes: a name, the indexed fields as a list "A;B", the fields
// among them that sort descending or without regard to case, and the index options. Names compare
// without regard to case.
#include <memory>
#include <string>
#include <vector>

enum TIndexOption : unsigned {
    ixPrimary = 1,
    ixUnique = 2,
    ixDescending = 4,
    ixCaseInsensitive = 8,
    ixExpression = 16,
};
using TIndexOptions = unsigned;

class TIndexDef {
public:
    TIndexDef(std::string name, std::string fields, TIndexOptions options)
        : name_(std::move(name)), fields_(std::move(fields)), options_(options) {}

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Fields() const { return fields_; }
    void SetFields(std::string fields) { fields_ = std::move(fields); }
    const std::string& DescFields() const { return descFields_; }
    void SetDescFields(std::string fields) { descFields_ = std::move(fields); }
    const std::string& CaseInsFields() const { return caseInsFields_; }
    void SetCaseInsFields(std::string fields) { caseInsFields_ = std::move(fields); }
    TIndexOptions Options() const { return options_; }
    void SetOptions(TIndexOptions options) { options_ = options; }
    bool HasOption(TIndexOption option) const { return (options_ & option) != 0; }
    // The key expression of an expression index (option ixExpression); empty otherwise.
    const std::string& Expression() const { return expression_; }
    void SetExpression(std::string expression) { expression_ = std::move(expression); }

private:
    std::string name_;
    std::string fields_;
    std::string descFields_;
    std::string caseInsFields_;
    TIndexOptions options_;
    std::string expression_;
};

class TIndexDefs {
public:
    TIndexDef& Add(const std::string& name, const std::string& fields, TIndexOptions options = 0);
    void Clear();
    int Count() const { return static_cast<int>(defs_.size()); }
    TIndexDef& operator[](int index) { return *defs_.at(static_cast<std::size_t>(index)); }
    const TIndexDef& operator[](int index) const { return *defs_.at(static_cast<std::size_t>(index)); }

    // -1 when no definition has the name.
    int IndexOf(const std::string& name) const;
    // EDatabaseError "Index '%s' not found" when none has the name.
    TIndexDef& Find(const std::string& name);
    // The first index whose field list begins with the given fields (compared name by name,
    // without regard to case); with caseInsensitive, only indexes with that option. Nothing when
    // no index fits or the list is empty.
    TIndexDef* FindIndexForFields(const std::string& fields, bool caseInsensitive = false);

    bool Updated() const { return updated_; }
    void SetUpdated(bool updated) { updated_ = updated; }

private:
    std::vector<std::unique_ptr<TIndexDef>> defs_;
    bool updated_ = false;
};
