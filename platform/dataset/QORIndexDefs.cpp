/*
 * Holds the index definitions and finds one either by name or by the fields a sort or search
 * needs. Add and Clear reset the Updated flag, as in the field definition list. FindIndexForFields
 * splits both lists with QORSplitFieldNames, so blanks and empty entries around the semicolons do
 * not affect a match.
 */
#include "platform/dataset/QORIndexDefs.h"

#include "platform/dataset/QORDataSetTexts.h"
#include "platform/dataset/QORDatabaseError.h"
#include "platform/dataset/QORFieldDefs.h"
#include "platform/os/QORCaseMapping.h"

TIndexDef& TIndexDefs::Add(const std::string& name, const std::string& fields, TIndexOptions options) {
    defs_.push_back(std::make_unique<TIndexDef>(name, fields, options));
    updated_ = false;
    return *defs_.back();
}

void TIndexDefs::Clear() {
    defs_.clear();
    updated_ = false;
}

int TIndexDefs::IndexOf(const std::string& name) const {
    for (int i = 0; i < Count(); ++i)
        if (TQORCaseMapping::SameText((*this)[i].Name(), name)) return i;
    return -1;
}

TIndexDef& TIndexDefs::Find(const std::string& name) {
    const int index = IndexOf(name);
    if (index < 0) throw EDatabaseError(QORFormatText(QORDataSetTexts::kIndexNotFound, {name}));
    return (*this)[index];
}

TIndexDef* TIndexDefs::FindIndexForFields(const std::string& fields, bool caseInsensitive) {
    const std::vector<std::string> wanted = QORSplitFieldNames(fields);
    if (wanted.empty()) return nullptr;
    for (auto& def : defs_) {
        // With caseInsensitive set, indexes without ixCaseInsensitive are passed over before their
        // fields are split.
        if (caseInsensitive && !def->HasOption(ixCaseInsensitive)) continue;
        const std::vector<std::string> indexed = QORSplitFieldNames(def->Fields());
        // An index with fewer fields than wanted cannot begin with all of them.
        if (indexed.size() < wanted.size()) continue;
        bool leads = true;
        // Only the leading fields count. Wanted "Name" fits an index on "Name;City", but wanted
        // "City" does not.
        for (std::size_t i = 0; i < wanted.size() && leads; ++i)
            leads = TQORCaseMapping::SameText(indexed[i], wanted[i]);
        // The first fitting definition in list order wins, even when a later one fits more
        // closely.
        if (leads) return def.get();
    }
    return nullptr;
}
