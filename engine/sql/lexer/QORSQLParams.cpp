/*
 * Holds each parameter in its own heap cell, so a reference returned by AddParam stays valid while
 * more are appended; FindParam scans in order of addition.
 */
#include "engine/sql/lexer/QORSQLParams.h"

#include "platform/os/QORCaseMapping.h"

TQORSQLParam& TQORSQLParams::AddParam() {
    items_.push_back(std::make_unique<TQORSQLParam>());
    return *items_.back();
}

TQORSQLParam* TQORSQLParams::FindParam(std::string_view name) const {
    const std::string wanted = TQORCaseMapping::Upper(name);
    for (const auto& item : items_)
        if (TQORCaseMapping::Upper(item->Name) == wanted) return item.get();
    return nullptr;
}
