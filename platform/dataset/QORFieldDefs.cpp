/*
 * Keeps the owned list of field definitions and looks them up by name. Add and Clear reset the
 * Updated flag, so the dataset reads the definitions again. Find builds on FindOrNull, which
 * builds on IndexOf, so all three match names in the same case-blind way. QORSplitFieldNames turns
 * a semicolon list into names for index lookups.
 */
#include "platform/dataset/QORFieldDefs.h"

#include "platform/dataset/QORDataSetTexts.h"
#include "platform/dataset/QORDatabaseError.h"
#include "platform/os/QORCaseMapping.h"
#include "platform/os/QORLocaleFormat.h"

TFieldDef& TFieldDefs::Add(const std::string& name, TFieldType dataType, int size, bool required) {
    // Count() + 1 makes the field number 1-based: the third Add on an empty list gets FieldNo 3.
    defs_.push_back(std::make_unique<TFieldDef>(name, dataType, size, required, Count() + 1));
    updated_ = false;
    return *defs_.back();
}

void TFieldDefs::Clear() {
    defs_.clear();
    updated_ = false;
}

int TFieldDefs::IndexOf(const std::string& name) const {
    // A linear scan. When two definitions share a name, the first one wins.
    for (int i = 0; i < Count(); ++i)
        if (TQORCaseMapping::SameText((*this)[i].Name(), name)) return i;
    return -1;
}

TFieldDef* TFieldDefs::FindOrNull(const std::string& name) {
    const int index = IndexOf(name);
    return index < 0 ? nullptr : &(*this)[index];
}

TFieldDef& TFieldDefs::Find(const std::string& name) {
    if (TFieldDef* def = FindOrNull(name)) return *def;
    throw EDatabaseError(QORFormatText(QORDataSetTexts::kFieldDefNotFound, {name}));
}

std::vector<std::string> QORSplitFieldNames(const std::string& fieldList) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // The test is <= rather than <, so a list ending in ';' takes one last pass over an empty
    // piece, which is then dropped. For example, "A;;B;" gives A and B.
    while (start <= fieldList.size()) {
        std::size_t end = fieldList.find(';', start);
        if (end == std::string::npos) end = fieldList.size();
        const std::string_view name = QORTrimBlanks(std::string_view(fieldList).substr(start, end - start));
        if (!name.empty()) names.emplace_back(name);
        start = end + 1;
    }
    return names;
}
