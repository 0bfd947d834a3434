/*
 * Looks up column definitions by name through a linear, case-insensitive search, and deletes or
 * copies them. Find and Delete both go through IndexOf, so each acts on the first match.
 */
#include "components/QORAdvFieldDefs.h"

#include "engine/core/QORException.h"
#include "platform/os/QORCaseMapping.h"

int TQORAdvFieldDefs::IndexOf(std::string_view name) const {
    for (int i = 0; i < Count(); ++i)
        if (TQORCaseMapping::SameText(Items(i).Name, name)) return i;
    return -1;
}

TQORAdvFieldDef* TQORAdvFieldDefs::Find(std::string_view name) const {
    const int index = IndexOf(name);
    return index < 0 ? nullptr : &Items(index);
}

void TQORAdvFieldDefs::Delete(std::string_view name) {
    const int index = IndexOf(name);
    if (index < 0) throw EQORException(30349, std::string(name));
    items_.erase(items_.begin() + index);
}

void TQORAdvFieldDefs::Assign(const TQORAdvFieldDefs& source) {
    // Without this guard, Clear would empty the source before anything is copied.
    if (&source == this) return;
    Clear();
    for (int i = 0; i < source.Count(); ++i)
        Add().Assign(source.Items(i));
}
