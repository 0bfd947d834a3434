#pragma once
// The parameters a text is tokenised with: each named or positional parameter of the text takes a
// copy of the value of the parameter found here.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/QORVariant.h"

class TQORSQLParam : public TQORVariant {
public:
    std::string Name;
};

class TQORSQLParams {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TQORSQLParam& Items(int index) const { return *items_.at(static_cast<std::size_t>(index)); }
    // Appends an empty (NULL, untyped) parameter and returns it.
    TQORSQLParam& AddParam();
    void Clear() { items_.clear(); }
    // The first parameter whose name equals name without regard to case, nullptr when none does.
    TQORSQLParam* FindParam(std::string_view name) const;

private:
    std::vector<std::unique_ptr<TQORSQLParam>> items_;
};
