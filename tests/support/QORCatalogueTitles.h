#pragma once
// The titles stored in a catalogue file's Details table, in storage order, read through a session
// of their own.
#include <string>
#include <vector>

#include "components/QORCatalogueDatabase.h"
#include "components/QORLocalCursor.h"
#include "components/QORLocalSession.h"

inline std::vector<std::string> QORCatalogueTitles(const std::string& path) {
    TQORLocalSession session;
    session.DatabaseName = "titles";
    session.DatabaseFileName = path;
    TQORLocalCursor cursor(session, kQORCatalogueTableName);
    cursor.OpenTable(nullptr, nullptr, nullptr);
    std::vector<std::string> titles;
    for (cursor.First(); cursor.GetRecord(grmNext) == grrFound;)
        titles.push_back(cursor.GetFieldValue(0, true).AsString());
    return titles;
}
